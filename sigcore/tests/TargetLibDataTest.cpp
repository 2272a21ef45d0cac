// Data-movement primitives: conversions with their rounding, scale factors and
// saturation; rounding to integral values; complex parts; reversal; sorting;
// down- and up-sampling with phase chaining.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/PrimitiveTestSupport.h"

namespace DSPL {
using SigCoreTest::RandomFloats;
using SigCoreTest::TestLengths;

namespace {
using SigCoreTest::kInf;
using SigCoreTest::kNaN;

// The reference conversion in double precision: x * 2^-scale rounded by mode
// (halves to even), saturated; NaN goes to the maximum.
long long ReferenceConvert(float x, bool nearest, int scale, long long lo, long long hi) {
    // NaN has to leave first: it fails both range checks below, and casting it to long long is
    // undefined.
    if (std::isnan(x)) return hi;
    // The negation is done in long long because -INT_MIN does not fit in an int, and the test
    // passes INT_MIN as a scale.
    const long long negated = -static_cast<long long>(scale);
    // An exponent of 5000 either way already takes every non-zero float to infinity or zero in
    // double, so the clamp changes no result while keeping the cast to int in range.
    const double v = std::ldexp(static_cast<double>(x), static_cast<int>(std::clamp(negated, -5000LL, 5000LL)));
    // nearbyint follows the current rounding mode, which by default sends halves to even: 2.5
    // gives 2 and 3.5 gives 4. trunc drops the fraction, so -1.5 gives -1.
    const double r = nearest ? std::nearbyint(v) : std::trunc(v);
    // Saturation comes before the cast because v may be infinite or far outside long long, where
    // the cast would be undefined.
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<long long>(r);
}
}  // namespace

// Checks small hand-computed cases. 1.5 and 2.5 both round to 2, which separates halves-to-even
// from halves-away, and 40000 saturates at 32767 in both modes.
TEST(TargetLibConvert, Float16sRoundingModesAndScale) {
    const float src[] = {1.5f, 2.5f, -1.5f, 40000.0f};
    short near[4], zero[4], three[4];
    TargetLib::Convert_32f16s(src, near, 4, TargetLib::ConvertRoundNearest, 0);
    TargetLib::Convert_32f16s(src, zero, 4, TargetLib::ConvertRoundZero, 0);
    const short wantNear[] = {2, 2, -2, 32767};
    const short wantZero[] = {1, 2, -1, 32767};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(near[i], wantNear[i]) << i;
        EXPECT_EQ(zero[i], wantZero[i]) << i;
    }
    const float hundred[] = {100.0f, 100.0f, 10.0f};
    // A positive scale divides by a power of two: 100 * 2^-2 = 25. The length is 1, so only
    // three[0] is written and checked.
    TargetLib::Convert_32f16s(hundred, three, 1, TargetLib::ConvertRoundNearest, 2);
    EXPECT_EQ(three[0], 25);
    // A negative scale multiplies: 100 * 2^2 = 400.
    TargetLib::Convert_32f16s(hundred, three, 1, static_cast<TargetLib::ConvertRoundMode>(7), -2);
    EXPECT_EQ(three[0], 400);  // any non-zero mode rounds to nearest
    const float t[] = {3.9f, -3.9f, 1e10f, -1e10f, -32768.9f, 32767.9f};
    short tr[6];
    // The call without mode and scale truncates towards zero. That is why -32768.9 and 32767.9
    // land exactly on the limits, while the two 1e10 values get there by saturation.
    TargetLib::Convert_32f16s(t, tr, 6);
    const short wantTr[] = {3, -3, 32767, -32768, -32768, 32767};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tr[i], wantTr[i]) << i;
}

