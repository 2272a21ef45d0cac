// Cubic spline: natural and clamped tables against a double-precision oracle
// (the moment equations solved by dense elimination), exact reproduction of
// a cubic by the clamped spline, the table interface, query order and the
// size-mismatch status.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "sigcore/math/Spline.h"
#include "sigcore/tests/InterpolationTestSupport.h"

namespace DSPL::InterpTest {

namespace {

// Both ends of the oracle treat a derivative above 1e30 as a request for a natural end, so 1e31
// selects that branch and could not serve as a real slope here.
constexpr double NATURAL = 1e31;

// Second derivatives M of the spline through (x, y): natural ends (end
// derivative NATURAL) or clamped ones, from the moment equations
// h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (s[i] - s[i-1])
// solved by Gaussian elimination with partial pivoting.
std::vector<double> OracleMoments(const std::vector<double>& x, const std::vector<double>& y, double d1, double dn) {
    // At least two knots are needed for a clamped end, since the first row reads h(0) and the last
    // reads h(n - 2). Knots must be distinct, because s divides by h.
    const std::size_t n = x.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    const auto h = [&](std::size_t i) { return x[i + 1] - x[i]; };
    const auto s = [&](std::size_t i) { return (y[i + 1] - y[i]) / h(i); };
    if (d1 > 1e30) {
        // The right side stays at its initial 0, so this row reads M[0] = 0.
        a[0][0] = 1.0;
    } else {
        // The slope at x[0] is fixed to d1, which gives 2 h M[0] + h M[1] = 6 (s(0) - d1). For
        // points (0,0), (1,1) with flat ends the two rows are 2 M0 + M1 = 6 and M0 + 2 M1 = -6,
        // hence M = {6, -6}.
        a[0][0] = 2.0 * h(0);
        a[0][1] = h(0);
        a[0][n] = 6.0 * (s(0) - d1);
    }
    // The bound is written i + 1 < n so that nothing is subtracted from an unsigned size. With two
    // knots there are no interior rows and the two end rows form the whole system.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        a[i][i - 1] = h(i - 1);
        a[i][i] = 2.0 * (h(i - 1) + h(i));
        a[i][i + 1] = h(i);
        a[i][n] = 6.0 * (s(i) - s(i - 1));
    }
    if (dn > 1e30) {
        a[n - 1][n - 1] = 1.0;
    } else {
        // The mirror image of the first clamped row: h M[n-2] + 2 h M[n-1] = 6 (dn - s(n-2)), with
        // the signs of slope and end derivative exchanged.
        a[n - 1][n - 2] = h(n - 2);
        a[n - 1][n - 1] = 2.0 * h(n - 2);
        a[n - 1][n] = 6.0 * (dn - s(n - 2));
    }
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // Whole rows are exchanged, so the right side held in column n moves together with its
        // coefficients.
        std::swap(a[c], a[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            // Running k up to and including n applies the elimination to the right side too.
            for (std::size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> m(n);
    // The decrement inside the test lets the unsigned index visit n - 1 down to 0 and stop without
    // wrapping. Going downwards, each m[k] with k > r is known before row r needs it.
    for (std::size_t r = n; r-- > 0;) {
        double v = a[r][n];
        for (std::size_t k = r + 1; k < n; ++k) v -= a[r][k] * m[k];
        m[r] = v / a[r][r];
    }
    return m;
}

// The spline with moments m at q: the cubic of the interval holding q, the
// end intervals' cubics outside the table.
double SplineOracle(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& m,
                    double q) {
    // The index stops at the last interval, so k + 1 is always a valid knot. With knots 0, 1, 2 a
    // query of 1 selects interval 1, a query of 5 also stays at 1, and a query of -3 stays at 0.
    std::size_t k = 0;
    while (k + 2 < x.size() && q >= x[k + 1]) ++k;
    const double h = x[k + 1] - x[k];
    // The weights a and b sum to 1 and are the linear interpolation weights. Outside the table one
    // of them is negative and the same formula extrapolates. At a knot they are 1 and 0, so both
    // cubic terms vanish and the ordinate remains.
    const double a = (x[k + 1] - q) / h;
    const double b = (q - x[k]) / h;
    return a * y[k] + b * y[k + 1] + ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6.0;
}

template <class T>
class SplineBothPrecisions : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SplineBothPrecisions, Precisions);

// One worked table with its queries; expected[i] belongs to xi[i], so both lists must have the
// same length. Values are kept in double and converted to the tested type at the call.
struct TableCase {
    const char* name;
    std::vector<double> x, y;
    double d1, dn;  // end derivatives, NATURAL for a natural end
    std::vector<double> xi, expected;
};

// Worked tables: values known in closed form.
TYPED_TEST(SplineBothPrecisions, WorkedNaturalAndClampedTables) {
    // The hump has one unknown, 4 M1 = 6 (-1 - 1), so M1 = -3 and the value at 0.5 is 0.5 + (0.125
    // - 0.5)(-3) / 6 = 0.6875. With the right end clamped flat, M1 = -30/7 and M2 = 36/7, which
    // gives 43/56 at 0.5 and 25/56 at 1.5.
    const TableCase cases[] = {
        {"natural hump", {0, 1, 2}, {0, 1, 0}, NATURAL, NATURAL, {0.5, 1.5, 1, 0, 2}, {0.6875, 0.6875, 1, 0, 0}},
        // Collinear points: every second derivative is 0, the line extends.
        {"natural line", {0, 1, 2, 3}, {0, 2, 4, 6}, NATURAL, NATURAL, {4, -1, 2.5}, {8, -2, 5}},
        // Zero slope at both ends of one interval: 3 t^2 - 2 t^3.
        {"clamped flat ends", {0, 1}, {0, 1}, 0, 0, {0.5, 0.25, 0.75}, {0.5, 0.15625, 0.84375}},
        {"clamped line", {0, 1, 2, 3}, {0, 2, 4, 6}, 2, 2, {-1, 0.5, 4}, {-2, 1, 8}},
        // One end natural, the other clamped.
        {"mixed ends", {0, 1, 2}, {0, 1, 0}, NATURAL, 0, {0.5, 1.5}, {43.0 / 56, 25.0 / 56}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each table keeps the end conditions of one case from reaching the next.
        Spline spline;
        spline.SetBoundaryCondition1(c.d1);
        spline.SetBoundaryCondition2(c.dn);
        Vec<TypeParam> out;
        ASSERT_EQ(spline.Interpolate(out, Make<TypeParam>(c.x), Make<TypeParam>(c.y), Make<TypeParam>(c.xi)), 0);
        // The size is asserted before the loop indexes the result by the number of queries.
        ASSERT_EQ(out.GetSize(), static_cast<int>(c.xi.size()));
        for (std::size_t i = 0; i < c.xi.size(); ++i)
            EXPECT_NEAR(out[static_cast<int>(i)], c.expected[i], 1e-6) << "at " << c.xi[i];
    }
}

TEST(Spline, NaturalHumpSecondDerivativeTable) {
    Spline spline;
    VecReal32 table;
    // MakeSplineTable takes the ordinates before the abscissae, the reverse of the vector form of
    // Interpolate. No boundary condition is set, so the test also relies on a new object having
    // natural ends.
    ASSERT_TRUE(spline.MakeSplineTable(table, Make<float>({0, 1, 0}), Make<float>({0, 1, 2})));
    ASSERT_EQ(table.GetSize(), 3);
    EXPECT_EQ(table[0], 0.0f);
    // The middle moment solves 4 M = -12, and the exact comparison expects no rounding in float.
    EXPECT_EQ(table[1], -3.0f);
    EXPECT_EQ(table[2], 0.0f);
}

// Irregular knots, natural and clamped ends, against the oracle.
TYPED_TEST(SplineBothPrecisions, IrregularTablesMatchTheOracle) {
    // The spacing varies from 0.25 to 1.75, so equations that assumed equal steps would fail.
    // Knots and ordinates are multiples of 1/4 and exact in float, so only the queries change when
    // rounded.
    const std::vector<double> x = {-2.0, -1.5, -0.25, 0.0, 1.0, 2.75, 3.0, 4.5, 6.0};
    const std::vector<double> y = {1.0, -0.5, 2.0, 2.25, -1.0, 0.5, 0.75, -3.0, 2.0};
    // Both ends natural, both flat, both sloped, and a clamped start with a natural end.
    const double ends[][2] = {{NATURAL, NATURAL}, {0.0, 0.0}, {-3.5, 1.25}, {2.0, NATURAL}};
    std::vector<double> q;
    // The queries run from -3.0 to 6.5, past both ends of the table at -2 and 6, so extrapolation
    // is compared too.
    for (int i = 0; i <= 400; ++i) q.push_back(-3.0 + i * 0.02375);
    const double tol = std::is_same_v<TypeParam, float> ? 2e-5 : 1e-12;
    for (const auto& e : ends) {
        SCOPED_TRACE(e[0]);
        SCOPED_TRACE(e[1]);
        Spline spline;
        spline.SetBoundaryCondition1(e[0]);
        spline.SetBoundaryCondition2(e[1]);
        // The oracle sees the table as the object does (rounded to T).
        const auto xt = Make<TypeParam>(x);
        const auto yt = Make<TypeParam>(y);
        const auto qt = Make<TypeParam>(q);
        const std::vector<double> xd = InterpTest::Values(xt), yd = InterpTest::Values(yt);
        const std::vector<double> m = OracleMoments(xd, yd, e[0], e[1]);
        Vec<TypeParam> out;
        ASSERT_EQ(spline.Interpolate(out, xt, yt, qt), 0);
        for (int i = 0; i < qt.GetSize(); ++i) {
            // The oracle is evaluated at the rounded query qt[i], not q[i]; otherwise the change
            // in the query itself would count as an error of the spline.
            const double want = SplineOracle(xd, yd, m, static_cast<double>(qt[i]));
            // The tolerance is absolute for values up to 1 in magnitude and relative above that,
            // which matters where the extrapolated cubics grow.
            EXPECT_NEAR(static_cast<double>(out[i]), want, tol * std::max(1.0, std::fabs(want))) << "at " << qt[i];
        }
    }
}

// With the true end derivatives a clamped spline is the cubic itself.
TEST(Spline, ClampedSplineReproducesACubic) {
    // In expanded form this is t^3 - 2 t^2 + 0.5 t + 1, and df is its exact derivative.
    const auto f = [](double t) { return ((t - 2.0) * t + 0.5) * t + 1.0; };
    const auto df = [](double t) { return (3.0 * t - 4.0) * t + 0.5; };
    const std::vector<double> xs = {-1.0, -0.2, 0.3, 1.7, 2.0, 3.5};
    std::vector<double> ys;
    for (double t : xs) ys.push_back(f(t));
    Spline spline;
    // The end slopes are 7.5 at -1 and 23.25 at 3.5. Natural ends could not reproduce f, since its
    // second derivative 6t - 4 is -10 and 17 there instead of 0.
    spline.SetBoundaryCondition1(df(xs.front()));
    spline.SetBoundaryCondition2(df(xs.back()));
    std::vector<double> q;
    // The range -1.5 to 4.0 goes beyond both end knots, where the end cubics must continue as the
    // same polynomial.
    for (int i = 0; i <= 100; ++i) q.push_back(-1.5 + i * 0.055);
    VecReal64 out;
    ASSERT_EQ(spline.Interpolate(out, Make<double>(xs), Make<double>(ys), Make<double>(q)), 0);
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_NEAR(out[i], f(q[static_cast<std::size_t>(i)]), 1e-12);
}

TEST(Spline, SetNaturalSplineAfterClampingRestoresTheNaturalResult) {
    const auto x = Make<double>({0, 1, 2, 4});
    const auto y = Make<double>({1, 3, 2, 5});
    const auto xi = Make<double>({-0.5, 0.5, 1.5, 3, 5});
    // The object named fresh never has an end condition set, and its result is the natural
    // reference for the reused one.
    Spline fresh, reused;
    VecReal64 natural, clamped, restored;
    ASSERT_EQ(fresh.Interpolate(natural, x, y, xi), 0);
    reused.SetBoundaryCondition1(5.0);
    reused.SetBoundaryCondition2(-5.0);
    ASSERT_EQ(reused.Interpolate(clamped, x, y, xi), 0);
    // This makes sure that clamping really changed the curve at 0.5; without a visible change the
    // comparison after the reset would prove nothing.
    EXPECT_GT(std::fabs(clamped[1] - natural[1]), 0.1);
    reused.SetNaturalSpline();
    ASSERT_EQ(reused.Interpolate(restored, x, y, xi), 0);
    for (int i = 0; i < xi.GetSize(); ++i) EXPECT_EQ(restored[i], natural[i]);
}

TYPED_TEST(SplineBothPrecisions, TablesOfDifferentLengthsGiveTheSizeStatus) {
    Spline spline;
    // The output starts with one element, so a size of 5 afterwards shows that it is resized to
    // the number of queries even when the status reports a mismatch.
    Vec<TypeParam> out(1);
    EXPECT_EQ(spline.Interpolate(out, Make<TypeParam>({0, 1, 2}), Make<TypeParam>({0, 1, 2, 3}),
                                 Make<TypeParam>({0.5, 1.5, 2.5, 3.5, 4.5})),
              10003);
    EXPECT_EQ(out.GetSize(), 5);
    // The single-point forms report the vector form's status.
    TypeParam v = 0;
    // Here the ordinates are the shorter list, while in the vector call above the abscissae are,
    // so both directions of mismatch are met.
    EXPECT_EQ(spline.Interpolate(v, Make<TypeParam>({0, 1}), Make<TypeParam>({0}), TypeParam(0.5)), 10003);
}

TYPED_TEST(SplineBothPrecisions, OneOrNoTablePoint) {
    Spline spline;
    Vec<TypeParam> out;
    // A single point gives a constant: queries below, on and above the knot must all return its
    // ordinate.
    ASSERT_EQ(spline.Interpolate(out, Make<TypeParam>({2}), Make<TypeParam>({7}), Make<TypeParam>({-1, 2, 9})), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], TypeParam(7));
    // An empty table still returns status 0 and one output per query, but that output is NaN, so
    // the status alone does not tell a caller that a value exists.
    ASSERT_EQ(spline.Interpolate(out, Make<TypeParam>({}), Make<TypeParam>({}), Make<TypeParam>({1})), 0);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_TRUE(std::isnan(out[0]));
}

// The search starts from the last interval; whatever the query order, each
// value equals that of a fresh object.
TEST(Spline, QueryOrderDoesNotChangeTheValues) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 40; ++i) {
        // The small offset makes the steps 0.51, 0.51 and 0.48 in turn; the knots stay strictly
        // increasing up to 19.5.
        xs.push_back(i * 0.5 + 0.01 * (i % 3));
        ys.push_back(std::sin(0.7 * i));
    }
    std::vector<double> q;
    for (int i = 0; i <= 120; ++i) q.push_back(-1.0 + i * 0.18);               // ascending
    for (int i = 120; i >= 0; --i) q.push_back(-1.0 + i * 0.18);               // descending
    for (int i = 0; i < 10; ++i) q.push_back(7.3);                             // repeated
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-2.0, 22.0);
    for (int i = 0; i < 200; ++i) q.push_back(u(gen));                         // random
    // The knots must be appended last, because the final check takes the last 40 results to be
    // those at xs.
    for (double k : xs) q.push_back(k);                                        // on the knots
    const auto x = Make<double>(xs);
    const auto y = Make<double>(ys);
    Spline spline;
    VecReal64 all;
    ASSERT_EQ(spline.Interpolate(all, x, y, Make<double>(q)), 0);
    for (std::size_t i = 0; i < q.size(); ++i) {
        // A new object per query has no earlier search position, so exact equality shows that the
        // value does not depend on the queries before it.
        Spline fresh;
        double one = 0;
        ASSERT_EQ(fresh.Interpolate(one, x, y, q[i]), 0);
        ASSERT_EQ(all[static_cast<int>(i)], one) << "query " << i << " at " << q[i];
    }
    // A query on a knot must return the ordinate bit for bit, not merely within a tolerance.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(all[static_cast<int>(q.size()) - 40 + i], ys[static_cast<std::size_t>(i)]);
}

