// The IQ block consumer on crafted frames: the ring's sizes, free-run and
// triggered records, the pre-trigger frames, where a read starts, the
// retrieval limits and results, the acquisition records, the playback
// pacing on a counting clock and the ends of a read that waits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/hardware/ConfigFile.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/IQConsumerTestBench.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

constexpr std::int64_t SPF = 8178;
constexpr double FULL_SCALE = 32767.0;  // gain scaling that gives the raw counts back

// Every consumer in this fixture runs on a counting clock, so pacing pauses that add up to 30 s
// are counted and not waited for in real time.
class IQConsumerFrames : public ::testing::Test {
 protected:
  IQConsumerFrames() : iq(&shared, clock.Clock()) {}

  // The crafted frame is a temporary that is gone when the call returns, so these tests also
  // depend on CopyFrame taking its own copy into the ring.
  void Feed(std::uint32_t n, std::uint16_t status = 0, std::uint16_t index = 0) {
    iq.CopyFrame(CraftedFrame(n, status, index).data());
  }
  // A free-run record of `frames` frames, prepared as the manager does.
  void FreeRun(std::int32_t frames, std::int64_t adcSamples, std::int64_t preTrigger = 0) {
    // A complete free-run record needs exactly the frames asked for, whereas trigger mode adds
    // two. The reset comes last: it opens the new record, and the next frame fed becomes frame 0
    // of it.
    iq.SetTriggerMode(false);
    iq.SetBlockFrames(frames);
    iq.PrepareRecordBuffer(adcSamples, preTrigger);
    iq.ResetBuffers(false);
  }
  std::int64_t HeldFrames() { return iq.GetRingHeldBytes() / IQConsumer::kFrameBytes; }
  // count raw samples of the record.
  std::vector<float> ReadIF(std::int32_t count, ReturnStatus expected = noError) {
    // The vector is sized from count, so count must not be negative here; refused counts are
    // tested by calling GetIFSamples directly. A successful read takes the record, so a second
    // call needs a new one.
    std::vector<float> out(static_cast<std::size_t>(count));
    EXPECT_EQ(iq.GetIFSamples(out.data(), count, FULL_SCALE), expected);
    return out;
  }
  // The samples of the crafted stream from position g0 on.
  static void ExpectStreamFrom(const std::vector<float>& samples, std::int64_t g0) {
    // Position g counts samples through the whole crafted stream: g = 11456 is sample 3278 of
    // frame 1. The tolerance covers the float scaling down to volts and back to counts. The first
    // mismatch ends this helper, not the calling test.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::int64_t g = g0 + static_cast<std::int64_t>(i);
      ASSERT_NEAR(samples[i], static_cast<float>(CraftedSample(static_cast<std::uint32_t>(g / SPF), g % SPF)), 0.01)
          << "sample " << i;
    }
  }

  // The consumer is built from the other two members, so the clock and the shared state must stay
  // declared before it; they then also outlive it.
  CountingClock clock;
  ConsumerSharedState shared;
  IQConsumer iq;
};

TEST(IQConsumerRing, SizedFromTheLongestRecordReadAtConstruction) {
  EXPECT_EQ(IQConsumer::ConfiguredRingBytes(2.25), 527317533);
  // The 9 s ring is beyond what 31 bits of a product of two counts can hold.
  EXPECT_EQ(IQConsumer::ConfiguredRingBytes(9.0), 2041905941);

  // With allocateBuffers left at zero a consumer starts with a quarter of its configured ring,
  // 527317533 / 4 = 131829383 bytes. Setting the flag gives the next consumer the full ring at
  // once.
  ConsumerSharedState shared;
  IQConsumer quarter(&shared);
  EXPECT_EQ(quarter.GetConfiguredRingBytes(), 527317533);
  EXPECT_EQ(quarter.GetRingBytes(), 527317533 / 4);
  shared.allocateBuffers.store(1);
  IQConsumer full(&shared);
  EXPECT_EQ(full.GetRingBytes(), 527317533);

  shared.allocateBuffers.store(0);
  // The limit is process-wide and is read in the constructor, so the test sets it, builds the
  // consumer and puts the default back at once. Otherwise later tests would get rings of another
  // size.
  ASSERT_EQ(IQRecordTimeLimit::Set(1.0), noError);
  IQConsumer shortRecords(&shared);
  IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
  EXPECT_EQ(shortRecords.GetConfiguredRingBytes(), IQConsumer::ConfiguredRingBytes(1.0));
  EXPECT_EQ(shortRecords.GetRingBytes(), 61709549);
  EXPECT_EQ(quarter.GetConfiguredRingBytes(), 527317533) << "read once, at construction";
}

