// Configuration of IQ streaming: the defaults, bandwidth requests, output
// destinations and data types, the client block size on the processing grid
// and the ring sizes from the buffer times.
#include <gtest/gtest.h>

#include <cmath>

#include "IQStreamTestBench.h"
#include "api/consumers/IQStreamConsumer.h"

namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::IQStreamConsumer;
using vyx_test::IQStreamProbe;

// The defaults depend on one another: 40 MHz gives a decimation of 2, hence 112e6 / 2 = 56e6
// output samples per second and 65536 / 2 = 32768 samples per output block, and the client block
// of 131072 is four of those. Changing one default therefore tends to move several expectations.
// The doubles compared with EXPECT_EQ must match exactly.
TEST(IQStreamConfig, DefaultsAfterConstruction) {
  // Declared before the consumer, which takes its address: locals are destroyed in reverse order,
  // so the state outlives its user.
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  EXPECT_EQ(c.GetStatusCode(), 0);
  EXPECT_EQ(c.GetBlockFrames(), 0);
  EXPECT_FALSE(c.IsRunning());
  EXPECT_TRUE(c.GetDataReadyLatch());
  EXPECT_FALSE(c.GetInputOverflow());
  EXPECT_TRUE(c.GetEnableProcessing());
  EXPECT_TRUE(c.GetEnableOutput());
  EXPECT_FALSE(c.GetProcessingReady());
  EXPECT_EQ(c.GetReferenceLevel(), 0.0);
  EXPECT_EQ(c.GetCenterFrequency(), 1e9);
  EXPECT_EQ(c.GetIFCenterFrequency(), 28e6);
  EXPECT_EQ(c.GetADCSampleRate(), 112e6);
  EXPECT_EQ(c.GetGainScaling(), 1.0);
  EXPECT_EQ(c.GetRequestedBandwidth(), 40e6);
  EXPECT_EQ(c.GetAcqBandwidth(), 40e6);
  EXPECT_EQ(c.GetDecimation(), 2);
  EXPECT_EQ(c.GetOutputSampleRate(), 56e6);
  EXPECT_EQ(c.GetOutputBlockSize(), 32768);
  // The same time as 32768 samples at 56e6 per second, about 585 microseconds. The quotient is
  // rounded, so the comparison allows a few units in the last place.
  EXPECT_DOUBLE_EQ(c.GetBlockPeriod(), 65536.0 / 112e6);
  EXPECT_TRUE(c.IsClientOutput());
  EXPECT_FALSE(c.IsFileOutput());
  EXPECT_TRUE(c.IsFloatSamples());
  EXPECT_EQ(c.GetBytesPerSample(), 8);
  EXPECT_EQ(c.GetIQDataBufferSize(), 131072);
  EXPECT_EQ(c.GetIQDataBufferMinimum(), 131072);
  EXPECT_EQ(c.GetThreadSleepControl(), 1);
  EXPECT_FALSE(c.BuffersAllocated());
  EXPECT_EQ(c.GetMaxAcqBandwidth(), 40e6);
  EXPECT_EQ(c.GetMinAcqBandwidth(), 9765.625);
}

TEST(IQStreamConfig, BandwidthRequestsAreClamped) {
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  struct Case {
    double request;
    int result;
    double requested;
    int decimation;
  };
  // The rows run in order on one consumer, and the order matters: the NAN row expects 9765.625 and
  // 8192 because the 1000 Hz row left them. In these rows the decimation is 2 x 40e6 / bandwidth,
  // so 5e6 gives 16 and 9765.625 gives 8192.
  const Case cases[] = {
      {50e6, 1303, 40e6, 2},          // above the maximum: clamped and reported
      {40e6, 0, 40e6, 2},
      {5e6, 0, 5e6, 16},
      {1000.0, 0, 9765.625, 8192},    // below the minimum: clamped silently
      {NAN, 302, 9765.625, 8192},     // no number: refused, the set-up stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.request);
    EXPECT_EQ(c.SetAcqBandwidth(k.request), k.result);
    EXPECT_EQ(c.GetRequestedBandwidth(), k.requested);
    EXPECT_EQ(c.GetDecimation(), k.decimation);
  }
  double bw = 0.0, rate = 0.0;
  // Needed again because the last row leaves the decimation at 8192. With 5 MHz it is 16, and
  // 112e6 / 16 gives the 7e6 expected below.
  c.SetAcqBandwidth(5e6);
  c.GetAcqParameters(&bw, &rate);
  EXPECT_EQ(bw, 5e6);
  EXPECT_EQ(rate, 7e6);
  c.GetAcqParameters(nullptr, nullptr);  // either pointer may be absent
}

