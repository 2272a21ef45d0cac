// The instantaneous vector measurement binding: the analysis window with and
// without the trigger offset (the pre-charge refusal, the shift against a
// direct resampler call and against the shifted tone itself), the reference
// index of Phase and PhaseUnwrapped (rounding with ties to even, the start
// added, clamping, a non-number), the wrap into -180 .. 180 degrees, and the
// native frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "meascore/InstantVectorMeas.h"
#include "meascore/managed/InstantaneousVectorMeasurements.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "sigcore/dsp/PhaseResampler.h"

namespace MeasCoreManagedTest {
using Quvenne::RF::Talsen::MeasCore::InstantaneousVectorMeasurements;

namespace {

constexpr double DEG = 180.0 / std::numbers::pi;

// Unit samples at the given phases (degrees).
IQArray AtPhases(const std::vector<double>& degrees) {
    IQArray a;
    a.SetCount(static_cast<int>(degrees.size()));
    for (int i = 0; i < a.Count(); ++i) {
        const double r = degrees[static_cast<std::size_t>(i)] / DEG;
        a[i] = {static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))};
    }
    return a;
}

// n samples of exp(j w k).
IQArray Tone(int n, double w) {
    IQArray a;
    a.SetCount(n);
    for (int k = 0; k < n; ++k) a[k] = {static_cast<float>(std::cos(w * k)), static_cast<float>(std::sin(w * k))};
    return a;
}

double Wrapped(double d) {
    while (d > 180.0) d -= 360.0;
    while (d < -180.0) d += 360.0;
    return d;
}

}  // namespace

TEST(InstantaneousVectorMeasurements, DefaultsAndLimits) {
    InstantaneousVectorMeasurements ivm;
    EXPECT_FALSE(ivm.EnableTriggerOffset());
    EXPECT_EQ(ivm.PreCharge(), 7);  // the 15-tap resampler's centre
    EXPECT_EQ(InstantaneousVectorMeasurements::GetMaximumAnalysisWindowLength(), 500000);
}

TEST(InstantaneousVectorMeasurements, PhasesAreReferredToTheSampleAtReferenceX) {
    const std::vector<double> phases = {-170, 170, 10, -100, 150, 45, -45, 179, -179, 90};
    const IQArray input = AtPhases(phases);  // 10 samples
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        int start, length;
        double startX, lengthX, referenceX;
        int index;  // within the window
    } cases[] = {
        {"one sample per unit", 0, 10, 0.0, 10.0, 1.0, 1},
        {"a tie rounds to even (down)", 0, 10, 0.0, 10.0, 2.5, 2},
        {"a tie rounds to even (up)", 0, 10, 0.0, 10.0, 3.5, 4},
        {"nearest", 0, 10, 1.0, 10.0, 6.6, 6},
        {"half a sample per unit", 0, 10, 0.0, 20.0, 7.0, 4},  // 3.5
        {"below the window", 0, 10, 0.0, 10.0, -3.0, 0},
        {"beyond the window", 0, 10, 0.0, 10.0, 50.0, 9},
        {"the start is added", 3, 5, 0.0, 10.0, 0.0, 3},
        {"the start is added, then limited", 3, 5, 0.0, 10.0, 2.0, 4},
        {"not a number", 2, 6, 0.0, 0.0, 0.0, 0},
        {"not a number (referenceX)", 2, 6, 0.0, 10.0, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstantaneousVectorMeasurements ivm;
        FloatArray out;
        ivm.Phase(&out, &input, c.start, c.length, 1e6, 0.0, c.startX, c.lengthX, c.referenceX);
        ASSERT_EQ(out.Count(), c.length);
        const double reference = phases[static_cast<std::size_t>(c.start + c.index)];
        for (int i = 0; i < c.length; ++i) {
            const double want = Wrapped(phases[static_cast<std::size_t>(c.start + i)] - reference);
            EXPECT_NEAR(out[i], want, 2e-3) << i;
            EXPECT_LE(std::fabs(out[i]), 180.0f) << i;
        }
        EXPECT_EQ(out[c.index], 0.0f);
    }
}

