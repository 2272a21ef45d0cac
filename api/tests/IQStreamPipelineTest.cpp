// The IQ streaming pipeline with its threads, fed with crafted frames from
// the test thread as the producer would hand them: the client output limit
// and the auto-stop, the reset protocol (clear all buffers, processing off
// and on), client delivery with the merged block infos and the integer
// conversions, the acquisition status word, the equaliser accessors, and
// every thread joined at Stop.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "api/tests/DownConverterTestBench.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/IQStreamTestBench.h"
#include "api/tests/USBTestBench.h"

namespace vyx_test {
namespace {

using DSPL::Cplx32;
using VYX_API::ConsumerSharedState;
using VYX_API::IQStreamIQInfo;
using VYX_API::ProcBlockInfo;
using VYX_API::test::Eventually;

// Exact comparison without tolerance, for data that must come through unchanged; filtered values
// are compared with EXPECT_NEAR instead.
bool Same(const Cplx32& a, const Cplx32& b) { return a.re == b.re && a.im == b.im; }

// The consumer at a chosen bandwidth with small process-wide buffer times,
// fed and read by the test.
class IQStreamPipeline : public ::testing::Test {
 protected:
  // The buffer times are static and hold for the whole process, so whatever is set here reaches
  // later tests unless TearDown restores it. 0.1 is the lowest value taken as given:
  // ClampedOrRestored shows 0.05 raised to it with result 302.
  void SetUp() override {
    VYX_API::IQStreamConsumer::SetInputBufferTimeLength(0.1);
    VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(0.1);
  }
  // Stop comes first, so no pipeline thread is running while the process-wide times change. A
  // negative time restores the default, 0.25 for the input and 0.5 for the output.
  void TearDown() override {
    probe.Stop();
    VYX_API::IQStreamConsumer::SetInputBufferTimeLength(-1.0);
    VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(-1.0);
  }
  // Every stored sample read out (float output), with the infos of each read.
  std::int64_t Drain(std::vector<IQStreamIQInfo>* infos = nullptr) {
    std::vector<Cplx32> buffer(static_cast<std::size_t>(probe.GetIQDataBufferSize()));
    std::int64_t total = 0;
    for (;;) {
      IQStreamIQInfo info{};
      const std::int32_t n = probe.GetIQData(buffer.data(), &info);
      // A read gives nothing while less than the minimum is stored, so the loop can leave a
      // remainder in the output ring. Callers that expect an empty ring check OutputCount
      // themselves.
      if (n <= 0) return total;
      total += n;
      if (infos != nullptr) infos->push_back(info);
    }
  }
  // Waits on the count of blocks taken from the input, which runs ahead of the output: a processed
  // block need not be stored yet. Tests that go on to read samples wait with Stored instead.
  bool Processed(std::int64_t blocks) {
    return Eventually([&] { return probe.GetProcessedBlockCount() >= blocks; });
  }
  bool Stored(std::int32_t samples) {
    return Eventually([&] { return probe.OutputCount() >= samples; });
  }

