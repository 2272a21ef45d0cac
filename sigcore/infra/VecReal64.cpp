/*
 * Gives double vectors their storage, arithmetic, statistics and import paths. Conversions from
 * float and int32 vectors, whether by constructor, assignment or Import, end in VecUtils::Convert,
 * which resizes this vector before filling it. Arithmetic passes m_pData and m_size to the 64f
 * primitives and overwrites the elements in place. Text input and listings are left to VectorText,
 * after the column choice has been reduced to a valid pair.
 */
#include "sigcore/infra/VecReal64.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/infra/VectorText.h"

namespace DSPL {

VecReal64::VecReal64(int n) {
    Create(n);
}

// The base starts empty instead of being copied, and Create then obtains a separate buffer, so the
// two vectors do not share elements.
VecReal64::VecReal64(const VecReal64& source) : BaseVector<double>() {
    Create(source.m_size);
    TargetLib::Copy_64f(source.m_pData, m_pData, source.m_size);
}

VecReal64& VecReal64::operator=(const VecReal64& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_64f(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecReal64::~VecReal64() = default;

// The allocator must return doubles to match the base's element type; the text accompanies it for
// the failure report.
void VecReal64::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal64, "Failed DSPLMalloc::MallocReal64");
}

// ---- construction, fill, comparison, arithmetic and statistics --------------
using Real64Ops = Detail::VecPrimitives<VecReal64>;

// The base is default-constructed before this body runs, so Convert receives an empty vector and
// gives it its size.
VecReal64::VecReal64(const VecReal32& source) { VecUtils::Convert(*this, source); }
VecReal64& VecReal64::operator=(const VecReal32& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
// Every int32 fits in the 53-bit significand of a double, so no value is rounded.
VecReal64& VecReal64::operator=(const VecInt32& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
void VecReal64::Set(double value, int n) { Detail::SetAll(*this, value, n); }
void VecReal64::Ramp(int n, double offset, double slope) { Detail::RampAll(*this, n, offset, slope); }
bool VecReal64::operator==(const VecReal64& other) const { return Detail::Equal(*this, other); }
bool VecReal64::operator!=(const VecReal64& other) const { return !Detail::Equal(*this, other); }
bool VecReal64::IsEqual(const VecReal64& other, double tol) const { return Detail::EqualWithin(*this, other, tol); }
void VecReal64::Add(const VecReal64& other) { Real64Ops::Add(other.m_pData, m_pData, m_size); }
void VecReal64::Add(double c) { Real64Ops::AddC(c, m_pData, m_size); }
// other is the subtrahend and this vector receives the result. Its size alone sets the loop
// length, so other must have at least m_size elements.
void VecReal64::Sub(const VecReal64& other) { Real64Ops::Sub(other.m_pData, m_pData, m_size); }
void VecReal64::Sub(double c) { Real64Ops::SubC(c, m_pData, m_size); }
void VecReal64::Mul(const VecReal64& other) { Real64Ops::Mul(other.m_pData, m_pData, m_size); }
void VecReal64::Mul(double c) { Real64Ops::MulC(c, m_pData, m_size); }
void VecReal64::Div(const VecReal64& other) { Real64Ops::Div(other.m_pData, m_pData, m_size); }
void VecReal64::Div(double c) { Real64Ops::DivC(c, m_pData, m_size); }
double VecReal64::Max() const { return Detail::Extreme(*this, 0, m_size, &Real64Ops::Max); }
double VecReal64::Max(int start, int count) const { return Detail::Extreme(*this, start, count, &Real64Ops::Max); }
// Takes MaxIndx instead of Max to get value and position from one scan; start is passed as 0 here,
// and the range form below passes the caller's.
void VecReal64::Max(double& value, int& index) const {
    Detail::ExtremeAt(*this, value, index, 0, m_size, &Real64Ops::MaxIndx);
}
void VecReal64::Max(double& value, int& index, int start, int count) const {
    Detail::ExtremeAt(*this, value, index, start, count, &Real64Ops::MaxIndx);
}
double VecReal64::Min() const { return Detail::Extreme(*this, 0, m_size, &Real64Ops::Min); }
double VecReal64::Min(int start, int count) const { return Detail::Extreme(*this, start, count, &Real64Ops::Min); }
void VecReal64::Min(double& value, int& index) const {
    Detail::ExtremeAt(*this, value, index, 0, m_size, &Real64Ops::MinIndx);
}
void VecReal64::Min(double& value, int& index, int start, int count) const {
    Detail::ExtremeAt(*this, value, index, start, count, &Real64Ops::MinIndx);
}
double VecReal64::Mean() const { return Detail::Reduce(*this, &Real64Ops::Mean); }
double VecReal64::Sum() const { return Detail::Reduce(*this, &Real64Ops::Sum); }
double VecReal64::StdDev() const { return Detail::Reduce(*this, &Real64Ops::StdDev); }

// ---- import, export, text files and dumps ---------------------------------------
void VecReal64::Import(const VecReal32& source) { VecUtils::Convert(*this, source); }
void VecReal64::Import(const VecInt32& source) { VecUtils::Convert(*this, source); }
void VecReal64::Import(const double* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Copy_64f); }
// Widening is exact but does not restore lost decimals: 0.1f arrives as about 0.100000001.
void VecReal64::Import(const float* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Convert_32f64f); }
// The caller must keep n within m_size and supply room for n doubles; neither is checked here.
void VecReal64::Export(double* p, int n) const { TargetLib::Copy_64f(m_pData, p, n); }
void VecReal64::Import(const char* path, bool twoColumns) {
    Detail::VectorText::ImportColumns(*this, path, twoColumns ? 2 : 1, twoColumns ? 1 : 0);
}
// column counts from zero and is fitted to columns first: (3, 2) keeps the third value, while (2,
// 2) becomes (2, 0) and keeps the first.
void VecReal64::Import(const char* path, int columns, int column) {
    if (columns == 3)
        Detail::VectorText::ImportColumns(*this, path, 3, column == 2 ? 2 : (column == 1 ? 1 : 0));
    else if (columns == 2)
        Detail::VectorText::ImportColumns(*this, path, 2, column == 1 ? 1 : 0);
    else
        Detail::VectorText::ImportColumns(*this, path, 1, 0);
}
void VecReal64::Dump(int n) const { Detail::VectorText::Dump(*this, n); }
void VecReal64::Dump(const char* path, bool announce) const { Detail::VectorText::Dump(*this, path, announce); }

// ---- compound operators and variance -----------------------------------------------
VecReal64& VecReal64::operator+=(const VecReal64& other) {
    Add(other);
    return *this;
}
VecReal64& VecReal64::operator-=(const VecReal64& other) {
    Sub(other);
    return *this;
}
VecReal64& VecReal64::operator*=(const VecReal64& other) {
    Mul(other);
    return *this;
}
// When Div throws for a zero divisor element, the return is not reached, yet the vector already
// holds the quotients; a handler cannot count on the old values.
VecReal64& VecReal64::operator/=(const VecReal64& other) {
    Div(other);
    return *this;
}
// Returning the vector itself allows chaining: (v += 1.0) *= 2.0 turns {1, 2} into {4, 6}.
VecReal64& VecReal64::operator+=(double value) {
    Add(value);
    return *this;
}
VecReal64& VecReal64::operator-=(double value) {
    Sub(value);
    return *this;
}
VecReal64& VecReal64::operator*=(double value) {
    Mul(value);
    return *this;
}
VecReal64& VecReal64::operator/=(double value) {
    Div(value);
    return *this;
}
// For {1, 2, 3, 4} the mean is 2.5 and the squared deviations add up to 5; dividing by 3 gives
// StdDev about 1.291, and its square is about 1.667.
double VecReal64::Var() const {
    const double s = StdDev();
    return s * s;
}

}  // namespace DSPL
