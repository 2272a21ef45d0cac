// The emulated front end: an input tone in dBm measured in the frames the instrument
// sends, at the ADC frequency the decoded plan gives and at the level the nominal gain
// gives: 17.3 dB at the reference settings on the RF path, 18.1 dB on the LF path, each
// gain step by its decibels (and the IF stage none on the LF path), the module's path
// with its doubled LO1 (not on band 22), its step attenuator, preamplifier and 10 dB
// relay, the data inversion's mirror about 28 MHz, the overrange flag beyond full scale, and
// the first IF filter that keeps the second mixer's image out.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/ToneFrame.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {
namespace {

// Words of the reference settings: IF attenuation 17 dB (code trunc(-2 x 17 - 1) = -35),
// IF gain 12 dB (code 40 - 2 x 12 = 16).
constexpr std::uint32_t kIfAttenuation17dB = 0xFFFFFFDD;
constexpr std::uint32_t kIfGain12dB = 16;

// A Bexel/Cazmir instrument tuned to 1 GHz by the host's Initialize packets, its IF stage
// at the reference settings, an input tone at 1,001 MHz, no noise.
struct Tuned {
  explicit Tuned(const std::string& description = "bexel:B0000001,model=VYXB03A") : bench(description) {
    EXPECT_TRUE(bench.Open());
    Replay(bench, kHmc833Initialize);
    Replay(bench, kInitialize);
    Spi(bench, 0x10, {kIfAttenuation17dB});
    Spi(bench, 0x01, {kIfGain12dB});
    FrameGenerator::SignalModel model = Fw().Frames().Model();
    model.tones.clear();
    model.noiseRms = 0.0;
    Fw().Frames().SetModel(model);
    Fw().SetInputTones({{1.001 * kGHz, -30.0}});
  }
  InstrumentFirmware& Fw() { return bench.Firmware(); }
  void Write(std::vector<std::pair<std::uint16_t, std::uint16_t>> items) {
    ASSERT_EQ(bench.WriteRegs(items, 30, 3072).Status(), 0);
  }
  InstrumentTestBench bench;
};

TEST(FrontEndModel, ReferenceSettingsGiveTheNominalGainInTheSamples) {
  Tuned t;
  EXPECT_NEAR(t.Fw().FrontEndGainDb(), 17.3, 1e-9);
  const ToneFrame f = NextToneFrame(t.Fw());
  EXPECT_NEAR(f.DbmAt(29 * kMHz), -30.0 + 17.3, 0.01) << "at 28 MHz + 1 MHz after the data inversion";
  EXPECT_LT(f.AmplitudeAt(27 * kMHz), 1.0) << "nothing at the mirror frequency";
  EXPECT_EQ(f.Status() & 0x0001, 0) << "below full scale";

  // The LF path at 10 MHz: 18.1 dB, the tone sampled directly.
  Replay(t.bench, kLFPath);
  t.Fw().SetInputTones({{10.5 * kMHz, -30.0}});
  EXPECT_NEAR(t.Fw().FrontEndGainDb(), 18.1, 1e-9);
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(10.5 * kMHz), -30.0 + 18.1, 0.01);
}

