#pragma once
// Vector of unsigned 32-bit integers (unsigned int elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment replaces the buffer by a fresh one of exactly the source's size,
// then copies the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecUInt32 : public BaseVector<unsigned int> {
public:
    VecUInt32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecUInt32(int n);
    VecUInt32(const VecUInt32& source);
    VecUInt32& operator=(const VecUInt32& source);
    ~VecUInt32() override;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
