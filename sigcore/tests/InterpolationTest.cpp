// Linear and nearest-neighbour interpolation in both precisions, the
// single-point forms, the order check and the factory making every type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/Interpolation.h"
#include "sigcore/math/InterpolationFactory.h"
#include "sigcore/math/InterpolationType.h"
#include "sigcore/math/NearestInterpolation.h"
#include "sigcore/math/Spline.h"
#include "sigcore/tests/InterpolationTestSupport.h"

namespace DSPL::InterpTest {

namespace {

// Checks the interpolators on small tables with known results, and the linear one also against a
// double-precision calculation on an irregular table. The typed tests run once for float and once
// for double, with Make and VecOf picking the matching vector class. ExpectCases and several tests
// call through the Interpolation base, so the behaviour seen is that of the object's own type. The
// plain tests at the end cover single points, buffer reuse, copies, the order check and the
// factory.
template <class T>
class InterpolationBothPrecisions : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(InterpolationBothPrecisions, Precisions);

// One table with its queries; xi and expected pair up by index, and y may be shorter than x.
struct InterpCase {
    std::vector<double> x, y, xi, expected;
};

// Inputs and expected values are converted from double to T and the results compared without a
// tolerance, so a new case needs numbers that come out exactly in float too.
template <class T>
void ExpectCases(Interpolation& interp, const std::vector<InterpCase>& cases) {
    for (const InterpCase& c : cases) {
        const auto x = Make<T>(c.x);
        const auto y = Make<T>(c.y);
        const auto xi = Make<T>(c.xi);
        typename VecOf<T>::type out(3);  // resized by the call
        ASSERT_EQ(interp.Interpolate(out, x, y, xi), 0);
        ASSERT_EQ(out.GetSize(), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[static_cast<int>(i)], static_cast<T>(c.expected[i])) << "query " << c.xi[i];
    }
}

// Outside the table the first or last segment is continued as a straight line, and queries need
// not be sorted.
TYPED_TEST(InterpolationBothPrecisions, LinearInsideAndAlongTheEndSegments) {
    Interpolation lin;
    // In the second table the last segment falls by 10 per unit, so the query 3 gives 0 - 10 =
    // -10. With the short y only (0, 0) and (1, 10) count, so 2 and 3 give 20 and 30.
    ExpectCases<TypeParam>(lin, {
        {{0, 10}, {0, 100}, {-5, 0, 5, 10, 15}, {-50, 0, 50, 100, 150}},
        {{0, 1, 2}, {0, 10, 0}, {1, 1.5, 3, 0.5, -1, 2}, {10, 5, -10, 5, -10, 0}},
        // Queries exactly on the table points give their ordinates.
        {{-4, -1, 2, 8}, {3, -6, 12, 0}, {-4, -1, 2, 8}, {3, -6, 12, 0}},
        // One point: its value everywhere; a y shorter than x bounds the table.
        {{5}, {7}, {-1, 5, 9}, {7, 7, 7}},
        {{0, 1, 2}, {0, 10}, {2, 3}, {20, 30}},
    });
}

TYPED_TEST(InterpolationBothPrecisions, NearestTakesTheNeighbourAndTheEndValues) {
    NearestInterpolation near;
    // Borders lie halfway between neighbouring points. For x = 0, 1, 3, 4 they are 0.5, 2 and 3.5:
    // the first two go to the right neighbour, but 3.5 is the last and stays with the left one,
    // giving 3. Beyond the ends the value stays constant.
    ExpectCases<TypeParam>(near, {
        // 0.5 is an interior border (right neighbour), 1.5 the last one (left neighbour).
        {{0, 1, 2}, {10, 20, 30}, {-1, 0.4, 0.5, 1.2, 1.5, 1.6, 5}, {10, 10, 20, 20, 20, 30, 30}},
        // With two points the only border is the last one.
        {{0, 2}, {1, 3}, {-9, 0.9, 1, 1.1, 9}, {1, 1, 1, 3, 3}},
        {{0, 1, 3, 4}, {1, 2, 3, 4}, {0.5, 2, 3.5, 3.49}, {2, 3, 3, 3}},
        {{5}, {7}, {-1, 9}, {7, 7}},
    });
}

TYPED_TEST(InterpolationBothPrecisions, NoTablePointOrANanQueryGivesNan) {
    Interpolation lin;
    NearestInterpolation near;
    const auto x = Make<TypeParam>({0, 1, 2});
    const auto y = Make<TypeParam>({0, 10, 0});
    const auto empty = Make<TypeParam>({});
    // The NaN query may spoil only its own output; 1.5 beside it must still give a number.
    const auto xi = Make<TypeParam>({std::numeric_limits<double>::quiet_NaN(), 1.5});
    for (Interpolation* interp : {static_cast<Interpolation*>(&lin), static_cast<Interpolation*>(&near)}) {
        typename VecOf<TypeParam>::type out;
        ASSERT_EQ(interp->Interpolate(out, x, y, xi), 0);
        ASSERT_EQ(out.GetSize(), 2);
        EXPECT_TRUE(std::isnan(out[0]));
        EXPECT_FALSE(std::isnan(out[1]));
        // out still holds the earlier results, so the NaN expected at index 1 proves that the call
        // overwrote a valid number.
        ASSERT_EQ(interp->Interpolate(out, empty, empty, xi), 0);
        ASSERT_EQ(out.GetSize(), 2);
        EXPECT_TRUE(std::isnan(out[1]));
    }
}

TYPED_TEST(InterpolationBothPrecisions, LinearMatchesADoubleOracleOnAnIrregularTable) {
    // These values are exact in float as well, so the oracle can use the double tables for both
    // precisions. Spacings run from 0.125 to 3.75.
    const std::vector<double> xs = {-3.0, -2.75, 0.0, 0.5, 2.0, 3.25, 7.0, 7.125};
    const std::vector<double> ys = {1.5, -0.25, 4.0, 4.0, -8.5, 2.0, 0.125, 10.0};
    auto x = Make<TypeParam>({});
    auto y = Make<TypeParam>({});
    x.Resize(8);
    y.Resize(8);
    for (int i = 0; i < 8; ++i) {
        x[i] = static_cast<TypeParam>(xs[i]);
        y[i] = static_cast<TypeParam>(ys[i]);
    }
    typename VecOf<TypeParam>::type xi(401);
    // The queries run from -5 to 9, past both ends of the table at -3 and 7.125.
    for (int i = 0; i < 401; ++i) xi[i] = static_cast<TypeParam>(-5.0 + i * 0.035);
    Interpolation lin;
    typename VecOf<TypeParam>::type out;
    ASSERT_EQ(lin.Interpolate(out, x, y, xi), 0);
    ASSERT_EQ(out.GetSize(), 401);
    // Scaled below by the expected magnitude, but never by less than 1, so results near zero are
    // held to an absolute limit.
    const double tol = std::is_same_v<TypeParam, float> ? 2e-5 : 1e-12;
    for (int i = 0; i < 401; ++i) {
        // Taken from the stored query, so rounding it to float does not count as an interpolation
        // error.
        const double a = static_cast<double>(xi[i]);
        // Segment: the interior one containing a, or the end segment beyond the table.
        std::size_t k = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), a) - xs.begin());
        // upper_bound gives the first point above a; the clamp to 1..7 and the subtraction turn
        // that into a segment index 0..6. For a = -5 it goes 0, 1, 0; for a = 9 it goes 8, 7, 6;
        // for a = 1 it is 4, then segment 3 from 0.5 to 2.
        k = std::clamp<std::size_t>(k, 1, xs.size() - 1) - 1;
        const double expected = ys[k] + (a - xs[k]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
        EXPECT_NEAR(static_cast<double>(out[i]), expected, tol * std::max(1.0, std::fabs(expected))) << "at " << a;
    }
}

