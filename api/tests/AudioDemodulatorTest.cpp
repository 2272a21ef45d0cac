// The audio demodulation chain on its own: the mixer tables it builds for a
// channel frequency, and the number of new audio samples per block after
// its filters are rebuilt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "api/consumers/AudioDemodulator.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using VYX_API::AudioDemodulator;

constexpr double kAdcRate = 112e6;
constexpr double kDecimatedRate = 8e6;

struct MixerCase {
  const char* name;
  double channelHz;
  // Expected: coarse frequency, coarse table length (0: any, checked against
  // its bound), fine frequency (NaN: no fine mixer), fine table length.
  double coarseHz;
  int coarseLength;
  double fineHz;
  int fineLength;
};

class Mixers : public ::testing::TestWithParam<MixerCase> {};

TEST_P(Mixers, TablesFollowTheChannelFrequency) {
  const MixerCase& c = GetParam();
  AudioDemodulator d;
  d.Prepare(c.channelHz, kAdcRate);
  d.BuildMixers();
  EXPECT_EQ(d.GetDecimatedRate(), kDecimatedRate);
  EXPECT_NEAR(d.GetCoarseFrequency(), c.coarseHz, 1e-6);
  if (c.coarseLength > 0) {
    EXPECT_EQ(d.GetCoarseLength(), c.coarseLength);
  } else {
    // A table of whole cycles longer than a block and bounded.
    EXPECT_GT(d.GetCoarseLength(), AudioDemodulator::kBlockLength);
    EXPECT_LE(d.GetCoarseLength(), 1120000);
  }
  if (std::isnan(c.fineHz)) {
    EXPECT_EQ(d.GetFineLength(), 0);
    EXPECT_EQ(d.GetFineFrequency(), 0.0);
  } else {
    // The fine table approximates the residual to about 1e-4 Hz.
    EXPECT_NEAR(d.GetFineFrequency(), c.fineHz, 0.01);
    if (c.fineLength > 0) {
      EXPECT_EQ(d.GetFineLength(), c.fineLength);
    } else {
      EXPECT_GT(d.GetFineLength(), AudioDemodulator::kDecimatedLength);
      EXPECT_LE(d.GetFineLength(), 1100000);
    }
  }
  // The two mixers together land on the channel (0 for negative ones), the
  // coarse one alone within a quarter hertz.
  const double f = c.channelHz > 0.0 ? c.channelHz : 0.0;
  EXPECT_NEAR(d.GetCoarseFrequency() + d.GetFineFrequency(), f, std::isnan(c.fineHz) ? 0.25 : 0.01);
}

// Coarse tables hold k whole cycles in N = round(k / r) samples, r = f / 112 MHz,
// k = round(r * 1e6); fine tables the same at 8 MHz.
const double kShifted = 112e6 * 95546.0 / 999996.0;  // coarse table of 10,701,000 + 200 Hz

