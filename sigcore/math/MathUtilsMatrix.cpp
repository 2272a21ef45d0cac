// The small-matrix members of MathUtils (see MathUtils.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TextFile.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/utils/DSPLTimer.h"

namespace DSPL {

namespace {

// Elements are addressed in the contiguous block (row i at i * columns):
// a matrix of rows but no columns has no row table.

// The primitives and the accumulator of one element type.
template <typename T>
struct MatrixKernels;

// Single-precision kernels: the inversion and Dot work in float throughout, while MulMatrix takes
// its wider running sum from Acc.
template <>
struct MatrixKernels<float> {
    using Acc = double;  // products in float, sums in double
    static float* Scratch(int n) { return DSPLMalloc::MallocReal32(n); }
    static bool Invert(float* src, float* buffer, float* dst, int n) {
        const int row = n * static_cast<int>(sizeof(float));
        // Both matrices are passed as densely packed, with strides in bytes: for n = 3 a row step
        // is 12 and an element step 4.
        return TargetLib::Invert_m_32f(src, row, sizeof(float), buffer, dst, row, sizeof(float), n);
    }
    static void Dot(const float* a, const float* b, int n, float* r) { TargetLib::DotProd_32f(a, b, n, r); }
};

template <>
struct MatrixKernels<double> {
    using Acc = double;
    static double* Scratch(int n) { return DSPLMalloc::MallocReal64(n); }
    static bool Invert(double* src, double* buffer, double* dst, int n) {
        const int row = n * static_cast<int>(sizeof(double));
        return TargetLib::Invert_m_64f(src, row, sizeof(double), buffer, dst, row, sizeof(double), n);
    }
    static void Dot(const double* a, const double* b, int n, double* r) { TargetLib::DotProd_64f(a, b, n, r); }
};

// Lets a unique_ptr hand the scratch block back through DSPLMalloc, so it is released on the
// normal exit and when a throw leaves InvertInto.
struct ScratchDeleter {
    void operator()(void* p) const { DSPLMalloc::Delete(p); }
};

template <typename T, typename M>
void InvertInto(M& inv, const M& a) {
    const int n = a.GetRows();
    // Tested before the resize, so a refused matrix leaves inv unchanged.
    if (a.GetCols() != n) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    inv.Resize(n, n);
    // The scratch holds n * (n + 1) elements, for example 12 for n = 3: an n x n block and n more.
    std::unique_ptr<T, ScratchDeleter> scratch(n > 0 ? MatrixKernels<T>::Scratch(n * (n + 1)) : nullptr);
    // For n = 0 the null pointer is intended and must not count as a failed allocation.
    if (n > 0 && !scratch) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    // The primitive reads its source into the scratch block first, so inv
    // may be a itself; it never writes the source.
    if (!MatrixKernels<T>::Invert(a.GetPtr(0), scratch.get(), inv.GetPtr(0), n)) {
        DSPL_THROW(DSPL_ERR_SINGULAR_MATRIX);
    }
}

// Checks the sizes, sidesteps aliasing, then computes one dot product per row of a.
template <typename T, typename V, typename M>
void MulVector(V& y, const M& a, const V& x) {
    const int rows = a.GetRows();
    const int len = x.GetSize();
    // With no rows the length of x is not tested, since no element of it is read.
    if (rows > 0 && len != a.GetCols()) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Resizing or writing y would disturb x while later rows still need it. The nested call gets a
    // fresh local as its destination, so it recurses only once.
    if (&y == &x) {
        V result;
        MulVector<T>(result, a, x);
        y = result;
        return;
    }
    y.Resize(rows);
    if (len == 0) {
        y.SetZero();  // the empty dot products
        return;
    }
    // len equals the column count here, so row i starts at i * len: in a 2 x 3 matrix row 1 starts
    // at element 3.
    for (int i = 0; i < rows; ++i) MatrixKernels<T>::Dot(x.GetPtr(0), a.GetPtr(i * len), len, y.GetPtr(i));
}

template <typename T, typename M>
void MulMatrix(M& c, const M& a, const M& b) {
    const int rows = a.GetRows();
    const int inner = a.GetCols();
    const int cols = b.GetCols();
    // Surplus rows of b are accepted and never read; a product without elements skips the test.
    if (rows > 0 && cols > 0 && b.GetRows() < inner) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Each element of c needs a whole row of a and a whole column of b, so writing into either
    // operand would spoil later sums.
    if (&c == &a || &c == &b) {
        M result;
        MulMatrix<T>(result, a, b);
        c = result;
        return;
    }
    c.Resize(rows, cols);
    const T* pa = a.GetPtr(0);
    const T* pb = b.GetPtr(0);
    T* pc = c.GetPtr(0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // Stays 0 when a has no columns, which makes every element of c zero.
            typename MatrixKernels<T>::Acc sum = 0;
            // The product is formed in T and only then widened to Acc. With a 2 x 3 and b 3 x 2,
            // the term i = 1, j = 0, k = 2 is pa[5] * pb[4].
            for (int k = 0; k < inner; ++k) sum += pa[i * inner + k] * pb[k * cols + j];
            // The sum is rounded to T once, here. Float products 16777216, 1 and 1 give 16777218,
            // whereas a float running sum would stay at 16777216.
            pc[i * cols + j] = static_cast<T>(sum);
        }
    }
}

template <typename M>
void Transpose(M& t, const M& a) {
    // Even a square matrix cannot be transposed in place by the loop below, which would overwrite
    // elements before reading them.
    if (&t == &a) {
        M result;
        Transpose(result, a);
        t = result;
        return;
    }
    const int rows = a.GetRows();
    const int cols = a.GetCols();
    t.Resize(cols, rows);
    const auto* pa = a.GetPtr(0);
    auto* pt = t.GetPtr(0);
    // For a 2 x 3 source, element (0, 2) at index 2 goes to row 2, column 0 of the 3 x 2 result,
    // index 2 * 2 + 0 = 4.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) pt[j * rows + i] = pa[i * cols + j];
}

template <typename M>
void Identity(M& e, int n) {
    e.Resize(n, n);
    // The loop below writes only the diagonal, so the other elements must be cleared first.
    e.SetZero();
    // Diagonal elements lie n + 1 apart: 0, 4 and 8 for n = 3.
    for (int i = 0; i < n; ++i) *e.GetPtr(i * n + i) = 1;
}

void WriteRows(std::FILE* f, const MatReal64& m) {
    for (int i = 0; i < m.GetRows(); ++i) {
        for (int j = 0; j < m.GetCols(); ++j) std::fprintf(f, "%10.6f ", m[i][j]);
        std::fprintf(f, "\n");
    }
}

}  // namespace

