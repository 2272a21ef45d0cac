// FirstOrderIIRFilter and FirstOrderRCLowPass against their recursions in
// double precision, the RC coefficient table and the DC blocker's response
// to a step and a constant.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sigcore/dsp/FirstOrderIIRFilter.h"
#include "sigcore/dsp/FirstOrderRCLowPass.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

VecReal32 Constant(int n, float v) {
    VecReal32 x(n);
    for (int i = 0; i < n; ++i) x[i] = v;
    return x;
}

VecReal32 RandomBlock(int n, unsigned seed) {
    const auto r = TestSupport::RandomSignal(n, true, seed);
    VecReal32 x(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(r[static_cast<std::size_t>(i)].real());
    return x;
}

void ExpectSame(const VecReal32& a, const VecReal32& b) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int i = 0; i < a.GetSize(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

// The DC blocker of the audio demodulation.
FirstOrderIIRFilter DcBlocker() { return FirstOrderIIRFilter(1.0f, -1.0f, -0.9991f); }

}  // namespace

// The internal state w grows to 1 / (1 - 0.9991), about 1111, and the
// output is the small difference of two such values: held in single
// precision the decay would stall near 0.08.
TEST(FirstOrderIIRFilter, DcBlockerOnAConstantStartsAtOneAndDecays) {
    FirstOrderIIRFilter f = DcBlocker();
    VecReal32 out;
    f.Apply(out, Constant(20000, 1.0f));
    EXPECT_EQ(out[0], 1.0f);
    // y[n] = 0.9991^n for a constant 1.
    for (int n : {1, 10, 1000, 5000}) EXPECT_NEAR(out[n], std::pow(0.9991, n), 1e-4) << n;
    for (int i = 1; i < out.GetSize(); ++i) ASSERT_LT(out[i], out[i - 1]) << i;
    EXPECT_LT(std::fabs(out[19999]), 1e-6);
    // The state carries on (the output stays settled) until Flush restarts
    // the transient.
    VecReal32 more;
    f.Apply(more, Constant(4, 1.0f));
    EXPECT_LT(std::fabs(more[0]), 1e-6);
    f.Flush();
    f.Apply(more, Constant(4, 1.0f));
    EXPECT_EQ(more[0], 1.0f);
}

TEST(FirstOrderIIRFilter, DcBlockerOnAStepPassesTheEdgeAndRemovesTheLevel) {
    FirstOrderIIRFilter f = DcBlocker();
    VecReal32 step(6000);
    for (int i = 0; i < 6000; ++i) step[i] = i < 1000 ? 0.0f : 2.5f;
    VecReal32 out;
    f.Apply(out, step);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_FLOAT_EQ(out[1000], 2.5f);
    EXPECT_NEAR(out[1000 + 770], 2.5 * std::pow(0.9991, 770), 1e-4);  // about half
    EXPECT_NEAR(out[5999], 2.5 * std::pow(0.9991, 4999), 1e-4);
}

TEST(FirstOrderIIRFilter, MatchesTheRecursionAcrossBlocks) {
    const float b0 = 0.7f, b1 = -0.2f, a1 = 0.45f;
    const VecReal32 x = RandomBlock(300, 1);
    std::vector<double> want;
    double s = 0;
    for (int i = 0; i < 300; ++i) {
        const double w = x[i] - a1 * s;
        want.push_back(b0 * w + b1 * s);
        s = w;
    }
    FirstOrderIIRFilter f(b0, b1, a1);
    int at = 0;
    for (int len : {0, 1, 77, 222}) {
        VecReal32 part(len), out;
        for (int i = 0; i < len; ++i) part[i] = x[at + i];
        f.Apply(out, part);
        ASSERT_EQ(out.GetSize(), len);
        for (int i = 0; i < len; ++i) ASSERT_NEAR(out[i], want[static_cast<std::size_t>(at + i)], 1e-5);
        at += len;
    }
    // Pass-through coefficients.
    FirstOrderIIRFilter through(1.0f, 0.0f, 0.0f);
    VecReal32 out;
    through.Apply(out, x);
    ExpectSame(out, x);
    // Fresh (all zero) gives zeros.
    FirstOrderIIRFilter fresh;
    fresh.Apply(out, x);
    for (int i = 0; i < out.GetSize(); ++i) ASSERT_EQ(out[i], 0.0f);
}

TEST(FirstOrderIIRFilter, SetTapsKeepsTheStateAndInPlaceMatches) {
    FirstOrderIIRFilter f = DcBlocker();
    VecReal32 out;
    f.Apply(out, Constant(3, 1.0f));
    const float w = 1.0f + 0.9991f * (1.0f + 0.9991f * 1.0f);  // state after three samples
    f.SetTaps(0.0f, 1.0f, 0.0f);  // output = previous state
    VecReal32 next;
    f.Apply(next, Constant(1, 0.0f));
    EXPECT_FLOAT_EQ(next[0], w);

    const VecReal32 x = RandomBlock(100, 2);
    FirstOrderIIRFilter a(0.3f, 0.5f, -0.6f), b(a);
    VecReal32 separate, data = x;
    a.Apply(separate, x);
    b.Apply(data, data);
    ExpectSame(data, separate);
}

TEST(FirstOrderRCLowPass, CoefficientTable) {
    struct Case {
        float tauS, fsHz;
        double gain;
    };
    const Case cases[] = {
        {7.5e-5f, 48000.0f, 1.0 / 3.6},   // 75 us de-emphasis at 48 kHz
        {5.0e-5f, 48000.0f, 1.0 / 2.4},   // 50 us
        {7.5e-5f, 192000.0f, 1.0 / 14.4}, {5.0e-5f, 32000.0f, 0.625},
        {1.0e-3f, 1.0e6f, 1.0e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tauS << " s, " << c.fsHz << " Hz");
        FirstOrderRCLowPass f;
        f.ComputeFilterCoefficients(c.tauS, c.fsHz);
        EXPECT_NEAR(f.GetGain(), c.gain, c.gain * 1e-6);
        EXPECT_NEAR(f.GetFeedback(), -std::exp(-c.gain), 1e-6);
        EXPECT_EQ(f.GetTimeConstant(), c.tauS);
        EXPECT_EQ(f.GetSampleRate(), c.fsHz);
    }
}

TEST(FirstOrderRCLowPass, FreshPassesThroughAndSameParametersChangeNothing) {
    FirstOrderRCLowPass f;
    for (float x : {1.0f, -3.5f, 0.25f}) EXPECT_EQ(f.Apply(x), x);
    f.Flush();
    f.ComputeFilterCoefficients(7.5e-5f, 48000.0f);
    const float g = f.GetGain(), fb = f.GetFeedback();
    EXPECT_EQ(f.Apply(1.0f), g);  // from state 0
    const float y1 = g * 1.0f - fb * g;
    // Same pair: no change, state kept.
    f.ComputeFilterCoefficients(7.5e-5f, 48000.0f);
    EXPECT_FLOAT_EQ(f.Apply(1.0f), y1);
    // Another rate recomputes both and keeps the state.
    f.ComputeFilterCoefficients(7.5e-5f, 44100.0f);
    EXPECT_NEAR(f.GetGain(), 1.0 / (7.5e-5 * 44100.0), 1e-6);
    EXPECT_NEAR(f.GetFeedback(), -std::exp(-1.0 / (7.5e-5 * 44100.0)), 1e-6);
    const float g2 = f.GetGain(), fb2 = f.GetFeedback();
    EXPECT_FLOAT_EQ(f.Apply(0.0f), -fb2 * y1);
    (void)g2;
}

TEST(FirstOrderRCLowPass, BlockMatchesSamplesAndSettlesAtItsDcGain) {
    FirstOrderRCLowPass one, block;
    one.ComputeFilterCoefficients(7.5e-5f, 48000.0f);
    block = one;
    const VecReal32 x = RandomBlock(500, 3);
    VecReal32 out, data = x;
    block.Apply(out, x);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(out[i], one.Apply(x[i])) << i;
    FirstOrderRCLowPass inPlace;
    inPlace.ComputeFilterCoefficients(7.5e-5f, 48000.0f);
    inPlace.Apply(data, data);
    ExpectSame(data, out);
    // A constant settles at g / (1 - e^-g), not normalised.
    FirstOrderRCLowPass dc;
    dc.ComputeFilterCoefficients(7.5e-5f, 48000.0f);
    VecReal32 y;
    dc.Apply(y, Constant(400, 1.0f));
    const double g = 1.0 / 3.6;
    EXPECT_NEAR(y[399], g / (1.0 - std::exp(-g)), 1e-5);
}

}  // namespace DSPL