// Compares both 16-bit conversions with ReferenceConvert for every combination of length, scale
// and rounding mode, so a vector path and a scalar tail must agree on the same rules.
TEST(TargetLibConvert, Float16sAndUnsignedAgainstReferenceOnEveryLength) {
    for (int n : TestLengths()) {
        std::vector<float> src = RandomFloats(n, -80000.0f, 80000.0f, 11);
        // Halfway cases, specials and boundary values among the random data.
        const float special[] = {0.5f, -0.5f, 2.5f, -2.5f, 32767.5f, -32768.5f, 65535.5f, kInf, -kInf, kNaN,
                                 -0.0f, 1e30f, -1e30f, 65534.5f, 32766.5f};
        // The stride of 7 spreads the specials through the data instead of leaving them side by
        // side: with n = 16 the first ones land at 0, 7, 14, 5 and 12. Lengths below 15 use only
        // the first n specials.
        for (int i = 0; i < n && i < 15; ++i) src[(i * 7) % n] = special[i];
        // The scales probe the limits of a float factor: 126 means 2^-126, the smallest normal
        // float, and -127 means 2^127, the largest power of two a float holds. 200 and -200 lie
        // beyond that range, and INT_MIN cannot be negated as an int.
        for (int scale : {0, 3, -2, 126, -127, 200, -200, INT_MIN, INT_MAX}) {
            for (bool nearest : {true, false}) {
                const auto mode = nearest ? TargetLib::ConvertRoundNearest : TargetLib::ConvertRoundZero;
                std::vector<short> s16(n);
                std::vector<unsigned short> u16(n);
                TargetLib::Convert_32f16s(src.data(), s16.data(), n, mode, scale);
                TargetLib::Convert_32f16u(src.data(), u16.data(), n, mode, scale);
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(s16[i], ReferenceConvert(src[i], nearest, scale, -32768, 32767))
                        << src[i] << " scale " << scale << " nearest " << nearest;
                    // The unsigned form has 0 as its lower limit, so all negative inputs, -inf
                    // included, end at 0, while NaN still goes to 65535.
                    EXPECT_EQ(u16[i], ReferenceConvert(src[i], nearest, scale, 0, 65535))
                        << src[i] << " scale " << scale << " nearest " << nearest;
                }
            }
        }
    }
    const float neg[] = {-5.0f};
    // The non-zero start value shows that the 0 below was really written by the conversion.
    unsigned short u = 7;
    TargetLib::Convert_32f16u(neg, &u, 1, TargetLib::ConvertRoundNearest, 0);
    EXPECT_EQ(u, 0);
}

TEST(TargetLibConvert, FloatAndDoubleTo32sTruncateAndSaturate) {
    // 2147483520 is 2^31 - 128, the largest float below 2^31, so it must pass unchanged and not be
    // caught by the saturation. -2^31 is exact in float and equals INT_MIN.
    const float f[] = {3.9f, -3.9f, 1e10f, -1e10f, 2147483520.0f, -2147483648.0f, kInf, -kInf};
    int out[8];
    TargetLib::Convert_32f32s(f, out, 8);
    const int want[] = {3, -3, INT_MAX, INT_MIN, 2147483520, INT_MIN, INT_MAX, INT_MIN};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]) << i;
    // A double can hold fractions next to the int limits: 2147483647.9 and -2147483648.9 are in
    // range once truncated, and -0.99 becomes 0.
    const double d[] = {2147483647.9, -2147483648.9, 1e300, -1e300, -0.99, 12345.6789};
    int od[6];
    TargetLib::Convert_64f32s(d, od, 6);
    const int wantD[] = {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0, 12345};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(od[i], wantD[i]) << i;
}

TEST(TargetLibConvert, WideningAndNarrowing) {
    const short s[] = {-32768, -1, 0, 32767};
    float sf[4];
    int si[4];
    TargetLib::Convert_16s32f(s, sf, 4);
    TargetLib::Convert_16s32s(s, si, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sf[i], static_cast<float>(s[i]));
        EXPECT_EQ(si[i], s[i]);
    }
    const unsigned short u[] = {0, 65535};
    float uf[2];
    TargetLib::Convert_16u32f(u, uf, 2);
    EXPECT_EQ(uf[1], 65535.0f);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, whereas a double holds
    // it exactly. INT_MIN is written as a subtraction because the literal 2147483648 does not fit
    // in an int.
    const int i32[] = {16777217, -2147483647 - 1};
    float i32f[2];
    double i32d[2];
    TargetLib::Convert_32s32f(i32, i32f, 2);
    TargetLib::Convert_32s64f(i32, i32d, 2);
    EXPECT_EQ(i32f[0], 16777216.0f);  // rounded to the nearest float
    EXPECT_EQ(i32d[0], 16777217.0);
    EXPECT_EQ(i32d[1], -2147483648.0);
    // 1e-12 is far below half a float step at 1.0 (about 6e-8), so the second value narrows to
    // exactly 1.
    const double d[] = {0.1, 1.0 + 1e-12};
    float df[2];
    TargetLib::Convert_64f32f(d, df, 2);
    EXPECT_EQ(df[0], 0.1f);
    EXPECT_EQ(df[1], 1.0f);
    const float f[] = {0.1f};
    double fd[1];
    TargetLib::Convert_32f64f(f, fd, 1);
    // Widening is exact, so the result is the double value of the float 0.1f and not the double
    // 0.1.
    EXPECT_EQ(fd[0], static_cast<double>(0.1f));
    // Every length runs the vector loop and its tail.
    for (int n : TestLengths()) {
        std::vector<short> in(n);
        // From i = 160 on the value passes 32767 and the cast wraps to negative numbers, so long
        // inputs sweep the range of short repeatedly.
        for (int i = 0; i < n; ++i) in[i] = static_cast<short>(i * 331 - 20000);
        std::vector<float> out(n);
        TargetLib::Convert_16s32f(in.data(), out.data(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], static_cast<float>(in[i]));
        // The scaled form gives the bits of the two passes it replaces.
        std::vector<float> twoPasses = out;
        TargetLib::MulC_32f_I(1.0f / 32767.0f, twoPasses.data(), n);
        std::vector<float> scaled(n, -1.0f);
        // The filler of -1 in scaled is there to expose any element this call fails to write.
        TargetLib::Convert_16s32f(in.data(), scaled.data(), n, 1.0f / 32767.0f);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(scaled[i]), std::bit_cast<std::uint32_t>(twoPasses[i])) << n << " " << i;
    }
}

