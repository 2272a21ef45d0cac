/*
 * Implements a float vector on BaseVector storage with almost no numeric code of its own.
 * Constructors and assignments size the buffer before elements are written into it. Arithmetic
 * then runs in place over m_size elements through the primitive table, while extremes and
 * reductions pass a primitive's address to the Detail templates. The compound operators and Var
 * only call the named members, so a change to Add or StdDev reaches them too.
 */
#include "sigcore/infra/VecReal32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/infra/VectorText.h"

namespace DSPL {

// Create is called in this body rather than left to a base constructor, because virtual calls made
// during base construction would not yet reach the Alloc override below.
VecReal32::VecReal32(int n) {
    Create(n);
}

VecReal32::VecReal32(const VecReal32& source) : BaseVector<float>() {
    Create(source.m_size);
    TargetLib::Copy_32f(source.m_pData, m_pData, source.m_size);
}

VecReal32& VecReal32::operator=(const VecReal32& source) {
    if (this == &source) return *this;
    // Resize may replace the buffer, so m_pData must not be read before it.
    Resize(source.m_size);
    TargetLib::Copy_32f(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecReal32::~VecReal32() = default;

void VecReal32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal32, "Failed DSPLMalloc::MallocReal32");
}

// ---- construction, fill, comparison, arithmetic and statistics --------------
using Real32Ops = Detail::VecPrimitives<VecReal32>;

VecReal32::VecReal32(const VecReal64& source) { VecUtils::Convert(*this, source); }
VecReal32& VecReal32::operator=(const VecReal64& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
// A float has a 24-bit significand, so larger integers can be rounded: 16777217 has no exact float
// value.
VecReal32& VecReal32::operator=(const VecInt32& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
void VecReal32::Set(float value, int n) { Detail::SetAll(*this, value, n); }
void VecReal32::Ramp(int n, float offset, float slope) { Detail::RampAll(*this, n, offset, slope); }
bool VecReal32::operator==(const VecReal32& other) const { return Detail::Equal(*this, other); }
bool VecReal32::operator!=(const VecReal32& other) const { return !Detail::Equal(*this, other); }
bool VecReal32::IsEqual(const VecReal32& other, float tol) const { return Detail::EqualWithin(*this, other, tol); }
// The count is this vector's own size: with 4 elements here, other needs at least 4, and elements
// beyond those are ignored.
void VecReal32::Add(const VecReal32& other) { Real32Ops::Add(other.m_pData, m_pData, m_size); }
void VecReal32::Add(float c) { Real32Ops::AddC(c, m_pData, m_size); }
void VecReal32::Sub(const VecReal32& other) { Real32Ops::Sub(other.m_pData, m_pData, m_size); }
void VecReal32::Sub(float c) { Real32Ops::SubC(c, m_pData, m_size); }
void VecReal32::Mul(const VecReal32& other) { Real32Ops::Mul(other.m_pData, m_pData, m_size); }
void VecReal32::Mul(float c) { Real32Ops::MulC(c, m_pData, m_size); }
void VecReal32::Div(const VecReal32& other) { Real32Ops::Div(other.m_pData, m_pData, m_size); }
void VecReal32::Div(float c) { Real32Ops::DivC(c, m_pData, m_size); }
float VecReal32::Max() const { return Detail::Extreme(*this, 0, m_size, &Real32Ops::Max); }
float VecReal32::Max(int start, int count) const { return Detail::Extreme(*this, start, count, &Real32Ops::Max); }
void VecReal32::Max(float& value, int& index) const {
    Detail::ExtremeAt(*this, value, index, 0, m_size, &Real32Ops::MaxIndx);
}
void VecReal32::Max(float& value, int& index, int start, int count) const {
    Detail::ExtremeAt(*this, value, index, start, count, &Real32Ops::MaxIndx);
}
float VecReal32::Min() const { return Detail::Extreme(*this, 0, m_size, &Real32Ops::Min); }
float VecReal32::Min(int start, int count) const { return Detail::Extreme(*this, start, count, &Real32Ops::Min); }
void VecReal32::Min(float& value, int& index) const {
    Detail::ExtremeAt(*this, value, index, 0, m_size, &Real32Ops::MinIndx);
}
void VecReal32::Min(float& value, int& index, int start, int count) const {
    Detail::ExtremeAt(*this, value, index, start, count, &Real32Ops::MinIndx);
}
float VecReal32::Mean() const { return Detail::Reduce(*this, &Real32Ops::Mean); }
float VecReal32::Sum() const { return Detail::Reduce(*this, &Real32Ops::Sum); }
float VecReal32::StdDev() const { return Detail::Reduce(*this, &Real32Ops::StdDev); }

// ---- import, export, text files and dumps ---------------------------------------
void VecReal32::Import(const VecReal64& source) { VecUtils::Convert(*this, source); }
void VecReal32::Import(const VecInt32& source) { VecUtils::Convert(*this, source); }
// p must lie outside this vector's buffer, since sizing to n can replace that buffer before the
// elements are read.
void VecReal32::Import(const float* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Copy_32f); }
void VecReal32::Import(const double* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Convert_64f32f); }
void VecReal32::Import(const short* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Convert_16s32f); }
void VecReal32::Import(const unsigned short* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Convert_16u32f); }
// n is not compared with m_size: the caller keeps n within this vector's size and provides room
// for n floats.
void VecReal32::Export(float* p, int n) const { TargetLib::Copy_32f(m_pData, p, n); }
void VecReal32::Export(double* p, int n) const { Detail::WidenInto(p, m_pData, n); }
// The kept column is numbered from zero: true asks for 2 columns and keeps number 1, the second.
// An int argument converts to bool, so Import(path, 1) and Import(path, 2) both select the
// two-column form.
void VecReal32::Import(const char* path, bool twoColumns) {
    Detail::VectorText::ImportColumns(*this, path, twoColumns ? 2 : 1, twoColumns ? 1 : 0);
}
// Unsupported choices fall back instead of failing: (3, 5) keeps the first of three values, (2, 2)
// the first of two, and (4, 2) reads one value per record.
void VecReal32::Import(const char* path, int columns, int column) {
    if (columns == 3)
        Detail::VectorText::ImportColumns(*this, path, 3, column == 2 ? 2 : (column == 1 ? 1 : 0));
    else if (columns == 2)
        Detail::VectorText::ImportColumns(*this, path, 2, column == 1 ? 1 : 0);
    else
        Detail::VectorText::ImportColumns(*this, path, 1, 0);
}
void VecReal32::Dump(int n) const { Detail::VectorText::Dump(*this, n); }
void VecReal32::Dump(const char* path, bool announce) const { Detail::VectorText::Dump(*this, path, announce); }