TEST(Spline, TableInterfaceEqualsTheFloatVectorForm) {
    const auto x = Make<float>({0, 0.5, 1.25, 2, 3.5, 4});
    const auto y = Make<float>({1, -2, 0.5, 3, 2, -1});
    // The queries are unsorted and include points before the first and after the last knot.
    const auto xi = Make<float>({-0.5, 0.1, 0.5, 1.9, 3.0, 3.99, 4.5, 2.2, 0.3});
    // Only the first end condition varies, so the second end keeps the default of a new object in
    // both rounds.
    for (double d1 : {NATURAL, 1.5}) {
        Spline spline;
        spline.SetBoundaryCondition1(d1);
        VecReal32 table, viaTable, direct;
        ASSERT_TRUE(spline.MakeSplineTable(table, y, x));
        ASSERT_EQ(table.GetSize(), 6);
        // The argument order is result, queries, ordinates, abscissae, table; the vector form
        // below takes abscissae first. Swapping x and y would still compile, as both are float
        // vectors.
        ASSERT_TRUE(spline.Interpolate(viaTable, xi, y, x, table));
        ASSERT_EQ(spline.Interpolate(direct, x, y, xi), 0);
        ASSERT_EQ(viaTable.GetSize(), xi.GetSize());
        for (int i = 0; i < xi.GetSize(); ++i) {
            EXPECT_EQ(viaTable[i], direct[i]);
            // The single-query form returns the value itself and must give the same bits as the
            // vector forms.
            EXPECT_EQ(spline.Interpolate(xi[i], y, x, table), direct[i]);
        }
    }
}

