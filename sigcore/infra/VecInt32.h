#pragma once
// Vector of 32-bit integers (int elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecInt32 : public BaseVector<int> {
public:
    VecInt32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecInt32(int n);
    VecInt32(const VecInt32& source);
    VecInt32& operator=(const VecInt32& source);
    ~VecInt32() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
