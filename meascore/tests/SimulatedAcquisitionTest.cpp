// Simulated acquisitions: the control file (missing, touched, changed,
// NOREAD, over-long lines), the default comb against a double-precision
// oracle and its periodic spike, CW tones inside and outside the span, the
// OFDM and QPSK keywords, the scope rewrite, strings in place of the file,
// file lists of ".jiq" recordings (alternation, data-set stepping, case of
// paths, resampling and repetition, errors), MATLAB commands and ".mat"
// entries through a recording MATLAB server (and without one), the IF path,
// and arguments that describe no record.
#include "meascore/SimulatedAcquisition.h"
#include "meascore/tests/SimTestSupport.h"
#include "sigcore/tests/RecordingMatlabServer.h"
#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/dsp/OFDMSigGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace DSPL::SimTest {

namespace {

constexpr int N = 4096;
constexpr double FS = 40.96e6;  // 10 kHz bins at 4096 points
constexpr double CENTRE = 1e9;
constexpr double SPAN = 40e6;
constexpr double NOISE_PEAK = 1e-3;  // uniform noise of -60 dB: each part within +-1e-3

std::vector<Cplx32> RF(SimulatedAcquisition& sim, int n = N, double fs = FS, double centre = CENTRE,
                       double span = SPAN) {
    std::vector<Cplx32> out(static_cast<std::size_t>(n));
    sim.SimulateRF(n, fs, centre, span, out.data());
    return out;
}

std::vector<float> Scope(SimulatedAcquisition& sim, int n, double fs) {
    std::vector<float> out(static_cast<std::size_t>(n));
    sim.SimulateScope(n, fs, out.data());
    return out;
}

// The comb the default settings give, without noise: tones every `spacing`
// Hz of amplitude a in the band, each bin b with the phase pi b^2 / N
// computed in single precision, through an unscaled inverse transform.
std::vector<std::complex<double>> CombOracle(int n, double fs, double centre, double span, double spacing,
                                             double a) {
    int size = 1;
    while (size < n) size *= 2;
    std::vector<int> bins;
    for (double k = std::ceil((centre - span / 2) / spacing); k * spacing <= centre + span / 2; k += 1.0) {
        long raw = static_cast<long>(std::trunc(size * (k * spacing - centre) / fs));
        if (raw < 0) raw += size;
        if (raw >= 0 && raw < size) bins.push_back(static_cast<int>(raw));
    }
    std::vector<std::complex<double>> x(static_cast<std::size_t>(n));
    for (int b : bins) {
        const float phi = 3.14159265f * (static_cast<float>(b) * static_cast<float>(b)) / static_cast<float>(size);
        const std::complex<double> c = a * std::complex<double>(std::cos(phi), std::sin(phi));
        for (int i = 0; i < n; ++i) {
            const double w = 2.0 * M_PI * static_cast<double>((static_cast<long long>(b) * i) % size) / size;
            x[static_cast<std::size_t>(i)] += c * std::complex<double>(std::cos(w), std::sin(w));
        }
    }
    return x;
}

// Largest deviation of either part of out from the oracle.
double MaxDeviation(const std::vector<Cplx32>& out, const std::vector<std::complex<double>>& oracle) {
    double worst = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        worst = std::max(worst, std::fabs(out[i].re - oracle[i].real()));
        worst = std::max(worst, std::fabs(out[i].im - oracle[i].imag()));
    }
    return worst;
}

double MaxPart(const std::vector<Cplx32>& out) {
    double worst = 0.0;
    for (const Cplx32& c : out) worst = std::max({worst, std::fabs(double{c.re}), std::fabs(double{c.im})});
    return worst;
}

bool AllOnes(const std::vector<Cplx32>& out) {
    for (const Cplx32& c : out)
        if (c.re != 1.0f || c.im != 0.0f) return false;
    return true;
}

class SimulatedAcquisitionTest : public ::testing::Test {
protected:
    EngineeringFolder folder;
};

// ---- the control file ---------------------------------------------------------------------------

