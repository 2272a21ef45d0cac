// The user-defined and integral filters: prototype resampling (exact hits,
// reversal, sinc interpolation against a double-precision oracle), the
// call-order rules, length adjustment, the integral design's step response,
// and the superpositions of the integral filters against their sums.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sigcore/dsp/IntegralGaussianFilter.h"
#include "sigcore/dsp/IntegralRectFilter.h"
#include "sigcore/dsp/IntegralUserDefinedFilter.h"
#include "sigcore/dsp/UserDefinedFilter.h"
#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

VecReal32 ToReal32(const std::vector<float>& v) {
    VecReal32 out(static_cast<int>(v.size()));
    for (int i = 0; i < out.GetSize(); ++i) out[i] = v[static_cast<std::size_t>(i)];
    return out;
}

std::vector<std::complex<double>> ComplexTaps(const FIRBaseFilter& f) {
    VecCplx32 t;
    f.GetTaps(t);
    std::vector<std::complex<double>> v;
    for (int i = 0; i < t.GetSize(); ++i) v.emplace_back(t[i].re, t[i].im);
    return v;
}

// A symmetric 9-tap pulse at 4 taps per symbol summing to 4.
const std::vector<float> kSymmetric9 = {0.05f, 0.2f, 0.45f, 0.75f, 1.1f, 0.75f, 0.45f, 0.2f, 0.05f};

// out[n] = sum_k in[k] S(n - k + D), S held at its last value, 0 before 0.
std::vector<std::complex<double>> HeldStepOracle(const std::vector<std::complex<double>>& in,
                                                 const std::vector<std::complex<double>>& s, long long d) {
    const long long n = static_cast<long long>(in.size()), m = static_cast<long long>(s.size());
    std::vector<std::complex<double>> out(in.size());
    for (long long j = 0; j < n; ++j)
        for (long long k = 0; k < n; ++k) {
            const long long i = j - k + d;
            if (i < 0) continue;
            out[static_cast<std::size_t>(j)] += in[static_cast<std::size_t>(k)] * s[static_cast<std::size_t>(std::min(i, m - 1))];
        }
    return out;
}

}  // namespace

TEST(UserDefinedFilter, NineTapPrototypeAtItsOwnRateComesBackBetweenTwoNearZeros) {
    UserDefinedFilter f;
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    f.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    // s = 1, centroid 4, M = 2 * 4 + 3 = 11: the prototype on exact hits,
    // divided by r_o = 4.
    const auto t = ComplexTaps(f);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(f.GetNofTaps(), 11);
    EXPECT_EQ(f.GetDelay(), 5.0f);
    for (int j = 1; j <= 9; ++j) {
        EXPECT_EQ(t[j].real(), static_cast<double>(kSymmetric9[j - 1] / 4.0f)) << j;
        EXPECT_EQ(t[j].imag(), 0.0);
    }
    EXPECT_NEAR(t[0].real(), 0.0, 1e-6);
    EXPECT_NEAR(t[10].real(), 0.0, 1e-6);
    double sum = 0.0;
    for (const auto& v : t) sum += v.real();
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_TRUE(f.IsComplexFilter());
    EXPECT_FALSE(f.IsIntegralFilter());
    VecReal32 realTaps;
    f.GetTaps(realTaps);
    EXPECT_EQ(realTaps.GetSize(), 0);
    EXPECT_EQ(f.GetTapRate(), 4.0f);
    EXPECT_EQ(f.GetSamplingRate(), 4.0f);

    // An asymmetric prototype (energy centroid still at 4) comes out in
    // reverse order.
    const std::vector<float> asym = {0.5f, 0.0f, 0.0f, 1.0f, 2.0f, -1.0f, 0.0f, 0.0f, -0.5f};
    f.SetUserTaps(ToReal32(asym), 4.0f);
    const auto r = ComplexTaps(f);
    ASSERT_EQ(r.size(), 11u);
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(r[j].real(), static_cast<double>(asym[9 - j] / 4.0f)) << j;
    EXPECT_NEAR(r[0].real(), 0.0, 1e-6);
    EXPECT_NEAR(r[10].real(), 0.0, 1e-6);
}