  // Declared before probe, which keeps its address: members are destroyed in reverse order, so the
  // consumer goes first and the state it points to outlives it.
  ConsumerSharedState shared;
  IQStreamProbe probe{&shared};
  // The feed calls take id and ts by reference and move them on with every frame, refused ones
  // included. Successive feeds therefore form one gapless stream, and a refused frame shows later
  // as a jump in id and time.
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
};

TEST_F(IQStreamPipeline, ClientOutputLimitStopsTheStreamAfterTheBlockThatReachesIt) {
  // The test reads nothing until the stream has stopped. The fixture's 0.1 s at 56 MS/s would be
  // 5,600,000 samples, fewer than the 5,603,328 that must be held here.
  VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(0.2);  // room for every block
  probe.SetAcqBandwidth(40e6);
  ASSERT_EQ(probe.GetDecimation(), 2);
  ASSERT_EQ(probe.GetOutputBlockSize(), 32768);
  probe.SetClientOutputLength(100.0);
  ASSERT_EQ(probe.Start(), 0);
  EXPECT_EQ(probe.OutputSampleLimit(), 5600000u);
  EXPECT_EQ(probe.GetClientOutputLength(), 0.0) << "a positive length applies to one start";
  VYX_API::test::StartLog(VYX_API::LOG_IQSTREAMCONSUMER);

  // 1,370 frames complete 170 processing blocks (5,570,560 samples): below the limit.
  probe.FeedPaced(1370, id, ts);
  // 1,370 x 8,178 = 11,203,860 input samples, 170 blocks of 65,536 with 62,740 left over, so one
  // more frame of 8,178 is enough to complete block 171. Waiting for the stored samples first
  // makes the IsRunning check meaningful: the limit has been compared with all 170 blocks' output.
  ASSERT_TRUE(Stored(170 * 32768));
  EXPECT_TRUE(probe.IsRunning());
  // The next frame completes the 171st block (5,603,328 samples).
  probe.FeedPaced(1, id, ts);
  // The stop runs beside the feeding thread and not within the feed call, so its end has to be
  // polled for.
  ASSERT_TRUE(Eventually([&] { return !probe.IsRunning(); }));
  EXPECT_TRUE(VYX_API::test::LogHas("IQStreamConsumer::_InitiateInternalStop() - AutoStop"));
  EXPECT_EQ(probe.OutputCount(), 171 * 32768) << "no block after the one that reached the limit";
  // The blocks stored before the stop stay readable, in client blocks of four.
  EXPECT_EQ(Drain(), 168 * 32768);
  // A client block is 131,072 samples, four processing blocks: 171 = 42 x 4 + 3, and the last
  // three stay below the minimum for a read.
  EXPECT_EQ(probe.OutputCount(), 3 * 32768);

  // The next start has no limit; a stop after the auto-stop joins the stopper.
  probe.Stop();
  EXPECT_FALSE(probe.AnyThreadJoinable());
  ASSERT_EQ(probe.Start(), 0);
  EXPECT_EQ(probe.OutputSampleLimit(), 0u);
}

// Length and sample count lead to the same limit: 100 ms x 56 MS/s = 5,600,000. A negative length
// limits by its magnitude and stays set for later starts, while a positive one is used up. Limits
// below 100 samples are raised to 100: 0.001 ms would be 56 samples, and a count of 50 is lifted
// likewise. Zero means no limit.
TEST_F(IQStreamPipeline, ClientOutputLimitFromLengthOrSamples) {
  probe.SetAcqBandwidth(40e6);  // 56 MS/s
  const struct {
    double lengthMs;
    std::uint64_t samples;
    std::uint64_t limit;
    double lengthAfter;
  } cases[] = {
      {100.0, 0, 5600000, 0.0},   {-100.0, 0, 5600000, -100.0}, {0.001, 0, 100, 0.0},
      {0.0, 50, 100, 0.0},        {0.0, 12345, 12345, 0.0},     {0.0, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthMs << " ms, " << c.samples << " samples");
    // A non-zero sample count selects the sample setter, all other rows set the length. The row
    // after -100 ms depends on this: its new length replaces the one that persisted.
    if (c.samples != 0) {
      probe.SetClientOutputSamples(c.samples);
    } else {
      probe.SetClientOutputLength(c.lengthMs);
    }
    ASSERT_EQ(probe.Start(), 0);
    EXPECT_EQ(probe.OutputSampleLimit(), c.limit);
    EXPECT_EQ(probe.GetClientOutputLength(), c.lengthAfter);
    probe.Stop();
  }
}

TEST_F(IQStreamPipeline, StartRefusesASetUpThatCannotStreamAndFileOutput) {
  probe.SetADCSampleRate(100e6);  // no valid decimation
  // The bandwidth is set again after each change of the sample rate, so that the decimation
  // checked next belongs to the new rate.
  probe.SetAcqBandwidth(40e6);
  EXPECT_EQ(probe.GetDecimation(), 0);
  EXPECT_EQ(probe.Start(), 302);
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_FALSE(probe.AnyThreadJoinable());

  probe.SetADCSampleRate(112e6);
  probe.SetAcqBandwidth(40e6);
  // The refused pair still takes effect as the current configuration: Start fails with the same
  // 1301 until another pair is set. The next pair is accepted, and its failure comes only at
  // Start, when the file is to be created.
  EXPECT_EQ(probe.SetOutputConfiguration(1, 0), 1301);
  EXPECT_EQ(probe.Start(), 1301);
  EXPECT_EQ(probe.SetOutputConfiguration(2, 1), 0);
  // A file in a folder that does not exist cannot be created.
  ASSERT_EQ(probe.SetDiskFilenameBase(L"/nonexistent-vyx-folder", L"run"), 0);
  EXPECT_EQ(probe.Start(), 1302);
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_EQ(probe.SetOutputConfiguration(0, 0), 0);
  // The failed starts above must leave nothing behind, neither threads nor a running state, or
  // this one could not succeed. TearDown stops it.
  EXPECT_EQ(probe.Start(), 0);
  EXPECT_TRUE(probe.IsRunning());
}

TEST_F(IQStreamPipeline, StopJoinsEveryThreadAtEveryDecimation) {
  // The bandwidths cover both pipeline shapes: D = 2 at 40 MHz runs one stage, the narrower ones
  // have D above 2 and run two. The last one reaches D = 8,192, where a processing block gives
  // only 8 output samples.
  for (const double bw : {40e6, 10e6, 9765.625}) {
    SCOPED_TRACE(bw);
    probe.SetAcqBandwidth(bw);
    ASSERT_EQ(probe.Start(), 0);
    EXPECT_EQ(probe.TwoStage(), probe.GetDecimation() > 2);
    EXPECT_TRUE(Eventually([&] { return probe.GetProcessingReady(); }));
    // 40 x 8,178 = 327,120 samples: four blocks and 64,976 samples of a fifth, so each Stop comes
    // with a part-filled block still waiting in the input.
    probe.FeedPaced(40, id, ts);
    ASSERT_TRUE(Processed(4));
    probe.Stop();
    EXPECT_FALSE(probe.IsRunning());
    EXPECT_FALSE(probe.AnyThreadJoinable());
    EXPECT_EQ(probe.GetBlockFrames(), 0) << "the producer sends no more frames";
    Drain();
  }
  // A consumer destroyed while streaming stops first.
  auto running = std::make_unique<IQStreamProbe>(&shared);
  ASSERT_EQ(running->Start(), 0);
  running.reset();
}

TEST_F(IQStreamPipeline, ClearAllBuffersEmptiesEveryRingAndTheStickyStatus) {
  probe.SetAcqBandwidth(5e6);  // D = 16: the cascades run
  ASSERT_EQ(probe.Start(), 0);
  ASSERT_TRUE(probe.TwoStage());
  const std::int32_t a = probe.GetOutputBlockSize();
  // 30 frames: three processing blocks and 48,732 samples of a fourth.
  probe.FeedPaced(30, id, ts);
  // All three complete blocks must have left the pipeline before the reset. Otherwise the reset
  // could discard one of them, and the ring and status checks below would depend on timing.
  ASSERT_TRUE(Stored(3 * a));
  probe.SetSticky(0x3F);
  // The call only requests the reset and returns with processing off; the pipeline carries it out
  // later, hence the wait for ResetPending. Unlike SetEnableProcessing(false), processing comes
  // back by itself once the reset is done.
  probe.ClearAllBuffers();
  EXPECT_FALSE(probe.GetEnableProcessing());
  ASSERT_TRUE(Eventually([&] { return !probe.ResetPending(); }));
  EXPECT_EQ(probe.RingCounts(), std::vector<std::int32_t>(9, 0));
  EXPECT_EQ(probe.Sticky(), 0u);
  EXPECT_EQ(probe.GetProcessedBlockCount(), 3) << "the partial block went with the reset";
  EXPECT_TRUE(probe.IsRunning());

  // The stream goes on; the first block after the reset reports the samples it
  // lost.  A client block at D = 16 is 16 processing blocks (129 frames).
  probe.SetIQDataBufferSize(65536, 65536);
  // A client block needs 16 x 65,536 = 1,048,576 input samples. 128 frames give 1,046,784, just
  // too few; 129 give 1,054,962, and the 6,386 left over count towards the second client block.
  probe.FeedPaced(129, id, ts);
  ASSERT_TRUE(Stored(65536));
  probe.FeedPaced(129, id, ts);
  ASSERT_TRUE(Stored(2 * 65536));
  std::vector<IQStreamIQInfo> infos;
  ASSERT_EQ(Drain(&infos), 2 * 65536);
  // 0x2 reports a gap and 0x2000 that it lies before the first block of the read. The second read
  // is masked to the low half because the high half keeps the bits of earlier reads.
  EXPECT_EQ(infos[0].acquisitionStatus & 0x2002u, 0x2002u);
  EXPECT_EQ(infos[1].acquisitionStatus & 0xFFFFu, 0u);
  // Time stamps count input samples, so 65,536 output samples at D = 16 advance them by 16 x
  // 65,536.
  EXPECT_EQ(infos[1].timestamp - infos[0].timestamp, 16u * 65536u);
}

TEST_F(IQStreamPipeline, ProcessingOffEmptiesThePipelineOnceAndRefusesFramesUntilOn) {
  probe.SetAcqBandwidth(40e6);
  ASSERT_EQ(probe.Start(), 0);
  probe.FeedPaced(12, id, ts);
  ASSERT_TRUE(Stored(32768));
  probe.SetEnableProcessing(false);
  EXPECT_FALSE(probe.GetEnableProcessing());
  ASSERT_TRUE(Eventually([&] { return !probe.ResetPending(); }));
  EXPECT_EQ(probe.RingCounts(), std::vector<std::int32_t>(9, 0));
  // The count is taken after the reset has finished, so any frame accepted while processing is off
  // would show as a difference.
  const std::uint64_t frames = probe.GetFramesProcessed();
  probe.FeedPaced(20, id, ts);
  EXPECT_EQ(probe.GetFramesProcessed(), frames) << "refused";
  EXPECT_EQ(probe.RingCounts(), std::vector<std::int32_t>(9, 0)) << "emptied once, nothing since";
  EXPECT_FALSE(probe.GetEnableProcessing());

  probe.SetEnableProcessing(true);
  EXPECT_TRUE(probe.GetEnableProcessing());
  // ts has moved on over the 20 refused frames, so this is the time of the first frame that will
  // be accepted. The read below must start here, less the filter delay, which proves that no older
  // samples were left in front of it.
  const std::uint64_t firstAfter = ts;
  probe.SetIQDataBufferSize(65536, 65536);  // two blocks of 32,768
  probe.FeedPaced(9, id, ts);
  ASSERT_TRUE(Stored(32768));
  // A null buffer asks how many samples a read would deliver without taking them: the count of
  // 65,536 below is followed by a read of the same 65,536. Nine frames make 73,602 samples, one
  // block; with eight more there are 139,026, enough for two.
  EXPECT_EQ(probe.GetIQData(nullptr), 0) << "one block is below the minimum";
  probe.FeedPaced(8, id, ts);
  ASSERT_TRUE(Stored(65536));
  EXPECT_EQ(probe.GetIQData(nullptr), 65536) << "only counts";
  std::vector<Cplx32> buffer(65536);
  IQStreamIQInfo info{};
  ASSERT_EQ(probe.GetIQData(buffer.data(), &info), 65536);
  EXPECT_EQ(info.timestamp, firstAfter - static_cast<std::uint64_t>(std::llround(probe.GetTotalDelay())))
      << "the first frame after processing came back opens a new first block";
  EXPECT_EQ(info.acquisitionStatus & 0x2002u, 0x2002u) << "the refused frames are a gap before it";
}

// The end of the data: the frames of a recording, then EndOfData.
struct EndOfDataStreamCase {
  // Becomes the suffix of the test's name through the generator at the instantiation, so it must
  // be unique among the cases and hold only characters GoogleTest accepts in names, without spaces
  // or hyphens.
  const char* name;
  double bandwidthHz;
  int frames;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it, the struct would appear as raw bytes in failure messages.
void PrintTo(const EndOfDataStreamCase& c, std::ostream* os) { *os << c.name; }

class IQStreamEndOfData : public IQStreamPipeline, public ::testing::WithParamInterface<EndOfDataStreamCase> {
 protected:
  // Ends the data, waits until the end is delivered and then reads every
  // stored sample: per read its size and info.
  void EndAndDrain(std::vector<std::int32_t>& sizes, std::vector<IQStreamIQInfo>& infos) {
    probe.EndOfData();
    // Reading may begin only once the end is through the pipeline. Before that, the loop below
    // could find less than the minimum stored, take this for the end and miss the tail.
    ASSERT_TRUE(Eventually([&] { return !probe.EndOfDataPending(); }));
    std::vector<Cplx32> buffer(static_cast<std::size_t>(probe.GetIQDataBufferSize()));
    for (;;) {
      IQStreamIQInfo info{};
      const std::int32_t n = probe.GetIQData(buffer.data(), &info);
      if (n <= 0) return;
      sizes.push_back(n);
      infos.push_back(info);
    }
  }
  // The reads of frames frames from firstTimestamp on: all of them, in
  // client blocks but the last, with contiguous time stamps and no gap.
  void ExpectEveryFrameSample(const std::vector<std::int32_t>& sizes, const std::vector<IQStreamIQInfo>& infos,
                              int frames, std::uint64_t firstTimestamp) {
    const auto d = static_cast<std::uint64_t>(probe.GetDecimation());
    // The integer division drops an incomplete last output sample: 30 frames at D = 16 are 245,340
    // / 16 = 15,333.75, of which 15,333 are expected.
    const std::uint64_t expected = static_cast<std::uint64_t>(frames) * FrameFooter::SAMPLES_PER_FRAME / d;
    std::uint64_t total = 0;
    // Output time stamps are earlier than the input's by the rounded filter delay. From there each
    // read must start exactly where the one before ended, counted in input samples, so a lost or
    // repeated sample shows at the read where it happened.
    std::uint64_t timestamp = firstTimestamp - static_cast<std::uint64_t>(std::llround(probe.GetTotalDelay()));
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      SCOPED_TRACE(r);
      if (r + 1 < sizes.size()) {
        EXPECT_EQ(sizes[r], probe.GetIQDataBufferSize());
      }
      EXPECT_EQ(infos[r].timestamp, timestamp);
      // The mask covers the gap bit 0x2 and both of its positions, 0x2000 before the first block
      // and 0x4000 further on. The short block at the end must not be taken for a gap.
      EXPECT_EQ(infos[r].acquisitionStatus & 0x6002u, 0u);
      timestamp += static_cast<std::uint64_t>(sizes[r]) * d;
      total += static_cast<std::uint64_t>(sizes[r]);
    }
    EXPECT_EQ(total, expected);
  }
};

TEST_P(IQStreamEndOfData, EveryRecordedSampleIsStoredBeforeTheEndIsDelivered) {
  const EndOfDataStreamCase& c = GetParam();
  probe.SetAcqBandwidth(c.bandwidthHz);
  ASSERT_EQ(probe.Start(), 0);
  probe.FeedPaced(c.frames, id, ts);
  std::vector<std::int32_t> sizes;
  std::vector<IQStreamIQInfo> infos;
  EndAndDrain(sizes, infos);
  ExpectEveryFrameSample(sizes, infos, c.frames, kT0);
  // The last read may be smaller than the usual minimum. Otherwise the 24,086 samples after two
  // client blocks of 131,072 would stay in the ring for good.
  EXPECT_EQ(probe.OutputCount(), 0) << "the block that ends the data left the ring whole";
}

// Processing blocks of 65,536 samples, 8 records of 8,192; client blocks of
// 131,072 samples from 262,144 input samples at D = 2, one at D = 16.
const EndOfDataStreamCase kEndOfDataStreamCases[] = {
    {"OnlyAPartFilledBlock", 40e6, 3},            // 24,534 samples: three records, the last part-filled
    {"TailInsideOneRecord", 40e6, 9},             // one block and 8,066 samples
    {"TailOfEightRecordsLastPartFilled", 40e6, 16},  // one block and 65,312 samples
    {"WholeReadsThenTheTail", 40e6, 70},          // two client blocks and 24,086 output samples
    {"TailThroughTheCascades", 5e6, 30},          // three blocks and 48,732 samples, 15,333 at D = 16
};

INSTANTIATE_TEST_SUITE_P(Recordings, IQStreamEndOfData, ::testing::ValuesIn(kEndOfDataStreamCases),
                         [](const ::testing::TestParamInfo<EndOfDataStreamCase>& info) { return info.param.name; });

TEST_F(IQStreamPipeline, FramesAfterTheEndOfTheDataOpenABlockOfTheirOwn) {
  probe.EndOfData();
  EXPECT_FALSE(probe.EndOfDataPending()) << "not streaming: nothing to deliver";
  probe.SetAcqBandwidth(40e6);
  ASSERT_EQ(probe.Start(), 0);
  probe.FeedPaced(9, id, ts);
  probe.EndOfData();
  ASSERT_TRUE(Eventually([&] { return !probe.EndOfDataPending(); }));
  // The source starts again: its frames follow the short block in the ring.
  const std::uint64_t again = ts;
  // The time stamps run on without a gap, so only the mark of the end separates the two
  // recordings. The second one is fed before anything is read, which puts both in the ring at
  // once.
  probe.FeedPaced(70, id, ts);
  probe.EndOfData();
  ASSERT_TRUE(Eventually([&] { return !probe.EndOfDataPending(); }));
  std::vector<Cplx32> buffer(static_cast<std::size_t>(probe.GetIQDataBufferSize()));
  IQStreamIQInfo info{};
  // A read does not go past an end of data, even with enough samples behind it to fill the client
  // block: 73,602 / 2 = 36,801 are delivered, one whole block of 32,768 and a tail of 4,033.
  ASSERT_EQ(probe.GetIQData(buffer.data(), &info), 9 * 8178 / 2) << "the first end ends its read";
  std::vector<std::int32_t> sizes;
  std::vector<IQStreamIQInfo> infos;
  for (std::int32_t n; (n = probe.GetIQData(buffer.data(), &info)) > 0;) {
    sizes.push_back(n);
    infos.push_back(info);
  }
  const std::uint64_t delay = static_cast<std::uint64_t>(std::llround(probe.GetTotalDelay()));
  ASSERT_EQ(sizes, (std::vector<std::int32_t>{131072, 131072, 24086}));
  EXPECT_EQ(infos[0].timestamp, again - delay) << "the new frames' own block";
  EXPECT_EQ(infos[1].timestamp, again - delay + 2u * 131072u);
  EXPECT_EQ(infos[2].timestamp, again - delay + 4u * 131072u);
}

TEST(IQStreamStatus, StatusWordOfMergedBlockInfos) {
  ConsumerSharedState shared;
  IQStreamProbe probe(&shared);
  probe.SetAcqBandwidth(40e6);
  // Begin sets up the rings without starting threads, and End leaves their sizes readable. The
  // cases need the real sizes, because the fill bits depend on a fraction of the ring.
  ASSERT_TRUE(probe.Begin(0.1, 0.1));
  probe.End();
  const std::int32_t in = probe.GetInputRingSize();
  const std::int32_t out = probe.GetOutputRingSize();
  const std::int32_t a = 32768;
  // A block that sets no status bit: empty rings, no marks and 65,536 input samples. Time stamps
  // 65,536 apart therefore join without a gap, and each case's edit is the sole source of the bits
  // it expects.
  auto block = [&](std::uint64_t t) {
    ProcBlockInfo b;
    b.Clear();
    b.timestamp = t;
    b.inputSamples = 65536;
    b.outputSamples = a;
    b.inputFill = 0;
    b.outputFill = 0;
    return b;
  };
  using Edit = std::function<void(std::vector<ProcBlockInfo>&)>;
  // A gap always sets 0x2, and with the extended status also its position: 0x2000 when it lies
  // before the first merged block, 0x4000 when it lies later or inside one. The fill bits need
  // more than 75 %, so exactly 75 % stays clear.
  const struct {
    const char* name;
    Edit edit;
    std::uint32_t bits;
  } cases[] = {
      {"clean", [](auto&) {}, 0},
      {"overrange", [](auto& v) { v[1].overrangeBlocks = 2; }, 0x1},
      {"gap before", [](auto& v) { v[0].discontinuityBefore = 1; }, 0x2 | 0x2000},
      {"gap before a later block", [](auto& v) { v[2].discontinuityBefore = 1; }, 0x2 | 0x4000},
      {"gap inside", [](auto& v) { v[0].discontinuityInside = 1; }, 0x2 | 0x4000},
      {"time step", [](auto& v) { v[2].timestamp += 1; }, 0x2 | 0x4000},
      // The block that ends the data is shorter; the time to it is the one before's length.
      {"shorter last block", [](auto& v) { v[2].inputSamples = 8066; v[2].outputSamples = 4033; }, 0},
      {"time step to a shorter last block", [](auto& v) { v[2].inputSamples = 8066; v[2].timestamp -= 1; },
       0x2 | 0x4000},
      {"input fill at 75 %", [&](auto& v) { v[1].inputFill = in * 3 / 4; }, 0},
      {"input fill above 75 %", [&](auto& v) { v[1].inputFill = in * 3 / 4 + 1; }, 0x4},
      {"input overflow", [](auto& v) { v[2].inputOverflow = 1; }, 0x8},
      {"output fill above 75 %", [&](auto& v) { v[0].outputFill = out * 3 / 4 + 1; }, 0x10},
      {"output overflow", [](auto& v) { v[1].outputOverflow = 1; }, 0x20},
      {"footer bit 0x20", [](auto& v) { v[2].statusBit20Blocks = 1; }, 0x8000},
  };
  for (const bool extended : {true, false}) {
    probe.SetExtendedStatus(extended);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (extended ? "" : ", extended off"));
      std::vector<ProcBlockInfo> v = {block(5000), block(5000 + 65536), block(5000 + 2 * 65536)};
      c.edit(v);
      probe.ClearAcqStatus();
      // Without the extended status the bits from 0x2000 up are left out of both halves: a gap
      // before the first block gives 0x2 instead of 0x2002.
      const std::uint32_t expected = extended ? c.bits : c.bits & 0x1FFF;
      const std::uint32_t word = probe.ComputeAcqStatus(VYX_API::IQStreamConsumer::MergeBlockInfos(v.data(), 3, a));
      // The low half describes this read alone, the high half collects bits over all reads since
      // the last clear. An input overflow gives 0x00080008, the following read without faults
      // 0x00080000, and after ClearAcqStatus the word is 0.
      EXPECT_EQ(word, expected | (expected << 16));
      // The high half keeps the bits until cleared.
      std::vector<ProcBlockInfo> clean = {block(0)};
      EXPECT_EQ(probe.ComputeAcqStatus(VYX_API::IQStreamConsumer::MergeBlockInfos(clean.data(), 1, a)),
                expected << 16);
      probe.ClearAcqStatus();
      EXPECT_EQ(probe.ComputeAcqStatus(VYX_API::IQStreamConsumer::MergeBlockInfos(clean.data(), 1, a)), 0u);
    }
  }
}