TEST_F(SimulatedAcquisitionTest, NoControlFileGivesTheDefaultCombAndTheFileIsNotLookedForAgain) {
    SimulatedAcquisition sim;
    const auto out = RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_FALSE(sim.FileControlEnabled());
    EXPECT_EQ(sim.Settings(), SimSignalSettings::Default());
    // Tones every 10 MHz at 10^((-10 - 10) / 20) = 0.1, plus the -60 dB noise.
    const double deviation = MaxDeviation(out, CombOracle(N, FS, CENTRE, SPAN, 10e6, 0.1));
    EXPECT_LE(deviation, NOISE_PEAK + 2e-5);
    EXPECT_GT(deviation, NOISE_PEAK / 2);  // the noise is there

    folder.WriteControl("CWREL 1e6\n", 1000);
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::CWMULTI);
}

TEST_F(SimulatedAcquisitionTest, ATouchedControlFileIsReadAgainAndAChangedOneGivesNewSettings) {
    folder.WriteControl("CWREL 1e6\nSIG -20\n", 1000);
    SimulatedAcquisition sim;
    RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::CWREL);
    EXPECT_EQ(sim.Settings().signalLevel, -20.0);
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());

    folder.Touch(2000);  // same text, new time
    RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());

    folder.WriteControl("CWABS 1.005e9\nNOISE -80\n", 3000);
    const auto out = RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::CWABS);
    EXPECT_EQ(sim.Settings().noiseLevel, -80.0);
    EXPECT_NEAR(std::abs(ToneAt(out, 5e6 / FS)), 0.1, 1e-3);

    // Text that turns invalid selects the default comb, and the generator follows.
    folder.WriteControl("CWABS\n", 4000);
    const auto comb = RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings(), SimSignalSettings::Default());
    EXPECT_LE(MaxDeviation(comb, CombOracle(N, FS, CENTRE, SPAN, 10e6, 0.1)), NOISE_PEAK + 2e-5);
}

TEST_F(SimulatedAcquisitionTest, NoReadEndsFileControlWithTheDefaultComb) {
    folder.WriteControl("NOREAD\n", 1000);
    SimulatedAcquisition sim;
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_FALSE(sim.FileControlEnabled());
    EXPECT_EQ(sim.Settings(), SimSignalSettings::Default());
    folder.WriteControl("CWREL 1e6\n", 2000);
    RF(sim);
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::CWMULTI);
}

TEST_F(SimulatedAcquisitionTest, AnOverlongLineIsCutAndDoesNotSpillIntoTheNextLine) {
    // 600 characters on line 1: the first 249 are the line; the rest is skipped.
    folder.WriteControl("CWREL 2e6" + std::string(590, ' ') + "NOISE -99\nSIG -20\nNOISE -70\n", 1000);
    SimulatedAcquisition sim;
    RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().p[0], 2e6);
    EXPECT_EQ(sim.Settings().signalLevel, -20.0);
    EXPECT_EQ(sim.Settings().noiseLevel, -70.0);
}

TEST_F(SimulatedAcquisitionTest, StringsReplaceTheFileForGood) {
    folder.WriteControl("CWREL 1e6\n", 1000);
    SimulatedAcquisition sim;
    sim.SetParamStrings("CWREL 3e6", "SIG -30", nullptr);
    const auto out = RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_FALSE(sim.FileControlEnabled());
    EXPECT_EQ(sim.Settings().p[0], 3e6);
    EXPECT_NEAR(std::abs(ToneAt(out, 3e6 / FS)), std::pow(10.0, -40.0 / 20.0), 1e-3);
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    folder.WriteControl("CWREL 5e6\n", 2000);
    RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().p[0], 3e6);

    // A string beyond the line buffer is cut to 249 characters.
    sim.SetParamStrings(("CWREL 4e6" + std::string(300, ' ') + "7").c_str(), "", "");
    RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().p[0], 4e6);
    EXPECT_EQ(sim.Settings().p[1], 0.0);
}

// ---- signals --------------------------------------------------------------------------------------

