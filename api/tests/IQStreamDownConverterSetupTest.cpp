// Set-up of the IQ stream down-converter: bandwidth to decimation, the
// filter plan and delays per decimation, the half-band tables, the mixers'
// rational approximation and worked set-ups, and the refused set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DownConverterTestBench.h"
#include "api/consumers/HalfBandTable.h"
#include "api/consumers/IQStreamDownConverter.h"
#include "api/consumers/MixerTable.h"

namespace vyx_test {
namespace {

using VYX_API::HalfBandTable;
using VYX_API::IQStreamDownConverter;
using VYX_API::MixerTable;

TEST(IQStreamDownConverterSetup, EveryDecimationServesItsBucket) {
  IQStreamDownConverter c;
  for (int d = 8192; d >= 2; d /= 2) {
    SCOPED_TRACE(d);
    const double bucket = 9765.625 * 8192.0 / d;
    c.SetParameters(28e6, kAdcRate, bucket, 1.0, kBlock);
    EXPECT_EQ(c.GetDecimation(), d);
    EXPECT_EQ(c.GetBandwidthBucket(), bucket);
    EXPECT_EQ(c.GetReportedBandwidth(), bucket);
    EXPECT_EQ(c.GetOutputSampleRate(), kAdcRate / d);
    EXPECT_DOUBLE_EQ(c.GetOutputSampleRate(), 1.4 * bucket);
    EXPECT_EQ(c.GetOutputBlockSize(), kBlock / d);
    // Just above the bucket needs the next smaller decimation.
    c.SetParameters(28e6, kAdcRate, bucket + 0.5, 1.0, kBlock);
    EXPECT_EQ(c.GetDecimation(), d > 2 ? d / 2 : 2);
  }
}

TEST(IQStreamDownConverterSetup, BandwidthEdgeCases) {
  struct Case {
    double requested, reported;
    int decimation;
    double outputRate;
    int outputBlock;
  };
  const Case cases[] = {
      {40000000.0, 40000000.0, 2, 56000000.0, 32768},
      {40000001.0, 40000000.0, 2, 56000000.0, 32768},
      {20000000.5, 20000000.5, 2, 56000000.0, 32768},
      {20000000.0, 20000000.0, 4, 28000000.0, 16384},
      {5000000.0, 5000000.0, 16, 7000000.0, 4096},
      {9000.0, 9765.625, 8192, 13671.875, 8},
      {0.0, 9765.625, 8192, 13671.875, 8},
  };
  IQStreamDownConverter c;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.requested);
    c.SetParameters(28e6, kAdcRate, k.requested, 1.0, kBlock);
    EXPECT_EQ(c.GetReportedBandwidth(), k.reported);
    EXPECT_EQ(c.GetDecimation(), k.decimation);
    EXPECT_EQ(c.GetOutputSampleRate(), k.outputRate);
    EXPECT_EQ(c.GetOutputBlockSize(), k.outputBlock);
  }
  EXPECT_EQ(c.GetMaxBandwidth(), 40000000.0);
  EXPECT_EQ(c.GetMinBandwidth(), 9765.625);
}

TEST(IQStreamDownConverterSetup, InvalidBlockSizeOrRateGivesNoDecimation) {
  struct Case {
    double adcRate;
    int block;
    bool valid;
  };
  const Case cases[] = {
      {112000000.0, 65536, true},      {112000000.4, 8192, true},  {111999999.6, 65536, true},
      {112000000.6, 65536, false},     {56000000.0, 65536, false}, {112000000.0, 65537, false},
      {112000000.0, 4096, false},      {112000000.0, 0, false},    {112000000.0, -8192, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.adcRate << " " << k.block);
    IQStreamDownConverter c;
    c.SetParameters(28e6, 112e6, 1e6, 1.0, kBlock);  // a valid set-up first
    c.SetParameters(28e6, k.adcRate, 1e6, 1.0, k.block);
    if (k.valid) {
      EXPECT_EQ(c.GetDecimation(), 64);
      EXPECT_EQ(c.GetOutputBlockSize(), k.block / 64);
    } else {
      EXPECT_EQ(c.GetDecimation(), 0);
      EXPECT_EQ(c.GetInputBlockSize(), 0);
      EXPECT_EQ(c.GetOutputBlockSize(), 0);
      EXPECT_EQ(c.GetOutputSampleRate(), 0.0);
    }
  }
}

