#include "sigcore/infra/VecCplx64.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecCplx64::VecCplx64(int n) {
    Create(n);
}

VecCplx64::VecCplx64(const VecCplx64& source) : BaseVector<Cplx64>() {
    Create(source.m_size);
    TargetLib::Copy_64fc(source.m_pData, m_pData, source.m_size);
}

VecCplx64& VecCplx64::operator=(const VecCplx64& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_64fc(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecCplx64::~VecCplx64() = default;

void VecCplx64::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocCplx64, "Failed DSPLMalloc::MallocCplx64");
}

}  // namespace DSPL
