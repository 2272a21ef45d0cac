#pragma once
// Vector of 16-bit integer samples (short elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment replaces the buffer by a fresh one of exactly the source's size,
// then copies the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecInt16 : public BaseVector<short> {
public:
    VecInt16() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecInt16(int n);
    VecInt16(const VecInt16& source);
    VecInt16& operator=(const VecInt16& source);
    ~VecInt16() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
