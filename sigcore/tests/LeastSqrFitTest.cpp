// Least-squares fitting: the polynomial and line-fit tables, evaluation,
// the zero-determinant rule, the matrix solution against a double oracle,
// and the failures that leave the result as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/LeastSqrFit.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Elements;
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

// Turns a braced list into a vector for the call under test; an empty list gives a vector of size
// 0, which several cases below use.
VecReal64 V64(std::vector<double> v) {
    VecReal64 r(static_cast<int>(v.size()));
    for (int i = 0; i < r.GetSize(); ++i) r[i] = v[static_cast<std::size_t>(i)];
    return r;
}

// The size is asserted first because the loop indexes `expected` by the size of p. A failed ASSERT
// leaves only this helper, so the calling test goes on.
void ExpectCoefficients(const VecReal64& p, const std::vector<double>& expected, double tol) {
    ASSERT_EQ(p.GetSize(), static_cast<int>(expected.size()));
    for (int i = 0; i < p.GetSize(); ++i) EXPECT_NEAR(p[i], expected[static_cast<std::size_t>(i)], tol) << i;
}

TEST(Polyfit, TableOfFits) {
    struct Case {
        std::vector<double> x, y;
        int order;
        std::vector<double> p;  // highest power first
    };
    // The second case fits a parabola to points on a line and must give a leading 0, not a shorter
    // result. Order 0 gives the mean. For the last case both means are 1.5 and the sums of
    // deviations are 4.5 and 5, so the slope is 4.5 / 5 = 0.9 and the offset 1.5 - 0.9 * 1.5 =
    // 0.15.
    const Case cases[] = {
        {{0, 1, 2, 3}, {1, 3, 5, 7}, 1, {2, 1}},
        {{0, 1, 2, 3}, {1, 3, 5, 7}, 2, {0, 2, 1}},
        {{0, 1, 2, 3}, {0, 1, 4, 9}, 2, {1, 0, 0}},
        {{-2, -1, 0, 1, 2}, {-8, -1, 0, 1, 8}, 3, {1, 0, 0, 0}},
        {{1, 2, 3}, {4, 4, 4}, 0, {4}},
        // Least squares through points off the line: y = x + 0.25 - 0.5 (x odd).
        {{0, 1, 2, 3}, {0.25, 0.75, 2.25, 2.75}, 1, {0.9, 0.15}},
    };
    for (const Case& c : cases) {
        VecReal64 p;
        LeastSqrFit::Polyfit(p, V64(c.x), V64(c.y), c.order);
        ExpectCoefficients(p, c.p, 1e-10);
    }
    VecReal64 p;
    LeastSqrFit::Polyfit(p, V64({0, 1, 4, 9}), 2);  // x = 0, 1, 2, 3
    ExpectCoefficients(p, {1, 0, 0}, 1e-10);
}

TEST(Polyfit, FloatFormsFitInDouble) {
    VecReal32 p;
    LeastSqrFit::Polyfit(p, Make<VecReal32>({0.f, 1.f, 2.f, 3.f}), Make<VecReal32>({1.f, 3.f, 5.f, 7.f}), 1);
    ASSERT_EQ(p.GetSize(), 2);
    EXPECT_NEAR(p[0], 2.0f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);
    // The same p is reused and must grow from two coefficients to three.
    LeastSqrFit::Polyfit(p, Make<VecReal32>({0.f, 1.f, 4.f, 9.f}), 2);
    ASSERT_EQ(p.GetSize(), 3);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
}

// A fit the normal equations cannot give raises 12004 and leaves p alone;
// so do point sets of unequal sizes and negative orders (10002).
TEST(Polyfit, FailuresLeaveTheResultAsItWas) {
    // A value that none of the fits below would leave behind, checked once after all the failures.
    VecReal64 p = V64({42});
    // With every x equal to 1 the normal matrix is {{3, 3}, {3, 3}}, whose determinant is 0.
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::Polyfit(p, V64({1, 1, 1}), V64({1, 2, 3}), 1); }), DSPL_ERR_SINGULAR_MATRIX);
    // Without points all the sums are 0, so this counts as singular and not as an invalid
    // parameter.
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::Polyfit(p, V64({}), V64({}), 1); }), DSPL_ERR_SINGULAR_MATRIX);
    // Unequal sizes are refused whichever vector is shorter; the next line has the longer y.
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::Polyfit(p, V64({0, 1, 2}), V64({1, 2}), 1); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::Polyfit(p, V64({0, 1, 2}), V64({1, 2, 3, 4}), 1); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::Polyfit(p, V64({0, 1}), V64({1, 2}), -1); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(Elements(p), (std::vector<double>{42}));
}

