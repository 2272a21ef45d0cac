// Baseband signal generator: defaults and the changed-flag rule, gains,
// determinism from the fixed seeds, copies, noise, the constellation tables,
// the analog modulations against closed forms, FSK tones found by a DFT,
// and the pulse and chirp layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "sigcore/dsp/BasebandSigGen.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/tests/SigGenTestSupport.h"

namespace DSPL {
using SigGenTest::Identical;
using SigGenTest::OpenBaseband;
using SigGenTest::Samples;
using SigGenTest::ToSamples;

namespace {

// A generator of the type at fs with random phase and offset off and
// level 10 dB (gain 1).
OpenBaseband Plain(BasebandSigGen::SignalType type, double fs) {
    OpenBaseband g(type);
    // The arguments are sample rate, signal level, noise level, frequency offset and random phase,
    // in that order.
    g.SetBasicParameters(fs, 10.0, -60.0, 0.0, false);
    return g;
}

// Root-raised-cosine impulse response, roll-off a, at t in symbol periods.
double RootRaisedCosine(double t, double a) {
    // At t = 0 the general formula is 0 / 0, so its limit is returned.
    if (std::fabs(t) < 1e-12) return 1.0 - a + 4.0 * a / std::numbers::pi;
    // The second removable gap: at |t| = 1 / (4a) the factor 1 - (4at)^2 in the denominator is
    // zero. For a = 0.35 that is t = 0.714. The roll-off must not be 0 here, because it divides.
    if (std::fabs(std::fabs(t) - 1.0 / (4.0 * a)) < 1e-9)
        return a / std::sqrt(2.0) *
               ((1 + 2 / std::numbers::pi) * std::sin(std::numbers::pi / (4 * a)) +
                (1 - 2 / std::numbers::pi) * std::cos(std::numbers::pi / (4 * a)));
    return (std::sin(std::numbers::pi * t * (1 - a)) + 4 * a * t * std::cos(std::numbers::pi * t * (1 + a))) /
           (std::numbers::pi * t * (1 - (4 * a * t) * (4 * a * t)));
}

// Error vector magnitude of a shaped signal at S samples per symbol: the
// matched filter (in double), then the best of the S symbol timings, the
// points scaled to unit mean power and compared with the nearest point of
// the unit-power reference constellation.
double BestEvm(const Samples& x, int S, double a, const std::vector<std::complex<double>>& reference) {
    // 100 samples on each side give 201 taps; at 4 samples per symbol the filter reaches 25
    // symbols both ways.
    const int half = 100;
    std::vector<double> h(2 * half + 1);
    for (int i = -half; i <= half; ++i) h[static_cast<std::size_t>(i + half)] = RootRaisedCosine(double(i) / S, a);
    const int n = static_cast<int>(x.size());
    Samples y;
    // Starts where the filter lies wholly inside the signal, so no output is spoilt by a partial
    // sum at the start. 4000 input samples give 3800 outputs.
    for (int i = 2 * half; i < n; ++i) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j <= 2 * half; ++j) sum += h[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(i - j)];
        y.push_back(sum);
    }
    double best = 1e9;
    // The delay through the generator's filters is not known here, so each sample offset within a
    // symbol is tried and the one with the smallest error wins.
    for (int phase = 0; phase < S; ++phase) {
        Samples points;
        for (std::size_t i = static_cast<std::size_t>(phase); i < y.size(); i += static_cast<std::size_t>(S))
            points.push_back(y[i]);
        // The mean power of the points divides out the gain of the filter, which is why h needs no
        // normalisation.
        double power = 0.0;
        for (const auto& p : points) power += std::norm(p) / static_cast<double>(points.size());
        double error = 0.0;
        for (const auto& p : points) {
            double nearest = 1e9;
            // The distance is to the nearest reference point, not to the symbol that was sent, so
            // under heavy noise the error levels off instead of growing with the noise. No
            // rotation is removed: the signal must be made with random phase off.
            for (const auto& r : reference) nearest = std::min(nearest, std::norm(p / std::sqrt(power) - r));
            error += nearest / static_cast<double>(points.size());
        }
        best = std::min(best, std::sqrt(error));
    }
    return best;
}

// The phase advance from sample i - 1 to i, in radians between -pi and pi. It needs i >= 1, and a
// true step beyond pi would come out wrapped. Multiplying by the conjugate cancels any constant
// start phase.
double PhaseStep(const Samples& x, int i) {
    return std::arg(x[static_cast<std::size_t>(i)] * std::conj(x[static_cast<std::size_t>(i - 1)]));
}

}  // namespace

