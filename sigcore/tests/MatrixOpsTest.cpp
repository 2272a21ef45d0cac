// Small-matrix members of MathUtils: inversion and the singular-matrix
// error, the products (the float form's double accumulation), transpose,
// identity, the single-precision row and column sums, operands that are also
// destinations, refused shapes and the inversion self-test report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Elements;
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

// rows x cols from the values row by row.
template <typename M>
M Mat(int rows, int cols, std::initializer_list<double> values) {
    M m(rows, cols);
    int i = 0;
    for (double v : values) *m.GetPtr(i++) = static_cast<std::remove_pointer_t<decltype(m.GetPtr(0))>>(v);
    return m;
}

template <typename M>
std::vector<double> Flat(const M& m) {
    return std::vector<double>(m.GetPtr(0), m.GetPtr(0) + m.GetSize());
}

template <typename M>
class MatrixInverse : public testing::Test {};
using MatrixTypes = testing::Types<MatReal32, MatReal64>;
TYPED_TEST_SUITE(MatrixInverse, MatrixTypes);

TYPED_TEST(MatrixInverse, TwoByTwo) {
    const TypeParam a = Mat<TypeParam>(2, 2, {2, 1, 1, 2});
    TypeParam inv;
    MathUtils::Inv(inv, a);
    ASSERT_EQ(inv.GetRows(), 2);
    ASSERT_EQ(inv.GetCols(), 2);
    const double expected[] = {2.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(*inv.GetPtr(i), expected[i], 1e-7) << i;
}

TYPED_TEST(MatrixInverse, SingularMatrixRaises12004) {
    const TypeParam a = Mat<TypeParam>(2, 2, {1, 2, 2, 4});
    TypeParam inv;
    try {
        MathUtils::Inv(inv, a);
        FAIL() << "a singular matrix was inverted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 12004);
        EXPECT_STREQ(e.GetMessage(), "singular matrix");
    }
    // Nothing to invert is refused the same way.
    EXPECT_EQ(ErrorCode([&] { MathUtils::Inv(inv, TypeParam()); }), DSPL_ERR_SINGULAR_MATRIX);
    EXPECT_EQ(ErrorCode([&] { MathUtils::Inv(inv, Mat<TypeParam>(2, 2, {0, 0, 0, 0})); }), DSPL_ERR_SINGULAR_MATRIX);
}

// A non-square matrix has no inverse, and reading it as n x n would run past
// its elements.
TYPED_TEST(MatrixInverse, NonSquareMatrixIsRefused) {
    TypeParam inv = Mat<TypeParam>(1, 1, {7});
    EXPECT_EQ(ErrorCode([&] { MathUtils::Inv(inv, TypeParam(3, 2)); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(inv.GetRows(), 1);
    EXPECT_EQ(*inv.GetPtr(0), 7);
}

// A random 6 x 6 system: a times its inverse is the identity, checked in
// double; the inverse may replace the matrix itself.
TYPED_TEST(MatrixInverse, ProductWithTheInverseIsTheIdentity) {
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 6;
    TypeParam a(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = static_cast<float>(u(gen) + (i == j ? 4.0 : 0.0));
    TypeParam inv;
    MathUtils::Inv(inv, a);
    const double tol = sizeof(*a.GetPtr(0)) == 4 ? 1e-6 : 1e-14;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += static_cast<double>(a[i][k]) * inv[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << i << "," << j;
        }
    TypeParam same = a;
    MathUtils::Inv(same, same);
    EXPECT_EQ(Flat(same), Flat(inv));
}

TEST(MatrixProduct, MatrixTimesVector) {
    const MatReal64 a = Mat<MatReal64>(2, 3, {1, 2, 3, 4, 5, 6});
    VecReal64 y;
    MathUtils::Mul(y, a, Make<VecReal64>({1.0, 0.5, -1.0}));
    EXPECT_EQ(Elements(y), (std::vector<double>{-1, 0.5}));
    VecReal32 y32;
    MathUtils::Mul(y32, Mat<MatReal32>(2, 3, {1, 2, 3, 4, 5, 6}), Make<VecReal32>({1.f, 0.5f, -1.f}));
    EXPECT_EQ(Elements(y32), (std::vector<float>{-1, 0.5f}));

    // The result may replace the vector it is computed from.
    VecReal64 x = Make<VecReal64>({1.0, 0.5, -1.0});
    MathUtils::Mul(x, a, x);
    EXPECT_EQ(Elements(x), (std::vector<double>{-1, 0.5}));

    // No rows: nothing.
    VecReal64 e = Make<VecReal64>({9.0});
    MathUtils::Mul(e, MatReal64(0, 3), Make<VecReal64>({1.0, 2.0, 3.0}));
    EXPECT_EQ(e.GetSize(), 0);
}

// The row length is the vector's size: one that differs from the column
// count would read past the matrix or mix rows.
TEST(MatrixProduct, VectorOfAnotherLengthIsRefused) {
    const MatReal64 a = Mat<MatReal64>(2, 3, {1, 2, 3, 4, 5, 6});
    VecReal64 y = Make<VecReal64>({7.0});
    EXPECT_EQ(ErrorCode([&] { MathUtils::Mul(y, a, Make<VecReal64>({1.0, 2.0, 3.0, 4.0})); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { MathUtils::Mul(y, a, Make<VecReal64>({1.0, 2.0})); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(Elements(y), (std::vector<double>{7.0}));
}

TEST(MatrixProduct, MatrixTimesMatrix) {
    const MatReal64 a = Mat<MatReal64>(2, 3, {1, 2, 3, 4, 5, 6});
    const MatReal64 b = Mat<MatReal64>(3, 1, {1, 0, -1});
    MatReal64 c;
    MathUtils::Mul(c, a, b);
    EXPECT_EQ(c.GetRows(), 2);
    EXPECT_EQ(c.GetCols(), 1);
    EXPECT_EQ(Flat(c), (std::vector<double>{-2, -2}));

    MatReal64 sq = Mat<MatReal64>(2, 2, {1, 2, 3, 4});
    MathUtils::Mul(sq, sq, sq);
    EXPECT_EQ(Flat(sq), (std::vector<double>{7, 10, 15, 22}));

    EXPECT_EQ(ErrorCode([&] { MathUtils::Mul(c, a, Mat<MatReal64>(2, 1, {1, 2})); }), DSPL_ERR_INVALID_PARAMETER);
}

// Float products summed in double: 1e8 + 1 - 1e8 keeps the 1 that a float
// sum would lose.
TEST(MatrixProduct, FloatFormAccumulatesInDouble) {
    const MatReal32 a = Mat<MatReal32>(1, 3, {1e8f, 1.f, -1e8f});
    const MatReal32 b = Mat<MatReal32>(3, 1, {1.f, 1.f, 1.f});
    MatReal32 c;
    MathUtils::Mul(c, a, b);
    EXPECT_EQ(*c.GetPtr(0), 1.0f);
}

TEST(MatrixShape, TransposeAndIdentity) {
    MatReal32 t;
    MathUtils::Trns(t, Mat<MatReal32>(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(t.GetRows(), 3);
    EXPECT_EQ(t.GetCols(), 2);
    EXPECT_EQ(Flat(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    MatReal64 self = Mat<MatReal64>(1, 2, {1, 2});
    MathUtils::Trns(self, self);
    EXPECT_EQ(self.GetRows(), 2);
    EXPECT_EQ(Flat(self), (std::vector<double>{1, 2}));

    MatReal64 e = Mat<MatReal64>(2, 5, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    MathUtils::Eye(e, 3);
    EXPECT_EQ(e.GetRows(), 3);
    EXPECT_EQ(e.GetCols(), 3);
    EXPECT_EQ(Flat(e), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    MatReal32 e32;
    MathUtils::Eye(e32, 2);
    EXPECT_EQ(Flat(e32), (std::vector<double>{1, 0, 0, 1}));
}

// The sums run in single precision: 1e8 + 1 - 1e8 is 0.
TEST(MatrixShape, RowAndColumnSumsInSinglePrecision) {
    MatReal32 a = Mat<MatReal32>(3, 3, {1e8f, 1.f, -1e8f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f});
    EXPECT_EQ(MathUtils::SumRow(a, 0), 0.0f);
    EXPECT_EQ(MathUtils::SumRow(a, 1), 9.0f);
    EXPECT_EQ(MathUtils::SumCol(a, 1), 10.0f);
    MatReal32 t;
    MathUtils::Trns(t, a);
    EXPECT_EQ(MathUtils::SumCol(t, 0), 0.0f);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

TEST(MatrixInverseTimingTest, ReportsFiveWellConditionedSizes) {
    testing::internal::CaptureStdout();
    MathUtils::MatrixInverseTimingTest(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(out, "INPUT:\n"), 5);
    EXPECT_EQ(Count(out, "INVERSE:\n"), 5);
    EXPECT_EQ(Count(out, "PRODUCT:\n"), 5);
    EXPECT_EQ(Count(out, "Sum(abs(PROD-EYE)): "), 5);
    EXPECT_EQ(Count(out, "(UH-OH!!!)"), 0);
    EXPECT_EQ(Count(out, "Inverse failed"), 0);
    for (int m = 2; m <= 6; ++m) {
        const std::string dim = "MatDim:" + std::to_string(m) + "x" + std::to_string(m) + "  Loops:10000  ElapsedTime:";
        EXPECT_EQ(Count(out, dim), 1) << m;
    }
    // The first block: the 2 x 2 matrix 2 1 / 1 2 and its inverse.
    EXPECT_EQ(out.rfind("INPUT:\n  2.000000   1.000000 \n  1.000000   2.000000 \nINVERSE:\n  0.666667  -0.333333 \n", 0),
              0u);
}

TEST(MatrixInverseTimingTest, WritesTheReportToAFile) {
    SigCoreTest::ScratchFolder dir;
    const std::string path = dir.File("inverse.txt");
    MathUtils::MatrixInverseTimingTest(path.c_str());
    const std::string text = SigCoreTest::ReadText(path);
    EXPECT_EQ(Count(text, "TIMING:\n"), 5);
    EXPECT_EQ(text.rfind("INPUT:\n", 0), 0u);

    // A file that cannot be opened: nothing is written anywhere.
    testing::internal::CaptureStdout();
    MathUtils::MatrixInverseTimingTest(dir.File("missing/inverse.txt").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace DSPL
