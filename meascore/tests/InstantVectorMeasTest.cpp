// Instantaneous phase, unwrapped phase, frequency and amplitude of complex
// blocks against their double-precision definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "meascore/InstantVectorMeas.h"

namespace DSPL {

namespace {

// amp * e^(j (2 pi f k / fs + phase0)), k < n.
VecCplx32 Tone(int n, double f, double fs, double amp, double phase0) {
    VecCplx32 x(n);
    for (int k = 0; k < n; ++k) {
        // The phase is computed from k in double rather than accumulated, so long tones do not
        // drift.
        const std::complex<double> z = std::polar(amp, 2.0 * std::numbers::pi * f * k / fs + phase0);
        x[k] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    return x;
}

// Samples of unit magnitude at the given phases in degrees.
VecCplx32 AtDegrees(std::initializer_list<double> degrees) {
    VecCplx32 x(static_cast<int>(degrees.size()));
    int k = 0;
    for (double d : degrees) {
        x[k++] = {static_cast<float>(std::cos(d * std::numbers::pi / 180.0)),
                  static_cast<float>(std::sin(d * std::numbers::pi / 180.0))};
    }
    return x;
}

}  // namespace

TEST(InstantVectorMeas, PhaseInDegrees) {
    InstantVectorMeas m;
    const VecCplx32 x = AtDegrees({0.0, 90.0, -90.0, 179.0, -179.0, 45.0});
    VecReal32 out;
    m.Phase(out, x);
    // 179 and -179 stay 358 degrees apart here, because Phase does not unwrap.
    const float want[] = {0.0f, 90.0f, -90.0f, 179.0f, -179.0f, 45.0f};
    ASSERT_EQ(out.GetSize(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], want[k], 1e-4) << k;
}

TEST(InstantVectorMeas, UnwrappedPhaseContinuesAcrossTheWrap) {
    InstantVectorMeas m;
    VecReal32 out;
    // Up through +180: 179 then -179 continues as 181; then down again.
    m.PhaseUnwrapped(out, AtDegrees({170.0, 179.0, -179.0, -170.0, 179.0, 100.0}));
    // The step from 179 to -179 is -358, so 360 is added: 181, then 190. Coming back, 179 is only
    // 11 below 190, so the added turn is dropped again.
    const float want[] = {170.0f, 179.0f, 181.0f, 190.0f, 179.0f, 100.0f};
    ASSERT_EQ(out.GetSize(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], want[k], 1e-3) << k;
    // Downward through -180.
    m.PhaseUnwrapped(out, AtDegrees({-175.0, 175.0, 160.0}));
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_NEAR(out[0], -175.0f, 1e-3);
    // 175 lies 350 above -175, so a turn is taken off: -185, and 160 likewise becomes -200.
    EXPECT_NEAR(out[1], -185.0f, 1e-3);
    EXPECT_NEAR(out[2], -200.0f, 1e-3);
    // A long ramp of several turns: a straight line.
    const VecCplx32 ramp = Tone(500, 3.0, 100.0, 1.0, 0.2);
    m.PhaseUnwrapped(out, ramp);
    ASSERT_EQ(out.GetSize(), 500);
    // The tone advances 360 * 3 / 100 = 10.8 degrees a sample, so k = 450 lies 13.5 turns above
    // the start. One missed turn would be off by 360 against a tolerance of 0.05.
    for (int k = 0; k < 500; k += 50)
        EXPECT_NEAR(out[k], (0.2 + 2.0 * std::numbers::pi * 0.03 * k) * 180.0 / std::numbers::pi, 0.05) << k;
}

TEST(InstantVectorMeas, FrequencyOfTonesAndOfAConstantPhase) {
    InstantVectorMeas m;
    VecReal32 out;
    const double fs = 1e6;
    // 490e3 is close to fs / 2: each sample advances 176.4 degrees, just short of the half turn
    // where the sign of the frequency becomes ambiguous.
    for (double f : {0.0, 12345.0, -200e3, 490e3}) {
        SCOPED_TRACE(f);
        m.Frequency(out, Tone(256, f, fs, 0.5, 1.0), static_cast<float>(fs));
        // Each value needs two neighbouring samples, so 256 samples give 255 frequencies.
        ASSERT_EQ(out.GetSize(), 255);
        for (int k = 0; k < 255; ++k) EXPECT_NEAR(out[k], f, 0.5) << k;
        VecReal32 filtered;
        m.FrequencyFiltered(filtered, Tone(256, f, fs, 0.5, 1.0), static_cast<float>(fs));
        // The comparison is exact: for these tones both methods must return the same floats.
        EXPECT_TRUE(filtered == out);
    }
}

TEST(InstantVectorMeas, FrequencyOfShortBlocksIsEmpty) {
    InstantVectorMeas m;
    // Starting with five elements shows that the call empties the output instead of leaving old
    // values; the later resizes restore that condition.
    VecReal32 out(5);
    m.Frequency(out, Tone(1, 10.0, 100.0, 1.0, 0.0), 100.0f);
    EXPECT_EQ(out.GetSize(), 0);
    out.Resize(5);
    m.Frequency(out, VecCplx32(), 100.0f);
    EXPECT_EQ(out.GetSize(), 0);
    out.Resize(5);
    m.FrequencyFiltered(out, VecCplx32(), 100.0f);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(InstantVectorMeas, AmplitudeInDbmOfRmsVolts) {
    InstantVectorMeas m;
    VecCplx32 x(4);
    x[0] = {1.0f, 0.0f};
    x[1] = {0.0f, -1.0f};
    x[2] = {0.3f, 0.4f};
    x[3] = {0.0f, 0.0f};
    VecReal32 out;
    m.Amplitude(out, x);
    ASSERT_EQ(out.GetSize(), 4);
    // 1 V RMS across 50 ohms is 20 mW: 13.0103 dBm.
    EXPECT_NEAR(out[0], 13.0103, 1e-3);
    EXPECT_NEAR(out[1], 13.0103, 1e-3);
    // The magnitude of 0.3 + 0.4j is 0.5 V, which is 6.02 dB below 1 V, or about 6.99 dBm.
    EXPECT_NEAR(out[2], 20.0 * std::log10(0.5) + 13.0103, 1e-3);
    // Zero volts stays finite.
    EXPECT_TRUE(std::isfinite(out[3]));
    EXPECT_LT(out[3], -700.0f);
}

}  // namespace DSPL
