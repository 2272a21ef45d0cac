// Generator, design, correlation, inversion and resize primitives: seed
// chaining of the noise, tone phase continuity across calls, FIR gains,
// Kaiser end points, correlation and convolution against a double-precision
// oracle, the singular matrix, and the kept work buffer of the bitmap resize.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sigcore/infra/StretchBufferState.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/PrimitiveTestSupport.h"

namespace DSPL {

namespace {

// I0 by its power series in long double, independent of the library's.
double BesselI0(double x) {
    // The sum is I0(x) = sum of q^k / (k!)^2 with q = x*x/4, and each term comes from the one
    // before by the factor q / (k*k), so no factorial is formed. For x = 2, q is 1 and the terms
    // 1, 1, 0.25, 0.0278, ... add up to about 2.2796.
    long double term = 1.0L, sum = 1.0L;
    const long double q = 0.25L * x * x;
    for (int k = 1; k < 1000; ++k) {
        term *= q / (static_cast<long double>(k) * k);
        sum += term;
        // The terms are all positive, so nothing cancels and the last term measures what is left.
        // They grow while k*k < q (up to k = 50 for x = 100) and shrink after that, so the exit
        // cannot trigger on the rising side. The limit of 1000 only bounds the loop.
        if (term < sum * 1e-21L) break;
    }
    return static_cast<double>(sum);
}

// Magnitude response |H(f)| by the direct sum of h[k] * exp(-j*2*pi*f*k). The frequency is in
// cycles per sample, so f = 0 gives the absolute sum of the taps and f = 0.5 is the highest
// frequency, where the taps are added with alternating signs.
double GainAt(const std::vector<double>& h, double f) {
    std::complex<double> s = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k)
        s += h[k] * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(k));
    return std::abs(s);
}

}  // namespace

TEST(TargetLibGen, VectorSlopeFromIndexWithoutDrift) {
    // The prefill with 9 lies outside the expected ramp, so an element the call fails to write
    // shows up in the comparison.
    float r[4] = {9, 9, 9, 9};
    TargetLib::VectorSlope_32f(r, 4, 1.0f, 0.5f);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{1, 1.5f, 2, 2.5f}));
    float untouched[1] = {7};
    TargetLib::VectorSlope_32f(untouched, 0, 1.0f, 1.0f);
    EXPECT_EQ(untouched[0], 7.0f);
    // A ramp built by adding 0.1f again and again would collect one rounding error per step, over
    // a million of them here. The exact comparison at the last index holds only if each value
    // comes from offset + slope * index. The index 1048575 is below 2^24, so its conversion to
    // float is exact.
    std::vector<float> longRamp(1 << 20);
    TargetLib::VectorSlope_32f(longRamp.data(), static_cast<int>(longRamp.size()), 0.25f, 0.1f);
    const int last = static_cast<int>(longRamp.size()) - 1;
    EXPECT_EQ(longRamp[last], 0.25f + 0.1f * static_cast<float>(last));
    double d[3];
    TargetLib::VectorSlope_64f(d, 3, -1.0, 0.25);
    EXPECT_EQ(d[2], -0.5);
}