TEST(UserDefinedFilter, FractionalRatesInterpolateThePrototypeWithSincs) {
    // A Gaussian pulse at 8 taps per symbol resampled to 3 samples per symbol.
    std::vector<float> p(41);
    for (int k = 0; k < 41; ++k) p[k] = static_cast<float>(std::exp(-0.5 * std::pow((k - 20) / 6.0, 2)));
    UserDefinedFilter f;
    f.SetUserTaps(ToReal32(p), 8.0f);
    f.SetParameters(3.0f, 1.0f, 0.0f, 0);
    const auto t = ComplexTaps(f);
    const double s = static_cast<double>(8.0f / 3.0f);
    const int m = 2 * static_cast<int>(std::trunc(20.0 / s)) + 3;
    ASSERT_EQ(static_cast<int>(t.size()), m);
    const double pi = 3.1415927f;
    for (int j = 0; j < m; ++j) {
        const double fr = 20.0 - (j - (m - 1) / 2) * s;
        const long long i0 = std::llround(fr);
        double want = 0.0;
        if (i0 >= 0 && i0 < 41 && std::fabs(fr - i0) < 0.001) {
            want = p[static_cast<std::size_t>(i0)];
        } else {
            for (int k = 0; k < 41; ++k) want += p[k] * std::sin(pi * (k - fr)) / (pi * (k - fr));
        }
        ASSERT_NEAR(t[j].real(), want / 3.0, 2e-6) << j;
    }
    EXPECT_EQ(f.GetDelay(), static_cast<float>((m - 1) / 2));
}

