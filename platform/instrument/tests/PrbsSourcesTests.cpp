// The internal PRBS sources of the emulated Bexel/Cazmir instrument: the routing fields of
// registers 0x30 and 0x37 that the host's calibration source routing writes put the PRBS
// comb or the high-resolution comb on the front end's input in place of the RF input (and
// every other route leaves the RF input); the combs hold the lines of the series'
// references with their levels and phases; the front end places every line at its ADC
// frequency, level and phase (mirrored where the path mirrors), tilted with the IF; and
// the frames carry the lines so that whole periods of a capture show each one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/instrument/PrbsSources.h"
#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {
namespace {

using Comb = PrbsSources::Comb;

constexpr double kCombSampleRate = 112e6;
constexpr std::size_t kCombPeriods = 64;

struct CombRoute {
  const char* name;
  std::uint16_t frontEnd;   // 0x30
  std::uint16_t reference;  // 0x37
  std::optional<Comb> comb;
  bool rfInput;  // the RF input's signals in the samples
};

void PrintTo(const CombRoute& r, std::ostream* os) { *os << r.name; }

// The host's routes (types 3, 4, 5 and normal operation) and half-made ones.
const CombRoute kCombRoutes[] = {
    {"InternalPrbs", 0x0002, 0x0140, Comb::Channel, false},
    {"HighResolutionPrbs", 0x0002, 0x01C0, Comb::HighResolution, false},
    {"PrbsToTheInputPath", 0x0002, 0x0040, std::nullopt, true},
    {"PrbsHeldInReset", 0x0002, 0x0141, std::nullopt, true},
    {"PrbsNotEnabled", 0x0002, 0x0100, std::nullopt, true},
    {"CwSourceSelectedBeside", 0x0004, 0x0140, std::nullopt, true},
    {"TenMHzTone", 0x0004, 0x0105, std::nullopt, false},
    {"NormalOperation", 0x0002, 0x0101, std::nullopt, true},
    {"PowerOn", 0x0000, 0x0000, std::nullopt, true},
};

// A Bexel/Cazmir instrument before any synthesizer word (its input placed at the digital
// IF plus the distance from the 43 MHz centre), no noise, RF attenuation 20 dB, IF
// attenuation 17 dB, IF gain 12 dB (-2.7 dB), an RF input tone at 45 MHz.
struct CombBench {
  CombBench() : bench("bexel:B0000001,model=VYXB03A") {
    EXPECT_TRUE(bench.Open());
    FrameGenerator::SignalModel model = Fw().Frames().Model();
    model.noiseRms = 0.0;
    Fw().Frames().SetModel(model);
    WriteCentre(bench, 43e6);
    Spi(bench, 0x10, {0xFFFFFFDD});
    Spi(bench, 0x01, {16});
    Spi(bench, 0x08, {80});
    Fw().SetInputTones({{45e6, -30.0}});
  }
  InstrumentFirmware& Fw() { return bench.Firmware(); }
  void Route(std::uint16_t frontEnd, std::uint16_t reference) {
    ASSERT_EQ(bench.WriteRegs({{PrbsSources::REG_FRONT_END, frontEnd}, {PrbsSources::REG_REFERENCE_CONTROL, reference}})
                  .Status(),
              0);
  }
  // The next n samples of the stream and the tick of the first.
  std::vector<double> Samples(std::size_t n, std::uint64_t& firstTick) {
    firstTick = Fw().Frames().RunStartTick() + Fw().Frames().FramesThisRun() * FrameGenerator::SAMPLES;
    std::vector<double> x;
    std::vector<std::uint8_t> bytes(FrameGenerator::FRAME_BYTES);
    while (x.size() < n) {
      Fw().NextFrame(bytes.data());
      for (std::size_t k = 0; k < FrameGenerator::SAMPLES && x.size() < n; ++k)
        x.push_back(static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    }
    return x;
  }
  InstrumentTestBench bench;
};

// The complex amplitude (counts, peak) of the component at hz in x, its phase referred to
// the first sample.
std::complex<double> ComponentAt(const std::vector<double>& x, double hz) {
  std::complex<double> sum = 0.0;
  const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * hz / kCombSampleRate);
  std::complex<double> turn = 1.0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    if (n % 1024 == 0) turn = std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(n) / kCombSampleRate);
    sum += x[n] * turn;
    turn *= step;
  }
  return 2.0 * sum / static_cast<double>(x.size());
}

class PrbsSourceRoutes : public ::testing::TestWithParam<CombRoute> {};