TEST(BasebandSigGen, DefaultsAndTheChangedFlagRule) {
    BasebandSigGen g;
    // Type -1 and rate -1 stand for not set yet, so a generator needs both before it can make a
    // modulated signal.
    EXPECT_EQ(static_cast<int>(g.GetSignalType()), -1);
    EXPECT_TRUE(g.m_changed);
    EXPECT_EQ(g.m_sampleRate, -1.0);
    EXPECT_EQ(g.m_signalLevel, -10.0);
    EXPECT_EQ(g.m_noiseLevel, -60.0);
    EXPECT_EQ(g.m_freqOffset, 0.0);
    EXPECT_TRUE(g.m_randomPhase);

    g.SetSignalType(BasebandSigGen::CW);
    g.SetSampleRate(1e6);
    VecCplx32 out;
    g.GenerateSignal(out, 8, false);
    EXPECT_FALSE(g.m_changed);  // cleared by every GenerateSignal
    g.SetSampleRate(1e6);
    EXPECT_FALSE(g.m_changed);  // the same rate again
    // These four setters change level, noise, offset and carrier without raising the flag, so such
    // changes do not count as a reason for a new set-up.
    g.SetSignalAmplitude(3.0);
    g.SetNoiseAmplitude(-20.0);
    g.SetFreqOffset(5.0);
    g.SetParameters_CW(100.0);
    EXPECT_FALSE(g.m_changed);  // plain sets
    g.SetSampleRate(2e6);
    EXPECT_TRUE(g.m_changed);
    // Clears the flag that the new rate raised, so that the next check sees the effect of NaN
    // alone.
    g.GenerateSignal(out, 8, false);
    g.SetSampleRate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(g.m_changed);  // NaN counts as different

    struct Case {
        const char* what;
        // Each row varies one value and holds its neighbours fixed, so a setter that forgot to
        // compare one of its arguments would be named by its row. Lambdas without captures convert
        // to this plain function pointer.
        void (*set)(BasebandSigGen&, double);
    };
    const Case cases[] = {
        {"AM/FM/PM rate", [](BasebandSigGen& s, double v) { s.SetParameters_AM_FM_PM(v, 1.0); }},
        {"AM/FM/PM index", [](BasebandSigGen& s, double v) { s.SetParameters_AM_FM_PM(1.0, v); }},
        {"symbol rate", [](BasebandSigGen& s, double v) { s.SetParameters_PSK_QAM(v, 0.35); }},
        {"roll-off", [](BasebandSigGen& s, double v) { s.SetParameters_PSK_QAM(1000.0, v); }},
        {"FSK deviation", [](BasebandSigGen& s, double v) { s.SetParameters_FSK(1000.0, v, true); }},
        {"pulse width", [](BasebandSigGen& s, double v) { s.SetParameters_Pulse(v, 1e-3, 0.0); }},
        {"chirp bandwidth", [](BasebandSigGen& s, double v) { s.SetParameters_Pulse(1e-5, 1e-3, v); }},
    };
    for (const Case& c : cases) {
        BasebandSigGen s(BasebandSigGen::CW);
        s.SetSampleRate(1e6);
        // The sequence is: set 7, generate to clear the flag, set 7 again with no effect, set 8 to
        // raise it. The type stays CW throughout, so the flag follows the parameters even when the
        // current type does not use them.
        c.set(s, 7.0);
        s.GenerateSignal(out, 4, false);
        c.set(s, 7.0);
        EXPECT_FALSE(s.m_changed) << c.what;
        c.set(s, 8.0);
        EXPECT_TRUE(s.m_changed) << c.what;
    }
}

// The gain is 10^((level - 10) / 20): level 10 gives 1, level -10 gives 10^-1 = 0.1 and level -50
// gives 10^-3. With no carrier frequency, offset or start phase, CW is a constant real value, so
// each sample equals the gain.
TEST(BasebandSigGen, LevelGivesTheGain) {
    const struct {
        double levelDb;
        double gain;
    } cases[] = {{-10.0, 0.1}, {10.0, 1.0}, {0.0, std::pow(10.0, -0.5)}, {-50.0, 1e-3}};
    for (const auto& c : cases) {
        OpenBaseband g = Plain(BasebandSigGen::CW, 1e6);
        g.SetSignalAmplitude(c.levelDb);
        VecCplx32 out;
        g.GenerateSignal(out, 16, false);
        ASSERT_EQ(out.GetSize(), 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(out[i].re, c.gain, 1e-7 * c.gain) << c.levelDb;
            EXPECT_EQ(out[i].im, 0.0f);
        }
    }
}

TEST(BasebandSigGen, CarrierAndOffsetAreTonesAtTheirFrequencies) {
    OpenBaseband g = Plain(BasebandSigGen::CW, 1e6);
    g.SetParameters_CW(12500.0);
    // Carrier and offset add up: 12500 - 2500 = 10000 Hz, which at 1 MHz is a step of 0.0628
    // radians per sample. An offset with the wrong sign would give 15000 Hz.
    g.SetFreqOffset(-2500.0);
    VecCplx32 out;
    g.GenerateSignal(out, 400, false);
    const Samples x = ToSamples(out);
    for (int i = 1; i < 400; ++i) {
        EXPECT_NEAR(std::abs(x[static_cast<std::size_t>(i)]), 1.0, 1e-5);
        EXPECT_NEAR(PhaseStep(x, i), 2.0 * std::numbers::pi * 10000.0 / 1e6, 1e-5) << i;
    }
    EXPECT_NEAR(std::arg(x[0]), 0.0, 1e-6);  // random phase off: starts at 0
}