// A trigger wait moves the ring on a frame at a time, so a record can begin
// with the frame that the ring's end cuts in two: its samples, those of the
// frames behind it and the first frame's time stamp come out as the stream
// has them.
TEST(IQConsumerRing, ARecordAcrossTheRingsEndKeepsItsSamplesAndTimeStamp) {
  ConsumerSharedState shared;
  CountingClock clock;
  ASSERT_EQ(IQRecordTimeLimit::Set(1.0), noError);
  IQConsumer iq(&shared, clock.Clock());
  IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
  // The ring has one slot more than the bytes it reports. The frame size does not divide the slot
  // count, which the next check makes sure of; if it did, no frame would be cut and the test would
  // prove nothing.
  const std::int64_t slots = iq.GetRingBytes() + 1;
  ASSERT_NE(slots % IQConsumer::kFrameBytes, 0);
  const auto cut = static_cast<std::uint32_t>(slots / IQConsumer::kFrameBytes);  // the frame the end cuts

  // A pre-trigger of 5,000 samples keeps one frame ahead of the trigger, and
  // a trigger at index 100 starts the record 3,278 samples into it.
  iq.SetTriggerMode(true);
  iq.SetBlockFrames(3);
  iq.PrepareRecordBuffer(3 * SPF, 5000);
  iq.ResetBuffers(false);
  ASSERT_EQ(iq.GetRingBytes() + 1, slots);
  std::uint32_t n = 0;
  // With one frame waiting ahead of the trigger, each new frame pushes out the one before it.
  // After this loop only the frame numbered cut is held, its first part at the ring's end and the
  // rest at the ring's start.
  for (; n <= cut; ++n) iq.CopyFrame(CraftedFrame(n).data());
  iq.CopyFrame(CraftedFrame(n++, FrameFooter::STATUS_TRIGGER, 100).data());
  while (!iq.IsDataReady()) iq.CopyFrame(CraftedFrame(n++).data());

  ConsumerAcqInfo info{};
  ASSERT_EQ(iq.GetAcqInfo(&info), noError);
  EXPECT_EQ(info.firstFrameId, cut);
  // The read begins 3,278 samples into the record, so 3 x 8,178 samples reach into its fourth
  // frame. That frame is there because trigger mode collects two more than the three block frames.
  DSPL::VecReal32 out(static_cast<int>(3 * SPF));
  std::uint64_t timestamp = 0;
  ASSERT_EQ(iq.GetADCSamples(out, out.GetSize(), 1.0f, &timestamp), noError);
  // This is the time stamp of the first frame held, not of the first sample handed out: the 3,278
  // skipped samples are not added.
  EXPECT_EQ(timestamp, 1000000u + std::uint64_t{cut} * SPF);
  EXPECT_EQ(iq.GetRecordStart(), 3278);
  for (int i = 0; i < out.GetSize(); ++i) {
    const std::int64_t g = std::int64_t{cut} * SPF + 3278 + i;
    ASSERT_EQ(out[i], static_cast<float>(CraftedSample(static_cast<std::uint32_t>(g / SPF), g % SPF))) << i;
  }
}

// A value out of range is reported with errorParameter and still changes the limit to the nearer
// bound: 0.5 stores 1.0 and 12.0 stores 9.0. The not-a-number case follows 12.0, so its 9.0 is
// also the value already stored; keep the order of the cases in mind when adding one.
TEST(IQConsumerRing, RecordTimeLimitIsHeldToOneToNineSeconds) {
  struct Case {
    double seconds;
    ReturnStatus status;
    double stored;
  };
  for (const Case c : {Case{3.5, noError, 3.5}, Case{0.5, errorParameter, 1.0}, Case{12.0, errorParameter, 9.0},
                       Case{std::nan(""), errorParameter, 9.0}, Case{9.0, noError, 9.0}}) {
    EXPECT_EQ(IQRecordTimeLimit::Set(c.seconds), c.status) << c.seconds;
    EXPECT_EQ(IQRecordTimeLimit::Get(), c.stored) << c.seconds;
  }
  IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
}

TEST(IQConsumerRing, PrepareGrowsTheQuarterRingForLongRecordsInSixtyFourBits) {
  struct Case {
    std::int64_t adcSamples;
    std::int64_t ringBytes;
    std::int64_t usable;
  };
  // 100,000 samples fit the quarter ring; 70 million need the full one; 1.5
  // billion exceed even that (2 x samples overflows 32 bits) and are cut to
  // what half the ring holds.
  for (const Case c : {Case{100000, 131829383, 100000}, Case{70000000, 527317533, 70000000},
                       Case{1500000000, 527317533, 263658766}}) {
    ConsumerSharedState shared;
    IQConsumer iq(&shared);
    // A sample takes two bytes in the ring. 70 million samples need 140,000,000 bytes, more than
    // the 131,829,383 of the quarter ring, so the ring grows. 1.5 billion need 3,000,000,000, so
    // the usable count falls to 527317533 / 2 = 263658766.
    iq.PrepareRecordBuffer(c.adcSamples, 0);
    EXPECT_EQ(iq.GetRingBytes(), c.ringBytes) << c.adcSamples;
    EXPECT_EQ(iq.GetUsableADCSamples(), c.usable) << c.adcSamples;
  }
}

TEST_F(IQConsumerFrames, FreeRunRecordOfOneFrameDropsTheSecond) {
  FreeRun(1, SPF);
  EXPECT_FALSE(iq.IsDataReady());
  Feed(0);
  EXPECT_TRUE(iq.IsDataReady());
  EXPECT_EQ(iq.GetTriggerFrame(), 0);
  // The record is already complete, so this frame must not be added: the ring still holds one
  // frame, and the frame id and time stamp below are those of frame 0.
  Feed(1);
  EXPECT_EQ(HeldFrames(), 1);
  ConsumerAcqInfo info{};
  ASSERT_EQ(iq.GetAcqInfo(&info), noError);
  EXPECT_EQ(info.firstFrameId, 0u);
  EXPECT_EQ(info.timestamp, 1000000u);

  ExpectStreamFrom(ReadIF(SPF), 0);
  EXPECT_FALSE(iq.IsDataReady()) << "a record is read once";
  ReadIF(10, errorDataNotReady);

  // The next run's reset starts a new record from the next frame.
  iq.ResetBuffers(false);
  Feed(2);
  EXPECT_TRUE(iq.IsDataReady());
  ExpectStreamFrom(ReadIF(100), 2 * SPF);
}