TEST(UserDefinedFilter, TapsNeedBothAPrototypeAndParametersInEitherOrder) {
    UserDefinedFilter f;
    EXPECT_EQ(f.GetRecommendedTapSize(4.0f, 1.0f, 0.0f), 1023);
    EXPECT_FALSE(f.IsComplexFilter());
    f.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    EXPECT_EQ(f.GetNofTaps(), 0);  // no parameters yet
    EXPECT_EQ(ComplexTaps(f).size(), 0u);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(f.GetNofTaps(), 11);

    // Clear forgets both: a new rate designs nothing, the taps stay.
    const auto designed = ComplexTaps(f);
    f.Clear();
    f.SetParameters(8.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(ComplexTaps(f), designed);
    EXPECT_EQ(f.GetNofTaps(), 11);
    EXPECT_TRUE(f.IsComplexFilter());
    // The parameters are in force again, so the prototype designs at once.
    f.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    EXPECT_EQ(f.GetNofTaps(), 2 * 8 + 3);  // s = 0.5 at 8 samples per symbol

    // The recommendation designs for its rates and reports the count.
    UserDefinedFilter g;
    g.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    EXPECT_EQ(g.GetRecommendedTapSize(4.0f, 1.0f, 0.0f), 11);
    EXPECT_EQ(g.GetNofTaps(), 11);
    EXPECT_EQ(g.GetSamplingRate(), 4.0f);
}

TEST(UserDefinedFilter, TapCountAdjustsByCentredPaddingOrTheMiddleTaps) {
    UserDefinedFilter f;
    f.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    const auto base = ComplexTaps(f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 15);
    auto t = ComplexTaps(f);
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(f.GetDelay(), 7.0f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(t[i], 0.0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(t[2 + i], base[i]);
    for (int i = 13; i < 15; ++i) EXPECT_EQ(t[i], 0.0);
    f.SetParameters(4.0f, 1.0f, 0.0f, 5);
    t = ComplexTaps(f);
    ASSERT_EQ(t.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i], base[3 + i]) << i;
    EXPECT_EQ(f.GetDelay(), 2.0f);
}

TEST(UserDefinedFilter, RealApplyUsesTheRealPartsOfTheTaps) {
    UserDefinedFilter f;
    f.SetUserTaps(ToReal32(kSymmetric9), 4.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    VecReal32 in(40);
    in[10] = 1.0f;
    in[25] = -2.0f;
    VecReal32 outReal;
    VecCplx32 outCplx;
    f.Apply(outReal, in, true);
    f.Apply(outCplx, VecCplx32(in), true);
    ASSERT_EQ(outReal.GetSize(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(outReal[i], outCplx[i].re) << i;
    // Centred: the impulse at 10 reproduces the taps around 10.
    EXPECT_EQ(outReal[10], kSymmetric9[4] / 4.0f);
}

TEST(IntegralRectFilter, SuperposesARampPerSymbolAndHonoursTheTimeShift) {
    IntegralRectFilter f;
    EXPECT_TRUE(f.IsIntegralFilter());
    EXPECT_EQ(f.GetRecommendedTapSize(8.0f, 1.0f, 0.0f), 81);
    f.SetParameters(8.0f, 1.0f, 0.0f, 17);
    VecReal32 taps;
    f.GetTaps(taps);
    ASSERT_EQ(taps.GetSize(), 17);
    EXPECT_EQ(taps[4], 0.0f);
    EXPECT_EQ(taps[8], 0.5f * 0.125f);
    EXPECT_EQ(taps[12], 0.125f);
    EXPECT_EQ(f.GetDelay(), 8.0f);

    VecReal32 in(40), out;
    in[20] = 1.0f;
    f.Apply(out, in, true);
    ASSERT_EQ(out.GetSize(), 40);
    for (int k = 0; k < 40; ++k) {
        const float want = k <= 16 ? 0.0f : (k >= 24 ? 1.0f : (k - 20) / 8.0f + 0.5f);
        ASSERT_NEAR(out[k], want, 1e-6) << k;
    }
    EXPECT_EQ(out[20], 0.5f);
    // Two samples of time shift: the ramp comes two samples earlier.
    f.SetTimeShift(2.0f / 8.0f);
    VecReal32 shifted;
    f.Apply(shifted, in, false);
    for (int k = 0; k + 2 < 40; ++k) ASSERT_NEAR(shifted[k], out[k + 2], 1e-6) << k;
    // Linear in the input, and in place.
    in[30] = -0.5f;
    f.SetTimeShift(0.0f);
    f.Apply(in, in, true);
    EXPECT_NEAR(in[39], 0.5f, 1e-6);
    EXPECT_NEAR(in[22], 0.75f, 1e-6);
}

TEST(IntegralGaussianFilter, SuperpositionIsTheSumOfShiftedPhasePulses) {
    IntegralGaussianFilter f;
    EXPECT_EQ(f.GetRecommendedTapSize(8.0f, 1.0f, 0.5f), 161);
    f.SetParameters(16.0f, 2.0f, 0.3f, 33);
    EXPECT_EQ(f.GetRoleoff(), 0.3f);
    EXPECT_EQ(f.GetSymbolRate(), 2.0f);
    const float shift = 0.07f;  // seconds; not a whole number of samples
    f.SetTimeShift(shift);
    VecReal32 in(80);
    const int symbols[] = {4, 12, 20, 28, 44, 60, 68};
    const float values[] = {1, -1, -1, 1, 1, -1, 1};
    for (int i = 0; i < 7; ++i) in[symbols[i]] = values[i];
    VecReal32 out;
    f.Apply(out, in, true);
    ASSERT_EQ(out.GetSize(), 80);
    // Oracle: the integral of the Gaussian-filtered rectangle (T = 0.5 s,
    // sigma = sqrt(ln 2) T / (2 pi BT)) in double precision.
    const double T = 0.5, sigma = std::sqrt(std::log(2.0)) / (2.0 * std::numbers::pi * 0.3) * T;
    auto phase = [&](double u) {
        const double zp = (u + T / 2) / (std::sqrt(2.0) * sigma), zm = (u - T / 2) / (std::sqrt(2.0) * sigma);
        const double ep = std::exp(-zp * zp), em = std::exp(-zm * zm);
        return 0.5 * (1 + std::erf(zm)) + 0.5 * (u / T + 0.5) * (std::erf(zp) - std::erf(zm)) +
               sigma / (T * std::sqrt(2.0 * std::numbers::pi)) * (ep - em);
    };
    for (int k = 0; k < 80; ++k) {
        double want = 0.0;
        for (int i = 0; i < 7; ++i) want += values[i] * phase((k - symbols[i]) / 16.0 + shift);
        ASSERT_NEAR(out[k], want, 2e-5) << k;
    }
}

TEST(IntegralUserDefinedFilter, StepResponseRisesToMagnitudeOne) {
    std::vector<float> p(33);
    for (int k = 0; k < 33; ++k) p[k] = static_cast<float>(std::exp(-0.5 * std::pow((k - 16) / 4.0, 2)));
    IntegralUserDefinedFilter f;
    EXPECT_TRUE(f.IsIntegralFilter());
    f.SetUserTaps(ToReal32(p), 8.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    const auto t = ComplexTaps(f);
    ASSERT_GE(t.size(), 7u);
    EXPECT_EQ(t.size() % 2, 1u);
    EXPECT_NEAR(std::abs(t.back()), 1.0, 1e-6);
    EXPECT_LT(std::abs(t.front()), 0.01);
    for (std::size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i].real(), t[i - 1].real() - 1e-7) << i;
    EXPECT_NEAR(t[t.size() / 2].real(), 0.5, 0.1);
    EXPECT_EQ(f.GetDelay(), static_cast<float>((t.size() - 1) / 2));

    // Growing repeats the last tap at the end.
    const std::size_t m = t.size();
    f.SetParameters(4.0f, 1.0f, 0.0f, static_cast<int>(m + 6));
    const auto grown = ComplexTaps(f);
    ASSERT_EQ(grown.size(), m + 6);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grown[i], 0.0);
    for (std::size_t i = 0; i < m; ++i) EXPECT_EQ(grown[3 + i], t[i]);
    for (std::size_t i = m + 3; i < m + 6; ++i) EXPECT_EQ(grown[i], t.back());
}

// A fine position that falls exactly on a prototype tap is spread over the
// one-symbol box like every other position, so the taps are the integral
// of the box-filtered prototype (and not of two isolated samples).
TEST(IntegralUserDefinedFilter, ExactFineHitsAreSpreadOverTheSymbolBox) {
    // 64 prototype taps per symbol at 4 samples per symbol: a fine grid of
    // 32 per symbol (8 per output sample), 2 prototype taps per fine
    // sample; with the centroid at 1 every fine position of an even
    // offset lands on a tap (0 and 2 here).
    IntegralUserDefinedFilter f;
    f.SetUserTaps(ToReal32({1.0f, 0.0f, 1.0f}), 64.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    const auto t = ComplexTaps(f);
    const double want[] = {1.0 / 65, 17.0 / 65, 33.0 / 65, 49.0 / 65, 1.0};
    ASSERT_EQ(t.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(t[i].real(), want[i], 1e-6) << i;
}

TEST(IntegralUserDefinedFilter, HeldStepResponseMatchesItsSumForRealAndComplexData) {
    std::vector<float> p(25);
    for (int k = 0; k < 25; ++k) p[k] = static_cast<float>(std::exp(-0.5 * std::pow((k - 12) / 3.0, 2)));
    IntegralUserDefinedFilter f;
    f.SetUserTaps(ToReal32(p), 8.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    const auto s = ComplexTaps(f);
    const long long m = static_cast<long long>(s.size());

    VecReal32 in(60);
    const int positions[] = {3, 11, 19, 23, 40, 52};
    const float values[] = {1, -1, 1, 1, -1, 0.5f};
    for (int i = 0; i < 6; ++i) in[positions[i]] = values[i];
    std::vector<std::complex<double>> x(60);
    for (int i = 0; i < 60; ++i) x[i] = in[i];

    // Time shifts of 0, a fraction of a sample, and so much that the first
    // steps lie wholly before the block: they still hold their value.
    for (float shiftSamples : {0.0f, 1.3f, -2.6f, static_cast<float>(m + 10)}) {
        f.SetTimeShift(shiftSamples / 4.0f);
        const long long d = static_cast<long long>(std::floor(static_cast<double>(4.0f * (shiftSamples / 4.0f) + f.GetDelay()) + 0.5));
        const auto want = HeldStepOracle(x, s, d);
        VecReal32 outReal;
        VecCplx32 outCplx;
        f.Apply(outReal, in, true);
        f.Apply(outCplx, VecCplx32(in), false);
        ASSERT_EQ(outReal.GetSize(), 60);
        ASSERT_EQ(outCplx.GetSize(), 60);
        for (int j = 0; j < 60; ++j) {
            ASSERT_NEAR(outReal[j], want[j].real(), 1e-5) << shiftSamples << " " << j;
            ASSERT_EQ(outCplx[j].re, outReal[j]) << shiftSamples << " " << j;
            ASSERT_EQ(outCplx[j].im, 0.0f);
        }
    }

    // A single unit impulse at k: the step response from k - D on, held.
    f.SetTimeShift(0.0f);
    VecReal32 impulse(50), out;
    impulse[30] = 1.0f;
    f.Apply(out, impulse, true);
    const long long d = static_cast<long long>(f.GetDelay());
    for (long long j = 0; j < 50; ++j) {
        const long long i = j - 30 + d;
        const double want = i < 0 ? 0.0 : s[static_cast<std::size_t>(std::min(i, m - 1))].real();
        ASSERT_NEAR(out[static_cast<int>(j)], want, 1e-6) << j;
    }
    EXPECT_NEAR(out[49], 1.0f, 1e-6);

    // Complex data with the (complex) taps, in place.
    VecCplx32 z(30);
    z[5] = {0.0f, 1.0f};
    VecCplx32 zOut;
    f.Apply(zOut, z, true);
    f.Apply(z, z, true);
    EXPECT_EQ(z, zOut);
    EXPECT_NEAR(zOut[29].im, 1.0f, 1e-6);
    EXPECT_NEAR(zOut[29].re, 0.0f, 1e-6);
}

// Degenerate inputs: an empty prototype gives zero taps (no division by a
// zero final value), and a prototype rate of 0, which would ask for
// infinitely many taps, is an allocation failure.
TEST(IntegralUserDefinedFilter, DegeneratePrototypesGiveZeroTapsOrAnAllocationFailure) {
    IntegralUserDefinedFilter f;
    f.SetUserTaps(VecReal32(), 8.0f);
    f.SetParameters(4.0f, 1.0f, 0.0f, 0);
    const auto t = ComplexTaps(f);
    ASSERT_FALSE(t.empty());
    for (const auto& v : t) ASSERT_EQ(v, 0.0);

    UserDefinedFilter g;
    g.SetParameters(4.0f, 1.0f, 0.0f, 0);
    try {
        g.SetUserTaps(ToReal32(kSymmetric9), 0.0f);
        ADD_FAILURE() << "accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
    }
}

}  // namespace DSPL
