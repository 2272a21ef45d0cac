// Digital zoom: the plan of the worked 1 GHz / 1.005 GHz case, the in-band
// test, the point count, a re-plan with a new centre only, the spectrum of a
// tone in dB and in linear power, and the refused plans and blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "meascore/DigitalZoom.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {
using DSPL::TestSupport::ExpectInvalidParameter;

namespace {

using TestSupport::kAdcRateHz;
constexpr double CENTRE = 1e9;

float RbwScaling(WindowType type) {
    std::unique_ptr<Window> w(WindowFactory::MakeWindow(type));
    return w->GetEffectiveRBWScaling();
}

// The worked case: S = 5, r = 3.5 MHz, final stage, r = 1.75 MHz.
int RequiredFor(int n) { return 2 * (2 * (2 * (2 * (2 * (2 * (n + 25) + 13) + 13) + 13) + 13) + 13); }

// n samples of a complex tone of amplitude a at offsetHz from the source centre.
VecCplx32 ZoomTone(int n, double offsetHz, double a) {
    VecCplx32 v(n);
    for (int k = 0; k < n; ++k) {
        const std::complex<double> z = std::polar(a, 2.0 * std::numbers::pi * offsetHz / kAdcRateHz * k);
        v[k] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    return v;
}

}  // namespace

TEST(DigitalZoom, WorkedCasePlan) {
    for (WindowType type : {Hann, Gauss, FlatTop, Kaiser}) {
        SCOPED_TRACE(type);
        DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
        const int n = static_cast<int>(std::trunc(1750.0 * RbwScaling(type) + 0.5));
        EXPECT_EQ(zoom.SetParameters(1.005e9, 1e6, 1e3, type, 0.0), RequiredFor(n));
    }
}

TEST(DigitalZoom, ToneAppearsAtItsPointWithItsPower) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
    const int required = zoom.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0);
    // 0.1 V at 1.0052 GHz: point 700 of 1,001 across 1.0045 .. 1.0055 GHz.
    const VecCplx32 iq = ZoomTone(required + 100, 5.2e6, 0.1);
    VecReal32 spec;
    double spacing = 0.0;
    zoom.Apply(spec, spacing, iq);
    ASSERT_EQ(spec.GetSize(), 1001);
    EXPECT_DOUBLE_EQ(spacing, 1e6 / 1000.0f);
    int peak = 0;
    for (int i = 1; i < spec.GetSize(); ++i)
        if (spec[i] > spec[peak]) peak = i;
    EXPECT_EQ(peak, 700);
    EXPECT_NEAR(spec[700], -20.0, 0.05);
    EXPECT_LT(spec[600], -80.0);  // 100 kHz away, far outside the Hann main lobe
    // Linear power: the square of the amplitude.
    zoom.SetUnit(PowerUnitInLinear);
    VecReal32 lin;
    zoom.Apply(lin, spacing, iq);
    ASSERT_EQ(lin.GetSize(), 1001);
    EXPECT_NEAR(lin[700], 0.01, 1e-4);
    EXPECT_NEAR(10.0 * std::log10(lin[350]), spec[350], 1e-3);
}

TEST(DigitalZoom, InBandTestHasAMicrohertzTolerance) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);  // 980 .. 1,020 MHz
    EXPECT_EQ(zoom.SetParameters(1.0195e9 + 1.0, 1e6, 1e3, Hann, 0.0), -1);  // upper edge 1 Hz outside
    EXPECT_EQ(zoom.SetParameters(0.9805e9 - 1.0, 1e6, 1e3, Hann, 0.0), -1);  // lower edge 1 Hz outside
    VecReal32 spec;
    double spacing = 0.0;
    ExpectInvalidParameter([&] { zoom.Apply(spec, spacing, VecCplx32(100000)); });
    EXPECT_GT(zoom.SetParameters(1.0195e9 + 5e-7, 1e6, 1e3, Hann, 0.0), 0);
    EXPECT_GT(zoom.SetParameters(0.9805e9 - 5e-7, 1e6, 1e3, Hann, 0.0), 0);
    // The whole source band: the final stage stays off for the source span.
    EXPECT_GT(zoom.SetParameters(CENTRE, 40e6, 100e3, Hann, 0.0), 0);
}

TEST(DigitalZoom, NarrowSpanStillGivesTheMinimumPoints) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
    const int required = zoom.SetParameters(1.002e9, 200e3, 1e3, Hann, 0.0);  // 200 points asked
    ASSERT_GT(required, 0);
    VecReal32 spec;
    double spacing = 0.0;
    zoom.Apply(spec, spacing, ZoomTone(required, 2e6, 1.0));
    EXPECT_EQ(spec.GetSize(), 1001);
    EXPECT_DOUBLE_EQ(spacing, 200e3 / 1000.0f);
    // More points than the minimum when span / RBW asks for them.
    const int wide = zoom.SetParameters(1.002e9, 2e6, 1e3, Hann, 0.0);
    zoom.Apply(spec, spacing, ZoomTone(wide, 2e6, 1.0));
    EXPECT_EQ(spec.GetSize(), 2001);
}

