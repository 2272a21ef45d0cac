/*
 * Gives a matrix of doubles its storage, copying, comparison, arithmetic and text output, mostly
 * by handing the flat block m_pData to shared helpers. Shape and allocation go through the base
 * class, while element loops go through Real64Ops with a pointer and a count. The compound
 * operators forward to the named methods, so both spellings give the same results.
 */
#include "sigcore/infra/MatReal64.h"

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/MatMembers.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

using Real64Ops = Detail::VecPrimitives<VecReal64>;

MatReal64::MatReal64(int rows, int cols) {
    Create(rows, cols);
}

MatReal64::MatReal64(const MatReal64& source) : BaseMatrix<double>() {
    Create(source.m_rows, source.m_cols);
    Real64Ops::Copy(source.m_pData, m_pData, m_size);
}

MatReal64& MatReal64::operator=(const MatReal64& source) {
    // Has to come before Del: with one object on both sides, the elements to copy would be gone.
    if (this == &source) return *this;
    Del();
    Create(source.m_rows, source.m_cols);
    Real64Ops::Copy(source.m_pData, m_pData, m_size);
    return *this;
}

MatReal64::~MatReal64() = default;

void MatReal64::Alloc(int n) {
    AllocWith(n, DSPLMalloc::MallocReal64);
}

bool MatReal64::operator==(const MatReal64& other) const { return Detail::MatEqual(*this, other); }
bool MatReal64::operator!=(const MatReal64& other) const { return !Detail::MatEqual(*this, other); }
bool MatReal64::IsEqual(const MatReal64& other, double tolerance) const {
    return Detail::MatEqualWithin(*this, other, tolerance);
}

// The count is this matrix's m_size, so other needs at least as many elements. Elements pair by
// flat position.
void MatReal64::Add(const MatReal64& other) { Real64Ops::Add(other.m_pData, m_pData, m_size); }
void MatReal64::Sub(const MatReal64& other) { Real64Ops::Sub(other.m_pData, m_pData, m_size); }
void MatReal64::DotMul(const MatReal64& other) { Real64Ops::Mul(other.m_pData, m_pData, m_size); }
void MatReal64::Div(const MatReal64& other) { Real64Ops::Div(other.m_pData, m_pData, m_size); }
void MatReal64::Add(double value) { Real64Ops::AddC(value, m_pData, m_size); }
void MatReal64::Sub(double value) { Real64Ops::SubC(value, m_pData, m_size); }
void MatReal64::Mul(double value) { Real64Ops::MulC(value, m_pData, m_size); }
void MatReal64::Div(double value) { Real64Ops::DivC(value, m_pData, m_size); }

MatReal64& MatReal64::operator+=(const MatReal64& other) {
    Add(other);
    return *this;
}
MatReal64& MatReal64::operator-=(const MatReal64& other) {
    Sub(other);
    return *this;
}
// Element-wise product through DotMul, not the linear-algebra matrix product.
MatReal64& MatReal64::operator*=(const MatReal64& other) {
    DotMul(other);
    return *this;
}
MatReal64& MatReal64::operator/=(const MatReal64& other) {
    Div(other);
    return *this;
}
MatReal64& MatReal64::operator+=(double value) {
    Add(value);
    return *this;
}
MatReal64& MatReal64::operator-=(double value) {
    Sub(value);
    return *this;
}
MatReal64& MatReal64::operator*=(double value) {
    Mul(value);
    return *this;
}
MatReal64& MatReal64::operator/=(double value) {
    Div(value);
    return *this;
}

void MatReal64::Import(const double* source, int rows, int cols) {
    // Resize comes first because the copy takes its count from the updated m_size.
    Resize(rows, cols);
    Real64Ops::Copy(source, m_pData, m_size);
}
void MatReal64::Import(int row, const VecReal64& source) {
    // Row 2 of a 4-column matrix starts at flat element 8. The cast makes the product 64-bit. The
    // vector must end within the block.
    Real64Ops::Copy(source.GetPtr(0), m_pData + static_cast<long long>(row) * m_cols, source.GetSize());
}
// Does not resize, so elements beyond the vector's length keep their values.
void MatReal64::Import(const VecReal64& source) { Real64Ops::Copy(source.GetPtr(0), m_pData, source.GetSize()); }
void MatReal64::Export(double* destination, int n) const { Real64Ops::Copy(m_pData, destination, n); }

void MatReal64::Dump(int n) const { Detail::MatDump(*this, n); }
// %g keeps six significant digits, so 1234567 is written as 1.23457e+06 and reading it back loses
// precision.
void MatReal64::Dump(const char* path) const { Detail::MatDumpFile(*this, path, "%g ", false); }
void MatReal64::DumpCSV(const char* path, bool transpose) const { Detail::MatDumpFile(*this, path, "%g, ", transpose); }

}  // namespace DSPL
