// The records of one swept acquisition: the configuration's copy, the
// trigger search on the footers (arming, sliding while it waits, restarting
// on error flags), the ring's completion, the sample extraction (the record's
// start, scaling, time stamps, event indices, the continuity checks) and the
// data record's completeness.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api/swept/SweptAcquisition.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/SweptConsumer.h"
#include "api/tests/SweptTestFrames.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// A frame with these footer fields (ID and time stamp as a gap-free stream
// puts them) added to the acquisition; whether it was taken.
bool AddSweptFrame(SweptAcquisition& a, const FrameFooter& footer) {
  // The frame's bytes live only until this function returns, so the acquisition must have taken
  // what it needs by then.
  const std::vector<std::uint8_t> frame = SweptFrame(footer);
  return a.AddFrame(frame.data());
}

// Frame ID of the k-th frame the ring holds (0: the oldest).
std::uint32_t StoredFrameId(const SweptAcquisition& a, int k) {
  // Peeking leaves the ring as it is. The bytes read begin at the instrument word and not at the
  // frame's start, so the ID's offset within the frame has to be reduced by that word's offset.
  // The ID is stored lowest byte first.
  unsigned char footer[CircularBuffer<unsigned char>::kFrameFooterBytes];
  const std::int64_t at = static_cast<std::int64_t>(k) * FrameFooter::FRAME_BYTES + FrameFooter::INSTRUMENT_WORD_OFFSET;
  EXPECT_TRUE(a.Ring().PeekFooter(footer, at));
  const unsigned char* id = footer + (FrameFooter::FRAME_ID_OFFSET - FrameFooter::INSTRUMENT_WORD_OFFSET);
  return std::uint32_t{id[0]} | (std::uint32_t{id[1]} << 8) | (std::uint32_t{id[2]} << 16) | (std::uint32_t{id[3]} << 24);
}

// The ring counts bytes; the division gives whole frames.
std::int64_t StoredFrames(const SweptAcquisition& a) { return a.Ring().Count() / FrameFooter::FRAME_BYTES; }

// The record expected from the sequence: count samples from sample `first`
// of the stream, times scale (in double, stored as float).
void ExpectSequence(const SweptChannelRecord& record, std::uint64_t first, std::int64_t count, double scale) {
  // A failed ASSERT here ends only this helper, and the calling test goes on. The size is checked
  // first because the loop indexes up to count.
  ASSERT_EQ(record.samples.GetSize(), count);
  for (std::int64_t i = 0; i < count; ++i) {
    // The product is formed in double and rounded once to float. The comparison is exact, so
    // scaling in float could differ in the last bit and fail.
    const float want = static_cast<float>(SweptSequenceSample(first + static_cast<std::uint64_t>(i)) * scale);
    ASSERT_EQ(record.samples[static_cast<int>(i)], want) << "sample " << i;
  }
}

TEST(SweptAcquisitionConfig, CopyOwnsAClonedMeasurementConfiguration) {
  auto original = SweptConfig({.id = 7, .sampleCount = 1234, .channelKey = 1, .trigger = true, .initialOffset = 5,
                               .preTrigger = 9, .gain = 0.5, .frequencyHz = 2.4e9});
  SweptAcquisitionConfig copy(*original);
  ASSERT_NE(copy.measurementConfig, nullptr);
  // Different addresses show that the copy holds its own object. Sharing one would let a change
  // made for one acquisition reach another.
  EXPECT_NE(copy.measurementConfig.get(), original->measurementConfig.get());
  auto* cloned = dynamic_cast<TestMeasurementConfig*>(copy.measurementConfig.get());
  ASSERT_NE(cloned, nullptr) << "the concrete configuration, not its base";
  EXPECT_EQ(cloned->tag, 7);
  EXPECT_EQ(cloned->frequency, 2.4e9);
  EXPECT_EQ(copy.acquisitionId, 7);
  EXPECT_EQ(copy.sampleCount, 1234u);
  EXPECT_EQ(copy.channelKey, 1);
  EXPECT_TRUE(copy.triggerFlag);
  EXPECT_EQ(copy.initialOffset, 5u);
  EXPECT_EQ(copy.preTriggerSamples, 9u);
  EXPECT_EQ(copy.gainScaling, 0.5);
  // Changing the clone must leave the original at 2.4e9. The assignment below then has to carry
  // the changed value, 1.0, and clone once more.
  cloned->frequency = 1.0;
  EXPECT_EQ(original->measurementConfig->frequency, 2.4e9);

  SweptAcquisitionConfig assigned;
  assigned = copy;
  EXPECT_NE(assigned.measurementConfig.get(), copy.measurementConfig.get());
  EXPECT_EQ(assigned.measurementConfig->frequency, 1.0);
  // A default configuration has no measurement configuration, so copying it must pass the null on
  // without cloning through it.
  const SweptAcquisitionConfig empty;
  EXPECT_EQ(empty.acquisitionId, -1);
  EXPECT_EQ(empty.channelKey, 0xFFFF);
  EXPECT_EQ(SweptAcquisitionConfig(empty).measurementConfig, nullptr);
}

