// The stream's intake and the frame descriptor: frames stamped under another
// tuning than the current one (still queued from before the run's settings,
// or caught in a change) are left out of the stream.  At the start the first
// block begins at the first valid frame; in the middle of a run what is left
// out shows as a gap in the block time stamps and in the frame ids.  With the
// check off (simulation, playback of recorded frames) every frame is taken.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IQStreamTestBench.h"

namespace vyx_test {
namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::FrameFooter;
using VYX_API::ProcBlockInfo;

constexpr std::uint16_t kCurrent = 11;
constexpr std::uint16_t kOld = 5;
constexpr std::uint16_t kChanging = 0xFFFF;
constexpr std::uint64_t kStaleT0 = 18000000;   // the frames of an earlier run
constexpr std::uint64_t kRunT0 = 107000000;       // this run's first frame

struct IQStreamDescriptor : ::testing::Test {
  void SetUp() override {
    shared.currentFrameDescriptor.store(kCurrent);
    probe.SetDescriptorCheck(true);
    probe.SetAcqBandwidth(5e6);
    ASSERT_TRUE(probe.Begin());
  }
  void Offer(std::uint32_t id, std::uint64_t timestamp, std::uint16_t descriptor) {
    FrameSpec s;
    s.id = id;
    s.timestamp = timestamp;
    s.descriptor = descriptor;
    probe.CopyFrame(MakeFrame(s).data());
  }
  // Index of the first sample of `got` that differs from the expected time
  // stamp sequence, or -1.
  static int FirstMismatch(const std::vector<std::int16_t>& got, const std::vector<std::uint64_t>& expected) {
    for (std::size_t n = 0; n < got.size(); ++n) {
      if (got[n] != SampleAt(expected[n])) return static_cast<int>(n);
    }
    return -1;
  }
  std::uint64_t Delay() { return static_cast<std::uint64_t>(std::llround(probe.GetTotalDelay())); }

  ConsumerSharedState shared;
  IQStreamProbe probe{&shared};
  std::vector<std::int16_t> block = std::vector<std::int16_t>(kBlockSamples);
};

TEST_F(IQStreamDescriptor, FramesBeforeTheFirstValidOneAreLeftOutAndTheFirstBlockStartsThere) {
  struct Case {
    const char* name;
    bool check;
    std::uint64_t firstTimestamp;  // of the stream's first sample
    std::uint64_t processed;
  };
  // Three frames of the earlier tuning and one stamped during the change,
  // then ten of this run (ids continue: the transfers were queued in order).
  const Case cases[] = {
      {"instrument: the queued frames are not this run's", true, kRunT0, 10},
      {"simulation and playback: every frame is taken", false, kStaleT0, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    probe.SetDescriptorCheck(k.check);
    ASSERT_TRUE(probe.Begin());
    std::uint32_t id = 560;
    for (int i = 0; i < 4; ++i) {
      Offer(id++, kStaleT0 + 8178u * static_cast<std::uint64_t>(i), i < 3 ? kOld : kChanging);
    }
    for (int i = 0; i < 10; ++i) Offer(id++, kRunT0 + 8178u * static_cast<std::uint64_t>(i), kCurrent);

    EXPECT_EQ(probe.GetFramesProcessed(), k.processed);
    EXPECT_EQ(probe.GetFramesDropped(), 0u) << "the frame ids run on";
    const std::vector<FrameFooter> records = probe.BlockRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].timeStamp, k.firstTimestamp);
    EXPECT_EQ(records[0].descriptor, k.check ? kCurrent : kOld);

    ProcBlockInfo info;
    ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
    EXPECT_EQ(info.timestamp, k.firstTimestamp - Delay());
    EXPECT_EQ(info.discontinuityBefore, 0);
    if (k.check) {
      // Only this run's samples, from its first one on, without a gap.
      EXPECT_EQ(info.discontinuityInside, 0);
      std::vector<std::uint64_t> expected(kBlockSamples);
      for (int n = 0; n < kBlockSamples; ++n) expected[n] = kRunT0 + static_cast<std::uint64_t>(n);
      EXPECT_EQ(FirstMismatch(block, expected), -1);
    } else {
      // The old frames come first and their time stamps jump to this run's.
      EXPECT_EQ(info.discontinuityInside, 1);
    }
    probe.End();
  }
}

TEST_F(IQStreamDescriptor, ADescriptorChangeInARunShowsAsAGap) {
  // Ten frames of this tuning; then the settings change: one frame still in
  // flight with the old descriptor and one stamped during the change are
  // left out; fifteen of the new tuning follow.  The instrument's time
  // stamps and frame ids run on throughout.
  std::uint32_t id = 1;
  std::uint64_t ts = kRunT0;
  for (int i = 0; i < 10; ++i, ts += 8178) Offer(id++, ts, kCurrent);
  constexpr std::uint16_t kNext = kCurrent + 1;
  shared.currentFrameDescriptor.store(kNext);
  Offer(id++, ts, kCurrent);
  ts += 8178;
  Offer(id++, ts, kChanging);
  ts += 8178;
  for (int i = 0; i < 15; ++i, ts += 8178) Offer(id++, ts, kNext);

  EXPECT_EQ(probe.GetFramesProcessed(), 25u);
  EXPECT_EQ(probe.GetFramesDropped(), 2u) << "the frame-id gap counts what was left out";
  EXPECT_EQ(probe.GetLastFrameId(), 27u);

  // Time stamps of the samples taken: 10 frames, then a jump over two.
  auto stamp = [](std::int64_t s) {
    const std::int64_t before = 10 * 8178;
    return kRunT0 + static_cast<std::uint64_t>(s < before ? s : s + 2 * 8178);
  };
  const std::uint8_t before[] = {0, 0, 0};
  const std::uint8_t inside[] = {0, 1, 0};  // the gap lies at sample 81,780: in the second block
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    ProcBlockInfo info;
    ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
    EXPECT_EQ(info.discontinuityBefore, before[b]);
    EXPECT_EQ(info.discontinuityInside, inside[b]);
    EXPECT_EQ(info.timestamp, stamp(static_cast<std::int64_t>(b) * kBlockSamples) - Delay());
    std::vector<std::uint64_t> expected(kBlockSamples);
    for (int n = 0; n < kBlockSamples; ++n) expected[n] = stamp(static_cast<std::int64_t>(b) * kBlockSamples + n);
    EXPECT_EQ(FirstMismatch(block, expected), -1) << "only samples of frames with the current descriptor";
  }
  EXPECT_EQ(probe.GetDiscontinuityCount(), 1);
}

}  // namespace
}  // namespace vyx_test