TEST(IQStreamStatus, MergeSumsCountsAndShiftsMarksByBlock) {
  std::vector<ProcBlockInfo> v(3);
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i].Clear();
    v[i].timestamp = 100 + 65536 * i;
    v[i].inputSamples = 65536;
    v[i].outputSamples = 1024;
    v[i].overrangeBlocks = 1;
    v[i].statusBlocks = static_cast<std::int32_t>(i);
    // Input fills fall (30, 20, 10) while output fills rise (0, 5, 10). Merging must take the
    // maximum of each; taking the first or the last block's value would fail one of the two checks
    // at the end.
    v[i].inputFill = static_cast<std::int32_t>(10 * (3 - i));
    v[i].outputFill = static_cast<std::int32_t>(5 * i);
  }
  v[1].ppsIndex = 7;
  v[2].ppsIndex = 9;
  v[0].triggerCount = 1;
  v[0].triggerIndices[0] = 3;
  v[2].triggerCount = 2;
  v[2].triggerIndices[0] = 0;
  v[2].triggerIndices[1] = 1023;
  const ProcBlockInfo m = VYX_API::IQStreamConsumer::MergeBlockInfos(v.data(), 3, 1024);
  EXPECT_EQ(m.timestamp, 100u);
  EXPECT_EQ(m.inputSamples, 3 * 65536);
  EXPECT_EQ(m.outputSamples, 3 * 1024);
  EXPECT_EQ(m.overrangeBlocks, 3);
  EXPECT_EQ(m.statusBlocks, 3);
  EXPECT_EQ(m.ppsIndex, 1024 + 7) << "the first 1PPS mark";
  ASSERT_EQ(m.triggerCount, 3);
  EXPECT_EQ(m.triggerIndices[0], 3);
  // Marks move by the output samples of the blocks in front: index 0 of the third block becomes 2
  // x 1,024 = 2,048. Of the two 1PPS marks the earlier is kept, at 1,024 + 7.
  EXPECT_EQ(m.triggerIndices[1], 2048);
  EXPECT_EQ(m.triggerIndices[2], 2048 + 1023);
  EXPECT_EQ(m.triggerIndices[3], -1);
  EXPECT_EQ(m.inputFill, 30);
  EXPECT_EQ(m.outputFill, 10);
  EXPECT_EQ(m.discontinuityInside, 0);
  // At most 100 triggers.
  for (auto& b : v) {
    b.triggerCount = 60;
    for (int k = 0; k < 60; ++k) b.triggerIndices[k] = k;
  }
  // The three lists hold 180 triggers together, more than a block info has room for, so the merge
  // has to stop at 100.
  EXPECT_EQ(VYX_API::IQStreamConsumer::MergeBlockInfos(v.data(), 3, 1024).triggerCount, 100);
}

