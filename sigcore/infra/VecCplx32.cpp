#include "sigcore/infra/VecCplx32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecCplx32::VecCplx32(int n) {
    Create(n);
}

VecCplx32::VecCplx32(const VecCplx32& source) : BaseVector<Cplx32>() {
    Create(source.m_size);
    TargetLib::Copy_32fc(source.m_pData, m_pData, source.m_size);
}

VecCplx32& VecCplx32::operator=(const VecCplx32& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_32fc(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecCplx32::~VecCplx32() = default;

void VecCplx32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocCplx32, "Failed DSPLMalloc::MallocCplx32");
}

}  // namespace DSPL