TEST_F(IQConsumerFrames, StaleDescriptorIsDropped) {
  // The fourth argument of CraftedFrame is the frame's descriptor. A frame marked 6 while 7 is
  // current does not enter the ring, so it cannot count towards the new record.
  shared.currentFrameDescriptor.store(7);
  FreeRun(1, SPF);
  iq.CopyFrame(CraftedFrame(0, 0, 0, 6).data());
  EXPECT_EQ(HeldFrames(), 0);
  iq.CopyFrame(CraftedFrame(1, 0, 0, 7).data());
  EXPECT_TRUE(iq.IsDataReady());
}

TEST_F(IQConsumerFrames, PreTriggerOf20000SamplesHoldsThreeFramesUntilTheTrigger) {
  iq.SetTriggerMode(true);
  iq.SetBlockFrames(4);
  // Trigger mode adds two frames to the four asked for. The record can start part way into its
  // first frames, and the extra ones leave enough samples behind that start.
  EXPECT_EQ(iq.GetBlockFrames(), 6);
  iq.PrepareRecordBuffer(4 * SPF, 20000);
  iq.ResetBuffers(false);

  // A trigger before enough frames wait ahead of it does not count.
  Feed(0, FrameFooter::STATUS_TRIGGER, 50);
  EXPECT_FALSE(iq.IsTriggered());
  // The pre-trigger needs 20000 / 8178 + 1 = 3 frames. The ring keeps the newest three while it
  // waits, so after frame 5 it holds frames 3, 4 and 5.
  for (std::uint32_t n = 1; n <= 5; ++n) {
    Feed(n);
    EXPECT_LE(HeldFrames(), 3) << n;
    EXPECT_EQ(iq.IsPreTriggerFull(), n >= 3) << n;
  }
  // This trigger counts because the pre-trigger frames are waiting. The trigger frame is fourth in
  // the ring, index 3, and frames 3 to 8 make up the six frames of the record.
  Feed(6, FrameFooter::STATUS_TRIGGER, 100);
  EXPECT_TRUE(iq.IsTriggered());
  EXPECT_EQ(iq.GetTriggerFrame(), 3);
  Feed(7);
  EXPECT_FALSE(iq.IsDataReady());
  Feed(8);
  ASSERT_TRUE(iq.IsDataReady()) << "the block frames plus 2";
  EXPECT_EQ(iq.GetTriggerSample(), 3 * SPF + 100);

  const std::vector<float> samples = ReadIF(4 * SPF);
  // The trigger lies at 3 x 8178 + 100 = 24634 in the ring, and 20,000 samples before it is
  // position 4634. The read sets this start.
  EXPECT_EQ(iq.GetRecordStart(), 3 * SPF + 100 - 20000);
  // The ring's first frame is frame 3 of the stream.
  ExpectStreamFrom(samples, 3 * SPF + iq.GetRecordStart());
  ConsumerAcqInfo info{};
  iq.GetAcqInfo(&info);
  EXPECT_EQ(info.firstFrameId, 3u);
  // Here the acquisition record gives the time of the first sample used: the time stamp of frame 3
  // plus the 4,634 samples skipped in it.
  EXPECT_EQ(info.timestamp, 1000000u + 3 * SPF + 4634);
  EXPECT_EQ(info.triggerSample, 3 * SPF + 100);
}

// One trigger position with the start it must give. The start is also split into whole frames
// skipped and the offset in the next frame, so that cases on both sides of a frame boundary are
// covered.
struct StartCase {
  std::int64_t preTrigger;
  std::uint16_t triggerIndex;
  std::int64_t recordStart;
  std::int64_t framesSkipped;
  std::int64_t offset;
};

class IQConsumerRecordStart : public IQConsumerFrames, public ::testing::WithParamInterface<StartCase> {};

// The trigger frame is always the frame after the pre-trigger frames, (pre-trigger / 8178) + 1
// of them: a trigger in frame 2 needs a pre-trigger of 8,178 to 16,355 samples (with 5,000
// the trigger frame is frame 1).
TEST_P(IQConsumerRecordStart, ReadStartsAtTheTriggerLessThePreTrigger) {
  const StartCase c = GetParam();
  const std::int64_t waiting = c.preTrigger / SPF + 1;
  iq.SetTriggerMode(true);
  iq.SetBlockFrames(3);
  iq.PrepareRecordBuffer(3 * SPF, c.preTrigger);
  iq.ResetBuffers(false);
  std::uint32_t n = 0;
  while (!iq.IsPreTriggerFull()) Feed(n++);
  Feed(n++, FrameFooter::STATUS_TRIGGER, c.triggerIndex);
  EXPECT_EQ(iq.GetTriggerFrame(), waiting);
  while (!iq.IsDataReady()) Feed(n++);
  EXPECT_EQ(iq.GetTriggerSample(), waiting * SPF + c.triggerIndex);

  // The first frame's id is taken before the read because it ties ring positions to the stream.
  // The number of frames that passed before the trigger counted is not assumed anywhere in this
  // test.
  ConsumerAcqInfo info{};
  iq.GetAcqInfo(&info);
  const std::vector<float> samples = ReadIF(2 * SPF);
  EXPECT_EQ(iq.GetRecordStart(), c.recordStart);
  EXPECT_EQ(c.recordStart / SPF, c.framesSkipped);
  EXPECT_EQ(c.recordStart % SPF, c.offset);
  ExpectStreamFrom(samples, static_cast<std::int64_t>(info.firstFrameId) * SPF + c.recordStart);
}