TEST_P(PrbsSourceRoutes, TheRouteDecidesWhatReachesTheFrontEnd) {
  const CombRoute& route = GetParam();
  CombBench b;
  b.Route(route.frontEnd, route.reference);
  EXPECT_EQ(PrbsSources::Routed(b.Fw().Registers()), route.comb);
  std::uint64_t tick = 0;
  const std::vector<double> x = b.Samples(FrameGenerator::SAMPLES, tick);
  const FrameGenerator& frames = b.Fw().Frames();
  if (route.comb) {
    EXPECT_FALSE(frames.InputConnected());
    EXPECT_TRUE(frames.PlacedTones().empty()) << "no RF input signal while a comb is on the input";
    EXPECT_EQ(frames.PlacedPeriodic().re.size(), PrbsSources::PeriodSamples(*route.comb));
  } else {
    EXPECT_TRUE(frames.PlacedPeriodic().re.empty());
  }
  // The RF input tone lands at 30 MHz (an alignment tone takes the input as well, 10 MHz
  // lying beyond the IF about 43 MHz).
  EXPECT_EQ(frames.InputConnected(), route.rfInput);
  EXPECT_EQ(frames.PlacedTones().size() == 1 && frames.PlacedTones()[0].frequencyHz == 30e6, route.rfInput);
}