TEST(TargetLibGen, NoiseSeedChainingIsReproducible) {
    // The seed is both input and output: each call starts from the stored value and leaves the
    // seed for the next block. 1 + 6003 = 6004 after the first call and 12007 after the second.
    unsigned int seed = 1;
    std::vector<float> a(64), b(64);
    TargetLib::RandUniform_Direct_32f(a.data(), 64, -2.0f, 3.0f, &seed);
    EXPECT_EQ(seed, 6004u);
    TargetLib::RandUniform_Direct_32f(b.data(), 64, -2.0f, 3.0f, &seed);
    EXPECT_EQ(seed, 12007u);
    EXPECT_NE(a, b);
    for (float x : a) {
        // Both ends are accepted, because rounding to float may place a value exactly on a limit.
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 3.0f);
    }
    // Restarting from 1 gives both blocks again; seed 6004 alone gives the second.
    std::vector<float> a2(64), b2(64);
    seed = 1;
    TargetLib::RandUniform_Direct_32f(a2.data(), 64, -2.0f, 3.0f, &seed);
    TargetLib::RandUniform_Direct_32f(b2.data(), 64, -2.0f, 3.0f, &seed);
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
    unsigned int second = 6004;
    TargetLib::RandUniform_Direct_32f(a2.data(), 64, -2.0f, 3.0f, &second);
    EXPECT_EQ(a2, b);

    // The seed advances by 6003 also when nothing is written, and wraps.
    unsigned int wrap = 0xFFFFFFFFu;
    // The unsigned addition works modulo 2^32: 0xFFFFFFFF is one below zero, so adding 6003 gives
    // 6002. The null destination goes together with a length of zero.
    TargetLib::RandGauss_Direct_64f(nullptr, 0, 0.0, 1.0, &wrap);
    EXPECT_EQ(wrap, 6002u);

    // Gaussian statistics over a long block.
    std::vector<double> g(200000);
    // With 200000 values of deviation 2 the standard error of the mean is 2 / sqrt(200000), about
    // 0.0045, and that of the deviation about 0.0032. The tolerance of 0.03 is several times
    // larger than both, and the fixed seed makes the outcome repeatable.
    unsigned int gs = 42;
    TargetLib::RandGauss_Direct_64f(g.data(), static_cast<int>(g.size()), 3.0, 2.0, &gs);
    double s1 = 0, s2 = 0;
    for (double x : g) {
        s1 += x;
        s2 += x * x;
    }
    const double mean = s1 / static_cast<double>(g.size());
    const double var = s2 / static_cast<double>(g.size()) - mean * mean;
    EXPECT_NEAR(mean, 3.0, 0.03);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.03);
}

TEST(TargetLibGen, ToneQuarterRateAndFrequencyReduction) {
    // The three frequencies differ by whole cycles per sample, so they must give the same samples:
    // a quarter turn each time, starting on the real axis at magnitude 2.
    for (float freq : {0.25f, 1.25f, -0.75f}) {
        Cplx32 t[4];
        float phase = 0.0f;
        TargetLib::Tone_Direct_32fc(t, 4, 2.0f, freq, &phase);
        const float expected[4][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(t[i].re, expected[i][0], 1e-6) << freq;
            EXPECT_NEAR(t[i].im, expected[i][1], 1e-6) << freq;
        }
        // Four quarter turns make one full turn, which has to be stored as a phase near 0. A
        // result just below 2*pi would describe the same angle but fail here.
        EXPECT_NEAR(phase, 0.0f, 1e-5) << freq;
    }
    // The entry phase is reduced into [0, 2*pi) and stored, also for n = 0.
    float phase = static_cast<float>(-std::numbers::pi / 2);
    // -pi/2 lies below the range, so one turn is added and 3*pi/2, about 4.712, is stored although
    // no sample is produced.
    TargetLib::Tone_Direct_32fc(nullptr, 0, 1.0f, 0.1f, &phase);
    EXPECT_NEAR(phase, 3 * std::numbers::pi / 2, 1e-6);
}