// For an unknown type the requested count of 100 is ignored: the vector keeps its 5 values and
// only the gain of 0.1 is applied, turning 2 into 0.2. A caller must therefore read the size from
// the vector.
TEST(BasebandSigGen, UnknownTypeKeepsTheBlockAndScalesIt) {
    BasebandSigGen g;  // type -1
    g.SetBasicParameters(1e6, -10.0, -60.0, 0.0, false);
    VecCplx32 out;
    out.Set(Cplx32{2.0f, -4.0f}, 5);
    g.GenerateSignal(out, 100, false);
    ASSERT_EQ(out.GetSize(), 5);
    EXPECT_NEAR(out[4].re, 0.2f, 1e-7);
    EXPECT_NEAR(out[4].im, -0.4f, 1e-7);
}

TEST(BasebandSigGen, EqualGeneratorsAndCopiesReplayTheSameSequence) {
    const BasebandSigGen::SignalType types[] = {BasebandSigGen::CW,   BasebandSigGen::AM,     BasebandSigGen::FM,
                                                BasebandSigGen::PM,   BasebandSigGen::QAM64,  BasebandSigGen::PSK8,
                                                BasebandSigGen::FSK8, BasebandSigGen::PULSECHIRP};
    for (const auto type : types) {
        // Every parameter group is set whatever the type, so one recipe serves all eight types and
        // each picks what it uses.
        const auto make = [&] {
            BasebandSigGen g(type);
            g.SetBasicParameters(1e6, 0.0, -30.0, 1234.5, true);
            g.SetParameters_CW(1000.0);
            g.SetParameters_AM_FM_PM(3000.0, 40.0);
            g.SetParameters_FSK(10000.0, 50000.0, false);
            g.SetParameters_PSK_QAM(300e3, 0.25);
            g.SetParameters_Pulse(5e-5, 2e-4, 1e5);
            return g;
        };
        BasebandSigGen a = make(), b = make();
        VecCplx32 x, y;
        // Noise is on, so the noise sequence has to replay too, not just the symbols and phases.
        a.GenerateSignal(x, 3000, true);
        b.GenerateSignal(y, 3000, true);
        EXPECT_TRUE(Identical(x, y)) << type;
        SCOPED_TRACE(type);
        // By now the generator has already made 3000 samples, so its copies must take over a
        // running state and not the initial one.
        SigGenTest::ExpectCopiesContinue(a, 2000, x);
    }
}

TEST(BasebandSigGen, NoiseIsUniformWithinItsLevelAndComesFromTheNoiseSeed) {
    BasebandSigGen g, h;
    // A noise level of -20 dB gives the amplitude 10^(-20 / 20) = 0.1. The shift by 10 dB that the
    // signal level has does not apply here.
    g.SetNoiseAmplitude(-20.0);
    h.SetNoiseAmplitude(-20.0);
    VecCplx32 n1, n2, m1;
    g.GenerateNoise(n1, 20000);
    // The second block continues the sequence, so it must differ from the first, while the first
    // block of h must equal the first of g.
    g.GenerateNoise(n2, 20000);
    h.GenerateNoise(m1, 20000);
    EXPECT_TRUE(Identical(n1, m1));
    EXPECT_FALSE(Identical(n1, n2));
    double meanSquareI = 0.0, maxAbs = 0.0, meanQ = 0.0;
    for (int i = 0; i < n1.GetSize(); ++i) {
        meanSquareI += double(n1[i].re) * n1[i].re / n1.GetSize();
        meanQ += double(n1[i].im) / n1.GetSize();
        maxAbs = std::max({maxAbs, double(std::fabs(n1[i].re)), double(std::fabs(n1[i].im))});
    }
    EXPECT_LE(maxAbs, 0.1);
    // The upper limit alone would also pass for noise that is far too small. Among 40000 uniform
    // draws about one in a hundred lies above 0.099, so the maximum has to come this close to 0.1.
    EXPECT_GT(maxAbs, 0.099);
    EXPECT_NEAR(meanSquareI, 0.01 / 3.0, 2e-4);  // uniform on [-a, a]: a^2 / 3
    EXPECT_NEAR(meanQ, 0.0, 2e-3);

    // AddNoise adds the next noise block of the vector's length.
    BasebandSigGen k;
    // A new generator starts from the same seed, so its first noise block is n1 again and can be
    // used as the expected sum.
    k.SetNoiseAmplitude(-20.0);
    VecCplx32 x;
    x.Set(Cplx32{1.0f, 2.0f}, 20000);
    k.AddNoise(x);
    for (int i = 0; i < 20000; i += 997) {
        EXPECT_FLOAT_EQ(x[i].re, 1.0f + n1[i].re);
        EXPECT_FLOAT_EQ(x[i].im, 2.0f + n1[i].im);
    }
}

