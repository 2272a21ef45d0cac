// Matrices: shape and row table, the resize that keeps the block and the one
// that rebuilds it, copies, comparisons with NaN, division by zero that
// writes then throws, compound operators, and the dump formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::ErrorCode;

namespace {

// rows x cols with element (r, c) = 10 r + c.
template <typename M>
M Numbered(int rows, int cols) {
    M m(rows, cols);
    // Each value encodes its own position, unique while cols is at most 10, so a test can tell
    // after a reshape which old element landed where.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m[r][c] = static_cast<float>(10 * r + c);
    return m;
}

TEST(Matrix, ShapeAndRowTable) {
    MatReal32 m(3, 4);
    EXPECT_EQ(m.GetSize(), 12);
    EXPECT_EQ(m.GetCapacity(), 12);
    int rows = 0, cols = 0;
    m.GetSize(rows, cols);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 4);
    // Rows lie back to back in one block: neighbouring row pointers differ by the column count,
    // and (2, 3) is flat element 2 * 4 + 3 = 11.
    EXPECT_EQ(m[1] - m[0], 4);
    EXPECT_EQ(m[2] - m[1], 4);
    EXPECT_EQ(m[0], m.GetPtr(0));
    EXPECT_EQ(m[2] + 3, m.GetPtr(11));
    // A new block starts as zeros, so a premature read sees no stale memory.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(*m.GetPtr(i), 0.0f) << i;

    // One zero dimension is enough to leave the matrix without a block, so its pointer is null.
    MatReal32 empty(0, 5);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);
    EXPECT_EQ(empty.GetPtr(0), nullptr);
    EXPECT_EQ(ErrorCode([] { MatReal32 bad(-1, 4); }), 11001);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so the size has to be rejected
    // rather than taken for an empty matrix.
    EXPECT_EQ(ErrorCode([] { MatReal64 huge(65536, 65536); }), 11001);
}

TEST(Matrix, ResizeKeepsTheBlockWhenItAndTheRowTableSuffice) {
    MatReal32 m = Numbered<MatReal32>(3, 4);
    const float* block = m.GetPtr(0);
    // Both shapes need 12 elements and two rows fit the table built for three, so only the row
    // pointers move; the values stay put.
    m.Resize(2, 6);
    EXPECT_EQ(m.GetPtr(0), block);
    EXPECT_EQ(m.GetCapacity(), 12);
    EXPECT_EQ(m.GetRows(), 2);
    EXPECT_EQ(m.GetCols(), 6);
    // The first row now holds the old (0,0) .. (1,1) in flat order.
    const float first[] = {0, 1, 2, 3, 10, 11};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(m[0][c], first[c]) << c;
    EXPECT_EQ(m[1] - m[0], 6);
}

TEST(Matrix, ResizeWithMoreRowsRebuilds) {
    MatReal32 m = Numbered<MatReal32>(3, 4);
    m.Resize(4, 3);  // capacity would suffice, the row table would not
    EXPECT_EQ(m.GetRows(), 4);
    EXPECT_EQ(m.GetCapacity(), 12);
    EXPECT_EQ(m[3] - m[0], 9);
    m.Resize(5, 5);
    EXPECT_EQ(m.GetCapacity(), 25);
    m[4][4] = 1.0f;
    // Flat index 4 * 5 + 4 = 24 is the last of the 25, so the row table points into the new block.
    EXPECT_EQ(*m.GetPtr(24), 1.0f);
}

TEST(Matrix, CopiesAreDeepAndSized) {
    MatReal64 a(2, 3);
    for (int i = 0; i < 6; ++i) *a.GetPtr(i) = i;
    MatReal64 b(a);
    EXPECT_TRUE(b == a);
    *b.GetPtr(0) = 99;
    EXPECT_EQ(*a.GetPtr(0), 0.0);
    MatReal64 c(10, 10);
    c = a;
    // Assignment sizes the block to the source, dropping from 100 elements to 6, whereas a
    // shrinking Resize keeps its capacity.
    EXPECT_EQ(c.GetCapacity(), 6);
    EXPECT_TRUE(c == a);
    // Self-assignment must not release or clear the block before reading from it.
    c = c;
    EXPECT_TRUE(c == a);
}

TEST(Matrix, EqualityWithNaNAndTolerance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MatReal32 a(2, 2), b(2, 2);
    for (int i = 0; i < 4; ++i) *a.GetPtr(i) = *b.GetPtr(i) = static_cast<float>(i);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.IsEqual(b, 0.0f));
    *b.GetPtr(3) = 3.25f;
    EXPECT_FALSE(a.IsEqual(b, 0.2f));
    // The tolerance is inclusive: 3.25 - 3 is exactly 0.25 in float, so the boundary case is not
    // blurred by rounding.
    EXPECT_TRUE(a.IsEqual(b, 0.25f));
    *a.GetPtr(1) = *b.GetPtr(1) = nan;
    *b.GetPtr(3) = 3.0f;
    // Element 3 matches again, so the NaN pair alone decides the result: NaN equals nothing, not
    // even itself, which a bytewise comparison would miss.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    MatReal32 wide(1, 4);
    EXPECT_FALSE(wide == a);
    EXPECT_TRUE(MatReal32() == MatReal32());
}

