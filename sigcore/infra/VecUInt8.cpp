/*
 * Provides storage and deep copying for byte vectors through Create, Del and the 8u copy kernel.
 */
#include "sigcore/infra/VecUInt8.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecUInt8::VecUInt8(int n) {
    Create(n);
}

VecUInt8::VecUInt8(const VecUInt8& source) : BaseVector<unsigned char>() {
    Create(source.m_size);
    TargetLib::Copy_8u(source.m_pData, m_pData, source.m_size);
}

VecUInt8& VecUInt8::operator=(const VecUInt8& source) {
    if (this == &source) return *this;
    // Self-assignment has to have returned by now, because Del gives up the buffer the copy would
    // read.
    Del();
    Create(source.m_size);
    TargetLib::Copy_8u(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecUInt8::~VecUInt8() = default;

void VecUInt8::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocUInt8, "Failed DSPLMalloc::MallocUInt8");
}

}  // namespace DSPL