INSTANTIATE_TEST_SUITE_P(
    Audio, Mixers,
    ::testing::Values(
        // Met exactly by the coarse table: no fine mixer.
        MixerCase{"Exact", 112000.0, 112000.0, 1000000, NAN, 0},
        // Half the ADC rate: two samples a cycle.
        MixerCase{"HalfRate", 56e6, 56e6, 1000000, NAN, 0},
        // Within 0.25 Hz of a coarse table: no fine mixer.
        MixerCase{"WithinQuarterHz", 112000.1, 112e6 * 1000.0 / 999999.0, 999999, NAN, 0},
        // A residual between 0.25 and 100 Hz: the coarse mixer 200 Hz up, the fine one takes it back.
        MixerCase{"SmallResidual", 10701000.0, kShifted, 999996, 10701000.0 - kShifted, 0},
        // 0 Hz and below: the 200 Hz path.
        MixerCase{"Zero", 0.0, 200.0, 1120000, -200.0, 1000000},
        MixerCase{"Negative", -5e6, 200.0, 1120000, -200.0, 1000000},
        // Just above 0 Hz: bounded tables through the same path (the coarse table
        // would otherwise have 112e6 / f entries).
        MixerCase{"JustAboveZero", 0.001, 112e6 * 2.0 / 1119994.0, 1119994, 0.001 - 112e6 * 2.0 / 1119994.0, 0},
        MixerCase{"BelowFiftySixHz", 55.0, 112e6 * 2.0 / 878431.0, 878431, 55.0 - 112e6 * 2.0 / 878431.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDemodulator, ResidualBetweenAQuarterAndOneHundredHzMovesTheCoarseMixerUp) {
  AudioDemodulator d;
  d.Prepare(10701000.0, kAdcRate);
  d.BuildMixers();
  // Without the move the fine mixer would need a table of 8e6 / |residual| entries.
  EXPECT_NEAR(d.GetCoarseFrequency(), 10701000.0 + 200.0, 60.0);
  EXPECT_NEAR(d.GetFineFrequency(), -200.0, 60.0);
  EXPECT_LE(d.GetFineLength(), 1100000);
}

TEST(AudioDemodulator, NoSampleRateBuildsNoTables) {
  AudioDemodulator d;
  d.Prepare(1e6, 0.0);
  d.BuildMixers();
  EXPECT_EQ(d.GetCoarseLength(), 0);
  EXPECT_EQ(d.GetFineLength(), 0);
}

// A demodulator reconfigured after a block has run mixes the next block
// exactly as a new one: a mode change keeps its mixer tables (the same
// channel) and starts them again from their first entry, a new channel
// builds new ones.
TEST(AudioDemodulator, AReconfiguredMixerStartsAgainLikeANewOne) {
  struct Case {
    const char* name;
    double channelHz;  // after the change
    int mode;          // after the change
  };
  const Case cases[] = {{"mode change", 10701000.0, 1}, {"new channel", 10733000.0, 0}, {"both", 20.5e6, 3}};
  DSPL::VecReal32 in(AudioDemodulator::kBlockLength);
  for (int n = 0; n < in.GetSize(); ++n) in[n] = static_cast<float>(1000.0 * std::cos(0.37 * n) + (n % 97));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDemodulator used;
    used.Prepare(10701000.0, kAdcRate);
    used.SetMode(0);
    DSPL::VecReal32 i, q;
    used.MixCoarse(in, i, q);  // the coarse table moves on by a block
    DSPL::VecCplx32 baseband(AudioDemodulator::kDecimatedLength);
    for (int n = 0; n < baseband.GetSize(); ++n) baseband[n] = {1.0f, 0.5f};
    used.MixFine(baseband);
    used.Prepare(c.channelHz, kAdcRate);
    used.SetMode(c.mode);
    AudioDemodulator fresh;
    fresh.Prepare(c.channelHz, kAdcRate);
    fresh.SetMode(c.mode);
    ASSERT_EQ(used.GetCoarseLength(), fresh.GetCoarseLength());
    ASSERT_EQ(used.GetFineLength(), fresh.GetFineLength());
    DSPL::VecReal32 usedI, usedQ, freshI, freshQ;
    used.MixCoarse(in, usedI, usedQ);
    fresh.MixCoarse(in, freshI, freshQ);
    DSPL::VecCplx32 usedFine(AudioDemodulator::kDecimatedLength), freshFine(AudioDemodulator::kDecimatedLength);
    for (int n = 0; n < usedFine.GetSize(); ++n) usedFine[n] = freshFine[n] = {1.0f, 0.5f};
    used.MixFine(usedFine);
    fresh.MixFine(freshFine);
    int differing = 0;
    for (int n = 0; n < in.GetSize(); ++n) differing += usedI[n] != freshI[n] || usedQ[n] != freshQ[n];
    for (int n = 0; n < usedFine.GetSize(); ++n) {
      differing += usedFine[n].re != freshFine[n].re || usedFine[n].im != freshFine[n].im;
    }
    EXPECT_EQ(differing, 0);
  }
}

struct FirstBlockCase {
  int mode;
  int firstBlock;
};

class FirstBlocks : public ::testing::TestWithParam<FirstBlockCase> {};

TEST_P(FirstBlocks, FirstBlockAfterARebuildIsShortThen128PerBlock) {
  const FirstBlockCase& c = GetParam();
  AudioDemodulator d;
  d.Prepare(1e6, kAdcRate);
  d.SetMode(c.mode);
  DSPL::VecCplx32 baseband(AudioDemodulator::kDecimatedLength);
  for (int i = 0; i < baseband.GetSize(); ++i) baseband[i] = {std::cos(0.01f * i), std::sin(0.01f * i)};
  DSPL::VecReal32 out;
  out.Set(7.0f, AudioDemodulator::kOutputLength);  // stale content
  EXPECT_EQ(d.ProcessBlock(baseband, out), c.firstBlock);
  ASSERT_EQ(out.GetSize(), AudioDemodulator::kOutputLength);
  for (int k = c.firstBlock; k < AudioDemodulator::kOutputLength; ++k) EXPECT_EQ(out[k], 0.0f) << "silence at " << k;
  for (int b = 0; b < 3; ++b) EXPECT_EQ(d.ProcessBlock(baseband, out), AudioDemodulator::kOutputLength);

  // A new frequency keeps the histories: still 128.  A new mode starts again.
  d.Prepare(2e6, kAdcRate);
  d.SetMode(c.mode);
  EXPECT_EQ(d.ProcessBlock(baseband, out), AudioDemodulator::kOutputLength);
  const int other = (c.mode == 2 || c.mode == 3) ? 0 : 2;
  d.SetMode(other);
  EXPECT_EQ(d.ProcessBlock(baseband, out), other == 2 ? 126 : 110);
}

INSTANTIATE_TEST_SUITE_P(Audio, FirstBlocks,
                         ::testing::Values(FirstBlockCase{0, 110}, FirstBlockCase{1, 110}, FirstBlockCase{2, 126},
                                           FirstBlockCase{3, 126}, FirstBlockCase{4, 110}, FirstBlockCase{7, 110}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(AudioDemodulator, ModeFiveRebuildsEveryTimeWithModeZerosChain) {
  AudioDemodulator d;
  d.Prepare(1e6, kAdcRate);
  d.SetMode(5);
  EXPECT_EQ(d.GetConfiguredMode(), 5);
  EXPECT_EQ(d.GetBlockLength(), AudioDemodulator::kStage2Length);
  DSPL::VecCplx32 baseband(AudioDemodulator::kDecimatedLength);
  baseband.SetZero();
  DSPL::VecReal32 out;
  EXPECT_EQ(d.ProcessBlock(baseband, out), 110);
  EXPECT_EQ(d.ProcessBlock(baseband, out), 128);
  d.SetMode(5);  // still unconfigured: rebuilt, the histories start empty
  EXPECT_EQ(d.ProcessBlock(baseband, out), 110);
}

}  // namespace
