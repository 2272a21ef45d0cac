// DSP utilities: FFT shift placement for even and odd lengths, magnitudes and
// phases against double-precision oracles, the phase mapping and unwrapping
// tables, and the frequency shifter: exact small cases, block seams, and the
// phase after ten million samples against an exact phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/math/UnitConversion.h"
#include "sigcore/tests/DspTestSupport.h"

using namespace DSPL;

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;

template <typename V>
V Iota(int n) {
    V v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<decltype(v[0] + v[0])>(i);
    return v;
}

template <typename V>
std::vector<double> Values(const V& v) {
    std::vector<double> out;
    for (int i = 0; i < v.GetSize(); ++i) out.push_back(static_cast<double>(v[i]));
    return out;
}

VecCplx32 RandomCplx(int n, unsigned seed) {
    const std::vector<cd> x = TestSupport::RandomSignal(n, false, seed);
    VecCplx32 v(n);
    for (int i = 0; i < n; ++i) v[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
    return v;
}

cd At(const VecCplx32& v, int i) { return {v[i].re, v[i].im}; }

// The phase in radians of sample n of a shift by f cycles per sample that
// starts at phase phi0, wrapped into (-pi, pi]; the cycle count is formed in
// long double, exact to far below the tolerances used.
double ExactPhase(double f, long long n, double phi0) {
    long double c = std::fmod(static_cast<long double>(n) * static_cast<long double>(f), 1.0L);
    double p = static_cast<double>(2.0L * 3.14159265358979323846264338327950288L * c) + phi0;
    p = std::remainder(p, 2.0 * kPi);
    if (p <= -kPi) p += 2.0 * kPi;
    return p;
}

double PhaseError(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

}  // namespace

// ---- FFT shift ------------------------------------------------------------------------

TEST(DSPUtils, FFTShiftPlacesZeroAtTheCentreForEvenAndOddLengths) {
    const struct {
        int n;
        std::vector<double> expected;
    } cases[] = {
        {6, {3, 4, 5, 0, 1, 2}}, {5, {3, 4, 0, 1, 2}}, {7, {4, 5, 6, 0, 1, 2, 3}}, {2, {1, 0}}, {1, {0}}, {0, {}},
    };
    for (const auto& c : cases) {
        VecReal32 r32;
        DSPUtils::FFTShift(r32, Iota<VecReal32>(c.n));
        EXPECT_EQ(Values(r32), c.expected) << c.n;
        VecReal64 r64 = Iota<VecReal64>(c.n);
        DSPUtils::FFTShift(r64);
        EXPECT_EQ(Values(r64), c.expected) << c.n;
        VecInt32 i32;
        DSPUtils::FFTShift(i32, Iota<VecInt32>(c.n));
        EXPECT_EQ(Values(i32), c.expected) << c.n;
        VecReal32 self = Iota<VecReal32>(c.n);
        DSPUtils::FFTShift(self, self);
        EXPECT_EQ(Values(self), c.expected) << c.n;

        VecCplx32 c32(c.n);
        VecCplx64 c64(c.n);
        for (int i = 0; i < c.n; ++i) {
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
    const VecCplx32 x = RandomCplx(257, 3);
    VecReal32 mag, sqr, db, ph;
    DSPUtils::Mag(mag, x);
    DSPUtils::MagSqr(sqr, x);
    DSPUtils::MagdB(db, x);
    DSPUtils::Phase(ph, x);
    VecReal32 re, im, mag2;
    x.GetReal(re);
    x.GetImag(im);
    DSPUtils::Mag(mag2, re, im);
    VecReal32 polarMag, polarPhase;
    DSPUtils::CartToPolar(polarMag, polarPhase, x);
    for (int i = 0; i < x.GetSize(); ++i) {
        const cd z = At(x, i);
        EXPECT_NEAR(mag[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(mag2[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(sqr[i], std::norm(z), 1e-6 * std::norm(z) + 1e-7);
        EXPECT_NEAR(db[i], 10.0 * std::log10(std::norm(z)), 1e-4);
        EXPECT_NEAR(ph[i], std::arg(z), 1e-6);
        EXPECT_NEAR(polarMag[i], std::abs(z), 1e-6 * std::abs(z) + 1e-7);
        EXPECT_NEAR(polarPhase[i], std::arg(z), 1e-6);
    }
    VecCplx32 back;
    DSPUtils::PolarToCart(back, polarMag, polarPhase);
    ASSERT_EQ(back.GetSize(), x.GetSize());
    for (int i = 0; i < x.GetSize(); ++i) EXPECT_NEAR(std::abs(At(back, i) - At(x, i)), 0.0, 1e-6);

    VecCplx64 x64(3);
    x64[0] = {3.0, 4.0};
    x64[1] = {-1.0, 0.0};
    x64[2] = {0.0, -2.0};
    VecReal64 m64, p64, d64;
    DSPUtils::Mag(m64, x64);
    DSPUtils::Phase(p64, x64);
    DSPUtils::MagdB(d64, x64);
    EXPECT_EQ(Values(m64), (std::vector<double>{5.0, 1.0, 2.0}));
    EXPECT_DOUBLE_EQ(p64[1], kPi);
    EXPECT_DOUBLE_EQ(p64[2], -kPi / 2);
    EXPECT_NEAR(d64[0], 10.0 * std::log10(25.0), 1e-12);
}

TEST(DSPUtils, MagdBOfZeroIsThePowerRatioGuardNotMinusInfinity) {
    VecCplx32 zero(2);
    VecReal32 db;
    DSPUtils::MagdB(db, zero);
    VecReal32 ref;
    UnitConversion::PowerRatio2dB(ref, VecReal32(2));
    ASSERT_EQ(db.GetSize(), 2);
    EXPECT_TRUE(std::isfinite(db[0]));
    EXPECT_EQ(db[0], ref[0]);
    VecCplx64 zero64(1);
    VecReal64 db64;
    DSPUtils::MagdB(db64, zero64);
    EXPECT_TRUE(std::isfinite(db64[0]));
}

TEST(DSPUtils, MapPhaseTable) {
    const double cases[][2] = {
        {7.0, 7.0 - 2 * kPi}, {-7.0, -7.0 + 2 * kPi}, {4.0, 4.0 - 2 * kPi}, {-4.0, -4.0 + 2 * kPi},
        {3.0, 3.0},           {0.0, 0.0},             {100.0, std::remainder(100.0, 2 * kPi)},
        {-100.0, std::remainder(-100.0, 2 * kPi)},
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
        EXPECT_LE(std::fabs(d[i]), kPi);
    }
}

TEST(DSPUtils, SequentialUnwrapTable) {
    const struct {
        std::vector<double> in;
        double period;
        std::vector<double> out;
    } cases[] = {
        {{3.0, -3.0}, 2 * kPi, {3.0, -3.0 + 2 * kPi}},
        {{-3.0, 3.0}, 2 * kPi, {-3.0, 3.0 - 2 * kPi}},
        {{0.0, 2.0, 0.0}, 4.0, {0.0, 2.0, 0.0}},           // exactly half a period: kept
        {{0.0, 170.0, -170.0, 10.0}, 360.0, {0.0, 170.0, 190.0, 370.0}},  // degrees
        {{5.0}, 2 * kPi, {5.0}},
        {{}, 2 * kPi, {}},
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
    for (int i = 0; i < 400; ++i) ramp[i] = std::remainder(0.37 * i - 2.0, 2 * kPi);
    DSPUtils::Unwrap(ramp, ramp, 2 * kPi);
    for (int i = 0; i < 400; ++i) EXPECT_NEAR(ramp[i], 0.37 * i - 2.0, 1e-9) << i;
}

TEST(DSPUtils, AnchoredUnwrapTable) {
    const struct {
        std::vector<double> in;
        int index;
        double reference;
        std::vector<double> out;
    } cases[] = {
        // The anchor comes within half a period of the reference.
        {{2 * kPi, 2 * kPi + 0.5, 2 * kPi + 1.0}, 0, 0.0, {0.0, 0.5, 1.0}},
        {{3.0, -3.0, -2.5, 3.1}, 1, 3.0, {3.0, -3.0 + 2 * kPi, -2.5 + 2 * kPi, 3.1}},
        // Backward from the anchor as well.
        {{-3.0, 3.0, 2.9, -3.1}, 2, 2.9, {-3.0 + 2 * kPi, 3.0, 2.9, -3.1 + 2 * kPi}},
        // Several periods away: brought back in one call.
        {{0.1, 0.2}, 1, 20 * kPi, {0.1 + 20 * kPi, 0.2 + 20 * kPi}},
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
        DSPUtils::Unwrap(d, c.index, c.reference, 2 * kPi);
        DSPUtils::Unwrap(f, c.index, static_cast<float>(c.reference), static_cast<float>(2 * kPi));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(d[i], c.out[static_cast<std::size_t>(i)], 1e-12) << "index " << c.index << " at " << i;
            EXPECT_NEAR(f[i], c.out[static_cast<std::size_t>(i)], 2e-5) << "index " << c.index << " at " << i;
        }
    }
}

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
        EXPECT_NEAR(p[i], 0.9 * i, 1e-4) << i;
        EXPECT_NEAR(p64[i], 0.9 * i, 1e-10) << i;
    }

    VecCplx32 x(2);
    x[0] = {1.0f, 0.0f};
    x[1] = {0.0f, 2.0f};
    DSPUtils::RotatePhase(x, static_cast<float>(kPi / 2));
    EXPECT_NEAR(x[0].re, 0.0, 1e-7);
    EXPECT_NEAR(x[0].im, 1.0, 1e-7);
    EXPECT_NEAR(x[1].re, -2.0, 1e-7);
    VecCplx64 y(1);
    y[0] = {1.0, 1.0};
    DSPUtils::RotatePhase(y, -kPi / 4);
    EXPECT_NEAR(y[0].re, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(y[0].im, 0.0, 1e-15);
}

// ---- frequency shift -----------------------------------------------------------------------

TEST(DSPUtils, FreqShiftQuarterRateOnOnes) {
    VecCplx32 x;
    x.Set({1.0f, 0.0f}, 4);
    double phase = 0.0;
    DSPUtils::FreqShift(x, 0.25, &phase);
    const cd expected[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(At(x, i) - expected[i]), 0.0, 1e-7) << i;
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
    double phase = kPi / 2;
    DSPUtils::FreqShift(x, 0.0, &phase);
    EXPECT_EQ(phase, kPi / 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(x[i].re, -1.0, 1e-6);
        EXPECT_NEAR(x[i].im, 2.0, 1e-6);
    }
    VecCplx32 y;
    y.Set({2.0f, 1.0f}, 3);
    double zero = 0.0;
    DSPUtils::FreqShift(y, 0.0, &zero);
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
        double pWhole = c.phi0;
        DSPUtils::FreqShift(whole, in, c.f, &pWhole);
        ASSERT_EQ(whole.GetSize(), c.n);
        for (int i = 0; i < c.n; ++i) {
            const cd expected = At(in, i) * std::polar(1.0, ExactPhase(c.f, i, c.phi0));
            ASSERT_NEAR(std::abs(At(whole, i) - expected), 0.0, 1e-6) << c.f << " sample " << i;
        }
        EXPECT_NEAR(PhaseError(pWhole, ExactPhase(c.f, c.n, c.phi0)), 0.0, 1e-10) << c.f;

        for (int split : {1, c.n / 3, c.n / 2 + 1, c.n - 1}) {
            VecCplx32 a, b;
            VecCplx32 first, second;
            first.Import(in.GetPtr(0), split);
            second.Import(in.GetPtr(split), c.n - split);
            double p = c.phi0;
            DSPUtils::FreqShift(a, first, c.f, &p);
            DSPUtils::FreqShift(b, second, c.f, &p);
            for (int i = 0; i < split; ++i) ASSERT_NEAR(std::abs(At(a, i) - At(whole, i)), 0.0, 1e-6);
            for (int i = 0; i < c.n - split; ++i)
                ASSERT_NEAR(std::abs(At(b, i) - At(whole, split + i)), 0.0, 1e-6) << c.f << " split " << split;
            EXPECT_NEAR(PhaseError(p, pWhole), 0.0, 1e-10);
        }
    }
}

TEST(DSPUtils, FreqShiftHasNoPhaseDriftOverTenMillionSamples) {
    // Blocks of changing length, each starting from the phase the previous
    // one returned; the seams and the last block are checked sample by
    // sample, the returned phase after every block.
    const long long total = 10000000;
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
            ones.Set({1.0f, 0.0f}, n);
            DSPUtils::FreqShift(out, ones, f, &phase);
            const bool last = done + n == total;
            for (int i = 0; i < n; ++i) {
                if (!last && i >= 2 && i < n - 2) continue;
                const cd expected = std::polar(1.0, ExactPhase(f, done + i, phi0));
                ASSERT_NEAR(std::abs(At(out, i) - expected), 0.0, 1e-6) << f << " sample " << done + i;
            }
            done += n;
            worst = std::max(worst, PhaseError(phase, ExactPhase(f, done, phi0)));
        }
        EXPECT_LT(worst, 1e-9) << f;
    }
}

TEST(DSPUtils, FreqShiftFormsAgree) {
    VecReal32 re(50);
    for (int i = 0; i < 50; ++i) re[i] = static_cast<float>(std::sin(0.3 * i));
    VecCplx32 asCplx;
    asCplx.Import(re);
    VecCplx32 fromReal, fromCplx, byValue, inPlace(asCplx);
    double p1 = 0.4, p2 = 0.4;
    DSPUtils::FreqShift(fromReal, re, 0.07, &p1);
    DSPUtils::FreqShift(fromCplx, asCplx, 0.07, &p2);
    DSPUtils::FreqShift(byValue, re, 0.07, 0.4);
    DSPUtils::FreqShift(inPlace, 0.07, 0.4);
    EXPECT_EQ(fromReal, fromCplx);
    EXPECT_EQ(byValue, fromReal);
    EXPECT_EQ(inPlace, fromReal);
    EXPECT_EQ(p1, p2);
    VecCplx32 self(asCplx);
    DSPUtils::FreqShift(self, self, 0.07, 0.4);
    EXPECT_EQ(self, fromReal);
    // A null phase pointer starts at 0 and returns nothing.
    VecCplx32 nullPhase(asCplx), zeroPhase(asCplx);
    DSPUtils::FreqShift(nullPhase, 0.07, nullptr);
    DSPUtils::FreqShift(zeroPhase, 0.07, 0.0);
    EXPECT_EQ(nullPhase, zeroPhase);
    // An empty block returns the start phase, wrapped.
    VecCplx32 empty;
    double p = 7.0;
    DSPUtils::FreqShift(empty, 0.2, &p);
    EXPECT_NEAR(p, 7.0 - 2 * kPi, 1e-12);
}
