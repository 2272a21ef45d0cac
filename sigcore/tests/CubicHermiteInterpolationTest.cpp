// Monotone cubic Hermite interpolation: worked tables, a double-precision
// oracle (the derivative rule written out and the Hermite basis evaluated
// directly), shape preservation on random data, query order and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/tests/InterpolationTestSupport.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL::InterpTest {

namespace {

template <class T>
class HermiteBothPrecisions : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HermiteBothPrecisions, Precisions);

// Knot derivatives of the monotone method: harmonic mean of the neighbouring
// slopes, each weighted by twice the width of the interval beyond the knot
// plus the width of its own, where the data keep their direction,
// 0 at an extremum or a flat neighbour; shape-limited three-point ends.
std::vector<double> OracleDerivatives(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    std::vector<double> h(n - 1), s(n - 1), d(n);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = x[k + 1] - x[k];
        s[k] = (y[k + 1] - y[k]) / h[k];
    }
    if (n == 2) return {s[0], s[0]};
    const auto sign = [](double v) { return (v > 0) - (v < 0); };
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (sign(s[k - 1]) * sign(s[k]) <= 0) {
            d[k] = 0.0;
            continue;
        }
        // (wa + wb) / d = wa / s[k-1] + wb / s[k]
        const double wa = 2 * h[k] + h[k - 1];
        const double wb = h[k] + 2 * h[k - 1];
        d[k] = (wa + wb) / (wa / s[k - 1] + wb / s[k]);
    }
    const auto end = [&](double hEnd, double hNext, double sEnd, double sNext) {
        const double hs = hEnd + hNext;
        double v = ((hs + hEnd) / hs) * sEnd - (hEnd / hs) * sNext;
        if (sign(v) * sign(sEnd) <= 0) return 0.0;
        if (sign(sEnd) * sign(sNext) < 0 && std::fabs(v) > 3 * std::fabs(sEnd)) return 3 * sEnd;
        return v;
    };
    d[0] = end(h[0], h[1], s[0], s[1]);
    d[n - 1] = end(h[n - 2], h[n - 3], s[n - 2], s[n - 3]);
    return d;
}

// The Hermite basis on the interval holding q (end intervals outside).
double HermiteOracle(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& d,
                     double q) {
    std::size_t k = 0;
    while (k + 2 < x.size() && q >= x[k + 1]) ++k;
    const double h = x[k + 1] - x[k];
    const double t = (q - x[k]) / h;
    const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
    const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
    return h00 * y[k] + h10 * h * d[k] + h01 * y[k + 1] + h11 * h * d[k + 1];
}

struct HermiteCase {
    const char* name;
    std::vector<double> x, y, xi, expected;
};

TYPED_TEST(HermiteBothPrecisions, WorkedTables) {
    const HermiteCase cases[] = {
        // Collinear: every derivative 1, the line extends both ways.
        {"line", {0, 1, 2}, {0, 1, 2}, {-1, 0.5, 3}, {-1, 0.5, 3}},
        // Steps: every derivative 0, flat stretches stay flat.
        {"step", {0, 1, 2, 3}, {0, 0, 1, 1}, {1.5, 1.25, 0.5, 2.5, 1, 2}, {0.5, 0.15625, 0, 1, 0, 1}},
        {"two knots", {1, 3}, {2, 6}, {0, 2, 5, 3}, {0, 4, 10, 6}},
        // A peak stays at its knot: zero derivative there.
        {"peak", {0, 1, 2}, {0, 2, 0}, {1, 0.5, 1.5}, {2, 1.5, 1.5}},
    };
    CubicHermiteInterpolation pchip;
    for (const HermiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec<TypeParam> out(2);
        ASSERT_EQ(pchip.Interpolate(out, Make<TypeParam>(c.x), Make<TypeParam>(c.y), Make<TypeParam>(c.xi)), 0);
        ASSERT_EQ(out.GetSize(), static_cast<int>(c.xi.size()));
        for (std::size_t i = 0; i < c.xi.size(); ++i)
            EXPECT_NEAR(out[static_cast<int>(i)], c.expected[i], 1e-6) << "at " << c.xi[i];
    }
}