TEST(TargetLibGen, TonePhaseContinuesAcrossCalls) {
    // Blocks of different lengths chained through one phase variable against
    // the tone computed in double precision from the start.
    const double freq = 0.0123456;
    const double mag = 0.7;
    const double phi0 = 1.0;
    float phase32 = static_cast<float>(phi0);
    double phase64 = phi0;
    // Counts samples over all blocks and is not reset between them, so the reference is a single
    // tone of 74435 samples. A phase lost or advanced wrongly at a block border shows as an error
    // in every later block.
    long long sample = 0;
    double worst32 = 0, worst64 = 0;
    for (int len : {1, 333, 4096, 70000, 5}) {
        std::vector<Cplx32> b32(static_cast<std::size_t>(len));
        std::vector<Cplx64> b64(static_cast<std::size_t>(len));
        TargetLib::Tone_Direct_32fc(b32.data(), len, static_cast<float>(mag), static_cast<float>(freq), &phase32);
        TargetLib::Tone_Direct_64fc(b64.data(), len, mag, freq, &phase64);
        for (int i = 0; i < len; ++i, ++sample) {
            // The float form works with the float frequency; the phase it
            // carries is rounded to float once per block.
            const double a32 =
                2.0 * std::numbers::pi * static_cast<double>(static_cast<float>(freq)) * static_cast<double>(sample) +
                phi0;
            const double a64 = 2.0 * std::numbers::pi * freq * static_cast<double>(sample) + phi0;
            // The distance in the complex plane covers amplitude and phase errors together and has
            // no jump where an angle passes 2*pi. The float tone must be compared at its own
            // rounded frequency: half a unit in the last place of 0.0123456f can turn into about
            // 2e-4 radians by the last sample, ten times the tolerance below.
            worst32 = std::max(worst32, std::abs(std::complex<double>(b32[i].re, b32[i].im) - std::polar(mag, a32)));
            worst64 = std::max(worst64, std::abs(std::complex<double>(b64[i].re, b64[i].im) - std::polar(mag, a64)));
        }
    }
    EXPECT_LT(worst32, 2e-5);
    EXPECT_LT(worst64, 1e-9);
    // Keeping the carried phase within one turn keeps its resolution constant; a phase that grew
    // with the sample count would lose low-order bits from block to block.
    EXPECT_GE(phase64, 0.0);
    EXPECT_LT(phase64, 2 * std::numbers::pi);
}

TEST(TargetLibGen, FirDesignGainsAndRefusals) {
    // One filter design to check: f1 is the cutoff in cycles per sample, or the lower band edge,
    // and f2 is read for the band-pass only. n is the number of taps.
    struct Case {
        int kind;  // 0 low, 1 high, 2 band
        double f1, f2;
        int n;
    };
    // Each kind appears with an odd and an even number of taps, because the centre of symmetry
    // then falls on a tap or between two taps.
    const Case cases[] = {{0, 0.1, 0, 31}, {0, 0.25, 0, 32}, {1, 0.2, 0, 31}, {1, 0.3, 0, 40},
                          {2, 0.1, 0.2, 51}, {2, 0.15, 0.35, 64}};
    for (const Case& c : cases) {
        std::vector<double> h(static_cast<std::size_t>(c.n));
        if (c.kind == 0) TargetLib::FIRGenLowpassWinHamming_64f(c.f1, h.data(), c.n);
        if (c.kind == 1) TargetLib::FIRGenHighpassWinHamming_64f(c.f1, h.data(), c.n);
        if (c.kind == 2) TargetLib::FIRGenBandpassWinHamming_64f(c.f1, c.f2, h.data(), c.n);
        // The frequency at which the design is scaled to gain 1: zero for the low-pass, 0.5 for
        // the high-pass and the band centre for the band-pass, for example 0.15 for the edges 0.1
        // and 0.2. That scaling is why the tolerance can be as tight as 1e-12.
        const double pass = c.kind == 0 ? 0.0 : (c.kind == 1 ? 0.5 : 0.5 * (c.f1 + c.f2));
        const double stop = c.kind == 0 ? 0.45 : (c.kind == 1 ? 0.0 : 0.45);
        EXPECT_NEAR(GainAt(h, pass), 1.0, 1e-12) << c.kind << " n " << c.n;
        EXPECT_LT(GainAt(h, stop), 0.01) << c.kind << " n " << c.n;
        // Linear phase: symmetric or antisymmetric taps.
        for (int k = 0; k < c.n; ++k) EXPECT_NEAR(std::abs(h[k]), std::abs(h[c.n - 1 - k]), 1e-15);
    }
    // The low-pass of 0.25 with 5 taps against the formula.
    std::vector<double> h5(5);
    // With this cutoff the sinc values for m = -2..2 are 0, 0.6366, 1, 0.6366, 0 and the window
    // values 0.08, 0.54, 1, 0.54, 0.08. The products with 0.5 are 0, 0.1719, 0.5, 0.1719, 0, and
    // dividing by their sum 0.8438 gives about 0, 0.2037, 0.5926, 0.2037, 0.
    TargetLib::FIRGenLowpassWinHamming_64f(0.25, h5.data(), 5);
    std::vector<double> ref(5);
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const double m = k - 2.0;
        const double sinc =
            m == 0 ? 1.0 : std::sin(2 * std::numbers::pi * 0.25 * m) / (2 * std::numbers::pi * 0.25 * m);
        ref[k] = 0.5 * sinc * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * k / 4));
        sum += ref[k];
    }
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(h5[k], ref[k] / sum, 1e-15);

    std::vector<double> untouched(8, 5.0);
    // Each call breaks one precondition: a cutoff equal to 0.5, only 4 taps, a cutoff of 0, and
    // band edges in falling order. A refused design writes no tap, so the eight prefilled values
    // must survive all four calls.
    TargetLib::FIRGenLowpassWinHamming_64f(0.5, untouched.data(), 8);
    TargetLib::FIRGenLowpassWinHamming_64f(0.2, untouched.data(), 4);
    TargetLib::FIRGenHighpassWinHamming_64f(0.0, untouched.data(), 8);
    TargetLib::FIRGenBandpassWinHamming_64f(0.3, 0.2, untouched.data(), 8);
    EXPECT_EQ(untouched, std::vector<double>(8, 5.0));
}