TEST_F(SimulatedAcquisitionTest, AnAbsoluteToneOutsideTheSpanGivesNoiseOnlyAndInsideATone) {
    folder.WriteControl("CWABS 1.5e9\n", 1000);
    SimulatedAcquisition sim;
    const auto outside = RF(sim, N, FS, 1e9, 40e6);
    EXPECT_LE(MaxPart(outside), NOISE_PEAK);
    EXPECT_GT(MaxPart(outside), NOISE_PEAK / 2);

    const auto inside = RF(sim, N, FS, 1.49e9, 40e6);
    // 10 MHz above the centre at 10^((-10 - 10) / 20).
    EXPECT_NEAR(std::abs(ToneAt(inside, 10e6 / FS)), 0.1, 1e-3);
    EXPECT_LT(std::abs(ToneAt(inside, -10e6 / FS)), 1e-3);
}

TEST_F(SimulatedAcquisitionTest, QpskWithOneNumberIsInvalidAndGivesTheDefaultComb) {
    folder.WriteControl("QPSK 1e6\n", 1000);
    SimulatedAcquisition sim;
    const auto out = RF(sim);
    EXPECT_FALSE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings(), SimSignalSettings::Default());
    EXPECT_LE(MaxDeviation(out, CombOracle(N, FS, CENTRE, SPAN, 10e6, 0.1)), NOISE_PEAK + 2e-5);
}

TEST_F(SimulatedAcquisitionTest, QpskWithBothNumbersRunsTheGeneratorAtItsLevel) {
    folder.WriteControl("QPSK 1e6 0.35\nSIG 0\nNOISE -200\n", 1000);
    SimulatedAcquisition sim;
    const auto out = RF(sim);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::QPSK);
    // Unit-power symbols at 10^((0 - 10) / 20): mean power about 0.1.
    EXPECT_NEAR(MeanPower(out), 0.1, 0.02);
}

TEST_F(SimulatedAcquisitionTest, EachModulationKeywordRunsItsGeneratorTypeWithItsNumbers) {
    using G = BasebandSigGen;
    enum Form { AnalogForm, PskForm, FskForm, PulseForm };
    struct Case {
        const char* line;
        G::SignalType type;
        Form form;
        double a, b, c;  // the numbers the generator operation receives
    };
    const Case cases[] = {
        {"AM 10e3 50", G::AM, AnalogForm, 10e3, 50.0, 0.0},
        {"FM 10e3 50e3", G::FM, AnalogForm, 10e3, 50e3, 0.0},
        {"PM -20e3 90", G::PM, AnalogForm, -20e3, 90.0, 0.0},
        {"BPSK 1e6 0.35", G::BPSK, PskForm, 1e6, 0.35, 0.0},
        {"QPSK 2e6 0.5", G::QPSK, PskForm, 2e6, 0.5, 0.0},
        {"PSK8 1e6 0.35", G::PSK8, PskForm, 1e6, 0.35, 0.0},
        {"PSK16 1e6 0.35", G::PSK16, PskForm, 1e6, 0.35, 0.0},
        {"QAM16 1e6 0.35", G::QAM16, PskForm, 1e6, 0.35, 0.0},
        {"QAM64 1e6 0.22", G::QAM64, PskForm, 1e6, 0.22, 0.0},
        {"QAM256 1e6 0.35", G::QAM256, PskForm, 1e6, 0.35, 0.0},
        {"FSK2 1e6 200e3 1", G::FSK2, FskForm, 1e6, 200e3, 1.0},
        {"FSK4 1e6 300e3", G::FSK4, FskForm, 1e6, 300e3, 0.0},      // no switch: discontinuous
        {"FSK8 1e6 300e3 0.5", G::FSK8, FskForm, 1e6, 300e3, 1.0},  // any number above 0 switches it on
        {"FSK16 1e6 300e3 -1", G::FSK16, FskForm, 1e6, 300e3, 0.0},
        {"PULSECW 10e-6 50e-6 5e6", G::PULSECW, PulseForm, 10e-6, 50e-6, 0.0},  // a third number is not used
        {"PULSECHIRP 10e-6 50e-6 5e6", G::PULSECHIRP, PulseForm, 10e-6, 50e-6, 5e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EngineeringFolder own;
        own.WriteControl(std::string(c.line) + "\nSIG -20 1e5\nNOISE -70\n", 1000);
        SimulatedAcquisition sim;
        const auto out = RF(sim);
        ASSERT_TRUE(sim.SettingsChanged());

        // The same signal from a generator set up directly.
        G direct;
        direct.SetBasicParameters(FS, -20.0, -70.0, 1e5, true);
        direct.SetSignalType(c.type);
        switch (c.form) {
            case AnalogForm: direct.SetParameters_AM_FM_PM(c.a, c.b); break;
            case PskForm: direct.SetParameters_PSK_QAM(c.a, c.b); break;
            case FskForm: direct.SetParameters_FSK(c.a, c.b, c.c > 0.0); break;
            case PulseForm: direct.SetParameters_Pulse(c.a, c.b, c.c); break;
        }
        VecCplx32 expected;
        direct.GenerateSignal(expected, N, true);
        ASSERT_EQ(expected.GetSize(), N);
        ASSERT_GT(MaxPart(out), 10 * NOISE_PEAK);
        for (int i = 0; i < N; ++i) {
            ASSERT_EQ(out[i].re, expected[i].re) << i;
            ASSERT_EQ(out[i].im, expected[i].im) << i;
        }
    }
}

TEST_F(SimulatedAcquisitionTest, WlanWithAConstellationSizeSetsTheBandwidthAndTheCodingType) {
    folder.WriteControl("WLAN-AG 16 20e6\n", 1000);
    SimulatedAcquisition sim;
    const double fs = 56e6;
    const auto out = RF(sim, N, fs, CENTRE, SPAN);
    EXPECT_TRUE(sim.SettingsChanged());
    EXPECT_EQ(sim.Settings().p[0], 20e6);
    EXPECT_EQ(sim.Settings().p[1], OFDMSigGen::Mcs36Mbps);

    // The same burst from a generator set up directly.
    OFDMSigGen direct;
    direct.SetBasicParameters(fs, -10.0, -60.0, 0.0, true);
    direct.SetParameters(20e6, OFDMSigGen::Mcs36Mbps, 0.0);
    VecCplx32 expected;
    direct.GenerateSignal(expected, N, true);
    ASSERT_EQ(expected.GetSize(), N);
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(out[i].re, expected[i].re) << i;
        ASSERT_EQ(out[i].im, expected[i].im) << i;
    }
    // A new record size keeps the rewritten numbers (no second rewrite).
    RF(sim, 2 * N, fs, CENTRE, SPAN);
    EXPECT_EQ(sim.Settings().p[0], 20e6);
    EXPECT_EQ(sim.Settings().p[1], OFDMSigGen::Mcs36Mbps);
}

