// The emulated Orlin front end: input tones in dBm measured in the frames the instrument
// sends, after the host's set-up and tune packets (reference level 0 dBm), at the level
// the nominal gain model gives for the settings the host's gain plan chose, on PCB
// revisions 3 and 2; each gain element moving the tone by the model's decibels; the data
// inversion's mirror about 28 MHz; the filters that keep a tone out; the test's gain
// offset per band; the overrange flag beyond full scale; and the tones in ADC counts,
// placed through the decoded plan at their counts.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/instrument/LittleEndian.h"
#include "platform/instrument/OrlinIFChannel.h"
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

// ---- the IF channel: its tilt and the internal noise source

// The tilt of a first IF tilts tones 15 MHz either side of the centre apart by 30 MHz of
// it, the lower-first-IF tone up when LO1 lies above the signal (1 GHz) and the upper one
// when it lies below (5 GHz); the other first IF's tilt and the LF path stay untouched.
TEST(OrlinIFChannel, TheTunedFirstIFsTiltTiltsEveryToneAndTheOtherOnesNone) {
  struct Case {
    const char* tune;
    double centreHz;
    bool firstIFHigh;
    double upperMinusLowerDb;  // with 0.025 dB/MHz on the tuned first IF
  };
  for (const Case& c : {Case{"1 GHz", 1000 * kMHz, true, -0.75}, Case{"5 GHz", 5000 * kMHz, false, 0.75},
                        Case{"10 MHz", 10 * kMHz, true, 0.0}}) {
    SCOPED_TRACE(c.tune);
    OrlinTuned t(3, c.tune);
    const double lowHz = c.centreHz - (c.centreHz > 100 * kMHz ? 15 : 5) * kMHz;
    const double highHz = c.centreHz + (c.centreHz > 100 * kMHz ? 15 : 5) * kMHz;
    t.Fw().SetInputTones({{lowHz, -20.0}, {highHz, -20.0}});
    auto levels = [&] {
      const ToneFrame f = NextToneFrame(t.Fw());
      return std::pair<double, double>{f.DbmAt(t.Fw().PlaceInput(lowHz).adcHz), f.DbmAt(t.Fw().PlaceInput(highHz).adcHz)};
    };
    const auto flat = levels();
    t.Fw().SetOrlinIFTiltDbPerMHz(!c.firstIFHigh, 0.4);
    const auto other = levels();
    EXPECT_NEAR(other.first, flat.first, 0.02) << "the other first IF's tilt";
    EXPECT_NEAR(other.second, flat.second, 0.02);
    t.Fw().SetOrlinIFTiltDbPerMHz(c.firstIFHigh, 0.025);
    const auto tilted = levels();
    EXPECT_NEAR((tilted.second - tilted.first) - (flat.second - flat.first), c.upperMinusLowerDb, 0.02);
  }
}

// The source select alone takes the input's tones away; with the enable the frames carry
// the source's noise at -125 dBm/Hz through the front end's gain over the 56 MHz of the
// converter; without the select the tones are back and the noise gone.
TEST(OrlinIFChannel, TheNoiseSourceTakesTheInputsPlaceAtItsLevel) {
  OrlinTuned t(3, "1 GHz");
  t.Fw().SetInputTones({{1001 * kMHz, -20.0}});
  auto rmsCounts = [&] {
    double sum = 0.0;
    constexpr int frames = 4;
    for (int i = 0; i < frames; ++i) {
      const ToneFrame f = NextToneFrame(t.Fw());
      for (std::size_t n = 0; n < FrameGenerator::SAMPLES; ++n) sum += f.Sample(n) * f.Sample(n);
    }
    return std::sqrt(sum / (frames * FrameGenerator::SAMPLES));
  };
  const double toneRms = rmsCounts();
  EXPECT_GT(toneRms, 500.0);
  t.Write({{0x8030, 0x0004}});  // select
  EXPECT_LT(rmsCounts(), 0.5) << "neither the tone nor, unpowered, the source";
  t.Write({{0x8030, 0x0002}});  // enable
  const double dbm = -125.0 + 10.0 * std::log10(56e6) + t.Fw().FrontEndGainDb();
  const double expected = std::sqrt(std::pow(10.0, dbm / 10.0) * 1e-3 * 50.0) * 32767.0;
  EXPECT_NEAR(20.0 * std::log10(rmsCounts() / expected), 0.0, 0.1);
  t.Write({{0x4030, 0x0004}});  // back to the RF input, the source still powered
  EXPECT_NEAR(rmsCounts(), toneRms, 0.01 * toneRms);
  EXPECT_TRUE(t.Fw().Frames().PlacedNoise().empty());
}

