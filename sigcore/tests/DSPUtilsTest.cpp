// DSP utilities: FFT shift placement for even and odd lengths, magnitudes and
// phases against double-precision oracles, the phase mapping and unwrapping
// tables, the frequency shifter (exact small cases, block seams, and the
// phase after ten million samples against an exact phase), the measures,
// correlation and convolution against double-precision oracles (direct and
// transform paths), the tap designs, the moving average, and interpolation
// and integration over fractional indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <type_traits>
#include <vector>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/UnitConversion.h"
#include "sigcore/tests/DspTestSupport.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// Builds 0, 1, 2, ... n - 1, so that after a reordering each value tells which index it came from.
template <typename V>
V Iota(int n) {
    V v(n);
    // decltype(v[0]) alone would be a reference type. The sum of two elements has the plain
    // element type, and as it is never evaluated, n = 0 is fine.
    for (int i = 0; i < n; ++i) v[i] = static_cast<decltype(v[0] + v[0])>(i);
    return v;
}

using VecTest::Doubles;

using TestSupport::At;
using TestSupport::RandomCplx;

// The phase in radians of sample n of a shift by f cycles per sample that
// starts at phase phi0, wrapped into (-pi, pi]; the cycle count is formed in
// long double, exact to far below the tolerances used.
double ExactPhase(double f, long long n, double phi0) {
    // Whole cycles are dropped before the multiplication by 2 pi, so a large n does not magnify
    // rounding. For f = 0.25 and n = 6 there are 1.5 cycles, 0.5 remain, and the phase is pi +
    // phi0.
    long double c = std::fmod(static_cast<long double>(n) * static_cast<long double>(f), 1.0L);
    double p = static_cast<double>(2.0L * 3.14159265358979323846264338327950288L * c) + phi0;
    p = std::remainder(p, 2.0 * std::numbers::pi);
    // std::remainder can return either end of [-pi, pi]; the lower end is moved to +pi to keep the
    // interval half open.
    if (p <= -std::numbers::pi) p += 2.0 * std::numbers::pi;
    return p;
}

// Distance around the circle, so phases on either side of the wrap count as close: for 3.1 and
// -3.1 the difference 6.2 becomes about -0.083, and the error is 0.083.
double PhaseError(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * std::numbers::pi)); }

}  // namespace

// ---- FFT shift ------------------------------------------------------------------------

TEST(DSPUtils, FFTShiftPlacesZeroAtTheCentreForEvenAndOddLengths) {
    // Element 0 must land at index n / 2, rounded down, so the output starts with input element (n
    // + 1) / 2: for n = 5 that is 3, for n = 6 also 3. Odd lengths tell this shift from its
    // inverse, which would start at 2 for n = 5.
    const struct {
        int n;
        std::vector<double> expected;
    } cases[] = {
        {6, {3, 4, 5, 0, 1, 2}}, {5, {3, 4, 0, 1, 2}}, {7, {4, 5, 6, 0, 1, 2, 3}}, {2, {1, 0}}, {1, {0}}, {0, {}},
    };
    for (const auto& c : cases) {
        VecReal32 r32;
        DSPUtils::FFTShift(r32, Iota<VecReal32>(c.n));
        EXPECT_EQ(Doubles(r32), c.expected) << c.n;
        VecReal64 r64 = Iota<VecReal64>(c.n);
        DSPUtils::FFTShift(r64);
        EXPECT_EQ(Doubles(r64), c.expected) << c.n;
        VecInt32 i32;
        DSPUtils::FFTShift(i32, Iota<VecInt32>(c.n));
        EXPECT_EQ(Doubles(i32), c.expected) << c.n;
        VecReal32 self = Iota<VecReal32>(c.n);
        // Input and output are one object, so no element may be overwritten before it has been
        // moved. For odd n the two parts differ in length and a plain swap of halves is not
        // enough.
        DSPUtils::FFTShift(self, self);
        EXPECT_EQ(Doubles(self), c.expected) << c.n;

        VecCplx32 c32(c.n);
        VecCplx64 c64(c.n);
        for (int i = 0; i < c.n; ++i) {
            // The imaginary part is the negated index, so a shift that moved only one part, or
            // moved the two differently, would show.
            c32[i] = {static_cast<float>(i), -static_cast<float>(i)};
            c64[i] = {static_cast<double>(i), -static_cast<double>(i)};
        }
        VecCplx32 s32;
        DSPUtils::FFTShift(s32, c32);
        DSPUtils::FFTShift(c64);
        ASSERT_EQ(s32.GetSize(), c.n);
        ASSERT_EQ(c64.GetSize(), c.n);
        for (int i = 0; i < c.n; ++i) {
            const double e = c.expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(s32[i].re, e);
            EXPECT_EQ(s32[i].im, -e);
            EXPECT_EQ(c64[i].re, e);
            EXPECT_EQ(c64[i].im, -e);
        }
    }
}

// ---- magnitudes and phases ----------------------------------------------------------------