TEST(TargetLibGen, KaiserWindowEndPointsAndPrecision) {
    std::vector<float> ones(9);
    TargetLib::GenKaiserWin_32f(ones.data(), 9, 0.0f);
    EXPECT_EQ(ones, std::vector<float>(9, 1.0f));
    for (float beta : {5.0f, 12.0f, 40.0f, 100.0f}) {
        const int n = 21;
        std::vector<double> w64(n);
        std::vector<float> w32(n);
        TargetLib::GenKaiserWin_64f(w64.data(), n, beta);
        TargetLib::GenKaiserWin_32f(w32.data(), n, beta);
        // The shape alpha is formed in single precision, as the kernel takes it.
        const double alpha = static_cast<double>(beta / (static_cast<float>(n - 1) * 0.5f));
        const double half = 0.5 * (n - 1);
        for (int k = 0; k < n; ++k) {
            const double d = k - half;
            // At the first sample d is -half, the root is 0 and the value is 1 / I0(alpha * half);
            // at the centre d is 0 and the value is 1. For n = 21 half is 10, so beta = 5 gives
            // alpha = 0.5.
            const double expected = BesselI0(alpha * std::sqrt(half * half - d * d)) / BesselI0(alpha * half);
            // The check is on the ratio, since the edge values are far too small for an absolute
            // bound. I0 grows almost like exp(x), so a relative error in its argument is
            // multiplied by the argument itself, and the tolerance scales with beta for that
            // reason.
            EXPECT_NEAR(w64[k] / expected, 1.0, 1e-12 * beta) << beta << " " << k;
            // From beta 30 on the float window has to be the double window rounded once. At beta
            // 100 the edge is near 1e-42, a subnormal float with steps of about 0.15 percent,
            // where a relative bound of 1e-6 could not be met.
            if (beta >= 30.0f) { EXPECT_EQ(w32[k], static_cast<float>(w64[k])) << beta << " " << k; }
            else EXPECT_NEAR(w32[k] / expected, 1.0, 1e-6) << beta << " " << k;
        }
        // alpha * half equals beta only up to single-precision rounding, so this end-point check
        // against I0(beta) needs a much wider tolerance than the check against the rounded alpha
        // above.
        EXPECT_NEAR(w64[0] * BesselI0(beta), 1.0, 1e-7 * beta);
        EXPECT_EQ(w64[n / 2], 1.0);
    }
    float single = 3.0f;
    // With one point n - 1 is 0 and the shape formula would divide by zero, so the single value
    // has to come out as 1 by itself.
    TargetLib::GenKaiserWin_32f(&single, 1, 8.0f);
    EXPECT_EQ(single, 1.0f);
}