INSTANTIATE_TEST_SUITE_P(Routes, PrbsSourceRoutes, ::testing::ValuesIn(kCombRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrbsSources, TheCombsHoldTheLinesOfTheReferences) {
  const std::vector<PrbsSources::Line>& channel = PrbsSources::Lines(Comb::Channel);
  ASSERT_EQ(channel.size(), 915u);
  const double s = PrbsSources::SpacingHz(Comb::Channel);
  EXPECT_DOUBLE_EQ(s, 112e6 / 2047);
  EXPECT_EQ(channel.front().number, 329);
  EXPECT_EQ(channel[457].number, 786);
  EXPECT_EQ(channel.back().number, 1243);
  EXPECT_GE(786 * s, 43e6) << "line 786 is the first at or above 43 MHz";
  EXPECT_LT(785 * s, 43e6);
  EXPECT_EQ(channel[457].levelDbm, PrbsSources::CHANNEL_CENTRE_DBM);
  // The reference's levels about its centre entry, and its phases.
  const double centreLevel = -5.529187580866784 + (-11.450469615818015 + 5.529187580866784) * 457.0 / 914.0;
  EXPECT_NEAR(channel.front().levelDbm, -48.0 + (-5.529187580866784 - centreLevel), 1e-12);
  EXPECT_NEAR(channel.back().levelDbm, -48.0 + (-11.450469615818015 - centreLevel), 1e-12);
  EXPECT_EQ(channel.front().phaseRad, 4.421360473030785);
  EXPECT_EQ(channel.back().phaseRad, 9.56366109007097);
  EXPECT_NEAR(channel[100].phaseRad, 4.421360473030785 + (9.56366109007097 - 4.421360473030785) * 100.0 / 914.0, 1e-12);

  const std::vector<PrbsSources::Line>& hiRes = PrbsSources::Lines(Comb::HighResolution);
  ASSERT_EQ(hiRes.size(), 879u);
  EXPECT_DOUBLE_EQ(PrbsSources::SpacingHz(Comb::HighResolution), 56e6 / 16383);
  EXPECT_EQ(hiRes.front().number, 6288);
  EXPECT_EQ(hiRes.back().number, 7166);
  EXPECT_NEAR(PrbsSources::HIRES_BELOW_REFERENCE_DB, 17.28, 0.001);
  EXPECT_NEAR(hiRes.front().levelDbm, -50.38076424314043 - PrbsSources::HIRES_BELOW_REFERENCE_DB, 1e-12);
  EXPECT_NEAR(hiRes.back().levelDbm, -51.092879884838574 - PrbsSources::HIRES_BELOW_REFERENCE_DB, 1e-12);
  EXPECT_EQ(hiRes.front().phaseRad, 1.1212068900663767);
  EXPECT_EQ(hiRes.back().phaseRad, 0.4012732267488285);
}

struct PlaceCase {
  const char* name;
  Comb comb;
  bool lfPath, dataInversion;
  double tiltDbPerMHz;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PrbsSourcePlacement : public ::testing::TestWithParam<PlaceCase> {};

// The period's transform holds each line at its bin: the comb's amplitude and phase, the
// phase negated where the path mirrors the band.
TEST_P(PrbsSourcePlacement, EveryPassedLineLandsWithItsLevelAndPhase) {
  const PlaceCase& c = GetParam();
  FrontEndModel::Settings settings;
  settings.lfPath = c.lfPath;
  settings.dataInversion = c.dataInversion;
  const SynthesizerDecoder::LoPlan undecoded{};  // the RF path falls back on the tuned centre
  const double centre = c.comb == Comb::Channel ? 43e6 : 23e6;
  const double gainDb = -20.0;
  PrbsSources sources;
  const FrameGenerator::PeriodicSignal& signal =
      sources.Place(c.comb, settings, undecoded, gainDb, c.tiltDbPerMHz, centre, 28e6);
  const std::size_t period = PrbsSources::PeriodSamples(c.comb);
  ASSERT_EQ(signal.re.size(), period);
  ASSERT_EQ(signal.im.size(), period);
  const double s = PrbsSources::SpacingHz(c.comb);
  int checked = 0;
  for (const PrbsSources::Line& line : PrbsSources::Lines(c.comb)) {
    const double rf = static_cast<double>(line.number) * s;
    double adc = c.lfPath ? rf : 28e6 + rf - centre;
    if (c.lfPath && c.dataInversion) adc = 56e6 - rf;
    if (!(adc > 0.0 && adc < 56e6)) continue;
    const double bins = (adc - signal.carrierHz) / s;
    const long long k = ((std::llround(bins) % static_cast<long long>(period)) + period) % period;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < period; ++n) {
      sum += std::complex<double>(signal.re[n], signal.im[n]) *
             std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) * static_cast<double>(n) / period);
    }
    sum /= static_cast<double>(period);
    const double tilt = c.lfPath ? 0.0 : c.tiltDbPerMHz * (adc - 28e6) / 1e6;
    const double want = FrontEndModel::CountsOfDbm(line.levelDbm + gainDb + tilt);
    ASSERT_NEAR(std::abs(sum), want, want * 1e-4) << "line " << line.number;
    const double phase = c.lfPath && c.dataInversion ? -line.phaseRad : line.phaseRad;
    ASSERT_NEAR(std::remainder(std::arg(sum) - phase, 2.0 * M_PI), 0.0, 1e-4) << "line " << line.number;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PrbsSourcePlacement,
    ::testing::Values(PlaceCase{"ChannelAtTheDigitalIF", Comb::Channel, false, false, 0.0},
                      PlaceCase{"ChannelTiltedWithTheIF", Comb::Channel, false, false, 0.04},
                      PlaceCase{"ChannelOnTheLFPath", Comb::Channel, true, false, 0.04},
                      PlaceCase{"ChannelMirroredOnTheLFPath", Comb::Channel, true, true, 0.0},
                      PlaceCase{"HighResolutionAtTheDigitalIF", Comb::HighResolution, false, false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole periods of the stream: every other line of the comb cancels at a line's frequency
// (the lines' images, at negative frequencies, leak a little: 64 periods keep that below
// 0.02 dB), so each shows its amplitude, and the lines keep their phases to each other
// (the time of the first sample turning each by its frequency).
TEST(PrbsSources, TheFramesCarryTheCombInWholePeriods) {
  CombBench b;
  b.Route(0x0002, 0x0140);
  const double gainDb = b.Fw().FrontEndGainDb();
  ASSERT_NEAR(gainDb, -2.7, 1e-9);
  std::uint64_t tick = 0;
  const std::vector<double> x = b.Samples(kCombPeriods * 2047, tick);
  const double s = PrbsSources::SpacingHz(Comb::Channel);
  const std::vector<PrbsSources::Line>& lines = PrbsSources::Lines(Comb::Channel);
  const PrbsSources::Line& centre = lines[457];
  const auto adcOf = [&](const PrbsSources::Line& l) { return 28e6 + l.number * s - 43e6; };
  const std::complex<double> c = ComponentAt(x, adcOf(centre));
  EXPECT_NEAR(20.0 * std::log10(std::abs(c) / 32767.0) + 10.0, centre.levelDbm + gainDb, 0.05);
  for (const std::size_t i : {0u, 200u, 700u, 914u}) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const std::complex<double> v = ComponentAt(x, adcOf(lines[i]));
    EXPECT_NEAR(20.0 * std::log10(std::abs(v) / 32767.0) + 10.0, lines[i].levelDbm + gainDb, 0.05);
    // Phase at tick t: the line's phase plus 2 pi f t / fs.
    const double turn = 2.0 * M_PI * std::fmod((adcOf(lines[i]) - adcOf(centre)) * static_cast<double>(tick % 2047) /
                                                   kCombSampleRate,
                                               1.0);
    const double want = lines[i].phaseRad - centre.phaseRad + turn;
    EXPECT_NEAR(std::remainder(std::arg(v / c) - want, 2.0 * M_PI), 0.0, 0.01);
  }
  // With normal operation the RF input tone is back and the comb gone (what is left at the
  // centre line is the tone's leakage from 2 MHz away).
  b.Route(0x0002, 0x0101);
  const std::vector<double> y = b.Samples(kCombPeriods * 2047, tick);
  EXPECT_NEAR(20.0 * std::log10(std::abs(ComponentAt(y, 30e6)) / 32767.0) + 10.0, -30.0 + gainDb, 0.05);
  EXPECT_LT(std::abs(ComponentAt(y, adcOf(centre))), 0.5);
}

}  // namespace
}  // namespace VYX_API::tune
