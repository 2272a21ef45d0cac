/*
 * Double-precision counterpart of the complex vector, built from the same shared templates with
 * its own primitives, allocator and TargetLib calls. Constructors, conversions and imports set the
 * length before they fill the buffer, and the compound operators run the matching arithmetic
 * member and return the vector. Arithmetic takes its element count from this vector and works in
 * place, so the operand's length has to be right before the call. Reading members leave this
 * vector unchanged and deliver through return values, references or caller arrays.
 */
#include "sigcore/infra/VecCplx64.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/infra/VectorText.h"

namespace DSPL {

VecCplx64::VecCplx64(int n) {
    Create(n);
}

VecCplx64::VecCplx64(const VecCplx64& source) : BaseVector<Cplx64>() {
    Create(source.m_size);
    TargetLib::Copy_64fc(source.m_pData, m_pData, source.m_size);
}

VecCplx64& VecCplx64::operator=(const VecCplx64& source) {
    // Self-assignment returns early, as there is nothing to resize and the copy would have the
    // same buffer as source and target.
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_64fc(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecCplx64::~VecCplx64() = default;

// The allocator has to match the element type of the base class; the message names it for the
// failure report.
void VecCplx64::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocCplx64, "Failed DSPLMalloc::MallocCplx64");
}

// ---- construction, fill, comparison, arithmetic and statistics --------------
using Cplx64Ops = Detail::VecPrimitives<VecCplx64>;

VecCplx64::VecCplx64(const VecCplx32& source) { VecUtils::Convert(*this, source); }
VecCplx64& VecCplx64::operator=(const VecCplx32& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
VecCplx64::VecCplx64(const VecReal64& re) { Detail::FromReal(*this, re); }
// Shares the two-part Import, so the new vector gets the length of re.
VecCplx64::VecCplx64(const VecReal64& re, const VecReal64& im) { Import(re, im); }
void VecCplx64::Set(Cplx64 value, int n) { Detail::SetAll(*this, value, n); }
// Lengths are compared first, then both parts of each element with ==, so 0.0 and -0.0 count as
// equal.
bool VecCplx64::operator==(const VecCplx64& other) const { return Detail::Equal(*this, other); }
bool VecCplx64::operator!=(const VecCplx64& other) const { return !Detail::Equal(*this, other); }
bool VecCplx64::IsEqual(const VecCplx64& other, double tol) const { return Detail::EqualWithin(*this, other, tol); }
void VecCplx64::Add(const VecCplx64& other) { Cplx64Ops::Add(other.m_pData, m_pData, m_size); }
void VecCplx64::Add(Cplx64 c) { Cplx64Ops::AddC(c, m_pData, m_size); }
// The primitive takes the operand first and the destination second; for Sub the destination is
// also the left side, giving this - other.
void VecCplx64::Sub(const VecCplx64& other) { Cplx64Ops::Sub(other.m_pData, m_pData, m_size); }
void VecCplx64::Sub(Cplx64 c) { Cplx64Ops::SubC(c, m_pData, m_size); }
void VecCplx64::Mul(const VecCplx64& other) { Cplx64Ops::Mul(other.m_pData, m_pData, m_size); }
void VecCplx64::Mul(Cplx64 c) { Cplx64Ops::MulC(c, m_pData, m_size); }
// Scaling (1, 2) by 3 gives (3, 6).
void VecCplx64::Mul(double c) { Cplx64Ops::MulReal(c, m_pData, m_size); }
void VecCplx64::Div(const VecCplx64& other) { Cplx64Ops::Div(other.m_pData, m_pData, m_size); }
void VecCplx64::Div(Cplx64 c) { Cplx64Ops::DivC(c, m_pData, m_size); }
void VecCplx64::Max(Cplx64& value, int& index) const { Detail::CplxExtreme(*this, value, index, true); }
Cplx64 VecCplx64::Max() const {
    Cplx64 value;
    int index;
    Max(value, index);
    return value;
}
// The search starts from element 0 and moves only to a strictly smaller key, so keys 5, 2, 2 give
// index 1.
void VecCplx64::Min(Cplx64& value, int& index) const { Detail::CplxExtreme(*this, value, index, false); }
Cplx64 VecCplx64::Min() const {
    Cplx64 value;
    int index;
    Min(value, index);
    return value;
}
// Reduce hands the primitive the whole vector and a result that starts at zero.
Cplx64 VecCplx64::Mean() const { return Detail::Reduce(*this, &Cplx64Ops::Mean); }
Cplx64 VecCplx64::Sum() const { return Detail::Reduce(*this, &Cplx64Ops::Sum); }

// ---- import, export, text files and dumps ---------------------------------------
void VecCplx64::Import(const VecCplx32& source) { VecUtils::Convert(*this, source); }
// re and im are separate real vectors, so resizing this one cannot disturb the inputs; im must be
// at least as long as re.
void VecCplx64::Import(const VecReal64& re, const VecReal64& im) {
    const int n = re.GetSize();
    Resize(n);
    TargetLib::RealToCplx_64f(re.GetPtr(0), im.GetPtr(0), m_pData, n);
}
void VecCplx64::Import(const VecReal64& re) { Detail::FromReal(*this, re); }
void VecCplx64::Import(const double* re, const double* im, int n) {
    Resize(n > 0 ? n : 0);
    TargetLib::RealToCplx_64f(re, im, m_pData, n);
}
// Widening float to double is exact, so the parts keep their values. A negative n is clamped to 0
// for the resize and the loop does not run.
void VecCplx64::Import(const float* re, const float* im, int n) {
    Resize(n > 0 ? n : 0);
    Detail::ImportParts(m_pData, re, im, n);
}
// p should not point into this vector's own buffer, because the resize comes before the copy and
// may replace that buffer.
void VecCplx64::Import(const Cplx64* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Copy_64fc); }
void VecCplx64::Import(const double* p, int n) {
    Detail::ImportWith(*this, reinterpret_cast<const Cplx64*>(p), n, &TargetLib::Copy_64fc);
}
// The parts are written in two separate passes, so re and im must be distinct arrays of at least n
// elements each.
void VecCplx64::Export(double* re, double* im, int n) const {
    TargetLib::Real_64fc(m_pData, re, n);
    TargetLib::Imag_64fc(m_pData, im, n);
}
void VecCplx64::Export(Cplx64* p, int n) const { TargetLib::Copy_64fc(m_pData, p, n); }
void VecCplx64::GetReal(VecReal64& out) const {
    // out is resized before its pointer is taken, since the resize may move its storage; its
    // former contents are overwritten.
    out.Resize(m_size);
    TargetLib::Real_64fc(m_pData, out.GetPtr(0), m_size);
}
void VecCplx64::GetImag(VecReal64& out) const {
    out.Resize(m_size);
    TargetLib::Imag_64fc(m_pData, out.GetPtr(0), m_size);
}
void VecCplx64::Import(const char* path, bool threeColumns) { Detail::VectorText::ImportColumns(*this, path, threeColumns); }
void VecCplx64::Dump(int n) const { Detail::VectorText::Dump(*this, n); }
void VecCplx64::Dump(const char* path, bool announce) const { Detail::VectorText::Dump(*this, path, announce); }

// ---- compound operators and variance -----------------------------------------------
VecCplx64& VecCplx64::operator+=(const VecCplx64& other) {
    // Uses this vector's length, so a longer operand contributes only its leading elements.
    Add(other);
    return *this;
}
VecCplx64& VecCplx64::operator-=(const VecCplx64& other) {
    Sub(other);
    return *this;
}
VecCplx64& VecCplx64::operator*=(const VecCplx64& other) {
    Mul(other);
    return *this;
}
VecCplx64& VecCplx64::operator/=(const VecCplx64& other) {
    Div(other);
    return *this;
}
VecCplx64& VecCplx64::operator+=(Cplx64 value) {
    Add(value);
    return *this;
}
VecCplx64& VecCplx64::operator-=(Cplx64 value) {
    Sub(value);
    return *this;
}
VecCplx64& VecCplx64::operator*=(Cplx64 value) {
    Mul(value);
    return *this;
}
VecCplx64& VecCplx64::operator*=(double value) {
    // A double argument picks the real scaling overload, which leaves the parts unmixed.
    Mul(value);
    return *this;
}
VecCplx64& VecCplx64::operator/=(Cplx64 value) {
    // A zero value throws inside Div before an element changes, so the return is not reached.
    Div(value);
    return *this;
}

}  // namespace DSPL
