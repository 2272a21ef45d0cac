// Math utilities: rounding, the logarithm guards, the power-of-two integer
// functions, the NaN rule of the pair extremes, copies, differences, phasors
// and the Bessel functions, against double-precision oracles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Make;

namespace {

const double kNaNd = std::numeric_limits<double>::quiet_NaN();
const double kInfd = std::numeric_limits<double>::infinity();

TEST(MathUtilsRound, TableOfCases) {
    struct Case {
        double x, round, trunc, floor, ceil;
    };
    // Halves are rounded away from zero: 2.5 gives 3, -2.5 gives -3 and -7.5 gives -8. The value
    // 1e20 is beyond the range of a 64-bit integer, so an implementation that went through an
    // integer type would not return it unchanged.
    const Case cases[] = {
        {2.5, 3, 2, 2, 3},          {-2.5, -3, -2, -3, -2},     {0.5, 1, 0, 0, 1},
        {-0.3, -0.0, -0.0, -1, -0.0}, {1e20, 1e20, 1e20, 1e20, 1e20}, {1.49999, 1, 1, 1, 2},
        {-7.5, -8, -7, -8, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::Round(c.x), c.round) << c.x;
        EXPECT_EQ(MathUtils::Trunc(c.x), c.trunc) << c.x;
        EXPECT_EQ(MathUtils::Floor(c.x), c.floor) << c.x;
        EXPECT_EQ(MathUtils::Ceil(c.x), c.ceil) << c.x;
        EXPECT_EQ(MathUtils::Round(static_cast<float>(c.x)), static_cast<float>(c.round)) << c.x;
    }
    // The comparisons in the table cannot tell -0.0 from 0.0 because the two are equal, so the
    // kept sign is checked separately.
    EXPECT_TRUE(std::signbit(MathUtils::Round(-0.3)));
    EXPECT_TRUE(std::isnan(MathUtils::Round(kNaNd)));
    EXPECT_EQ(MathUtils::Round(kInfd), kInfd);
}

TEST(MathUtilsRound, ComplexVectorsRoundBothParts) {
    VecCplx32 v = Make<VecCplx32>({Cplx32{1.5f, -2.5f}, Cplx32{0.4f, -0.6f}});
    MathUtils::Round(v);
    EXPECT_EQ(v[0].re, 2.0f);
    EXPECT_EQ(v[0].im, -3.0f);
    EXPECT_EQ(v[1].re, 0.0f);
    EXPECT_EQ(v[1].im, -1.0f);
    // The pointer form works in place on a plain array and takes its length. Rounding upwards
    // takes -1.5 to -1, towards zero.
    double a[3] = {0.5, 1.5, -1.5};
    MathUtils::Ceil(a, 3);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(a[2], -1.0);
}

TEST(MathUtilsLog, ScalarGuards) {
    // Any negative argument gives the marker -999, however close to zero it is.
    EXPECT_EQ(MathUtils::Log10(-1.0), -999.0);
    EXPECT_EQ(MathUtils::Ln(-1e-300), -999.0);
    // Zero is replaced by a tiny positive number, 9.99994610111476e-41, before the logarithm. This
    // gives about -40 for base 10 and -92.1 for the natural logarithm instead of minus infinity.
    EXPECT_DOUBLE_EQ(MathUtils::Log10(0.0), -40.00000234080515);
    EXPECT_DOUBLE_EQ(MathUtils::Ln(0.0), -92.10340910966488);
    EXPECT_DOUBLE_EQ(MathUtils::Log10(1000.0), 3.0);
    EXPECT_TRUE(std::isnan(MathUtils::Log10(kNaNd)));
    EXPECT_EQ(MathUtils::Log2(8.0), 3.0);
    // LogB(base, x) is Ln(x) / Ln(base), with the guards applied to both parts. A negative base
    // puts -999 in the denominator, a negative x puts it in the numerator, and a zero base uses
    // the logarithm of the tiny substitute.
    EXPECT_DOUBLE_EQ(MathUtils::LogB(-2.0, 8.0), std::log(8.0) / -999.0);
    EXPECT_DOUBLE_EQ(MathUtils::LogB(10.0, 0.0), -40.00000234080515);
    EXPECT_DOUBLE_EQ(MathUtils::LogB(10.0, -3.0), -999.0 / std::log(10.0));
    EXPECT_DOUBLE_EQ(MathUtils::LogB(0.0, 10.0), std::log(10.0) / std::log(9.99994610111476e-41));
}

TEST(MathUtilsLog, VectorGuardOnAndOff) {
    const VecReal32 src = Make<VecReal32>({0.0f, 100.0f});
    VecReal32 on;
    // With the check on, a zero element gives about -40. With it off, as below, the plain
    // logarithm gives minus infinity. Positive elements are the same either way.
    MathUtils::Log10(on, src, MathUtils::Log0CheckOn);
    ASSERT_EQ(on.GetSize(), 2);
    EXPECT_NEAR(on[0], -40.0f, 1e-5f);
    EXPECT_FLOAT_EQ(on[1], 2.0f);
    VecReal32 off;
    MathUtils::Log10(off, src, MathUtils::Log0CheckOff);
    EXPECT_EQ(off[0], -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(off[1], 2.0f);

    VecReal64 d = Make<VecReal64>({0.0, std::exp(1.0)});
    // The form with one vector replaces the elements by their logarithms.
    MathUtils::Ln(d, MathUtils::Log0CheckOn);
    EXPECT_NEAR(d[0], -92.10340910966488, 1e-12);
    EXPECT_NEAR(d[1], 1.0, 1e-15);
}

TEST(MathUtilsSign, ZeroAndNaNGiveZero) {
    EXPECT_EQ(MathUtils::Sign(-0.0), 0.0);
    // NaN is neither above nor below zero, so it gets the result for zero and is not passed on.
    EXPECT_EQ(MathUtils::Sign(kNaNd), 0.0);
    EXPECT_EQ(MathUtils::Sign(3.5), 1.0);
    EXPECT_EQ(MathUtils::Sign(-7), -1);
    EXPECT_EQ(MathUtils::Sign(-2.0f), -1.0f);
}

TEST(MathUtilsInteger, PowersOfTwo) {
    struct Case {
        int n, gtOrEq, ltOrEq, log2;
        bool exact;
    };
    // Zero and negative numbers give 1 for both neighbouring powers and 0 for the logarithm, but
    // do not count as exact powers. Between two powers the logarithm is rounded down: 9 lies
    // between 8 and 16 and gives 3.
    const Case cases[] = {
        {0, 1, 1, 0, false},      {1, 1, 1, 0, true},        {5, 8, 4, 2, false},
        {8, 8, 8, 3, true},       {9, 16, 8, 3, false},      {1025, 2048, 1024, 10, false},
        {1024, 1024, 1024, 10, true}, {-4, 1, 1, 0, false},  {1 << 30, 1 << 30, 1 << 30, 30, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::GetPowerOfTwoInteger_GTorEQ(c.n), c.gtOrEq) << c.n;
        EXPECT_EQ(MathUtils::GetPowerOfTwoInteger_LTorEQ(c.n), c.ltOrEq) << c.n;
        EXPECT_EQ(MathUtils::Log2Integer(c.n), c.log2) << c.n;
        EXPECT_EQ(MathUtils::IsExactPowerOfTwoInteger(c.n), c.exact) << c.n;
    }
    EXPECT_EQ(MathUtils::Pow2Integer(10), 1024);
    // The 64-bit overloads reach beyond int: 2 to the 40th, and below it 5000000000 rounded up to
    // 2 to the 33rd.
    EXPECT_EQ(MathUtils::Pow2Integer(std::int64_t{40}), std::int64_t{1099511627776});
    EXPECT_EQ(MathUtils::GetPowerOfTwoInteger_GTorEQ(std::int64_t{5000000000}), std::int64_t{8589934592});
    // Outside the defined range the doubling stops instead of overflowing.
    EXPECT_EQ(MathUtils::GetPowerOfTwoInteger_GTorEQ((1 << 30) + 1), 1 << 30);
    EXPECT_FALSE(MathUtils::IsExactPowerOfTwoInteger(2147483647));
    // 2 to the 31st does not fit a signed int, nor 2 to the 63rd a signed 64-bit integer; both
    // exponents give 0.
    EXPECT_EQ(MathUtils::Pow2Integer(31), 0);
    EXPECT_EQ(MathUtils::Pow2Integer(std::int64_t{63}), 0);
}

TEST(MathUtilsInteger, SqrtInteger) {
    // The root is rounded down: 15 gives 3. 46340 squared is 2147395600 and 46341 squared exceeds
    // the largest int, so 46340 is the largest possible result. A negative argument gives 0.
    const int cases[][2] = {{15, 3}, {16, 4}, {0, 0}, {1, 1}, {2147395600, 46340}, {2147483647, 46340}, {-9, 0}};
    for (const auto& c : cases) EXPECT_EQ(MathUtils::SqrtInteger(c[0]), c[1]) << c[0];
}

TEST(MathUtilsPairs, TiesAndNaNTakeTheFirstOperand) {
    const double nan = kNaNd;
    // Each NaN sits in one operand only. In pair 1 it comes first and is returned; in pair 2 it
    // comes second and the 3.0 is returned. The functions are therefore not symmetric, and
    // exchanging a and b changes the result when NaN is present.
    const VecReal64 a = Make<VecReal64>({1.0, nan, 3.0, 4.0});
    const VecReal64 b = Make<VecReal64>({2.0, 5.0, nan, 4.0});
    VecReal64 mx, mn;
    MathUtils::MaxVectorPairs(mx, a, b);
    MathUtils::MinVectorPairs(mn, a, b);
    ASSERT_EQ(mx.GetSize(), 4);
    EXPECT_EQ(mx[0], 2.0);
    EXPECT_TRUE(std::isnan(mx[1]));
    EXPECT_EQ(mx[2], 3.0);
    EXPECT_EQ(mn[0], 1.0);
    EXPECT_TRUE(std::isnan(mn[1]));
    EXPECT_EQ(mn[2], 3.0);
    EXPECT_EQ(mn[3], 4.0);
}

TEST(MathUtilsCopy, RangedCountAndTail) {
    const VecReal64 src = Make<VecReal64>({1.0, 2.0, 3.0, 4.0});
    VecReal64 dst = Make<VecReal64>({0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    // The arguments are target start, count, source and source start: src[1] to src[3] go to
    // dst[2] to dst[4]. The target keeps its size and its other elements.
    MathUtils::Copy(dst, 2, 3, src, 1);
    EXPECT_EQ(dst.GetSize(), 6);
    const double expected[] = {0, 0, 2, 3, 4, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
    VecReal64 whole = Make<VecReal64>({0.0, 0.0, 0.0});
    // A count of -1 means up to the end of the source, here 4 - 1 = 3 elements.
    MathUtils::Copy(whole, 0, -1, src, 1);
    EXPECT_EQ(whole[0], 2.0);
    EXPECT_EQ(whole[2], 4.0);

    VecReal64 counted;
    // Without a target start the vector is resized to the number of elements copied: -1 from
    // source index 2 gives two.
    MathUtils::Copy(counted, -1, src, 2);
    ASSERT_EQ(counted.GetSize(), 2);
    EXPECT_EQ(counted[0], 3.0);

    VecCplx32 tail = Make<VecCplx32>({Cplx32{9, 9}});
    const VecCplx32 csrc = Make<VecCplx32>({Cplx32{1, 1}, Cplx32{2, 2}, Cplx32{3, 3}});
    // The tail form replaces the old contents and size, so the single {9, 9} is gone. A start
    // equal to the source size, as below, leaves the target empty.
    MathUtils::Copy(tail, csrc, 1);
    ASSERT_EQ(tail.GetSize(), 2);
    EXPECT_EQ(tail[0].re, 2.0f);
    MathUtils::Copy(tail, csrc, 3);
    EXPECT_EQ(tail.GetSize(), 0);
}

TEST(MathUtilsDiff, ResultStartsAtBufferElementOne) {
    const VecReal32 src = Make<VecReal32>({1.0f, 4.0f, 9.0f});
    VecReal32 d;
    // The buffer holds 1, 3, 5: the first source element followed by the differences. The vector
    // shows only the part from element 1 on, and a later Resize moves that view back to the start.
    MathUtils::Diff(d, src);
    ASSERT_EQ(d.GetSize(), 2);
    EXPECT_EQ(d[0], 3.0f);
    EXPECT_EQ(d[1], 5.0f);
    d.Resize(d.GetSize());  // back at the buffer start: the copied first element
    EXPECT_EQ(d[0], 1.0f);
    VecReal32 one;
    // One element has no neighbour to subtract, so the result is empty and not an error.
    MathUtils::Diff(one, Make<VecReal32>({2.0f}));
    EXPECT_EQ(one.GetSize(), 0);
}

TEST(MathUtilsComplex, ConjFlipAndMagnitude) {
    VecCplx64 v = Make<VecCplx64>({Cplx64{1, 2}, Cplx64{3, 4}});
    // Reverses the order and negates the imaginary parts in place: {1 + 2i, 3 + 4i} becomes {3 -
    // 4i, 1 - 2i}.
    MathUtils::ConjFlip(v);
    EXPECT_EQ(v[0].re, 3.0);
    EXPECT_EQ(v[0].im, -4.0);
    EXPECT_EQ(v[1].re, 1.0);
    EXPECT_EQ(v[1].im, -2.0);
    VecReal64 mag;
    MathUtils::Abs(mag, v);
    EXPECT_DOUBLE_EQ(mag[0], 5.0);
    EXPECT_DOUBLE_EQ(MathUtils::Abs(Cplx64{-3, 4}), 5.0);
}

TEST(MathUtilsPhasors, RampCosineToneAndExtendedPrecision) {
    VecReal32 c;
    const double pi = 3.14159265358979323846;
    MathUtils::Cos(c, 4, pi / 2, 0.0);
    ASSERT_EQ(c.GetSize(), 4);
    // The step is narrowed to float before it is multiplied, so the oracle follows the phase ramp
    // in single precision and takes only the cosine in double.
    const float step = static_cast<float>(pi / 2);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], std::cos(static_cast<double>(step * static_cast<float>(i))), 1e-6);

    VecCplx64 tone;
    // The third argument is the frequency in cycles per sample and the fourth the starting phase
    // in radians, so sample i has the phase 2 * pi * 0.1 * i + 0.25.
    MathUtils::Expj(tone, 5, 0.1, 0.25);
    VecCplx32 ep;
    MathUtils::Expj_EP(ep, 5, 0.1, 0.25);
    ASSERT_EQ(ep.GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        const double ph = 2 * pi * 0.1 * i + 0.25;
        EXPECT_NEAR(tone[i].re, std::cos(ph), 1e-12);
        EXPECT_NEAR(tone[i].im, std::sin(ph), 1e-12);
        // The results are floats but must equal the double tone narrowed at the end. A phase
        // accumulated in single precision would not meet this exact comparison.
        EXPECT_EQ(ep[i].re, static_cast<float>(tone[i].re));
        EXPECT_EQ(ep[i].im, static_cast<float>(tone[i].im));
    }
    // The scalar form takes the angle itself in radians, with no factor of 2 * pi.
    const Cplx64 z = MathUtils::Expj(pi / 3);
    EXPECT_NEAR(z.re, 0.5, 1e-15);
}

TEST(MathUtilsPowers, ExpUnderflowAndInPlaceWindow) {
    // The true value is far too small for a double. The result is held at the smallest normal
    // double instead of becoming 0, so it stays positive for a later division or logarithm.
    EXPECT_EQ(MathUtils::Exp(-1000.0), 2.2250738585072014e-308);
    EXPECT_DOUBLE_EQ(MathUtils::Pow10(2.0), 100.0);
    EXPECT_DOUBLE_EQ(MathUtils::Pow(2.0, 10.0), 1024.0);

    // A trimmed window: the in-place power writes its results at the buffer start.
    VecReal64 v = Make<VecReal64>({5.0, 2.0, 3.0});
    // Leaves the window {2, 3} in a buffer of 5, 2, 3. The squares 4 and 9 then overwrite the
    // first two buffer elements, and the old 3 in the third place stays.
    v.Trim(1, -1);
    MathUtils::Pow(v, 2.0);
    ASSERT_EQ(v.GetSize(), 2);
    EXPECT_DOUBLE_EQ(v[0], 4.0);
    EXPECT_DOUBLE_EQ(v[1], 9.0);
    v.Resize(3);  // the window already starts at the buffer: 4, 9, then the old 3
    EXPECT_DOUBLE_EQ(v[0], 4.0);
    EXPECT_DOUBLE_EQ(v[2], 3.0);

    VecReal32 p = Make<VecReal32>({1.0f, -1.0f});
    MathUtils::Pow10(p);
    EXPECT_FLOAT_EQ(p[0], 10.0f);
    EXPECT_FLOAT_EQ(p[1], 0.1f);
}

TEST(MathUtilsBessel, MatchTheCLibrary) {
    VecReal64 x = Make<VecReal64>({0.5, 1.0, 7.25});
    VecReal64 j, y;
    for (int order : {0, 1, 3}) {
        MathUtils::BesselFirstKind(j, order, x);
        MathUtils::BesselSecondKind(y, order, x);
        ASSERT_EQ(j.GetSize(), 3);
        for (int i = 0; i < 3; ++i) {
            // Exact equality holds only while the functions pass order and argument straight to
            // the C library; an approximation of their own would need a tolerance.
            EXPECT_EQ(j[i], ::jn(order, x[i]));
            EXPECT_EQ(y[i], ::yn(order, x[i]));
        }
    }
    // The argument is the first zero of the order 0 function, so the result vanishes up to
    // rounding.
    EXPECT_NEAR(MathUtils::BesselFirstKind(0, 2.404825557695773), 0.0, 1e-15);
    // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1, which gives -1 and not 2.
    EXPECT_DOUBLE_EQ(MathUtils::Fmod(-7.0, 3.0), -1.0);
    EXPECT_FLOAT_EQ(MathUtils::Fmod(7.5f, 2.0f), 1.5f);
}

}  // namespace
}  // namespace DSPL
