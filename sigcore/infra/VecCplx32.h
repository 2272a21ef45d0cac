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