TEST(TargetLibConvert, ScaledInDoublePrecisionRoundsOnce) {
    // The product is formed in double and rounded once: the float form rounds
    // the scale first and the product again, and differs in the last bit for
    // some of the values below.
    const double scale = 0.8 / 32767.0;
    // Counts the samples where the float-scale form gives another result; the check after the
    // loops needs at least one.
    int differing = 0;
    for (int n : TestLengths()) {
        std::vector<short> in(n);
        // Even slots climb from -32768 and odd slots fall from near 32767, which mixes large
        // values of both signs.
        for (int i = 0; i < n; ++i) in[i] = static_cast<short>(i % 2 == 0 ? -32768 + 97 * i : 32767 - 89 * i);
        std::vector<float> out(n, -1.0f);
        TargetLib::Convert_16s32f_Scale64f(in.data(), out.data(), n, scale);
        std::vector<float> single(n);
        TargetLib::Convert_16s32f(in.data(), single.data(), n, static_cast<float>(scale));
        for (int i = 0; i < n; ++i) {
            // Bits are compared rather than values, so a difference in the last place or in the
            // sign of a zero counts. The assert leaves the test at the first mismatch instead of
            // reporting every sample.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]),
                      std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<double>(in[i]) * scale)))
                << n << " " << i;
            if (out[i] != single[i]) ++differing;
        }
    }
    // If both forms agreed on all samples, the comparison above could not tell a double scale from
    // a float one, so the test data itself is checked here.
    EXPECT_GT(differing, 0) << "the test values tell the two roundings apart";
    float untouched[2] = {5.0f, 5.0f};
    const short two[2] = {1, 2};
    // With a scale of 1 an accepted call would store 1 in untouched[0], so the remaining 5 shows
    // that neither call wrote there.
    TargetLib::Convert_16s32f_Scale64f(two, untouched, 0, 1.0);
    TargetLib::Convert_16s32f_Scale64f(nullptr, untouched, 2, 1.0);
    EXPECT_EQ(untouched[0], 5.0f) << "an empty or null operand is refused";
}

TEST(TargetLibConvert, RoundingToIntegralValues) {
    const float src[] = {0.5f, -0.5f, 1.5f, 2.5f, -1.7f, -1.2f, 1.2f};
    float r[7], t[7], fl[7], c[7];
    // Round_32f sends halves away from zero, unlike ConvertRoundNearest: 2.5 becomes 3 here but 2
    // in the conversion, and -0.5 becomes -1.
    TargetLib::Round_32f(src, r, 7);
    TargetLib::Trunc_32f(src, t, 7);
    TargetLib::Floor_32f(src, fl, 7);
    TargetLib::Ceil_32f(src, c, 7);
    const float wr[] = {1, -1, 2, 3, -2, -1, 1};
    // EXPECT_EQ treats -0.0f and 0 as equal, so the sign of a zero result is not pinned by these
    // tables.
    const float wt[] = {0, -0.0f, 1, 2, -1, -1, 1};
    const float wf[] = {0, -1, 1, 2, -2, -2, 1};
    const float wc[] = {1, -0.0f, 2, 3, -1, -1, 2};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r[i], wr[i]) << i;
        EXPECT_EQ(t[i], wt[i]) << i;
        EXPECT_EQ(fl[i], wf[i]) << i;
        EXPECT_EQ(c[i], wc[i]) << i;
    }
    // A negative half separates the functions: -2.5 rounds and floors to -3 but truncates to -2.
    const double d[] = {-2.5, 2.5};
    double dr[2], dt[2], df[2], dc[2];
    TargetLib::Round_64f(d, dr, 2);
    TargetLib::Trunc_64f(d, dt, 2);
    TargetLib::Floor_64f(d, df, 2);
    TargetLib::Ceil_64f(d, dc, 2);
    EXPECT_EQ(dr[0], -3.0);
    EXPECT_EQ(dt[0], -2.0);
    EXPECT_EQ(df[0], -3.0);
    EXPECT_EQ(dc[1], 3.0);
}