TEST(IQStreamDownConverterSetup, QuarterRateWindow) {
  const struct {
    double ifHz;
    bool quarter;
  } cases[] = {{28e6, true}, {28e6 + 999999.0, true}, {28e6 - 999999.0, true},
               {29e6, false}, {27e6, false},           {20e6, false}};
  IQStreamDownConverter c;
  for (const auto& k : cases) {
    c.SetParameters(k.ifHz, kAdcRate, 40e6, 1.0, kBlock);
    EXPECT_EQ(c.IsQuarterRatePath(), k.quarter) << k.ifHz;
    EXPECT_EQ(c.IsGeneralPath(), !k.quarter) << k.ifHz;
  }
}

// The filter plan of each decimation: the first stage's half-band, the later
// stages' half-bands, and the delay they add up to (in ADC samples).
TEST(IQStreamDownConverterSetup, FilterPlanAndDelayPerDecimation) {
  struct Case {
    int decimation;
    int firstTaps;
    std::vector<int> laterTaps;
    double delay;
  };
  const std::vector<int> d8192 = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 23, 39};
  const Case cases[] = {
      {2, 31, {}, 15.0},
      {4, 15, {39}, 7.0 + 19.0 * 2},
      {8, 7, {23, 39}, 3.0 + 11.0 * 2 + 19.0 * 4},
      {16, 7, {15, 23, 39}, 3.0 + 7.0 * 2 + 11.0 * 4 + 19.0 * 8},
      {64, 7, {15, 15, 15, 23, 39}, 3.0 + 7.0 * (2 + 4 + 8) + 11.0 * 16 + 19.0 * 32},
      {8192, 7, d8192, 3.0 + 7.0 * 2046 + 11.0 * 2048 + 19.0 * 4096},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.decimation);
    IQStreamDownConverter c;
    c.SetParameters(28e6, kAdcRate, Bucket(k.decimation), 1.0, kBlock);
    double scale = 0.0, delay = 0.0;
    ASSERT_TRUE(c.Init(1.0, &scale, &delay));
    EXPECT_EQ(c.GetDecimation(), k.decimation);
    EXPECT_EQ(c.GetRemainingDecimation(), k.decimation / 2);
    EXPECT_EQ(c.GetFirstStageTapCount(), k.firstTaps);
    EXPECT_EQ(c.GetFirstStageDelay(), (k.firstTaps - 1) / 2);
    ASSERT_EQ(c.GetLaterStageCount(), static_cast<int>(k.laterTaps.size()));
    for (std::size_t j = 0; j < k.laterTaps.size(); ++j) {
      EXPECT_EQ(c.GetLaterStageTapCount(static_cast<int>(j)), k.laterTaps[j]) << "stage " << j;
      for (int rail = 0; rail < 2; ++rail) {
        EXPECT_EQ(c.GetLaterStage(rail, static_cast<int>(j)).GetCentre(), 0.5f);
        EXPECT_EQ(c.GetLaterStage(rail, static_cast<int>(j)).GetOddDelay(), (k.laterTaps[j] + 1) / 4);
      }
    }
    EXPECT_EQ(delay, k.delay);
    EXPECT_EQ(c.GetTotalDelay(), k.delay);
  }
}

TEST(IQStreamDownConverterSetup, FirstStageTapsCarryTheOutputScale) {
  // Even phase of the 7-tap table.
  const double even7[] = {-0.03315931078258, 0.28308493854536, 0.28308493854536, -0.03315931078258};
  const double gain = 0.75;
  const double a = gain / 32767.0 * 2.0;
  const struct {
    double target, tapScale, scaleFactor;
  } cases[] = {{-1.0, a, 1.0}, {1.0, 1.0, a}, {256.0, 256.0, a / 256.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.target);
    IQStreamDownConverter c;
    c.SetParameters(20e6, kAdcRate, 1e6, gain, kBlock);
    double scale = 0.0, delay = 0.0;
    ASSERT_TRUE(c.Init(k.target, &scale, &delay));
    EXPECT_DOUBLE_EQ(scale, k.scaleFactor);
    EXPECT_DOUBLE_EQ(c.GetAmplitudeScale(), a);
    for (int rail = 0; rail < 2; ++rail) {
      const auto& s = c.GetFirstStage(rail);
      ASSERT_EQ(s.GetEvenTaps().GetSize(), 4);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.GetEvenTaps()[i], even7[i] * k.tapScale, 1e-7 * k.tapScale);
      EXPECT_FLOAT_EQ(s.GetCentre(), static_cast<float>(0.5 * k.tapScale));
      EXPECT_EQ(s.GetOddDelay(), 2);
    }
  }
}

