// RBW filter design: the window choice and its parameter against
// double-precision windows, the padding of the fixed-length designs, the
// power-of-two gain and the two's-complement quantisation, the full-length
// design, the pass-through filter, the decimation planning and the
// measurement bandwidth, and the refused inputs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "meascore/RBWFilter.h"
#include "sigcore/tests/DspTestSupport.h"
#include "sigcore/tests/WindowShapes.h"

namespace DSPL {

// Runs the power-of-two gain step on taps of the test's choosing, which no
// window design yields exactly.
struct RBWFilterTestAccess {
    static VecReal32 FPGAGain(RBWFilter& f, std::initializer_list<float> taps, float& gain) {
        f.floatCoefs.Resize(static_cast<int>(taps.size()));
        int i = 0;
        for (float t : taps) f.floatCoefs[i++] = t;
        f.GetFPGAGain();
        gain = f.gainLast;
        return f.normalisedCoefs;
    }
};

using DSPL::TestSupport::ExpectInvalidParameter;
using DSPL::TestSupport::GaussShape;
using DSPL::TestSupport::KaiserShape;

namespace {

void ExpectWindow(const VecReal32& got, int offset, const std::vector<double>& want) {
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[offset + static_cast<int>(i)], want[i], 2e-7) << i;
}

}  // namespace

TEST(RBWFilter, WindowParameters) {
    EXPECT_FLOAT_EQ(RBWFilter::GetGaussParaZSO(0.2f), 7.56f);  // x = 0.1
    EXPECT_FLOAT_EQ(RBWFilter::GetGaussParaZSO(0.6f), 0.3f * 75.6f);
    // Above x = 0.3 the cubic term: ((0.4 - 0.3)^3 * 625 + 75.6) * 0.4.
    EXPECT_NEAR(RBWFilter::GetGaussParaZSO(0.8f), (0.001 * 625.0 + 75.6) * 0.4, 1e-4);
    EXPECT_NEAR(RBWFilter::GetKaiserParaZSO(0.4f), 1352.612 * 0.16 + 0.8773936 - 1.058893, 1e-4);
    EXPECT_NEAR(RBWFilter::GetKaiserParaZSO(0.0f), -1.058893, 1e-7);
}

TEST(RBWFilter, FullRateWideBandwidthTakesTheGaussianOthersTheKaiser) {
    RBWFilter f(40.0f, 100.0f);
    VecReal32 taps;
    // fs = maximum = 100, B = 10: r = 0.2 > 0.199991, alpha 7.56.
    f.Apply(taps, 100.0f, 10.0f, 40);
    ASSERT_EQ(taps.GetSize(), 40);
    ExpectWindow(taps, 0, GaussShape(40, 7.56));
    // fs = 50 below the maximum, B = 10: Kaiser with r = 0.4.
    f.Apply(taps, 50.0f, 10.0f, 40);
    ExpectWindow(taps, 0, KaiserShape(40, 1352.612 * 0.16 + 0.8773936 - 1.058893));
    // At the full rate but r = 0.18: Kaiser too.
    f.Apply(taps, 100.0f, 9.0f, 40);
    ExpectWindow(taps, 0, KaiserShape(40, RBWFilter::GetKaiserParaZSO(0.18f)));
}

TEST(RBWFilter, LongerTapCountsCentreTheDesignInZeros) {
    RBWFilter f(40.0f, 100.0f);
    VecReal32 design, padded;
    f.Apply(design, 50.0f, 5.0f, 40);
    for (int taps : {41, 44, 45, 100}) {
        SCOPED_TRACE(taps);
        f.Apply(padded, 50.0f, 5.0f, taps);
        ASSERT_EQ(padded.GetSize(), taps);
        const int at = (taps - 40) / 2;
        for (int i = 0; i < taps; ++i) EXPECT_EQ(padded[i], (i >= at && i < at + 40) ? design[i - at] : 0.0f) << i;
    }
    // Fewer taps than the design would write before the first tap.
    ExpectInvalidParameter([&] { f.Apply(padded, 50.0f, 5.0f, 39); });
    VecUInt32 q;
    ExpectInvalidParameter([&] { f.Apply(q, 50.0f, 5.0f, 0, 16); });
}