TEST(TargetLibData, FillCopyAndComplexParts) {
    Cplx32 z[3] = {{1, 2}, {3, 4}, {5, 6}};
    // Only two of the three elements are cleared. z[2] keeping its 5 shows that the length counts
    // complex elements and that nothing past it is touched.
    TargetLib::Zero_32fc(z, 2);
    EXPECT_EQ(z[1].im, 0.0f);
    EXPECT_EQ(z[2].re, 5.0f);
    Cplx64 z64[2];
    TargetLib::Set_64fc({1.5, -2.5}, z64, 2);
    EXPECT_EQ(z64[1].im, -2.5);
    TargetLib::Zero_64fc(z64, 1);
    EXPECT_EQ(z64[0].re, 0.0);
    short s16[5];
    TargetLib::Set_16s(-7, s16, 5);
    EXPECT_EQ(s16[4], -7);
    unsigned char u8[3];
    TargetLib::Set_8u(0xAB, u8, 3);
    EXPECT_EQ(u8[2], 0xAB);
    int s32[2];
    TargetLib::Set_32s(INT_MIN, s32, 2);
    EXPECT_EQ(s32[1], INT_MIN);
    float f[4];
    TargetLib::Set_32f(2.5f, f, 4);
    double d[2];
    TargetLib::Set_64f(-1.0, d, 2);
    Cplx32 c[2];
    TargetLib::Set_32fc({1, -1}, c, 2);
    EXPECT_EQ(c[1].im, -1.0f);
    const Cplx16 iq[] = {{1, -2}, {32767, -32768}};
    Cplx16 iqCopy[2];
    TargetLib::Copy_16sc(iq, iqCopy, 2);
    EXPECT_EQ(iqCopy[1].im, -32768);
    float fc[4];
    TargetLib::Copy_32f(f, fc, 4);
    EXPECT_EQ(fc[3], 2.5f);

    const float re[] = {1, 2};
    const float im[] = {3, 4};
    Cplx32 rc[2];
    // A null part stands for zeros: without im the imaginary parts become 0, and the next call
    // does the same for the real parts.
    TargetLib::RealToCplx_32f(re, nullptr, rc, 2);
    EXPECT_EQ(rc[1].re, 2.0f);
    EXPECT_EQ(rc[1].im, 0.0f);
    TargetLib::RealToCplx_32f(nullptr, im, rc, 2);
    EXPECT_EQ(rc[0].re, 0.0f);
    EXPECT_EQ(rc[0].im, 3.0f);
    TargetLib::RealToCplx_32f(re, im, rc, 2);
    float rp[2], ip[2];
    TargetLib::Real_32fc(rc, rp, 2);
    TargetLib::Imag_32fc(rc, ip, 2);
    EXPECT_EQ(rp[1], 2.0f);
    EXPECT_EQ(ip[1], 4.0f);
    Cplx32 cj[2];
    TargetLib::Conj_32fc(rc, cj, 2);
    EXPECT_EQ(cj[0].im, -3.0f);
    // Conjugating the conjugate restores the original sign, so im goes from 3 to -3 and back to 3.
    TargetLib::Conj_32fc_I(cj, 2);
    EXPECT_EQ(cj[0].im, 3.0f);
    const double re64[] = {3.0};
    Cplx64 r64[1];
    TargetLib::RealToCplx_64f(re64, nullptr, r64, 1);
    // The null imaginary part gives +0, and conjugation must turn it into -0. A plain comparison
    // cannot see that, hence signbit; computing 0 - im would leave +0.
    TargetLib::Conj_64fc_I(r64, 1);
    EXPECT_TRUE(std::signbit(r64[0].im));
    double p64[1];
    const Cplx64 q64[] = {{0, -1}};
    TargetLib::Phase_64fc(q64, p64, 1);
    EXPECT_EQ(p64[0], -M_PI / 2);
}