TEST(IQStreamConfig, BandwidthChangeResetsTheClientBlockSize) {
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  // A size other than the default of 131072, confirmed by the ASSERT, so that the later value can
  // only come from the bandwidth change.
  c.SetIQDataBufferSize(524288, 524288);
  ASSERT_EQ(c.GetIQDataBufferSize(), 524288);
  c.SetAcqBandwidth(9765.625);  // D = 8,192
  EXPECT_EQ(c.GetIQDataBufferSize(), 256);
}

TEST(IQStreamConfig, OutputConfigurations) {
  struct Case {
    int destination, dataType, result;
    bool client, floats, int32, int16;
    long bytes;
  };
  const Case cases[] = {
      {0, 0, 0, true, true, false, false, 8},
      {0, 1, 0, true, false, true, false, 8},
      {0, 2, 0, true, false, false, true, 4},
      {0, 3, 0, true, true, false, false, 8},
      {2, 2, 0, false, false, false, true, 4},
      {3, 1, 0, false, false, true, false, 8},
      {11, 0, 0, false, true, false, false, 8},
      {12, 0, 0, false, true, false, false, 8},
      {1, 0, 1301, false, true, false, false, 8},  // ".jiq" cannot hold float samples; still stored
      {1, 3, 1301, false, true, false, false, 8},
      {1, 1, 0, false, false, true, false, 8},
      {99, 2, 302, true, false, false, true, 4},   // unknown destination: client output
      {0, 7, 302, true, true, false, false, 8},    // unknown type: float samples
  };
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.destination << "/" << k.dataType);
    EXPECT_EQ(c.SetOutputConfiguration(k.destination, k.dataType), k.result);
    EXPECT_EQ(c.IsClientOutput(), k.client);
    EXPECT_EQ(c.IsFileOutput(), !k.client);
    EXPECT_EQ(c.IsFloatSamples(), k.floats);
    EXPECT_EQ(c.IsInt32Samples(), k.int32);
    EXPECT_EQ(c.IsInt16Samples(), k.int16);
    EXPECT_EQ(c.GetBytesPerSample(), k.bytes);
  }
}