// In the first case two frames wait ahead of the trigger, so it lies at 2 x 8178 + 3378 = 19734;
// less 8,278 that is 11456, one whole frame and 3,278 samples. In the last case one frame waits
// although no pre-trigger is asked for, so the read skips exactly that frame.
INSTANTIATE_TEST_SUITE_P(Cases, IQConsumerRecordStart,
                         ::testing::Values(StartCase{8278, 3378, 11456, 1, 3278}, StartCase{5000, 100, 3278, 0, 3278},
                                           StartCase{20000, 100, 4634, 0, 4634}, StartCase{0, 0, 8178, 1, 0}));

TEST_F(IQConsumerFrames, RetrievalNeverHandsOutMoreThanTheRecordHolds) {
  // The plan asks for more ADC samples than the one frame of the record holds.
  FreeRun(1, 20000);
  // The usable count comes from the request and the ring size, not from the frames collected. The
  // retrieval therefore needs its own limit of 8,178 samples for this one-frame record.
  EXPECT_EQ(iq.GetUsableADCSamples(), 20000);
  Feed(0);
  ReadIF(SPF + 1, errorParameter);
  std::vector<float> none;
  EXPECT_EQ(iq.GetIFSamples(nullptr, 10, FULL_SCALE), errorParameter);
  EXPECT_EQ(iq.GetIFSamples(none.data(), -1, FULL_SCALE), errorParameter);
  EXPECT_TRUE(iq.IsDataReady()) << "a refused request leaves the record";

  // The length asked for is far above what one frame can give. The call still succeeds, and the
  // result is as long as the down-converter's own figure for 8,178 input samples.
  iq.SetRecordLength(100000);
  DSPL::VecCplx32 out;
  ASSERT_EQ(iq.GetIQData(out, 100000, 28e6, 40e6, 112e6, 1.0), noError);
  DSPL::DigitalSource source;
  source.SetSource(28e6, 80e6, 112e6);
  source.SetParameters(0.0, 40e6);
  double rate = 0.0;
  std::int64_t outputs = 0;
  source.GetOutputParameters(rate, outputs, SPF);
  EXPECT_EQ(out.GetSize(), outputs) << "the frame's samples were converted, nothing beyond them";
}

TEST_F(IQConsumerFrames, GetIQDataLengths) {
  const std::int32_t n = 1000;
  const BlockPlan plan = PlanBlock(28e6, 40e6, n, 50.0);
  PrepareRun(iq, plan, n, false, 50.0);
  DSPL::VecCplx32 out;
  EXPECT_EQ(iq.GetIQData(out, n, 28e6, 40e6, 112e6, 1.0), errorDataNotReady);
  for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);

  EXPECT_EQ(iq.GetIQData(out, 0, 28e6, 40e6, 112e6, 1.0), errorParameter);
  EXPECT_TRUE(iq.IsDataReady()) << "302 keeps the record";
  ASSERT_EQ(iq.GetIQData(out, n + 500, 28e6, 40e6, 112e6, 1.0), noError);
  EXPECT_EQ(out.GetSize(), n) << "a length above the record gives the record length";
  EXPECT_TRUE(iq.IsReady()) << "the retrieval sets the ready flag";
  EXPECT_EQ(iq.GetIQData(out, n, 28e6, 40e6, 112e6, 1.0), errorDataNotReady);

  // A shorter length, and a bandwidth the down-converter refuses.
  iq.ResetBuffers(false);
  for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);
  // A failed conversion does not use up the record: the next read succeeds without another frame
  // being fed.
  EXPECT_EQ(iq.GetIQData(out, n, 28e6, -1.0, 112e6, 1.0), errorFailed);
  ASSERT_EQ(iq.GetIQData(out, 10, 28e6, 40e6, 112e6, 1.0), noError);
  EXPECT_EQ(out.GetSize(), 10);
}