// The split conversion is the two down-samplings and conversions it stands
// for, on every length (the extremes of int16 among the pairs).
TEST(TargetLibData, CplxToRealConvertsBothPartsOfTheInt16Pairs) {
    const short extremes[] = {-32768, 32767, 0, -1, 1};
    for (int n : TestLengths()) {
        SCOPED_TRACE(n);
        std::vector<short> pairs(2 * static_cast<std::size_t>(n));
        for (int k = 0; k < 2 * n; ++k) {
            // Positions 5, 18, 31 and so on take an extreme value. Because 13 is odd they
            // alternate between imaginary and real slots, so on long inputs each of the five
            // extremes reaches both parts.
            pairs[static_cast<std::size_t>(k)] = k % 13 == 5 ? extremes[(k / 13) % 5] : static_cast<short>(k * 2741 - 30000);
        }
        std::vector<short> even(n), odd(n);
        int len = 0, phase = 0;
        // With factor 2, phase 0 picks the even positions, which hold the real parts, and phase 1
        // picks the odd ones, which hold the imaginary parts.
        TargetLib::SampleDown_16s(pairs.data(), 2 * n, even.data(), &len, 2, &phase);
        // The call above writes the next phase back through the pointer, so it must be set again
        // before the second pass.
        phase = 1;
        TargetLib::SampleDown_16s(pairs.data(), 2 * n, odd.data(), &len, 2, &phase);
        std::vector<float> wantRe(n), wantIm(n), re(n, -7.0f), im(n, -7.0f);
        TargetLib::Convert_16s32f(even.data(), wantRe.data(), n);
        TargetLib::Convert_16s32f(odd.data(), wantIm.data(), n);
        // The cast relies on Cplx16 being two adjacent shorts, real part first, the same layout
        // the down-sampling above assumes.
        TargetLib::CplxToReal_16sc32f(reinterpret_cast<const Cplx16*>(pairs.data()), re.data(), im.data(), n);
        EXPECT_EQ(re, wantRe);
        EXPECT_EQ(im, wantIm);
    }
    const Cplx16 one[] = {{-32768, 32767}};
    float re = 0, im = 0;
    TargetLib::CplxToReal_16sc32f(one, &re, &im, 1);
    EXPECT_EQ(re, -32768.0f);
    EXPECT_EQ(im, 32767.0f);
}

TEST(TargetLibData, PolarAndCartesianForms) {
    const Cplx32 z[] = {{3, 4}, {-1, 0}, {0, -2}};
    float mag[3], ph[3], ph2[3];
    TargetLib::CartToPolar_32fc(z, mag, ph, 3);
    TargetLib::Phase_32fc(z, ph2, 3);
    EXPECT_EQ(mag[0], 5.0f);
    // The tolerance is needed because M_PI is a double and the nearest float differs from it by
    // about 9e-8.
    EXPECT_NEAR(ph[1], M_PI, 1e-6);
    EXPECT_NEAR(ph[2], -M_PI / 2, 1e-6);
    // The two routes to the phase must agree exactly, not just within a tolerance.
    EXPECT_EQ(ph2[2], ph[2]);
    Cplx32 back[3];
    TargetLib::PolarToCart_32fc(mag, ph, back, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back[i].re, z[i].re, 1e-5);
        EXPECT_NEAR(back[i].im, z[i].im, 1e-5);
    }
}