TEST(IQStreamConfig, SetUpRequestsWhileStreamingWaitForTheNextStart) {
  // The workers, the file writer and the client's reads use the set-up of
  // the start: a request made meanwhile changes nothing of it, answers as it
  // will when applied, and the next start applies it.
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  ASSERT_EQ(c.SetAcqBandwidth(40e6), 0);
  ASSERT_EQ(c.SetOutputConfiguration(0, 0), 0);
  // Taken before Start, as the value that the requests made during the run must leave alone.
  const int block = c.GetIQDataBufferSize();
  ASSERT_EQ(c.Start(), 0);

  EXPECT_EQ(c.SetAcqBandwidth(5e6), 0);
  EXPECT_EQ(c.SetAcqBandwidth(50e6), 1303);
  // Repeated so that 5 MHz is the last request. The 50 MHz one is clamped to 40 MHz, whose
  // decimation of 2 equals the running one, so the next start would show no change.
  EXPECT_EQ(c.SetAcqBandwidth(5e6), 0);
  // The requested bandwidth already shows the pending value, while the decimation and block sizes
  // below still describe the running stream.
  EXPECT_EQ(c.GetRequestedBandwidth(), 5e6);
  EXPECT_EQ(c.GetDecimation(), 2);
  EXPECT_EQ(c.GetOutputBlockSize(), 32768);
  EXPECT_EQ(c.GetIQDataBufferSize(), block);
  double bw = 0.0, rate = 0.0;
  c.GetAcqParameters(&bw, &rate);
  EXPECT_EQ(rate, 56e6) << "the running set-up";

  // The same answers as while idle, the running form unchanged.
  IQStreamConsumer idle(&shared);
  // The last pair decides what the next start applies: client output with int16 samples. That
  // differs from the running float form, so the checks after the restart can tell the two apart.
  const int configurations[][2] = {{2, 2}, {1, 0}, {99, 2}, {0, 7}, {1, 1}, {0, 2}};
  for (const auto& k : configurations) {
    SCOPED_TRACE(testing::Message() << k[0] << "/" << k[1]);
    EXPECT_EQ(c.SetOutputConfiguration(k[0], k[1]), idle.SetOutputConfiguration(k[0], k[1]));
    EXPECT_TRUE(c.IsClientOutput());
    EXPECT_TRUE(c.IsFloatSamples());
  }

  // Pending requests take effect in Start, so the new set-up is checked only after this stop and
  // restart.
  c.Stop();
  ASSERT_EQ(c.Start(), 0);
  EXPECT_EQ(c.GetDecimation(), 16) << "5 MHz";
  EXPECT_EQ(c.GetOutputSampleRate(), 7e6);
  EXPECT_TRUE(c.IsInt16Samples()) << "the last configuration asked for";
  EXPECT_TRUE(c.IsClientOutput());
  // A consumer that never streamed supplies the expected block size, which spares the test a fixed
  // number.
  IQStreamConsumer fresh(&shared);
  fresh.SetAcqBandwidth(5e6);
  EXPECT_EQ(c.GetIQDataBufferSize(), fresh.GetIQDataBufferSize()) << "the default block of the new set-up";
  c.Stop();
}

TEST(IQStreamConfig, ClientBlockSizeOnTheProcessingGrid) {
  struct Case {
    double bandwidth;
    int minimum, maximum;
    int expectedMin, expectedMax;
  };
  // The maximum is rounded down to a grid unit, 65536 at 40 MHz and 128 at 9765.625 Hz, and held
  // between one and eight units: 300000 / 65536 = 4.58 gives 4 units, 262144, and 700000 stops at
  // 524288. Zero or negative requests give the default of two units. The minimum is not rounded,
  // only kept between one unit and the resulting maximum.
  const Case cases[] = {
      {40e6, 100000, 100000, 65536, 65536},
      {40e6, 700000, 700000, 524288, 524288},
      {40e6, 0, 0, 131072, 131072},
      {40e6, 1, 1, 65536, 65536},
      {40e6, -5, -5, 131072, 131072},
      {40e6, 200000, 300000, 200000, 262144},  // the minimum keeps its value
      {40e6, 300000, 200000, 196608, 196608},  // and is never above the maximum
      {9765.625, 0, 0, 256, 256},
      {9765.625, 100, 100, 128, 128},
      {9765.625, 5000, 5000, 1024, 1024},
      {9765.625, 300, 300, 256, 256},
      {312500.0, 0, 0, 8192, 8192},  // D = 256: k = 16
  };
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.bandwidth << ": " << k.minimum << "/" << k.maximum);
    c.SetAcqBandwidth(k.bandwidth);
    c.SetIQDataBufferSize(k.minimum, k.maximum);
    EXPECT_EQ(c.GetIQDataBufferMinimum(), k.expectedMin);
    EXPECT_EQ(c.GetIQDataBufferSize(), k.expectedMax);
  }
}