TEST(BasebandSigGen, ConstellationTables) {
    OpenBaseband g;
    VecCplx32 t;
    // The order is part of the check, since a symbol index selects its point by position: 0 to 3
    // lie in the upper right quadrant, 4 to 7 upper left, 8 to 11 lower left and 12 to 15 lower
    // right.
    const std::complex<double> qam16[16] = {{3, 3},   {1, 3},   {1, 1},   {3, 1},   {-3, 3}, {-3, 1},
                                            {-1, 1},  {-1, 3},  {-3, -3}, {-1, -3}, {-1, -1}, {-3, -1},
                                            {3, -3},  {3, -1},  {1, -1},  {1, -3}};
    // With false the table keeps its raw levels of 1 and 3, whose mean power is 10; true scales it
    // to mean power 1.
    g.Construct_PSK_QAM_Constellation(t, BasebandSigGen::QAM16, false);
    ASSERT_EQ(t.GetSize(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(t[i].re, qam16[i].real(), 1e-6) << i;
        EXPECT_NEAR(t[i].im, qam16[i].imag(), 1e-6) << i;
    }

    g.Construct_PSK_QAM_Constellation(t, BasebandSigGen::BPSK, false);
    ASSERT_EQ(t.GetSize(), 2);
    EXPECT_EQ(t[1].re, -1.0f);
    g.Construct_PSK_QAM_Constellation(t, BasebandSigGen::QPSK, false);
    ASSERT_EQ(t.GetSize(), 4);
    // QPSK starts at 45 degrees, so both parts of each point have the same size, whereas PSK8
    // below starts at angle 0.
    const double r = 1.0 / std::sqrt(2.0);
    const std::complex<double> qpsk[4] = {{r, r}, {-r, r}, {-r, -r}, {r, -r}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t[i].re, qpsk[i].real(), 1e-6);
        EXPECT_NEAR(t[i].im, qpsk[i].imag(), 1e-6);
    }
    g.Construct_PSK_QAM_Constellation(t, BasebandSigGen::PSK8, false);
    ASSERT_EQ(t.GetSize(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(t[k].re, std::cos(2 * std::numbers::pi * k / 8), 1e-6);
        EXPECT_NEAR(t[k].im, std::sin(2 * std::numbers::pi * k / 8), 1e-6);
    }

    // Sizes, distinct points and unit mean power after normalisation.
    const struct {
        BasebandSigGen::SignalType type;
        int points;
    } sizes[] = {{BasebandSigGen::BPSK, 2},    {BasebandSigGen::QPSK, 4},   {BasebandSigGen::PSK8, 8},
                 {BasebandSigGen::PSK16, 16},  {BasebandSigGen::QAM16, 16}, {BasebandSigGen::QAM64, 64},
                 {BasebandSigGen::QAM256, 256}};
    for (const auto& s : sizes) {
        g.Construct_PSK_QAM_Constellation(t, s.type, true);
        ASSERT_EQ(t.GetSize(), s.points);
        double power = 0.0;
        for (int i = 0; i < t.GetSize(); ++i) power += double(t[i].re) * t[i].re + double(t[i].im) * t[i].im;
        EXPECT_NEAR(power / s.points, 1.0, 1e-6) << s.type;
        // Duplicate points would give a distance of 0. The tightest table, QAM256, has a spacing
        // of 2 / sqrt(170) = 0.153 at unit power, well above the limit.
        double closest = 1e9;
        for (int i = 0; i < t.GetSize(); ++i)
            for (int j = i + 1; j < t.GetSize(); ++j)
                closest = std::min(closest, std::hypot(double(t[i].re) - t[j].re, double(t[i].im) - t[j].im));
        EXPECT_GT(closest, 0.05) << s.type;
    }
    // A type that is neither PSK nor QAM empties the vector, although it still held the 256 points
    // of the last pass.
    g.Construct_PSK_QAM_Constellation(t, BasebandSigGen::FSK4, true);
    EXPECT_EQ(t.GetSize(), 0);
}

TEST(BasebandSigGen, RandomSymbolIndicesCoverTheAlphabet) {
    OpenBaseband g;
    VecInt32 idx;
    g.GenerateRandomData(idx, 4, 4000);
    ASSERT_EQ(idx.GetSize(), 4000);
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i) {
        // These two have to be ASSERT and not EXPECT, because the value indexes counts right
        // after.
        ASSERT_GE(idx[i], 0);
        ASSERT_LT(idx[i], 4);
        ++counts[idx[i]];
    }
    // 4000 draws over 4 symbols give 1000 each with a standard deviation of about 27, so 120 is
    // more than four deviations.
    for (int c : counts) EXPECT_NEAR(c, 1000, 120);
}