TEST_F(SimulatedAcquisitionTest, EveryTwoHundredthCombRecordIsSixteenTimesStronger) {
    SimulatedAcquisition sim;  // no file: the default comb
    std::vector<double> power;
    for (int call = 1; call <= 401; ++call) power.push_back(MeanPower(RF(sim, 1024)));
    for (int spike : {200, 400}) {
        SCOPED_TRACE(spike);
        const double ratio = power[spike - 1] / power[spike - 2];
        EXPECT_NEAR(10.0 * std::log10(ratio), 24.08, 0.1);
        EXPECT_NEAR(power[spike] / power[spike - 2], 1.0, 0.01);
    }
    EXPECT_NEAR(power[300] / power[100], 1.0, 0.01);
}

TEST_F(SimulatedAcquisitionTest, TheCombStaysBoundedForSpacingsFinerThanABin) {
    // 1 Hz spacing: every bin of the span holds a tone (tones on one bin set it once).
    folder.WriteControl("CWMULTI 1\nNOISE -300\n", 1000);
    SimulatedAcquisition sim;
    const auto out = RF(sim);
    // Bins -2000 .. 2000 at 0.1 each: mean power 4001 * 0.01.
    EXPECT_NEAR(MeanPower(out), 40.01, 0.05);
    // Finer than the precision of the tone index, and an infinite spacing.
    folder.WriteControl("CWMULTI 1e-12\nNOISE -300\n", 2000);
    EXPECT_NEAR(MeanPower(RF(sim)), 40.01, 0.05);
    folder.WriteControl("CWMULTI inf\nNOISE -300\n", 3000);
    EXPECT_LT(MeanPower(RF(sim)), 1e-20);  // no tone, noise of -300 dB
}

