/*
 * Gives the 16-bit integer vector its allocator and its deep copies, each into a buffer of its
 * own.
 */
#include "sigcore/infra/VecInt16.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecInt16::VecInt16(int n) {
    Create(n);
}

VecInt16::VecInt16(const VecInt16& source) : BaseVector<short>() {
    Create(source.m_size);
    TargetLib::Copy_16s(source.m_pData, m_pData, source.m_size);
}

VecInt16& VecInt16::operator=(const VecInt16& source) {
    if (this == &source) return *this;
    // The old buffer goes first, so the self-check above is essential: otherwise the source would
    // be lost before the copy.
    Del();
    Create(source.m_size);
    TargetLib::Copy_16s(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecInt16::~VecInt16() = default;

void VecInt16::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocInt16, "Failed DSPLMalloc::MallocInt16");
}

}  // namespace DSPL
