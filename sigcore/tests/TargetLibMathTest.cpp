// Elementary functions and reductions: the special values of each member, the
// logarithms' accuracy, and every reduction against a double-precision (or
// exact) oracle within a stated error bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "sigcore/infra/KernelSupport.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibFIR.h"
#include "sigcore/infra/TargetLibLog.h"
#include "sigcore/tests/PrimitiveTestSupport.h"

namespace DSPL {
using SigCoreTest::RandomFloats;
using SigCoreTest::TestLengths;
using SigCoreTest::UlpError;

namespace {
using SigCoreTest::kInf;
constexpr double kEps32 = 0x1p-24;  // unit roundoff of float
constexpr double kEps64 = 0x1p-53;

// The same float, or both NaN.
bool SameFloat(float a, float b) {
    // Comparing the bits tells +0 from -0, which the operator == would treat as equal. NaNs count
    // as the same whatever their payload, because the kernels are not held to a particular one.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Whether the logarithms run on a code path with fused multiply-adds.
bool FusedLogPath() { return SIGCORE_DISPATCH && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// Complex values of every kind the magnitude kernels meet: ordinary ones,
// zeros, parts whose squares underflow to subnormals or to zero, parts whose
// squares overflow, infinities and NaNs, in a repeating pattern.
std::vector<Cplx32> MixedComplex(int n, unsigned seed) {
    // The seeded generator makes the sequence repeatable, so a failing index can be reproduced.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    const Cplx32 special[] = {{0.0f, 0.0f},   {-0.0f, 0.0f},  {1e-20f, 3e-21f}, {1e-30f, 0.0f}, {-2e-19f, 1e-19f},
                              {3e19f, 0.0f},  {kInf, 0.0f},   {1.0f, -kInf},    {std::nanf(""), 1.0f},
                              {1.0f, std::nanf("")}};
    std::vector<Cplx32> z(static_cast<std::size_t>(n));
    // Every 13th element from index 5 on is a special value: index 5 takes the first, 18 the
    // second and 122 the tenth, after which the list starts again at 135. The step 13 is odd, so
    // the special values move through all lanes of a vector instead of staying in one.
    for (int i = 0; i < n; ++i) z[static_cast<std::size_t>(i)] = i % 13 == 5 ? special[(i / 13) % 10] : Cplx32{u(rng), u(rng)};
    return z;
}

// Error bound of a sum of n terms accumulated in lanes of one precision: each
// lane adds about n / lanes terms, then the lanes are added pairwise.
double LaneSumBound(int n, int lanes, double unitRoundoff, double sumOfMagnitudes) {
    // Counts the roundings a term can pass through. For n = 100 in 16 lanes that is 100 / 16 = 6
    // additions in the lane, 1 for the partial block, log2(16) = 4 for joining the lanes and 1
    // spare, so 12 unit roundoffs of the sum of magnitudes.
    const double k = n / lanes + 1 + std::log2(static_cast<double>(lanes)) + 1;
    return k * unitRoundoff * sumOfMagnitudes;
}
}  // namespace

TEST(TargetLibMath, MagnitudesPowersAndRoots) {
    const float s[] = {4, -1};
    float r[2];
    TargetLib::Sqrt_32f(s, r, 2);
    EXPECT_EQ(r[0], 2.0f);
    EXPECT_TRUE(std::isnan(r[1]));
    const Cplx32 neg[] = {{-4, 0}, {3, 4}};
    Cplx32 cr[2];
    // The principal root is expected: the root of -4 is 2i with a real part of exactly 0, and the
    // root of 3 + 4i is 2 + i.
    TargetLib::Sqrt_32fc(neg, cr, 2);
    EXPECT_EQ(cr[0].re, 0.0f);
    EXPECT_EQ(cr[0].im, 2.0f);
    EXPECT_NEAR(cr[1].re, 2.0f, 1e-6);
    EXPECT_NEAR(cr[1].im, 1.0f, 1e-6);
    const Cplx32 z[] = {{1, 2}, {3, 4}};
    Cplx32 sq[2];
    // (1 + 2i) squared is 1 - 4 + 4i, that is -3 + 4i; taking the square of the magnitude instead
    // would give 5.
    TargetLib::Sqr_32fc(z, sq, 2);
    EXPECT_EQ(sq[0].re, -3.0f);
    EXPECT_EQ(sq[0].im, 4.0f);
    float ms[2], m[2];
    TargetLib::MagSqr_32fc(z, ms, 2);
    TargetLib::Mag_32fc(z, m, 2);
    EXPECT_EQ(ms[1], 25.0f);
    EXPECT_EQ(m[1], 5.0f);
    const float re[] = {3, -5}, im[] = {4, 12};
    float mm[2];
    TargetLib::Mag_32f(re, im, mm, 2);
    EXPECT_EQ(mm[1], 13.0f);
    const int ai[] = {INT_MIN, -5, 7};
    int ao[3];
    // The magnitude of INT_MIN has no int representation, so the result saturates at INT_MAX
    // instead of staying negative.
    TargetLib::Abs_32s(ai, ao, 3);
    EXPECT_EQ(ao[0], INT_MAX);
    EXPECT_EQ(ao[1], 5);
    double d[] = {-2.0, 3.0};
    // The in-place calls build on each other: -2, 3 becomes 2, 3, then 4, 9, then 2, 3 again. A
    // wrong step therefore also shows in the checks after it.
    TargetLib::Abs_64f_I(d, 2);
    EXPECT_EQ(d[0], 2.0);
    TargetLib::Sqr_64f_I(d, 2);
    EXPECT_EQ(d[1], 9.0);
    TargetLib::Sqrt_64f_I(d, 2);
    EXPECT_EQ(d[0], 2.0);
    Cplx64 z64[] = {{-4, 0}};
    // The root of -4 + 0i is stored as 0 + 2i, and squaring that in place has to lead back to -4.
    TargetLib::Sqrt_64fc_I(z64, 1);
    EXPECT_EQ(z64[0].im, 2.0);
    TargetLib::Sqr_64fc_I(z64, 1);
    EXPECT_EQ(z64[0].re, -4.0);
    const Cplx64 w[] = {{6, 8}};
    double wm[1], wms[1];
    TargetLib::Mag_64fc(w, wm, 1);
    TargetLib::MagSqr_64fc(w, wms, 1);
    EXPECT_EQ(wm[0], 10.0);
    EXPECT_EQ(wms[0], 100.0);
    // Magnitude on every length against a double oracle: one sqrt of a sum of
    // two rounded squares is within 2 units in the last place.
    for (int n : TestLengths()) {
        const auto p = RandomFloats(2 * n, -1000.0f, 1000.0f, 21);
        std::vector<Cplx32> c(n);
        for (int i = 0; i < n; ++i) c[i] = {p[2 * i], p[2 * i + 1]};
        std::vector<float> out(n);
        TargetLib::Mag_32fc(c.data(), out.data(), n);
        for (int i = 0; i < n; ++i) EXPECT_LE(UlpError(out[i], std::hypot<double>(c[i].re, c[i].im)), 2.0);
    }
}

// The complex magnitude kernels give the IEEE sum of the two rounded squares
// (and its correctly rounded root) on every length, so the vector body and
// the tail agree with the plain formula bit for bit, also for overflow,
// underflow, infinities and NaNs.
TEST(TargetLibMath, ComplexMagnitudesAreTheRoundedSumOfTheRoundedSquares) {
    for (int n : TestLengths()) {
        // The second start shifts the input by one complex value, so the vector loop also begins
        // at another memory alignment while the special values fall into other lanes.
        for (int start : {0, 1}) {
            const std::vector<Cplx32> all = MixedComplex(n + start, 3 + static_cast<unsigned>(n));
            const Cplx32* z = all.data() + start;
            std::vector<float> sq(static_cast<std::size_t>(n)), mag(static_cast<std::size_t>(n));
            TargetLib::MagSqr_32fc(z, sq.data(), n);
            TargetLib::Mag_32fc(z, mag.data(), n);
            for (int i = 0; i < n; ++i) {
                volatile float re2 = z[i].re * z[i].re;  // rounded apart: no fused multiply-add
                volatile float im2 = z[i].im * z[i].im;
                const float p = re2 + im2;
                EXPECT_TRUE(SameFloat(sq[static_cast<std::size_t>(i)], p)) << n << " " << i;
                // The reference is the root of the float sum, not a scaled hypotenuse. A part of
                // 3e19 squares to 9e38, beyond the float range, so both results must be infinite
                // although the true magnitude would fit; a part of 1e-20 squares to a subnormal
                // and loses digits in the same way.
                EXPECT_TRUE(SameFloat(mag[static_cast<std::size_t>(i)], std::sqrt(p))) << n << " " << i;
            }
        }
    }
}

TEST(TargetLibMath, TranscendentalSpecialValues) {
    const float y[] = {1}, x[] = {-1};
    float a[1];
    // The first argument is y and the second x. The point x = -1, y = 1 lies in the second
    // quadrant, so the angle is 3*pi/4; exchanged arguments would give -pi/4.
    TargetLib::Atan2_32f(y, x, a, 1);
    EXPECT_NEAR(a[0], 3 * std::numbers::pi / 4, 1e-6);
    const double l[] = {100, 0, -1};
    double lo[3];
    TargetLib::Log10_64f(l, lo, 3);
    EXPECT_EQ(lo[0], 2.0);
    EXPECT_EQ(lo[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(lo[2]));
    const float p[] = {0, 1, -1};
    float po[3];
    TargetLib::Pow10_32f(p, po, 3);
    EXPECT_EQ(po[0], 1.0f);
    EXPECT_EQ(po[1], 10.0f);
    EXPECT_NEAR(po[2], 0.1f, 1e-8);
    float same[] = {0, 1, -1};
    // In place, the fill overwrites the exponents before they are read, so each element becomes 10
    // to the power 10 whatever it held. Callers who need the powers of their data must pass a
    // separate destination.
    TargetLib::Pow10_32f(same, same, 3);  // the destination is filled with 10 first
    for (float v : same) EXPECT_EQ(v, 1e10f);
    double same64[] = {2};
    TargetLib::Pow10_64f(same64, same64, 1);
    EXPECT_EQ(same64[0], 1e10);
    const double e1[] = {-1000};
    double eo[2];
    // For a single element a result below the smallest normal double is replaced by that number,
    // 2.2250738585072014e-308. The same argument in a call with two elements, further down,
    // underflows to plain zero.
    TargetLib::Exp_64f(e1, eo, 1);
    EXPECT_EQ(eo[0], 2.2250738585072014e-308);
    const double e2[] = {-1000, 0};
    TargetLib::Exp_64f(e2, eo, 2);
    EXPECT_EQ(eo[0], 0.0);
    EXPECT_EQ(eo[1], 1.0);
    const double e3[] = {-720};  // subnormal result, single element: patched too
    // exp(-720) is about 2e-313, a subnormal but not zero, so the replacement covers the whole
    // range below DBL_MIN and not just results that vanish.
    TargetLib::Exp_64f(e3, eo, 1);
    EXPECT_EQ(eo[0], DBL_MIN);
    const float ex[] = {-1000};
    float exo[1];
    TargetLib::Exp_32f(ex, exo, 1);
    EXPECT_EQ(exo[0], 0.0f);  // no such rule for the float form
    const float t[] = {0.5f};
    float c[1], s[1], at[1], er[1];
    TargetLib::Cos_32f(t, c, 1);
    TargetLib::Sin_32f(t, s, 1);
    TargetLib::Atan_32f(t, at, 1);
    TargetLib::Erf_32f(t, er, 1);
    EXPECT_NEAR(c[0], std::cos(0.5), 1e-7);
    EXPECT_NEAR(s[0], std::sin(0.5), 1e-7);
    EXPECT_NEAR(at[0], std::atan(0.5), 1e-7);
    EXPECT_NEAR(er[0], std::erf(0.5), 1e-7);
    Cplx32 ej[1];
    // The combined form has to give the same bits as the separate cosine and sine calls, so code
    // can switch between them without changing results.
    TargetLib::Expj_32f(t, ej, 1);
    EXPECT_EQ(ej[0].re, c[0]);
    EXPECT_EQ(ej[0].im, s[0]);
    const double td[] = {1.0};
    Cplx64 ejd[1];
    TargetLib::Expj_64f(td, ejd, 1);
    EXPECT_EQ(ejd[0].im, std::sin(1.0));
    const float b[] = {2, 9}, ee[] = {10, 0.5f};
    float pw[2], px[2];
    // The first form takes one exponent per element (2 to the 10th is 1024, 9 to the 0.5 is 3),
    // the second one exponent for the whole array (9 cubed is 729).
    TargetLib::Pow_32f(b, ee, pw, 2);
    TargetLib::Powx_32f(b, 3.0f, px, 2);
    EXPECT_EQ(pw[0], 1024.0f);
    EXPECT_EQ(pw[1], 3.0f);
    EXPECT_EQ(px[1], 729.0f);
    const double bd[] = {2};
    double pxd[1];
    TargetLib::Powx_64f(bd, -1.0, pxd, 1);
    EXPECT_EQ(pxd[0], 0.5);
    const double lnd[] = {std::numbers::e};
    double lno[1];
    TargetLib::Ln_64f(lnd, lno, 1);
    EXPECT_EQ(lno[0], 1.0);
}

TEST(TargetLibLog, SpecialArguments) {
    // The order matters, as the checks below go by index: 0 to 5 are zeros, negatives, infinities
    // and NaN, 6 and 7 have exact logarithms, and 8 to 11 are the subnormal and extreme normal
    // values measured in the loop.
    const float x[] = {0.0f, -0.0f, -1.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 1.0f, 10.0f,
                       1e-40f, FLT_MIN, FLT_MAX, 0x1p-149f};
    float l10[12], ln[12];
    TargetLib::Log10_32f(x, l10, 12);
    TargetLib::Ln_32f(x, ln, 12);
    EXPECT_EQ(l10[0], -kInf);
    // Negative zero counts as zero and gives minus infinity; a test of the sign bit alone would
    // wrongly turn it into NaN.
    EXPECT_EQ(l10[1], -kInf);
    EXPECT_TRUE(std::isnan(l10[2]));
    EXPECT_EQ(l10[3], kInf);
    EXPECT_TRUE(std::isnan(l10[4]));
    EXPECT_TRUE(std::isnan(l10[5]));
    EXPECT_EQ(l10[6], 0.0f);
    EXPECT_EQ(l10[7], 1.0f);
    EXPECT_EQ(ln[0], -kInf);
    EXPECT_TRUE(std::isnan(ln[2]));
    EXPECT_EQ(ln[3], kInf);
    EXPECT_EQ(ln[6], 0.0f);
    for (int i = 8; i < 12; ++i) {  // subnormal and extreme normal arguments
        EXPECT_LE(UlpError(l10[i], std::log10(static_cast<double>(x[i]))), 3.0) << x[i];
        EXPECT_LE(UlpError(ln[i], std::log(static_cast<double>(x[i]))), 3.0) << x[i];
    }
}

// Every float in [1/4, 4) and a log-uniform sample of the whole positive
// range against the double-precision logarithm: within 2 units in the last
// place on the code paths with fused multiply-adds (x86-64-v3 and v4), within
// 3 on the baseline path.
TEST(TargetLibLog, AccuracyAgainstDoublePrecision) {
    // The bound follows the path the processor selects: without fused multiply-adds the
    // intermediate products are rounded once more.
    const double bound = FusedLogPath() ? 2.0 : 3.0;
    std::vector<float> x;
    // Four octaves of 2^23 floats each, about 33.5 million arguments. The interval surrounds 1,
    // where the logarithm passes through zero and a small absolute error becomes large in units of
    // the last place.
    for (float v = 0.25f; v < 4.0f; v = std::nextafter(v, kInf)) x.push_back(v);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> e(-149.0, 128.0);
    // Uniform exponents give each octave the same share of samples, subnormals included, whereas
    // uniform values would almost all lie in the top few octaves.
    for (int i = 0; i < 200000; ++i) x.push_back(static_cast<float>(std::exp2(e(rng))));
    // An exponent close to 128 can round to infinity in the conversion to float. Such values have
    // no finite reference, and the negated comparison would remove a NaN as well.
    x.erase(std::remove_if(x.begin(), x.end(), [](float v) { return !(v > 0.0f) || std::isinf(v); }), x.end());
    const int n = static_cast<int>(x.size());
    std::vector<float> l10(n), ln(n);
    TargetLib::Log10_32f(x.data(), l10.data(), n);
    TargetLib::Ln_32f(x.data(), ln.data(), n);
    double worst10 = 0, worstLn = 0;
    for (int i = 0; i < n; ++i) {
        worst10 = std::max(worst10, UlpError(l10[i], std::log10(static_cast<double>(x[i]))));
        worstLn = std::max(worstLn, UlpError(ln[i], std::log(static_cast<double>(x[i]))));
    }
    // The worst errors go into the test report even when the test passes, so a loss of accuracy
    // within the bound can still be seen.
    RecordProperty("worstLog10Ulp", std::to_string(worst10));
    RecordProperty("worstLnUlp", std::to_string(worstLn));
    EXPECT_LE(worst10, bound);
    EXPECT_LE(worstLn, bound);
}

TEST(TargetLibLog, InPlaceGivesTheSameAsOutOfPlace) {
    // Longer than one internal block, with irregular arguments in both blocks.
    std::vector<float> x = RandomFloats(2500, 1e-3f, 1e3f, 8);
    // One zero, one negative and one subnormal argument, far apart, so that the special handling
    // is needed more than once in the call. In place, it must still know the original argument
    // after results have been written.
    x[3] = 0.0f;
    x[1500] = -2.0f;
    x[2400] = 1e-42f;
    std::vector<float> out(x.size());
    TargetLib::Log10_32f(x.data(), out.data(), 2500);
    std::vector<float> io = x;
    TargetLib::Log10_32f(io.data(), io.data(), 2500);
    for (int i = 0; i < 2500; ++i) {
        // NaN never compares equal to itself, so these positions need a check of their own.
        if (std::isnan(out[i]))
            EXPECT_TRUE(std::isnan(io[i]));
        else
            EXPECT_EQ(io[i], out[i]) << i;
    }
    EXPECT_EQ(io[3], -kInf);
    EXPECT_TRUE(std::isnan(io[1500]));
    // 1e-42f is a subnormal with few significant bits left. Its stored value can be off by about
    // 0.07 percent, which moves the logarithm by up to 3e-4, hence the wide tolerance.
    EXPECT_NEAR(io[2400], -42.0f, 1e-3);
    std::vector<float> ln = x;
    TargetLib::Ln_32f(ln.data(), ln.data(), 2500);
    EXPECT_EQ(ln[3], -kInf);
}

// The guarded logarithm is the three steps +guard, Log10_32f and the factor,
// bit for bit, out of place and in place, over more than one internal block
// and with every kind of irregular argument.
TEST(TargetLibLog, GuardedLog10IsItsThreeStepsBitForBit) {
    std::vector<float> x = RandomFloats(2500, 1e-3f, 1e3f, 4);
    const float irregular[] = {0.0f, -0.0f, -2.0f, 1e-42f, 1e-39f, FLT_MIN, kInf, -kInf, std::nanf(""), FLT_MAX};
    // Each irregular value is placed once in the front part and once from index 1100 on. The steps
    // 97 and 131 are odd, so neighbouring special values land in different vector lanes.
    for (int i = 0; i < 10; ++i) {
        x[static_cast<std::size_t>(3 + 97 * i)] = irregular[i];
        x[static_cast<std::size_t>(1100 + 131 * i)] = irregular[i];
    }
    // Runs of repeated irregular arguments (the patch reuses its last result).
    for (int i = 2200; i < 2400; ++i) x[static_cast<std::size_t>(i)] = i < 2300 ? 0.0f : (i % 3 == 0 ? 1e-42f : -0.0f);
    for (int n : {1, 7, 8, 9, 1000, 2500}) {
        for (float factor : {20.0f, 10.0f, 1.0f, -3.5f}) {
            std::vector<float> steps(x.begin(), x.begin() + n);
            // The guard 1e-40f is itself subnormal. It turns a zero into a finite logarithm of -40
            // and disappears in rounding for ordinary values. If subnormals were flushed to zero,
            // the sum would be 0 and the result minus infinity.
            TargetLib::AddC_32f_I(1e-40f, steps.data(), n);
            TargetLib::Log10_32f(steps.data(), steps.data(), n);
            TargetLib::MulC_32f_I(factor, steps.data(), n);
            std::vector<float> out(static_cast<std::size_t>(n));
            // Each of the three steps rounds once, so the combined kernel must round at the same
            // places. Folding the factor into the logarithm would be a little more accurate but
            // would change bits.
            TargetLibLog::GuardedLog10_32f(factor, x.data(), out.data(), n);
            std::vector<float> io(x.begin(), x.begin() + n);
            TargetLibLog::GuardedLog10_32f(factor, io.data(), io.data(), n);
            for (int i = 0; i < n; ++i) {
                const auto at = static_cast<std::size_t>(i);
                EXPECT_TRUE(SameFloat(out[at], steps[at])) << n << " " << factor << " " << i << " " << x[at];
                EXPECT_TRUE(SameFloat(io[at], steps[at])) << n << " " << factor << " " << i;
            }
        }
    }
    float zero[] = {0.0f};
    TargetLibLog::GuardedLog10_32f(20.0f, zero, zero, 1);
    EXPECT_NEAR(zero[0], 20.0 * std::log10(static_cast<double>(1e-40f)), 1e-3);  // about -800
}

// Where the squared magnitude is a normal float the dBV kernel is 10 log10 of
// it, within the logarithm's bound (2 units in the last place with fused
// multiply-adds, 3 without): squares covering [1/4, 4) finely and the whole
// normal range of squares.
TEST(TargetLibLog, MagdBVIsTenLog10OfTheSquaredMagnitude) {
    std::vector<Cplx32> z;
    // With a zero imaginary part the square of a runs over [1/4, 4), which includes the sensitive
    // region around a squared magnitude of 1, where the level is close to 0 dB.
    for (float a = 0.5f; a < 2.0f; a = std::nextafter(a, kInf)) z.push_back({a, 0.0f});
    std::mt19937 rng(6);
    // Magnitudes from 2^-62.5 to 2^63.5 have squares from 2^-125 to 2^127, just inside the normal
    // float range of 2^-126 to 2^128.
    std::uniform_real_distribution<double> e(-62.5, 63.5), phase(0.0, 2.0 * std::numbers::pi);
    for (int i = 0; i < 200000; ++i) {
        const double m = std::exp2(e(rng)), t = phase(rng);
        z.push_back({static_cast<float>(m * std::cos(t)), static_cast<float>(m * std::sin(t))});
    }
    const int n = static_cast<int>(z.size());
    std::vector<float> p(static_cast<std::size_t>(n)), db(static_cast<std::size_t>(n));
    TargetLib::MagSqr_32fc(z.data(), p.data(), n);
    TargetLibLog::MagdBV_32fc(z.data(), db.data(), n);
    double worst = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // skipped too.
        if (!(p[i] >= FLT_MIN && p[i] <= FLT_MAX)) continue;
        // The reference starts from the rounded square that MagSqr_32fc returns, not from the
        // exact magnitude. The error measured is therefore that of the logarithm alone, without
        // the rounding of the square.
        worst = std::max(worst, UlpError(db[i], 10.0 * std::log10(static_cast<double>(p[i]))));
    }
    RecordProperty("worstMagdBVUlp", std::to_string(worst));
    EXPECT_LE(worst, FusedLogPath() ? 2.0 : 3.0);
}

// Where the square is zero, subnormal, infinite or NaN the kernel gives the
// magnitude path's value, 20 log10(Mag_32fc + guard) with its bits (zero: the
// guard's -800 dB); elsewhere it agrees with that path to float accuracy.
// Lengths around the kernel's block of 256 values and its vector tails.
TEST(TargetLibLog, MagdBVTakesTheMagnitudePathOutsideTheNormalSquares) {
    for (int n : {1, 7, 8, 9, 255, 256, 257, 1037}) {
        const std::vector<Cplx32> z = MixedComplex(n, 11 + static_cast<unsigned>(n));
        std::vector<float> db(static_cast<std::size_t>(n)), mag(static_cast<std::size_t>(n)), p(db.size());
        TargetLibLog::MagdBV_32fc(z.data(), db.data(), n);
        TargetLib::Mag_32fc(z.data(), mag.data(), n);
        TargetLib::MagSqr_32fc(z.data(), p.data(), n);
        std::vector<float> path(mag);
        TargetLibLog::GuardedLog10_32f(20.0f, path.data(), path.data(), n);
        for (std::size_t i = 0; i < db.size(); ++i) {
            // For normal squares 10 log10 of the square and 20 log10 of the magnitude round
            // differently, so only closeness is asked for. The tolerance is relative above 1 dB
            // and absolute below it, as the level may be near zero. For all other squares the
            // kernel takes the same route as the reference, so the bits must match.
            if (p[i] >= FLT_MIN && p[i] <= FLT_MAX)
                EXPECT_NEAR(db[i], path[i], 2e-6 * std::max(1.0f, std::fabs(path[i]))) << n << " " << i;
            else
                EXPECT_TRUE(SameFloat(db[i], path[i])) << n << " " << i << " " << z[i].re << " " << z[i].im;
        }
    }
    // A block of zeros with a few subnormal squares: every value from the
    // magnitude path.
    std::vector<Cplx32> zeros(600, Cplx32{0.0f, -0.0f});
    // The squares are 1e-40 for odd and 9e-42 for even indices, both subnormal. Starting at 250 in
    // steps of 7, they appear on both sides of the border at 256 and in changing lanes, among
    // zeros that need the same treatment.
    for (int i = 250; i < 600; i += 7) zeros[static_cast<std::size_t>(i)] = {i % 2 ? 1e-20f : 3e-21f, 0.0f};
    const int nz = static_cast<int>(zeros.size());
    std::vector<float> db(zeros.size()), path(zeros.size());
    TargetLibLog::MagdBV_32fc(zeros.data(), db.data(), nz);
    TargetLib::Mag_32fc(zeros.data(), path.data(), nz);
    TargetLibLog::GuardedLog10_32f(20.0f, path.data(), path.data(), nz);
    for (std::size_t i = 0; i < db.size(); ++i) EXPECT_TRUE(SameFloat(db[i], path[i])) << i;
    EXPECT_NEAR(db[0], 20.0 * std::log10(static_cast<double>(1e-40f)), 1e-3);
}

// Every code path the processor has: the accuracy bound of its kind (2 units
// in the last place with fused multiply-adds, 3 without) for log10, ln and
// the dBV kernel over [1/2, 2) and a sample of the whole range, and the
// kernels of one path consistent bit for bit (the guarded logarithm with
// its three steps, the dBV kernel's magnitude path with GuardedLog10_32f).
TEST(TargetLibLog, EveryCodePathKeepsItsBoundAndItsKernelsAgree) {
    std::vector<float> x;
    for (float v = 0.5f; v < 2.0f; v = std::nextafter(v, kInf)) x.push_back(v);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> e(-149.0, 128.0);
    for (int i = 0; i < 100000; ++i) x.push_back(static_cast<float>(std::exp2(e(rng))));
    x.erase(std::remove_if(x.begin(), x.end(), [](float v) { return !(v > 0.0f) || std::isinf(v); }), x.end());
    const float irregular[] = {0.0f, -0.0f, -2.0f, 1e-42f, kInf, std::nanf("")};
    std::vector<float> mixed = RandomFloats(3000, 1e-3f, 1e3f, 12);
    // Six irregular arguments spread over indices 5 to 2010, among ordinary values, for the
    // comparison of the guarded logarithm with its steps.
    for (int i = 0; i < 6; ++i) mixed[static_cast<std::size_t>(5 + 401 * i)] = irregular[i];
    const std::vector<Cplx32> z = MixedComplex(1037, 21);
    const int n = static_cast<int>(x.size()), m = static_cast<int>(mixed.size()), nz = static_cast<int>(z.size());
    for (int path : {TargetLibFIR::PathAvx512, TargetLibFIR::PathAvx2, TargetLibFIR::PathBaseline}) {
        // The call returns the path now in force. If that is not the requested one, the processor
        // lacks it, and running the body would only test another path a second time.
        if (TargetLibFIR::LimitCodePath(path) != path) continue;  // not on this processor
        SCOPED_TRACE(testing::Message() << "path " << path);
        const double bound = path == TargetLibFIR::PathBaseline ? 3.0 : 2.0;
        std::vector<float> l10(x.size()), ln(x.size());
        TargetLib::Log10_32f(x.data(), l10.data(), n);
        TargetLib::Ln_32f(x.data(), ln.data(), n);
        double worst10 = 0, worstLn = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The accuracy is measured again on each path, because each has its own vector width
            // and its own rounding. The reference does not depend on the path setting.
            worst10 = std::max(worst10, UlpError(l10[i], std::log10(static_cast<double>(x[i]))));
            worstLn = std::max(worstLn, UlpError(ln[i], std::log(static_cast<double>(x[i]))));
        }
        RecordProperty("worstLog10UlpPath" + std::to_string(path), std::to_string(worst10));
        RecordProperty("worstLnUlpPath" + std::to_string(path), std::to_string(worstLn));
        EXPECT_LE(worst10, bound);
        EXPECT_LE(worstLn, bound);

        // All three steps and the combined kernel run under the same path limit. Agreement is
        // asked for within one path only, since paths with and without fused multiply-adds may
        // differ in the last bits.
        std::vector<float> steps(mixed), guarded(mixed.size());
        TargetLib::AddC_32f_I(1e-40f, steps.data(), m);
        TargetLib::Log10_32f(steps.data(), steps.data(), m);
        TargetLib::MulC_32f_I(20.0f, steps.data(), m);
        TargetLibLog::GuardedLog10_32f(20.0f, mixed.data(), guarded.data(), m);
        for (std::size_t i = 0; i < mixed.size(); ++i) ASSERT_TRUE(SameFloat(guarded[i], steps[i])) << i;

        std::vector<float> db(z.size()), viaMag(z.size()), p(z.size());
        TargetLibLog::MagdBV_32fc(z.data(), db.data(), nz);
        TargetLib::Mag_32fc(z.data(), viaMag.data(), nz);
        TargetLib::MagSqr_32fc(z.data(), p.data(), nz);
        TargetLibLog::GuardedLog10_32f(20.0f, viaMag.data(), viaMag.data(), nz);
        for (std::size_t i = 0; i < z.size(); ++i) {
            if (p[i] >= FLT_MIN && p[i] <= FLT_MAX) {
                ASSERT_LE(UlpError(db[i], 10.0 * std::log10(static_cast<double>(p[i]))), bound) << i;
            } else {
                ASSERT_TRUE(SameFloat(db[i], viaMag[i])) << i;
            }
        }
    }
    // The limit is state that outlasts the test. The loop ends with the baseline path, so the
    // limit is raised to the widest path again for the tests that follow.
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

// The float to 16-bit conversions give the same values on every path:
// rounding to nearest (halves to even) and toward zero, saturation, NaN at
// the maximum, scale factors, lengths with vector tails.
TEST(TargetLibData, Convert32f16sIsTheSameOnEveryCodePath) {
    std::vector<float> x = RandomFloats(1037, -40000.0f, 40000.0f, 3);
    const float special[] = {0.5f,      1.5f, 2.5f,  -0.5f, -1.5f, -2.5f,         32767.4f, 32767.6f,
                             -32768.6f, 1e9f, -1e9f, kInf,  -kInf, std::nanf(""), -0.0f,    0.49999997f};
    // The special values sit 7 apart, at indices 0 to 105, so they reach different lanes; in the
    // short lengths some of them fall into the scalar tail.
    for (int i = 0; i < 16; ++i) x[static_cast<std::size_t>(7 * i)] = special[i];
    const int n = static_cast<int>(x.size());
    // The expected values, element by element.
    auto expect = [](float v, bool nearest) -> short {
        // NaN has to be handled first: it fails both range comparisons and would reach the
        // conversion to short, which is undefined for it.
        if (std::isnan(v)) return 32767;
        if (v >= 32767.0f) return 32767;
        if (v <= -32768.0f) return -32768;
        // nearbyint follows the default rounding mode, so 0.5 gives 0 while 1.5 and 2.5 both give
        // 2. The argument 0.49999997 must give 0; adding 0.5 in float and truncating would round
        // the sum up to 1.
        return static_cast<short>(nearest ? std::nearbyint(v) : std::trunc(v));
    };
    for (int path : {TargetLibFIR::PathAvx512, TargetLibFIR::PathAvx2, TargetLibFIR::PathBaseline}) {
        if (TargetLibFIR::LimitCodePath(path) != path) continue;
        SCOPED_TRACE(testing::Message() << "path " << path);
        for (int len : {1, 7, 15, 16, 17, 33, n}) {
            std::vector<short> plain(static_cast<std::size_t>(len)), nearest(plain.size()), zero(plain.size()),
                scaled(plain.size());
            // The short form without a mode truncates, so it must agree with the explicit rounding
            // toward zero at scale 0.
            TargetLib::Convert_32f16s(x.data(), plain.data(), len);
            TargetLib::Convert_32f16s(x.data(), nearest.data(), len, TargetLib::ConvertRoundNearest, 0);
            TargetLib::Convert_32f16s(x.data(), zero.data(), len, TargetLib::ConvertRoundZero, 0);
            // The scale factor 2 divides by 2^2 before rounding and saturation. A value of 10
            // becomes 2.5 and then 2, and 40000 becomes 10000 instead of saturating.
            TargetLib::Convert_32f16s(x.data(), scaled.data(), len, TargetLib::ConvertRoundNearest, 2);
            for (int i = 0; i < len; ++i) {
                const auto at = static_cast<std::size_t>(i);
                ASSERT_EQ(plain[at], expect(x[at], false)) << len << " " << i << " " << x[at];
                ASSERT_EQ(zero[at], expect(x[at], false)) << len << " " << i;
                ASSERT_EQ(nearest[at], expect(x[at], true)) << len << " " << i << " " << x[at];
                ASSERT_EQ(scaled[at], expect(x[at] * 0.25f, true)) << len << " " << i;
            }
        }
    }
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

TEST(TargetLibReduce, ExtremesAndTheirFirstIndex) {
    const float f[] = {1, 5, 5, 2};
    float mx = 0;
    int at = -1;
    // The largest value occurs at indices 1 and 2, and the first one has to be reported. A vector
    // search that joins its lanes must keep the lowest index among equal values.
    TargetLib::MaxIndx_32f(f, 4, &mx, &at);
    EXPECT_EQ(mx, 5.0f);
    EXPECT_EQ(at, 1);
    const short s[] = {3, -2, -2};
    short mn = 0;
    TargetLib::MinIndx_16s(s, 3, &mn, &at);
    EXPECT_EQ(mn, -2);
    EXPECT_EQ(at, 1);
    // The extreme integers are themselves the answers, so neither a starting value nor a
    // comparison by subtraction, which would overflow here, may disturb the result.
    const int i32[] = {INT_MIN, INT_MAX, 0};
    int v = 0;
    TargetLib::Max_32s(i32, 3, &v);
    EXPECT_EQ(v, INT_MAX);
    TargetLib::Min_32s(i32, 3, &v);
    EXPECT_EQ(v, INT_MIN);
    TargetLib::MaxIndx_32s(i32, 3, &v, &at);
    EXPECT_EQ(at, 1);
    TargetLib::MinIndx_32s(i32, 3, &v, &at);
    EXPECT_EQ(at, 0);
    const double d[] = {-1, -3, -3};
    double dv = 0;
    TargetLib::Max_64f(d, 3, &dv);
    EXPECT_EQ(dv, -1.0);
    TargetLib::MinIndx_64f(d, 3, &dv, &at);
    EXPECT_EQ(at, 1);
    // The index variable still holds 1 from the call before, so the expected 0 also shows that the
    // index is written when the first element wins.
    TargetLib::MaxIndx_64f(d, 3, &dv, &at);
    EXPECT_EQ(at, 0);
    short sv = 0;
    TargetLib::Max_16s(s, 3, &sv);
    EXPECT_EQ(sv, 3);
    TargetLib::Min_16s(s, 3, &sv);
    EXPECT_EQ(sv, -2);
    TargetLib::MaxIndx_16s(s, 3, &sv, &at);
    EXPECT_EQ(at, 0);
    float fv = 0;
    TargetLib::Min_32f(f, 4, &fv);
    EXPECT_EQ(fv, 1.0f);
    TargetLib::Max_32f(f, 4, &fv);
    EXPECT_EQ(fv, 5.0f);
    TargetLib::MinIndx_32f(f, 4, &fv, &at);
    EXPECT_EQ(at, 0);
}

TEST(TargetLibReduce, IntegerSumsSaturate) {
    const short s[] = {30000, 30000};
    short sum = 0;
    // 30000 + 30000 = 60000 does not fit a short and must stop at 32767 instead of wrapping to
    // -5536.
    TargetLib::Sum_16s(s, 2, &sum);
    EXPECT_EQ(sum, 32767);
    const short n[] = {-30000, -30000, 100};
    // Only the final total saturates: the sum is -59900, which gives -32768. Limiting after each
    // addition would reach -32768 first and then end at -32668.
    TargetLib::Sum_16s(n, 3, &sum);
    EXPECT_EQ(sum, -32768);
    const int i[] = {INT_MAX, 1, -5};
    int isum = 0;
    TargetLib::Sum_32s(i, 2, &isum);
    EXPECT_EQ(isum, INT_MAX);
    TargetLib::Sum_32s(i + 1, 2, &isum);
    EXPECT_EQ(isum, -4);
}

TEST(TargetLibReduce, FloatSumsMeansAndStdDevAreAccumulatedInDouble) {
    for (int n : TestLengths()) {
        const auto x = RandomFloats(n, -1000.0f, 1000.0f, 31);
        long double exact = 0, exactSq = 0;
        for (float v : x) exact += v, exactSq += static_cast<long double>(v) * v;
        float sum = 0, mean = 0;
        TargetLib::Sum_32f(x.data(), n, &sum);
        TargetLib::Mean_32f(x.data(), n, &mean);
        // Double accumulation, one rounding to float at the end: within one
        // unit in the last place (the double error is far below it).
        EXPECT_LE(UlpError(sum, static_cast<double>(exact)), 1.0) << n;
        EXPECT_LE(UlpError(mean, static_cast<double>(exact / n)), 1.0) << n;
        std::vector<Cplx32> c(n);
        // The real part repeats the real sequence, so its sum must equal the real kernel's sum
        // exactly. The imaginary part is -2 times it, an exact scaling, so its reference needs no
        // second summation.
        for (int i = 0; i < n; ++i) c[i] = {x[i], -2.0f * x[i]};
        Cplx32 csum{}, cmean{};
        TargetLib::Sum_32fc(c.data(), n, &csum);
        TargetLib::Mean_32fc(c.data(), n, &cmean);
        EXPECT_EQ(csum.re, sum);
        EXPECT_LE(UlpError(csum.im, static_cast<double>(-2 * exact)), 1.0);
        EXPECT_EQ(cmean.re, mean);
        if (n >= 2) {
            const long double s1 = exact, s2 = exactSq;
            // Sample deviation with the divisor n - 1, formed from the sums as sqrt((n * s2 - s1 *
            // s1) / (n * (n - 1))). It needs at least two values, hence the condition around this
            // block.
            const long double num = n * s2 - s1 * s1;
            const double want = std::sqrt(static_cast<double>(num / (static_cast<long double>(n) * (n - 1))));
            float sd = 0;
            TargetLib::StdDev_32f(x.data(), n, &sd);
            EXPECT_LE(UlpError(sd, want), 1.0) << n;
        }
        std::vector<double> xd(x.begin(), x.end());
        double dsum = 0, dmean = 0;
        TargetLib::Sum_64f(xd.data(), n, &dsum);
        TargetLib::Mean_64f(xd.data(), n, &dmean);
        double mag = 0;
        for (double v : xd) mag += std::fabs(v);
        EXPECT_NEAR(dsum, static_cast<double>(exact), LaneSumBound(n, 8, kEps64, mag));
        EXPECT_NEAR(dmean, static_cast<double>(exact / n), LaneSumBound(n, 8, kEps64, mag) / n);
        std::vector<Cplx64> cd(n);
        for (int i = 0; i < n; ++i) cd[i] = {xd[i], 0.5 * xd[i]};
        Cplx64 cds{}, cdm{};
        TargetLib::Sum_64fc(cd.data(), n, &cds);
        TargetLib::Mean_64fc(cd.data(), n, &cdm);
        EXPECT_EQ(cds.re, dsum);
        EXPECT_EQ(cdm.re, dmean);
    }
    // The sum is 40 and the mean 5, and the squared deviations add up to 32. Dividing by 7 gives
    // the root 2.138, while a divisor of 8 would give exactly 2, so the example tells the two
    // definitions apart.
    const float known[] = {2, 4, 4, 4, 5, 5, 7, 9};
    float sd = 0;
    TargetLib::StdDev_32f(known, 8, &sd);
    EXPECT_NEAR(sd, 2.138, 1e-3);
    float untouched = 123.0f;
    // One value has no sample deviation, so the call leaves the result as it was.
    TargetLib::StdDev_32f(known, 1, &untouched);
    EXPECT_EQ(untouched, 123.0f);
    const double same[] = {3, 3, 3};
    double dsd = -1;
    // The sums are 9 and 27, and 3 * 27 - 9 * 9 is exactly 0, so no rounding residue may appear
    // under the root.
    TargetLib::StdDev_64f(same, 3, &dsd);
    EXPECT_EQ(dsd, 0.0);
}

TEST(TargetLibReduce, NormsAndDotProductsWithinTheirBounds) {
    for (int n : TestLengths()) {
        const auto a = RandomFloats(2 * n, -10.0f, 10.0f, 41);
        const auto b = RandomFloats(2 * n, -10.0f, 10.0f, 42);
        double exact = 0, mags = 0, sq = 0;
        for (int i = 0; i < n; ++i) {
            // The product of two floats needs at most 48 bits and is exact in double, so the
            // reference loses only a little in the additions.
            exact += static_cast<double>(a[i]) * b[i];
            mags += std::fabs(static_cast<double>(a[i]) * b[i]);
            sq += static_cast<double>(a[i]) * a[i];
        }
        // Single-precision accumulation in 16 lanes.
        float dp = 0, norm = 0;
        TargetLib::DotProd_32f(a.data(), b.data(), n, &dp);
        // The lane bound covers the additions; the extra unit roundoff covers the rounding of each
        // product to float.
        EXPECT_NEAR(dp, exact, LaneSumBound(n, 16, kEps32, mags) + kEps32 * mags) << n;
        TargetLib::Norm_L2_32f(a.data(), n, &norm);
        // An error e in the sum of squares becomes e / (2 * sqrt(sq)) after the root, which is the
        // first part of the bound. The second part allows for the rounding of the squares and of
        // the root.
        EXPECT_NEAR(norm, std::sqrt(sq), (LaneSumBound(n, 16, kEps32, sq) / (2 * std::sqrt(sq)) + 2 * kEps32 * std::sqrt(sq)));
        std::vector<double> ad(a.begin(), a.begin() + n), bd(b.begin(), b.begin() + n);
        double dpd = 0, normd = 0;
        TargetLib::DotProd_64f(ad.data(), bd.data(), n, &dpd);
        TargetLib::Norm_L2_64f(ad.data(), n, &normd);
        EXPECT_NEAR(dpd, exact, LaneSumBound(n, 8, kEps64, mags) + 1e-12);
        EXPECT_NEAR(normd, std::sqrt(sq), 1e-12 * std::sqrt(sq));

        std::vector<Cplx32> ca(n), cb(n);
        for (int i = 0; i < n; ++i) {
            ca[i] = {a[i], a[n + i]};
            cb[i] = {b[i], b[n + i]};
        }
        double re = 0, im = 0, cm = 0, csq = 0;
        for (int i = 0; i < n; ++i) {
            re += static_cast<double>(ca[i].re) * cb[i].re - static_cast<double>(ca[i].im) * cb[i].im;
            im += static_cast<double>(ca[i].re) * cb[i].im + static_cast<double>(ca[i].im) * cb[i].re;
            // The bound is built from the magnitudes of all four partial products. The real part
            // is a difference and may nearly cancel, but its rounding error still scales with the
            // terms and not with the small result.
            cm += std::fabs(ca[i].re * cb[i].re) + std::fabs(ca[i].im * cb[i].im) + std::fabs(ca[i].re * cb[i].im) +
                  std::fabs(ca[i].im * cb[i].re);
            csq += static_cast<double>(ca[i].re) * ca[i].re + static_cast<double>(ca[i].im) * ca[i].im;
        }
        Cplx32 cdp{};
        TargetLib::DotProd_32fc(ca.data(), cb.data(), n, &cdp);
        EXPECT_NEAR(cdp.re, re, LaneSumBound(n, 16, kEps32, cm) + 2 * kEps32 * cm);
        EXPECT_NEAR(cdp.im, im, LaneSumBound(n, 16, kEps32, cm) + 2 * kEps32 * cm);
        Cplx32 rdp{};
        TargetLib::DotProd_32f32fc(a.data(), cb.data(), n, &rdp);
        double rre = 0, rim = 0, rm = 0;
        for (int i = 0; i < n; ++i) {
            rre += static_cast<double>(a[i]) * cb[i].re;
            rim += static_cast<double>(a[i]) * cb[i].im;
            rm += std::fabs(a[i] * cb[i].re) + std::fabs(a[i] * cb[i].im);
        }
        EXPECT_NEAR(rdp.re, rre, LaneSumBound(n, 16, kEps32, rm) + kEps32 * rm);
        EXPECT_NEAR(rdp.im, rim, LaneSumBound(n, 16, kEps32, rm) + kEps32 * rm);
        double cn = 0;
        TargetLib::Norm_L2_32fc64f(ca.data(), n, &cn);
        EXPECT_NEAR(cn, std::sqrt(csq), 1e-12 * std::sqrt(csq));
        std::vector<Cplx64> wa(n), wb(n);
        for (int i = 0; i < n; ++i) {
            wa[i] = {ca[i].re, ca[i].im};
            wb[i] = {cb[i].re, cb[i].im};
        }
        Cplx64 wdp{};
        TargetLib::DotProd_64fc(wa.data(), wb.data(), n, &wdp);
        EXPECT_NEAR(wdp.re, re, LaneSumBound(n, 8, kEps64, cm) + 1e-12);
        double wn = 0;
        TargetLib::Norm_L2_64fc64f(wa.data(), n, &wn);
        EXPECT_NEAR(wn, cn, 1e-12 * cn);

        std::vector<short> sa(n), sb(n);
        long long exact16 = 0;
        for (int i = 0; i < n; ++i) {
            // The inputs are at most 10 in magnitude, so the scaled values stay within 30000 and
            // fit a short. A single product can reach 9e8, so the reference is summed in 64 bits.
            sa[i] = static_cast<short>(a[i] * 3000);
            sb[i] = static_cast<short>(b[i] * 3000);
            exact16 += static_cast<long long>(sa[i]) * sb[i];
        }
        float dp16 = 0;
        TargetLib::DotProd_16s(sa.data(), sb.data(), n, &dp16);
        EXPECT_EQ(dp16, static_cast<float>(exact16));  // exact sum, rounded once
    }
    const Cplx32 j[] = {{0, 1}};
    Cplx32 jj{};
    // i times i is -1; a product that conjugated one operand would give +1.
    TargetLib::DotProd_32fc(j, j, 1, &jj);
    EXPECT_EQ(jj.re, -1.0f);  // no conjugation
    EXPECT_EQ(jj.im, 0.0f);
    const Cplx32 t[] = {{3, 4}};
    double tn = 0;
    TargetLib::Norm_L2_32fc64f(t, 1, &tn);
    EXPECT_EQ(tn, 5.0);
}

// The lane reductions add term k to lane k mod L (16 lanes in float, 8 in
// double), then the lanes pairwise (lane j takes lane j + L/2, then j + L/4,
// ...): that order is their defined arithmetic, the same on every code path.
// On each path the machine has, an oracle that follows it term by term must
// match bit for bit at every length, through the partial last block, and the
// NaNs stored past the end must not reach the result.
template <typename T>
static T InLaneOrder(const std::vector<T>& terms, int lanes) {
    // Ten terms in 8 lanes show the layout: lane 0 holds t0 + t8, lane 1 holds t1 + t9 and the
    // others one term each. Lanes without a term stay 0 and still take part in the joining, which
    // is what makes short inputs well defined.
    std::vector<T> lane(static_cast<std::size_t>(lanes), T(0));
    for (std::size_t k = 0; k < terms.size(); ++k) lane[k % static_cast<std::size_t>(lanes)] += terms[k];
    for (int w = lanes / 2; w > 0; w /= 2)
        for (int j = 0; j < w; ++j) lane[static_cast<std::size_t>(j)] += lane[static_cast<std::size_t>(j + w)];
    return lane[0];
}

static void CheckLaneOrder() {
    std::vector<int> lengths;
    // The lengths 1 to 40 pass through each possible remainder for 8 and for 16 lanes, with and
    // without full blocks before it.
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : {90, 100, 255, 1037}) lengths.push_back(n);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n : lengths) {
        SCOPED_TRACE(n);
        // Magnitudes over 2^-20 .. 2^20, so that another order of the
        // additions gives other bits; NaN behind the last element.
        const auto ra = RandomFloats(4 * n, -1.0f, 1.0f, 51), rb = RandomFloats(4 * n, -1.0f, 1.0f, 52);
        // The padding keeps reads past the last element inside the allocation and makes them
        // visible: a kernel that let such a lane into its sum would return NaN.
        std::vector<float> a(4 * n + 64, nan), b(4 * n + 64, nan);
        for (int i = 0; i < 4 * n; ++i) {
            // 7 and 11 have no common factor with 41, so any 41 neighbouring elements take each
            // exponent from -20 to 20 once, in a different order for the two operands.
            a[i] = std::ldexp(ra[i], (i * 7) % 41 - 20);
            b[i] = std::ldexp(rb[i], (i * 11) % 41 - 20);
        }
        std::vector<Cplx32> ca(n + 32, {nan, nan}), cb(n + 32, {nan, nan});
        std::vector<Cplx64> wa(n + 32, {nan, nan}), wb(n + 32, {nan, nan});
        std::vector<double> da(n + 32, nan), db(n + 32, nan);
        for (int i = 0; i < n; ++i) {
            ca[i] = {a[i], a[n + i]};
            cb[i] = {b[i], b[n + i]};
            // Doubles that need all their bits, so double sums round too.
            da[i] = static_cast<double>(a[i]) * (1.0 + b[2 * n + i] * 0x1p-30);
            db[i] = static_cast<double>(b[i]) * (1.0 + a[2 * n + i] * 0x1p-30);
            wa[i] = {da[i], static_cast<double>(a[n + i]) * (1.0 + a[3 * n + i] * 0x1p-30)};
            wb[i] = {db[i], static_cast<double>(b[n + i]) * (1.0 + b[3 * n + i] * 0x1p-30)};
        }
        std::vector<float> tf, tf2;
        std::vector<double> td, td2;
        // The term lists are shared by all kernels below and must be emptied before they are
        // filled again, or terms of the kernel before would enter the next reference.
        auto clear = [&] { tf.clear(), tf2.clear(), td.clear(), td2.clear(); };

        float f = 0;
        double d = 0;
        Cplx32 c{};
        Cplx64 w{};
        // Storing the product in a float vector rounds it before it is added. A kernel that fused
        // the multiplication with the lane addition would skip this rounding and give other bits.
        for (int i = 0; i < n; ++i) tf.push_back(a[i] * b[i]);
        TargetLib::DotProd_32f(a.data(), b.data(), n, &f);
        EXPECT_EQ(f, InLaneOrder(tf, 16)) << "DotProd_32f";
        for (int i = 0; i < n; ++i) tf2.push_back(a[i] * a[i]);
        TargetLib::Norm_L2_32f(a.data(), n, &f);
        EXPECT_EQ(f, std::sqrt(InLaneOrder(tf2, 16))) << "Norm_L2_32f";
        clear();
        for (int i = 0; i < n; ++i) {
            // Both products of a part are combined into one term first, and that term goes to its
            // lane. Adding the two products to the lane separately would be another order and fail
            // here.
            tf.push_back(ca[i].re * cb[i].re - ca[i].im * cb[i].im);
            tf2.push_back(ca[i].re * cb[i].im + ca[i].im * cb[i].re);
        }
        TargetLib::DotProd_32fc(ca.data(), cb.data(), n, &c);
        EXPECT_EQ(c.re, InLaneOrder(tf, 16)) << "DotProd_32fc";
        EXPECT_EQ(c.im, InLaneOrder(tf2, 16)) << "DotProd_32fc";
        clear();
        for (int i = 0; i < n; ++i) tf.push_back(a[i] * cb[i].re), tf2.push_back(a[i] * cb[i].im);
        TargetLib::DotProd_32f32fc(a.data(), cb.data(), n, &c);
        EXPECT_EQ(c.re, InLaneOrder(tf, 16)) << "DotProd_32f32fc";
        EXPECT_EQ(c.im, InLaneOrder(tf2, 16)) << "DotProd_32f32fc";
        clear();
        for (int i = 0; i < n; ++i) td.push_back(da[i] * db[i]), td2.push_back(da[i] * da[i]);
        TargetLib::DotProd_64f(da.data(), db.data(), n, &d);
        EXPECT_EQ(d, InLaneOrder(td, 8)) << "DotProd_64f";
        TargetLib::Norm_L2_64f(da.data(), n, &d);
        EXPECT_EQ(d, std::sqrt(InLaneOrder(td2, 8))) << "Norm_L2_64f";
        clear();
        for (int i = 0; i < n; ++i) {
            td.push_back(wa[i].re * wb[i].re - wa[i].im * wb[i].im);
            td2.push_back(wa[i].re * wb[i].im + wa[i].im * wb[i].re);
        }
        TargetLib::DotProd_64fc(wa.data(), wb.data(), n, &w);
        EXPECT_EQ(w.re, InLaneOrder(td, 8)) << "DotProd_64fc";
        EXPECT_EQ(w.im, InLaneOrder(td2, 8)) << "DotProd_64fc";
        clear();
        for (int i = 0; i < n; ++i) {
            // The parts are widened before squaring, so the squares of the floats are exact in
            // double and the sum runs in 8 double lanes although the input is single precision.
            const double re = ca[i].re, im = ca[i].im;
            td.push_back(re * re + im * im);
            td2.push_back(wa[i].re * wa[i].re + wa[i].im * wa[i].im);
        }
        TargetLib::Norm_L2_32fc64f(ca.data(), n, &d);
        EXPECT_EQ(d, std::sqrt(InLaneOrder(td, 8))) << "Norm_L2_32fc64f";
        TargetLib::Norm_L2_64fc64f(wa.data(), n, &d);
        EXPECT_EQ(d, std::sqrt(InLaneOrder(td2, 8))) << "Norm_L2_64fc64f";
        clear();
        for (int i = 0; i < n; ++i) td.push_back(a[i]), td2.push_back(static_cast<double>(a[i]) * a[i]);
        TargetLib::Sum_32f(a.data(), n, &f);
        // The lanes are joined in double and the total is rounded to float once, at the very end.
        EXPECT_EQ(f, static_cast<float>(InLaneOrder(td, 8))) << "Sum_32f";
        if (n >= 2) {
            const double s1 = InLaneOrder(td, 8), s2 = InLaneOrder(td2, 8), nn = n;
            const double num = nn * s2 - s1 * s1;
            TargetLib::StdDev_32f(a.data(), n, &f);
            // Rounding can make the numerator zero or slightly negative when the values hardly
            // differ. The result is then defined as 0, which avoids the root of a negative number.
            EXPECT_EQ(f, num > 0 ? static_cast<float>(std::sqrt(num / (nn * (nn - 1.0)))) : 0.0f) << "StdDev_32f";
        }
        clear();
        for (int i = 0; i < n; ++i) td.push_back(wa[i].re), td2.push_back(wa[i].im);
        TargetLib::Mean_64fc(wa.data(), n, &w);
        // The mean is the joined lane sum divided once by n; scaling the terms or the lanes
        // beforehand would round differently.
        EXPECT_EQ(w.re, InLaneOrder(td, 8) / n) << "Mean_64fc";
        EXPECT_EQ(w.im, InLaneOrder(td2, 8) / n) << "Mean_64fc";
    }
}


TEST(TargetLibReduce, LaneSumsFollowTheirDefinedOrderBitForBitOnEveryCodePath) {
    for (int path : {TargetLibFIR::PathBaseline, TargetLibFIR::PathAvx2, TargetLibFIR::PathAvx512}) {
        if (TargetLibFIR::LimitCodePath(path) != path) continue;  // not on this processor
        SCOPED_TRACE(path);
        CheckLaneOrder();
    }
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

TEST(TargetLibReduce, RefusedArgumentsLeaveTheResultUntouched) {
    const float x[] = {1, 2};
    float r = 42.0f;
    int at = 42;
    // Zero and a negative length are both refused. The same two variables are passed to all calls,
    // so the single check at the end catches a write by any of them.
    for (int n : {0, -3}) {
        TargetLib::Sum_32f(x, n, &r);
        TargetLib::Mean_32f(x, n, &r);
        TargetLib::MaxIndx_32f(x, n, &r, &at);
        TargetLib::DotProd_32f(x, x, n, &r);
        TargetLib::Norm_L2_32f(x, n, &r);
        TargetLib::StdDev_32f(x, n, &r);
    }
    // A null input with a valid length is refused in the same way, whether it is the only operand
    // or the second of two.
    TargetLib::Sum_32f(nullptr, 2, &r);
    TargetLib::DotProd_32f(x, nullptr, 2, &r);
    EXPECT_EQ(r, 42.0f);
    EXPECT_EQ(at, 42);
}

}  // namespace DSPL