TEST(Polyval, HornerInEachPrecision) {
    double v = 0;
    // Highest power first: (1 * 2 + 0) * 2 - 1 = 3.
    LeastSqrFit::Polyval(v, 2.0, V64({1, 0, -1}));
    EXPECT_EQ(v, 3.0);
    // A polynomial without coefficients evaluates to 0, and the result is written, replacing the 3
    // from before.
    LeastSqrFit::Polyval(v, 5.0, V64({}));
    EXPECT_EQ(v, 0.0);

    VecReal64 out;
    LeastSqrFit::Polyval(out, V64({-1, 0, 0.5, 3}), V64({2, -3, 1}));  // 2x^2 - 3x + 1
    // Small integers and halves make every step exact, so equality is safe to ask for: at 0.5, (2
    // * 0.5 - 3) * 0.5 + 1 = 0.
    EXPECT_EQ(Elements(out), (std::vector<double>{6, 1, 0, 10}));

    VecReal32 x = Make<VecReal32>({1.f, 2.f});
    float f = 0;
    LeastSqrFit::Polyval(f, 0.5f, Make<VecReal32>({4.f, 2.f}));
    EXPECT_EQ(f, 4.0f);
    // Output and argument are the same vector, so each x must be read in full before its result is
    // stored: 1 gives 3 and 2 gives 4 + 2 + 1 = 7.
    LeastSqrFit::Polyval(x, x, Make<VecReal32>({1.f, 1.f, 1.f}));  // in place
    EXPECT_EQ(Elements(x), (std::vector<float>{3, 7}));
}

// The float scalar form computes in single precision.
TEST(Polyval, FloatFormRoundsAtEveryStep) {
    float f = 0;
    // Neighbouring floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 and the sum ends at
    // 0. An intermediate value kept in double would give 1, as the double form does below.
    LeastSqrFit::Polyval(f, 1.0f, Make<VecReal32>({1e8f, 1.f, -1e8f}));
    EXPECT_EQ(f, 0.0f);
    double d = 0;
    LeastSqrFit::Polyval(d, 1.0, V64({1e8, 1, -1e8}));
    EXPECT_EQ(d, 1.0);
}

TEST(LinearLeastSquareFit, TableOfLines) {
    struct Case {
        std::vector<double> x, y;
        double slope, offset;
    };
    const Case cases[] = {
        {{0, 1, 2}, {1, 3, 5}, 2, 1},
        {{1, 2, 3, 4}, {2, 1, 0, -1}, -1, 3},
        {{0, 1, 2, 3}, {0.25, 0.75, 2.25, 2.75}, 0.9, 0.15},
        // Fewer than two distinct x values: the fixed answer.
        {{1, 1, 1}, {4, 5, 6}, 1e10, 0},
        {{3}, {4}, 1e10, 0},
        {{}, {}, 1e10, 0},
    };
    for (const Case& c : cases) {
        // Starting from -7 shows that the fixed answer for degenerate input is really written to
        // both results.
        double slope = -7, offset = -7;
        LeastSqrFit::LinearLeastSquareFit(slope, offset, V64(c.x), V64(c.y));
        // At 1e10 neighbouring doubles are about 2e-6 apart, so this tolerance demands the exact
        // value there.
        EXPECT_NEAR(slope, c.slope, 1e-12) << c.x.size();
        EXPECT_NEAR(offset, c.offset, 1e-12) << c.x.size();
        float fs = -7, fo = -7;
        VecReal32 x32, y32;
        x32.Resize(static_cast<int>(c.x.size()));
        y32.Resize(static_cast<int>(c.y.size()));
        for (int i = 0; i < x32.GetSize(); ++i) x32[i] = static_cast<float>(c.x[static_cast<std::size_t>(i)]);
        for (int i = 0; i < y32.GetSize(); ++i) y32[i] = static_cast<float>(c.y[static_cast<std::size_t>(i)]);
        LeastSqrFit::LinearLeastSquareFit(fs, fo, x32, y32);
        // Relative for large slopes and absolute below 1: the 1e10 answer may be off by 1e4, while
        // a slope of 0.9 must match within 1e-6.
        EXPECT_NEAR(fs, c.slope, 1e-6 * std::max(1.0, std::fabs(c.slope))) << c.x.size();
        EXPECT_NEAR(fo, c.offset, 1e-6) << c.x.size();
    }
}