struct Step {
  const char* name;
  bool lfPath;
  std::function<void(Tuned&)> apply;
  double deltaDb;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class FrontEndGainSteps : public ::testing::TestWithParam<Step> {};

TEST_P(FrontEndGainSteps, EachStepMovesTheToneByItsDecibels) {
  const Step& step = GetParam();
  Tuned t;
  // Steps that add gain start from -50 dBm, below full scale after the preamplifier's
  // 25 dB; steps that take gain away from -30 dBm, well above the rounding of the samples.
  double tone = 1.001 * kGHz;
  double adc = 29 * kMHz;
  if (step.lfPath) {
    Replay(t.bench, kLFPath);
    tone = adc = 10.5 * kMHz;
  }
  t.Fw().SetInputTones({{tone, step.deltaDb > 0.0 ? -50.0 : -30.0}});
  const double before = NextToneFrame(t.Fw()).DbmAt(adc);
  const double gainBefore = t.Fw().FrontEndGainDb();
  step.apply(t);
  EXPECT_NEAR(t.Fw().FrontEndGainDb() - gainBefore, step.deltaDb, 1e-9);
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(adc) - before, step.deltaDb, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FrontEndGainSteps,
    ::testing::Values(
        // RF attenuator (select 0x8): 4 codes a dB.
        Step{"RFAttenuation10dB", false, [](Tuned& t) { Spi(t.bench, 0x08, {40}); }, -10.0},
        Step{"RFAttenuation31_75dB", false, [](Tuned& t) { Spi(t.bench, 0x08, {0x37F}); }, -31.75},
        Step{"Pad", false, [](Tuned& t) { t.Write({{0x8030, 0x0001}}); }, -20.0},
        Step{"Preamplifier", false, [](Tuned& t) { t.Write({{0x8030, 0x0010}}); }, 25.0},
        // IF attenuator: code trunc(-2 x 20 - 1) = -41.
        Step{"IFAttenuation20dB", false, [](Tuned& t) { Spi(t.bench, 0x10, {0xFFFFFFD7}); }, -3.0},
        Step{"IFAttenuation14dB", false, [](Tuned& t) { Spi(t.bench, 0x10, {0xFFFFFFE3}); }, 3.0},
        // IF gain: code 40 - 2 x 15 = 10.
        Step{"IFGain15dB", false, [](Tuned& t) { Spi(t.bench, 0x01, {10}); }, 3.0},
        Step{"IFGainMinus11_5dB", false, [](Tuned& t) { Spi(t.bench, 0x01, {63}); }, -23.5},
        Step{"LFPathRFAttenuation", true, [](Tuned& t) { Spi(t.bench, 0x08, {20}); }, -5.0},
        Step{"LFPathPad", true, [](Tuned& t) { t.Write({{0x8030, 0x0001}}); }, -20.0},
        Step{"LFPathPreamplifier", true, [](Tuned& t) { t.Write({{0x8030, 0x0010}}); }, 25.0},
        Step{"LFPathIgnoresTheIFAttenuator", true, [](Tuned& t) { Spi(t.bench, 0x10, {0xFFFFFFD7}); }, 0.0},
        Step{"LFPathIgnoresTheIFGain", true, [](Tuned& t) { Spi(t.bench, 0x01, {10}); }, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrontEndModel, TheDataInversionMirrorsTheBandAbout28MHz) {
  Tuned t;
  t.Fw().SetInputTones({{1.0013 * kGHz, -30.0}});
  ToneFrame f = NextToneFrame(t.Fw());
  // The mirror holds no more than the window's leakage, 40 dB below the tone.
  EXPECT_NEAR(f.DbmAt(29.3 * kMHz), -12.7, 0.02);
  EXPECT_LT(f.AmplitudeAt(26.7 * kMHz), 0.01 * f.AmplitudeAt(29.3 * kMHz));
  t.Write({{0x4040, 0x0001}});  // inversion off
  EXPECT_FALSE(t.Fw().FrontEnd().dataInversion);
  EXPECT_NEAR(t.Fw().PlaceInput(1.0013 * kGHz).adcHz, 26.7 * kMHz, 1.0);
  f = NextToneFrame(t.Fw());
  EXPECT_NEAR(f.DbmAt(26.7 * kMHz), -12.7, 0.02);
  EXPECT_LT(f.AmplitudeAt(29.3 * kMHz), 0.01 * f.AmplitudeAt(26.7 * kMHz));
}

// A test's tilt of the IF channel: dB per MHz of the signal's distance above the IF centre
// at the converter, before the data inversion, so that it stays with the signal whichever
// way the inversion turns the band; none on the LF path, which has no IF.
TEST(FrontEndModel, ATiltOfTheIFMovesEachSignalByItsDistanceFromTheIFCentre) {
  Tuned t;
  t.Fw().SetInputTones({{1.0013 * kGHz, -30.0}});  // 26.7 MHz at the converter, 29.3 MHz inverted
  t.Fw().SetIFGainTiltDbPerMHz(0.5);
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(29.3 * kMHz), -12.7 - 0.65, 0.02);
  t.Write({{0x4040, 0x0001}});  // inversion off
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(26.7 * kMHz), -12.7 - 0.65, 0.02);
  t.Fw().SetInputTones({{0.9987 * kGHz, -30.0}});  // 29.3 MHz at the converter
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(29.3 * kMHz), -12.7 + 0.65, 0.02);
  t.Fw().SetIFGainTiltDbPerMHz(0.0);
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(29.3 * kMHz), -12.7, 0.02);

  t.Fw().SetIFGainTiltDbPerMHz(0.5);
  Replay(t.bench, kLFPath);
  t.Fw().SetInputTones({{10.5 * kMHz, -30.0}});
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(10.5 * kMHz), -30.0 + 18.1, 0.01);
}

