// The standard measurement filters: the stored IS-95 tables and their
// properties (lengths, delays, main taps, symmetry, DC gain, the relation
// between ratios, the all-pass equaliser, the reference's Nyquist zeros),
// ratio selection, the C4FM reverse shaping filter against its inverse DFT
// in double precision, and the fixed H-DQPSK design.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sigcore/dsp/C4FMReverseShapingFilter.h"
#include "sigcore/dsp/HDQPSKP25MeasurementFilter.h"
#include "sigcore/dsp/IS95ReferenceFilter.h"
#include "sigcore/dsp/IS95TXEQMeasurementFilter.h"
#include "sigcore/dsp/IS95TXMeasurementFilter.h"
#include "sigcore/dsp/RootRaisedCosineFilter.h"
#include "sigcore/tests/FilterTestSupport.h"

namespace DSPL {

namespace {

const int kRatios[] = {2, 4, 8, 16};

using TestSupport::RealTaps;
using TestSupport::Sum;

int ArgMax(const std::vector<double>& v) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(v.size()); ++i)
        if (v[i] > v[best]) best = i;
    return best;
}

// |H| at f (multiples of the chip rate) for taps at r samples per chip.
double Magnitude(const std::vector<double>& t, int r, double f) {
    std::complex<double> h = 0.0;
    for (std::size_t n = 0; n < t.size(); ++n)
        h += t[n] * std::polar(1.0, -2.0 * std::numbers::pi * f / r * static_cast<double>(n));
    return std::abs(h);
}

template <typename Filter>
std::vector<double> TableOf(int ratio) {
    Filter f;
    f.SetParameters(ratio);
    return RealTaps(f);
}

}  // namespace