// The record converted into the caller's array: the down-converted samples
// of the record, bit for bit (as a down-converter of the same plan gives
// them from the scaled samples), at most the array's length; nothing
// delivered without a record, the record kept for a refused length.
TEST_F(IQConsumerFrames, TheRecordGoesIntoTheCallersArray) {
  const std::int32_t n = 3000;
  const double gainScaling = 0.8;
  const BlockPlan plan = PlanBlock(28e6, 40e6, n, 50.0);
  PrepareRun(iq, plan, n, false, 50.0);
  // The array has one element more than the longest request, so a write past the end shows up as a
  // changed marker value.
  std::vector<DSPL::Cplx32> out(static_cast<std::size_t>(n) + 1);
  std::int32_t delivered = -1;
  EXPECT_EQ(iq.GetIQData(out.data(), n, &delivered, 28e6, 40e6, 112e6, gainScaling), errorDataNotReady);
  EXPECT_EQ(delivered, 0);
  for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);

  // The record's ADC samples as the consumer scales them, down-converted.
  const std::int64_t count = std::min(iq.GetUsableADCSamples(), std::int64_t{plan.blockFrames} * SPF);
  const float scale = static_cast<float>(gainScaling * IQConsumer::kSampleScale);
  // The crafted stream restarts at frame 0 and a free-run record begins with its first sample, so
  // the reference input can be computed without reading the consumer. Scaling must happen in the
  // same float steps as in the consumer, because the outputs are compared for equality.
  DSPL::VecReal32 samples(static_cast<int>(count));
  for (int i = 0; i < samples.GetSize(); ++i) samples[i] = static_cast<float>(CraftedSample(i / SPF, i % SPF)) * scale;
  DSPL::DigitalSource source;
  source.SetSource(28e6, 80e6, 112e6);
  source.SetParameters(0.0, 40e6);
  DSPL::VecCplx32 want;
  source.Apply(want, samples, true, 0.0);
  ASSERT_GE(want.GetSize(), n);

  EXPECT_EQ(iq.GetIQData(out.data(), 0, &delivered, 28e6, 40e6, 112e6, gainScaling), errorParameter);
  EXPECT_TRUE(iq.IsDataReady()) << "302 keeps the record";
  EXPECT_EQ(iq.GetIQData(out.data(), n, nullptr, 28e6, 40e6, 112e6, gainScaling), errorParameter);
  // The full length and a third of it, 1,000, are both checked against the start of the same
  // reference. A shorter request must give the same first samples.
  for (std::int32_t length : {n, n / 3}) {
    SCOPED_TRACE(length);
    std::fill(out.begin(), out.end(), DSPL::Cplx32{-7.0f, -7.0f});
    ASSERT_EQ(iq.GetIQData(out.data(), length, &delivered, 28e6, 40e6, 112e6, gainScaling), noError);
    ASSERT_EQ(delivered, length);
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)].re, want[i].re) << i;
      ASSERT_EQ(out[static_cast<std::size_t>(i)].im, want[i].im) << i;
    }
    EXPECT_EQ(out[static_cast<std::size_t>(length)].re, -7.0f) << "nothing beyond the length";
    EXPECT_EQ(iq.GetIQData(out.data(), length, &delivered, 28e6, 40e6, 112e6, gainScaling), errorDataNotReady);
    EXPECT_EQ(delivered, 0);
    // The read took the record, so the same frames are fed again for the next pass; after the last
    // pass this record serves the vector form below.
    iq.ResetBuffers(false);
    for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);
  }
  // The vector form gives the same samples.
  DSPL::VecCplx32 vector;
  ASSERT_EQ(iq.GetIQData(vector, n, 28e6, 40e6, 112e6, gainScaling), noError);
  ASSERT_EQ(vector.GetSize(), n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(vector[i].re, want[i].re) << i;
}

TEST_F(IQConsumerFrames, TriggerPositionGivesTheIndexAndTimeStamps) {
  const std::int32_t n = 1001;
  struct Case {
    double position;
    std::uint64_t index;
  };
  // The index is the position's share of 1,001 samples, rounded to nearest with halves going up:
  // 50 % is 500.5 and gives 501, while 37.5 % is 375.375 and gives 375.
  for (const Case c : {Case{0.0, 0}, Case{100.0, 1001}, Case{50.0, 501}, Case{37.5, 375}}) {
    SCOPED_TRACE(c.position);
    const BlockPlan plan = PlanBlock(28e6, 1e6, n, c.position);
    PrepareRun(iq, plan, n, false, c.position);
    for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);
    iq.ComputeAcqInfo();
    const IQBlkAcqInfo info = iq.GetIQBlkAcqInfo();
    EXPECT_EQ(info.triggerSampleIndex, c.index);
    // In a free run the trigger time is the record's first time stamp plus the planned
    // pre-trigger. A plan can give a negative pre-trigger, which counts as zero.
    const std::uint64_t trigger = 1000000u + static_cast<std::uint64_t>(std::max<std::int64_t>(0, plan.preTriggerSamples));
    EXPECT_EQ(info.triggerTimestamp, trigger);
    EXPECT_EQ(info.sample0Timestamp,
              trigger - static_cast<std::uint64_t>(std::llround(n * c.position / 100.0 * plan.decimation)));
    iq.ResetBuffers(true);
  }
}

TEST_F(IQConsumerFrames, AcquisitionStatusFromTheFooterBits) {
  struct Case {
    std::uint16_t footer;
    std::uint32_t status;
  };
  // Footer bits 0x4, 0x8 and 0x10 all lead to status 0x4, and 0x20 moves down to 0x8. The bits of
  // 0x240 do not appear in the status, though GetRecordFlags still returns them.
  for (const Case c : {Case{0x1, 0x1}, Case{0x2, 0x2}, Case{0x4, 0x4}, Case{0x8, 0x4}, Case{0x10, 0x4},
                       Case{0x20, 0x8}, Case{0x3F, 0xF}, Case{0x240, 0x0}}) {
    FreeRun(2, 2 * SPF);
    // The first frame carries no flags and the second carries the ones tested, so a status taken
    // from the first frame alone would fail.
    Feed(0);
    Feed(1, c.footer);
    iq.ComputeAcqInfo();
    EXPECT_EQ(iq.GetIQBlkAcqInfo().acqStatus, c.status) << std::hex << c.footer;
    EXPECT_EQ(iq.GetRecordFlags(), c.footer);
    iq.ResetBuffers(true);
  }
}