// Response, drift and tilt of the tuned first IF shape the source's noise over the
// converter band, each at its first IF: at 1 GHz LO1 lies above the signal and the data
// inversion sets the band right, so a first IF above the filter centre lands below the
// centre's converter frequency.  Measured as the shaping filter's own response.
TEST(OrlinIFChannel, ResponseDriftAndTiltShapeTheNoiseAtTheirFirstIF) {
  OrlinTuned t(3, "1 GHz");
  t.Write({{0x8030, 0x0006}});
  NextToneFrame(t.Fw());
  ASSERT_EQ(t.Fw().Frames().PlacedNoise().size(), 1u) << "a flat noise needs no filter";
  const double flatTap = t.Fw().Frames().PlacedNoise()[0];
  const std::vector<OrlinIFChannel::ResponsePoint> response = {{-20 * kMHz, 1.0}, {20 * kMHz, -1.0}};
  const std::vector<OrlinIFChannel::ResponsePoint> drift = {{-25 * kMHz, 0.4}, {0.0, 0.0}, {25 * kMHz, 0.4}};
  t.Fw().SetOrlinNoiseResponse(true, response);
  t.Fw().SetOrlinNoiseDrift(true, drift);
  t.Fw().SetOrlinIFTiltDbPerMHz(true, 0.01);
  t.Fw().SetOrlinNoiseDrift(false, {{0.0, 3.0}});  // the other first IF's
  NextToneFrame(t.Fw());
  const std::vector<float>& taps = t.Fw().Frames().PlacedNoise();
  ASSERT_EQ(taps.size(), OrlinIFChannel::NOISE_TAPS);
  // The filter centre's first IF (2.44 GHz below LO1) at the converter.
  const double centreAdcHz = t.Fw().PlaceInput(t.Fw().OrlinLoPlan().lo1.hz - 2.44e9).adcHz;
  auto expectedDb = [&](double if1OffsetHz) {
    auto at = [&](const std::vector<OrlinIFChannel::ResponsePoint>& p) {
      if (if1OffsetHz <= p.front().if1OffsetHz) return p.front().dB;
      for (std::size_t i = 1; i < p.size(); ++i) {
        if (if1OffsetHz <= p[i].if1OffsetHz) {
          return p[i - 1].dB + (p[i].dB - p[i - 1].dB) * (if1OffsetHz - p[i - 1].if1OffsetHz) /
                                    (p[i].if1OffsetHz - p[i - 1].if1OffsetHz);
        }
      }
      return p.back().dB;
    };
    return at(response) + at(drift) + 0.01 * if1OffsetHz / kMHz;
  };
  for (double adcHz = 4 * kMHz; adcHz <= 52 * kMHz; adcHz += 2 * kMHz) {
    std::complex<double> h = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k) h += double(taps[k]) * std::polar(1.0, -2.0 * M_PI * adcHz * k / 112e6);
    EXPECT_NEAR(20.0 * std::log10(std::abs(h) / flatTap), expectedDb(centreAdcHz - adcHz), 0.05)
        << adcHz / kMHz << " MHz at the converter";
  }
}

