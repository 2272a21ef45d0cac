// The frame builder's samples against an exact oracle: tabled (whole-hertz) and rotating
// tones, alone and mixed, late in a long run; noise that depends on the tick only, with the
// chosen spread and no correlation between near samples; plain frames; and frames written
// to a buffer at an odd address.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/instrument/FrameGenerator.h"

namespace VYX_API {
namespace {

constexpr std::size_t SAMPLES = FrameGenerator::SAMPLES;
constexpr std::int64_t RATE = 112000000;

std::int16_t SampleOf(const std::vector<std::uint8_t>& frame, std::size_t n) {
  return static_cast<std::int16_t>(frame[2 * n] | (frame[2 * n + 1] << 8));
}

// A tone whose frequency is a whole number of quarter hertz, as an exact fraction.
struct ExactTone {
  std::int64_t quarterHz;  // frequency * 4
  double amplitude;
  double phaseRad;
  FrameGenerator::Tone Model() const { return {static_cast<double>(quarterHz) / 4.0, amplitude, phaseRad}; }
  // The tone at tick t, its phase reduced exactly: (f * t mod fs) / fs in integers.
  double At(std::uint64_t t) const {
    // Both factors reduced modulo the cycle (< 2^29) first, so the product fits in 64 bits.
    const std::int64_t cycle = std::int64_t{4} * RATE;
    const std::int64_t tick = static_cast<std::int64_t>(t % static_cast<std::uint64_t>(cycle));
    std::int64_t turn = (quarterHz % cycle) * tick % cycle;
    if (turn < 0) turn += cycle;
    return amplitude * std::cos(2.0 * M_PI * static_cast<double>(turn) / static_cast<double>(cycle) + phaseRad);
  }
};

// A model of the tones (none by default) and noise, without the other defaults' tone.
FrameGenerator::SignalModel ModelOf(std::vector<FrameGenerator::Tone> tones, double noiseRms) {
  FrameGenerator::SignalModel model;
  model.tones = std::move(tones);
  model.noiseRms = noiseRms;
  return model;
}

std::vector<std::uint8_t> NextFrame(FrameGenerator& g) {
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES);
  g.Next(frame.data(), 1);
  return frame;
}

struct ToneCase {
  const char* name;
  std::vector<ExactTone> tones;
  std::uint64_t period;  // of the tabled tones; 0: every tone rotates
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class FrameGeneratorTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(FrameGeneratorTones, SamplesAreTheRoundedToneSumLateInALongRun) {
  const ToneCase& c = GetParam();
  std::vector<FrameGenerator::Tone> tones;
  for (const ExactTone& t : c.tones) tones.push_back(t.Model());
  FrameGenerator g;
  g.SetModel(ModelOf(tones, 0.0));
  EXPECT_EQ(g.TonePeriod(), c.period);
  const std::uint64_t start = 3600ull * RATE + 12345;  // an hour into the count
  g.Start(start);
  for (int frame = 0; frame < 3; ++frame) {
    const auto bytes = NextFrame(g);
    for (std::size_t n = 0; n < SAMPLES; ++n) {
      double v = 0.0;
      for (const ExactTone& t : c.tones) v += t.At(start + frame * SAMPLES + n);
      // The sample is v rounded: within half a count, with room for the float tables.
      ASSERT_NEAR(SampleOf(bytes, n), v, 0.51) << "frame " << frame << " sample " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Model, FrameGeneratorTones,
    ::testing::Values(
        ToneCase{"Tabled", {{40000000, 8000.0, 0.0}}, 56},                                // 10 MHz
        ToneCase{"TabledPair", {{42000000, 6000.0, 0.3}, {-12000000, 1500.0, 1.0}}, 224}, // 10.5, -3 MHz
        ToneCase{"Rotating", {{40000001, 8000.0, 0.7}}, 0},                               // 10 MHz + 0.25 Hz
        ToneCase{"PeriodTooLong", {{4000004, 5000.0, 0.0}}, 0},                           // 1,000,001 Hz
        ToneCase{"Mixed", {{40000000, 6000.0, 0.0}, {-9382714, 3000.0, 2.0}}, 56}),       // and -2,345,678.5 Hz
    [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

TEST(FrameGenerator, TheSampleOfATickDoesNotDependOnTheRun) {
  // Default model: a tone and noise.  A run starting one frame later makes the same frame.
  FrameGenerator a, b;
  a.Start(1000000);
  b.Start(1000000 + SAMPLES);
  NextFrame(a);
  const auto fromA = NextFrame(a);
  const auto fromB = NextFrame(b);
  EXPECT_TRUE(std::equal(fromA.begin(), fromA.begin() + 2 * SAMPLES, fromB.begin()));
  EXPECT_TRUE(std::equal(fromA.begin() + 16376, fromA.end(), fromB.begin() + 16376)) << "same time stamp";
}

TEST(FrameGenerator, NoiseHasTheChosenSpreadAndNoNearCorrelation) {
  FrameGenerator g;
  g.SetModel(ModelOf({}, 1000.0));
  g.Start(987654321);
  std::vector<double> x;
  for (int frame = 0; frame < 16; ++frame) {
    const auto bytes = NextFrame(g);
    for (std::size_t n = 0; n < SAMPLES; ++n) x.push_back(SampleOf(bytes, n));
  }
  double mean = 0.0, power = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  for (double v : x) power += (v - mean) * (v - mean);
  power /= static_cast<double>(x.size());
  EXPECT_NEAR(mean, 0.0, 20.0);
  EXPECT_NEAR(std::sqrt(power), 1000.0, 20.0);
  // 130,848 samples: an uncorrelated lag has a coefficient of about 0.003.
  std::vector<std::size_t> lags;
  for (std::size_t lag = 1; lag <= 64; ++lag) lags.push_back(lag);
  for (std::size_t lag : {SAMPLES, std::size_t{8192}, std::size_t{16384}, std::size_t{65536}}) lags.push_back(lag);
  for (std::size_t lag : lags) {
    double r = 0.0;
    for (std::size_t i = 0; i + lag < x.size(); ++i) r += (x[i] - mean) * (x[i + lag] - mean);
    r /= static_cast<double>(x.size() - lag) * power;
    EXPECT_LT(std::fabs(r), 0.03) << "lag " << lag;
  }
}

TEST(FrameGenerator, PlainModelMakesZeroSamples) {
  FrameGenerator g;
  g.SetModel(ModelOf({}, 0.0));
  g.Start(5);
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES, 0xAB);
  g.Next(frame.data(), 1);
  for (std::size_t n = 0; n < SAMPLES; ++n) ASSERT_EQ(SampleOf(frame, n), 0) << n;
  EXPECT_EQ(frame[16374] & 0x02, 0) << "no overrange";
}

TEST(FrameGenerator, FrameAtAnOddAddressCarriesTheSameBytes) {
  FrameGenerator a, b;
  a.Start(777);
  b.Start(777);
  std::vector<std::uint8_t> aligned(FrameGenerator::FRAME_BYTES);
  std::vector<std::uint8_t> odd(FrameGenerator::FRAME_BYTES + 1);
  a.Next(aligned.data(), 9);
  b.Next(odd.data() + 1, 9);
  EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), odd.begin() + 1));
}

}  // namespace
}  // namespace VYX_API