TEST_F(IQConsumerFrames, ConsumerAcqInfoClampsItsPositions) {
  struct Case {
    std::int64_t preTrigger;  // the free-run trigger sample
    std::uint32_t ppsFrame;   // 99: none
    std::uint16_t trigger;
    std::uint16_t pps;
  };
  // The two positions are 16-bit fields that stop at 0xFFFF instead of wrapping. A PPS in frame 9
  // at index 5 lies at 9 x 8178 + 5 = 73607 and reads 65535; one in frame 1 reads 8183. Zero also
  // stands for no PPS, as the last case shows.
  for (const Case c : {Case{0, 9, 0, 0xFFFF}, Case{70000, 1, 0xFFFF, SPF + 5}, Case{100, 99, 100, 0}}) {
    FreeRun(10, 10 * SPF, c.preTrigger);
    for (std::uint32_t k = 0; k < 10; ++k) Feed(k, k == c.ppsFrame ? FrameFooter::STATUS_PPS : 0, 5);
    ConsumerAcqInfo info{};
    // The structure is filled with junk first to show that GetAcqInfo clears the reserved fields
    // itself.
    info.reserved[0] = info.reserved[1] = 77;
    ASSERT_EQ(iq.GetAcqInfo(&info), noError);
    EXPECT_EQ(info.reserved[0], 0u);
    EXPECT_EQ(info.reserved[1], 0u);
    EXPECT_EQ(info.triggerSample, c.trigger) << c.preTrigger;
    EXPECT_EQ(info.ppsSample, c.pps) << c.preTrigger;
    EXPECT_EQ(info.secondTriggerSample, 0) << "none";
    iq.ResetBuffers(true);
  }
  EXPECT_EQ(iq.GetAcqInfo(nullptr), errorParameter);
}

TEST_F(IQConsumerFrames, SecondTriggerOfTheTriggerFrame) {
  FreeRun(2, 2 * SPF);
  Feed(0, FrameFooter::STATUS_SECOND_TRIGGER | FrameFooter::STATUS_TRIGGER, 321);
  // This second trigger lies outside the trigger frame and must not replace the first: the result
  // stays 321 and does not become 8178 + 9.
  Feed(1, FrameFooter::STATUS_SECOND_TRIGGER, 9);
  EXPECT_EQ(iq.GetTriggerSample(), 321) << "a trigger in the free-run trigger frame is its trigger";
  EXPECT_EQ(iq.GetSecondTriggerSample(), 321);
}

TEST_F(IQConsumerFrames, StreamModeThreeHoldsTheProducerThirtySecondsThenStopsRunning) {
  shared.pacingMode.store(3);
  FreeRun(1, SPF);
  Feed(0);
  // The record is complete and unread, so this frame holds the producer's thread inside CopyFrame:
  // 3,000 pauses of 10 ms, then the consumer stops running. The unread record survives and is read
  // at the end.
  Feed(1);
  EXPECT_EQ(clock.sleeps.load(), 3000);
  EXPECT_EQ(clock.sleptMs.load(), 30000u);
  EXPECT_FALSE(iq.IsRunning());
  Feed(2);
  EXPECT_EQ(clock.sleeps.load(), 3000) << "a stopped consumer drops at once";
  ExpectStreamFrom(ReadIF(SPF), 0);
}

TEST_F(IQConsumerFrames, StreamModeThreeGoesOnWhenTheRecordIsTaken) {
  shared.pacingMode.store(3);
  FreeRun(1, SPF);
  Feed(0);
  // The client takes the record and the next run resets it during the fifth pause.
  clock.onSleep = [&](int sleep) {
    if (sleep == 5) iq.ResetBuffers(false);
  };
  // The waiting frame is not lost. Once the reset has made room it becomes the first frame of the
  // new record, so the samples read below start at frame 1.
  Feed(1);
  EXPECT_EQ(clock.sleeps.load(), 5);
  EXPECT_TRUE(iq.IsRunning());
  EXPECT_TRUE(iq.IsDataReady());
  ExpectStreamFrom(ReadIF(SPF), SPF);
}

TEST_F(IQConsumerFrames, StreamModeTwoWaitsHalfASecondForRoomAndKeepsItsFramesAcrossRuns) {
  ASSERT_EQ(IQRecordTimeLimit::Set(1.0), noError);
  IQConsumer small(&shared, clock.Clock());
  IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
  const std::int64_t ringFrames = small.GetRingBytes() / IQConsumer::kFrameBytes;
  shared.pacingMode.store(2);
  // The record is made longer than the ring can hold, so the ring fills up before the record is
  // complete and the wait is for room alone.
  small.SetBlockFrames(static_cast<std::int32_t>(ringFrames + 5));
  small.PrepareRecordBuffer(SPF, 0);
  const std::vector<std::uint8_t> frame = CraftedFrame(0);
  for (std::int64_t k = 0; k < ringFrames; ++k) small.CopyFrame(frame.data());
  EXPECT_EQ(clock.sleeps.load(), 0);
  // One frame too many waits 50 pauses of 10 ms and is then dropped. Unlike mode three, the
  // consumer goes on running.
  small.CopyFrame(frame.data());
  EXPECT_EQ(clock.sleeps.load(), 50);
  EXPECT_EQ(small.GetRingHeldBytes(), ringFrames * IQConsumer::kFrameBytes) << "no room: not written";
  EXPECT_TRUE(small.IsRunning());

  // In this mode only a reset with true empties the ring; a reset with false leaves the unread
  // frames for the next run.
  small.ResetBuffers(false);
  EXPECT_EQ(small.GetRingHeldBytes(), ringFrames * IQConsumer::kFrameBytes) << "a run's reset keeps the frames";
  shared.producerStopped.store(1);
  small.CopyFrame(frame.data());
  EXPECT_EQ(clock.sleeps.load(), 50) << "a stopped producer is not held";
  small.ResetBuffers(true);
  EXPECT_EQ(small.GetRingHeldBytes(), 0);
}