// Block 6 as the emulator writes it for its tilt: the stored form's header, a row per first
// IF (high first) around its centre with LO1 above the signal, so that the level at +x
// from the centre is the tilt at a first IF x below the filter's centre.
TEST(OrlinIFChannel, TheTiltBlockDescribesBothFirstIFsTilts) {
  OrlinTuned t(3, "1 GHz");
  t.Fw().SetOrlinIFTiltDbPerMHz(true, 0.025);
  t.Fw().SetOrlinIFTiltDbPerMHz(false, -0.01);
  t.Fw().WriteOrlinIFTiltBlock();
  const std::vector<std::uint8_t> b = t.Fw().Blocks().Contents(6);
  ASSERT_EQ(b.size(), 20u + 2 * 40 + 2 * 501 * 4);
  auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(LittleEndian::Get32(b.data() + at)); };
  auto f64 = [&](std::size_t at) {
    const std::uint64_t bits = LittleEndian::Get64(b.data() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  auto f32 = [&](std::size_t row, std::size_t k) {
    const std::uint32_t bits = LittleEndian::Get32(b.data() + 100 + (row * 501 + k) * 4);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  EXPECT_EQ(i32(0), 1);
  EXPECT_EQ(i32(4), 2);
  EXPECT_EQ(i32(8), 501);
  EXPECT_EQ(i32(12), 20);
  EXPECT_EQ(i32(16), 100);
  struct Row {
    double centreHz;
    double edgeDb;  // at the first value, 20 MHz below the centre
  };
  const Row rows[2] = {{1e9, 0.5}, {5e9, -0.2}};
  for (std::size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const std::size_t p = 20 + 40 * r;
    EXPECT_EQ(f64(p), rows[r].centreHz);
    EXPECT_EQ(f64(p + 8), rows[r].centreHz - 20e6);
    EXPECT_EQ(f64(p + 16), 80e3);
    EXPECT_EQ(f64(p + 24), 0.0);
    EXPECT_EQ(b[p + 32], 1) << "LO1 above the signal";
    EXPECT_NEAR(f32(r, 0), rows[r].edgeDb, 1e-6);
    EXPECT_NEAR(f32(r, 250), 0.0, 1e-6);
    EXPECT_NEAR(f32(r, 500), -rows[r].edgeDb, 1e-6);
  }
}

}  // namespace
}  // namespace VYX_API::tune

namespace VYX_API::tune {
namespace {

// ---- the faults the host's self tests find

// With both amplifiers in, 10 dB of RF attenuation and 15 dB of IF gain: the element gains
// replace the revision's constants, and each stuck element no longer counts its setting.
TEST(OrlinSelfTestFaults, ElementGainsAndStuckElementsMoveTheGain) {
  OrlinTuned t(3, "1 GHz");
  t.Write({{0x8030, 0x0078}});      // preamplifier and ME amplifier in and powered
  t.SpiWord(0x0002, 63 - 20);       // RF attenuator 10 dB
  t.SpiWord(0x0010, 10);            // IF gain 15 dB
  const double nominal = t.Fw().FrontEndGainDb();
  OrlinFrontEndModel::LevelConstants levels = OrlinFrontEndModel::LevelConstantsOf(3);
  levels.preampGain = 17.0;
  t.Fw().SetOrlinLevelConstants(levels);
  const double healthy = t.Fw().FrontEndGainDb();
  EXPECT_NEAR(healthy - nominal, 17.0 - 14.6, 1e-9);

  using E = OrlinFrontEndModel::Element;
  struct Case {
    E element;
    double lostDb;  // what the element's setting contributed
  };
  for (const Case& c : {Case{E::Preamp, 17.0}, Case{E::MEAmp, 12.4}, Case{E::RFAttenuator, -10.0},
                        Case{E::IFGain, 15.0}}) {
    t.Fw().SetOrlinElementStuck(c.element, true);
    EXPECT_NEAR(healthy - t.Fw().FrontEndGainDb(), c.lostDb, 1e-9) << static_cast<int>(c.element);
    t.Fw().SetOrlinElementStuck(c.element, false);
  }
  t.Fw().SetOrlinElementStuck(E::Preamp, true);
  const OrlinFrontEndModel::Settings stuck = t.Fw().OrlinFrontEnd();
  EXPECT_FALSE(stuck.preampIn || stuck.preampPowered) << "out of the path, passing the signal";
  EXPECT_TRUE(stuck.meAmpIn);
}

// The noise source reaches the LF path flat through its gain (an LF gain stuck at 0 dB
// takes the step away); dead, it sends nothing on either path.
TEST(OrlinSelfTestFaults, TheNoiseSourceOnTheLFPathAndDead) {
  OrlinTuned t(3, "10 MHz");
  t.Write({{0x8030, 0x0006}});  // select and enable
  ASSERT_TRUE(t.Fw().OrlinFrontEnd().lfPath);
  const ToneFrame f = NextToneFrame(t.Fw());
  ASSERT_EQ(t.Fw().Frames().PlacedNoise().size(), 1u) << "flat";
  double sum = 0.0;
  for (std::size_t n = 0; n < FrameGenerator::SAMPLES; ++n) sum += f.Sample(n) * f.Sample(n);
  const double dbm = -125.0 + 10.0 * std::log10(56e6) + t.Fw().FrontEndGainDb();
  const double expected = std::sqrt(std::pow(10.0, dbm / 10.0) * 1e-3 * 50.0) * 32767.0;
  EXPECT_NEAR(20.0 * std::log10(std::sqrt(sum / FrameGenerator::SAMPLES) / expected), 0.0, 0.2);

  const double lfGainDb = t.Fw().OrlinFrontEnd().lfGainDb;
  const double gainDb = t.Fw().FrontEndGainDb();
  t.Fw().SetOrlinElementStuck(OrlinFrontEndModel::Element::LFGain, true);
  EXPECT_NEAR(gainDb - t.Fw().FrontEndGainDb(), lfGainDb, 1e-9);

  t.Fw().SetOrlinNoiseSourceDead(true);
  NextToneFrame(t.Fw());
  EXPECT_TRUE(t.Fw().Frames().PlacedNoise().empty());
  t.Fw().SetOrlinNoiseSourceDead(false);
  NextToneFrame(t.Fw());
  EXPECT_EQ(t.Fw().Frames().PlacedNoise().size(), 1u);
}

// A lock fault clears its synthesizer's bit of 0x16 while the synthesizer is programmed
// above its frequency, and only then; NaN ends it.
TEST(OrlinSelfTestFaults, ALockFaultFollowsTheProgrammedFrequency) {
  OrlinTuned t(3, "5 GHz");
  const OrlinSynthesizerDecoder::LoPlan plan = t.Fw().OrlinLoPlan();
  ASSERT_TRUE(plan.lo1.decoded && plan.lo2.decoded);
  const std::uint16_t locked = t.bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS);
  ASSERT_EQ(locked & 0x0006, 0x0006);
  struct Case {
    std::uint16_t bit;
    double aboveHz;
    std::uint16_t reads;
  };
  const Case cases[] = {{0x0002, plan.lo1.hz - 1e6, static_cast<std::uint16_t>(locked & ~0x0002)},
                        {0x0002, plan.lo1.hz + 1e6, locked},
                        {0x0004, plan.lo2.hz - 1e6, static_cast<std::uint16_t>(locked & ~0x0004)},
                        {0x0004, std::nan(""), locked}};
  for (const Case& c : cases) {
    t.Fw().SetOrlinLockFaultAbove(c.bit, c.aboveHz);
    EXPECT_EQ(t.bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS), c.reads) << c.bit << " above " << c.aboveHz;
    t.Fw().SetOrlinLockFaultAbove(c.bit, std::nan(""));
  }
}