TEST(SweptAcquisition, UntriggeredAcquisitionCompletesWithItsLastFrameAndRefusesMore) {
  SweptAcquisition a(3, 4, SweptConfig({.sampleCount = 3 * 8178}));
  // The first constructor argument is the ring's size in frames: 3 frames of 16,384 bytes give
  // 49,152, and the buffer itself has one byte more.
  EXPECT_EQ(a.RingBytes(), 3 * 16384);
  EXPECT_EQ(a.Ring().Capacity(), 3 * 16384 + 1);
  for (std::uint32_t id = 10; id < 13; ++id) {
    EXPECT_FALSE(a.IsComplete()) << "before frame " << id;
    ASSERT_TRUE(AddSweptFrame(a, SweptFooter(4, id)));
  }
  EXPECT_TRUE(a.IsComplete()) << "the ring holds exactly its three frames";
  // Refusal must leave the stored frames alone: the ring still holds three, with ID 10 as the
  // oldest.
  EXPECT_FALSE(AddSweptFrame(a, SweptFooter(4, 13))) << "a frame that would overfill the ring is refused";
  EXPECT_EQ(StoredFrames(a), 3);
  EXPECT_EQ(StoredFrameId(a, 0), 10u);
  EXPECT_EQ(a.FrameDescriptor().frameDescriptor, 4u);
}

TEST(SweptAcquisition, TriggeredWaitArmsOnTheSecondFrameAndKeepsOneFrameOfHistory) {
  // With 1,000 pre-trigger samples a trigger may only count once that many samples precede the
  // frame being searched. The first frame has none before it, the second has 8,178.
  SweptAcquisition a(3, 1, SweptConfig({.sampleCount = 8178, .trigger = true, .initialOffset = 0, .preTrigger = 1000}));
  EXPECT_EQ(a.Trigger().armed, 0) << "a triggered acquisition starts disarmed";
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 20)));
  EXPECT_EQ(a.Trigger().armed, 0) << "no samples were seen before the first frame";
  EXPECT_EQ(StoredFrames(a), 1);
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 21)));
  EXPECT_EQ(a.Trigger().armed, 1) << "8,178 samples cover the 1,000 pre-trigger samples";
  EXPECT_EQ(StoredFrames(a), 1) << "the ring slid";
  EXPECT_EQ(StoredFrameId(a, 0), 21u);
  // Sliding also takes the dropped frame off the count: 2 * 8,178 less 8,178. Positions therefore
  // stay relative to the oldest frame in the ring.
  EXPECT_EQ(a.Trigger().samplesSeen, 8178u);
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 22)));
  EXPECT_EQ(StoredFrames(a), 1);
  EXPECT_EQ(StoredFrameId(a, 0), 22u) << "one frame of history before the frame searched next";

  FrameFooter triggered = SweptFooter(1, 23, FrameFooter::STATUS_TRIGGER);
  triggered.triggerIndex = 500;
  ASSERT_TRUE(AddSweptFrame(a, triggered));
  ASSERT_TRUE(a.Trigger().triggerPosition.has_value());
  EXPECT_EQ(*a.Trigger().triggerPosition, 8178u + 500u) << "counted from the kept history frame";
  EXPECT_EQ(StoredFrames(a), 2);
  // The record spans samples 7,678 to 15,855 of the kept frames, which these two already cover.
  // Completion still waits until the ring's three frames are in.
  EXPECT_FALSE(a.IsComplete());
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 24)));
  EXPECT_TRUE(a.IsComplete());

  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  // Frame 22 is the oldest kept, so its first sample is number 22 * 8,178 of the stream. The
  // record starts at the trigger position 8,678 less the 1,000 pre-trigger samples.
  ExpectSequence(record, 22u * 8178u + 8178u + 500u - 1000u, 8178, 1.0);
  // The index counts from the oldest kept frame, not from the record's start, where the trigger
  // would be at 1,000.
  EXPECT_EQ(record.triggerIndex, 8678);
  EXPECT_EQ(record.firstFrameId, 22u);
  EXPECT_EQ(record.triggerTimestamp, 22u * 8178u + 8678u);
}

