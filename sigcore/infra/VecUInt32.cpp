/*
 * Gives unsigned int vectors storage and deep copies, borrowing the signed 32-bit allocator and
 * copy kernel through pointer casts.
 */
#include "sigcore/infra/VecUInt32.h"

#include <cstring>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

VecUInt32::VecUInt32(int n) {
    Create(n);
}

VecUInt32::VecUInt32(const VecUInt32& source) : BaseVector<unsigned int>() {
    Create(source.m_size);
    // int and unsigned int share their representation: the 32s copy serves.
    TargetLib::Copy_32s(reinterpret_cast<const int*>(source.m_pData), reinterpret_cast<int*>(m_pData), source.m_size);
}

VecUInt32& VecUInt32::operator=(const VecUInt32& source) {
    if (this == &source) return *this;
    // Must follow the self check: on self-assignment Del would discard the elements about to be
    // copied.
    Del();
    Create(source.m_size);
    // An empty source skips memcpy, which requires valid pointers even for zero bytes.
    if (source.m_size > 0) std::memcpy(m_pData, source.m_pData, static_cast<std::size_t>(source.m_size) * sizeof(unsigned int));
    return *this;
}

VecUInt32::~VecUInt32() = default;

void VecUInt32::Alloc(int n) {
    AllocWith(n, [](int count) { return reinterpret_cast<unsigned int*>(DSPLMalloc::MallocInt32(count)); },
              "Failed DSPLMalloc::Malloc(U)Int32");
}

}  // namespace DSPL
