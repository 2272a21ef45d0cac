// The internal CW alignment sources of the emulated Bexel/Cazmir instrument: the routing
// fields of registers 0x30 and 0x37 that the host's calibration source routing writes put
// the 10 MHz source (-10.8 dBm) or the 112 MHz source (-11.2 dBm) on the front end's input
// in place of the RF input, and the frames carry it through the same path and gains as an
// input tone; the two internal PRBS routes put their comb there instead (its samples are
// PrbsSourcesTests' own); every other route (normal operation, the PRBS to the input path,
// a half-made route) leaves the RF input with its tones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/instrument/AlignmentSources.h"
#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {
namespace {

constexpr std::size_t kSourceSamples = FrameGenerator::SAMPLES;

// The peak amplitude (counts) of the component at hz in the next frame, through a Hann
// window (so that a tone 500 kHz away leaks nothing measurable).
double SourceAmplitudeAt(InstrumentFirmware& fw, double hz) {
  std::vector<std::uint8_t> bytes(FrameGenerator::FRAME_BYTES);
  fw.NextFrame(bytes.data());
  std::complex<double> sum = 0.0;
  double weights = 0.0;
  for (std::size_t n = 0; n < kSourceSamples; ++n) {
    const double sample = static_cast<std::int16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (kSourceSamples - 1));
    sum += w * sample * std::polar(1.0, -2.0 * M_PI * hz * n / 112e6);
    weights += w;
  }
  return 2.0 * std::abs(sum) / weights;
}

double SourceDbm(double amplitude) { return 20.0 * std::log10(amplitude / 32767.0) + 10.0; }

// Register words of the host's routes (0x30 bits 1 and 2, 0x37 bits 0, 2, 3, 6, 7, 8).
struct SourceRoute {
  const char* name;
  std::uint16_t frontEnd;   // 0x30
  std::uint16_t reference;  // 0x37
  double sourceHz;          // 0: the RF input or a PRBS comb
  bool prbs;                // an internal PRBS comb on the input
};

void PrintTo(const SourceRoute& r, std::ostream* os) { *os << r.name; }

const SourceRoute kSourceRoutes[] = {
    {"TenMHzTone", 0x0004, 0x0105, 10e6, false},
    {"HundredTwelveMHzTone", 0x0004, 0x010D, 112e6, false},
    {"NormalOperation", 0x0002, 0x0101, 0.0, false},
    {"PowerOn", 0x0000, 0x0000, 0.0, false},
    {"InternalPrbs", 0x0002, 0x0140, 0.0, true},
    {"PrbsToTheInputPath", 0x0002, 0x0040, 0.0, false},
    {"HighResolutionPrbs", 0x0002, 0x01C0, 0.0, true},
    {"SourceSelectedButDisabled", 0x0006, 0x010D, 0.0, false},
    {"SourceEnabledNotSelected", 0x0000, 0x010D, 0.0, false},
    {"TenMHzEnableClear", 0x0004, 0x0109, 0.0, false},
};

// A Bexel/Cazmir instrument on its LF path (the host's words), no noise, no built-in
// tone, an RF input tone at 10.5 MHz.
struct LFSourceBench {
  LFSourceBench() : bench("bexel:B0000001,model=VYXB03A") {
    EXPECT_TRUE(bench.Open());
    Replay(bench, kHmc833Initialize);
    Replay(bench, kInitialize);
    Replay(bench, kLFPath);
    FrameGenerator::SignalModel model = Fw().Frames().Model();
    model.tones.clear();
    model.noiseRms = 0.0;
    Fw().Frames().SetModel(model);
    Fw().SetInputTones({{10.5e6, -30.0}});
  }
  InstrumentFirmware& Fw() { return bench.Firmware(); }
  void Route(const SourceRoute& r) {
    ASSERT_EQ(bench.WriteRegs({{AlignmentSources::REG_FRONT_END, r.frontEnd},
                               {AlignmentSources::REG_REFERENCE_CONTROL, r.reference}}).Status(),
              0);
  }
  InstrumentTestBench bench;
};

class AlignmentSourceRoutes : public ::testing::TestWithParam<SourceRoute> {};