TEST(IS95MeasurementFilter, TableLengthsDelaysAndRatioSelection) {
    struct Case {
        FIRBaseFilter* filter;
        int ratio, length;
        float delay;
        int mainTap;
    };
    IS95TXMeasurementFilter tx;
    IS95TXEQMeasurementFilter eq;
    IS95ReferenceFilter ref;
    // The delay is the index of the main tap, except for the 643-tap tables
    // (two last taps zero): their main tap is at 320, their delay 321.
    const Case cases[] = {{&tx, 2, 81, 40, 40},     {&tx, 4, 161, 80, 80},    {&tx, 8, 321, 160, 160},
                          {&tx, 16, 643, 321, 320}, {&eq, 2, 81, 40, 40},     {&eq, 4, 161, 80, 80},
                          {&eq, 8, 321, 160, 160},  {&eq, 16, 643, 321, 320}, {&ref, 2, 103, 51, 51},
                          {&ref, 4, 207, 103, 103}, {&ref, 8, 415, 207, 207}, {&ref, 16, 829, 414, 414}};
    for (const Case& c : cases) {
        const float chipRate = 1.2288e6f;
        EXPECT_EQ(c.filter->GetRecommendedTapSize(c.ratio * chipRate, chipRate, 0.0f), c.length);
        c.filter->SetParameters(c.ratio * chipRate, chipRate, 0.0f, 0);
        const std::vector<double> t = RealTaps(*c.filter);
        EXPECT_EQ(static_cast<int>(t.size()), c.length);
        EXPECT_EQ(c.filter->GetNofTaps(), c.length);
        EXPECT_EQ(c.filter->GetDelay(), c.delay);
        EXPECT_EQ(ArgMax(t), c.mainTap) << c.filter->GetType() << " " << c.ratio;
        EXPECT_EQ(dynamic_cast<IS95TableFilter&>(*c.filter).GetOversamplingRatio(), c.ratio);
        VecCplx32 complexTaps;
        c.filter->GetTaps(complexTaps);
        EXPECT_EQ(complexTaps.GetSize(), 0);
    }

    // 9.8304 MHz at 1.2288 Mchip/s is ratio 8, whatever the other arguments.
    IS95TXMeasurementFilter f;
    f.SetParameters(9.8304e6f, 1.2288e6f, 0.0f, 0);
    EXPECT_EQ(f.GetNofTaps(), 321);
    EXPECT_EQ(f.GetDelay(), 160.0f);
    EXPECT_EQ(f.GetOversamplingRatio(), 8);
    EXPECT_EQ(f.GetRecommendedTapSize(4.9152e6f, 1.2288e6f, 0.0f), 161);
    EXPECT_EQ(ref.GetRecommendedTapSize(4.9152e6f, 1.2288e6f, 0.0f), 207);
    EXPECT_EQ(f.GetRecommendedTapSize(5.0f * 1.2288e6f, 1.2288e6f, 0.0f), 0);
    EXPECT_EQ(f.GetRecommendedTapSize(4.4f, 1.0f, 0.0f), 161);  // rounds to 4
    // An unsupported ratio keeps what was there.
    const std::vector<double> before = RealTaps(f);
    f.SetParameters(5);
    f.SetParameters(6.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(RealTaps(f), before);
    EXPECT_EQ(f.GetOversamplingRatio(), 8);
    EXPECT_EQ(f.GetDelay(), 160.0f);
    IS95ReferenceFilter fresh;
    fresh.SetParameters(3);
    EXPECT_EQ(fresh.GetNofTaps(), 0);
    EXPECT_EQ(RealTaps(fresh).size(), 0u);
    EXPECT_EQ(fresh.GetOversamplingRatio(), 0);
}

TEST(IS95MeasurementFilter, TransmitTablesAreOneLinearPhaseResponseAtEveryRatio) {
    const std::vector<double> t16 = TableOf<IS95TXMeasurementFilter>(16);
    EXPECT_EQ(t16[320], static_cast<double>(0.06561052f));
    EXPECT_EQ(t16[641], 0.0);
    EXPECT_EQ(t16[642], 0.0);
    for (int k = 1; k <= 320; ++k) ASSERT_EQ(t16[320 + k], t16[320 - k]) << k;
    for (int r : kRatios) {
        const std::vector<double> t = TableOf<IS95TXMeasurementFilter>(r);
        const int step = 16 / r;
        // Every (16/r)-th tap of the 16-per-chip table times 16/r.
        for (int k = 0; k < static_cast<int>(t.size()) && k * step <= 640; ++k)
            ASSERT_EQ(t[k], static_cast<double>(static_cast<float>(t16[k * step]) * static_cast<float>(step))) << r;
        EXPECT_NEAR(Sum(t), 0.9185, 2e-4) << r;
        EXPECT_LT(std::fabs(t.front()), 1e-4);
        EXPECT_LT(std::fabs(t[20 * r * 2]), 1e-4);  // the last tap of the 40-chip response
    }
    // The 2-per-chip neighbours of the main tap 0.52488416.
    const std::vector<double> t2 = TableOf<IS95TXMeasurementFilter>(2);
    EXPECT_NEAR(t2[40], 0.52488416, 1e-7);
    for (int side : {39, 41}) EXPECT_NEAR(t2[side], 0.3233829, 3e-7) << side;
    for (int side : {38, 42}) EXPECT_NEAR(t2[side], -0.01435975, 3e-7) << side;
    // A low-pass: past 0.7 of the chip rate nothing passes.
    EXPECT_NEAR(Magnitude(t16, 16, 0.0), 0.9185, 2e-4);
    for (double f : {0.7, 1.0, 2.0, 5.0}) EXPECT_LT(Magnitude(t16, 16, f), 1e-3) << f;
}

TEST(IS95MeasurementFilter, EqualisedTablesHaveTheSameMagnitudeButAsymmetricTaps) {
    const std::vector<double> eq16 = TableOf<IS95TXEQMeasurementFilter>(16);
    const std::vector<double> tx16 = TableOf<IS95TXMeasurementFilter>(16);
    EXPECT_EQ(eq16[641], 0.0);
    EXPECT_EQ(eq16[642], 0.0);
    // An all-pass equaliser: the magnitude response is kept (up to the
    // truncation of the longer equalised response to 40 chips).
    for (double f : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6})
        EXPECT_NEAR(Magnitude(eq16, 16, f), Magnitude(tx16, 16, f), 5e-3) << f;
    for (int r : kRatios) {
        const std::vector<double> t = TableOf<IS95TXEQMeasurementFilter>(r);
        const int step = 16 / r;
        for (int k = 0; k < static_cast<int>(t.size()); ++k)
            ASSERT_EQ(t[k], static_cast<double>(static_cast<float>(eq16[k * step]) * static_cast<float>(step))) << r;
        EXPECT_NEAR(Sum(t), 0.918, 1e-3) << r;
    }
    // Around the main tap at 2 samples per chip: a positive lobe before it,
    // a negative one after it, clearly unequal neighbours.
    const std::vector<double> t2 = TableOf<IS95TXEQMeasurementFilter>(2);
    EXPECT_GT(t2[38], 0.03);
    EXPECT_LT(t2[42], -0.03);
    EXPECT_GT(std::fabs(t2[39] - t2[41]), 0.01);
    EXPECT_NEAR(t2[40], 0.52, 0.03);
}

TEST(IS95MeasurementFilter, ReferenceTablesAreNyquistPulsesOfGainFour) {
    const double wholeChipBound[] = {0.0134, 0.0026, 0.0007, 0.0007};
    const double statedCentre[] = {2.0016844, 1.0003898, 0.5001380, 0.2500836};
    for (int i = 0; i < 4; ++i) {
        const int r = kRatios[i];
        const std::vector<double> t = TableOf<IS95ReferenceFilter>(r);
        const int c = static_cast<int>(t.size() - 1) / 2;
        for (int k = 1; k <= c; ++k) ASSERT_EQ(t[c + k], t[c - k]) << r;
        EXPECT_NEAR(t[c], 4.0 / r, 1e-6);
        EXPECT_NEAR(t[c], statedCentre[i], 1e-3 * statedCentre[i]);
        for (int k = r; k <= c; k += r) ASSERT_LE(std::fabs(t[c + k]), wholeChipBound[i]) << r << " " << k;
        EXPECT_NEAR(Sum(t), 4.0, 0.07) << r;
        // About 51 chips long.
        EXPECT_NEAR(static_cast<double>(t.size()) / r, 51.5, 0.5);
    }
}