TEST(SweptAcquisition, ErrorFlagInTheMiddleOfATriggeredAcquisitionRestartsTheSearch) {
  // No pre-trigger samples are asked for here, so even the very first frame can deliver the
  // trigger.
  SweptAcquisition a(3, 1, SweptConfig({.sampleCount = 8178, .trigger = true}));
  FrameFooter first = SweptFooter(1, 0, FrameFooter::STATUS_TRIGGER);
  first.triggerIndex = 100;
  ASSERT_TRUE(AddSweptFrame(a, first));
  ASSERT_TRUE(a.Trigger().triggerPosition.has_value());
  FrameFooter second = SweptFooter(1, 1, FrameFooter::STATUS_PPS);
  second.ppsIndex = 40;
  ASSERT_TRUE(AddSweptFrame(a, second));
  ASSERT_TRUE(a.Trigger().ppsPosition.has_value());

  // The third frame fills the ring, but its error flag discards the events found so far. Without
  // that, a record could run across the disturbed frame.
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 2, 0x400)));
  EXPECT_EQ(a.Trigger().samplesSeen, 0u) << "the frame with the error flag does not count";
  EXPECT_FALSE(a.Trigger().triggerPosition.has_value());
  EXPECT_FALSE(a.Trigger().ppsPosition.has_value());
  EXPECT_EQ(a.Trigger().armed, 0);
  EXPECT_FALSE(a.IsComplete()) << "three frames are stored, but none of them after the error";

  FrameFooter retriggered = SweptFooter(1, 4, FrameFooter::STATUS_TRIGGER);
  retriggered.triggerIndex = 50;
  // Frame 3 brings no trigger, and with no pre-trigger samples to keep, no history is held. That
  // is why the trigger in frame 4 has position 50 and not 8,178 + 50.
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 3)));
  ASSERT_TRUE(AddSweptFrame(a, retriggered));
  EXPECT_EQ(*a.Trigger().triggerPosition, 50u) << "the search started again with the frame after the error";
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 5)));
  // Frames 4 and 5 are only two of the three needed. Frame 6 completes the ring, from which the
  // frames up to the error must have gone.
  EXPECT_FALSE(a.IsComplete());
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 6)));
  ASSERT_TRUE(a.IsComplete());
  EXPECT_EQ(StoredFrameId(a, 0), 4u) << "the ring slid to the frames after the error";

  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  ExpectSequence(record, 4u * 8178u + 50u, 8178, 1.0);
  EXPECT_EQ(record.statusFlags & 0x400, 0) << "the error frame is not part of the record";
}