TYPED_TEST(HermiteBothPrecisions, IrregularTableMatchesTheOracle) {
    const std::vector<double> xs = {-2.0, -1.5, -0.25, 0.0, 1.0, 2.75, 3.0, 4.5, 6.0, 6.5};
    const std::vector<double> ys = {1.0, -0.5, 2.0, 2.25, -1.0, 0.5, 0.5, -3.0, 2.0, 9.0};
    std::vector<double> qs;
    for (int i = 0; i <= 400; ++i) qs.push_back(-3.0 + i * 0.0257);
    const auto x = Make<TypeParam>(xs);
    const auto y = Make<TypeParam>(ys);
    const auto q = Make<TypeParam>(qs);
    // The oracle sees the table as the object does (rounded to T).
    const std::vector<double> xd = InterpTest::Values(x), yd = InterpTest::Values(y);
    const std::vector<double> d = OracleDerivatives(xd, yd);
    CubicHermiteInterpolation pchip;
    Vec<TypeParam> out;
    ASSERT_EQ(pchip.Interpolate(out, x, y, q), 0);
    const double tol = std::is_same_v<TypeParam, float> ? 2e-6 : 1e-12;
    for (int i = 0; i < q.GetSize(); ++i) {
        const double want = HermiteOracle(xd, yd, d, static_cast<double>(q[i]));
        EXPECT_NEAR(static_cast<double>(out[i]), want, tol * std::max(1.0, std::fabs(want))) << "at " << q[i];
    }
}

// On every interval the curve stays between the values at its ends, so
// monotone data give a monotone curve and no interval overshoots.
TYPED_TEST(HermiteBothPrecisions, PreservesTheShapeOfRandomData) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> step(0.05, 2.0), value(-3.0, 3.0);
    for (const bool monotone : {true, false}) {
        SCOPED_TRACE(monotone);
        std::vector<double> xs = {0.0}, ys = {0.0};
        for (int i = 1; i < 30; ++i) {
            xs.push_back(xs.back() + step(gen));
            // Monotone data include flat stretches.
            ys.push_back(monotone ? ys.back() + (i % 5 == 0 ? 0.0 : step(gen)) : value(gen));
        }
        const auto x = Make<TypeParam>(xs);
        const auto y = Make<TypeParam>(ys);
        std::vector<double> qs;
        for (int i = 0; i <= 3000; ++i) qs.push_back(xs.back() * i / 3000.0);
        CubicHermiteInterpolation pchip;
        Vec<TypeParam> out;
        ASSERT_EQ(pchip.Interpolate(out, x, y, Make<TypeParam>(qs)), 0);
        const double slack = std::is_same_v<TypeParam, float> ? 1e-5 : 1e-12;
        std::size_t k = 0;
        for (std::size_t i = 0; i < qs.size(); ++i) {
            while (k + 2 < xs.size() && qs[i] >= static_cast<double>(x[static_cast<int>(k) + 1])) ++k;
            const double lo = std::min<double>(y[static_cast<int>(k)], y[static_cast<int>(k) + 1]);
            const double hi = std::max<double>(y[static_cast<int>(k)], y[static_cast<int>(k) + 1]);
            const double v = out[static_cast<int>(i)];
            EXPECT_GE(v, lo - slack) << "at " << qs[i];
            EXPECT_LE(v, hi + slack) << "at " << qs[i];
            if (monotone && i > 0) {
                EXPECT_GE(v, static_cast<double>(out[static_cast<int>(i) - 1]) - slack) << "at " << qs[i];
            }
        }
    }
}