// ---- compound operators and variance -----------------------------------------------
VecReal32& VecReal32::operator+=(const VecReal32& other) {
    Add(other);
    return *this;
}
VecReal32& VecReal32::operator-=(const VecReal32& other) {
    Sub(other);
    return *this;
}
VecReal32& VecReal32::operator*=(const VecReal32& other) {
    Mul(other);
    return *this;
}
VecReal32& VecReal32::operator/=(const VecReal32& other) {
    Div(other);
    return *this;
}
// An int operand also lands here: v += 2 adds 2.0f to the elements, because the VecReal32(int)
// constructor is explicit and cannot turn 2 into a two-element vector.
VecReal32& VecReal32::operator+=(float value) {
    Add(value);
    return *this;
}
VecReal32& VecReal32::operator-=(float value) {
    Sub(value);
    return *this;
}
VecReal32& VecReal32::operator*=(float value) {
    Mul(value);
    return *this;
}
VecReal32& VecReal32::operator/=(float value) {
    Div(value);
    return *this;
}
// Squares the rounded root, so the last digits may differ from a directly computed variance: {1,
// 3} has deviations -1 and 1, StdDev about 1.41421, and Var about 2.
float VecReal32::Var() const {
    const float s = StdDev();
    return s * s;
}

}  // namespace DSPL