TEST(InstantaneousVectorMeasurements, DifferencesWrapIntoHalfATurnEitherWay) {
    // Reference -170: 170 is 340 above it and wraps to -20; 179 - (-179) to
    // -2; half a turn stays +180.
    const IQArray input = AtPhases({-170, 170, 10, -179, 179});
    InstantaneousVectorMeasurements ivm;
    FloatArray out;
    ivm.Phase(&out, &input, 0, 5, 1e6, 0.0, 0.0, 5.0, 0.0);
    ASSERT_EQ(out.Count(), 5);
    EXPECT_NEAR(out[1], -20.0f, 2e-3);
    EXPECT_NEAR(out[2], 180.0f, 2e-3);
    EXPECT_NEAR(out[3], -9.0f, 2e-3);
    ivm.Phase(&out, &input, 0, 5, 1e6, 0.0, 0.0, 5.0, 3.0);  // reference -179
    EXPECT_NEAR(out[4], -2.0f, 2e-3);
    EXPECT_NEAR(out[0], 9.0f, 2e-3);
}

TEST(InstantaneousVectorMeasurements, UnwrappedPhasesKeepWholeTurns) {
    // 50 degrees a sample: the unwrapped differences run past 180.
    std::vector<double> ramp;
    for (int k = 0; k < 12; ++k) ramp.push_back(Wrapped(50.0 * k));
    const IQArray input = AtPhases(ramp);
    InstantaneousVectorMeasurements ivm;
    FloatArray out;
    ivm.PhaseUnwrapped(&out, &input, 0, 12, 1e6, 0.0, 0.0, 12.0, 2.0);
    ASSERT_EQ(out.Count(), 12);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(out[k], 50.0 * (k - 2), 5e-3) << k;
    EXPECT_GT(out[11], 180.0f);
}