TEST_F(SimulatedAcquisitionTest, AScopeCallAfterTheCombLeavesLaterRfCallsWithAHundredMegahertzTone) {
    folder.WriteControl("CWMULTI 5e6\n", 1000);
    SimulatedAcquisition sim;
    const double fs = 250e6;
    // The RF call uses the scope's own span, so nothing but the scope rewrite changes.
    RF(sim, N, fs, 0.0, 2 * fs);
    const auto scope = Scope(sim, N, fs);
    EXPECT_EQ(sim.Settings().signalType, SimSignalSettings::CWABS);
    EXPECT_EQ(sim.Settings().p[0], 100e6);
    EXPECT_NEAR(std::abs(ToneAt(scope, 100e6 / fs)), 0.05, 1e-3);  // real part: half the amplitude

    const auto rf = RF(sim, N, fs, 0.0, fs);
    EXPECT_NEAR(std::abs(ToneAt(rf, 100e6 / fs)), 0.1, 1e-3);
}

TEST_F(SimulatedAcquisitionTest, NumbersTheGeneratorCannotRunWithGiveASilentRecord) {
    for (const char* text : {"QPSK 0 0.35\n", "QPSK 1e-3 0.35\n", "FSK4 -5 1e3\n", "PULSECW 1e3 1e4\n",
                             "AM -1e-9 50\n", "WLAN-AG 1e3 1e6 9\n", "CWREL nan\n"}) {
        SCOPED_TRACE(text);
        EngineeringFolder own;
        own.WriteControl(text, 1000);
        SimulatedAcquisition sim;
        const auto out = RF(sim);
        EXPECT_TRUE(sim.SettingsChanged());
        EXPECT_EQ(MaxPart(out), 0.0);
    }
}

TEST_F(SimulatedAcquisitionTest, ArgumentsThatDescribeNoRecordWriteNothingOrZeros) {
    SimulatedAcquisition sim;
    std::vector<Cplx32> out(16, Cplx32{5.0f, 5.0f});
    sim.SimulateRF(0, FS, CENTRE, SPAN, out.data());
    sim.SimulateRF(-3, FS, CENTRE, SPAN, out.data());
    sim.SimulateRF(16, FS, CENTRE, SPAN, nullptr);
    EXPECT_EQ(out[0].re, 5.0f);
    for (double fs : {0.0, -1.0, double{NAN}, double{INFINITY}}) {
        out.assign(16, Cplx32{5.0f, 5.0f});
        sim.SimulateRF(16, fs, CENTRE, SPAN, out.data());
        EXPECT_EQ(MaxPart(out), 0.0);
    }
    out.assign(16, Cplx32{5.0f, 5.0f});
    sim.SimulateRF(16, FS, NAN, SPAN, out.data());
    EXPECT_EQ(MaxPart(out), 0.0);
    // A usable call afterwards works as ever.
    EXPECT_LE(MaxDeviation(RF(sim), CombOracle(N, FS, CENTRE, SPAN, 10e6, 0.1)), NOISE_PEAK + 2e-5);
}

// ---- the IF path ------------------------------------------------------------------------------------

TEST_F(SimulatedAcquisitionTest, TheIfPathLowPassesTheRecordAndShiftsItToTheIntermediateFrequency) {
    const double fs = 112e6;
    const double fif = 28e6;
    struct Case {
        double toneHz;
        double amplitude;  // after the low-pass filter
        double tolerance;
    };
    // Cut-off 0.1964 fs = 22 MHz: a 1 MHz tone passes, a 40 MHz tone does not.
    for (const Case& c : {Case{1e6, 0.1, 2e-3}, Case{40e6, 0.0, 2e-4}}) {
        SCOPED_TRACE(c.toneHz);
        SimulatedAcquisition sim;
        sim.SetParamStrings(("CWREL " + std::to_string(c.toneHz)).c_str(), "NOISE -200", "");
        std::vector<float> first(N), second(N);
        sim.SimulateIF(N, fs, fif, first.data());
        sim.SimulateIF(N, fs, fif, second.data());
        // Real samples: half the amplitude at +(IF + tone).  Each record's
        // tone has a phase of its own: the filter's memory of the previous
        // record lasts its first 100 samples.
        const std::vector<float> settled(second.begin() + 200, second.end());
        EXPECT_NEAR(std::abs(ToneAt(settled, (fif + c.toneHz) / fs)), c.amplitude / 2, c.tolerance);
        EXPECT_LT(std::abs(ToneAt(settled, (fif - c.toneHz) / fs)), 1e-3);
    }
}

