#include "sigcore/infra/VecUInt8.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/IntVecMembers.h"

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
    Del();
    Create(source.m_size);
    TargetLib::Copy_8u(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecUInt8::~VecUInt8() = default;

void VecUInt8::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocUInt8, "Failed DSPLMalloc::MallocUInt8");
}

// ---- element operations ---------------------------------------------------------
void VecUInt8::Set(unsigned char value, int n) {
    if (n > 0) Resize(n);
    TargetLib::Set_8u(value, m_pData, m_size);
}
void VecUInt8::Import(const unsigned char* source, int n) { Detail::ImportWith(*this, source, n, &TargetLib::Copy_8u); }
void VecUInt8::Export(unsigned char* destination, int n) const { TargetLib::Copy_8u(m_pData, destination, n); }
void VecUInt8::Dump(int n) const {
    Detail::DumpInts(*this, n, [](int i, unsigned char value) { std::printf("\n [%2d]= %u", i, static_cast<unsigned int>(value)); });
}

}  // namespace DSPL
