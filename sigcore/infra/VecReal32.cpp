#include "sigcore/infra/VecReal32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecReal32::VecReal32(int n) {
    Create(n);
}

VecReal32::VecReal32(const VecReal32& source) : BaseVector<float>() {
    Create(source.m_size);
    TargetLib::Copy_32f(source.m_pData, m_pData, source.m_size);
}

VecReal32& VecReal32::operator=(const VecReal32& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_32f(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecReal32::~VecReal32() = default;

void VecReal32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal32, "Failed DSPLMalloc::MallocReal32");
}

}  // namespace DSPL