TEST(Interpolation, SinglePointFormsUseTheObjectsVectorForm) {
    Interpolation lin;
    double d = 0;
    EXPECT_EQ(lin.Interpolate(d, Make<double>({0, 10}), Make<double>({0, 100}), 2.5), 0);
    EXPECT_EQ(d, 25.0);
    float f = 0;
    EXPECT_EQ(lin.Interpolate(f, Make<float>({0, 10}), Make<float>({0, 100}), -1.0f), 0);
    EXPECT_EQ(f, -10.0f);

    NearestInterpolation near;
    // Through the base reference the nearest rule must still apply: 0.5 gives 20, where the linear
    // rule would give 15.
    Interpolation& base = near;
    EXPECT_EQ(base.Interpolate(d, Make<double>({0, 1, 2}), Make<double>({10, 20, 30}), 0.5), 0);
    EXPECT_EQ(d, 20.0);
    EXPECT_EQ(base.Interpolate(f, Make<float>({0, 1, 2}), Make<float>({10, 20, 30}), 1.5f), 0);
    EXPECT_EQ(f, 20.0f);
}

TEST(Interpolation, RepeatedCallsOfOneSizeKeepTheOutputBuffer) {
    Interpolation lin;
    const auto x = Make<double>({0, 1, 2});
    const auto y = Make<double>({0, 10, 0});
    const auto xi = Make<double>({0.25, 0.75, 1.25, 1.75});
    VecReal64 out;
    ASSERT_EQ(lin.Interpolate(out, x, y, xi), 0);
    // An output already of the right size must not be reallocated, so this pointer has to survive
    // the second call.
    const double* buffer = out.GetPtr();
    ASSERT_EQ(lin.Interpolate(out, x, y, xi), 0);
    EXPECT_EQ(out.GetPtr(), buffer);
    EXPECT_EQ(out[3], 2.5);
}

