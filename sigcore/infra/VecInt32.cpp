#include "sigcore/infra/VecInt32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/IntVecMembers.h"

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
    Resize(source.m_size);
    TargetLib::Copy_32s(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecInt32::~VecInt32() = default;

void VecInt32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocInt32, "Failed DSPLMalloc::MallocInt32");
}

// ---- element operations ---------------------------------------------------------
void VecInt32::Set(int value, int n) {
    if (n > 0) Resize(n);
    TargetLib::Set_32s(value, m_pData, m_size);
}
void VecInt32::Ramp(int n, int offset, int slope) {
    Resize(n);
    // Two's-complement wrapping, formed in unsigned arithmetic.
    for (int i = 0; i < m_size; ++i)
        m_pData[i] = static_cast<int>(static_cast<unsigned int>(offset) +
                                      static_cast<unsigned int>(i) * static_cast<unsigned int>(slope));
}
void VecInt32::Import(const int* source, int n) { Detail::ImportWith(*this, source, n, &TargetLib::Copy_32s); }
void VecInt32::Export(int* destination, int n) const { TargetLib::Copy_32s(m_pData, destination, n); }
void VecInt32::Import(const char* path, bool indexed) {
    Detail::ImportIntText(*this, path, indexed, [this](int k, int value) { m_pData[k] = static_cast<int>(value); });
}
void VecInt32::Dump(int n) const {
    Detail::DumpInts(*this, n, [](int i, int value) { std::printf("\n [%2d]= %d", i, static_cast<int>(value)); });
}
void VecInt32::Dump(const char* path, bool verbose) const {
    Detail::DumpIntsToFile(*this, path, verbose, [](std::FILE* f, int i, int value) {
        static_cast<void>(i);
        std::fprintf(f, "%d\n", value);
    });
}
bool VecInt32::IsEqual(const VecInt32& other, int tolerance) const {
    return Detail::IntsWithin(*this, other, tolerance, &Detail::WrappedDiff32<int>);
}
int VecInt32::Max() const { return Detail::Extreme(*this, 0, m_size, &TargetLib::Max_32s); }
int VecInt32::Min() const { return Detail::Extreme(*this, 0, m_size, &TargetLib::Min_32s); }
int VecInt32::Sum() const { return Detail::Reduce(*this, &TargetLib::Sum_32s); }
void VecInt32::Max(int& value, int& index) const { Detail::ExtremeAt(*this, value, index, 0, m_size, &TargetLib::MaxIndx_32s); }
void VecInt32::Min(int& value, int& index) const { Detail::ExtremeAt(*this, value, index, 0, m_size, &TargetLib::MinIndx_32s); }
void VecInt32::Add(const VecInt32& other) { TargetLib::Add_32s_I(other.m_pData, m_pData, m_size); }
void VecInt32::Sub(const VecInt32& other) { TargetLib::Sub_32s_I(other.m_pData, m_pData, m_size); }
void VecInt32::Mul(const VecInt32& other) { TargetLib::Mul_32s_I(other.m_pData, m_pData, m_size); }
void VecInt32::Add(int value) { TargetLib::AddC_32s_I(value, m_pData, m_size); }
void VecInt32::Sub(int value) { TargetLib::SubC_32s_I(value, m_pData, m_size); }
void VecInt32::Mul(int value) { TargetLib::MulC_32s_I(value, m_pData, m_size); }
VecInt32& VecInt32::operator+=(const VecInt32& other) {
    Add(other);
    return *this;
}
VecInt32& VecInt32::operator-=(const VecInt32& other) {
    Sub(other);
    return *this;
}
VecInt32& VecInt32::operator*=(const VecInt32& other) {
    Mul(other);
    return *this;
}
VecInt32& VecInt32::operator+=(int value) {
    Add(value);
    return *this;
}
VecInt32& VecInt32::operator-=(int value) {
    Sub(value);
    return *this;
}
VecInt32& VecInt32::operator*=(int value) {
    Mul(value);
    return *this;
}
void VecInt32::Import(const VecReal32& source) { VecUtils::Convert(*this, source); }
void VecInt32::Import(const VecReal64& source) { VecUtils::Convert(*this, source); }
VecInt32& VecInt32::operator=(const VecReal32& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
VecInt32& VecInt32::operator=(const VecReal64& source) {
    VecUtils::Convert(*this, source);
    return *this;
}

}  // namespace DSPL