TEST(RBWFilter, QuantisationInTwosComplement) {
    struct Case {
        float tap;
        int bits;
        unsigned int want;
    };
    const Case cases[] = {
        {1.0f, 16, 32767u},          {-1.0f, 16, 32769u},          {0.0f, 16, 0u},
        {0.5f, 16, 16384u},          {-0.25f, 16, 65536u - 8192u}, {1.0e-4f, 16, 3u},
        {-1.0e-4f, 16, 65533u},      {1.0f, 12, 2047u},            {-1.0f, 12, 2049u},
        {1.0f, 32, 2147483647u},     {-1.0f, 32, 2147483649u},     {1.0f, 1, 0u},
    };
    for (const Case& c : cases) {
        VecReal32 in;
        in.Import(&c.tap, 1);
        VecUInt32 out;
        RBWFilter::QuantCoef(out, in, c.bits);
        ASSERT_EQ(out.GetSize(), 1);
        EXPECT_EQ(out[0], c.want) << c.tap << " in " << c.bits << " bits";
    }
    VecUInt32 out;
    VecReal32 one;
    one.Set(1.0f, 1);
    for (int bits : {0, -3, 33, INT_MAX}) ExpectInvalidParameter([&] { RBWFilter::QuantCoef(out, one, bits); });
}

