// The emulated Orlin front end: input tones in dBm measured in the frames the instrument
// sends, after the host's set-up and tune packets (reference level 0 dBm), at the level
// the nominal gain model gives for the settings the host's gain plan chose, on PCB
// revisions 3 and 2; each gain element moving the tone by the model's decibels; the data
// inversion's mirror about 28 MHz; the filters that keep a tone out; the test's gain
// offset per band; the overrange flag beyond full scale; and the tones in ADC counts,
// placed through the decoded plan at their counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/OrlinTuneReplay.h"
#include "platform/instrument/tests/ToneFrame.h"

namespace VYX_API::tune {
namespace {

// An Orlin board of the revision after the host's set-up and its tunes up to and with
// `lastTune`, without noise or test tone.
struct OrlinTuned {
  OrlinTuned(std::uint8_t pcbRevision, const std::string& lastTune, const std::string& options = "")
      : bench("orlin:O0000001,pcb=" + std::to_string(pcbRevision) + options) {
    EXPECT_TRUE(bench.Open());
    Replay(bench, OrlinSetUp(pcbRevision).c_str());
    const OrlinTunePackets* tunes = pcbRevision > 2 ? kOrlinTunesRevision3 : kOrlinTunesRevision2;
    bool found = false;
    for (std::size_t i = 0; i < std::size(kOrlinTunesRevision3) && !found; ++i) {
      Replay(bench, tunes[i].packets);
      found = lastTune == tunes[i].name;
    }
    EXPECT_TRUE(found) << lastTune;
    FrameGenerator::SignalModel model = Fw().Frames().Model();
    model.tones.clear();
    model.noiseRms = 0.0;
    Fw().Frames().SetModel(model);
  }
  InstrumentFirmware& Fw() { return bench.Firmware(); }
  void Write(std::vector<std::pair<std::uint16_t, std::uint16_t>> items) {
    ASSERT_EQ(bench.WriteRegs(items).Status(), 0);
  }
  void SpiWord(std::uint16_t select, std::uint32_t word) { VYX_API::Spi(bench, select, word); }
  InstrumentTestBench bench;
};

// The level at the ADC of a tone after a tune and the plan at 0 dBm, with the gain the
// model gives for the settings the plan chose (dB, the sum beside each).
struct OrlinLevelCase {
  std::uint8_t pcbRevision;
  const char* tune;
  double toneHz;
  double adcHz;
  double gainDb;
};

TEST(OrlinFrontEndModel, ThePlansSettingsGiveTheModelsGainInTheSamples) {
  const OrlinLevelCase cases[] = {
      // LF path: LFPathGain -10.7 + the AD8370's 57 x 0.055744 (10.04 dB).
      {3, "10 MHz", 10.5 * kMHz, 10.5 * kMHz, -0.658540},
      // All amplifiers out, the 20 dB attenuator out: NominalPathGain -5.3 - 10 dB + IF 15 dB.
      {3, "1 GHz", 1001 * kMHz, 29 * kMHz, -0.3},
      // The low first IF: -5.3 - 10 + 10 + LowIFPathDelta 5.3.
      {3, "2.2 GHz", 2201 * kMHz, 29 * kMHz, 0.0},
      {3, "5 GHz", 4999 * kMHz, 27 * kMHz, 0.0},
      // Revision 2: LFPathGain -7.5 + the AD8370's 40 x 0.055744 (6.97 dB).
      {2, "10 MHz", 10.5 * kMHz, 10.5 * kMHz, -0.534838},
      // -8.5 - 10 + 18.
      {2, "1 GHz", 1001 * kMHz, 29 * kMHz, -0.5},
      {2, "5 GHz", 4999 * kMHz, 27 * kMHz, -0.5},
      // The low first IF of revision 2: -8.5 - 10 + 19 + LowIFPathDelta -1.3.
      {2, "3.2 GHz", 3201 * kMHz, 29 * kMHz, -0.8},
  };
  for (const OrlinLevelCase& c : cases) {
    SCOPED_TRACE(std::string("PCB revision ") + std::to_string(c.pcbRevision) + ", " + c.tune);
    OrlinTuned t(c.pcbRevision, c.tune);
    t.Fw().SetInputTones({{c.toneHz, -20.0}});
    EXPECT_NEAR(t.Fw().FrontEndGainDb(), c.gainDb, 1e-6);
    const ToneFrame f = NextToneFrame(t.Fw());
    EXPECT_NEAR(f.DbmAt(c.adcHz), -20.0 + c.gainDb, 0.01);
    EXPECT_EQ(f.Status() & 0x0001, 0) << "below full scale";
  }
}

struct OrlinStep {
  const char* name;
  std::uint8_t pcbRevision;
  const char* tune;
  std::function<void(OrlinTuned&)> apply;
  double deltaDb;
};

void PrintTo(const OrlinStep& s, std::ostream* os) { *os << s.name; }

class OrlinGainSteps : public ::testing::TestWithParam<OrlinStep> {};

TEST_P(OrlinGainSteps, EachElementMovesTheToneByTheModelsDecibels) {
  const OrlinStep& step = GetParam();
  OrlinTuned t(step.pcbRevision, step.tune);
  const bool lf = std::string(step.tune) == "10 MHz";
  const double tone = lf ? 10.5 * kMHz : 1001 * kMHz;
  const double adc = lf ? 10.5 * kMHz : 29 * kMHz;
  // Steps that add gain start from -40 dBm, below full scale after 17 dB; steps that take
  // gain away from -10 dBm, well above the rounding of the samples after 26.5 dB.
  t.Fw().SetInputTones({{tone, step.deltaDb > 0.0 ? -40.0 : -10.0}});
  const double before = NextToneFrame(t.Fw()).DbmAt(adc);
  const double gainBefore = t.Fw().FrontEndGainDb();
  step.apply(t);
  EXPECT_NEAR(t.Fw().FrontEndGainDb() - gainBefore, step.deltaDb, 1e-6);
  EXPECT_NEAR(NextToneFrame(t.Fw()).DbmAt(adc) - before, step.deltaDb, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OrlinGainSteps,
    ::testing::Values(
        // The 20 dB attenuator's field is set while it is out of the path.
        OrlinStep{"TwentyDbAttenuatorIn", 3, "1 GHz", [](OrlinTuned& t) { t.Write({{0x4030, 0x0001}}); }, -14.6},
        OrlinStep{"Preamplifier", 3, "1 GHz", [](OrlinTuned& t) { t.Write({{0x8030, 0x0008}}); }, 14.6},
        OrlinStep{"MEAmplifier", 3, "1 GHz", [](OrlinTuned& t) { t.Write({{0x8030, 0x0020}}); }, 12.4},
        OrlinStep{"TwentyDbAttenuatorInRevision2", 2, "1 GHz", [](OrlinTuned& t) { t.Write({{0x4030, 0x0001}}); },
                  -14.4},
        OrlinStep{"PreamplifierRevision2", 2, "1 GHz", [](OrlinTuned& t) { t.Write({{0x8030, 0x0008}}); }, 8.4},
        // HMC624 (select 0x2): from 10 dB to 20 dB (code trunc(-2 x 20 - 1) = -41) and to
        // 31.5 dB (-64).
        OrlinStep{"RFAttenuation20dB", 3, "1 GHz", [](OrlinTuned& t) { t.SpiWord(0x2, 0xFFFFFFD7); }, -10.0},
        OrlinStep{"RFAttenuation31_5dB", 3, "1 GHz", [](OrlinTuned& t) { t.SpiWord(0x2, 0xFFFFFFC0); }, -21.5},
        // ADL5201 (select 0x10): from 15 dB (code 10) to 20 dB (0) and to -11.5 dB (63).
        OrlinStep{"IFGain20dB", 3, "1 GHz", [](OrlinTuned& t) { t.SpiWord(0x10, 0); }, 5.0},
        OrlinStep{"IFGainMinus11_5dB", 3, "1 GHz", [](OrlinTuned& t) { t.SpiWord(0x10, 63); }, -26.5},
        // AD8370 (select 0x1), from vernier 57 in low-gain mode: the high-gain stage, then
        // vernier 28.
        OrlinStep{"LFGainHighStage", 3, "10 MHz", [](OrlinTuned& t) { t.SpiWord(0x1, 0x80 | 57); }, 17.000000},
        OrlinStep{"LFGainVernier28", 3, "10 MHz", [](OrlinTuned& t) { t.SpiWord(0x1, 28); }, -6.174336},
        // The RF path's elements leave the LF path alone.
        OrlinStep{"PreamplifierOnTheLFPath", 3, "10 MHz", [](OrlinTuned& t) { t.Write({{0x8030, 0x0008}}); }, 0.0},
        // The test's offsets: the band in use moves the tone, another band does not.
        OrlinStep{"OffsetOfBand2", 3, "1 GHz", [](OrlinTuned& t) { t.Fw().SetBandGainOffsetDb(2, 3.5); }, 3.5},
        OrlinStep{"OffsetOfBand6At1GHz", 3, "1 GHz", [](OrlinTuned& t) { t.Fw().SetBandGainOffsetDb(6, 3.5); }, 0.0},
        OrlinStep{"OffsetOfTheLFPath", 3, "10 MHz", [](OrlinTuned& t) { t.Fw().SetBandGainOffsetDb(0, -2.0); },
                  -2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrlinFrontEndModel, DataInversionMirrorsTheBandAbout28MHz) {
  // 1 GHz, LO1 above the signal: inverted by the first mixer and set right by the data
  // inversion; 5 GHz, LO1 below: neither.
  struct Case {
    const char* tune;
    double toneHz;
    double adcHz;  // with the tune's own data inversion
  };
  for (const Case& c : {Case{"1 GHz", 1001 * kMHz, 29 * kMHz}, Case{"5 GHz", 4999 * kMHz, 27 * kMHz}}) {
    SCOPED_TRACE(c.tune);
    OrlinTuned t(3, c.tune);
    t.Fw().SetInputTones({{c.toneHz, -20.0}});
    const double mirror = 56 * kMHz - c.adcHz;
    ToneFrame f = NextToneFrame(t.Fw());
    EXPECT_GT(f.AmplitudeAt(c.adcHz), 1000.0);
    EXPECT_LT(f.AmplitudeAt(mirror), 1.0);
    // The other setting of 0x40 bit 0.
    const bool inverted = t.Fw().OrlinFrontEnd().dataInversion;
    t.Write({{static_cast<std::uint16_t>(inverted ? 0x4040 : 0x8040), 0x0001}});
    f = NextToneFrame(t.Fw());
    EXPECT_GT(f.AmplitudeAt(mirror), 1000.0);
    EXPECT_LT(f.AmplitudeAt(c.adcHz), 1.0);
    EXPECT_NEAR(t.Fw().PlaceInput(c.toneHz).adcHz, mirror, 1e-3);
  }
}

struct OrlinBlockedCase {
  const char* name;
  std::function<void(OrlinTuned&)> apply;
  double toneHz;
  const char* why;
};

void PrintTo(const OrlinBlockedCase& c, std::ostream* os) { *os << c.name; }

class OrlinBlocked : public ::testing::TestWithParam<OrlinBlockedCase> {};

TEST_P(OrlinBlocked, TheToneStaysOutAndThePlacementSaysWhy) {
  const OrlinBlockedCase& c = GetParam();
  OrlinTuned t(3, "1 GHz");
  c.apply(t);
  t.Fw().SetInputTones({{c.toneHz, -20.0}});
  const FrontEndModel::Placement placed = t.Fw().PlaceInput(c.toneHz);
  EXPECT_TRUE(placed.decoded);
  EXPECT_FALSE(placed.passed);
  EXPECT_NE(placed.why.find(c.why), std::string::npos) << placed.why;
  NextToneFrame(t.Fw());
  EXPECT_TRUE(t.Fw().Frames().PlacedTones().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OrlinBlocked,
    ::testing::Values(
        OrlinBlockedCase{"WrongPreselectorBand", [](OrlinTuned& t) { t.Write({{0x4033, 0x7}, {0x8033, 0x6}}); },
                         1001 * kMHz, "preselector band 6"},
        // LO1 3.44 GHz + the first IF: the image reaches 2.44 GHz too, the preselector stops it.
        OrlinBlockedCase{"ImageOfLO1", [](OrlinTuned&) {}, 5881 * kMHz, "preselector band 2"},
        OrlinBlockedCase{"LowFirstIFSelected", [](OrlinTuned& t) { t.Write({{0x4034, 0x0004}}); }, 1001 * kMHz,
                         "first IF"},
        // 30 MHz off the centre: the second IF at 110 MHz.
        OrlinBlockedCase{"BeyondTheSecondIF", [](OrlinTuned&) {}, 1030 * kMHz, "second IF"},
        OrlinBlockedCase{"PreamplifierWithoutPower",
                         [](OrlinTuned& t) { t.Write({{0x8030, 0x0008}, {0x4030, 0x0010}}); }, 1001 * kMHz,
                         "without its power"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrlinFrontEndModel, BeyondFullScaleTheFrameCarriesTheOverrangeFlag) {
  OrlinTuned t(3, "1 GHz");
  t.Fw().SetInputTones({{1001 * kMHz, 10.0}});  // 9.7 dBm at the ADC
  EXPECT_EQ(NextToneFrame(t.Fw()).Status() & 0x0001, 0);
  t.Fw().SetInputTones({{1001 * kMHz, 10.6}});  // 10.3 dBm
  EXPECT_EQ(NextToneFrame(t.Fw()).Status() & 0x0001, 0x0001);
}

TEST(OrlinFrontEndModel, TonesInCountsGoThroughThePlanAtTheirCounts) {
  InstrumentTestBench bench("orlin:O0000001,tone=1001234567:8000");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  NextToneFrame(fw);
  EXPECT_TRUE(fw.Frames().PlacedTones().empty()) << "no plan before the host tunes";
  Replay(bench, OrlinSetUp(3).c_str());
  for (std::size_t i = 0; i < 2; ++i) Replay(bench, kOrlinTunesRevision3[i].packets);  // 10 MHz, 1 GHz
  NextToneFrame(fw);
  ASSERT_EQ(fw.Frames().PlacedTones().size(), 1u);
  EXPECT_EQ(fw.Frames().PlacedTones()[0].frequencyHz, 29234567.0)
      << "28 MHz plus the distance from the tuned centre, in whole hertz as the chips' grids give it";
  EXPECT_EQ(fw.Frames().PlacedTones()[0].amplitude, 8000.0) << "whatever the gains";
  EXPECT_EQ(fw.CentreFrequency(), 0.0) << "no scratch-pad centre on this board";
  for (std::size_t i = 2; i < 4; ++i) Replay(bench, kOrlinTunesRevision3[i].packets);  // 2.2 GHz, 5 GHz
  NextToneFrame(fw);
  EXPECT_TRUE(fw.Frames().PlacedTones().empty()) << "1,001 MHz is outside the 5 GHz plan";
}

}  // namespace
}  // namespace VYX_API::tune
