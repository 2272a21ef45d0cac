/*
 * Carries out the work of a resizable array of single-precision complex numbers mostly by
 * forwarding. Arithmetic goes to per-type primitives that update the buffer in place, copying and
 * splitting into parts to TargetLib, and comparisons, fills and extremes to templates shared with
 * the double-precision vector. Members that change the length resize first and only then take the
 * buffer pointer, because a resize may replace the buffer. The arithmetic members do not resize,
 * so an operand must already hold at least as many elements as this vector.
 */
#include "sigcore/infra/VecCplx32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecMembers.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/infra/VectorText.h"

namespace DSPL {

VecCplx32::VecCplx32(int n) {
    Create(n);
}

// The base is default-constructed instead of copied, so the source's buffer is not taken over;
// Create supplies a separate one for the samples.
VecCplx32::VecCplx32(const VecCplx32& source) : BaseVector<Cplx32>() {
    Create(source.m_size);
    TargetLib::Copy_32fc(source.m_pData, m_pData, source.m_size);
}

VecCplx32& VecCplx32::operator=(const VecCplx32& source) {
    if (this == &source) return *this;
    Resize(source.m_size);
    TargetLib::Copy_32fc(source.m_pData, m_pData, source.m_size);
    return *this;
}

VecCplx32::~VecCplx32() = default;

// Supplies the base class with the allocator for this element type and the text that goes with a
// failed allocation.
void VecCplx32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocCplx32, "Failed DSPLMalloc::MallocCplx32");
}

// ---- construction, fill, comparison, arithmetic and statistics --------------
using Cplx32Ops = Detail::VecPrimitives<VecCplx32>;

VecCplx32::VecCplx32(const VecCplx64& source) { VecUtils::Convert(*this, source); }
VecCplx32& VecCplx32::operator=(const VecCplx64& source) {
    VecUtils::Convert(*this, source);
    return *this;
}
VecCplx32::VecCplx32(const VecReal32& re) { Detail::FromReal(*this, re); }
VecCplx32::VecCplx32(const VecReal32& re, const VecReal32& im) { Import(re, im); }
// With 4 elements held, n = 6 resizes to 6 and fills all 6, while n = 0 keeps the length and
// overwrites the 4.
void VecCplx32::Set(Cplx32 value, int n) { Detail::SetAll(*this, value, n); }
bool VecCplx32::operator==(const VecCplx32& other) const { return Detail::Equal(*this, other); }
bool VecCplx32::operator!=(const VecCplx32& other) const { return !Detail::Equal(*this, other); }
// Vectors of different length give false without a printed line. Real and imaginary differences
// are tested separately, so a difference of (3, 4) passes a tolerance of 4 although its magnitude
// is 5.
bool VecCplx32::IsEqual(const VecCplx32& other, float tol) const { return Detail::EqualWithin(*this, other, tol); }
void VecCplx32::Add(const VecCplx32& other) { Cplx32Ops::Add(other.m_pData, m_pData, m_size); }
void VecCplx32::Add(Cplx32 c) { Cplx32Ops::AddC(c, m_pData, m_size); }
void VecCplx32::Sub(const VecCplx32& other) { Cplx32Ops::Sub(other.m_pData, m_pData, m_size); }
void VecCplx32::Sub(Cplx32 c) { Cplx32Ops::SubC(c, m_pData, m_size); }
// With at = 2, from = 5 and count = 3, elements 5 to 7 of other are subtracted from elements 2 to
// 4 here. The caller keeps both ranges inside their vectors.
void VecCplx32::Sub(const VecCplx32& other, int at, int from, int count) {
    Cplx32Ops::Sub(other.m_pData + from, m_pData + at, count);
}
void VecCplx32::Mul(const VecCplx32& other) { Cplx32Ops::Mul(other.m_pData, m_pData, m_size); }
void VecCplx32::Mul(Cplx32 c) { Cplx32Ops::MulC(c, m_pData, m_size); }
void VecCplx32::Mul(float c) { Cplx32Ops::MulReal(c, m_pData, m_size); }
void VecCplx32::Div(const VecCplx32& other) { Cplx32Ops::Div(other.m_pData, m_pData, m_size); }
void VecCplx32::Div(Cplx32 c) { Cplx32Ops::DivC(c, m_pData, m_size); }
// Ranks by re*re + im*im without a root: (3, 4) has key 25 and loses to (5, 1) with 26. The key is
// a float, so parts beyond about 1.8e19 make it infinite, and the first infinite key then stays
// the maximum.
void VecCplx32::Max(Cplx32& value, int& index) const { Detail::CplxExtreme(*this, value, index, true); }
Cplx32 VecCplx32::Max() const {
    // Neither local needs a starting value, since CplxExtreme writes both before it tests for an
    // empty vector.
    Cplx32 value;
    int index;
    Max(value, index);
    return value;
}
void VecCplx32::Min(Cplx32& value, int& index) const { Detail::CplxExtreme(*this, value, index, false); }
Cplx32 VecCplx32::Min() const {
    Cplx32 value;
    int index;
    Min(value, index);
    return value;
}
Cplx32 VecCplx32::Mean() const { return Detail::Reduce(*this, &Cplx32Ops::Mean); }
Cplx32 VecCplx32::Sum() const { return Detail::Reduce(*this, &Cplx32Ops::Sum); }