TEST(IQStreamDownConverterSetup, HalfBandTablesAreHalfBands) {
  const HalfBandTable* tables[] = {&HalfBandTable::FirstStage(1), &HalfBandTable::FirstStage(2),
                                   &HalfBandTable::FirstStage(4), &HalfBandTable::LaterStage(0, 3),
                                   &HalfBandTable::LaterStage(1, 3), &HalfBandTable::LaterStage(2, 3)};
  const int expectedTaps[] = {31, 15, 7, 15, 23, 39};
  for (int t = 0; t < 6; ++t) {
    const std::vector<double> h = tables[t]->Full();
    const int n = static_cast<int>(h.size());
    SCOPED_TRACE(n);
    EXPECT_EQ(n, expectedTaps[t]);
    EXPECT_EQ(n % 4, 3);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(h[static_cast<std::size_t>(k)], h[static_cast<std::size_t>(n - 1 - k)]);
      if (k % 2 == 1 && k != (n - 1) / 2) {
        EXPECT_EQ(h[static_cast<std::size_t>(k)], 0.0);
      }
      sum += h[static_cast<std::size_t>(k)];
    }
    EXPECT_EQ(h[static_cast<std::size_t>((n - 1) / 2)], 0.5);
    EXPECT_NEAR(sum, 1.0, 2e-4);  // unit gain at DC
  }
  // The two 15-tap tables differ: the first stage has its own.
  EXPECT_NE(HalfBandTable::FirstStage(2).Full()[0], HalfBandTable::LaterStage(0, 3).Full()[0]);
  EXPECT_EQ(HalfBandTable::FirstStage(1).Full()[0], -0.00050423313576000001);
  EXPECT_EQ(HalfBandTable::LaterStage(2, 3).Full()[18], 0.31510503082434199);
}

// Rejection of each stage's half-band, as installed, over the band that
// folds onto the bucket's pass band when that stage decimates by 2:
// [0.5 - bucket / 2 / input rate, 0.5] of the stage's input rate.
TEST(IQStreamDownConverterSetup, HalfBandStopBandRejection) {
  struct Case {
    int decimation;
    int stage;  // -1: the first stage, else the later stage
    int taps;
    double minRejectionDb;
  };
  const Case cases[] = {
      {2, -1, 31, 77.0},  {4, -1, 15, 97.0}, {4, 0, 39, 94.0},   {8, -1, 7, 76.0},   {8, 0, 23, 140.0},
      {8, 1, 39, 94.0},   {16, -1, 7, 76.0}, {16, 0, 15, 140.0}, {16, 1, 23, 140.0}, {16, 2, 39, 94.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "decimation " << k.decimation << " stage " << k.stage);
    IQStreamDownConverter c;
    c.SetParameters(28e6, kAdcRate, Bucket(k.decimation), 1.0, kBlock);
    ASSERT_TRUE(c.Init(1.0, nullptr, nullptr));
    const VYX_API::HalfBandDecimator& s = k.stage < 0 ? c.GetFirstStage(0) : c.GetLaterStage(0, k.stage);
    ASSERT_EQ(s.GetTapCount(), k.taps);
    // The installed filter (float taps) in double precision.
    std::vector<double> h(static_cast<std::size_t>(k.taps), 0.0);
    for (int i = 0; i < s.GetEvenTaps().GetSize(); ++i) h[static_cast<std::size_t>(2 * i)] = s.GetEvenTaps()[i];
    h[static_cast<std::size_t>((k.taps - 1) / 2)] = s.GetCentre();
    const double inputRate = kAdcRate / (k.stage < 0 ? 1.0 : static_cast<double>(2 << k.stage));
    const double edge = 0.5 - Bucket(k.decimation) / 2.0 / inputRate;
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i) {
      const double f = edge + (0.5 - edge) * i / 4000.0;
      Cd sum = 0.0;
      for (int t = 0; t < k.taps; ++t) sum += h[static_cast<std::size_t>(t)] * std::polar(1.0, -2.0 * kPi * f * t);
      worst = std::max(worst, std::abs(sum));
    }
    EXPECT_LT(20.0 * std::log10(worst), -k.minRejectionDb);
  }
}

TEST(IQStreamDownConverterSetup, RationalApproximation) {
  struct Case {
    double e;
    double cycles, length;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0},
      {1e-16, 0.0, 0.0},
      {50.0 / 56e6, 1.0, 1120000.0},
      {0.25, 250000.0, 1000000.0},
      {20000200.0 / 112e6, 178573.0, 999999.0},
      {1.4e-5, 14.0, 1000000.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.e);
    const MixerTable::Rational r = MixerTable::Approximate(k.e, -1.0);
    EXPECT_EQ(r.cycles, k.cycles);
    EXPECT_EQ(r.length, k.length);
    EXPECT_EQ(r.frequency, k.length > 0 ? -k.cycles / k.length : 0.0);
    EXPECT_TRUE(r.Fits());
  }
  // One cycle in about 1.1e9 samples: longer than any table is built.
  EXPECT_FALSE(MixerTable::Approximate(0.05 / 56e6, 1.0).Fits());
}

