#include "sigcore/infra/VecReal64.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecReal64::VecReal64(int n) {
    Create(n);
}

VecReal64::VecReal64(const VecReal64& source) : BaseVector<double>() {
    Create(source.m_size);
    TargetLib::Copy_64f(source.m_pData, m_pData, source.m_size);
}

VecReal64& VecReal64::operator=(const VecReal64& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_64f(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecReal64::~VecReal64() = default;

void VecReal64::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal64, "Failed DSPLMalloc::MallocReal64");
}

}  // namespace DSPL
