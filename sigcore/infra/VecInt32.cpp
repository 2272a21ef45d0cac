/*
 * Gives the 32-bit integer vector its allocator and its copying, where assignment reuses a large
 * enough buffer.
 */
#include "sigcore/infra/VecInt32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecInt32::VecInt32(int n) {
    Create(n);
}

VecInt32::VecInt32(const VecInt32& source) : BaseVector<int>() {
    Create(source.m_size);
    TargetLib::Copy_32s(source.m_pData, m_pData, source.m_size);
}

VecInt32& VecInt32::operator=(const VecInt32& source) {
    if (this == &source) return *this;
    // Must precede the copy: it sets the length and may replace the buffer m_pData points to.
    Resize(source.m_size);
    TargetLib::Copy_32s(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecInt32::~VecInt32() = default;

void VecInt32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocInt32, "Failed DSPLMalloc::MallocInt32");
}

}  // namespace DSPL