// Crafted output blocks read as each data type.
TEST(IQStreamDelivery, IntegerOutputIsTruncatedOrRoundedAndSaturated) {
  const std::vector<float> values = {1.7f, -1.7f, 1.5f, 2.5f, -1.6f, 40000.0f, -40000.0f, 3e9f};
  const std::vector<int> int32s = {1, -1, 1, 2, -1, 40000, -40000, 2147483647};
  const std::vector<short> int16s = {2, -2, 2, 2, -2, 32767, -32768, 32767};
  for (const int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    ConsumerSharedState shared;
    IQStreamProbe probe(&shared);
    probe.SetAcqBandwidth(9765.625);  // D = 8,192: blocks of 8 samples, client blocks of 128 .. 1,024
    ASSERT_EQ(probe.SetOutputConfiguration(0, type), 0);
    ASSERT_TRUE(probe.Begin(0.1, 0.1));
    probe.End();
    ASSERT_EQ(probe.GetOutputBlockSize(), 8);
    probe.SetIQDataBufferSize(128, 128);
    std::vector<Cplx32> block(8);
    // The imaginary parts are the same values negated and in reverse order, so a swap of the two
    // components or of samples shows, and both ends of the ranges are reached.
    for (int k = 0; k < 8; ++k) block[static_cast<std::size_t>(k)] = {values[static_cast<std::size_t>(k)], -values[static_cast<std::size_t>(7 - k)]};
    ProcBlockInfo info;
    info.Clear();
    info.inputSamples = 65536;
    info.outputSamples = 8;
    for (int b = 0; b < 16; ++b) {
      info.timestamp = 5000 + 65536 * static_cast<std::uint64_t>(b);
      ASSERT_TRUE(probe.StoreOutputBlock(block, info));
    }
    EXPECT_EQ(probe.GetIQData(nullptr), 128) << "only counts";
    // Eight bytes per complex sample suit float and int32; int16 fills just half of the buffer.
    std::vector<std::uint8_t> buffer(128 * 8, 0);
    IQStreamIQInfo client{};
    ASSERT_EQ(probe.GetIQData(buffer.data(), &client), 128);
    EXPECT_EQ(client.timestamp, 5000u);
    EXPECT_EQ(client.scaleFactor, probe.GetScaleFactor());
    EXPECT_EQ(client.triggerCount, 0);
    for (int b = 0; b < 16; ++b) {
      for (int k = 0; k < 8; ++k) {
        const std::size_t re = static_cast<std::size_t>(2 * (8 * b + k));
        const std::size_t ki = static_cast<std::size_t>(k);
        const std::size_t km = static_cast<std::size_t>(7 - k);
        if (type == 0) {
          const float* f = reinterpret_cast<const float*>(buffer.data());
          ASSERT_EQ(f[re], values[ki]);
          ASSERT_EQ(f[re + 1], -values[km]);
        } else if (type == 1) {
          const int* v = reinterpret_cast<const int*>(buffer.data());
          ASSERT_EQ(v[re], int32s[ki]) << k;
          // The range is not symmetric, so the expected value for -3e9 cannot be the negated
          // maximum. The minimum is written as a subtraction because 2147483648 does not fit an
          // int literal.
          ASSERT_EQ(v[re + 1], km == 7 ? -2147483647 - 1 : -int32s[km]) << k;
        } else {
          const short* v = reinterpret_cast<const short*>(buffer.data());
          ASSERT_EQ(v[re], int16s[ki]) << k;
          // Three entries cannot be had by negating the table: -3e9 and -40,000 saturate to
          // -32,768, not -32,767, and +40,000 to 32,767, where negating -32,768 would give 32,768.
          ASSERT_EQ(v[re + 1], km == 7 ? -32768 : km == 5 ? -32768 : km == 6 ? 32767 : -int16s[km]) << k;
        }
      }
    }
    EXPECT_EQ(probe.GetIQData(buffer.data(), &client), 0) << "fewer than the minimum stored";
  }
}