TEST(Interpolation, CopiesWorkOnTheirOwn) {
    NearestInterpolation a;
    VecReal64 out;
    ASSERT_EQ(a.Interpolate(out, Make<double>({0, 1}), Make<double>({1, 2}), Make<double>({0.9})), 0);
    // Both copies are made after a has been used, then each runs on a different table before a
    // repeats its first call. State shared between them would show up as a value from the wrong
    // table.
    NearestInterpolation b(a);
    NearestInterpolation c;
    c = a;
    ASSERT_EQ(b.Interpolate(out, Make<double>({0, 1, 2}), Make<double>({10, 20, 30}), Make<double>({1.6})), 0);
    EXPECT_EQ(out[0], 30.0);
    ASSERT_EQ(c.Interpolate(out, Make<double>({0, 4}), Make<double>({5, 6}), Make<double>({1})), 0);
    EXPECT_EQ(out[0], 5.0);
    ASSERT_EQ(a.Interpolate(out, Make<double>({0, 1}), Make<double>({1, 2}), Make<double>({0.9})), 0);
    EXPECT_EQ(out[0], 2.0);
}

TEST(Interpolation, CheckAscendingOrder) {
    // The order is strict, so the equal pair 2, 2 fails, while empty and single-element vectors
    // pass. Only neighbours matter: ordered comparisons with NaN are false, so neither pair in 1,
    // NaN, 0 counts as a step down.
    struct {
        std::initializer_list<double> x;
        bool ascending;
    } const cases[] = {
        {{1, 2, 2}, false}, {{}, true}, {{7}, true}, {{3, 1}, false}, {{-1, 0, 5}, true},
        {{1, 2, 3, 0}, false}, {{1, std::numeric_limits<double>::quiet_NaN(), 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Interpolation::CheckAscendingOrder(Make<double>(c.x)), c.ascending);
        EXPECT_EQ(Interpolation::CheckAscendingOrder(Make<float>(c.x)), c.ascending);
    }
}

TEST(InterpolationFactory, MakesEveryTypeAndRefusesTheOthers) {
    InterpolationFactory factory;
    EXPECT_EQ(factory.GetType(), InterpLinear);

    // Each object made behaves as its type: the linear, spline, nearest and
    // Hermite values of one table at one point all differ.
    const auto x = Make<double>({0, 1, 2, 3});
    // At 1.25, a quarter into the step from 0 to 1, linear gives 0.25 and nearest 0. The spline
    // with zero second derivatives at the ends has 2 and -2 at the inner points, giving 0.25 -
    // 0.03125 = 0.21875. Hermite with flat slopes at both points gives 3 * 0.0625 - 2 * 0.015625 =
    // 0.15625.
    const auto y = Make<double>({0, 0, 1, 1});
    const auto xi = Make<double>({1.25});
    struct {
        InterpolationType type;
        bool (*isType)(Interpolation*);
        double value;
    } const cases[] = {
        {InterpLinear,
         [](Interpolation* p) {
             // Linear is the base class itself, so it can only be recognised by ruling out the
             // derived types.
             return dynamic_cast<Spline*>(p) == nullptr && dynamic_cast<NearestInterpolation*>(p) == nullptr &&
                    dynamic_cast<CubicHermiteInterpolation*>(p) == nullptr;
         },
         0.25},
        {InterpSpline, [](Interpolation* p) { return dynamic_cast<Spline*>(p) != nullptr; }, 0.21875},
        {InterpNearest, [](Interpolation* p) { return dynamic_cast<NearestInterpolation*>(p) != nullptr; }, 0.0},
        {InterpCubicHermite,
         [](Interpolation* p) { return dynamic_cast<CubicHermiteInterpolation*>(p) != nullptr; }, 0.15625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The caller owns the object returned, hence the unique_ptr.
        std::unique_ptr<Interpolation> made(factory.MakeInterpolation(c.type));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isType(made.get()));
        EXPECT_EQ(factory.GetType(), c.type);
        VecReal64 out;
        ASSERT_EQ(made->Interpolate(out, x, y, xi), 0);
        EXPECT_NEAR(out[0], c.value, 1e-12);
    }

    // Codes without an interpolator return null, yet the factory still records the type asked for.
    for (int code : {4, 7, -1}) {
        const auto type = static_cast<InterpolationType>(code);
        std::unique_ptr<Interpolation> none(factory.MakeInterpolation(type));
        EXPECT_EQ(none, nullptr) << "type " << code;
        EXPECT_EQ(factory.GetType(), type);
    }

    // The loop ended with -1, so the copy and the assignment must carry that over; a fresh factory
    // would report InterpLinear.
    InterpolationFactory copy(factory);
    EXPECT_EQ(copy.GetType(), static_cast<InterpolationType>(-1));
    InterpolationFactory assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetType(), static_cast<InterpolationType>(-1));
}

}  // namespace
}  // namespace DSPL::InterpTest