TEST(SweptAcquisition, ResetCollectedEmptiesTheRingAndRestartsTheSearch) {
  SweptAcquisition a(2, 1, SweptConfig({.trigger = true}));
  FrameFooter f = SweptFooter(1, 0, FrameFooter::STATUS_TRIGGER);
  f.triggerIndex = 3;
  ASSERT_TRUE(AddSweptFrame(a, f));
  ASSERT_TRUE(a.Trigger().triggerPosition.has_value());
  // A trigger is found first so that the reset has something to forget. Ring, sample count, arming
  // and events must go together, since positions refer to frames in the ring.
  a.ResetCollected();
  EXPECT_EQ(a.Ring().Count(), 0);
  EXPECT_EQ(a.Trigger().samplesSeen, 0u);
  EXPECT_EQ(a.Trigger().armed, 0);
  EXPECT_FALSE(a.Trigger().AnyEventFound());
}

// ---- sample extraction ----

TEST(SweptSampleData, UntriggeredRecordStartsAtTheInitialOffsetAcrossFrames) {
  constexpr std::uint32_t offset = 8178 + 1000;  // one frame and a bit skipped
  constexpr std::uint32_t count = 10000;
  SweptAcquisition a(3, 2, SweptConfig({.sampleCount = count, .initialOffset = offset}));
  // The record runs from sample 9,178 up to 19,178, and the third frame starts at 16,356, so it
  // needs frames 41 and 42. The flag sits on 41, a frame the record does read.
  for (std::uint32_t id = 40; id < 43; ++id) {
    ASSERT_TRUE(AddSweptFrame(a, SweptFooter(2, id, id == 41 ? 0x0001 : 0)));
  }
  ASSERT_TRUE(a.IsComplete());
  SweptChannelRecord record;
  std::uint64_t firstStamp = 0;
  constexpr double scale = 0.3 / 32767.0;
  // The optional last argument receives the stamp of the oldest frame, which is not shifted by the
  // initial offset.
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, scale, &firstStamp));
  ExpectSequence(record, 40u * 8178u + offset, count, scale);
  EXPECT_EQ(firstStamp, 40u * 8178u);
  // With numbers: 40 * 8,178 = 327,120, plus 2 * 9,178 = 18,356, gives 345,476.
  EXPECT_EQ(record.timestamp, 40u * 8178u + 2u * offset) << "twice the initial offset, as the instrument's stamp is kept";
  EXPECT_EQ(record.triggerTimestamp, 40u * 8178u) << "no trigger: the first frame's stamp";
  EXPECT_EQ(record.firstFrameId, 40u);
  EXPECT_EQ(record.statusFlags, 0x0001) << "the flags of the frames read";
  EXPECT_EQ(record.triggerIndex, 0);
  EXPECT_EQ(record.secondTriggerIndex, 0);
  EXPECT_EQ(record.ppsIndex, 0);
}

TEST(SweptSampleData, EventPositionsGiveTheIndicesAndTheTriggerTimestamp) {
  SweptAcquisition a(1 + 2, 1, SweptConfig({.sampleCount = 8000, .trigger = true}));
  // All three events fall into one frame, each with its own index field, so a mix-up between the
  // fields would show in the record.
  FrameFooter f = SweptFooter(1, 8, FrameFooter::STATUS_TRIGGER | FrameFooter::STATUS_SECOND_TRIGGER | FrameFooter::STATUS_PPS);
  f.triggerIndex = 300;
  f.secondTriggerIndex = 700;
  f.ppsIndex = 900;
  ASSERT_TRUE(AddSweptFrame(a, f));
  FrameFooter later = SweptFooter(1, 9, FrameFooter::STATUS_PPS);
  // This later mark would lie at 8,178 + 5 = 8,183. It must not replace the position 900 already
  // noted.
  later.ppsIndex = 5;
  ASSERT_TRUE(AddSweptFrame(a, later));
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 10)));
  ASSERT_TRUE(a.IsComplete());
  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  EXPECT_EQ(record.triggerIndex, 300);
  EXPECT_EQ(record.secondTriggerIndex, 700);
  EXPECT_EQ(record.ppsIndex, 900) << "the first 1PPS mark counts";
  EXPECT_EQ(record.triggerTimestamp, 8u * 8178u + 300u);
  ExpectSequence(record, 8u * 8178u + 300u, 8000, 1.0);

  // An untriggered acquisition notes the 1PPS mark too.
  SweptAcquisition untriggered(1, 1, SweptConfig({.sampleCount = 100}));
  // The same footer still carries both trigger flags, so the index 0 below comes from ignoring
  // them, not from their absence.
  ASSERT_TRUE(AddSweptFrame(untriggered, f));
  SweptChannelRecord plain;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(untriggered, plain, 1.0));
  EXPECT_EQ(plain.ppsIndex, 900);
  EXPECT_EQ(plain.triggerIndex, 0) << "only a triggered acquisition looks for the trigger";
  EXPECT_EQ(plain.triggerTimestamp, 8u * 8178u);
}