TEST(TargetLibGen, CorrelationAndConvolutionTableCases) {
    const float a[2] = {1, 2};
    const float b[3] = {0, 1, 2};
    float corr[3] = {9, 9, 9};
    // Element k is the sum of a[i] * b[i + k + lowLag], with products outside b left out. Lag -1
    // gives 2*0 = 0, lag 0 gives 1*0 + 2*1 = 2, and lag 1 gives 1*1 + 2*2 = 5.
    TargetLib::CrossCorr_32f(a, 2, b, 3, corr, 3, -1);
    EXPECT_EQ(std::vector<float>(corr, corr + 3), (std::vector<float>{0, 2, 5}));

    const float c[3] = {1, 1, 1};
    float conv[4];
    TargetLib::Conv_32f(a, 2, c, 3, conv);
    EXPECT_EQ(std::vector<float>(conv, conv + 4), (std::vector<float>{1, 3, 3, 2}));

    float untouched[2] = {7, 7};
    // An empty operand or an empty destination must end the call before anything is written.
    TargetLib::Conv_32f(a, 0, c, 3, untouched);
    TargetLib::CrossCorr_32f(a, 2, b, 3, untouched, 0, 0);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(TargetLibGen, CorrelationAndConvolutionAgainstDoubleOracle) {
    // Operand lengths and the lag window of one run: the correlation returns dstLen consecutive
    // lags beginning at lowLag.
    struct Case {
        int len1, len2, dstLen, lowLag;
    };
    // Short operands run the direct kernel; 1000 x 300 and 3000 x 20000 are
    // long enough for the transform path in both correlation and convolution.
    const Case cases[] = {{100, 16384, 300, -50}, {7, 5, 20, -10},  {1000, 300, 1500, -1200},
                          {65, 130, 64, 3},       {1, 1, 3, -1},    {3000, 20000, 2500, -2000}};
    for (const Case& c : cases) {
        const std::vector<float> x = SigCoreTest::RandomFloats(c.len1, -1.0f, 1.0f, 1);
        const std::vector<float> y = SigCoreTest::RandomFloats(c.len2, -1.0f, 1.0f, 2);
        std::vector<float> conv(static_cast<std::size_t>(c.len1 + c.len2 - 1));
        TargetLib::Conv_32f(x.data(), c.len1, y.data(), c.len2, conv.data());
        std::vector<double> xd(x.begin(), x.end()), yd(y.begin(), y.end());
        std::vector<double> conv64(conv.size());
        TargetLib::Conv_64f(xd.data(), c.len1, yd.data(), c.len2, conv64.data());
        for (int k = 0; k < c.len1 + c.len2 - 1; ++k) {
            double ref = 0;
            for (int i = 0; i < c.len1; ++i)
                if (k - i >= 0 && k - i < c.len2) ref += xd[i] * yd[k - i];
            // A float output sums at most min(len1, len2) products, and rounding errors that are
            // not aligned grow about like the root of that count. For 3000 terms the bound is near
            // 5.5e-4.
            ASSERT_NEAR(conv[k], ref, 1e-5 * std::sqrt(static_cast<double>(std::min(c.len1, c.len2))) + 1e-6) << k;
            ASSERT_NEAR(conv64[k], ref, 1e-12) << k;
        }

        std::vector<float> corr(static_cast<std::size_t>(c.dstLen));
        TargetLib::CrossCorr_32f(x.data(), c.len1, y.data(), c.len2, corr.data(), c.dstLen, c.lowLag);
        std::vector<Cplx32> xc(static_cast<std::size_t>(c.len1)), yc(static_cast<std::size_t>(c.len2));
        // The imaginary parts are borrowed from the other operand, with the index wrapped because
        // the lengths differ. This makes both complex inputs truly complex without another random
        // sequence.
        for (int i = 0; i < c.len1; ++i) xc[i] = {x[i], y[i % c.len2]};
        for (int i = 0; i < c.len2; ++i) yc[i] = {y[i], x[i % c.len1]};
        std::vector<Cplx32> corrc(static_cast<std::size_t>(c.dstLen));
        TargetLib::CrossCorr_32fc(xc.data(), c.len1, yc.data(), c.len2, corrc.data(), c.dstLen, c.lowLag);
        for (int k = 0; k < c.dstLen; ++k) {
            double ref = 0;
            std::complex<double> refc = 0;
            for (int i = 0; i < c.len1; ++i) {
                const int j = i + k + c.lowLag;
                if (j < 0 || j >= c.len2) continue;
                ref += xd[i] * yd[j];
                // The first operand is conjugated in the correlation, unlike in the plain complex
                // dot product. Each part then sums two real products per term, hence the doubled
                // tolerance below.
                refc += std::conj(std::complex<double>(xc[i].re, xc[i].im)) * std::complex<double>(yc[j].re, yc[j].im);
            }
            const double tol = 1e-5 * std::sqrt(static_cast<double>(c.len1)) + 1e-6;
            ASSERT_NEAR(corr[k], ref, tol) << k;
            ASSERT_NEAR(corrc[k].re, refc.real(), 2 * tol) << k;
            ASSERT_NEAR(corrc[k].im, refc.imag(), 2 * tol) << k;
        }
    }
}

TEST(TargetLibGen, InvertWithStridesAndSingularCase) {
    float m[4] = {2, 0, 0, 4};
    // The work area passed for order n has n*n + n elements: 6 for the 2 x 2 case and 20 for the 4
    // x 4 case further down.
    float buffer[6];
    float inv[4] = {9, 9, 9, 9};
    // The strides are in bytes, first the step from row to row and then the step from column to
    // column: 8 and 4 for a packed 2 x 2 float matrix.
    EXPECT_TRUE(TargetLib::Invert_m_32f(m, 8, 4, buffer, inv, 8, 4, 2));
    EXPECT_EQ(std::vector<float>(inv, inv + 4), (std::vector<float>{0.5f, 0, 0, 0.25f}));

    float singular[4] = {1, 2, 2, 4};
    float kept[4] = {9, 9, 9, 9};
    // The rows are multiples of each other (1*4 - 2*2 = 0), so there is no inverse. The call
    // reports this by returning false and must not leave a partial result in the destination.
    EXPECT_FALSE(TargetLib::Invert_m_32f(singular, 8, 4, buffer, kept, 8, 4, 2));
    EXPECT_EQ(kept[0], 9.0f);
    EXPECT_FALSE(TargetLib::Invert_m_32f(m, 8, 4, buffer, kept, 8, 4, 0));
    EXPECT_FALSE(TargetLib::Invert_m_32f(m, 8, 4, nullptr, kept, 8, 4, 2));

    // A 4 x 4 matrix needing pivoting, read column-major and written row-major:
    // the product with the original is the identity.
    const double a[4][4] = {{0, 2, 1, 3}, {1, 0, 4, 1}, {2, 5, 0, 1}, {3, 1, 2, 0}};
    double colMajor[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) colMajor[c * 4 + r] = a[r][c];
    double work[20], out[16];
    // Swapping the two strides describes the other storage order: 8 and 32 read columns stored one
    // after another, 32 and 8 write rows one after another. The zero in the top left corner makes
    // elimination without a row exchange fail. The check has to abort on failure, because the
    // uninitialised output is read next.
    ASSERT_TRUE(TargetLib::Invert_m_64f(colMajor, 8, 32, work, out, 32, 8, 4));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[r][k] * out[k * 4 + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-14);
        }
}