// The table interface keeps the interval of the last evaluation; one of a
// longer table must not steer the search of a shorter one outside it.
TEST(Spline, TableFormsAfterALongerTableStayInsideTheShorterOne) {
    std::vector<double> longX, longY;
    for (int i = 0; i < 50; ++i) {
        longX.push_back(i);
        longY.push_back(std::cos(0.3 * i));
    }
    const auto lx = Make<float>(longX);
    const auto ly = Make<float>(longY);
    const auto sx = Make<float>({0, 1, 2, 3});
    const auto sy = Make<float>({0, 1, 0, 1});
    Spline spline, fresh;
    VecReal32 longTable, shortTable;
    ASSERT_TRUE(spline.MakeSplineTable(longTable, ly, lx));
    ASSERT_TRUE(spline.MakeSplineTable(shortTable, sy, sx));
    ASSERT_TRUE(fresh.MakeSplineTable(shortTable, sy, sx));
    // On the long table, whose knots are 0 to 49, these queries lie in intervals 48, 30, 2 and 47.
    // The short table has only intervals 0 to 2.
    for (float q : {48.5f, 30.2f, 2.5f, 47.0f}) {
        spline.Interpolate(q, ly, lx, longTable);  // leaves the bracket high
        // The object fresh never evaluates the long table, so its result is what the search gives
        // without a leftover position.
        EXPECT_EQ(spline.Interpolate(1.5f, sy, sx, shortTable), fresh.Interpolate(1.5f, sy, sx, shortTable));
        VecReal32 out, want;
        // Querying 2.9 before 0.1 makes the vector form move from the last interval of the short
        // table back to its first.
        ASSERT_TRUE(spline.Interpolate(out, Make<float>({2.9f, 0.1f}), sy, sx, shortTable));
        ASSERT_TRUE(fresh.Interpolate(want, Make<float>({2.9f, 0.1f}), sy, sx, shortTable));
        EXPECT_EQ(out[0], want[0]);
        EXPECT_EQ(out[1], want[1]);
    }
}

