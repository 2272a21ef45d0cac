#pragma once
// Vector of bytes (unsigned char elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment replaces the buffer by a fresh one of exactly the source's size,
// then copies the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecUInt8 : public BaseVector<unsigned char> {
public:
    VecUInt8() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecUInt8(int n);
    VecUInt8(const VecUInt8& source);
    VecUInt8& operator=(const VecUInt8& source);
    ~VecUInt8() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