TEST(BasebandSigGen, AmplitudeModulationFollowsTheModulatingWave) {
    OpenBaseband g = Plain(BasebandSigGen::AM, 100e3);
    // The index is a percentage: 50 gives a depth of 0.5. The modulating cosine has a period of
    // 100000 / 2500 = 40 samples, so the envelope is 1.5 at sample 0 and 0.5 at sample 20.
    g.SetParameters_AM_FM_PM(2500.0, 50.0);
    VecCplx32 out;
    g.GenerateSignal(out, 500, false);
    ASSERT_EQ(out.GetSize(), 500);
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(out[i].re, 1.0 + 0.5 * std::cos(2 * std::numbers::pi * 2500.0 / 100e3 * i), 2e-5) << i;
        EXPECT_EQ(out[i].im, 0.0f);
    }

    // A negative rate: a triangle of period fs / 1000 = 100 samples.
    OpenBaseband t = Plain(BasebandSigGen::AM, 100e3);
    // The sign of the rate selects the waveform and its magnitude the frequency. An index of 100
    // is full depth, so the envelope runs between 0 and 2.
    t.SetParameters_AM_FM_PM(-1000.0, 100.0);
    t.GenerateSignal(out, 300, false);
    ASSERT_EQ(out.GetSize(), 300);
    for (int i = 0; i < 300; ++i) {
        const int k = i % 100;
        // The triangle starts at its lowest point: k = 0 gives -1, k = 25 gives 0, k = 50 gives 1
        // and k = 75 gives 0 again.
        const double m = k < 50 ? -1.0 + 0.04 * k : 1.0 - 0.04 * (k - 50);
        EXPECT_NEAR(out[i].re - 1.0, m, 1e-5) << i;
    }
}

TEST(BasebandSigGen, FrequencyAndPhaseModulation) {
    const double fs = 1e6, rate = 1000.0;
    OpenBaseband fm = Plain(BasebandSigGen::FM, fs);
    // For FM the index is in Hz and not in percent. The largest phase step is 2 pi x 25000 / 1e6 =
    // 0.157 radians, far from the wrap at pi.
    fm.SetParameters_AM_FM_PM(rate, 25000.0);  // peak deviation 25 kHz
    VecCplx32 out;
    fm.GenerateSignal(out, 2000, false);
    Samples x = ToSamples(out);
    for (int i = 1; i < 2000; ++i) {
        EXPECT_NEAR(std::abs(x[static_cast<std::size_t>(i)]), 1.0, 1e-5);
        // the phase grows by 2 pi k / fs * m[i]
        EXPECT_NEAR(PhaseStep(x, i),
                    2 * std::numbers::pi * 25000.0 / fs * std::cos(2 * std::numbers::pi * rate / fs * i), 2e-3)
            << i;
    }

    // For PM the sign of the index selects the unit: a positive 90 is in degrees and gives pi / 2,
    // a negative -0.75 is taken as 0.75 radians. Both peaks stay below pi, so std::arg returns the
    // phase without a wrap.
    const struct {
        double index;
        double peakRadians;
    } pm[] = {{90.0, std::numbers::pi / 2}, {-0.75, 0.75}};
    for (const auto& c : pm) {
        OpenBaseband g = Plain(BasebandSigGen::PM, fs);
        g.SetParameters_AM_FM_PM(rate, c.index);
        g.GenerateSignal(out, 1000, false);
        x = ToSamples(out);
        for (int i = 0; i < 1000; i += 7)
            EXPECT_NEAR(std::arg(x[static_cast<std::size_t>(i)]),
                        c.peakRadians * std::cos(2 * std::numbers::pi * rate / fs * i), 1e-4);
    }
}

