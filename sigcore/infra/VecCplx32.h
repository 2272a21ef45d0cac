#pragma once
// Vector of single-precision complex (IQ) samples (Cplx32 elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecCplx32 : public BaseVector<Cplx32> {
public:
    // Vector file: a 108-byte header and the samples (Store, Load), or the
    // samples alone (StoreNoHeader); failures raise 13001-13005 and leave a
    // loading vector empty.
    void Store(const char* path) const;
    void StoreNoHeader(const char* path) const;
    void Load(const char* path);
    // The same header with three free values at its offsets 80, 84, 88.
    void Store(const char* path, float value1, float value2, float value3) const;
    // Header reader: the element count and the three values; this vector is
    // not touched (the values are set even when the version or type is refused).
    void Load(const char* path, int& length, float& value1, float& value2, float& value3);
    // Slice reader: count samples from element start on (13002 when the
    // slice lies beyond the stored length).
    void Load(const char* path, int start, int count);

    VecCplx32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecCplx32(int n);
    VecCplx32(const VecCplx32& source);
    VecCplx32& operator=(const VecCplx32& source);
    ~VecCplx32() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