TEST(TargetLibGen, StretchBitmapKeepsItsWorkBuffer) {
    const int sw = 8, sh = 4;
    // The pixel value identifies its column and whether its row is odd, for example 130 for column
    // 3 in row 1. The largest value is 170, so it fits a byte, and all are multiples of 10, so a
    // destination pixel still holding the prefill 1 was not written.
    std::vector<unsigned char> src(static_cast<std::size_t>(sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[static_cast<std::size_t>(y * sw + x)] = static_cast<unsigned char>(10 * x + 100 * (y % 2));
    std::vector<unsigned char> dst(16 * 8, 1);

    // Any buffer kept from earlier use is dropped first, so that the next call has to allocate.
    // The counts below are taken relative to the value read here, as the counter need not start at
    // zero.
    TargetLib::DestroyStretchBuffer();
    const long before = Detail::StretchBufferAllocations();
    // Doubling with nearest neighbour: each source pixel becomes a 2 x 2 block.
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, dst.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(dst[static_cast<std::size_t>(y * 16 + x)], src[static_cast<std::size_t>((y / 2) * sw + x / 2)]);
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, dst.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 1);
    // Two calls with the same geometry and mode may cost one allocation only; the second has to
    // find the kept buffer at the right size.
    EXPECT_EQ(Detail::StretchBufferAllocations(), before + 1);
    const std::size_t nearestBytes = Detail::StretchBufferBytes();

    // Bilinear needs a different size: one reallocation, then reuse.
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, dst.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 2);
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, dst.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 2);
    EXPECT_EQ(Detail::StretchBufferAllocations(), before + 2);
    EXPECT_NE(Detail::StretchBufferBytes(), nearestBytes);
    // Bilinear doubling: destination column 1 lies a quarter of the way from
    // source column 0 to 1 (10 * 0.25 = 2.5 rounds to 3), row 0 uses rows 0 and 0.
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 3);
    EXPECT_EQ(dst[15], 70);  // the edge column repeats

    // After the release the reported size is 0, and the next call allocates again even though its
    // geometry is the same as before.
    TargetLib::DestroyStretchBuffer();
    EXPECT_EQ(Detail::StretchBufferBytes(), 0u);
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, dst.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 2);
    EXPECT_EQ(Detail::StretchBufferAllocations(), before + 3);

    // Pixels whose centres map outside the source region stay as they were.
    std::vector<unsigned char> part(16 * 8, 1);
    // The source region now covers columns 0..3 only. The centre of destination column 7 maps to
    // 7.5 / 2 = 3.75, inside column 3, while column 8 maps to 4.25 and is skipped.
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, 4, sh, part.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 1);
    EXPECT_EQ(part[7], src[3]);
    EXPECT_EQ(part[8], 1);

    // A source region reaching past the image is clipped to it; a destination
    // region wider than its rows is refused.
    std::vector<unsigned char> clipped(16 * 8, 1);
    // The region selects source pixels but does not shift the mapping: column 8 shows source
    // column 4 just as it would with the whole image. The last pixel of the destination, column 15
    // in row 7, takes the last source pixel, column 7 in row 3.
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 4, 0, 100, 100, clipped.data(), 16, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 1);
    EXPECT_EQ(clipped[7], 1);  // maps to source column 3, outside the region
    EXPECT_EQ(clipped[8], src[4]);
    EXPECT_EQ(clipped[15 + 7 * 16], src[7 + 3 * sw]);
    std::vector<unsigned char> narrow(8 * 8, 1);
    // The rows are 8 bytes apart but 16 wide. Writing them would overlap neighbouring rows, and
    // the last one would end at byte 7*8 + 16 = 72 of a 64-byte image.
    TargetLib::StretchBitmap(src.data(), sw, sh, sw, 0, 0, sw, sh, narrow.data(), 8, 0, 0, 16, 8, 2.0, 2.0, 0, 0, 0, 0, 1);
    EXPECT_EQ(narrow, std::vector<unsigned char>(8 * 8, 1));
    TargetLib::DestroyStretchBuffer();
}

}  // namespace DSPL