TEST(RBWFilter, QuantisedDesignSumsToAPowerOfTwo) {
    RBWFilter f(40.0f, 100.0f);
    for (float bw : {10.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(bw);
        VecReal32 design;
        f.Apply(design, 100.0f, bw, 48);
        VecUInt32 q;
        f.Apply(q, 100.0f, bw, 48, 18);
        ASSERT_EQ(q.GetSize(), 48);
        float gain = 0.0f, delay = 0.0f;
        f.GetProperties(gain, delay);
        EXPECT_FLOAT_EQ(delay, 23.5f);
        // The oracle: peak 1, then scaled to the power of two below the sum
        // (the sum itself when it is one).
        double peak = 0.0, sum = 0.0;
        for (int i = 0; i < 48; ++i) peak = std::max(peak, static_cast<double>(design[i]));
        for (int i = 0; i < 48; ++i) sum += design[i] / peak;
        const double p = std::exp2(std::ceil(std::log2(std::ceil(sum))));
        const double want = sum == p ? p : p / 2;
        EXPECT_DOUBLE_EQ(gain, want);
        const double scale = 131071.0;
        double qsum = 0.0;
        for (int i = 0; i < 48; ++i) {
            const double tap = design[i] / peak * (want / sum);
            const double expect = std::trunc(tap * scale + (tap > 0 ? 0.5 : -0.5));
            EXPECT_NEAR(static_cast<double>(q[i]), expect, 1.0) << i;
            qsum += q[i];
        }
        EXPECT_NEAR(qsum / scale, want, 48.0 / scale);
    }
}

TEST(RBWFilter, FPGAGainIsThePowerOfTwoAtOrBelowThePeakNormalisedSum) {
    struct Case {
        std::initializer_list<float> taps;
        float gain;
        std::vector<float> want;
    };
    const Case cases[] = {
        // Peak 2, so the normalised taps sum to exactly 4: gain 4, unscaled.
        {{1.0f, 2.0f, 2.0f, 2.0f, 1.0f}, 4.0f, {0.5f, 1.0f, 1.0f, 1.0f, 0.5f}},
        // A sum of 3.2: gain 2, every tap scaled by 2 / 3.2 = 0.625.
        {{0.5f, 1.0f, 0.6f, 0.5f, 0.6f}, 2.0f, {0.3125f, 0.625f, 0.375f, 0.3125f, 0.375f}},
        // A sum of exactly 1 (a single tap): gain 1.
        {{0.25f}, 1.0f, {1.0f}},
        // A sum just above a power of two: the one below, 8.
        {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f}, 8.0f,
         {8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f, 8.0f / 8.5f,
          4.0f / 8.5f}},
    };
    for (const Case& c : cases) {
        RBWFilter f(40.0f, 100.0f);
        float gain = 0.0f;
        const VecReal32 taps = RBWFilterTestAccess::FPGAGain(f, c.taps, gain);
        EXPECT_EQ(gain, c.gain);
        ASSERT_EQ(taps.GetSize(), static_cast<int>(c.want.size()));
        for (int i = 0; i < taps.GetSize(); ++i) EXPECT_FLOAT_EQ(taps[i], c.want[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(RBWFilter, FullLengthDesignHasUnitGain) {
    RBWFilter f(40.0f, 100.0f);
    VecUInt32 q;
    f.GetQuantizedCoefZSO(q, 50.0f, 5.0f, 64, 16);
    ASSERT_EQ(q.GetSize(), 64);
    float gain = 0.0f, delay = 0.0f;
    f.GetProperties(gain, delay);
    EXPECT_NEAR(gain, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(delay, 31.5f);
    const std::vector<double> w = KaiserShape(64, RBWFilter::GetKaiserParaZSO(0.2f));
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(static_cast<double>(q[i]), std::trunc(w[static_cast<std::size_t>(i)] * 32767.0 + 0.5), 1.0) << i;
    ExpectInvalidParameter([&] { f.GetQuantizedCoefZSO(q, 50.0f, 5.0f, 0, 16); });
}

TEST(RBWFilter, PassThroughFilter) {
    VecReal32 f;
    RBWFilter::GetDefaultCoef(f, 5);
    ASSERT_EQ(f.GetSize(), 5);
    EXPECT_EQ(f[0], 1.0f);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(f[i], 0.0f);
    VecUInt32 q;
    RBWFilter::GetDefaultCoef(q, 4, 16);
    ASSERT_EQ(q.GetSize(), 4);
    EXPECT_EQ(q[0], 32767u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(q[i], 0u);
    ExpectInvalidParameter([&] { RBWFilter::GetDefaultCoef(f, 0); });
    ExpectInvalidParameter([&] { RBWFilter::GetDefaultCoef(q, 0, 16); });
    float gain = 0.0f, delay = -1.0f;
    RBWFilter::GetDefaultProperties(gain, delay);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(delay, 0.0f);
    // A new filter reports the pass-through properties.
    RBWFilter(40.0f, 100.0f).GetProperties(gain, delay);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(delay, 0.0f);
}

TEST(RBWFilter, DecimationPlanning) {
    struct Case {
        double source;
        double bandwidth;
        double maxRate;
        std::int64_t factor;
        double rate;
    };
    const Case cases[] = {
        {100, 6, 100, 1, 100},  // above 5 % of the full rate: no decimation
        {100, 5, 100, 2, 50},   // 5/1 >= 5, 5/2 < 5
        {100, 5, 200, 1, 100},  // below the full rate: 5/1 <= 5
        {100, 2, 200, 4, 25},   // 5 > 2, 2.5 > 2, 1.25 <= 2
        {56, 3, 56, 1, 56},     // 3 > 2.8
        {56, 1, 56, 4, 14},     // 2.8 >= 1, 1.4 >= 1, 0.7 < 1
        {112e6, 1e3, 112e6, 8192, 112e6 / 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bandwidth);
        std::int64_t d = 0;
        double rate = 0.0;
        RBWFilter::GetDecimationFactor(d, rate, c.source, c.bandwidth, c.maxRate);
        EXPECT_EQ(d, c.factor);
        EXPECT_DOUBLE_EQ(rate, c.rate);
        // The member form against the stored maximum frequency.
        RBWFilter f(40.0f, static_cast<float>(c.maxRate));
        float rate32 = 0.0f;
        f.GetDecimationFactor(d, rate32, static_cast<float>(c.source), static_cast<float>(c.bandwidth));
        EXPECT_EQ(d, c.factor);
        EXPECT_FLOAT_EQ(rate32, static_cast<float>(c.rate));
    }
    // The three-argument form takes the source as the full rate.
    std::int64_t d = 0;
    double rate = 0.0;
    RBWFilter::GetDecimationFactor(d, rate, 100.0, 5.0);
    EXPECT_EQ(d, 2);
    // Bandwidths at or below 0 would double the factor for ever; so would
    // an infinite rate, and a bandwidth far below any real one overflows it.
    for (double bad : {0.0, -1.0, std::nan("")})
        ExpectInvalidParameter([&] { RBWFilter::GetDecimationFactor(d, rate, 100.0, bad, 100.0); });
    ExpectInvalidParameter([&] { RBWFilter::GetDecimationFactor(d, rate, HUGE_VAL, 1.0, 100.0); });
    ExpectInvalidParameter([&] { RBWFilter::GetDecimationFactor(d, rate, 0.0, 1.0, 100.0); });
    ExpectInvalidParameter([&] { RBWFilter::GetDecimationFactor(d, rate, 100.0, 1e-300, 100.0); });
    RBWFilter f(40.0f, 100.0f);
    float rate32 = 0.0f;
    ExpectInvalidParameter([&] { f.GetDecimationFactor(d, rate32, 100.0f, 0.0f); });
}

TEST(RBWFilter, MeasurementBandwidthAndPossibleRBW) {
    float meas = 0.0f, possible = 0.0f;
    // RBW 1 at F = 100: D = 8, the decimated rate 12.5 times 0.8.
    RBWFilter::GetMeasBW(meas, possible, 1.0f, 100.0, 0.9f);
    EXPECT_FLOAT_EQ(meas, 10.0f);
    EXPECT_FLOAT_EQ(possible, 1.0f);
    // Without decimation the usable part of F, and the RBW up to 0.4 F.
    RBWFilter::GetMeasBW(meas, possible, 10.0f, 100.0, 0.9f);
    EXPECT_FLOAT_EQ(meas, 90.0f);
    EXPECT_FLOAT_EQ(possible, 10.0f);
    RBWFilter::GetMeasBW(meas, possible, 50.0f, 100.0, 0.9f);
    EXPECT_FLOAT_EQ(meas, 90.0f);
    EXPECT_FLOAT_EQ(possible, 40.0f);
}

TEST(RBWFilter, MaxRBW) {
    RBWFilter f(40.0f, 100.0f);
    EXPECT_FLOAT_EQ(f.GetMaxRBW(), 40.0f);
    EXPECT_FLOAT_EQ(f.GetMaxRBW(100.0f), 40.0f);
    EXPECT_FLOAT_EQ(f.GetMaxRBW(50.0f), 5.0f);
    EXPECT_DOUBLE_EQ(RBWFilter::GetMaxRBW(50.0), 20.0);
    EXPECT_DOUBLE_EQ(RBWFilter::GetMaxRBW(50.0, 50.0), 20.0);
    EXPECT_DOUBLE_EQ(RBWFilter::GetMaxRBW(25.0, 50.0), 2.5);
}

TEST(RBWFilter, CopiesDesignWithWindowsOfTheirOwn) {
    auto* original = new RBWFilter(40.0f, 100.0f);
    VecUInt32 q;
    original->Apply(q, 100.0f, 10.0f, 40, 16);
    RBWFilter copy(*original);
    RBWFilter assigned(1.0f, 1.0f);
    assigned = *original;
    VecReal32 a, b, c;
    original->Apply(a, 100.0f, 10.0f, 40);
    delete original;
    copy.Apply(b, 100.0f, 10.0f, 40);
    assigned.Apply(c, 100.0f, 10.0f, 40);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
    float gain = 0.0f, delay = 0.0f;
    copy.GetProperties(gain, delay);
    EXPECT_FLOAT_EQ(delay, 19.5f);
}

}  // namespace DSPL