// The LT2261's test pattern 5 (register 4 bits 5:3, chip select 0x200) puts its
// checkerboard on the frames of an Orlin instrument; the data line fault flips its bits;
// pattern 0 brings the converter's data back.
TEST(OrlinSelfTestFaults, TheConvertersCheckerboardOnOrlinFrames) {
  OrlinTuned t(3, "1 GHz");
  auto first = [&](std::size_t n) {
    const ToneFrame f = NextToneFrame(t.Fw());
    return std::pair<std::uint16_t, std::uint16_t>{static_cast<std::uint16_t>(f.Sample(n)),
                                                    static_cast<std::uint16_t>(f.Sample(n + 1))};
  };
  t.SpiWord(0x0200, (4u << 8) | (5u << 3));
  EXPECT_EQ(t.Fw().SmallChips().IfAdcTestPattern(), 5u);
  EXPECT_EQ(first(0), (std::pair<std::uint16_t, std::uint16_t>{0xAAA8, 0x5554}));
  EXPECT_EQ(first(8176), (std::pair<std::uint16_t, std::uint16_t>{0xAAA8, 0x5554}));
  t.Fw().SetTestPatternFlip(0x0100);
  EXPECT_EQ(first(0), (std::pair<std::uint16_t, std::uint16_t>{0xABA8, 0x5454}));
  t.Fw().SetTestPatternFlip(0);
  t.SpiWord(0x0200, 4u << 8);
  EXPECT_EQ(t.Fw().Frames().GetTestData(), FrameGenerator::TestData::Checkerboard) << "until the next frame";
  NextToneFrame(t.Fw());
  EXPECT_EQ(t.Fw().Frames().GetTestData(), FrameGenerator::TestData::None);
}

}  // namespace
}  // namespace VYX_API::tune