TEST(FrontEndModel, BeyondFullScaleTheFrameCarriesTheOverrangeFlag) {
  Tuned t;
  t.Fw().SetInputTones({{1.001 * kGHz, -7.4}});  // 9.9 dBm at the ADC
  EXPECT_EQ(NextToneFrame(t.Fw()).Status() & 0x0001, 0);
  t.Fw().SetInputTones({{1.001 * kGHz, -7.0}});  // 10.3 dBm
  EXPECT_EQ(NextToneFrame(t.Fw()).Status() & 0x0001, 0x0001);
}

TEST(FrontEndModel, TonesOutsideTheSecondIFAreNotInTheSamples) {
  Tuned t;
  EXPECT_TRUE(t.Fw().PlaceInput(1.02 * kGHz).passed) << "20 MHz off: IF2 120 MHz";
  const FrontEndModel::Placement far = t.Fw().PlaceInput(1.05 * kGHz);
  EXPECT_TRUE(far.decoded);
  EXPECT_FALSE(far.passed) << "50 MHz off: outside 112 to 168 MHz";
  t.Fw().SetInputTones({{1.05 * kGHz, -10.0}});
  const ToneFrame f = NextToneFrame(t.Fw());
  EXPECT_TRUE(t.Fw().Frames().PlacedTones().empty());
  EXPECT_EQ(f.AmplitudeAt(6 * kMHz), 0.0);
}

TEST(FrontEndModel, TheFirstIFFilterRejectsTheSecondMixersImage) {
  Tuned t;
  // Tuned to 1 GHz on the high first IF: LO1 5.62 GHz, LO2 4.48 GHz.  A tone 280 MHz
  // up mixes to 4.34 GHz, which the second mixer takes to 140 MHz as well: only the
  // first IF filter keeps it out.
  const double image = 1.28 * kGHz;
  const FrontEndModel::Placement placed = t.Fw().PlaceInput(image);
  EXPECT_TRUE(placed.decoded);
  EXPECT_TRUE(FrontEndModel::SecondIfPasses(std::fabs(std::fabs(image - 5.62 * kGHz) - 4.48 * kGHz)));
  EXPECT_FALSE(placed.passed);
  t.Fw().SetInputTones({{image, -10.0}});
  const ToneFrame f = NextToneFrame(t.Fw());
  EXPECT_TRUE(t.Fw().Frames().PlacedTones().empty());
  EXPECT_EQ(f.AmplitudeAt(28 * kMHz), 0.0) << "nothing at the centre";
  // Its 100 MHz pass the tuned band and what the second IF filter takes beside it.
  for (double offsetMHz : {-27.0, -20.0, 0.5, 20.0, 27.0}) {
    EXPECT_TRUE(t.Fw().PlaceInput(1 * kGHz + offsetMHz * kMHz).passed) << offsetMHz;
  }
}

// ---- the high-band module's path (a 32 GHz module, revision C) ----

