#include "sigcore/infra/VecInt16.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/IntVecMembers.h"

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
    Del();
    Create(source.m_size);
    TargetLib::Copy_16s(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecInt16::~VecInt16() = default;

void VecInt16::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocInt16, "Failed DSPLMalloc::MallocInt16");
}

// ---- element operations ---------------------------------------------------------
void VecInt16::Set(short value, int n) {
    if (n > 0) Resize(n);
    TargetLib::Set_16s(value, m_pData, m_size);
}
void VecInt16::Import(const short* source, int n) { Detail::ImportWith(*this, source, n, &TargetLib::Copy_16s); }
void VecInt16::Export(short* destination, int n) const { TargetLib::Copy_16s(m_pData, destination, n); }
void VecInt16::Import(const char* path, bool indexed) {
    Detail::ImportIntText(*this, path, indexed, [this](int k, int value) { m_pData[k] = static_cast<short>(value); });
}
void VecInt16::Dump(int n) const {
    Detail::DumpInts(*this, n, [](int i, short value) { std::printf("\n [%2d]= %d", i, static_cast<int>(value)); });
}
void VecInt16::Dump(const char* path, bool verbose) const {
    Detail::DumpIntsToFile(*this, path, verbose, [](std::FILE* f, int i, short value) {
        std::fprintf(f, "%10d        %d\n", i, static_cast<int>(value));
    });
}
bool VecInt16::IsEqual(const VecInt16& other, int tolerance) const {
    return Detail::IntsWithin(*this, other, tolerance, [](short a, short b) { return static_cast<long long>(a) - b; });
}
short VecInt16::Max() const { return Detail::Extreme(*this, 0, m_size, &TargetLib::Max_16s); }
short VecInt16::Min() const { return Detail::Extreme(*this, 0, m_size, &TargetLib::Min_16s); }
short VecInt16::Sum() const { return Detail::Reduce(*this, &TargetLib::Sum_16s); }
void VecInt16::Max(short& value, int& index) const { Detail::ExtremeAt(*this, value, index, 0, m_size, &TargetLib::MaxIndx_16s); }
void VecInt16::Min(short& value, int& index) const { Detail::ExtremeAt(*this, value, index, 0, m_size, &TargetLib::MinIndx_16s); }
void VecInt16::Add(const VecInt16& other) { TargetLib::Add_16s_I(other.m_pData, m_pData, m_size); }
void VecInt16::Sub(const VecInt16& other) { TargetLib::Sub_16s_I(other.m_pData, m_pData, m_size); }
void VecInt16::Mul(const VecInt16& other) { TargetLib::Mul_16s_I(other.m_pData, m_pData, m_size); }
void VecInt16::Add(short value) { TargetLib::AddC_16s_I(value, m_pData, m_size); }
void VecInt16::Sub(short value) { TargetLib::SubC_16s_I(value, m_pData, m_size); }
void VecInt16::Mul(short value) { TargetLib::MulC_16s_I(value, m_pData, m_size); }
VecInt16& VecInt16::operator+=(const VecInt16& other) {
    Add(other);
    return *this;
}
VecInt16& VecInt16::operator-=(const VecInt16& other) {
    Sub(other);
    return *this;
}
VecInt16& VecInt16::operator*=(const VecInt16& other) {
    Mul(other);
    return *this;
}
VecInt16& VecInt16::operator+=(short value) {
    Add(value);
    return *this;
}
VecInt16& VecInt16::operator-=(short value) {
    Sub(value);
    return *this;
}
VecInt16& VecInt16::operator*=(short value) {
    Mul(value);
    return *this;
}

}  // namespace DSPL