TEST(IQStreamDownConverterSetup, MixerSetUpsOfTheWorkedCases) {
  struct Case {
    const char* name;
    double ifHz, bandwidthHz;
    int table1;
    double mix1Hz;
    int table2;
    double mix2Hz, tolHz;
  };
  const Case cases[] = {
      // Exactly at a quarter of the ADC rate: no mixer table at all.
      {"28 MHz", 28e6, 40e6, 0, 0.0, 0, 0.0, 0.0},
      // One cycle in 1,120,000 samples at 56 MS/s removes exactly 50 Hz.
      {"28 MHz + 50 Hz", 28e6 + 50.0, 40e6, 1120000, 50.0, 0, 0.0, 1e-9},
      // Below the quarter rate: a negative first mixer.
      {"27.5 MHz", 27.5e6, 40e6, 1000048, -500000.0, 0, 0.0, 1e-6},
      // A small first residual moves the first mixer 200 Hz up.
      {"20 MHz", 20e6, 10e6, 999999, 178573.0 / 999999.0 * 112e6, 999999, 20e6 - 178573.0 / 999999.0 * 112e6,
       1e-6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, k.ifHz, k.bandwidthHz));
    EXPECT_EQ(c.GetFirstMixerTableLength(), k.table1);
    EXPECT_NEAR(c.GetFirstMixerFrequency(), k.mix1Hz, k.tolHz);
    EXPECT_EQ(c.GetSecondMixerTableLength(), k.table2);
    EXPECT_NEAR(c.GetSecondMixerFrequency(), k.mix2Hz, k.tolHz);
    EXPECT_LT(std::fabs(c.GetFinalOffset()), 1e-8);
  }
  IQStreamDownConverter c;
  ASSERT_TRUE(Configure(c, 20e6, 10e6));
  EXPECT_EQ(c.GetDecimation(), 8);
  EXPECT_NEAR(c.GetFirstMixerFrequency(), 20000196.0002, 1e-4);
  EXPECT_NEAR(c.GetSecondMixerFrequency(), -196.0002, 1e-4);
}

// Offsets so close to zero that their exact period would take gigabytes (or
// overflow the table index) are moved 200 Hz away like a small residual.
TEST(IQStreamDownConverterSetup, TinyOffsetsGetBoundedTables) {
  const struct {
    double ifHz, bandwidthHz;
  } cases[] = {{28e6 + 0.05, 40e6}, {28e6 - 0.2, 40e6}, {28e6 + 0.005, 9765.625}, {28e6 + 3.0, 1e6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ifHz << " " << k.bandwidthHz);
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, k.ifHz, k.bandwidthHz));
    EXPECT_GT(c.GetFirstMixerTableLength(), 0);
    EXPECT_LE(c.GetFirstMixerTableLength(), MixerTable::kMaxLength);
    EXPECT_GT(c.GetSecondMixerTableLength(), 0);
    EXPECT_LE(c.GetSecondMixerTableLength(), MixerTable::kMaxLength);
    EXPECT_NEAR(c.GetFirstMixerFrequency() + c.GetSecondMixerFrequency() + c.GetFinalOffset(), k.ifHz - 28e6,
                1e-6);
    // What the second mixer's own approximation leaves.
    EXPECT_LT(std::fabs(c.GetFinalOffset()), 1e-3);
  }
}

// The mixer tables are rebuilt only when the IF centre or the output rate
// changed, so an unchanged set-up continues the mixers' phase.
TEST(IQStreamDownConverterSetup, MixerPhaseContinuesAcrossAnUnchangedInit) {
  IQStreamDownConverter c;
  ASSERT_TRUE(Configure(c, 20e6, 10e6));
  const std::vector<std::int16_t> x = AdcNoise(kBlock, 5);
  std::vector<Cd> out;
  ASSERT_TRUE(RunBlock(c, x.data(), kBlock, out));
  EXPECT_EQ(c.GetFirstMixerPosition(), kBlock);
  EXPECT_EQ(c.GetSecondMixerPosition(), kBlock / 8);
  ASSERT_TRUE(Configure(c, 20e6, 10e6));
  EXPECT_EQ(c.GetFirstMixerPosition(), kBlock);
  EXPECT_EQ(c.GetSecondMixerPosition(), kBlock / 8);
  // A new IF centre rebuilds them from position 0.
  ASSERT_TRUE(Configure(c, 21e6, 10e6));
  EXPECT_EQ(c.GetFirstMixerPosition(), 0);
  // So does a new output rate.
  ASSERT_TRUE(RunBlock(c, x.data(), kBlock, out));
  ASSERT_TRUE(Configure(c, 21e6, 5e6));
  EXPECT_EQ(c.GetFirstMixerPosition(), 0);
}