TEST(C4FMReverseShapingFilter, RecommendationIsOneLessThanAPowerOfTwo) {
    C4FMReverseShapingFilter f;
    EXPECT_EQ(f.GetRecommendedTapSize(48000.0f, 4800.0f, 0.0f), 255);  // q = 200
    EXPECT_EQ(f.GetRecommendedTapSize(19200.0f, 4800.0f, 0.0f), 127);  // q = 80
    EXPECT_EQ(f.GetRecommendedTapSize(480.0f, 4800.0f, 0.0f), 1);      // q = 2
    EXPECT_EQ(f.GetRecommendedTapSize(48000.0f, 3750.0f, 0.0f), 255);  // q = 256 exactly
    EXPECT_EQ(f.GetRecommendedTapSize(48000.0f, 3700.0f, 0.0f), 511);  // q = 259
}

TEST(C4FMReverseShapingFilter, TapsAreTheCentredInverseTransformOfTheSincResponse) {
    C4FMReverseShapingFilter f;
    f.SetParameters(48000.0f, 4800.0f, 0.5f, 255);
    const std::vector<double> t = RealTaps(f);
    ASSERT_EQ(t.size(), 255u);
    EXPECT_EQ(f.GetDelay(), 127.0f);
    EXPECT_EQ(f.GetRoleoff(), 0.0f);
    EXPECT_EQ(f.GetSymbolRate(), 4800.0f);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[254], 0.0);
    EXPECT_EQ(ArgMax(t), 127);
    for (int j = 1; j <= 126; ++j) ASSERT_NEAR(t[127 + j], t[127 - j], 1e-7) << j;
    // Oracle: E = 256 bins, m = 10 samples per symbol, bin i at i fs / E Hz
    // holds m sin(x)/x, x = pi f / Rs, below the symbol rate.
    const int e = 256;
    const double m = 10.0;
    std::vector<double> spectrum(e, 0.0);
    spectrum[0] = m;
    for (int i = 1; i < e / 2; ++i) {
        const double fHz = i * 48000.0 / e;
        if (fHz >= 4800.0) break;
        const double x = std::numbers::pi * fHz / 4800.0;
        spectrum[i] = spectrum[e - i] = m * std::sin(x) / x;
    }
    for (int j = -126; j <= 126; ++j) {
        double y = 0.0;
        for (int i = 0; i < e; ++i) y += spectrum[i] * std::cos(2.0 * std::numbers::pi * i * j / e);
        ASSERT_NEAR(t[127 + j], y / e / m, 1e-6) << j;
    }
    EXPECT_NEAR(Sum(t), 1.0, 0.02);

    // An even count: the fill stops short of taps 0, N - 2 and N - 1.
    f.SetParameters(48000.0f, 4800.0f, 0.0f, 64);
    const std::vector<double> even = RealTaps(f);
    ASSERT_EQ(even.size(), 64u);
    EXPECT_EQ(even[0], 0.0);
    EXPECT_EQ(even[62], 0.0);
    EXPECT_EQ(even[63], 0.0);
    EXPECT_EQ(ArgMax(even), 31);
    EXPECT_EQ(f.GetDelay(), 31.5f);
}

TEST(HDQPSKP25MeasurementFilter, IsTheFixedThirtyTwoTapRootRaisedCosine) {
    HDQPSKP25MeasurementFilter f;
    EXPECT_EQ(f.GetRoleoff(), 0.8333f);
    EXPECT_EQ(f.GetRecommendedTapSize(48000.0f, 0.0f, 0.0f), 71);
    f.SetParameters(48000.0f, 0.0f, 0.0f, 71);
    RootRaisedCosineFilter rrc;
    rrc.SetParameters(48000.0f, 7200.0f, 0.8333f, 32);
    EXPECT_EQ(RealTaps(f), RealTaps(rrc));
    EXPECT_EQ(f.GetNofTaps(), 32);
    EXPECT_EQ(f.GetSamplingRate(), 48000.0f);
    // The delay is that of the 32 taps, not of the ignored tap count.
    EXPECT_EQ(f.GetDelay(), 15.5f);
    HDQPSKP25MeasurementFilter copy(f);
    EXPECT_EQ(RealTaps(copy), RealTaps(rrc));
    copy.SetParameters(96000.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(RealTaps(f), RealTaps(rrc));
    EXPECT_NE(RealTaps(copy), RealTaps(rrc));
}

}  // namespace DSPL