// An int16 run keeps its output rounded: read after the configuration has
// changed, its blocks give those values in the new form; the next start
// stores the new form again.
TEST(IQStreamDelivery, AnInt16RunsOutputReadInAnotherFormKeepsItsRoundedValues) {
  ConsumerSharedState shared;
  IQStreamProbe probe(&shared);
  probe.SetAcqBandwidth(9765.625);  // D = 8,192: blocks of 8 samples
  ASSERT_EQ(probe.SetOutputConfiguration(0, 2), 0);
  ASSERT_TRUE(probe.Begin(0.1, 0.1));
  probe.End();
  probe.SetIQDataBufferSize(128, 128);
  const std::vector<Cplx32> block(8, Cplx32{1.7f, -40000.0f});
  ProcBlockInfo info;
  info.Clear();
  info.inputSamples = 65536;
  info.outputSamples = 8;
  auto store = [&] {
    for (int b = 0; b < 16; ++b) ASSERT_TRUE(probe.StoreOutputBlock(block, info));
  };
  store();
  struct Case {
    int dataType;
    bool restart;
    double re, im;
  };
  // int32: 2 and -32,768 as stored; float after a restart: unrounded.
  for (const Case c : {Case{0, false, 2.0, -32768.0}, Case{1, false, 2.0, -32768.0}, Case{0, true, 1.7f, -40000.0}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.dataType << (c.restart ? ", restarted" : ""));
    ASSERT_EQ(probe.SetOutputConfiguration(0, c.dataType), 0);
    if (c.restart) {
      // The case before left 128 rounded samples in the ring. This read expects the unrounded
      // values, so Begin has to discard the old samples and not append to them.
      ASSERT_TRUE(probe.Begin(0.1, 0.1));
      probe.End();
      probe.SetIQDataBufferSize(128, 128);
      store();
    }
    std::vector<std::uint8_t> buffer(128 * 8, 0);
    ASSERT_EQ(probe.GetIQData(buffer.data()), 128);
    for (int k = 0; k < 2 * 128; k += 2) {
      double re = 0.0, im = 0.0;
      if (c.dataType == 0) {
        re = reinterpret_cast<const float*>(buffer.data())[k];
        im = reinterpret_cast<const float*>(buffer.data())[k + 1];
      } else {
        re = reinterpret_cast<const int*>(buffer.data())[k];
        im = reinterpret_cast<const int*>(buffer.data())[k + 1];
      }
      ASSERT_EQ(re, c.re) << k;
      ASSERT_EQ(im, c.im) << k;
    }
    // The read emptied the ring, so the next case needs new blocks. They are still rounded as
    // int16, since no Begin has come in between.
    if (!c.restart) store();
  }
}