TEST(SweptSampleData, TriggerPositionOf70000SamplesIsStoredAs0xFFFF) {
  // Armed once 62,000 samples were seen: the ninth frame, whose trigger at
  // 4,576 lies 8 x 8,178 + 4,576 = 70,000 samples into the kept frames.
  constexpr std::uint32_t pre = 62000;
  SweptAcquisition a(12, 1, SweptConfig({.sampleCount = 2 * 8178, .trigger = true, .preTrigger = pre}));
  // Before frame 7 there are 7 * 8,178 = 57,246 samples, too few; before frame 8 there are 65,424,
  // enough for the 62,000. Until then nothing slides out, so the trigger position counts from
  // frame 0.
  for (std::uint32_t id = 0; id < 12; ++id) {
    FrameFooter f = SweptFooter(1, id, id == 8 ? FrameFooter::STATUS_TRIGGER : 0);
    // Set in every footer, but only frame 8 has the flag, so an index without its flag must not
    // count as a trigger.
    f.triggerIndex = 4576;
    ASSERT_TRUE(AddSweptFrame(a, f));
  }
  ASSERT_TRUE(a.IsComplete());
  ASSERT_EQ(*a.Trigger().triggerPosition, 70000u);
  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  // 70,000 exceeds the 65,535 that 16 bits hold. The index is clamped instead of wrapping to
  // 4,464, while time stamp and record start still use the full position.
  EXPECT_EQ(record.triggerIndex, 0xFFFF);
  EXPECT_EQ(record.triggerTimestamp, 70000u);
  ExpectSequence(record, 70000u - pre, 2 * 8178, 1.0);
}

// One distance between the stamps of two successive frames, and whether it has to be reported as
// missing frames.
struct StampStepCase {
  std::uint64_t step;
  bool missing;
};

// GoogleTest finds this overload through the type's namespace and prints the step in place of the
// raw bytes of the struct.
void PrintTo(const StampStepCase& c, std::ostream* os) { *os << "step " << c.step; }

class SweptSampleDataStampStep : public ::testing::TestWithParam<StampStepCase> {};

TEST_P(SweptSampleDataStampStep, StampsMoreThanAThousandOffOneFrameFlagMissingFrames) {
  StartLog(LOG_ERROR);
  SweptAcquisition a(2, 1, SweptConfig({.sampleCount = 2 * 8178}));
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 3)));
  FrameFooter next = SweptFooter(1, 4);
  // Only the stamp is moved; the IDs 3 and 4 stay consecutive. The report can then come from the
  // stamp check alone.
  next.timeStamp = 3u * 8178u + GetParam().step;
  ASSERT_TRUE(AddSweptFrame(a, next));
  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  EXPECT_EQ((record.statusFlags & 0x20) != 0, GetParam().missing);
  // Flag and message are compared with the same expectation, so a step within tolerance must also
  // leave the log without this message.
  EXPECT_EQ(LogHas("Missing frames between timestamp 24534 (frame ID 3) and " + std::to_string(24534 + GetParam().step) +
                   " (frame ID 4). Timestamp difference: " + std::to_string(GetParam().step)),
            GetParam().missing);
  ExpectSequence(record, 3u * 8178u, 2 * 8178, 1.0);  // delivered all the same
}

