/*
 * Binds the shared matrix templates and the vector primitives to float. Arithmetic treats a matrix
 * as one flat block of m_size elements, with this matrix as the destination. The compound
 * operators forward to the named methods.
 */
#include "sigcore/infra/MatReal32.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/MatMembers.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

using Real32Ops = Detail::VecPrimitives<VecReal32>;

MatReal32::MatReal32(int rows, int cols) {
    Create(rows, cols);
}

MatReal32::MatReal32(const MatReal32& source) : BaseMatrix<float>() {
    Create(source.m_rows, source.m_cols);
    Real32Ops::Copy(source.m_pData, m_pData, m_size);
}

MatReal32& MatReal32::operator=(const MatReal32& source) {
    // Del runs before the source is read, so self-assignment must leave here.
    if (this == &source) return *this;
    Del();
    Create(source.m_rows, source.m_cols);
    Real32Ops::Copy(source.m_pData, m_pData, m_size);
    return *this;
}

MatReal32::~MatReal32() = default;

void MatReal32::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal32);
}

bool MatReal32::operator==(const MatReal32& other) const { return Detail::MatEqual(*this, other); }
bool MatReal32::operator!=(const MatReal32& other) const { return !Detail::MatEqual(*this, other); }
// Infinity minus infinity is NaN, which fails the tolerance test, so matrices sharing an infinity
// can match under == yet differ here.
bool MatReal32::IsEqual(const MatReal32& other, float tolerance) const {
    return Detail::MatEqualWithin(*this, other, tolerance);
}

// The count is this matrix's own, so other must hold at least m_size elements; 2 x 3 and 3 x 2
// operands combine in flat order.
void MatReal32::Add(const MatReal32& other) { Real32Ops::Add(other.m_pData, m_pData, m_size); }
void MatReal32::Sub(const MatReal32& other) { Real32Ops::Sub(other.m_pData, m_pData, m_size); }
// An element-wise product, not the matrix product, and operator*= inherits that meaning.
void MatReal32::DotMul(const MatReal32& other) { Real32Ops::Mul(other.m_pData, m_pData, m_size); }
void MatReal32::Div(const MatReal32& other) { Real32Ops::Div(other.m_pData, m_pData, m_size); }
void MatReal32::Add(float value) { Real32Ops::AddC(value, m_pData, m_size); }
void MatReal32::Sub(float value) { Real32Ops::SubC(value, m_pData, m_size); }
void MatReal32::Mul(float value) { Real32Ops::MulC(value, m_pData, m_size); }
void MatReal32::Div(float value) { Real32Ops::DivC(value, m_pData, m_size); }

MatReal32& MatReal32::operator+=(const MatReal32& other) {
    Add(other);
    return *this;
}
MatReal32& MatReal32::operator-=(const MatReal32& other) {
    Sub(other);
    return *this;
}
MatReal32& MatReal32::operator*=(const MatReal32& other) {
    DotMul(other);
    return *this;
}
MatReal32& MatReal32::operator/=(const MatReal32& other) {
    Div(other);
    return *this;
}
MatReal32& MatReal32::operator+=(float value) {
    Add(value);
    return *this;
}
MatReal32& MatReal32::operator-=(float value) {
    Sub(value);
    return *this;
}
MatReal32& MatReal32::operator*=(float value) {
    Mul(value);
    return *this;
}
MatReal32& MatReal32::operator/=(float value) {
    Div(value);
    return *this;
}

void MatReal32::Import(const float* source, int rows, int cols) {
    // Resize comes first because it sets the m_size that the copy uses; source must hold that many
    // floats.
    Resize(rows, cols);
    Real32Ops::Copy(source, m_pData, m_size);
}
void MatReal32::Import(int row, const VecReal32& source) {
    // With 5 columns, row 2 starts at flat element 10, and a vector of 7 also fills two elements
    // of row 3. The vector sets the count, so the matrix must have room for it.
    Real32Ops::Copy(source.GetPtr(0), m_pData + static_cast<long long>(row) * m_cols, source.GetSize());
}
void MatReal32::Import(const VecReal32& source) { Real32Ops::Copy(source.GetPtr(0), m_pData, source.GetSize()); }
// The caller keeps n within m_size.
void MatReal32::Export(float* destination, int n) const { Real32Ops::Copy(m_pData, destination, n); }

void MatReal32::Dump(int n) const { Detail::MatDump(*this, n); }
void MatReal32::Dump(const char* path) const { Detail::MatDumpFile(*this, path, "%g ", false); }
// The separator follows every element, the last one included. Transposing a 2 x 3 matrix gives
// three lines of two values.
void MatReal32::DumpCSV(const char* path, bool transpose) const { Detail::MatDumpFile(*this, path, "%g, ", transpose); }

}  // namespace DSPL