// Ordinates or a table shorter than the abscissae are refused instead of
// being read beyond their end.
TEST(Spline, TableFormsRefuseShortOrdinatesOrTables) {
    Spline spline;
    const auto x = Make<float>({0, 1, 2, 3});
    // The recognisable 9 shows that a refused build leaves the caller's table with its old size
    // and content.
    VecReal32 table = Make<float>({9});
    EXPECT_FALSE(spline.MakeSplineTable(table, Make<float>({0, 1, 2}), x));
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table[0], 9.0f);

    const auto y = Make<float>({0, 1, 0, 1});
    VecReal32 good, out;
    ASSERT_TRUE(spline.MakeSplineTable(good, y, x));
    const auto xi = Make<float>({0.5, 1.5});
    EXPECT_FALSE(spline.Interpolate(out, xi, y, x, Make<float>({0, 0})));
    // A refused vector call still sizes the output to the queries and marks the values as NaN.
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_FALSE(spline.Interpolate(out, xi, Make<float>({0, 1}), x, good));
    // This form returns the value and has no status, so NaN is how a refusal reaches the caller.
    EXPECT_TRUE(std::isnan(spline.Interpolate(0.5f, y, x, Make<float>({0}))));
    EXPECT_TRUE(std::isnan(spline.Interpolate(0.5f, Make<float>({0}), x, good)));
}