TEST(IQStreamEqualiser, ExternalDataAreEqualisedOnlyWhileTheEqualiserIsOff) {
  KernelCorrection correction({{0.1, -0.05}, {0.2, 0.1}, {1.0, 0.0}, {-0.3, 0.2}, {0.05, 0.02}}, 2);
  ConsumerSharedState shared;
  IQStreamProbe probe(&shared);
  std::int32_t count = -1;
  // A non-null dummy that is never dereferenced; like the -1 in count, it shows that the call
  // really writes both results when there is no correction.
  Cplx32* taps = reinterpret_cast<Cplx32*>(1);
  probe.GetEQCoefficients(&count, &taps);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(taps, nullptr) << "no channel correction";

  probe.SetChannelCorrection(&correction);
  probe.SetIFCenterFrequency(28e6);
  probe.SetAcqBandwidth(10e6);
  ASSERT_TRUE(probe.Configure());
  probe.GetEQCoefficients(&count, &taps);
  const DSPL::VecCplx32& installed = probe.GetDownConverter().GetEqualiserTaps();
  ASSERT_EQ(count, 5);
  ASSERT_NE(taps, nullptr);
  for (int k = 0; k < count; ++k) EXPECT_TRUE(Same(taps[k], installed[k]));

  std::vector<Cplx32> data(64);
  for (int i = 0; i < 64; ++i) data[static_cast<std::size_t>(i)] = {std::sin(0.3f * i), std::cos(0.11f * i)};
  // The reference is the direct convolution with the reported taps, y[n] = sum of taps[k] x[n -
  // k]. The bound k <= n treats everything before the first sample as zero, so it matches only a
  // filter that was flushed.
  auto expected = [&](const std::vector<Cplx32>& x) {
    std::vector<Cplx32> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
      std::complex<double> sum = 0.0;
      for (std::size_t k = 0; k < 5 && k <= n; ++k) {
        sum += std::complex<double>(taps[k].re, taps[k].im) * std::complex<double>(x[n - k].re, x[n - k].im);
      }
      y[n] = {static_cast<float>(sum.real()), static_cast<float>(sum.imag())};
    }
    return y;
  };

  // Off: equalised, with the equaliser's delay; flushed first on reset.
  probe.SetEnableEQ(false);
  ASSERT_TRUE(probe.Configure());
  // The second pass must give the first one's result although the filter has just run: only a
  // reset that clears its history allows that.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Cplx32> x = data;
    double delay = -1.0;
    probe.ApplyEQExternalData(64, x.data(), true, &delay);
    EXPECT_EQ(delay, probe.GetDownConverter().GetEqualiserDelay());
    const std::vector<Cplx32> y = expected(data);
    for (std::size_t n = 0; n < x.size(); ++n) {
      ASSERT_NEAR(x[n].re, y[n].re, 1e-5) << pass << " " << n;
      ASSERT_NEAR(x[n].im, y[n].im, 1e-5) << pass << " " << n;
    }
  }
  // Without reset the filter goes on from the data before.
  std::vector<Cplx32> x = data;
  probe.ApplyEQExternalData(64, x.data(), false, nullptr);
  // The first output now also contains the last samples of the previous call, so it has to differ
  // from the value computed with an empty history.
  EXPECT_FALSE(Same(x[0], expected(data)[0]));

  // On: the streamed data were equalised already and pass unchanged.
  probe.SetEnableEQ(true);
  ASSERT_TRUE(probe.Configure());
  x = data;
  double delay = -1.0;
  probe.ApplyEQExternalData(64, x.data(), true, &delay);
  EXPECT_EQ(delay, 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) ASSERT_TRUE(Same(x[n], data[n]));
}