TEST(DigitalZoom, NewCentreKeepsThePlan) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
    const int required = zoom.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0);
    EXPECT_EQ(zoom.SetParameters(1.0051e9, 1e6, 1e3, Hann, 0.0), required);
    // The band moved by 100 kHz: the 1.0052 GHz tone now at point 600.
    VecReal32 spec;
    double spacing = 0.0;
    zoom.Apply(spec, spacing, ZoomTone(required, 5.2e6, 0.1));
    int peak = 0;
    for (int i = 1; i < spec.GetSize(); ++i)
        if (spec[i] > spec[peak]) peak = i;
    EXPECT_EQ(peak, 600);
    // A band below the source centre (negative shift) as well.
    const int below = zoom.SetParameters(0.995e9, 1e6, 1e3, Hann, 0.0);
    EXPECT_EQ(below, required);
    zoom.Apply(spec, spacing, ZoomTone(required, -5.2e6, 0.1));
    for (int i = 1; i < spec.GetSize(); ++i)
        if (spec[i] > spec[peak]) peak = i;
    EXPECT_EQ(peak, 300);
}

TEST(DigitalZoom, NewSourceResetsTheUnitAndThePlan) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
    const int required = zoom.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0);
    zoom.SetUnit(PowerUnitInLinear);
    zoom.SetSource(CENTRE, 40e6, kAdcRateHz);  // the same source: nothing changes
    VecReal32 spec;
    double spacing = 0.0;
    zoom.Apply(spec, spacing, ZoomTone(required, 5.2e6, 0.1));
    EXPECT_NEAR(spec[700], 0.01, 1e-4);
    zoom.SetSource(CENTRE + 1e6, 40e6, kAdcRateHz);
    ExpectInvalidParameter([&] { zoom.Apply(spec, spacing, ZoomTone(required, 5.2e6, 0.1)); });
    EXPECT_EQ(zoom.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0), required);
    zoom.Apply(spec, spacing, ZoomTone(required, 4.2e6, 0.1));
    EXPECT_NEAR(spec[700], -20.0, 0.05);  // dB again
}

TEST(DigitalZoom, RefusesPlansAndBlocksItCannotUse) {
    DigitalZoom zoom(CENTRE, 40e6, kAdcRateHz);
    VecReal32 spec;
    double spacing = 0.0;
    // No plan yet.
    ExpectInvalidParameter([&] { zoom.Apply(spec, spacing, VecCplx32(100000)); });
    // Window types the factory does not make.
    for (int type : {9, 10, 11, 12, 13, 14, 16, 17, -1})
        ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 1e6, 1e3, static_cast<WindowType>(type), 0.0); });
    ExpectInvalidParameter([&] { zoom.Apply(spec, spacing, VecCplx32(100000)); });
    // Spans and RBWs that are not positive.
    ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 1e6, 0.0, Hann, 0.0); });
    ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 1e6, -1e3, Hann, 0.0); });
    ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 0.0, 1e3, Hann, 0.0); });
    // An RBW so fine that the transform length leaves 32 bits.
    ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 1e6, 1e-6, Hann, 0.0); });
    // A plan, then a block shorter than its input length.
    const int required = zoom.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0);
    ExpectInvalidParameter([&] { zoom.Apply(spec, spacing, VecCplx32(required - 1)); });
    zoom.Apply(spec, spacing, VecCplx32(required));
    EXPECT_EQ(spec.GetSize(), 1001);
    // A refused re-plan keeps the plan.
    ExpectInvalidParameter([&] { zoom.SetParameters(1.005e9, 2e6, 1e3, None, 0.0); });
    zoom.Apply(spec, spacing, VecCplx32(required));
    EXPECT_EQ(spec.GetSize(), 1001);
    // The default object has no source: every band lies outside it.
    DigitalZoom unset;
    EXPECT_EQ(unset.SetParameters(1.005e9, 1e6, 1e3, Hann, 0.0), -1);
}

TEST(DigitalZoom, CopyOwnsItsWindowAndTransform) {
    auto original = std::make_unique<DigitalZoom>(CENTRE, 40e6, kAdcRateHz);
    const int required = original->SetParameters(1.005e9, 1e6, 1e3, Gauss, 3.0);
    const VecCplx32 iq = ZoomTone(required, 5.2e6, 0.1);
    VecReal32 want;
    double spacing = 0.0;
    original->Apply(want, spacing, iq);
    DigitalZoom copy(*original);
    DigitalZoom assigned;
    assigned = *original;
    original.reset();
    VecReal32 a, b;
    copy.Apply(a, spacing, iq);
    assigned.Apply(b, spacing, iq);
    EXPECT_TRUE(a == want);
    EXPECT_TRUE(b == want);
}

}  // namespace DSPL