struct ModuleCase {
  const char* name;
  double lo1Hz;         // the synthesizer's LO1
  std::uint16_t index;  // band index register 0x282C
  std::uint16_t lo1Path;  // 0x2828
  double toneHz;
  bool doubled;  // the module mixes at twice LO1
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class FrontEndModulePath : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(FrontEndModulePath, TheModuleMixesAtItsLO1AndTheToneLandsAt29MHz) {
  const ModuleCase& c = GetParam();
  Tuned t("bexel:B0000001,model=VYXB06A,mfc");
  // LO1 above 6.8 GHz: the VCO at half, doubled at the output; 98 MHz / 2.
  Spi(t.bench, 0x40, Adf5355Words(c.lo1Hz / 2.0, 98e6, 2, true));
  // The module's high-band select (bits 5:4 = 2), its IF into the main board, its band.
  t.Write({{0x2820, 0x0020}, {0x8034, 0x0002}, {0x282C, c.index}, {0x2828, c.lo1Path}});
  const SynthesizerDecoder::LoPlan plan = t.Fw().ProgrammedLoPlan();
  ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
  EXPECT_NEAR(plan.lo1.hz, c.lo1Hz, 10.0);
  EXPECT_TRUE(t.Fw().FrontEnd().modulePath);
  const FrontEndModel::Placement placed = t.Fw().PlaceInput(c.toneHz);
  ASSERT_TRUE(placed.passed) << placed.why;
  EXPECT_NEAR(placed.adcHz, 29 * kMHz, 10.0);

  // The main board's own path when the module's IF is not taken: LO1 once.
  t.Write({{0x4034, 0x0002}});
  EXPECT_FALSE(t.Fw().FrontEnd().modulePath);
  EXPECT_EQ(t.Fw().PlaceInput(c.toneHz).passed, !c.doubled);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, FrontEndModulePath,
    ::testing::Values(
        // 15 GHz (band 13 of the default plan, index 4): LO1 (15 + 4.62) / 2 GHz, mixed at twice.
        ModuleCase{"Band13At15GHz", 9.81 * kGHz, 4, 0, 15.001 * kGHz, true},
        // 9 GHz (band 23, words): LO1 (9 + 4.62) / 2 GHz, the x2 path bits 9:8.
        ModuleCase{"Band23At9GHz", 6.81 * kGHz, 0, 0x0303, 9.001 * kGHz, true},
        // 8 GHz (band 22, words without the x2 path): LO1 8 + 4.62 GHz, mixed at once.
        ModuleCase{"Band22At8GHz", 12.62 * kGHz, 0, 0x0030, 8.001 * kGHz, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrontEndModel, TheModulePathTakesTheModuleAttenuatorsAndPreamplifier) {
  Tuned t("bexel:B0000001,model=VYXB06A,mfc");
  Spi(t.bench, 0x40, Adf5355Words(9.81 * kGHz / 2.0, 98e6, 2, true));
  t.Write({{0x2820, 0x0020}, {0x8034, 0x0002}, {0x282C, 4}});
  t.Fw().SetInputTones({{15.001 * kGHz, -30.0}});
  auto level = [&t] { return NextToneFrame(t.Fw()).DbmAt(t.Fw().PlaceInput(15.001 * kGHz).adcHz); };
  const double reference = level();
  EXPECT_NEAR(reference, -30.0 + 17.3, 0.02);
  Spi(t.bench, 0x08, {40});
  EXPECT_NEAR(level() - reference, 0.0, 0.02) << "the main board's RF attenuator is not on this path";
  t.Write({{0x2822, 12}});
  EXPECT_NEAR(level() - reference, -12.0, 0.02) << "the module's step attenuator";
  // The 10 dB relay: the set coil's pulse (bit 0, state bit 2), released; then the reset.
  t.Write({{0x2820, 0x0025}, {0x2820, 0x0024}});
  EXPECT_TRUE(t.Fw().FrontEnd().module10dB);
  EXPECT_NEAR(level() - reference, -22.0, 0.02);
  t.Write({{0x2820, 0x002A}, {0x2820, 0x0028}});
  EXPECT_FALSE(t.Fw().FrontEnd().module10dB);
  EXPECT_NEAR(level() - reference, -12.0, 0.02);
  t.Write({{0x8030, 0x0010}});
  EXPECT_NEAR(level() - reference, -12.0, 0.02) << "the main board's preamplifier is not on this path";
  t.Write({{0xA810, 0x0008}});
  EXPECT_NEAR(level() - reference, 13.0, 0.02) << "the module's preamplifier";
}

}  // namespace
}  // namespace VYX_API::tune