// A frame is 8,178 samples long and 1,000 either way is tolerated, bounds included: 7,178 and
// 9,178 pass, 7,177 and 9,179 do not. Step 0 is a repeated stamp.
INSTANTIATE_TEST_SUITE_P(Steps, SweptSampleDataStampStep,
                         ::testing::Values(StampStepCase{8178, false}, StampStepCase{7178, false},
                                           StampStepCase{9178, false}, StampStepCase{7177, true},
                                           StampStepCase{9179, true}, StampStepCase{0, true}),
                         [](const auto& info) { return "Step" + std::to_string(info.param.step); });

TEST(SweptSampleData, FrameIdGapInTheUsedFramesFlagsMissingFrames) {
  StartLog(LOG_ERROR);
  // The record starts in the third frame: the gap between the first two
  // frames lies before it and is not looked at; the one after it is.
  SweptAcquisition a(4, 1, SweptConfig({.sampleCount = 8178, .initialOffset = 2 * 8178 + 5}));
  for (const std::uint32_t id : {10u, 20u, 21u, 23u}) {
    FrameFooter f = SweptFooter(1, id);
    ASSERT_TRUE(AddSweptFrame(a, f));
  }
  SweptChannelRecord record;
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  EXPECT_NE(record.statusFlags & 0x20, 0);
  EXPECT_TRUE(LogHas("SweptConsumer::GetSweptSampleData(): Missing frames between ID 21 and 23"));
  EXPECT_FALSE(LogHas("between ID 10 and 20"));
  // These two IDs are consecutive, so no message may name them.
  EXPECT_FALSE(LogHas("between ID 20 and 21"));
}

TEST(SweptSampleData, EngineeringOptionFixesTheScaleAtFullScale) {
  StartLog(LOG_ERROR);
  // The option mask belongs to the shared logger and outlives this test unless it is set back.
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_CW_ADJUST);
  SweptAcquisition a(1, 1, SweptConfig({.sampleCount = 8178}));
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 2)));
  SweptChannelRecord record;
  const bool ok = SweptConsumer::GetSweptSampleData(a, record, 5.0);
  // Set back before the ASSERT, which would leave the function on failure with the option still on
  // for later tests.
  GLOGGER().setCurrentOptionMask(0);
  ASSERT_TRUE(ok);
  // The factor 5.0 passed in is ignored: full scale, 32,767, becomes 1.0.
  ExpectSequence(record, 2u * 8178u, 8178, 1.0 / 32767.0);
}

TEST(SweptSampleData, RingHoldingTooLittleIsRefused) {
  SweptAcquisition a(2, 1, SweptConfig({.sampleCount = 2 * 8178}));
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 0)));
  SweptChannelRecord record;
  // Too few frames make the call return false. This differs from a complete ring whose record runs
  // past its end, which is delivered with zeros.
  EXPECT_FALSE(SweptConsumer::GetSweptSampleData(a, record, 1.0)) << "half the record's frames are in";
}