// ---- file lists -----------------------------------------------------------------------------------

std::vector<Cplx32> Constant(int n, Cplx32 v) { return std::vector<Cplx32>(static_cast<std::size_t>(n), v); }

// The mean of the samples away from the record's ends.
std::complex<double> MiddleMean(const std::vector<Cplx32>& x) {
    return Mean(std::vector<Cplx32>(x.begin() + 200, x.end() - 200));
}

TEST_F(SimulatedAcquisitionTest, AFileListOfTwoRecordingsAlternatesFromCallToCall) {
    const fs::path a = folder.Dir() / "Rec" / "Tone_A.JIQ";  // paths keep their case
    const fs::path b = folder.Dir() / "Rec" / "tone_b.jiq";
    fs::create_directories(a.parent_path());
    WriteJiq(a, FS, {Constant(3000, Cplx32{0.5f, 0.0f})});
    WriteJiq(b, FS, {Constant(3000, Cplx32{-0.25f, 0.5f})});
    folder.WriteControl("FILELIST\n" + a.string() + "\n" + b.string() + "\n#\nnot an entry\n", 1000);

    SimulatedAcquisition sim;
    const std::complex<double> expected[] = {{0.5, 0.0}, {-0.25, 0.5}, {0.5, 0.0}, {-0.25, 0.5}};
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(call);
        const auto out = RF(sim, 2048);
        EXPECT_NEAR(std::abs(MiddleMean(out) - expected[call]), 0.0, 2e-3);
    }
}

TEST_F(SimulatedAcquisitionTest, ADataSetNumberPicksASetAndANegativeOneStepsThroughThem) {
    const fs::path c = folder.Dir() / "sets.jiq";
    WriteJiq(c, FS, {Constant(2000, Cplx32{0.1f, 0}), Constant(2000, Cplx32{0.2f, 0}), Constant(2000, Cplx32{0.3f, 0})});
    struct Case {
        std::string suffix;
        std::vector<double> levels;  // of successive calls
    };
    const Case cases[] = {
        {" -1", {0.2, 0.3, 0.1, 0.2}},
        {" 2", {0.3, 0.3}},
        {" 7", {0.3}},  // limited to the last set
        {"", {0.1}},    // no number: set 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.suffix);
        folder.WriteControl("FILELIST\n" + c.string() + k.suffix + "\n", 1000);
        SimulatedAcquisition sim;
        for (double level : k.levels) EXPECT_NEAR(MiddleMean(RF(sim, 1024)).real(), level, 1e-3);
    }
}

TEST_F(SimulatedAcquisitionTest, ARecordingIsResampledToTheRequestedRateAndRepeatedToLength) {
    // A 1 MHz tone recorded at 2 x FS comes out at 1 MHz at FS.
    const fs::path tone = folder.Dir() / "tone.jiq";
    std::vector<Cplx32> samples(20000);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double w = 2.0 * M_PI * 1e6 * static_cast<double>(k) / (2 * FS);
        samples[k] = Cplx32{static_cast<float>(0.5 * std::cos(w)), static_cast<float>(0.5 * std::sin(w))};
    }
    WriteJiq(tone, 2 * FS, {samples});
    // 300 samples at FS: shorter than the record, so it is repeated.
    const fs::path shortOne = folder.Dir() / "short.jiq";
    std::vector<Cplx32> ramp(300);
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = Cplx32{static_cast<float>(k) * 1e-3f, 0.25f};
    WriteJiq(shortOne, FS, {ramp});
    folder.WriteControl("FILELIST\n" + tone.string() + "\n" + shortOne.string() + "\n", 1000);

    SimulatedAcquisition sim;
    const auto resampled = RF(sim);
    EXPECT_NEAR(std::abs(ToneAt(resampled, 1e6 / FS)), 0.5, 5e-3);

    const auto repeated = RF(sim, 2000);
    // The resampled record is shorter than 2000: find its period.
    int period = 0;
    for (int p = 200; p < 300 && period == 0; ++p) {
        bool same = true;
        for (int i = 0; i + p < 2000 && same; ++i) same = repeated[i].re == repeated[i + p].re;
        if (same) period = p;
    }
    EXPECT_GT(period, 200);
    EXPECT_LT(period, 300);
    EXPECT_NEAR(repeated[0].im, 0.25, 1e-3);
}