TEST(IQStreamWait, WaitForDataReadyPollsTheOutput) {
  // This test does not use the fixture, so it sets the process-wide times itself and restores them
  // at its end.
  VYX_API::IQStreamConsumer::SetInputBufferTimeLength(0.1);
  VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(0.1);
  ConsumerSharedState shared;
  IQStreamProbe probe(&shared);
  bool ready = true;
  // Without a running stream the call returns an error instead of waiting, and still writes false
  // over the initial true.
  EXPECT_EQ(probe.WaitForIQDataReady(10, &ready), 1304);
  EXPECT_FALSE(ready);
  probe.SetAcqBandwidth(40e6);
  ASSERT_EQ(probe.Start(), 0);
  EXPECT_EQ(probe.WaitForIQDataReady(0, &ready), 0);
  EXPECT_FALSE(ready);
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  // 40 frames complete four processing blocks, 4 x 32,768 = 131,072 output samples: exactly one
  // client block, the least that counts as ready here.
  probe.FeedPaced(40, id, ts);
  EXPECT_EQ(probe.WaitForIQDataReady(20000, &ready), 0);
  EXPECT_TRUE(ready);
  // A status code that is set is returned in place of 0 although data are stored. The flag is
  // optional, as the null pointer shows.
  probe.SetStatusCode(3101);
  EXPECT_EQ(probe.WaitForIQDataReady(20000, nullptr), 3101);
  probe.Stop();
  VYX_API::IQStreamConsumer::SetInputBufferTimeLength(-1.0);
  VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(-1.0);
}