TEST(Matrix, DivisionByZeroWritesThenThrows) {
    MatReal64 a(1, 3), d(1, 3);
    const double num[] = {1, -2, 6}, den[] = {0, 0, 3};
    a.Import(num, 1, 3);
    d.Import(den, 1, 3);
    // The quotient 6 / 3 = 2 comes after both zero divisors, so the loop runs to the end and the
    // error is raised afterwards.
    EXPECT_EQ(ErrorCode([&] { a /= d; }), 12001);
    EXPECT_EQ(a[0][0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[0][1], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[0][2], 2.0);
    MatReal32 s(1, 2);
    s[0][0] = 4.0f;
    s[0][1] = 8.0f;
    // A zero scalar is refused before anything is written, unlike the elementwise division above,
    // so the element keeps its 4.
    EXPECT_EQ(ErrorCode([&] { s.Div(0.0f); }), 12001);
    EXPECT_EQ(s[0][0], 4.0f);
}

TEST(Matrix, ArithmeticAndChainedCompoundOperators) {
    MatReal32 a = Numbered<MatReal32>(2, 2);  // 0 1 / 10 11
    MatReal32 b = Numbered<MatReal32>(2, 2);
    (a *= 2.0f) += 1.0f;
    // Chaining works only if each operator returns the matrix itself; on a copy, the + 1 would be
    // lost. Here 11 * 2 + 1 = 23.
    EXPECT_EQ(a[1][1], 23.0f);
    a -= b;  // 1 2 / 11 12
    // This is the elementwise product, giving 0 2 / 110 132, not the matrix product.
    a.DotMul(b);
    EXPECT_EQ(a[0][1], 2.0f);
    EXPECT_EQ(a[1][0], 110.0f);
    (a /= 2.0f) -= 1.0f;
    EXPECT_EQ(a[1][1], 65.0f);
}

TEST(Matrix, ImportAndExport) {
    MatReal32 m(2, 3);
    const VecReal32 v = VecTest::Make<VecReal32>({7.0f, 8.0f, 9.0f, 6.0f});
    m.Import(0, v);  // runs on into row 1
    EXPECT_EQ(m[0][2], 9.0f);
    EXPECT_EQ(m[1][0], 6.0f);
    m.Import(VecTest::Make<VecReal32>({1.0f}));
    EXPECT_EQ(m[0][0], 1.0f);
    float out[4] = {};
    m.Export(out, 4);
    // The export reads 1 8 9 6 in flat order; the 6 survives because the one-value import
    // overwrote just the first element.
    EXPECT_EQ(out[3], 6.0f);
}

TEST(Matrix, ConsoleDumpShowsFirstAndLastRows) {
    const MatReal32 tall = Numbered<MatReal32>(10, 2);
    testing::internal::CaptureStdout();
    tall.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0 1 \n10 11 \n.................\n80 81 \n90 91 ");
    // Four rows are exactly the first two plus the last two, so no dotted line appears and no row
    // is printed twice.
    const MatReal32 four = Numbered<MatReal32>(4, 1);
    testing::internal::CaptureStdout();
    four.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0 \n10 \n20 \n30 ");
}

TEST(Matrix, FileAndCsvDumps) {
    SigCoreTest::ScratchFolder dir;
    MatReal64 m(2, 3);
    const double values[] = {1, 2.5, 3, 4, 5, 6e-7};
    m.Import(values, 2, 3);
    const std::string text = dir.File("m.txt");
    testing::internal::CaptureStdout();
    m.Dump(text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n====" + text + " saved");
    EXPECT_EQ(SigCoreTest::ReadText(text), "1 2.5 3 \n4 5 6e-07 \n");
    const std::string csv = dir.File("m.csv");
    testing::internal::CaptureStdout();
    // With true the file is transposed, one line per column, so the 2 x 3 matrix gives three lines
    // of two values.
    m.DumpCSV(csv.c_str(), true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SigCoreTest::ReadText(csv), "1, 4, \n2.5, 5, \n3, 6e-07, \n");
    m.DumpCSV(csv.c_str(), false);
    // The same path is written again, and the earlier transposed text is replaced, not appended
    // to.
    EXPECT_EQ(SigCoreTest::ReadText(csv), "1, 2.5, 3, \n4, 5, 6e-07, \n");
    EXPECT_EQ(ErrorCode([&] { m.Dump(dir.File("no/such/file").c_str()); }), 13001);
}

}  // namespace
}  // namespace DSPL