TEST(LinearLeastSquareFit, ImplicitXAndResiduals) {
    float fs = 0, fo = 0;
    // Without an x vector the points sit at 0, 1, 2 and so on, so the offset is the value of the
    // line at the first element.
    LeastSqrFit::LinearLeastSquareFit(fs, fo, Make<VecReal32>({5.f, 5.f, 5.f, 5.f}));
    EXPECT_EQ(fs, 0.0f);
    EXPECT_EQ(fo, 5.0f);
    double slope = 0, offset = 0;
    LeastSqrFit::LinearLeastSquareFit(slope, offset, V64({1, 0.5, 0, -0.5}));
    EXPECT_DOUBLE_EQ(slope, -0.5);
    EXPECT_DOUBLE_EQ(offset, 1.0);

    // Longer than the three points and filled with 9, so the fit has to shrink the vector as well
    // as overwrite it.
    VecReal64 residual = V64({9, 9, 9, 9, 9});
    LeastSqrFit::LinearLeastSquareFit(slope, offset, residual, V64({0, 1, 2}), V64({1, 3, 5}));
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(offset, 1.0);
    EXPECT_EQ(Elements(residual), (std::vector<double>{0, 0, 0}));

    LeastSqrFit::LinearLeastSquareFit(slope, offset, residual, V64({0, 1, 2, 3}), V64({0.25, 0.75, 2.25, 2.75}));
    ASSERT_EQ(residual.GetSize(), 4);
    const double expected[] = {0.1, -0.3, 0.3, -0.1};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(residual[j], expected[j], 1e-12) << j;
}

// Only the points that both vectors hold take part: a y shorter than x is
// not read past its end.
TEST(LinearLeastSquareFit, PointsAreThoseBothVectorsHold) {
    double slope = 0, offset = 0;
    // Three points take part here, whereas Polyfit refuses vectors of unequal size.
    LeastSqrFit::LinearLeastSquareFit(slope, offset, V64({0, 1, 2, 3, 4}), V64({1, 3, 5}));
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(offset, 1.0);
    VecReal64 residual;
    // The reverse case with a longer y; the residual has one entry for each point used.
    LeastSqrFit::LinearLeastSquareFit(slope, offset, residual, V64({0, 1}), V64({1, 3, 5}));
    EXPECT_EQ(residual.GetSize(), 2);
}

// The general solution: an overdetermined system with two right-hand sides
// against the normal equations solved in long double.
TEST(LinearLeastSquareFit, MatrixFormSolvesTheNormalEquations) {
    // A fixed seed makes the matrices repeatable from run to run with the same standard library.
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int rows = 12, unknowns = 3, rhs = 2;
    MatReal64 x(rows, unknowns), y(rows, rhs);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < unknowns; ++j) x[i][j] = u(gen);
        for (int j = 0; j < rhs; ++j) y[i][j] = u(gen);
    }
    MatReal64 c;
    // The right-hand sides come before x here, the other way round from the vector forms. The
    // result has one row per unknown and one column per right-hand side.
    LeastSqrFit::LinearLeastSquareFit(c, y, x);
    ASSERT_EQ(c.GetRows(), unknowns);
    ASSERT_EQ(c.GetCols(), rhs);
    // Residuals of the solution are orthogonal to every column of x.
    for (int j = 0; j < unknowns; ++j)
        for (int k = 0; k < rhs; ++k) {
            long double dot = 0;
            for (int i = 0; i < rows; ++i) {
                long double r = y[i][k];
                // Subtracts the fitted value in long double, to keep the rounding of the check
                // itself small against the 1e-13 tolerance.
                for (int q = 0; q < unknowns; ++q) r -= static_cast<long double>(x[i][q]) * c[q][k];
                dot += r * x[i][j];
            }
            EXPECT_NEAR(static_cast<double>(dot), 0.0, 1e-13) << j << "," << k;
        }

    // Dependent columns: 12004, c as it was.
    MatReal64 dependent(3, 2), before(1, 1);
    // Both columns hold 1, 2, 3, so all four entries of the normal matrix are 14 and the
    // determinant is 0.
    for (int i = 0; i < 3; ++i) dependent[i][0] = dependent[i][1] = i + 1;
    before[0][0] = 5;
    EXPECT_EQ(ErrorCode([&] { LeastSqrFit::LinearLeastSquareFit(before, MatReal64(3, 1), dependent); }),
              DSPL_ERR_SINGULAR_MATRIX);
    // The size is checked too, since a successful solve would have made this matrix 2 x 1.
    EXPECT_EQ(before.GetRows(), 1);
    EXPECT_EQ(before[0][0], 5);
}

}  // namespace
}  // namespace DSPL
