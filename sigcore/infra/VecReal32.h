#pragma once
// Vector of single-precision real samples, spectra and traces (float elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecReal32 : public BaseVector<float> {
public:
    // Vector file: a 108-byte header and the samples (Store, Load), or the
    // samples alone (StoreNoHeader); failures raise 13001-13005 and leave a
    // loading vector empty.
    void Store(const char* path) const;
    void StoreNoHeader(const char* path) const;
    void Load(const char* path);

    VecReal32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecReal32(int n);
    VecReal32(const VecReal32& source);
    VecReal32& operator=(const VecReal32& source);
    ~VecReal32() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