TEST(BasebandSigGen, FskTonesAreFoundAtTheirOffsets) {
    // Symbols much longer than the tone spacing's period keep each tone's
    // power within a few symbol rates of it.
    const double fs = 64e3, symbolRate = 200.0, deviation = 3000.0;
    // 2^15 samples, matching the FFT order below. A bin is 64000 / 32768 = 1.953 Hz wide, so 1000
    // Hz falls exactly on bin 512 and 3000 Hz on bin 1536.
    const int n = 32768;
    // The deviation is that of the outermost tones, and the others divide the range evenly: with
    // 3000 Hz, four tones lie 2000 Hz apart.
    const struct {
        BasebandSigGen::SignalType type;
        std::vector<double> tonesHz;
    } cases[] = {{BasebandSigGen::FSK2, {-3000, 3000}}, {BasebandSigGen::FSK4, {-3000, -1000, 1000, 3000}}};
    for (const auto& c : cases) {
        OpenBaseband g = Plain(c.type, fs);
        g.SetParameters_FSK(symbolRate, deviation, true);
        VecCplx32 out;
        g.GenerateSignal(out, n, false);
        ASSERT_EQ(out.GetSize(), n);
        // 64000 / 200 = 320 is a whole number, so the output rate is met directly and no extra
        // symbols are needed.
        EXPECT_EQ(g.m_samplesPerSymbolInt, 320);
        EXPECT_EQ(g.m_extraSymbols, 0);

        FFT fft(15, FftScaleInvByN, DSPLAlgNoHint, false);
        VecCplx32 spectrum;
        fft.Forward(spectrum, out);
        std::vector<double> power(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            power[static_cast<std::size_t>(k)] = std::norm(std::complex<double>(spectrum[k].re, spectrum[k].im));
        // Negative frequencies sit in the upper half of the spectrum: -3000 Hz becomes -1536 +
        // 32768 = bin 31232.
        const auto bin = [&](double hz) { return (static_cast<int>(std::lround(hz / fs * n)) + n) % n; };
        // Each tone holds a peak; together they hold almost all the power.
        double total = 0.0, near = 0.0;
        for (double p : power) total += p;
        for (double hz : c.tonesHz) {
            const int b = bin(hz);
            double peak = 0.0;
            // Searches 200 bins, about 390 Hz, on each side, and the tone's own bin must be the
            // largest of them. The index wraps so that the search may cross bin 0.
            for (int d = -200; d <= 200; ++d) peak = std::max(peak, power[static_cast<std::size_t>((b + d + n) % n)]);
            EXPECT_EQ(peak, power[static_cast<std::size_t>(b)]) << c.type << " tone " << hz;
            // With tones 1024 bins apart, ranges of 512 bins to each side just meet, so together
            // they cover the band from the lowest tone to the highest.
            for (int d = -512; d <= 512; ++d) near += power[static_cast<std::size_t>((b + d + n) % n)];  // +-1 kHz
        }
        EXPECT_GT(near / total, 0.95) << c.type;
        // ... and the middle between two tones holds none of them.
        EXPECT_LT(power[static_cast<std::size_t>(bin(2000.0))], 1e-3 * power[static_cast<std::size_t>(bin(3000.0))]);
    }
}

TEST(BasebandSigGen, BlocksShorterThanTheResamplersReachStillComeOut) {
    // 16 samples at 2 per symbol are 8 symbols, fewer than the resampler's
    // margins need: the symbol count grows until the block can be made.
    OpenBaseband g = Plain(BasebandSigGen::FSK4, 1e6);
    // 1 MHz over 500 kHz gives the 2 samples per symbol.
    g.SetParameters_FSK(500e3, 100e3, true);
    VecCplx32 out;
    g.GenerateSignal(out, 16, false);
    ASSERT_EQ(out.GetSize(), 16);
    // FSK has a constant envelope, so a block filled up with zeros would fail here even though its
    // size is right.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(std::hypot(out[i].re, out[i].im), 1.0, 0.05) << i;
}

TEST(BasebandSigGen, FskPhaseContinuityKeepsThePhaseAcrossSymbols) {
    const double fs = 64e3;
    for (const bool continuous : {true, false}) {
        OpenBaseband g = Plain(BasebandSigGen::FSK4, fs);
        // A random start phase does not disturb the check, because only differences between
        // neighbouring samples are compared.
        g.SetEnableRandomPhase(true);
        g.SetParameters_FSK(1000.0, 3000.0, continuous);
        VecCplx32 out;
        g.GenerateSignal(out, 4096, false);
        const Samples x = ToSamples(out);
        // Every step of a continuous signal is one of the four tone steps;
        // a phase jump at a symbol change is far from all of them.
        double worst = 0.0;
        // The first 200 and the last samples are left out, so that effects at the ends of the
        // block do not count as jumps.
        for (int i = 200; i < 3900; ++i) {
            const double step = PhaseStep(x, i);
            double best = 1e9;
            // The tone steps are multiples of 2 pi x 1000 / 64000 = 0.098 radians: -3, -1, 1 and 3
            // times that. A step that glides from one tone to the next is thus never more than
            // 0.098 from one of them, just inside the limit of 0.1. std::remainder folds the
            // difference into -pi to pi.
            for (double hz : {-3000.0, -1000.0, 1000.0, 3000.0})
                best = std::min(best,
                                std::fabs(std::remainder(step - 2 * std::numbers::pi * hz / fs, 2 * std::numbers::pi)));
            worst = std::max(worst, best);
        }
        if (continuous)
            EXPECT_LT(worst, 0.1);
        else
            EXPECT_GT(worst, 0.3);
    }
}

TEST(BasebandSigGen, PulsesSitAtTheEndOfTheirPeriodWithRaisedCosineEdges) {
    OpenBaseband g = Plain(BasebandSigGen::PULSECW, 1e6);
    // The edge is a twentieth of the width: 1 us for 20 us, and 5 us for the 100 us pulse below.
    // The pulse lasts width plus edge, so its 21 samples fill positions 79 to 99 of each 100.
    g.SetParameters_Pulse(20e-6, 100e-6, 0.0);  // edge 1 us: 21 samples, E = 1
    VecCplx32 out;
    g.GenerateSignal(out, 1000, false);
    ASSERT_EQ(out.GetSize(), 1000);
    for (int p = 0; p < 10; ++p) {
        for (int i = 0; i < 79; ++i) ASSERT_EQ(out[100 * p + i].re, 0.0f) << p << " " << i;
        EXPECT_EQ(out[100 * p + 79].re, 0.0f);  // first pulse sample times rise[0] = 0
        // With E = 1 the falling edge is one sample long and its value is 1 - rise[0] = 1, so the
        // pulse is still at full height at its last sample.
        for (int i = 80; i < 100; ++i) EXPECT_NEAR(out[100 * p + i].re, 1.0f, 1e-6) << p << " " << i;
    }

    // A wider edge follows (1 + cos(-pi + pi i / E)) / 2 up and 1 minus it down.
    OpenBaseband w = Plain(BasebandSigGen::PULSECW, 1e6);
    w.SetParameters_Pulse(100e-6, 400e-6, 0.0);  // edge 5 us: 105 samples, E = 5
    w.GenerateSignal(out, 400, false);
    // The pulse ends with the period, so it starts at 400 - 105 = 295.
    const int start = 400 - 105;
    for (int i = 0; i < 5; ++i) {
        // For i = 1 this is (1 + cos(-0.8 pi)) / 2 = 0.095, and the falling edge, which begins 100
        // samples into the pulse, has 0.905 there.
        const double rise = (1.0 + std::cos(-std::numbers::pi + std::numbers::pi * i / 5)) / 2.0;
        EXPECT_NEAR(out[start + i].re, rise, 1e-6) << i;
        EXPECT_NEAR(out[start + 100 + i].re, 1.0 - rise, 1e-6) << i;
    }
    EXPECT_EQ(out[start - 1].re, 0.0f);

    // Random phase rotates each repetition, the envelope stays.
    OpenBaseband r = Plain(BasebandSigGen::PULSECW, 1e6);
    r.SetEnableRandomPhase(true);
    r.SetParameters_Pulse(20e-6, 100e-6, 0.0);
    r.GenerateSignal(out, 300, false);
    const Samples x = ToSamples(out);
    // Samples 90 and 190 have the same position in two successive pulses, so apart from the phase
    // they would be equal. The magnitudes show that the envelope is untouched.
    EXPECT_NEAR(std::abs(x[90]), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(x[190]), 1.0, 1e-5);
    EXPECT_GT(std::abs(x[90] - x[190]), 1e-3);
}

TEST(BasebandSigGen, ChirpSweepsItsBandwidthOverThePulse) {
    const double fs = 10e6, B = 2e6;
    OpenBaseband g = Plain(BasebandSigGen::PULSECHIRP, fs);
    // As with the modulation rate, the sign is a switch: the magnitude still gives the width, 100
    // us x 10 MHz = 1000 samples, in a period of 2000.
    g.SetParameters_Pulse(-100e-6, 200e-6, B);  // a negative width: no edges, 1000 samples
    VecCplx32 out;
    g.GenerateSignal(out, 2000, false);
    const Samples x = ToSamples(out);
    const int start = 1000;  // the pulse fills the second half of its period
    EXPECT_EQ(x[999], std::complex<double>(0.0, 0.0));
    // The frequency climbs from -1 MHz to 1 MHz in 1000 samples, 2 kHz per sample, so the first
    // step is within the 20 kHz allowed. The largest phase step is 0.63 radians, which PhaseStep
    // can measure without a wrap.
    EXPECT_NEAR(PhaseStep(x, start + 1) / (2 * std::numbers::pi) * fs, -B / 2, 0.01 * B);
    EXPECT_NEAR(PhaseStep(x, start + 999) / (2 * std::numbers::pi) * fs, B / 2, 0.01 * B);
    EXPECT_NEAR(PhaseStep(x, start + 500) / (2 * std::numbers::pi) * fs, 0.0, 0.01 * B);
}

TEST(BasebandSigGen, PskQamSetUpFigures) {
    OpenBaseband g = Plain(BasebandSigGen::QPSK, 1e6);
    g.SetParameters_PSK_QAM(250e3, 0.35);
    VecCplx32 out;
    g.GenerateSignal(out, 1000, false);
    ASSERT_EQ(out.GetSize(), 1000);
    EXPECT_EQ(g.m_samplesPerSymbolInt, 4);
    EXPECT_DOUBLE_EQ(g.m_samplesPerSymbol, 4.0);
    ASSERT_NE(g.m_filter, nullptr);
    // The recommendation does not reach 201 here, so the filter falls back on its minimum length
    // of 201 taps.
    EXPECT_LE(g.m_filter->GetRecommendedTapSize(1e6f, 250e3f, 0.35f), 201);
    EXPECT_EQ(g.m_filter->GetNofTaps(), 201);
    // The extra symbols cover the filter's length: 2 x (201 / 4) + 2 = 102, with the division
    // rounded down to 50.
    EXPECT_EQ(g.m_extraSymbols, 102);
    ASSERT_NE(g.m_resampler, nullptr);
    EXPECT_DOUBLE_EQ(g.m_resampler->GetRatio(), 1.0);
    // The normalised table times S.
    ASSERT_EQ(g.m_constellationSize, 4);
    // 4 / sqrt(2) = 2.83. Index 2 is the lower left point, hence the negative sign in the next
    // line.
    EXPECT_NEAR(g.m_constellation[0].re, 4.0 / std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(g.m_constellation[2].im, -4.0 / std::sqrt(2.0), 1e-5);

    // A narrow roll-off asks for more taps than 201; a rate that is no
    // multiple of the symbol rate resamples from ceil(fs / Rs) per symbol.
    OpenBaseband w = Plain(BasebandSigGen::QAM16, 1e6);
    w.SetParameters_PSK_QAM(300e3, 0.1);
    w.GenerateSignal(out, 500, false);
    ASSERT_EQ(out.GetSize(), 500);
    // 1e6 / 300e3 = 3.33 is rounded up to 4, so shaping runs at 4 x 300e3 = 1.2 MHz and the
    // resampler then brings it down to 1 MHz, a ratio of 0.833.
    EXPECT_EQ(w.m_samplesPerSymbolInt, 4);
    const int taps = w.m_filter->GetRecommendedTapSize(1.2e6f, 300e3f, 0.1f);
    EXPECT_GT(taps, 201);
    EXPECT_EQ(w.m_filter->GetNofTaps(), taps);
    // The division is by whole symbols and is done before the doubling; 2 * taps / 4 could give
    // one more.
    EXPECT_EQ(w.m_extraSymbols, 2 * (taps / 4) + 2);
    EXPECT_DOUBLE_EQ(w.m_resampler->GetRatio(), 1e6 / 1.2e6);
    EXPECT_EQ(w.m_constellationSize, 16);

    // A type set directly, without a parameter change, gets its own table.
    w.m_signalType = BasebandSigGen::QAM64;
    w.GenerateSignal(out, 500, false);
    EXPECT_EQ(w.m_constellationSize, 64);
    w.m_signalType = BasebandSigGen::QAM16;
    w.GenerateSignal(out, 500, false);
    EXPECT_EQ(w.m_constellationSize, 16);

    // Without a parameter change the set-up is kept.
    const FIRBaseFilter* filter = w.m_filter;
    w.GenerateSignal(out, 500, false);
    EXPECT_EQ(w.m_filter, filter);
    // A new roll-off needs a new filter. The tap count is compared and not the pointer, since a
    // new object may get the address of the old one.
    w.SetParameters_PSK_QAM(300e3, 0.2);
    w.GenerateSignal(out, 500, false);
    EXPECT_EQ(w.m_filter->GetNofTaps(), std::max(201, w.m_filter->GetRecommendedTapSize(1.2e6f, 300e3f, 0.2f)));
}

TEST(BasebandSigGen, ShapedSymbolsComeBackThroughTheMatchedFilter) {
    const double r = 1.0 / std::sqrt(2.0);
    // The order does not matter here, because BestEvm looks only for the nearest point. What
    // matters is unit mean power, which is why the 16 points below are divided by sqrt(10).
    std::vector<std::complex<double>> qpsk = {{r, r}, {-r, r}, {-r, -r}, {r, -r}};
    std::vector<std::complex<double>> qam16;
    for (int i : {-3, -1, 1, 3})
        for (int q : {-3, -1, 1, 3}) qam16.push_back(std::complex<double>(i, q) / std::sqrt(10.0));
    const struct {
        BasebandSigGen::SignalType type;
        const std::vector<std::complex<double>>* reference;
    } cases[] = {{BasebandSigGen::QPSK, &qpsk}, {BasebandSigGen::QAM16, &qam16}};
    for (const auto& c : cases) {
        OpenBaseband g = Plain(c.type, 1e6);
        g.SetParameters_PSK_QAM(250e3, 0.35);
        VecCplx32 out;
        // 4000 samples at 4 per symbol are 1000 symbols, of which BestEvm judges 950 at each
        // timing.
        g.GenerateSignal(out, 4000, false);
        // Two root-raised-cosine filters in a row form a raised cosine, which is zero at the
        // neighbouring symbol instants, so the points come back almost exactly. The 4 and 0.35
        // passed here must match the generator's settings, or symbols would leak into each other.
        EXPECT_LT(BestEvm(ToSamples(out), 4, 0.35, *c.reference), 0.02) << c.type;
        // Noise of the same power as the signal spoils the points.
        OpenBaseband noisy = Plain(c.type, 1e6);
        noisy.SetParameters_PSK_QAM(250e3, 0.35);
        noisy.SetNoiseAmplitude(10.0);
        noisy.GenerateSignal(out, 4000, true);
        EXPECT_GT(BestEvm(ToSamples(out), 4, 0.35, *c.reference), 0.1) << c.type;
    }
}

}  // namespace DSPL