TEST(InstantaneousVectorMeasurements, WithoutTriggerOffsetTheWindowIsCopied) {
    const IQArray input = Tone(200, 0.05);
    InstantaneousVectorMeasurements ivm;
    IQArray out;
    ivm.IQ(&out, &input, 5, 50, 1e6, 1e-3);  // the offset is ignored
    ASSERT_EQ(out.Count(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(out[i].I, input[5 + i].I);
        EXPECT_EQ(out[i].Q, input[5 + i].Q);
    }
    FloatArray freq;
    ivm.Frequency(&freq, &input, 5, 50, 2e6, 0.0);
    DSPL::VecCplx32 window(50);
    for (int i = 0; i < 50; ++i) window[i] = {input[5 + i].I, input[5 + i].Q};
    DSPL::VecReal32 want;
    DSPL::InstantVectorMeas().Frequency(want, window, 2e6f);
    ASSERT_EQ(freq.Count(), 49);
    for (int i = 0; i < 49; ++i) EXPECT_EQ(freq[i], want[i]) << i;
    EXPECT_NEAR(freq[10], 0.05 / (2 * std::numbers::pi) * 2e6, 1.0);
    // A window outside the array is refused before anything is computed.
    EXPECT_THROW(ivm.IQ(&out, &input, 151, 50, 1e6, 0.0), System::ArgumentOutOfRangeException);
    EXPECT_THROW(ivm.IQ(&out, nullptr, 0, 1, 1e6, 0.0), System::ArgumentNullException);
}

TEST(InstantaneousVectorMeasurements, AStartBelowThePreChargeIsRefused) {
    const IQArray input = Tone(200, 0.05);
    InstantaneousVectorMeasurements ivm;
    ivm.SetEnableTriggerOffset(true);
    FloatArray out = Floats({1.0f});
    EXPECT_EQ(MessageOf<System::InvalidOperationException>(
                  [&] { ivm.Phase(&out, &input, 6, 50, 1e6, 0.0, 0.0, 200.0, 0.0); }),
              "Invalid start index: less than preCharge");
    EXPECT_EQ(Values(out), std::vector<float>{1.0f});
    EXPECT_THROW(ivm.Frequency(&out, &input, 0, 50, 1e6, 0.0), System::InvalidOperationException);
    ivm.Phase(&out, &input, 7, 50, 1e6, 0.0, 0.0, 200.0, 0.0);
    EXPECT_EQ(out.Count(), 50);
    // The widened window must lie in the array too.
    EXPECT_THROW(ivm.Phase(&out, &input, 7, 200 - 7 - 6, 1e6, 0.0, 0.0, 200.0, 0.0),
                 System::ArgumentOutOfRangeException);
}

TEST(InstantaneousVectorMeasurements, TheTriggerOffsetShiftsTheWindowWithTheResampler) {
    const double w = 0.05;
    const IQArray input = Tone(200, w);
    const int start = 20, length = 100;
    const double fs = 1e6;
    for (const double shift : {0.0, 0.25, -0.4, 0.6, -1.3}) {
        SCOPED_TRACE(shift);
        InstantaneousVectorMeasurements ivm;
        ivm.SetEnableTriggerOffset(true);
        IQArray out;
        ivm.IQ(&out, &input, start, length, fs, shift / fs);

        // The same by hand: the window widened by the pre-charge, shifted,
        // the settling samples dropped, at most the window's length kept.
        DSPL::PhaseResampler resampler;
        const int c = resampler.GetPreCharge();
        DSPL::VecCplx32 widened(length + 2 * c), shifted;
        for (int i = 0; i < widened.GetSize(); ++i) widened[i] = {input[start - c + i].I, input[start - c + i].Q};
        int settling = 0;
        resampler.Apply(shifted, settling, widened, static_cast<float>(fs * (shift / fs)));
        const int kept = std::min(length, shifted.GetSize() - settling);
        ASSERT_EQ(out.Count(), kept);
        for (int j = 0; j < kept; ++j) {
            ASSERT_EQ(out[j].I, shifted[settling + j].re) << j;
            ASSERT_EQ(out[j].Q, shifted[settling + j].im) << j;
        }
        // And the window is the tone moved by the offset: sample j is the
        // tone at start + j + shift.
        for (int j = 0; j < kept; ++j) {
            const std::complex<double> want = std::polar(1.0, w * (start + j + shift));
            ASSERT_NEAR(out[j].I, want.real(), 1e-4) << j;
            ASSERT_NEAR(out[j].Q, want.imag(), 1e-4) << j;
        }
        if (shift == 0.0) { EXPECT_EQ(kept, length); }
        if (shift == 0.6) { EXPECT_EQ(kept, length - 1); }  // a later window runs one sample short

        // The phase of the shifted window, referred to its sample 0 + start.
        FloatArray phase;
        ivm.Phase(&phase, &input, start, length, fs, shift / fs, 0.0, 200.0, 0.0);
        ASSERT_EQ(phase.Count(), kept);
        EXPECT_EQ(phase[start], 0.0f);
        EXPECT_NEAR(phase[start + 10], Wrapped(w * 10 * DEG), 5e-3);
        EXPECT_NEAR(phase[start - 10], Wrapped(-w * 10 * DEG), 5e-3);
    }
}

TEST(InstantaneousVectorMeasurements, AfterDisposeNothingIsDelivered) {
    const IQArray input = Tone(20, 0.1);
    InstantaneousVectorMeasurements ivm;
    ivm.Dispose();
    EXPECT_EQ(ivm.PreCharge(), 0);
    FloatArray out = Floats({3.0f});
    ivm.Phase(&out, &input, 0, 10, 1e6, 0.0, 0.0, 20.0, 0.0);
    ivm.Frequency(&out, &input, 0, 10, 1e6, 0.0);
    EXPECT_EQ(Values(out), std::vector<float>{3.0f});
    IQArray iq;
    ivm.IQ(&iq, &input, 0, 10, 1e6, 0.0);
    EXPECT_EQ(iq.Count(), 0);
}

}  // namespace MeasCoreManagedTest