TEST(TargetLibData, FlipAndConjFlip) {
    float a[] = {1, 2, 3, 4, 5};
    // An odd length leaves the middle element in place; the even length further down has no
    // middle.
    TargetLib::Flip_32f_I(a, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 5.0f - i);
    float b[] = {1, 2, 3, 4};
    TargetLib::Flip_32f(b, b, 4);  // the same array: reversed in place
    EXPECT_EQ(b[0], 4.0f);
    EXPECT_EQ(b[3], 1.0f);
    const double c[] = {1, 2, 3};
    double cd[3];
    TargetLib::Flip_64f(c, cd, 3);
    EXPECT_EQ(cd[0], 3.0);
    Cplx32 z[] = {{1, 1}, {2, 2}};
    Cplx32 zf[2];
    // Reverses the order and negates the imaginary parts, so {2, 2} comes first as {2, -2}.
    TargetLib::ConjFlip_32fc(z, zf, 2);
    EXPECT_EQ(zf[0].re, 2.0f);
    EXPECT_EQ(zf[0].im, -2.0f);
    EXPECT_EQ(zf[1].re, 1.0f);
    EXPECT_EQ(zf[1].im, -1.0f);
    TargetLib::Flip_32fc_I(z, 2);
    EXPECT_EQ(z[0].re, 2.0f);
    Cplx64 w[] = {{1, 0}, {2, 0}, {3, 0}};
    TargetLib::Flip_64fc_I(w, 3);
    EXPECT_EQ(w[0].re, 3.0);
    Cplx64 wc[3];
    // w was already reversed to 3, 2, 1 by the call above, so flipping it again puts 1 first.
    TargetLib::ConjFlip_64fc(w, wc, 3);
    EXPECT_EQ(wc[0].re, 1.0);
    double e[] = {1, 2};
    TargetLib::Flip_64f_I(e, 2);
    EXPECT_EQ(e[0], 2.0);
}

TEST(TargetLibData, SortAndSortIndex) {
    float v[] = {3, 1, 2};
    int idx[3];
    // Sorts v in place and stores in idx[k] the original position of the k-th sorted value: {3, 1,
    // 2} gives the indices {1, 2, 0}.
    TargetLib::SortIndexAscend_32f(v, idx, 3);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], 0);

    float withNaN[] = {2, kNaN, -1, 5};
    // NaN goes to the end in ascending order, and the descending sort below also puts it last, so
    // the ordinary numbers always come first.
    TargetLib::SortAscend_32f(withNaN, 4);
    EXPECT_EQ(withNaN[0], -1.0f);
    EXPECT_EQ(withNaN[2], 5.0f);
    EXPECT_TRUE(std::isnan(withNaN[3]));
    double dn[] = {kNaN, 2, 7};
    TargetLib::SortDescend_64f(dn, 3);
    EXPECT_EQ(dn[0], 7.0);
    EXPECT_TRUE(std::isnan(dn[2]));
    int iv[] = {5, -3, 9};
    TargetLib::SortDescend_32s(iv, 3);
    EXPECT_EQ(iv[0], 9);
    TargetLib::SortAscend_32s(iv, 3);
    EXPECT_EQ(iv[0], -3);

    // A larger shuffle: values sorted, indices a permutation that maps back.
    for (int n : {17, 1000}) {
        std::vector<double> orig(n);
        // 211 is prime and does not divide 7919, so the first 211 values are all different. With n
        // = 17 there are no ties, and with n = 1000 each value occurs four or five times.
        for (int i = 0; i < n; ++i) orig[i] = (i * 7919) % 211 - 100.0;
        for (bool ascend : {true, false}) {
            std::vector<double> s = orig;
            std::vector<int> ix(n);
            if (ascend)
                TargetLib::SortIndexAscend_64f(s.data(), ix.data(), n);
            else
                TargetLib::SortIndexDescend_64f(s.data(), ix.data(), n);
            for (int k = 0; k < n; ++k) {
                // This holds whatever order equal values end up in, so the test does not demand a
                // stable sort.
                EXPECT_EQ(s[k], orig[ix[k]]);
                if (k > 0) {
                    EXPECT_TRUE(ascend ? s[k - 1] <= s[k] : s[k - 1] >= s[k]);
                }
            }
            // The check above would accept one index used twice for equal values. Sorting the
            // indices and expecting 0 ... n - 1 proves that each position occurs exactly once.
            std::vector<int> sorted = ix;
            std::sort(sorted.begin(), sorted.end());
            for (int k = 0; k < n; ++k) EXPECT_EQ(sorted[k], k);
        }
    }
    int iv2[] = {4, 4, 1};
    int ix2[3];
    TargetLib::SortIndexDescend_32s(iv2, ix2, 3);
    EXPECT_EQ(iv2[2], 1);
    // Only the index of the 1 is checked, as the order of the two equal 4s is left open.
    EXPECT_EQ(ix2[2], 2);
    float fd[] = {1, 9, 3};
    int fx[3];
    TargetLib::SortIndexDescend_32f(fd, fx, 3);
    EXPECT_EQ(fx[0], 1);
    int ia[] = {2, 1};
    int iax[2];
    TargetLib::SortIndexAscend_32s(ia, iax, 2);
    EXPECT_EQ(iax[0], 1);
    float fs[] = {2, 1};
    TargetLib::SortDescend_32f(fs, 2);
    EXPECT_EQ(fs[0], 2.0f);
    double ds[] = {2, 1};
    TargetLib::SortAscend_64f(ds, 2);
    EXPECT_EQ(ds[0], 1.0);
}