// ---- import, export, text files and dumps ---------------------------------------
void VecCplx32::Import(const VecCplx64& source) { VecUtils::Convert(*this, source); }
// The length comes from re alone; elements of im beyond it are ignored.
void VecCplx32::Import(const VecReal32& re, const VecReal32& im) {
    const int n = re.GetSize();
    Resize(n);
    TargetLib::RealToCplx_32f(re.GetPtr(0), im.GetPtr(0), m_pData, n);
}
void VecCplx32::Import(const VecReal32& re) { Detail::FromReal(*this, re); }
void VecCplx32::Import(const float* re, const float* im, int n) {
    Resize(n > 0 ? n : 0);
    TargetLib::RealToCplx_32f(re, im, m_pData, n);
}
// Each double is rounded to float in an element loop, which does not run for n <= 0, so such a
// call just empties the vector.
void VecCplx32::Import(const double* re, const double* im, int n) {
    Resize(n > 0 ? n : 0);
    Detail::ImportParts(m_pData, re, im, n);
}
void VecCplx32::Import(const Cplx32* p, int n) { Detail::ImportWith(*this, p, n, &TargetLib::Copy_32fc); }
void VecCplx32::Import(const float* p, int n) {
    // n counts complex values, so n = 3 reads 6 floats. The cast relies on Cplx32 being laid out
    // as re followed by im.
    Detail::ImportWith(*this, reinterpret_cast<const Cplx32*>(p), n, &TargetLib::Copy_32fc);
}
// n is not compared with the vector's size, so the caller keeps it within the size and provides
// room for n values in both arrays.
void VecCplx32::Export(float* re, float* im, int n) const {
    TargetLib::Real_32fc(m_pData, re, n);
    TargetLib::Imag_32fc(m_pData, im, n);
}
void VecCplx32::Export(double* re, double* im, int n) const { Detail::ExportParts(m_pData, re, im, n); }
void VecCplx32::Export(Cplx32* p, int n) const { TargetLib::Copy_32fc(m_pData, p, n); }
void VecCplx32::GetReal(VecReal32& out) const {
    out.Resize(m_size);
    TargetLib::Real_32fc(m_pData, out.GetPtr(0), m_size);
}
void VecCplx32::GetImag(VecReal32& out) const {
    out.Resize(m_size);
    TargetLib::Imag_32fc(m_pData, out.GetPtr(0), m_size);
}
void VecCplx32::Import(const char* path, bool threeColumns) { Detail::VectorText::ImportColumns(*this, path, threeColumns); }
void VecCplx32::Dump(int n) const { Detail::VectorText::Dump(*this, n); }
void VecCplx32::Dump(const char* path, bool announce) const { Detail::VectorText::Dump(*this, path, announce); }

// ---- compound operators and variance -----------------------------------------------
VecCplx32& VecCplx32::operator+=(const VecCplx32& other) {
    Add(other);
    return *this;
}
VecCplx32& VecCplx32::operator-=(const VecCplx32& other) {
    Sub(other);
    return *this;
}
VecCplx32& VecCplx32::operator*=(const VecCplx32& other) {
    Mul(other);
    return *this;
}
VecCplx32& VecCplx32::operator/=(const VecCplx32& other) {
    // When a divisor element is zero, the exception from Div passes through here and the vector
    // already holds the quotients.
    Div(other);
    return *this;
}
VecCplx32& VecCplx32::operator+=(Cplx32 value) {
    Add(value);
    return *this;
}
VecCplx32& VecCplx32::operator-=(Cplx32 value) {
    Sub(value);
    return *this;
}
VecCplx32& VecCplx32::operator*=(Cplx32 value) {
    Mul(value);
    return *this;
}
VecCplx32& VecCplx32::operator*=(float value) {
    // The float argument selects the overload that scales both parts, not the complex product.
    Mul(value);
    return *this;
}
VecCplx32& VecCplx32::operator/=(Cplx32 value) {
    Div(value);
    return *this;
}

}  // namespace DSPL