void ExpectStagesRefuse(IQStreamDownConverter& c) {
  const std::vector<std::int16_t> x = AdcNoise(kBlock, 1);
  DSPL::VecReal32 i(3), q(3), o(3);
  EXPECT_FALSE(c.IsReady());
  EXPECT_FALSE(c.Stage1Quarter(x.data(), kBlock, i, q));
  EXPECT_FALSE(c.Stage1General(x.data(), kBlock, i, q));
  EXPECT_EQ(i.GetSize(), 0);
  EXPECT_EQ(q.GetSize(), 0);
  DSPL::VecReal32 in(kBlock / 2);
  EXPECT_FALSE(c.DecimateStages(0, in, o));
  EXPECT_EQ(o.GetSize(), 0);
  DSPL::VecCplx32 block(8);
  EXPECT_FALSE(c.Mix2AndEqualise(block));
}

// Set-ups that cannot stream are refused by Init instead of reading outside
// a mixer table or dividing by a zero decimation.
TEST(IQStreamDownConverterSetup, InitRefusesSetUpsThatCannotStream) {
  {
    SCOPED_TRACE("never set up");
    IQStreamDownConverter c;
    double scale = -7.0, delay = -7.0;
    EXPECT_FALSE(c.Init(1.0, &scale, &delay));
    EXPECT_EQ(scale, -7.0);
    EXPECT_EQ(delay, -7.0);
    ExpectStagesRefuse(c);
  }
  for (int block : {65537, 4096}) {
    SCOPED_TRACE(block);
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, 20e6, 1e6));
    c.SetParameters(20e6, kAdcRate, 1e6, 1.0, block);
    EXPECT_FALSE(c.Init(1.0, nullptr, nullptr));
    ExpectStagesRefuse(c);
  }
  for (double ifHz : {0.0, -5e6}) {
    SCOPED_TRACE(ifHz);
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, 20e6, 1e6));
    EXPECT_FALSE(Configure(c, ifHz, 1e6));
    EXPECT_TRUE(c.IsGeneralPath());
    EXPECT_EQ(c.GetFirstMixerTableLength(), 0);
    ExpectStagesRefuse(c);
    // A later good set-up streams again.
    EXPECT_TRUE(Configure(c, 20e6, 1e6));
    EXPECT_TRUE(c.IsReady());
  }
}

TEST(IQStreamDownConverterSetup, StagesRefuseWrongPathAndBadSizes) {
  const std::vector<std::int16_t> x = AdcNoise(kBlock, 2);
  DSPL::VecReal32 i, q, o;
  IQStreamDownConverter quarter;
  ASSERT_TRUE(Configure(quarter, 28e6, 10e6));
  // The exact quarter rate has no first-mixer table for the general path to read.
  EXPECT_FALSE(quarter.Stage1General(x.data(), kBlock, i, q));
  EXPECT_FALSE(quarter.Stage1Quarter(x.data(), 3, i, q));
  EXPECT_FALSE(quarter.Stage1Quarter(nullptr, 2, i, q));
  EXPECT_TRUE(quarter.Stage1Quarter(x.data(), 0, i, q));
  EXPECT_TRUE(quarter.Stage1Quarter(x.data(), kBlock, i, q));
  EXPECT_EQ(i.GetSize(), kBlock / 2);
  EXPECT_FALSE(quarter.DecimateStages(2, i, o));
  EXPECT_FALSE(quarter.DecimateStages(-1, i, o));
  DSPL::VecReal32 odd(kBlock / 2 - 2);  // D = 8: two later stages need multiples of 4
  EXPECT_FALSE(quarter.DecimateStages(0, odd, o));
  EXPECT_TRUE(quarter.DecimateStages(0, i, o));
  EXPECT_EQ(o.GetSize(), kBlock / 8);

  IQStreamDownConverter general;
  ASSERT_TRUE(Configure(general, 20e6, 10e6));
  EXPECT_FALSE(general.Stage1Quarter(x.data(), kBlock, i, q));
  EXPECT_TRUE(general.Stage1General(x.data(), kBlock, i, q));
}

}  // namespace
}  // namespace vyx_test