TEST(IQStreamBufferTimes, ClampedOrRestored) {
  using C = VYX_API::IQStreamConsumer;
  const struct {
    double value;
    int result;
    double stored;
  } cases[] = {{0.5, 0, 0.5}, {0.05, 302, 0.1}, {20.0, 302, 10.0}, {-1.0, 0, 0.25}, {10.0, 0, 10.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(C::SetInputBufferTimeLength(c.value), c.result) << c.value;
    EXPECT_EQ(C::GetInputBufferTimeLength(), c.stored) << c.value;
  }
  EXPECT_EQ(C::SetOutputBufferTimeLength(-3.0), 0);
  EXPECT_EQ(C::GetOutputBufferTimeLength(), 0.5);
  // The last case left 10 in the process-wide input time, which would give every later consumer
  // far larger rings.
  C::SetInputBufferTimeLength(-1.0);
}

}  // namespace

namespace {

// A frame held back by the stream-mode 3 pacing holds the running lock; a
// stop in the meantime makes it give up at once instead of after its 5 s.
TEST(IQStreamPacing, StopEndsTheHoldOfAFrameHeldBack) {
  ConsumerSharedState shared;
  IQStreamProbe probe(&shared);
  probe.SetAcqBandwidth(40e6);
  ASSERT_TRUE(probe.Begin(0.1, 0.1));  // running, no threads: nothing drains the input
  shared.pacingMode.store(3);
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  while (probe.InputCount() <= probe.InputUsable() / 9) probe.Feed(1, id, ts);
  std::thread stopper;
  // Runs within the feed, at each pause of the frame. The joinable check starts the stopping
  // thread at the first pause only, as assigning to a joinable std::thread would terminate the
  // process. The short real sleep gives that thread time to run.
  probe.onSleep = [&](IQStreamProbe& p) {
    if (!stopper.joinable()) stopper = std::thread([&p] { p.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  probe.sleeps = 0;
  probe.Feed(1, id, ts);
  // Needs at least one pause to have happened, since joining a thread that was never started
  // throws; filling the ring above a ninth beforehand ensures it. The state is checked only after
  // the join, when Stop has returned.
  stopper.join();
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_LT(probe.sleeps, 500) << "the frame gave up its hold for the stop";
}

}  // namespace
}  // namespace vyx_test