TEST(TargetLibResample, SampleDownWritesEveryFactorthSampleAndTheNextPhase) {
    float src[10];
    std::iota(src, src + 10, 0.0f);
    const struct {
        int phase;
        float first, second, third;
        int nextPhase;
    } table[] = {{1, 1, 4, 7, 0}, {2, 2, 5, 8, 1}, {0, 0, 3, 6, 2}};
    for (const auto& row : table) {
        float dst[4] = {-1, -1, -1, -1};
        int len = -5, phase = row.phase;
        TargetLib::SampleDown_32f(src, 10, dst, &len, 3, &phase);
        // Phase 0 also keeps sample 9, which makes four outputs; the next would be 12, hence a
        // returned phase of 2.
        const int wantLen = row.phase == 0 ? 4 : 3;
        EXPECT_EQ(len, wantLen);
        EXPECT_EQ(dst[0], row.first);
        EXPECT_EQ(dst[1], row.second);
        EXPECT_EQ(dst[2], row.third);
        EXPECT_EQ(phase, row.phase == 0 ? 2 : row.nextPhase);
    }
}

TEST(TargetLibResample, SampleDownPhaseChainingHasNoSeam) {
    std::vector<double> stream(1000);
    for (int i = 0; i < 1000; ++i) stream[i] = i;
    for (int factor : {2, 3, 7, 64}) {
        std::vector<double> whole;
        for (int i = 0; i < 1000; i += factor) whole.push_back(stream[i]);
        std::vector<double> chained;
        int phase = 0, start = 0;
        // Some blocks are shorter than the factor and may give no output. With factor 64 the first
        // block keeps sample 0 and returns phase 63, the block of 5 keeps nothing and returns 58,
        // and the block of 63 then keeps its index 58, which is stream sample 64.
        const int blocks[] = {1, 5, 63, 2, 100, 333, 17, 479};  // sums to 1000
        for (int b : blocks) {
            std::vector<double> out(b + 1);
            int len = 0;
            // The phase is deliberately not reset between blocks: it alone carries the sampling
            // position across the seam.
            TargetLib::SampleDown_64f(stream.data() + start, b, out.data(), &len, factor, &phase);
            chained.insert(chained.end(), out.begin(), out.begin() + len);
            start += b;
            // The returned phase must stay in 0 ... factor - 1, since the next call refuses any
            // other value.
            EXPECT_GE(phase, 0);
            EXPECT_LT(phase, factor);
        }
        EXPECT_EQ(chained, whole) << "factor " << factor;
    }
}