TEST(Spline, SinglePointFormsAndCopies) {
    const auto x = Make<double>({0, 1, 2});
    const auto y = Make<double>({0, 1, 0});
    Spline spline;
    // The single-point forms are called through the base class reference, so they must be
    // reachable for both precisions from Interpolation.
    Interpolation& base = spline;
    double d = 0;
    EXPECT_EQ(base.Interpolate(d, x, y, 0.5), 0);
    EXPECT_EQ(d, 0.6875);
    float f = 0;
    EXPECT_EQ(base.Interpolate(f, Make<float>({0, 1, 2}), Make<float>({0, 1, 0}), 1.5f), 0);
    EXPECT_EQ(f, 0.6875f);

    // The copies are taken after both ends are clamped. Flat ends give 0.15625 at 0.25 where
    // natural ends give 0.3671875, so a copy that lost its end conditions would be noticed.
    spline.SetBoundaryCondition1(0.0);
    spline.SetBoundaryCondition2(0.0);
    Spline copy(spline);
    Spline assigned;
    assigned = spline;
    VecReal64 a, b, c;
    const auto xi = Make<double>({0.25, 1.75});
    ASSERT_EQ(spline.Interpolate(a, x, y, xi), 0);
    ASSERT_EQ(copy.Interpolate(b, x, y, xi), 0);
    ASSERT_EQ(assigned.Interpolate(c, x, y, xi), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b[i], a[i]);
        EXPECT_EQ(c[i], a[i]);
    }
}

}  // namespace
}  // namespace DSPL::InterpTest