TEST(SweptSampleData, RecordTheRingCannotFillIsZeroFilledAndFlagged) {
  // One spare frame for a triggered acquisition is too few when the trigger
  // comes late in its frame: with one frame of history kept, the record
  // starts 6,000 samples into the trigger's frame and would end 6,000
  // samples after the last one.
  StartLog(LOG_ERROR);
  // The trigger lies at 8,178 + 7,000 = 15,178, so the record would run from 14,178 up to 22,356.
  // The two frames end at 16,356, which leaves 2,178 samples to deliver and 6,000 to fill.
  SweptAcquisition a(2, 1, SweptConfig({.id = 3, .sampleCount = 8178, .trigger = true, .preTrigger = 1000}));
  ASSERT_TRUE(AddSweptFrame(a, SweptFooter(1, 0)));
  FrameFooter late = SweptFooter(1, 1, FrameFooter::STATUS_TRIGGER);
  late.triggerIndex = 7000;
  ASSERT_TRUE(AddSweptFrame(a, late));
  ASSERT_TRUE(a.IsComplete());
  SweptChannelRecord record;
  // The old contents have the same length as the new record, so a tail that was merely left alone
  // would show as 9.0 instead of 0.
  record.samples.Set(9.0f, 8178);  // what an earlier record left
  ASSERT_TRUE(SweptConsumer::GetSweptSampleData(a, record, 1.0));
  ASSERT_EQ(record.samples.GetSize(), 8178);
  for (int i = 0; i < 2178; ++i) ASSERT_EQ(record.samples[i], SweptSequenceSample(8178u + 7000u - 1000u + i)) << i;
  for (int i = 2178; i < 8178; ++i) ASSERT_EQ(record.samples[i], 0.0f) << i;
  EXPECT_NE(record.statusFlags & 0x20, 0);
  EXPECT_TRUE(LogHas("AcqID 3 holds 2178 of its 8178 samples"));
}

// ---- the data record ----

struct CompletenessCase {
  const char* name;
  std::vector<std::uint16_t> keys;
  std::vector<int> sampleCounts;  // per record, in key order
  bool complete;
};

void PrintTo(const CompletenessCase& c, std::ostream* os) { *os << c.name; }

class SweptAcquisitionDataCompleteness : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(SweptAcquisitionDataCompleteness, CompleteWhenEveryKeysRecordHoldsSamples) {
  const CompletenessCase& c = GetParam();
  SweptAcquisitionData data;
  data.Initialize(std::make_unique<TestMeasurementConfig>(3e9), c.keys);
  ASSERT_EQ(data.channels.size(), c.keys.size());
  for (std::size_t i = 0; i < c.sampleCounts.size(); ++i) data.channels[i].samples.Set(1.0f, c.sampleCounts[i]);
  // The flag is worked out by this call from the records as they stand, so it has to follow the
  // filling.
  data.UpdateComplete();
  EXPECT_EQ(data.complete, c.complete);
}

// The case without channels needs its own rule: a plain check that no record is empty would hold
// for an empty list and call it complete.
INSTANTIATE_TEST_SUITE_P(Cases, SweptAcquisitionDataCompleteness,
                         ::testing::Values(CompletenessCase{"OneChannel", {0}, {5}, true},
                                           CompletenessCase{"OneChannelEmpty", {0}, {0}, false},
                                           CompletenessCase{"TwoChannels", {0, 1}, {5, 3}, true},
                                           CompletenessCase{"TwoChannelsOneEmpty", {0, 1}, {5, 0}, false},
                                           CompletenessCase{"NoChannel", {}, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SweptAcquisitionData, InitializeReplacesTheRecordsAndFindChannelFollowsTheKeyOrder) {
  SweptAcquisitionData data;
  data.Initialize(std::make_unique<TestMeasurementConfig>(1e9), {0, 1});
  data.channels[1].samples.Set(2.0f, 4);
  // The remaining record is empty too, and the two keys stay as they were, so the data must not
  // count as complete.
  data.channels.pop_back();
  data.UpdateComplete();
  EXPECT_FALSE(data.complete) << "fewer records than keys";
  // The keys come in reverse order this time. A lookup that used the key as an index would return
  // the wrong record for both, and the 4 samples set above must be gone.
  data.Initialize(std::make_unique<TestMeasurementConfig>(2e9), {1, 0});
  ASSERT_EQ(data.channels.size(), 2u);
  EXPECT_EQ(data.channels[0].samples.GetSize(), 0) << "every record starts empty";
  EXPECT_EQ(data.FindChannel(1), &data.channels[0]);
  EXPECT_EQ(data.FindChannel(0), &data.channels[1]);
  // An unknown key gives null, so a caller has to check the result before using it.
  EXPECT_EQ(data.FindChannel(7), nullptr);
  EXPECT_EQ(data.measurementConfig->frequency, 2e9);
}

}  // namespace
}  // namespace VYX_API::test
