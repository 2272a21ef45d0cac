// Float and complex vector members: construction and conversion, fill and
// ramp, exact and tolerance comparison with its printed lines, the in-place
// arithmetic and its division rules, and the statistics with ranged indices
// and the complex magnitude extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

using VecTest::C32;
using VecTest::C64;
using VecTest::Elements;
using VecTest::I32;
using VecTest::R32;
using VecTest::R64;

}  // namespace

// Builds float and complex vectors from literal lists, runs one operation at a time and compares
// the elements with values worked out by hand. Comparison is exact wherever the numbers are
// representable in binary, so a change in rounding shows up at once. Calls that may raise go
// through ErrorCode, which turns a DSPLException into its code and lets the test inspect the
// vector after the throw. Each test makes its own vectors, so the tests do not depend on their
// order.
TEST(VecFloatOps, ConstructionAndConversion) {
    VecReal32 zeros(3);
    EXPECT_EQ(Elements(zeros), (std::vector<float>{0, 0, 0}));
    VecReal64 d = R64({0.1, 2.5});
    VecReal32 f(d);
    EXPECT_EQ(Elements(f), (std::vector<float>{0.1f, 2.5f}));
    VecReal64 back(f);
    // Widening does not bring back 0.1: the value already rounded to float is kept.
    EXPECT_EQ(back[0], static_cast<double>(0.1f));
    // 16777217 is 2^24 + 1, one bit more than a float significand holds, so it rounds to the even
    // neighbour 16777216.
    f = I32({-7, 16777217});
    EXPECT_EQ(Elements(f), (std::vector<float>{-7, 16777216.0f}));
    back = I32({2147483647});
    EXPECT_EQ(back[0], 2147483647.0);

    VecReal32 re = R32({1, 2});
    VecReal32 im = R32({3, 4});
    VecCplx32 c(re, im);
    ASSERT_EQ(c.GetSize(), 2);
    EXPECT_EQ(c[1].re, 2.0f);
    EXPECT_EQ(c[1].im, 4.0f);
    VecCplx32 fromRe(re);
    EXPECT_EQ(fromRe[1].im, 0.0f);
    VecCplx64 c64(c);
    EXPECT_EQ(c64[0].im, 3.0);
    const VecReal32 none;
    VecCplx32 empty(none, none);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(VecFloatOps, SetAndRamp) {
    VecReal32 v(5);
    // A count of 0 fills the vector at its present size, here 5, while the count of 3 below also
    // resizes it.
    v.Set(2.5f, 0);
    EXPECT_EQ(Elements(v), std::vector<float>(5, 2.5f));
    v.Set(-1.0f, 3);
    EXPECT_EQ(Elements(v), std::vector<float>(3, -1.0f));
    // Arguments are count, start and step: element k is 1 + k * 0.5, and the vector grows from 3
    // to 4 elements.
    v.Ramp(4, 1.0f, 0.5f);
    EXPECT_EQ(Elements(v), (std::vector<float>{1, 1.5f, 2, 2.5f}));
    VecCplx64 c;
    c.Set({1, -1}, 2);
    EXPECT_EQ(c.GetSize(), 2);
    EXPECT_EQ(c[1].im, -1.0);
}

TEST(VecFloatOps, ExactComparison) {
    const VecReal32 a = R32({1, 2});
    EXPECT_TRUE(VecReal32() == VecReal32());
    EXPECT_TRUE(a == R32({1, 2}));
    EXPECT_FALSE(a == R32({1, 2, 3}));
    EXPECT_TRUE(a != R32({1, 3}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const VecReal32 withNan = R32({1, nan});
    // NaN is unequal even to itself, so comparing a vector with itself must still look at the
    // elements; a shortcut on the same address would break this.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);
    const VecCplx32 c = C32({{1, 2}});
    EXPECT_FALSE(c == C32({{1, 3}}));
}

TEST(VecFloatOps, IsEqualPrintsTheFirstMismatch) {
    struct Case {
        std::function<bool()> call;
        bool expected;
        // The exact text expected on stdout; it stays empty for equal vectors and also when the
        // sizes differ.
        std::string printed;
    };
    // In the fourth case 2 - 2.5 = -0.5 exceeds the tolerance 0.25. Index 2 is off by 4 as well,
    // but only the first mismatch is printed. The second case shows that differing sizes fail
    // whatever the tolerance.
    const Case cases[] = {
        {[] { return VecReal32().IsEqual(VecReal32(), 0.0f); }, true, ""},
        {[] { return R32({1, 2}).IsEqual(R32({1}), 1e9f); }, false, ""},
        {[] { return R32({1, 2}).IsEqual(R32({1, 2}), 0.0f); }, true, ""},
        {[] { return R32({1, 2, 5}).IsEqual(R32({1, 2.5f, 9}), 0.25f); }, false,
         "\n ==>> Idx:1, Vec:2.00000000e+00, Arg:2.50000000e+00, Err:-5.00000000e-01, Tol:2.50000000e-01 <<=="},
        {[] { return R64({1, 2}).IsEqual(R64({1.5, 2}), 0.1); }, false,
         "\n ==>> Idx:0, Vec:1.0000000000000000e+00, Arg:1.5000000000000000e+00, Err:-5.0000000000000000e-01, "
         "Tol:1.0000000000000001e-01 <<=="},
        {[] { return C32({{1, 2}}).IsEqual(C32({{1, 3}}), 0.5f); }, false,
         "\n ==>> Idx:0, Vec:1.00000000e+00 2.00000000e+00, Arg:1.00000000e+00 3.00000000e+00, Err:0.00000000e+00 "
         "-1.00000000e+00, Tol:5.00000000e-01 <<=="},
        {[] { return C64({{0, 0}, {4, 1}}).IsEqual(C64({{0, 0}, {2, 1}}), 1.0); },
         false,
         "\n ==>> Idx:1, Vec:4.0000000000000000e+00 1.0000000000000000e+00, Arg:2.0000000000000000e+00 "
         "1.0000000000000000e+00, Err:2.0000000000000000e+00 0.0000000000000000e+00, Tol:1.0000000000000000e+00 <<=="},
        {[] {
             // A plain test for error > tolerance is false for NaN, so the check has to be written
             // in a way that counts NaN as a mismatch even under a huge tolerance.
             return R32({std::numeric_limits<float>::quiet_NaN()})
                 .IsEqual(R32({0}), 1e30f);
         },
         false, "\n ==>> Idx:0, Vec:nan, Arg:0.00000000e+00, Err:nan, Tol:1.00000002e+30 <<=="},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const bool result = c.call();
        // The capture ends before the expectations run, so that their own failure messages reach
        // the console and stay out of the compared text.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(out, c.printed);
    }
}

TEST(VecFloatOps, InPlaceArithmeticOrder) {
    VecReal32 a = R32({10, 20});
    a.Sub(R32({1, 2}));
    EXPECT_EQ(Elements(a), (std::vector<float>{9, 18}));
    a.Div(R32({3, 6}));
    EXPECT_EQ(Elements(a), (std::vector<float>{3, 3}));
    // 3 + 1 = 4 in both elements, which the factors 2 and 0.5 turn into 8 and 2.
    a.Add(1.0f);
    a.Mul(R32({2, 0.5f}));
    EXPECT_EQ(Elements(a), (std::vector<float>{8, 2}));
    a.Sub(2.0f);
    a.Div(2.0f);
    EXPECT_EQ(Elements(a), (std::vector<float>{3, 0}));

    VecCplx32 c = C32({{1, 2}, {3, -1}});
    c.Mul(2.0f);
    EXPECT_EQ(c[0].re, 2.0f);
    EXPECT_EQ(c[0].im, 4.0f);
    // (2 + 4i) * i = -4 + 2i. The old real part is needed for the new imaginary part: storing -4
    // first and then reading it back would give im = -4.
    c.Mul(Cplx32{0, 1});
    EXPECT_EQ(c[0].re, -4.0f);
    EXPECT_EQ(c[0].im, 2.0f);
    // Dividing -4 + 2i by i undoes the multiplication and gives 2 + 4i again.
    c.Div(C32({{0, 1}, {1, 0}}));
    EXPECT_EQ(c[0].re, 2.0f);
    EXPECT_EQ(c[0].im, 4.0f);

    // Ranged subtraction: this[at+k] -= other[from+k].
    VecCplx32 r = C32({{10, 10}, {20, 20}, {30, 30}});
    // With at = 1, from = 0 and a count of 2, r[1] = 20 - 1 = 19 and r[2] = 30 - 2 = 28, while
    // r[0] is left alone.
    r.Sub(C32({{1, 1}, {2, 2}, {3, 3}}), 1, 0, 2);
    EXPECT_EQ(r[0].re, 10.0f);
    EXPECT_EQ(r[1].re, 19.0f);
    EXPECT_EQ(r[2].im, 28.0f);
}

TEST(VecFloatOps, DivisionByZeroRules) {
    VecReal32 a = R32({1, 4, 0});
    // Division by a vector carries on past a zero divisor and still raises: 1/0 gives infinity,
    // 4/2 after it gives 2, and 0/0 gives NaN.
    EXPECT_EQ(ErrorCode([&] { a.Div(R32({0, 2, 0})); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(a[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_TRUE(std::isnan(a[2]));

    VecReal64 b = R64({1, 2});
    // A zero scalar divisor is refused before any element changes, unlike a zero inside a divisor
    // vector.
    EXPECT_EQ(ErrorCode([&] { b.Div(0.0); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(b[1], 2.0);

    VecCplx64 c = C64({{1, 1}});
    EXPECT_EQ(ErrorCode([&] { c.Div(Cplx64{0, 0}); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(c[0].re, 1.0);
    // (1 + i) / i = 1 - i; a divisor is zero only when both parts are, so a zero real part alone
    // is accepted.
    EXPECT_EQ(ErrorCode([&] { c.Div(Cplx64{0, 1}); }), 0);
    EXPECT_EQ(c[0].re, 1.0);
    EXPECT_EQ(c[0].im, -1.0);
    VecCplx32 z = C32({{1, 0}, {2, 0}});
    EXPECT_EQ(ErrorCode([&] { z.Div(C32({{1, 0}, {0, 0}})); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(z[0].re, 1.0f);
}

TEST(VecFloatOps, RealStatisticsAndRangedIndices) {
    VecReal32 v(20);
    // Indices 10 to 14 get 3, 4, 5, 6, 0 before index 12 is raised to 50.
    for (int i = 0; i < 20; ++i) v[i] = static_cast<float>(i % 7);
    v[12] = 50.0f;
    v[3] = 60.0f;  // outside the range 10..14
    float value = 0;
    int index = -1;
    // The range is start and count, and the index comes back relative to the whole vector: 12, not
    // 2.
    v.Max(value, index, 10, 5);
    EXPECT_EQ(value, 50.0f);
    EXPECT_EQ(index, 12);
    EXPECT_EQ(v.Max(10, 5), 50.0f);
    v.Min(value, index, 10, 5);
    EXPECT_EQ(value, 0.0f);  // 14 % 7
    EXPECT_EQ(index, 14);
    v.Max(value, index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(v.Max(), 60.0f);
    EXPECT_EQ(v.Min(), 0.0f);

    const VecReal64 s = R64({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_DOUBLE_EQ(s.Mean(), 5.0);
    EXPECT_DOUBLE_EQ(s.Sum(), 40.0);
    // The squared deviations from 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, divided by n -
    // 1 = 7.
    EXPECT_NEAR(s.StdDev(), std::sqrt(32.0 / 7.0), 1e-15);
    const VecReal32 f = R32({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_NEAR(f.StdDev(), 2.138, 1e-3);

    // Empty vectors and ranges give 0 at index 0.
    const VecReal32 empty;
    EXPECT_EQ(empty.Max(), 0.0f);
    EXPECT_EQ(empty.Mean(), 0.0f);
    // With one element n - 1 is 0, and the result is defined as 0 instead of 0/0.
    EXPECT_EQ(R32({3}).StdDev(), 0.0f);
    // Both outputs start at 7 to prove that an empty range overwrites them.
    value = 7;
    index = 7;
    v.Min(value, index, 4, 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(index, 0);
}

TEST(VecFloatOps, ComplexMaxMinByMagnitude) {
    const VecCplx32 c = C32({{3, 4}, {0, 5}, {1, 1}});
    Cplx32 value{};
    int index = -1;
    c.Max(value, index);
    EXPECT_EQ(index, 0);  // equal magnitudes keep the first
    EXPECT_EQ(value.re, 3.0f);
    c.Min(value, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(c.Min().im, 1.0f);

    const VecCplx64 zeros(4);
    Cplx64 v64{};
    zeros.Max(v64, index);
    EXPECT_EQ(index, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The magnitudes are NaN, 2, 1, 2. A maximum search that took its first key from element 0
    // would stay there, since 2 > NaN is false; the tie between indices 1 and 3 goes to the first.
    const VecCplx64 withNan = C64({{nan, 0}, {0, 2}, {1, 0}, {0, -2}});
    withNan.Max(v64, index);
    EXPECT_EQ(index, 1);  // a NaN key never wins
    withNan.Min(v64, index);
    EXPECT_EQ(index, 0);  // nor is it ever replaced as the running minimum

    const VecCplx32 empty;
    // value still holds 1 + i from the minimum above, so reading 0 shows that an empty vector
    // writes its outputs.
    empty.Max(value, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(value.re, 0.0f);

    const VecCplx32 m = C32({{1, 2}, {3, 6}});
    EXPECT_EQ(m.Sum().im, 8.0f);
    EXPECT_EQ(m.Mean().re, 2.0f);
}

}  // namespace DSPL