TEST(TargetLibResample, SampleDownFactorOneRefusalsAndOtherTypes) {
    const Cplx16 iq[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    Cplx16 out[4] = {};
    int len = 0, phase = 0;
    TargetLib::SampleDown_16sc(iq, 4, out, &len, 1, &phase);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(out[3].im, 8);
    phase = 1;
    // Keeps samples 1 and 3; the next would be 5, which is index 1 of the following block of 4.
    TargetLib::SampleDown_16sc(iq, 4, out, &len, 2, &phase);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(out[0].re, 3);
    EXPECT_EQ(out[1].re, 7);
    EXPECT_EQ(phase, 1);

    // Refused: factor below 1, phase outside 0 ... factor - 1, no samples.
    const struct {
        int srcLen, factor, phase;
    } refused[] = {{4, 0, 0}, {4, 2, 2}, {4, 2, -1}, {0, 2, 0}, {-3, 2, 0}, {4, 1, 1}};
    for (const auto& r : refused) {
        short s[] = {1, 2, 3, 4};
        short d[4] = {9, 9, 9, 9};
        // The length starts at a marker value because a refused call must leave the length, the
        // phase and the output as they were; a caller cannot rely on the length being set to 0.
        int l = 77, p = r.phase;
        TargetLib::SampleDown_16s(s, r.srcLen, d, &l, r.factor, &p);
        EXPECT_EQ(l, 77);
        EXPECT_EQ(p, r.phase);
        EXPECT_EQ(d[0], 9);
    }
    const Cplx32 c[] = {{1, 1}, {2, 2}, {3, 3}};
    Cplx32 cd[2];
    int cl = 0, cp = 0;
    TargetLib::SampleDown_32fc(c, 3, cd, &cl, 2, &cp);
    EXPECT_EQ(cl, 2);
    EXPECT_EQ(cd[1].re, 3.0f);
    EXPECT_EQ(cp, 1);
    const Cplx64 c64[] = {{1, 1}, {2, 2}};
    Cplx64 c64d[1];
    cl = 0, cp = 1;
    TargetLib::SampleDown_64fc(c64, 2, c64d, &cl, 2, &cp);
    EXPECT_EQ(c64d[0].re, 2.0);
}

TEST(TargetLibResample, SampleUpInsertsZeros) {
    const float src[] = {1, 2};
    float dst[6] = {9, 9, 9, 9, 9, 9};
    int len = 0, phase = 1;
    // Source sample i goes to position i * factor + phase and all other positions become 0, so 1
    // lands at 1 and 2 at 4. The phase comes back unchanged because every input fills a complete
    // group of three.
    TargetLib::SampleUp_32f(src, 2, dst, &len, 3, &phase);
    const float want[] = {0, 1, 0, 0, 2, 0};
    EXPECT_EQ(len, 6);
    EXPECT_EQ(phase, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], want[i]);
    const Cplx32 c[] = {{1, -1}};
    Cplx32 cd[2];
    phase = 0;
    TargetLib::SampleUp_32fc(c, 1, cd, &len, 2, &phase);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(cd[0].im, -1.0f);
    EXPECT_EQ(cd[1].re, 0.0f);
    double d[2];
    const double ds[] = {4.0, 5.0};
    // With factor 1 and the phase still 0 from the call above, this is a plain copy.
    TargetLib::SampleUp_64f(ds, 2, d, &len, 1, &phase);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(d[1], 5.0);
    phase = 3;
    // Cleared because the previous call left 2 here, and the check needs to see that the refused
    // call does not set it.
    len = 0;
    Cplx64 c64[4];
    const Cplx64 c64s[] = {{1, 1}};
    TargetLib::SampleUp_64fc(c64s, 1, c64, &len, 3, &phase);  // phase out of range
    EXPECT_EQ(len, 0);
    // An output longer than an int can count is refused, not wrapped.
    std::vector<float> many(1 << 20, 1.0f);
    float guard[1] = {9};
    phase = 0;
    // 2^20 * 4096 is 2^32, which would wrap to 0 in 32 bits. The one-element guard array shows
    // that nothing is written.
    TargetLib::SampleUp_32f(many.data(), 1 << 20, guard, &len, 4096, &phase);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(guard[0], 9.0f);
}

TEST(TargetLibData, RefusedLengthsLeaveDestinationsUntouched) {
    const float src[] = {1, 2};
    // Both zero and a negative length must be refused; a negative one converted to an unsigned
    // size would become huge.
    for (int n : {0, -1}) {
        float f[] = {7, 7};
        short s[] = {7, 7};
        Cplx32 c[] = {{7, 7}};
        int i[] = {7};
        TargetLib::Copy_32f(src, f, n);
        TargetLib::Set_32f(1.0f, f, n);
        TargetLib::Convert_32f16s(src, s, n, TargetLib::ConvertRoundNearest, 0);
        TargetLib::Convert_32f16s(src, s, n);
        TargetLib::Zero_32fc(c, n);
        TargetLib::Flip_32f_I(f, n);
        TargetLib::SortAscend_32f(f, n);
        TargetLib::SortIndexAscend_32f(f, i, n);
        TargetLib::RealToCplx_32f(src, src, c, n);
        const Cplx16 pair[] = {{1, 2}};
        // f and f + 1 serve as the two outputs, so an unwanted write of the real part would show
        // in f[0].
        TargetLib::CplxToReal_16sc32f(pair, f, f + 1, n);
        EXPECT_EQ(f[0], 7.0f);
        EXPECT_EQ(s[0], 7);
        EXPECT_EQ(c[0].re, 7.0f);
        EXPECT_EQ(i[0], 7);
    }
    float f[] = {7};
    // Here the length is valid and the null source alone must cause the refusal.
    TargetLib::Copy_32f(nullptr, f, 1);
    // The length of 0 is essential: f has room for one float, while a Cplx32 holds two.
    TargetLib::RealToCplx_32f(nullptr, nullptr, reinterpret_cast<Cplx32*>(f), 0);
    float g[] = {7};
    TargetLib::CplxToReal_16sc32f(nullptr, f, g, 1);
    EXPECT_EQ(f[0], 7.0f);
    EXPECT_EQ(g[0], 7.0f);
}

}  // namespace DSPL