// The ways in which the wait of a reading thread can end without the missing frames arriving.
enum class WaitEnd { Stop, Disconnect, TimeOut };

class IQConsumerReadWait : public IQConsumerFrames, public ::testing::WithParamInterface<WaitEnd> {};

// A trigger-mode read waits for the rest of its record's frames (here the two
// that trigger mode adds to a complete free-run record), and that wait ends.
TEST_P(IQConsumerReadWait, TriggerModeReadWaitEnds) {
  FreeRun(1, SPF);
  Feed(0);
  // Changing the mode after the record is complete raises the count it needs from one frame to
  // three. The two missing frames never come, so the read below has to wait.
  iq.SetTriggerMode(true);
  ASSERT_EQ(iq.GetBlockFrames(), 3);
  // The larger step lets the counting clock reach the read's time limit quickly. It is set before
  // the reader starts, so the two threads do not touch it at the same time.
  if (GetParam() == WaitEnd::TimeOut) clock.step = 1000;
  std::vector<float> out(3 * SPF);
  ReturnStatus status = noError;
  std::thread reader([&] { status = iq.GetIFSamples(out.data(), 3 * SPF, FULL_SCALE); });
  if (GetParam() != WaitEnd::TimeOut) {
    // The ready flag drops when the reader has begun its wait. Stopping or setting the status
    // before that would not test the wait itself.
    ASSERT_TRUE(Eventually([&] { return !iq.IsDataReady(); })) << "the reader waits";
    if (GetParam() == WaitEnd::Stop) iq.Stop();
    if (GetParam() == WaitEnd::Disconnect) iq.SetStatusCode(3101);
  }
  reader.join();
  // A status code set during the wait is returned as it is, while a stop and a time-out both come
  // back as data not ready. The join comes first because the reader writes the status.
  EXPECT_EQ(status, GetParam() == WaitEnd::Disconnect ? 3101 : errorDataNotReady);
}

INSTANTIATE_TEST_SUITE_P(Ends, IQConsumerReadWait,
                         ::testing::Values(WaitEnd::Stop, WaitEnd::Disconnect, WaitEnd::TimeOut));

TEST_F(IQConsumerFrames, ChannelCorrectionFollowsItsEnableRule) {
  // In HDR mode only hdrEnable decides whether the correction is applied, and outside it only
  // correctionEnable does. Each case sets the switch that does not matter so that a mix-up of the
  // two would show, apart from the first and third, which are the plain enabled ones.
  struct Case {
    bool correctionEnable;
    bool hdrMode;
    bool hdrEnable;
    bool applied;
  };
  const std::int32_t n = 500;
  const BlockPlan plan = PlanBlock(28e6, 5e6, n, 50.0);
  // Each call feeds the same frames through the same plan, so two results can differ only by the
  // correction. The final reset leaves nothing behind for the next call.
  auto record = [&](ChannelCorrectionBase* correction) {
    iq.SetChannelCorrection(correction);
    PrepareRun(iq, plan, n, false, 50.0);
    for (std::uint32_t k = 0; !iq.IsDataReady(); ++k) Feed(k);
    DSPL::VecCplx32 out;
    EXPECT_EQ(iq.GetIQData(out, n, 28e6, 5e6, 112e6, 1.0), noError);
    iq.ResetBuffers(true);
    return out;
  };
  const DSPL::VecCplx32 plain = record(nullptr);
  ASSERT_EQ(plain.GetSize(), n);
  for (const Case c : {Case{true, false, false, true}, Case{false, false, true, false},
                       Case{false, true, true, true}, Case{true, true, false, false}}) {
    SwitchedCorrection correction;
    correction.correctionEnable = c.correctionEnable;
    correction.hdrMode = c.hdrMode;
    correction.hdrEnable = c.hdrEnable;
    const DSPL::VecCplx32 out = record(&correction);
    // The correction must run once per retrieval. The samples are checked as well, so a correction
    // that is called but whose result is not used would fail.
    EXPECT_EQ(correction.applied, c.applied ? 1 : 0);
    ASSERT_EQ(out.GetSize(), n);
    const float gain = c.applied ? correction.gain : 1.0f;
    for (int i = 0; i < n; ++i) {
      ASSERT_FLOAT_EQ(out[i].re, gain * plain[i].re) << i;
      ASSERT_FLOAT_EQ(out[i].im, gain * plain[i].im) << i;
    }
  }
}