TEST_P(AlignmentSourceRoutes, TheRouteDecidesWhatReachesTheFrontEnd) {
  const SourceRoute& route = GetParam();
  LFSourceBench b;
  ASSERT_TRUE(b.Fw().FrontEnd().lfPath);
  const double gainDb = b.Fw().FrontEndGainDb();
  b.Route(route);
  EXPECT_NEAR(b.Fw().FrontEndGainDb(), gainDb, 1e-9) << "the routing fields are no gain";
  const double input = SourceAmplitudeAt(b.Fw(), 10.5e6);
  const double tenMHz = SourceAmplitudeAt(b.Fw(), 10e6);
  if (route.prbs) {
    // The comb's lines below 56 MHz reach the converter straight and clip it here.
    EXPECT_FALSE(b.Fw().Frames().InputConnected());
    EXPECT_TRUE(b.Fw().Frames().PlacedTones().empty()) << "neither the RF input nor a CW source";
    EXPECT_FALSE(b.Fw().Frames().PlacedPeriodic().re.empty());
  } else if (route.sourceHz == 0.0) {
    EXPECT_NEAR(SourceDbm(input), -30.0 + gainDb, 0.01) << "the RF input";
    EXPECT_LT(tenMHz, 0.5);
  } else {
    EXPECT_LT(input, 0.5) << "no RF input signal while a source is on the input";
    if (route.sourceHz == 10e6) {
      EXPECT_NEAR(SourceDbm(tenMHz), AlignmentSources::SOURCE_10MHZ_DBM + gainDb, 0.01);
    } else {
      EXPECT_LT(tenMHz, 0.5) << "112 MHz lies beyond the LF path";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, AlignmentSourceRoutes, ::testing::ValuesIn(kSourceRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlignmentSources, TheSourceFollowsTheGainsAndTheRFInputComesBack) {
  LFSourceBench b;
  b.Route(kSourceRoutes[0]);
  const double before = SourceDbm(SourceAmplitudeAt(b.Fw(), 10e6));
  Spi(b.bench, 0x08, {40});  // RF attenuator 10 dB
  EXPECT_NEAR(SourceDbm(SourceAmplitudeAt(b.Fw(), 10e6)) - before, -10.0, 0.02);
  b.Route(kSourceRoutes[2]);  // normal operation
  EXPECT_LT(SourceAmplitudeAt(b.Fw(), 10e6), 0.5);
  EXPECT_NEAR(SourceDbm(SourceAmplitudeAt(b.Fw(), 10.5e6)), -30.0 + b.Fw().FrontEndGainDb(), 0.01);
}

// Before any synthesizer word the 112 MHz source is placed as any input is then: at the
// digital IF plus its distance from the tuned centre; the model's own tones (the built-in
// IF test tone here) are off the input with it.
TEST(AlignmentSources, TheHundredTwelveMHzSourceLandsAtTheDigitalIFOfA112MHzCentre) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  FrameGenerator::SignalModel model = fw.Frames().Model();
  ASSERT_EQ(model.tones.size(), 1u);
  model.noiseRms = 0.0;
  fw.Frames().SetModel(model);
  const double builtInHz = model.tones[0].frequencyHz;
  WriteCentre(bench, 112e6);
  // IF attenuation 17 dB, IF gain 12 dB, RF attenuation 10 dB: well below full scale.
  Spi(bench, 0x10, {0xFFFFFFDD});
  Spi(bench, 0x01, {16});
  Spi(bench, 0x08, {40});
  ASSERT_NEAR(fw.FrontEndGainDb(), 7.3, 1e-9);
  EXPECT_NEAR(SourceAmplitudeAt(fw, builtInHz), model.tones[0].amplitude, 1.0);

  ASSERT_EQ(bench.WriteRegs({{0x30, 0x0004}, {0x37, 0x010D}}).Status(), 0);
  ASSERT_FALSE(fw.ProgrammedLoPlan().lo1.decoded);
  EXPECT_NEAR(SourceDbm(SourceAmplitudeAt(fw, model.digitalIFHz)),
              AlignmentSources::SOURCE_112MHZ_DBM + fw.FrontEndGainDb(), 0.01);
  EXPECT_LT(SourceAmplitudeAt(fw, builtInHz), 0.5);

  ASSERT_EQ(bench.WriteRegs({{0x30, 0x0002}, {0x37, 0x0101}}).Status(), 0);
  EXPECT_NEAR(SourceAmplitudeAt(fw, builtInHz), model.tones[0].amplitude, 1.0) << "the input is back";
  EXPECT_LT(SourceAmplitudeAt(fw, model.digitalIFHz), 0.5);
}

// The sources belong to the Bexel/Cazmir front end: the same words leave an Orlin
// instrument's input as it is.
TEST(AlignmentSources, AnOrlinInstrumentHasNone) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  FrameGenerator::SignalModel model = fw.Frames().Model();
  model.noiseRms = 0.0;
  fw.Frames().SetModel(model);
  // The Bexel/Cazmir routing of the 10 MHz source: on an Orlin board 0x30 bit 2 selects
  // its own noise source, unpowered here (bit 1 clear), in place of the input: the frames
  // carry neither the input's test tone nor a CW source at 10 MHz.
  ASSERT_EQ(model.tones[0].frequencyHz, AlignmentSources::SOURCE_10MHZ_HZ);
  ASSERT_EQ(bench.WriteRegs({{0x30, 0x0004}, {0x37, 0x0105}}).Status(), 0);
  EXPECT_LT(SourceAmplitudeAt(fw, AlignmentSources::SOURCE_10MHZ_HZ), 1.0);
  // Back on the input, with the 0x37 routing left: only the input's tone.
  ASSERT_EQ(bench.WriteRegs({{0x30, 0x0000}}).Status(), 0);
  EXPECT_NEAR(SourceAmplitudeAt(fw, model.tones[0].frequencyHz), model.tones[0].amplitude, 1.0);
}

}  // namespace
}  // namespace VYX_API::tune