TEST(IQStreamConfig, RingSizesFromTheBufferTimes) {
  struct Case {
    double tin, tout, rate;
    int block;
    int input, infos, output, outputInfos, final;
  };
  // Rings hold whole blocks, rounded down. Input: 0.25 s x 112e6 = 28e6 samples, / 8192 = 3417
  // blocks, 27992064 samples. Output: 0.5 s x 56e6 = 28e6, / 32768 = 854 blocks, 27983872 samples.
  // The output infos number five more than the blocks, 859 here, and the final ring holds 64
  // blocks.
  const Case cases[] = {
      {0.25, 0.5, 56e6, 32768, 27992064, 3417, 27983872, 859, 64 * 32768},
      {0.1, 0.1, 56e6, 32768, 11198464, 1367, 5570560, 175, 64 * 32768},
      {0.05, 20.0, 13671.875, 8, 11198464, 1367, 136712, 17094, 512},   // clamped to 0.1 and 10 s
      {0.25, 0.5, 13671.875, 8, 27992064, 3417, 32768, 4101, 512},      // at least 32,768 output samples
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.tin << "/" << k.tout << "/" << k.rate);
    const auto r = IQStreamConsumer::ComputeRingSizes(k.tin, k.tout, k.rate, k.block);
    EXPECT_EQ(r.input, k.input);
    EXPECT_EQ(r.blockInfos, k.infos);
    EXPECT_EQ(r.output, k.output);
    EXPECT_EQ(r.outputInfos, k.outputInfos);
    EXPECT_EQ(r.final, k.final);
    EXPECT_EQ(r.stage1, 64 * 65536);
    EXPECT_EQ(r.stageInfos, 256);
  }
}

TEST(IQStreamConfig, AllocateReusesAndReplacesRings) {
  ConsumerSharedState shared;
  IQStreamConsumer c(&shared);
  c.SetAcqBandwidth(9765.625);  // small output rings
  ASSERT_EQ(c.AllocateBuffers(), 0);
  EXPECT_TRUE(c.BuffersAllocated());
  EXPECT_EQ(c.GetInputRingSize(), 27992064);  // 3,417 blocks of 8,192 at 0.25 s
  EXPECT_EQ(c.GetOutputRingSize(), 32768);
  ASSERT_EQ(c.AllocateBuffers(0.1, 0.5), 0);
  EXPECT_EQ(c.GetInputRingSize(), 11198464);
  c.SetAcqBandwidth(5e6);  // D = 16: another output ring
  // 0.1 s at 7e6 is 700000 samples; with blocks of 65536 / 16 = 4096 that makes 170 whole blocks,
  // 696320 samples.
  ASSERT_EQ(c.AllocateBuffers(0.1, 0.1), 0);
  EXPECT_EQ(c.GetOutputRingSize(), 696320);
  c.FreeBuffers();
  EXPECT_FALSE(c.BuffersAllocated());
  EXPECT_EQ(c.GetInputRingSize(), 0);
}

TEST(IQStreamConfig, ProcessingSetUpForEachSampleType) {
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  c.SetAcqBandwidth(5e6);
  struct Case {
    int dataType;
    double scale;
  };
  // Integer output: volts = sample x gain / 32767 x 2 / target scale.
  const Case cases[] = {{0, 1.0}, {1, 2.0 / 32767.0 / 256.0}, {2, 2.0 / 32767.0}, {3, 2.0 / 32767.0 / 256.0}};
  // Type 3 counts as float samples in the output configurations, yet it shares the scale of the
  // int32 type, 256 times finer than int16. Only type 0 has a scale of 1, so the sample format
  // alone does not tell the scale.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dataType);
    c.SetOutputConfiguration(0, k.dataType);
    ASSERT_TRUE(c.Begin());
    EXPECT_DOUBLE_EQ(c.GetScaleFactor(), k.scale);
    EXPECT_GT(c.GetTotalDelay(), 0.0);
    c.End();
  }
}

}  // namespace