TEST_F(IQConsumerFrames, ADCSamplesWithTheFirstFrameTimeStamp) {
  DSPL::VecReal32 out(100);
  std::uint64_t timestamp = 0;
  EXPECT_EQ(iq.GetADCSamples(out, 100, 1.0f, &timestamp), errorDataNotReady);
  FreeRun(2, 2 * SPF);
  Feed(4);
  Feed(5);
  // The limit here is the vector's size, not the record's 16,356 samples. The refused request
  // leaves the record for the read that follows.
  EXPECT_EQ(iq.GetADCSamples(out, 101, 1.0f, &timestamp), errorParameter) << "longer than the vector";
  ASSERT_EQ(iq.GetADCSamples(out, 100, 0.5f, &timestamp), noError);
  EXPECT_EQ(timestamp, 1000000u + 4 * SPF);
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], 0.5f * CraftedSample(4, i)) << i;
}

TEST_F(IQConsumerFrames, ADCPowerIsTheMeanFreePowerIn50Ohm) {
  // 1 V peak on 0.5 V of DC: 10 mW.
  DSPL::VecReal32 samples(1000);
  // The 1,000 samples hold ten whole periods, so their mean is exactly the offset. Without it the
  // power is 1 / 2 / 50 = 10 mW, or 10 dBm; with the 0.5 V left in, it would be 15 mW, about 11.8
  // dBm.
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<float>(0.5 + std::cos(2.0 * M_PI * i / 100.0));
  double dBm = 0.0;
  ASSERT_EQ(iq.GetADCPower(&dBm, samples), noError);
  EXPECT_NEAR(dBm, 10.0, 1e-3);
  EXPECT_EQ(iq.GetADCPower(nullptr, samples), errorParameter);
  EXPECT_EQ(iq.GetADCPower(&dBm, DSPL::VecReal32()), errorParameter);
  EXPECT_EQ(iq.ReservedSlot1(), errorNotSupported);
}

TEST_F(IQConsumerFrames, HandingOutABlockWritesTheADCPowerFileOnlyWhenTheConfigurationFileAsks) {
  const std::string powerFile = vyx::os::engineeringFilePath("c:\\temp\\adcDataPower.txt");
  ConfigFile config(nullptr, nullptr);
  const std::string settingsFile = vyx::os::engineeringFilePath(config.SettingsPath());
  std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
  iq.SetConfigFile(&config);
  DSPL::VecCplx32 out;
  const auto handOut = [&] {
    // The old file is removed before every run, so its presence afterwards can only come from this
    // retrieval.
    std::filesystem::remove(powerFile);
    FreeRun(1, 1000);
    Feed(0);
    iq.SetRecordLength(100);
    ASSERT_EQ(iq.GetIQData(out, 100, 28e6, 40e6, 112e6, 1.0), noError);
  };

  { std::ofstream(settingsFile) << "RFATTEN 0\n"; }
  // The configuration is enabled and reloaded after the consumer was given it, so the consumer
  // must look at the current settings when it hands out a block.
  config.SetEnabled(true);
  config.Reload();
  handOut();
  EXPECT_FALSE(std::filesystem::exists(powerFile)) << "no CALCADCPOWER, no file";

  { std::ofstream(settingsFile) << "CALCADCPOWER\n"; }
  ASSERT_TRUE(config.Reload());
  HwConfigSettings settings{};
  ASSERT_TRUE(config.GetSettings(&settings)->CalcADCPower);
  handOut();
  EXPECT_TRUE(std::filesystem::exists(powerFile));

  // The consumer belongs to the fixture and outlives the local configuration object, so the
  // pointer is cleared before that object goes.
  iq.SetConfigFile(nullptr);
  handOut();
  EXPECT_FALSE(std::filesystem::exists(powerFile)) << "without a configuration file nothing is written";
  std::filesystem::remove(settingsFile);
}

TEST(IQConsumerDebugFile, ADCPowerFileInTheEngineeringFolder) {
  DSPL::VecReal32 samples(4);
  samples[0] = 0.5f;
  samples[1] = -0.25f;
  samples[2] = 0.1f;
  samples[3] = 0.0f;
  // The file holds three lines: the power, the largest and the smallest sample. Each extreme is
  // given in volts and, divided by the scale passed here, in counts: 0.5 x 1024 = 512 and -0.25 x
  // 1024 = -256.
  ASSERT_TRUE(IQConsumer::WriteADCPowerFile(samples, 1.0f / 1024.0f));
  std::ifstream file(vyx::os::engineeringFilePath("c:\\temp\\adcDataPower.txt"));
  ASSERT_TRUE(file.good());
  std::string power, max, min;
  std::getline(file, power);
  std::getline(file, max);
  std::getline(file, min);
  ConsumerSharedState shared;
  double dBm = 0.0;
  IQConsumer(&shared).GetADCPower(&dBm, samples);
  // The file's power must match what GetADCPower gives for the same samples, within the digits the
  // text keeps.
  EXPECT_NEAR(std::stod(power), dBm, 1e-4);
  char expected[64];
  std::snprintf(expected, sizeof expected, "MaxAmpl: %le %d", 0.5, 512);
  EXPECT_EQ(max, expected);
  std::snprintf(expected, sizeof expected, "MinAmpl: %le %d", -0.25, -256);
  EXPECT_EQ(min, expected);
}

}  // namespace
}  // namespace VYX_API::test