TEST_F(SimulatedAcquisitionTest, EntriesThatCannotBeReadGiveARecordOfOnes) {
    const fs::path good = folder.Dir() / "good.jiq";
    WriteJiq(good, FS, {Constant(2000, Cplx32{0.5f, 0.0f})});
    const fs::path broken = folder.Dir() / "broken.jiq";
    std::ofstream(broken) << "<DataFile offset=\"000000040\">not xml";
    const fs::path tiny = folder.Dir() / "tiny.jiq";
    WriteJiq(tiny, FS, {Constant(5, Cplx32{0.5f, 0.0f})});  // too short to resample
    const fs::path noSets = folder.Dir() / "nosets.jiq";
    WriteJiq(noSets, FS, {});
    const std::string entries[] = {
        (folder.Dir() / "missing.jiq").string(),
        broken.string(),
        tiny.string(),
        noSets.string() + " -1",  // no data set to step to
        good.string() + std::string(500, '0'),  // longer than a list line
        (folder.Dir() / "noextension").string(),
        (folder.Dir() / "data.mat").string(),  // needs the MATLAB engine
        "",
    };
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry.substr(0, 80));
        folder.WriteControl("FILELIST\n" + entry + "\n" + good.string() + "\n", 1000);
        SimulatedAcquisition sim;
        EXPECT_TRUE(AllOnes(RF(sim, 1024)));
        EXPECT_NEAR(MiddleMean(RF(sim, 1024)).real(), 0.5, 1e-3);  // the next entry is read
    }
    // An empty list, or a list asked for by strings with no control file, gives ones too.
    folder.WriteControl("FILELIST\n#\n" + good.string() + "\n", 1000);
    SimulatedAcquisition empty;
    EXPECT_TRUE(AllOnes(RF(empty, 1024)));
    fs::remove(folder.ControlFile());
    SimulatedAcquisition byStrings;
    byStrings.SetParamStrings("FILELIST", "", "");
    EXPECT_TRUE(AllOnes(RF(byStrings, 1024)));
    EXPECT_TRUE(byStrings.SettingsChanged());
}

// 64 samples at 1e11 Hz into a 1,000-sample record at 1 MHz: ratio 1e-5, a
// filter that reaches 800,000 samples on either side, far more than the
// source holds.  The record of ones comes without a filter being built, on
// every call of the list.
TEST_F(SimulatedAcquisitionTest, ARecordingShorterThanTheFiltersReachGivesOnesWithoutAFilter) {
    const fs::path fast = folder.Dir() / "fast.jiq";
    WriteJiq(fast, 1e11, {Constant(64, Cplx32{0.5f, 0.0f})});
    folder.WriteControl("FILELIST\n" + fast.string() + "\n", 1000);
    SimulatedAcquisition sim;
    const std::uint64_t builds = ArbRateResampler::PhaseBankBuilds();
    for (int call = 0; call < 2; ++call) EXPECT_TRUE(AllOnes(RF(sim, 1000, 1e6))) << "call " << call;
    EXPECT_EQ(ArbRateResampler::PhaseBankBuilds(), builds);
}

// A MATLAB workspace holding Y (a complex tone at 2 MHz, 3000 samples at
// rate) and XDelta = 1 / rate.
void PutRecording(SigCoreTest::RecordingMatlabServer& server, double rate, bool withDelta = true) {
    SigCoreTest::RecordingMatlabServer::Variable y;
    y.dims = {1, 3000};
    for (int k = 0; k < 3000; ++k) {
        const double w = 2.0 * M_PI * 2e6 * k / rate;
        y.re.push_back(0.25 * std::cos(w));
        y.im.push_back(0.25 * std::sin(w));
    }
    server.variables["Y"] = y;
    if (withDelta) server.variables["XDelta"] = {{1, 1}, {1.0 / rate}, {}, {}};
}