TYPED_TEST(HermiteBothPrecisions, UnsortedQueriesGiveTheSortedValues) {
    const auto x = Make<TypeParam>({0, 1, 2, 3, 4.5});
    const auto y = Make<TypeParam>({0, 2, 1, 4, 4.5});
    CubicHermiteInterpolation pchip;
    Vec<TypeParam> sorted, unsorted;
    ASSERT_EQ(pchip.Interpolate(sorted, x, y, Make<TypeParam>({-1, 0.5, 1.5, 2.5, 4, 6})), 0);
    ASSERT_EQ(pchip.Interpolate(unsorted, x, y, Make<TypeParam>({2.5, 6, 0.5, -1, 4, 1.5})), 0);
    const int order[] = {3, 5, 1, 0, 4, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(unsorted[i], sorted[order[i]]) << i;
}

TYPED_TEST(HermiteBothPrecisions, RefusedTables) {
    using V = Vec<TypeParam>;
    const V xi = Make<TypeParam>({0.5, 1.5});
    struct {
        std::vector<double> x, y;
        int code;
        int outSize;  // size of out after the call; it starts at 3
    } const cases[] = {
        {{0, 1, 1}, {0, 1, 2}, DSPL_ERR_INVALID_PARAMETER, 3},
        {{1, 0}, {0, 1}, DSPL_ERR_INVALID_PARAMETER, 3},
        {{0, 2, 1, 3}, {0, 1, 2, 3}, DSPL_ERR_INVALID_PARAMETER, 3},
        // Ordinates shorter than the abscissae: refused, never read past their end.
        {{0, 1, 2}, {0, 1}, DSPL_ERR_INVALID_PARAMETER, 3},
        {{4}, {1}, DSPL_ERR_CUBIC_HERMITE, 2},
        {{}, {}, DSPL_ERR_CUBIC_HERMITE, 2},
    };
    CubicHermiteInterpolation pchip;
    for (const auto& c : cases) {
        V out(3);
        const V x = Make<TypeParam>(c.x), y = Make<TypeParam>(c.y);
        try {
            pchip.Interpolate(out, x, y, xi);
            ADD_FAILURE() << "accepted a table of " << c.x.size();
        } catch (const DSPLException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.code);
            EXPECT_STREQ(e.GetMessage(), DSPLException::FixedMessage(c.code));
        }
        EXPECT_EQ(out.GetSize(), c.outSize);
    }
    EXPECT_STREQ(DSPLException::FixedMessage(DSPL_ERR_CUBIC_HERMITE), "CubicHermiteInterpolation error");
    EXPECT_STREQ(DSPLException::FixedMessage(DSPL_ERR_INVALID_PARAMETER), "invalid input parameter");
}

// The derivative table grows for a longer table and is reused by a shorter
// one; the values are those of a fresh object either way.
TEST(CubicHermiteInterpolation, TablesOfChangingLengths) {
    CubicHermiteInterpolation reused;
    const auto xi = Make<double>({-0.5, 0.3, 1.7, 2.2, 9.0});
    for (int n : {3, 12, 4, 12, 2}) {
        std::vector<double> xs, ys;
        for (int i = 0; i < n; ++i) {
            xs.push_back(i * 0.75);
            ys.push_back(std::sin(1.3 * i) + 0.1 * i);
        }
        VecReal64 a, b;
        ASSERT_EQ(reused.Interpolate(a, Make<double>(xs), Make<double>(ys), xi), 0);
        CubicHermiteInterpolation fresh;
        ASSERT_EQ(fresh.Interpolate(b, Make<double>(xs), Make<double>(ys), xi), 0);
        for (int i = 0; i < xi.GetSize(); ++i) EXPECT_EQ(a[i], b[i]) << n;
    }
}

TEST(CubicHermiteInterpolation, SinglePointFormsAndCopies) {
    const auto x = Make<double>({0, 1, 2, 3});
    const auto y = Make<double>({0, 0, 1, 1});
    CubicHermiteInterpolation pchip;
    Interpolation& base = pchip;
    double d = -1;
    EXPECT_EQ(base.Interpolate(d, x, y, 1.25), 0);
    EXPECT_EQ(d, 0.15625);
    float f = -1;
    EXPECT_EQ(base.Interpolate(f, Make<float>({0, 1, 2, 3}), Make<float>({0, 0, 1, 1}), 1.5f), 0);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(VecTest::ErrorCode([&] { base.Interpolate(d, Make<double>({1}), Make<double>({1}), 0.5); }),
              DSPL_ERR_CUBIC_HERMITE);

    CubicHermiteInterpolation copy(pchip);
    CubicHermiteInterpolation assigned;
    assigned = pchip;
    VecReal64 a, b;
    ASSERT_EQ(copy.Interpolate(a, x, y, Make<double>({1.25})), 0);
    ASSERT_EQ(assigned.Interpolate(b, x, y, Make<double>({1.25})), 0);
    EXPECT_EQ(a[0], 0.15625);
    EXPECT_EQ(b[0], 0.15625);
}

}  // namespace
}  // namespace DSPL::InterpTest