// The element type is spelled out for the inverse and the products because it cannot be deduced
// from the matrix type; Trns and Eye need no such argument.
void MathUtils::Inv(MatReal32& inv, const MatReal32& a) { InvertInto<float>(inv, a); }
void MathUtils::Inv(MatReal64& inv, const MatReal64& a) { InvertInto<double>(inv, a); }
void MathUtils::Mul(VecReal32& y, const MatReal32& a, const VecReal32& x) { MulVector<float>(y, a, x); }
void MathUtils::Mul(VecReal64& y, const MatReal64& a, const VecReal64& x) { MulVector<double>(y, a, x); }
void MathUtils::Mul(MatReal32& c, const MatReal32& a, const MatReal32& b) { MulMatrix<float>(c, a, b); }
void MathUtils::Mul(MatReal64& c, const MatReal64& a, const MatReal64& b) { MulMatrix<double>(c, a, b); }
void MathUtils::Trns(MatReal32& t, const MatReal32& a) { Transpose(t, a); }
void MathUtils::Trns(MatReal64& t, const MatReal64& a) { Transpose(t, a); }
void MathUtils::Eye(MatReal32& e, int n) { Identity(e, n); }
void MathUtils::Eye(MatReal64& e, int n) { Identity(e, n); }

float MathUtils::SumRow(MatReal32& a, int row) {
    float sum = 0;
    const int cols = a.GetCols();
    // Row 1 of a 2 x 3 matrix is elements 3, 4 and 5. The sum is kept in float, so the order of
    // addition affects its rounding.
    for (int j = 0; j < cols; ++j) sum += *a.GetPtr(row * cols + j);
    return sum;
}

float MathUtils::SumCol(MatReal32& a, int col) {
    float sum = 0;
    const int cols = a.GetCols();
    // Steps one whole row at a time: column 1 of a 2 x 3 matrix is elements 1 and 4.
    for (int i = 0; i < a.GetRows(); ++i) sum += *a.GetPtr(i * cols + col);
    return sum;
}

void MathUtils::MatrixInverseTimingTest(const char* path) {
    Detail::TextFile file;
    // Standard output is reached only through f and is never handed to file, which holds just the
    // stream opened here.
    std::FILE* f = stdout;
    if (path) {
        file.reset(std::fopen(path, "w"));
        if (!file) return;
        f = file.get();
    }
    constexpr int LOOPS = 10000;
    for (int m = 2; m <= 6; ++m) {
        MatReal64 a(m, m);
        // For m = 3 the rows are 3 2 1, 2 3 2 and 1 2 3.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) a[i][j] = m - std::abs(i - j);
        std::fprintf(f, "INPUT:\n");
        WriteRows(f, a);
        MatReal64 b;
        try {
            Inv(b, a);
        } catch (const DSPLException&) {
            std::fprintf(f, "Inverse failed\n");
            // A failed inversion skips the product and the timing of this size only; the next size
            // still runs.
            continue;
        }
        std::fprintf(f, "INVERSE:\n");
        WriteRows(f, b);
        MatReal64 p;
        Mul(p, a, b);
        std::fprintf(f, "PRODUCT:\n");
        WriteRows(f, p);
        double s = 0;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) s += std::fabs(p[i][j] - (i == j ? 1.0 : 0.0));
        std::fprintf(f, "Sum(abs(PROD-EYE)): %.5e  %s\n", s, s > 1e-5 ? "(UH-OH!!!)" : "");

        // One more inversion before the clock starts, so b already has its final size when the
        // timed loop begins.
        Inv(b, a);
        DSPLTimer timer;
        timer.StartTimer();
        // Each pass times the whole of Inv, including the resize call and the allocation and
        // release of the scratch block.
        for (int loop = 0; loop < LOOPS; ++loop) Inv(b, a);
        const float us = timer.ConvertTimeToUs(timer.GetElapsedTimeInCycle());
        // The elapsed time is in microseconds: 25000 prints as 25.000 msec in total and 2.500 usec
        // per loop.
        std::fprintf(f, "TIMING:\nMatDim:%ix%i  Loops:%i  ElapsedTime:%.3f msec  PerLoop:%.3f usec\n\n", m, m, LOOPS,
                     static_cast<double>(us / 1000), static_cast<double>(us / LOOPS));
    }
    // Standard output stays open after the test, so the report is pushed out explicitly.
    if (!path) std::fflush(stdout);
}

}  // namespace DSPL