TEST_F(SimulatedAcquisitionTest, MatlabCommandsRunInOrderAndTheirResultIsResampled) {
    folder.WriteControl("MATLAB\nY = makeY(3000);\nXDelta = 1 / 81.92e6;\n# end\nnot run\n", 1000);
    SigCoreTest::RecordingConnector matlab;
    PutRecording(*matlab.server, 2 * FS);
    SimulatedAcquisition sim(SimControlFile::kDefaultPath, matlab);
    const auto out = RF(sim);
    const std::vector<std::string>& sent = matlab.server->commands;
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "Y = makeY(3000);");
    EXPECT_EQ(sent[1], "XDelta = 1 / 81.92e6;");
    for (const std::string& c : sent) EXPECT_NE(c, "not run");
    // Taken at 2 x FS, delivered at FS: the 2 MHz tone stays at 2 MHz (in
    // the first of the copies that fill the record).
    EXPECT_NEAR(std::abs(ToneAt(std::vector<Cplx32>(out.begin(), out.begin() + 1400), 2e6 / FS)), 0.25, 3e-3);
}

TEST_F(SimulatedAcquisitionTest, MatlabResultsThatAreMissingOrCommandsCutShortGiveOnes) {
    {
        folder.WriteControl("MATLAB\nY = makeY(3000);\n", 1000);
        SigCoreTest::RecordingConnector matlab;
        PutRecording(*matlab.server, FS, false);  // no XDelta
        SimulatedAcquisition sim(SimControlFile::kDefaultPath, matlab);
        EXPECT_TRUE(AllOnes(RF(sim, 512)));
    }
    {
        folder.WriteControl("MATLAB\nY = 1;" + std::string(500, ' ') + "delete('x');\n", 2000);
        SigCoreTest::RecordingConnector matlab;
        PutRecording(*matlab.server, FS);
        SimulatedAcquisition sim(SimControlFile::kDefaultPath, matlab);
        EXPECT_TRUE(AllOnes(RF(sim, 512)));
        EXPECT_TRUE(matlab.server->commands.empty());
    }
}

TEST_F(SimulatedAcquisitionTest, AMatlabAnswerThatMemoryCannotHoldGivesOnes) {
    const std::string entries[] = {"MATLAB\nY = makeY(3000);\n",
                                   "FILELIST\n" + (folder.Dir() / "data.mat").string() + "\n"};
    for (const std::string& control : entries) {
        SCOPED_TRACE(control);
        folder.WriteControl(control, 1000);
        SigCoreTest::RecordingConnector matlab;
        PutRecording(*matlab.server, FS);
        matlab.server->outOfMemory = true;
        SimulatedAcquisition sim(SimControlFile::kDefaultPath, matlab);
        EXPECT_TRUE(AllOnes(RF(sim, 512)));
    }
}

TEST_F(SimulatedAcquisitionTest, AMatFileEntryIsLoadedWithItsPathQuotedSoItCannotAddCommands) {
    const std::string path = (folder.Dir() / "It's');delete('all.MAT").string();
    folder.WriteControl("FILELIST\n" + path + "\n", 1000);
    SigCoreTest::RecordingConnector matlab;
    PutRecording(*matlab.server, FS);
    SimulatedAcquisition sim(SimControlFile::kDefaultPath, matlab);
    const auto out = RF(sim);
    std::string quoted;
    for (char c : path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const std::vector<std::string>& sent = matlab.server->commands;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "siq=load('" + quoted + "');Y=double(siq.Y);XDelta=siq.XDelta;");
    EXPECT_EQ(sent.back(), "clear Y; clear siq;");
    EXPECT_NEAR(std::abs(ToneAt(std::vector<Cplx32>(out.begin(), out.begin() + 2900), 2e6 / FS)), 0.25, 3e-3);
}

TEST_F(SimulatedAcquisitionTest, MatlabCommandsGiveARecordOfOnesWithoutAnEngine) {
    folder.WriteControl("MATLAB\nY = ones(1, 10); XDelta = 1e-6;\n", 1000);
    SimulatedAcquisition sim;
    EXPECT_TRUE(AllOnes(RF(sim, 512)));
    EXPECT_TRUE(sim.SettingsChanged());
}

}  // namespace
}  // namespace DSPL::SimTest