TEST(DSPUtils, MagnitudesAndPhasesMatchTheDoubleOracle) {
    // A fixed seed makes the samples the same in each run, so a failure can be repeated.
    const VecCplx32 x = RandomCplx(257, 3);
    VecReal32 mag, sqr, db, ph;
    DSPUtils::Mag(mag, x);
    DSPUtils::MagSqr(sqr, x);
    DSPUtils::MagdB(db, x);
    DSPUtils::Phase(ph, x);
    VecReal32 re, im, mag2;
    x.GetReal(re);
    x.GetImag(im);
    // The form that takes real and imaginary parts as separate vectors must agree with the one on
    // complex samples.
    DSPUtils::Mag(mag2, re, im);
    VecReal32 polarMag, polarPhase;
    DSPUtils::CartToPolar(polarMag, polarPhase, x);
    for (int i = 0; i < x.GetSize(); ++i) {
        const cd z = At(x, i);
        // The relative term follows the float precision of large values; the small constant keeps
        // the bound from shrinking to nothing for samples near zero.
        EXPECT_NEAR(mag[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(mag2[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(sqr[i], std::norm(z), 1e-6 * std::norm(z) + 1e-7);
        // The dB value is taken from the power, 10 log10(|z|^2), which equals 20 log10 of the
        // magnitude.
        EXPECT_NEAR(db[i], 10.0 * std::log10(std::norm(z)), 1e-4);
        EXPECT_NEAR(ph[i], std::arg(z), 1e-6);
        EXPECT_NEAR(polarMag[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(polarPhase[i], std::arg(z), 1e-6);
    }
    VecCplx32 back;
    DSPUtils::PolarToCart(back, polarMag, polarPhase);
    ASSERT_EQ(back.GetSize(), x.GetSize());
    // Polar and back: the distance in the complex plane catches an error in magnitude and in phase
    // at once.
    for (int i = 0; i < x.GetSize(); ++i) EXPECT_NEAR(std::abs(At(back, i) - At(x, i)), 0.0, 1e-6);

    VecCplx64 x64(3);
    // Values with known answers: 3+4j has magnitude 5, and -1 with a positive zero imaginary part
    // lies on the +pi side of the phase cut.
    x64[0] = {3.0, 4.0};
    x64[1] = {-1.0, 0.0};
    x64[2] = {0.0, -2.0};
    VecReal64 m64, p64, d64;
    DSPUtils::Mag(m64, x64);
    DSPUtils::Phase(p64, x64);
    DSPUtils::MagdB(d64, x64);
    EXPECT_EQ(Doubles(m64), (std::vector<double>{5.0, 1.0, 2.0}));
    EXPECT_DOUBLE_EQ(p64[1], std::numbers::pi);
    EXPECT_DOUBLE_EQ(p64[2], -std::numbers::pi / 2);
    EXPECT_NEAR(d64[0], 10.0 * std::log10(25.0), 1e-12);
}

TEST(DSPUtils, MagdBOfZeroIsThePowerRatioGuardNotMinusInfinity) {
    // The vector is never written, so the test relies on a sized vector starting out as zeros.
    VecCplx32 zero(2);
    VecReal32 db;
    DSPUtils::MagdB(db, zero);
    VecReal32 ref;
    // The expected value comes from the power conversion itself, so the two must share one
    // treatment of zero. A plain log10(0) would give minus infinity.
    UnitConversion::PowerRatio2dB(ref, VecReal32(2));
    ASSERT_EQ(db.GetSize(), 2);
    EXPECT_TRUE(std::isfinite(db[0]));
    EXPECT_EQ(db[0], ref[0]);
    VecCplx64 zero64(1);
    VecReal64 db64;
    DSPUtils::MagdB(db64, zero64);
    EXPECT_TRUE(std::isfinite(db64[0]));
}

// Values within pi of zero stay, others move by whole turns: 4 becomes about -2.283. The entries
// at 100 and -100 need 16 turns (16 x 2 pi is about 100.53), so a single correction by 2 pi would
// not be enough.
TEST(DSPUtils, MapPhaseTable) {
    const double cases[][2] = {
        {7.0, 7.0 - 2 * std::numbers::pi},
        {-7.0, -7.0 + 2 * std::numbers::pi},
        {4.0, 4.0 - 2 * std::numbers::pi},
        {-4.0, -4.0 + 2 * std::numbers::pi},
        {3.0, 3.0},
        {0.0, 0.0},
        {100.0, std::remainder(100.0, 2 * std::numbers::pi)},
        {-100.0, std::remainder(-100.0, 2 * std::numbers::pi)},
    };
    VecReal32 f(8);
    VecReal64 d(8);
    for (int i = 0; i < 8; ++i) {
        f[i] = static_cast<float>(cases[i][0]);
        d[i] = cases[i][0];
    }
    DSPUtils::MapPhase(f);
    DSPUtils::MapPhase(d);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(f[i], cases[i][1], 1e-6) << cases[i][0];
        EXPECT_NEAR(d[i], cases[i][1], 1e-12) << cases[i][0];
        // Checked apart from the expected value, since the tolerance above would let a result
        // slightly beyond pi pass.
        EXPECT_LE(std::fabs(d[i]), std::numbers::pi);
    }
}

TEST(DSPUtils, SequentialUnwrapTable) {
    // A step of more than half a period is corrected by a whole one, and the correction is carried
    // on to later samples. In the degrees row, 170 to -170 is a step of -340, so 360 is added and
    // gives 190. The next input, 10, is 180 above -170, exactly half a period and therefore kept,
    // but with the carried 360 it becomes 370.
    const struct {
        std::vector<double> in;
        double period;
        std::vector<double> out;
    } cases[] = {
        {{3.0, -3.0}, 2 * std::numbers::pi, {3.0, -3.0 + 2 * std::numbers::pi}},
        {{-3.0, 3.0}, 2 * std::numbers::pi, {-3.0, 3.0 - 2 * std::numbers::pi}},
        {{0.0, 2.0, 0.0}, 4.0, {0.0, 2.0, 0.0}},           // exactly half a period: kept
        {{0.0, 170.0, -170.0, 10.0}, 360.0, {0.0, 170.0, 190.0, 370.0}},  // degrees
        {{5.0}, 2 * std::numbers::pi, {5.0}},
        {{}, 2 * std::numbers::pi, {}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.in.size());
        VecReal64 in(n);
        VecReal32 in32(n);
        for (int i = 0; i < n; ++i) {
            in[i] = c.in[static_cast<std::size_t>(i)];
            in32[i] = static_cast<float>(c.in[static_cast<std::size_t>(i)]);
        }
        VecReal64 out;
        // The period is an argument, so the same function unwraps radians, degrees or other units.
        DSPUtils::Unwrap(out, in, c.period);
        VecReal32 out32;
        DSPUtils::Unwrap(out32, in32, static_cast<float>(c.period));
        ASSERT_EQ(out.GetSize(), n);
        ASSERT_EQ(out32.GetSize(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(out[i], c.out[static_cast<std::size_t>(i)], 1e-12) << i;
            EXPECT_NEAR(out32[i], c.out[static_cast<std::size_t>(i)], 1e-4) << i;
        }
    }
    // A wrapped ramp comes back, also in place.
    VecReal64 ramp(400);
    // The first value, -2, already lies within pi of zero. It is therefore left alone by the
    // wrapping, and unwrapping returns the ramp itself and not a copy offset by whole turns.
    for (int i = 0; i < 400; ++i) ramp[i] = std::remainder(0.37 * i - 2.0, 2 * std::numbers::pi);
    // In place, the raw value of a sample is overwritten before its successor is handled, so the
    // step must not be formed from a mixture of raw and corrected values.
    DSPUtils::Unwrap(ramp, ramp, 2 * std::numbers::pi);
    for (int i = 0; i < 400; ++i) EXPECT_NEAR(ramp[i], 0.37 * i - 2.0, 1e-9) << i;
}

TEST(DSPUtils, AnchoredUnwrapTable) {
    // The anchor is first moved by whole periods towards the reference, then its neighbours follow
    // outwards in both directions. In the second row the anchor -3 becomes 3.283, close to the
    // reference 3. To its left 3 is near enough and stays; to its right -2.5 becomes 3.783, and
    // then 3.1 stays, being 0.683 away.
    const struct {
        std::vector<double> in;
        int index;
        double reference;
        std::vector<double> out;
    } cases[] = {
        // The anchor comes within half a period of the reference.
        {{2 * std::numbers::pi, 2 * std::numbers::pi + 0.5, 2 * std::numbers::pi + 1.0}, 0, 0.0, {0.0, 0.5, 1.0}},
        {{3.0, -3.0, -2.5, 3.1}, 1, 3.0, {3.0, -3.0 + 2 * std::numbers::pi, -2.5 + 2 * std::numbers::pi, 3.1}},
        // Backward from the anchor as well.
        {{-3.0, 3.0, 2.9, -3.1}, 2, 2.9, {-3.0 + 2 * std::numbers::pi, 3.0, 2.9, -3.1 + 2 * std::numbers::pi}},
        // Several periods away: brought back in one call.
        {{0.1, 0.2}, 1, 20 * std::numbers::pi, {0.1 + 20 * std::numbers::pi, 0.2 + 20 * std::numbers::pi}},
        // An index outside the data changes nothing.
        {{1.0, 2.0}, 2, 50.0, {1.0, 2.0}},
        {{1.0, 2.0}, -1, 50.0, {1.0, 2.0}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.in.size());
        VecReal64 d(n);
        VecReal32 f(n);
        for (int i = 0; i < n; ++i) {
            d[i] = c.in[static_cast<std::size_t>(i)];
            f[i] = static_cast<float>(c.in[static_cast<std::size_t>(i)]);
        }
        // This form works on the data in place, so for an index outside them the input has to come
        // back untouched.
        DSPUtils::Unwrap(d, c.index, c.reference, 2 * std::numbers::pi);
        DSPUtils::Unwrap(f, c.index, static_cast<float>(c.reference), static_cast<float>(2 * std::numbers::pi));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(d[i], c.out[static_cast<std::size_t>(i)], 1e-12) << "index " << c.index << " at " << i;
            EXPECT_NEAR(f[i], c.out[static_cast<std::size_t>(i)], 2e-5) << "index " << c.index << " at " << i;
        }
    }
}

// The tone advances by 0.9 radians per sample, less than pi, so each step has only one possible
// unwrapping. It starts at phase 0, hence the expected phase is simply 0.9 i.
TEST(DSPUtils, PhaseAndUnwrapFollowsAToneAndRotatePhaseTurnsSamples) {
    VecCplx32 tone(300);
    VecCplx64 tone64(300);
    for (int i = 0; i < 300; ++i) {
        tone[i] = {static_cast<float>(std::cos(0.9 * i)), static_cast<float>(std::sin(0.9 * i))};
        tone64[i] = {std::cos(0.9 * i), std::sin(0.9 * i)};
    }
    VecReal32 p;
    VecReal64 p64;
    DSPUtils::PhaseAndUnwrap(p, tone);
    DSPUtils::PhaseAndUnwrap(p64, tone64);
    for (int i = 0; i < 300; ++i) {
        // The last phase is 269.1, where neighbouring floats are about 3e-5 apart; the float bound
        // has to leave room for that.
        EXPECT_NEAR(p[i], 0.9 * i, 1e-4) << i;
        EXPECT_NEAR(p64[i], 0.9 * i, 1e-10) << i;
    }

    VecCplx32 x(2);
    x[0] = {1.0f, 0.0f};
    x[1] = {0.0f, 2.0f};
    // A quarter turn multiplies by j: 1 becomes j, and 2j becomes -2.
    DSPUtils::RotatePhase(x, static_cast<float>(std::numbers::pi / 2));
    EXPECT_NEAR(x[0].re, 0.0, 1e-7);
    EXPECT_NEAR(x[0].im, 1.0, 1e-7);
    EXPECT_NEAR(x[1].re, -2.0, 1e-7);
    VecCplx64 y(1);
    y[0] = {1.0, 1.0};
    DSPUtils::RotatePhase(y, -std::numbers::pi / 4);
    // 1+1j sits at 45 degrees with length sqrt(2), so turning it back by 45 degrees puts it on the
    // real axis.
    EXPECT_NEAR(y[0].re, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(y[0].im, 0.0, 1e-15);
}

// ---- frequency shift -----------------------------------------------------------------------

TEST(DSPUtils, FreqShiftQuarterRateOnOnes) {
    // On an input of ones the output is the rotation itself. A quarter cycle per sample gives 1,
    // j, -1, -j, and four samples make a full turn.
    VecCplx32 x;
    x.Set({1.0f, 0.0f}, 4);
    double phase = 0.0;
    DSPUtils::FreqShift(x, 0.25, &phase);
    const cd expected[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(At(x, i) - expected[i]), 0.0, 1e-7) << i;
    // The phase handed back belongs to the sample after the block. It is compared on the circle,
    // because a full turn may come out slightly above or below 0.
    EXPECT_NEAR(PhaseError(phase, 0.0), 0.0, 1e-12);

    // 1.25 and -0.75 cycles per sample are the same shift.
    for (double f : {1.25, -0.75}) {
        VecCplx32 y;
        y.Set({1.0f, 0.0f}, 4);
        double p = 0.0;
        DSPUtils::FreqShift(y, f, &p);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(At(y, i) - expected[i]), 0.0, 1e-6) << f << " " << i;
        EXPECT_NEAR(PhaseError(p, 0.0), 0.0, 1e-9) << f;
    }
}

TEST(DSPUtils, FreqShiftAtZeroRotatesByThePhaseAndKeepsIt) {
    VecCplx32 x;
    x.Set({2.0f, 1.0f}, 5);
    double phase = std::numbers::pi / 2;
    DSPUtils::FreqShift(x, 0.0, &phase);
    // Exact equality: at zero frequency the phase must come back unchanged, not recomputed with
    // rounding.
    EXPECT_EQ(phase, std::numbers::pi / 2);
    for (int i = 0; i < 5; ++i) {
        // A phase of pi / 2 multiplies by j: (2+1j) j = -1+2j.
        EXPECT_NEAR(x[i].re, -1.0, 1e-6);
        EXPECT_NEAR(x[i].im, 2.0, 1e-6);
    }
    VecCplx32 y;
    y.Set({2.0f, 1.0f}, 3);
    double zero = 0.0;
    DSPUtils::FreqShift(y, 0.0, &zero);
    // No frequency and no phase: the samples must keep their exact values, so no tolerance is
    // given.
    EXPECT_EQ(y[2].re, 2.0f);
    EXPECT_EQ(y[2].im, 1.0f);
}

TEST(DSPUtils, FreqShiftMatchesTheOracleAndJoinsBlocksWithoutASeam) {
    // Lengths below, at and above the re-synchronisation interval (about 100
    // cycles), split at several points, with non-zero start phases.
    const struct {
        double f;
        int n;
        double phi0;
    } cases[] = {{0.25, 64, 0.0},  {0.1, 5000, 1.0},    {-0.3217, 3001, -2.0}, {0.4999, 777, 3.0},
                 {1e-4, 20000, 0.5}, {0.013, 123457, 10.0}, {0.7, 33, -7.0}};
    for (const auto& c : cases) {
        const VecCplx32 in = RandomCplx(c.n, 11);
        VecCplx32 whole;
        // The phase argument goes in as the phase of sample 0 and comes out as that of sample n,
        // so each call needs a fresh copy of phi0.
        double pWhole = c.phi0;
        DSPUtils::FreqShift(whole, in, c.f, &pWhole);
        ASSERT_EQ(whole.GetSize(), c.n);
        for (int i = 0; i < c.n; ++i) {
            // Sample i is turned by phi0 plus i steps of f cycles. std::polar builds that rotation
            // directly, without the accumulation a running product would have.
            const cd expected = At(in, i) * std::polar(1.0, ExactPhase(c.f, i, c.phi0));
            ASSERT_NEAR(std::abs(At(whole, i) - expected), 0.0, 1e-6) << c.f << " sample " << i;
        }
        EXPECT_NEAR(PhaseError(pWhole, ExactPhase(c.f, c.n, c.phi0)), 0.0, 1e-10) << c.f;

        // Each split lies between 1 and n - 1, so neither part is empty: for n = 33 the splits are
        // 11, 17 and 32 besides 1.
        for (int split : {1, c.n / 3, c.n / 2 + 1, c.n - 1}) {
            VecCplx32 a, b;
            VecCplx32 first, second;
            first.Import(in.GetPtr(0), split);
            second.Import(in.GetPtr(split), c.n - split);
            double p = c.phi0;
            DSPUtils::FreqShift(a, first, c.f, &p);
            // p still holds what the first call returned, and it is the only link between the
            // blocks. Starting the second from phi0 again would break the waveform at the split.
            DSPUtils::FreqShift(b, second, c.f, &p);
            for (int i = 0; i < split; ++i) ASSERT_NEAR(std::abs(At(a, i) - At(whole, i)), 0.0, 1e-6);
            for (int i = 0; i < c.n - split; ++i)
                ASSERT_NEAR(std::abs(At(b, i) - At(whole, split + i)), 0.0, 1e-6) << c.f << " split " << split;
            // After both parts the phase must match that of the unsplit call, so further blocks
            // could follow either way.
            EXPECT_NEAR(PhaseError(p, pWhole), 0.0, 1e-10);
        }
    }
}

TEST(DSPUtils, FreqShiftHasNoPhaseDriftOverTenMillionSamples) {
    // Blocks of changing length, each starting from the phase the previous
    // one returned; the seams and the last block are checked sample by
    // sample, the returned phase after every block.
    const long long total = 10000000;
    // One round of four blocks is 14064 samples. After 711 rounds 496 samples remain, so the last
    // block is shortened to that length.
    const int lengths[] = {4096, 1000, 777, 8191};
    for (double f : {0.1, 0.3333333333333333, -0.0123456789, 2.5e-6}) {
        const double phi0 = 0.75;
        double phase = phi0;
        VecCplx32 ones;
        VecCplx32 out;
        double worst = 0.0;
        long long done = 0;
        for (int k = 0; done < total; ++k) {
            const int n = static_cast<int>(std::min<long long>(lengths[k % 4], total - done));
            // An input of ones leaves the pure rotation in the output, so any deviation from the
            // oracle is an error of phase or amplitude.
            ones.Set({1.0f, 0.0f}, n);
            DSPUtils::FreqShift(out, ones, f, &phase);
            const bool last = done + n == total;
            for (int i = 0; i < n; ++i) {
                // In all but the last block only the first two and last two samples are compared,
                // where a wrong start phase or drift within the block would show. This keeps the
                // number of long double evaluations small.
                if (!last && i >= 2 && i < n - 2) continue;
                const cd expected = std::polar(1.0, ExactPhase(f, done + i, phi0));
                ASSERT_NEAR(std::abs(At(out, i) - expected), 0.0, 1e-6) << f << " sample " << done + i;
            }
            done += n;
            // Each call starts from the phase of the one before, so an error made per block would
            // add up over 2845 blocks. The largest one is kept and judged after the loop.
            worst = std::max(worst, PhaseError(phase, ExactPhase(f, done, phi0)));
        }
        EXPECT_LT(worst, 1e-9) << f;
    }
}

TEST(DSPUtils, FreqShiftFormsAgree) {
    // Within one run of the rotation table, and over several runs with a
    // re-synchronisation and a partial last run; the out-of-place form
    // writes into an output that is already larger than the input.
    for (int n : {50, 3001}) {
        VecReal32 re(n);
        for (int i = 0; i < n; ++i) re[i] = static_cast<float>(std::sin(0.3 * i));
        VecCplx32 asCplx;
        // Turns the real samples into complex ones with a zero imaginary part, so both kinds of
        // input describe the same signal.
        asCplx.Import(re);
        VecCplx32 fromReal, fromCplx(n + 7), byValue, inPlace(asCplx);
        double p1 = 0.4, p2 = 0.4;
        DSPUtils::FreqShift(fromReal, re, 0.07, &p1);
        DSPUtils::FreqShift(fromCplx, asCplx, 0.07, &p2);
        // The start phase is passed by value here, so nothing is handed back; the pointer forms
        // above are for joining blocks.
        DSPUtils::FreqShift(byValue, re, 0.07, 0.4);
        DSPUtils::FreqShift(inPlace, 0.07, 0.4);
        // The forms are compared for equality, without a tolerance: they must go through the same
        // arithmetic, so a change to just one of them fails here.
        EXPECT_EQ(fromReal, fromCplx) << n;
        EXPECT_EQ(byValue, fromReal) << n;
        EXPECT_EQ(inPlace, fromReal) << n;
        EXPECT_EQ(p1, p2) << n;
        VecCplx32 self(asCplx);
        // Input and output are the same vector, given as two arguments.
        DSPUtils::FreqShift(self, self, 0.07, 0.4);
        EXPECT_EQ(self, fromReal) << n;
        // A null phase pointer starts at 0 and returns nothing.
        VecCplx32 nullPhase(asCplx), zeroPhase(asCplx);
        DSPUtils::FreqShift(nullPhase, 0.07, nullptr);
        DSPUtils::FreqShift(zeroPhase, 0.07, 0.0);
        EXPECT_EQ(nullPhase, zeroPhase) << n;
    }
    // An empty block returns the start phase, wrapped.
    VecCplx32 empty;
    // 7 lies outside the range of a wrapped phase, so the result shows that wrapping happens even
    // when there are no samples to rotate.
    double p = 7.0;
    DSPUtils::FreqShift(empty, 0.2, &p);
    EXPECT_NEAR(p, 7.0 - 2 * std::numbers::pi, 1e-12);
}

// ---- measures -------------------------------------------------------------------------------

namespace {

// The oracles work on complex doubles only; the real overload below sets the imaginary part to
// zero, so one oracle serves both kinds of vector.
std::vector<cd> ToDouble(const VecCplx32& v) {
    std::vector<cd> out;
    for (int i = 0; i < v.GetSize(); ++i) out.push_back(At(v, i));
    return out;
}

std::vector<cd> ToDouble(const VecReal32& v) {
    std::vector<cd> out;
    for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
    return out;
}

VecReal32 Real32(const std::vector<double>& x) {
    VecReal32 v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) v[i] = static_cast<float>(x[static_cast<std::size_t>(i)]);
    return v;
}

using TestSupport::RandomReal;

// Each float is exactly representable as a double, so the double-precision functions see the same
// numbers as the float ones and can be held against the same reference.
VecCplx64 Widen(const VecCplx32& v) {
    VecCplx64 w(v.GetSize());
    for (int i = 0; i < v.GetSize(); ++i) w[i] = {v[i].re, v[i].im};
    return w;
}

VecReal64 Widen(const VecReal32& v) {
    VecReal64 w(v.GetSize());
    for (int i = 0; i < v.GetSize(); ++i) w[i] = v[i];
    return w;
}

// Largest |got - expected| over both sequences, which must have one length.
template <typename V>
double WorstError(const V& got, const std::vector<cd>& expected) {
    EXPECT_EQ(got.GetSize(), static_cast<int>(expected.size()));
    // EXPECT_EQ records the failure but does not stop. Returning infinity fails the caller's bound
    // as well and keeps the loop from reading past the shorter sequence.
    if (got.GetSize() != static_cast<int>(expected.size())) return INFINITY;
    double worst = 0;
    for (int i = 0; i < got.GetSize(); ++i) {
        cd g;
        if constexpr (std::is_same_v<V, VecCplx32> || std::is_same_v<V, VecCplx64>) {
            g = cd(got[i].re, got[i].im);
        } else {
            // A real result is given a zero imaginary part, so an expected value that is not real
            // counts as an error.
            g = cd(got[i], 0.0);
        }
        worst = std::max(worst, std::abs(g - expected[static_cast<std::size_t>(i)]));
    }
    return worst;
}

}  // namespace

TEST(DSPUtils, MeasuresOfSmallVectors) {
    // The squares are 1, 4 and 4: sum 9, norm 3, mean 3 over three elements.
    const VecReal32 r = Real32({1.0, -2.0, 2.0});
    EXPECT_FLOAT_EQ(DSPUtils::Norm(r), 3.0f);
    EXPECT_FLOAT_EQ(DSPUtils::SumSqrMag(r), 9.0f);
    EXPECT_FLOAT_EQ(DSPUtils::MeanSqrMag(r), 3.0f);
    EXPECT_FLOAT_EQ(DSPUtils::RootMeanSqr(r), std::sqrt(3.0f));
    EXPECT_DOUBLE_EQ(DSPUtils::Norm(Widen(r)), 3.0);
    EXPECT_DOUBLE_EQ(DSPUtils::RootMeanSqr(Widen(r)), std::sqrt(3.0));

    // Only the first element is set. The second stays zero, adds nothing to the sum of 25, but
    // counts in the mean: 25 / 2 = 12.5.
    VecCplx32 c(2);
    c[0] = {3.0f, 4.0f};
    EXPECT_DOUBLE_EQ(DSPUtils::Norm(c), 5.0);
    EXPECT_DOUBLE_EQ(DSPUtils::SumSqrMag(c), 25.0);
    EXPECT_DOUBLE_EQ(DSPUtils::MeanSqrMag(c), 12.5);
    EXPECT_DOUBLE_EQ(DSPUtils::RootMeanSqr(c), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(DSPUtils::Norm(Widen(c)), 5.0);
    EXPECT_DOUBLE_EQ(DSPUtils::SumSqrMag(Widen(c)), 25.0);
    EXPECT_DOUBLE_EQ(DSPUtils::MeanSqrMag(Widen(c)), 12.5);
    EXPECT_DOUBLE_EQ(DSPUtils::RootMeanSqr(Widen(c)), std::sqrt(12.5));

    // The ratio is formed from the values, not their squares: the mean of 1, 1, 4 is 2 and the
    // peak 4, giving 2. With squares it would be 16 / 6.
    EXPECT_FLOAT_EQ(DSPUtils::PeakToAve(Real32({1.0, 1.0, 4.0})), 2.0f);
    EXPECT_FLOAT_EQ(DSPUtils::PeakToAve(Real32({2.0, 2.0})), 1.0f);

    // Empty vectors: a zero norm, an undefined mean.
    EXPECT_EQ(DSPUtils::Norm(VecReal32()), 0.0f);
    EXPECT_EQ(DSPUtils::Norm(VecCplx32()), 0.0);
    // The mean of nothing is 0 / 0. The result is NaN rather than 0, so a caller that may hold an
    // empty block must test for it; isnan is needed because NaN equals nothing.
    EXPECT_TRUE(std::isnan(DSPUtils::MeanSqrMag(VecCplx32())));
    EXPECT_TRUE(std::isnan(DSPUtils::RootMeanSqr(VecReal32())));
    EXPECT_TRUE(std::isnan(DSPUtils::PeakToAve(VecReal32())));
}

TEST(DSPUtils, MeasuresOfALongBlockMatchTheDoubleOracle) {
    const VecCplx32 c = RandomCplx(10001, 11);
    const VecReal32 r = RandomReal(10001, 12);
    double sc = 0, sr = 0;
    for (int i = 0; i < c.GetSize(); ++i) {
        // The reference sums are formed in double from the float samples, so their own rounding is
        // far below the bounds used for float results.
        sc += std::norm(At(c, i));
        sr += static_cast<double>(r[i]) * r[i];
    }
    const double n = c.GetSize();
    EXPECT_NEAR(DSPUtils::SumSqrMag(c), sc, 1e-12 * sc);  // accumulated in double
    EXPECT_NEAR(DSPUtils::RootMeanSqr(c), std::sqrt(sc / n), 1e-12);
    EXPECT_NEAR(DSPUtils::RootMeanSqr(Widen(c)), std::sqrt(sc / n), 1e-12);
    // The real float measures return float precision, so their bound is a relative 1e-5, much
    // wider than that of the complex forms above.
    EXPECT_NEAR(DSPUtils::Norm(r), std::sqrt(sr), 1e-5 * std::sqrt(sr));
    EXPECT_NEAR(DSPUtils::MeanSqrMag(r), sr / n, 1e-5 * sr / n);
    EXPECT_NEAR(DSPUtils::RootMeanSqr(Widen(r)), std::sqrt(sr / n), 1e-12);
}

// ---- sequences --------------------------------------------------------------------------------

TEST(DSPUtils, CumSumRampAndDotProducts) {
    VecReal32 sums;
    DSPUtils::CumSum(sums, Real32({1, 2, 3}));
    EXPECT_EQ(Doubles(sums), (std::vector<double>{1, 3, 6}));
    VecReal64 wide = Widen(Real32({0.5, -1, 4, 0}));
    // In place, each sum replaces the element it has just consumed: 0.5, then 0.5 - 1 = -0.5, then
    // 3.5, and the final 0 leaves 3.5.
    DSPUtils::CumSum(wide, wide);
    EXPECT_EQ(Doubles(wide), (std::vector<double>{0.5, -0.5, 3.5, 3.5}));
    // sums still holds three elements from the first call; an empty input has to shrink it to
    // none.
    DSPUtils::CumSum(sums, VecReal32());
    EXPECT_EQ(sums.GetSize(), 0);

    // Starts with nine elements, so the test also shows that Ramp cuts the vector to the requested
    // count. The arguments after it are the first value and the step.
    VecReal32 ramp(9);
    DSPUtils::Ramp(ramp, 4, 1.0f, 0.5f);
    EXPECT_EQ(Doubles(ramp), (std::vector<double>{1, 1.5, 2, 2.5}));
    VecReal64 ramp64;
    DSPUtils::Ramp(ramp64, 3, -1.0, 0.25);
    EXPECT_EQ(Doubles(ramp64), (std::vector<double>{-1, -0.75, -0.5}));
    VecInt32 ramp32;
    DSPUtils::Ramp(ramp32, 4, 10, -3);
    EXPECT_EQ(Doubles(ramp32), (std::vector<double>{10, 7, 4, 1}));

    // Offsets into both operands; complex products are not conjugated.
    const VecReal32 a = Real32({9, 1, 2, 3}), b = Real32({4, 5, 6, 9, 9});
    // Starts at a value that is no correct answer, so a call that wrote nothing would be noticed.
    float r32 = -1;
    // Each operand is followed by its first index, and the number of products comes last: here
    // a[1..3] meets b[0..2], and 4 + 10 + 18 = 32.
    DSPUtils::DotProd(r32, a, 1, b, 0, 3);
    EXPECT_EQ(r32, 1 * 4 + 2 * 5 + 3 * 6);
    double r64 = -1;
    DSPUtils::DotProd(r64, Widen(a), 2, Widen(b), 1, 2);
    EXPECT_EQ(r64, 2 * 5 + 3 * 6);
    VecCplx32 x(3), y(3);
    x[1] = {1, 2};
    x[2] = {0, 1};
    y[0] = {3, -1};
    y[1] = {0, 1};
    Cplx32 c32{};
    // Had y been conjugated, the sum would be 2+7j, so the expected 4+5j tells the two conventions
    // apart.
    DSPUtils::DotProd(c32, x, 1, y, 0, 2);  // (1+2j)(3-j) + j*j = 5+5j - 1
    EXPECT_EQ(c32.re, 4.0f);
    EXPECT_EQ(c32.im, 5.0f);
    Cplx64 c64{};
    DSPUtils::DotProd(c64, Widen(x), 1, Widen(y), 0, 2);
    EXPECT_EQ(c64.re, 4.0);
    EXPECT_EQ(c64.im, 5.0);
    // Reset so that the zero below must have been written by the call and is not left over.
    r32 = -1;
    DSPUtils::DotProd(r32, a, 0, b, 0, 0);
    EXPECT_EQ(r32, 0.0f);  // no elements: an empty sum
}

// ---- correlation and convolution -------------------------------------------------------------

namespace {

// out[k] = sum_i conj(b[i]) a[i + k - (M - 1)], k < 2M - 1.
std::vector<cd> FullCorrelation(const std::vector<cd>& a, const std::vector<cd>& b) {
    // The longer operand sets the output length, so with unequal lengths some outputs at one end
    // are zero. Lag 0 sits at index m - 1.
    const long m = static_cast<long>(std::max(a.size(), b.size()));
    if (m == 0) return {};
    std::vector<cd> out(static_cast<std::size_t>(2 * m - 1));
    for (long k = 0; k < 2 * m - 1; ++k)
        for (long i = 0; i < static_cast<long>(b.size()); ++i) {
            // For a = {1, 2}, b = {0, 1, 2} and k = 1, j is i - 1: the products are 1 x 1 and 2 x
            // 2, and the output is 5.
            const long j = i + k - (m - 1);
            // Elements of a outside its range count as zero; an empty b adds nothing and leaves
            // the output all zero.
            if (j >= 0 && j < static_cast<long>(a.size())) out[k] += std::conj(b[i]) * a[j];
        }
    return out;
}

}  // namespace

TEST(DSPUtils, FullCrossCorrelationTable) {
    const struct {
        std::vector<double> a, b, out;
    } cases[] = {
        {{1, 2, 3}, {1}, {0, 0, 1, 2, 3}},
        {{1}, {1, 2, 3}, {3, 2, 1, 0, 0}},
        {{1, 2}, {0, 1, 2}, {2, 5, 2, 0, 0}},  // b is a delayed by one sample: the peak at lag -1
        {{1, 2, 3}, {}, {0, 0, 0, 0, 0}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        VecReal32 out(7);
        // Stale 99s in a vector longer than any of the results: the call must set the length and
        // also write the zeros that pad it.
        out.Set(99.0f, 7);
        DSPUtils::CrossCorr(out, Real32(c.a), Real32(c.b));
        EXPECT_EQ(Doubles(out), c.out);
    }
}

TEST(DSPUtils, CrossCorrelationMatchesTheOracleOnBothBranchesAndTheTransformPath) {
    const int lengths[][2] = {{37, 5}, {5, 37}, {16, 16}, {1000, 1000}, {1500, 900}, {200, 1300}};
    for (const auto& len : lengths) {
        const VecCplx32 a = RandomCplx(len[0], 21), b = RandomCplx(len[1], 22);
        // Rounding errors of random data grow roughly with the square root of the number of terms,
        // so the bound does too: for 1500 samples it is about 3.9e-4.
        const double tol = 1e-5 * std::sqrt(static_cast<double>(std::max(len[0], len[1])));
        VecCplx32 out;
        DSPUtils::CrossCorr(out, a, b);
        EXPECT_LT(WorstError(out, FullCorrelation(ToDouble(a), ToDouble(b))), tol) << len[0] << " x " << len[1];
        VecReal32 ar, br, outR;
        a.GetReal(ar);
        b.GetReal(br);
        DSPUtils::CrossCorr(outR, ar, br);
        EXPECT_LT(WorstError(outR, FullCorrelation(ToDouble(ar), ToDouble(br))), tol) << len[0] << " x " << len[1];
    }
    // The output may be an operand.
    VecCplx32 a = RandomCplx(9, 23);
    // a0 keeps the original samples, because the call replaces a while the oracle still needs
    // them.
    const VecCplx32 b = RandomCplx(4, 24), a0 = a;
    DSPUtils::CrossCorr(a, a, b);
    EXPECT_LT(WorstError(a, FullCorrelation(ToDouble(a0), ToDouble(b))), 1e-5);
}

TEST(DSPUtils, RangedCrossCorrelationAndCrossCorr2) {
    const VecCplx32 a = RandomCplx(30, 31), b = RandomCplx(50, 32);
    const int ia = 4, ib = 7, count = 10, lags = 12;
    VecCplx32 out;
    // Takes count elements of a from ia and slides them along b from ib. Here the first operand is
    // the conjugated one, whereas the full correlation above conjugates the second.
    DSPUtils::CrossCorr(out, lags, a, ia, b, ib, count);
    std::vector<cd> ref(lags);
    // The highest index into b is 7 + 9 + 11 = 27, inside its 50 elements, so this case tests the
    // products and the one further down tests the end of b.
    for (int k = 0; k < lags; ++k)
        for (int i = 0; i < count; ++i)
            if (ib + i + k < b.GetSize()) ref[static_cast<std::size_t>(k)] += std::conj(At(a, ia + i)) * At(b, ib + i + k);
    EXPECT_LT(WorstError(out, ref), 1e-5);

    VecReal32 ar, br, outR;
    a.GetReal(ar);
    b.GetReal(br);
    DSPUtils::CrossCorr(outR, lags, ar, ia, br, ib, count);
    std::vector<cd> refR(lags);
    for (int k = 0; k < lags; ++k)
        for (int i = 0; i < count; ++i)
            if (ib + i + k < b.GetSize()) refR[static_cast<std::size_t>(k)] += static_cast<double>(ar[ia + i]) * br[ib + i + k];
    EXPECT_LT(WorstError(outR, refR), 1e-5);
    // Lags that reach past the end of b count b as zero there.
    DSPUtils::CrossCorr(outR, 4, Real32({1, 1}), 0, Real32({1, 2, 3}), 1, 2);
    // b is read from its index 1: lag 0 gives 2 + 3 = 5, lag 1 gives 3 plus a zero past the end,
    // and later lags have nothing left.
    EXPECT_EQ(Doubles(outR), (std::vector<double>{5, 3, 0, 0}));

    // CrossCorr2: b slid along a, lags 0 .. size of out - 1, out keeps its size.
    VecCplx32 out2(6);
    const VecCplx32 shortB = RandomCplx(8, 33);
    // The number of lags is not passed but taken from out2, so the caller must size it beforehand;
    // an empty output would ask for no lags.
    DSPUtils::CrossCorr2(out2, a, shortB);
    ASSERT_EQ(out2.GetSize(), 6);
    std::vector<cd> ref2(6);
    // The largest index used is 7 + 5 = 12, well inside the 30 elements of a, so the reference
    // needs no range check.
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < shortB.GetSize(); ++i) ref2[static_cast<std::size_t>(k)] += std::conj(At(shortB, i)) * At(a, i + k);
    EXPECT_LT(WorstError(out2, ref2), 1e-5);
}

TEST(DSPUtils, ConvolutionTableAndOracle) {
    VecReal32 out;
    // Length 2 + 2 - 1 = 3: the ends have one product each, 1 and 2, and the middle has two, 2 + 1
    // = 3.
    DSPUtils::Conv(out, Real32({1, 1}), Real32({1, 2}));
    EXPECT_EQ(Doubles(out), (std::vector<double>{1, 3, 2}));
    VecCplx32 j(1), jj;
    j[0] = {0.0f, 1.0f};
    // j times j is -1; a conjugated operand, as in correlation, would give +1.
    DSPUtils::Conv(jj, j, j);
    ASSERT_EQ(jj.GetSize(), 1);
    EXPECT_EQ(jj[0].re, -1.0f);
    EXPECT_EQ(jj[0].im, 0.0f);

    // Short and long operands, the latter on the transform path.
    const int lengths[][2] = {{7, 300}, {300, 7}, {64, 64}, {600, 8000}};
    for (const auto& len : lengths) {
        const VecCplx32 a = RandomCplx(len[0], 41), b = RandomCplx(len[1], 42);
        const std::vector<cd> ref = TestSupport::FullConvolution(ToDouble(a), ToDouble(b));
        // No output sums more products than the shorter operand has elements, so the bound grows
        // with the root of that length: for 600 x 8000 it is about 4.9e-5.
        const double tol = 2e-6 * std::sqrt(static_cast<double>(std::min(len[0], len[1])));
        VecCplx32 c32;
        DSPUtils::Conv(c32, a, b);
        EXPECT_LT(WorstError(c32, ref), tol) << len[0] << " x " << len[1];
        VecCplx64 c64;
        // The widened operands hold the same numbers, so the reference computed for the float form
        // serves here with a much tighter bound.
        DSPUtils::Conv(c64, Widen(a), Widen(b));
        EXPECT_LT(WorstError(c64, ref), 1e-11) << len[0] << " x " << len[1];

        VecReal32 ar, br, r32;
        a.GetReal(ar);
        b.GetReal(br);
        const std::vector<cd> refR = TestSupport::FullConvolution(ToDouble(ar), ToDouble(br));
        DSPUtils::Conv(r32, ar, br);
        EXPECT_LT(WorstError(r32, refR), tol) << len[0] << " x " << len[1];
        VecReal64 r64;
        DSPUtils::Conv(r64, Widen(ar), Widen(br));
        EXPECT_LT(WorstError(r64, refR), 1e-11) << len[0] << " x " << len[1];
    }
}

TEST(DSPUtils, ConvolutionWithAnEmptyOperandIsEmptyAndTheOutputMayBeAnOperand) {
    VecReal32 out(5);
    // The usual length n + m - 1 would be 1 for lengths 0 and 2, so the empty operand has to be
    // handled on its own, and the five old elements must go.
    DSPUtils::Conv(out, VecReal32(), Real32({1, 2}));
    EXPECT_EQ(out.GetSize(), 0);
    VecCplx32 outC(5);
    DSPUtils::Conv(outC, RandomCplx(3, 1), VecCplx32());
    EXPECT_EQ(outC.GetSize(), 0);

    VecReal32 a = Real32({1, 2, 3});
    // The result has four elements and the operand three, so the output cannot be resized or
    // filled before the input has been used.
    DSPUtils::Conv(a, a, Real32({1, -1}));
    EXPECT_EQ(Doubles(a), (std::vector<double>{1, 1, 1, -3}));
    VecReal32 b = Real32({2});
    // Now the second operand is the output, and it grows from one element to three.
    DSPUtils::Conv(b, Real32({1, 2, 3}), b);
    EXPECT_EQ(Doubles(b), (std::vector<double>{2, 4, 6}));
    VecCplx32 x = RandomCplx(5, 2);
    const VecCplx32 x0 = x;
    // One vector in all three places: the output overwrites both operands at once, so the
    // reference is built from the copy x0.
    DSPUtils::Conv(x, x, x);
    EXPECT_LT(WorstError(x, TestSupport::FullConvolution(ToDouble(x0), ToDouble(x0))), 1e-5);
}

// ---- filter taps ------------------------------------------------------------------------------

TEST(DSPUtils, FilterTapsAreThePrimitiveDesignsAndRefusedDesignsGiveZeros) {
    // The count of 5 sits right beside the refused count of 4 further down, and the band-pass row
    // uses an even count.
    const struct {
        int kind;  // 0 low-pass, 1 high-pass, 2 band-pass
        double low, high;
        int count;
    } cases[] = {{0, 0.2, 0, 21}, {1, 0.3, 0, 31}, {2, 0.1, 0.25, 40}, {0, 0.05, 0, 5}};
    for (const auto& c : cases) {
        std::vector<double> ref(static_cast<std::size_t>(c.count));
        VecReal64 taps;
        VecReal32 taps32;
        if (c.kind == 0) {
            TargetLib::FIRGenLowpassWinHamming_64f(c.low, ref.data(), c.count);
            DSPUtils::LowPass(taps, c.low, c.count);
            DSPUtils::LowPass(taps32, static_cast<float>(c.low), c.count);
        } else if (c.kind == 1) {
            TargetLib::FIRGenHighpassWinHamming_64f(c.low, ref.data(), c.count);
            DSPUtils::HighPass(taps, c.low, c.count);
            DSPUtils::HighPass(taps32, static_cast<float>(c.low), c.count);
        } else {
            TargetLib::FIRGenBandpassWinHamming_64f(c.low, c.high, ref.data(), c.count);
            DSPUtils::BandPass(taps, c.low, c.high, c.count);
            DSPUtils::BandPass(taps32, static_cast<float>(c.low), static_cast<float>(c.high), c.count);
        }
        // Compared for equality: the double form must return the primitive's taps unaltered,
        // without scaling them again.
        EXPECT_EQ(Doubles(taps), ref) << c.kind;
        ASSERT_EQ(taps32.GetSize(), c.count);
        double sum = 0;
        for (int i = 0; i < c.count; ++i) sum += ref[static_cast<std::size_t>(i)];
        // The sum of the taps is the filter's gain at frequency 0, which is 1 for a low-pass only;
        // the other two kinds suppress that frequency.
        if (c.kind == 0) {
            EXPECT_NEAR(sum, 1.0, 1e-12);  // unit gain at 0
        }
        // The float forms design from the cutoff rounded to float, then round the taps.
        for (int i = 0; i < c.count; ++i) EXPECT_NEAR(taps32[i], ref[static_cast<std::size_t>(i)], 1e-6) << c.kind << " " << i;
    }
    // Refused designs (too few taps, a cutoff outside (0, 0.5), crossed band
    // edges) leave zeros, not what the vector held before.
    VecReal64 taps(8);
    taps.Set(7.0, 8);
    // The length still follows the request: eight elements become four, all zero. A caller cannot
    // tell a refusal by the size.
    DSPUtils::LowPass(taps, 0.2, 4);
    EXPECT_EQ(Doubles(taps), std::vector<double>(4, 0.0));
    taps.Set(7.0, 8);
    DSPUtils::HighPass(taps, 0.6, 8);
    EXPECT_EQ(Doubles(taps), std::vector<double>(8, 0.0));
    VecReal32 taps32(6);
    taps32.Set(7.0f, 6);
    DSPUtils::BandPass(taps32, 0.3f, 0.2f, 6);
    EXPECT_EQ(Doubles(taps32), std::vector<double>(6, 0.0));
}

// ---- smoothing and fractional indices ---------------------------------------------------------

TEST(DSPUtils, MovingAverageTable) {
    // An odd window is centred on its point. An even one reaches one element further to the left:
    // width 2 averages the point and its predecessor, and width 4 covers i - 2 to i + 1, so the 8
    // at index 2 gives 2 at indices 2, 3 and 4. Where the window does not fit in the data the
    // input value is kept, as in the ends of 1, 5, 9.
    const struct {
        std::vector<double> in;
        int width;
        std::vector<double> out;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5}, 2, {1, 1.5, 2.5, 3.5, 4.5}},
        {{0, 0, 6, 0, 0}, 3, {0, 2, 2, 2, 0}},
        {{0, 0, 8, 0, 0, 0}, 4, {0, 0, 2, 2, 2, 0}},
        {{1, 5, 9}, 3, {1, 5, 9}},
        {{1, 4, 2}, 5, {1, 4, 2}},  // wider than the data: unchanged
        {{1, 4, 2}, 1, {1, 4, 2}},
        {{1, 4, 2}, 0, {1, 4, 2}},  // no width: unchanged (nothing written past the end)
        {{1, 4, 2}, -3, {1, 4, 2}},
        {{}, 3, {}},
    };
    for (const auto& c : cases) {
        VecReal32 out;
        DSPUtils::MovingAverage(out, Real32(c.in), c.width);
        EXPECT_EQ(Doubles(out), c.out) << c.width;
        VecReal64 self = Widen(Real32(c.in));
        // In place, each mean must still be formed from original values and not from means already
        // written to its left.
        DSPUtils::MovingAverage(self, self, c.width);
        EXPECT_EQ(Doubles(self), c.out) << c.width;
    }
    // A longer block against the oracle: each interior point is one mean.
    const VecReal32 x = RandomReal(200, 51);
    for (const int w : {7, 10}) {
        VecReal32 out;
        DSPUtils::MovingAverage(out, x, w);
        // How far the window reaches to the left of its point: 3 for width 7, and 5 for width 10.
        const int first = w % 2 ? (w - 1) / 2 : w / 2;
        for (int i = 0; i < x.GetSize(); ++i) {
            double m = x[i];
            // The window must lie wholly within the 200 samples: for width 10 that holds from i =
            // 5 to i = 195, and the other points keep their input value.
            if (i >= first && i - first + w <= x.GetSize()) {
                m = 0;
                for (int k = 0; k < w; ++k) m += x[i - first + k];
                m /= w;
            }
            EXPECT_NEAR(out[i], m, 1e-6) << w << " " << i;
        }
    }
}

TEST(DSPUtils, GetArbPointValueTable) {
    const VecReal32 v = Real32({0, 10, 20});
    const double cases[][2] = {
        {0.5, 5}, {2.0, 20}, {2.5, 25}, {0.0, 0}, {1.25, 12.5}, {1.999, 19.99},
        {3.5, 35},   // beyond the data: the last segment extended
        {-0.5, -5},  // before the data: the first segment extended
    };
    // The value is interpolated linearly between the two neighbours: index 1.25 gives 10 + 0.25 x
    // 10 = 12.5. Beyond the data the nearest segment's slope goes on, so 3.5 gives 20 + 1.5 x 10 =
    // 35.
    for (const auto& c : cases) EXPECT_NEAR(DSPUtils::GetArbPointValue(v, c[0]), c[1], 1e-5) << c[0];
    // One element has no segment and so no slope; its value is returned for whatever index is
    // asked.
    EXPECT_EQ(DSPUtils::GetArbPointValue(Real32({4}), 3.7), 4.0f);
    EXPECT_EQ(DSPUtils::GetArbPointValue(VecReal32(), 0.5), 0.0f);
    // NaN has to come through as NaN. Converting it to an integer index is undefined in C++, so it
    // cannot take the ordinary path.
    EXPECT_TRUE(std::isnan(DSPUtils::GetArbPointValue(v, NAN)));
    // The extended line reaches about 1e301, which a float cannot hold, so the result is infinite.
    EXPECT_TRUE(std::isinf(DSPUtils::GetArbPointValue(v, 1e300)));  // far beyond: no index overflow
}

TEST(DSPUtils, IntegrateTable) {
    const VecReal32 ramp = Real32({0, 1, 2, 3});
    const VecReal32 bumpy = Real32({2, -1, 4, 0, 3});
    // The integral is that of the straight lines between samples, with bounds that may fall inside
    // a segment. From 0.5 to 3 the ramp gives 4.5 less the triangle 0.5 x 0.5 / 2 = 0.125, which
    // is 4.375. In the last row the curve is 0.5 at index 0.5 and 1.5 at index 3.5, and each end
    // part is half a segment wide.
    const struct {
        const VecReal32* v;
        double a, b, expected;
    } cases[] = {
        {&ramp, 1.0, 3.0, 4.0},
        // From index 0 the part up to index 1 counts like every other part:
        // the integral of x from 0 to 3 is 4.5.
        {&ramp, 0.0, 3.0, 4.5},
        {&ramp, 0.5, 3.0, 4.375},
        {&ramp, 1.5, 2.5, 2.0},
        {&ramp, 1.0, 2.0, 1.5},     // one whole segment
        {&ramp, 0.25, 0.75, 0.25},  // inside one segment
        {&ramp, 2.0, 2.0, 0.0},
        {&ramp, 3.0, 1.0, -4.0},   // reversed bounds: the negated integral
        {&ramp, -2.0, 9.0, 4.5},   // bounds clamped to the data
        {&bumpy, 0.0, 4.0, 0.5 * (2 - 1) + 0.5 * (-1 + 4) + 0.5 * (4 + 0) + 0.5 * (0 + 3)},
        {&bumpy, 0.5, 3.5, 0.5 * 0.5 * (0.5 + -1) + 0.5 * (-1 + 4) + 0.5 * (4 + 0) + 0.5 * 0.5 * (0 + 1.5)},
    };
    for (const auto& c : cases) EXPECT_NEAR(DSPUtils::Integrate(*c.v, c.a, c.b), c.expected, 1e-6) << c.a << " " << c.b;
    // A single sample spans no width, so the integral is 0 whatever its value.
    EXPECT_EQ(DSPUtils::Integrate(Real32({5}), 0.0, 0.0), 0.0);
    // A NaN bound must show in the result; clamping the bounds to the data must not turn it into
    // an ordinary number.
    EXPECT_TRUE(std::isnan(DSPUtils::Integrate(ramp, NAN, 2.0)));
}

}  // namespace DSPL
