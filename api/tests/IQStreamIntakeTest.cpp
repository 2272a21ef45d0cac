// The block intake of IQ streaming: crafted frames repacked into 8,192-sample
// blocks with their records, frame-id gaps, the overflow latch, the pacing of
// fast playback, and the first stage's processing blocks with their marks in
// output samples.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "IQStreamTestBench.h"

namespace vyx_test {
namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::FrameFooter;
using VYX_API::ProcBlockInfo;

// A consumer at D = 16 (4,096 output samples per processing block) in its
// start state.
struct IQStreamIntake : ::testing::Test {
  void SetUp() override {
    probe.SetAcqBandwidth(5e6);
    ASSERT_TRUE(probe.Begin());
  }
  ConsumerSharedState shared;
  IQStreamProbe probe{&shared};
  std::vector<std::int16_t> block = std::vector<std::int16_t>(kBlockSamples);
};

TEST_F(IQStreamIntake, FramesWhileStoppedAreRefused) {
  probe.End();
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  probe.Feed(3, id, ts);
  EXPECT_EQ(probe.InputCount(), 0);
  EXPECT_EQ(probe.GetFramesProcessed(), 0u);
}

TEST_F(IQStreamIntake, FramesArePackedIntoBlocksFromTheFirstFrame) {
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  probe.Feed(5, id, ts);
  // 5 x 8,178 = 40,890 samples: four complete blocks, 8,122 in the open one.
  const std::vector<FrameFooter> records = probe.BlockRecords();
  ASSERT_EQ(records.size(), 4u);
  for (std::size_t j = 0; j < records.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(records[j].timeStamp, kT0 + 8192 * j);
    EXPECT_EQ(records[j].frameId, j);  // the block counter
    EXPECT_EQ(records[j].descriptor, 1);
  }
  EXPECT_EQ(probe.OpenFill(), 40890 - 4 * 8192);
  EXPECT_EQ(probe.OpenRecord().timeStamp, kT0 + 4 * 8192);
  EXPECT_EQ(probe.InputCount(), 40890);
  EXPECT_EQ(probe.GetFramesProcessed(), 5u);
  EXPECT_EQ(probe.GetLastFrameId(), 5u);
}

TEST_F(IQStreamIntake, StraddlingFramesSplitTheirMarks) {
  // The open block holds 8,000 samples; the next frame's first 192 complete it.
  // A mark whose index lies past the frame's samples lands in neither block.
  struct Case {
    const char* name;
    std::uint16_t status, trigger, second, pps;
    // completed block: trigger slot, second slot, 1PPS (-1: empty)
    int doneTrigger, doneSecond, donePps;
    // new block
    int newTrigger, newSecond, newPps;
  };
  const Case cases[] = {
      {"trigger in the completed part", 0x80, 100, 0, 0, 8100, -1, -1, -1, -1, -1},
      {"trigger in the new part", 0x80, 400, 0, 0, -1, -1, -1, 208, -1, -1},
      {"both parts", 0x180, 100, 400, 0, 8100, -1, -1, 208, -1, -1},
      {"second trigger only", 0x100, 55, 150, 0, -1, 8150, -1, -1, -1, -1},
      {"second trigger in the new part", 0x100, 55, 500, 0, -1, -1, -1, 308, -1, -1},
      {"both in the new part", 0x180, 300, 500, 0, -1, -1, -1, 108, 308, -1},
      {"1PPS in the completed part", 0x40, 0, 0, 191, -1, -1, 8191, -1, -1, -1},
      {"1PPS in the new part", 0x40, 0, 0, 192, -1, -1, -1, -1, -1, 0},
      // Indices past the frame's 8,178 samples mark none of them: dropped.
      {"trigger at the frame's last sample", 0x80, 8177, 0, 0, -1, -1, -1, 7985, -1, -1},
      {"trigger past the frame", 0x80, 8178, 0, 0, -1, -1, -1, -1, -1, -1},
      {"trigger far past the frame", 0x80, 65535, 0, 0, -1, -1, -1, -1, -1, -1},
      {"trigger past, second trigger kept", 0x180, 9000, 150, 0, -1, 8150, -1, -1, -1, -1},
      {"trigger kept, second trigger past", 0x180, 100, 8178, 0, 8100, -1, -1, -1, -1, -1},
      {"second trigger far past", 0x100, 0, 40000, 0, -1, -1, -1, -1, -1, -1},
      {"1PPS past the frame", 0x40, 0, 0, 8178, -1, -1, -1, -1, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(probe.Begin());
    FrameFooter open{};
    open.timeStamp = 5000;
    open.frameId = 7;
    open.descriptor = 3;
    probe.SetRepack(8000, open);
    FrameSpec s;
    s.id = 20;
    s.timestamp = 9000;
    s.descriptor = 4;
    s.status = static_cast<std::uint16_t>(k.status | 0x01);
    s.trigger = k.trigger;
    s.secondTrigger = k.second;
    s.pps = k.pps;
    probe.CopyFrame(MakeFrame(s).data());

    const std::vector<FrameFooter> done = probe.BlockRecords();
    ASSERT_EQ(done.size(), 1u);
    const FrameFooter& d = done[0];
    EXPECT_EQ(d.timeStamp, 5000u);
    EXPECT_EQ(d.frameId, 7u);
    EXPECT_EQ(d.descriptor, 3);
    EXPECT_EQ((d.status & 0x80) ? d.triggerIndex : -1, k.doneTrigger);
    EXPECT_EQ((d.status & 0x100) ? d.secondTriggerIndex : -1, k.doneSecond);
    EXPECT_EQ((d.status & 0x40) ? d.ppsIndex : -1, k.donePps);
    EXPECT_EQ(d.status & 0x3F, 0x01);

    const FrameFooter n = probe.OpenRecord();
    EXPECT_EQ(probe.OpenFill(), 7986);
    EXPECT_EQ(n.timeStamp, 9000u + 192u);
    EXPECT_EQ(n.frameId, 8u);
    EXPECT_EQ(n.descriptor, 4);
    EXPECT_EQ((n.status & 0x80) ? n.triggerIndex : -1, k.newTrigger);
    EXPECT_EQ((n.status & 0x100) ? n.secondTriggerIndex : -1, k.newSecond);
    EXPECT_EQ((n.status & 0x40) ? n.ppsIndex : -1, k.newPps);
    EXPECT_EQ(n.status & 0x3F, 0x01);
    probe.End();
  }
}

TEST_F(IQStreamIntake, AFrameAtFill14CompletesTheBlockExactly) {
  FrameFooter open{};
  open.timeStamp = 100;
  open.frameId = 2;
  probe.SetRepack(14, open);
  FrameSpec s;
  s.id = 3;
  s.timestamp = 114;
  s.status = 0x01;
  probe.CopyFrame(MakeFrame(s).data());
  ASSERT_EQ(probe.BlockRecords().size(), 1u);
  EXPECT_EQ(probe.BlockRecords()[0].status & 0x3F, 0x01);
  EXPECT_EQ(probe.OpenFill(), 0);
  const FrameFooter empty = probe.OpenRecord();
  EXPECT_EQ(empty.timeStamp, 114u + 8178u);
  EXPECT_EQ(empty.frameId, 3u);
  EXPECT_EQ(empty.status, 0);  // nothing of the frame is in the new block
  // The next frame opens it whole.
  s.id = 4;
  s.timestamp = 114 + 8178;
  s.status = 0;
  probe.CopyFrame(MakeFrame(s).data());
  EXPECT_EQ(probe.OpenFill(), 8178);
  EXPECT_EQ(probe.OpenRecord().timeStamp, 114u + 8178u);
  EXPECT_EQ(probe.BlockRecords().size(), 1u);
}

TEST_F(IQStreamIntake, TheThirdTriggerOfABlockIsLost) {
  std::vector<FrameSpec> frames(2);
  frames[0].id = 1;
  frames[0].timestamp = kT0;
  frames[0].status = 0x80;
  frames[0].trigger = 10;
  frames[1].id = 2;
  frames[1].timestamp = kT0 + 8178;
  frames[1].status = 0x180;  // both fall into the first block's last 14 samples
  frames[1].trigger = 3;
  frames[1].secondTrigger = 7;
  for (const FrameSpec& s : frames) probe.CopyFrame(MakeFrame(s).data());
  const std::vector<FrameFooter> done = probe.BlockRecords();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].status & 0x180, 0x180);
  EXPECT_EQ(done[0].triggerIndex, 10);
  EXPECT_EQ(done[0].secondTriggerIndex, 8178 + 3);
  EXPECT_EQ(probe.OpenRecord().status & 0x180, 0);  // not carried into the next block either
}

TEST_F(IQStreamIntake, FrameIdGapsCountAsDroppedFrames) {
  struct Step {
    std::uint32_t id;
    std::uint64_t dropped;
  };
  const Step steps[] = {{10, 0}, {14, 3}, {15, 3}, {17, 4}};  // the first id counts nothing
  std::uint64_t ts = kT0;
  for (const Step& k : steps) {
    FrameSpec s;
    s.id = k.id;
    s.timestamp = ts;
    ts += 8178;
    probe.CopyFrame(MakeFrame(s).data());
    EXPECT_EQ(probe.GetFramesDropped(), k.dropped) << k.id;
  }
  EXPECT_EQ(probe.GetFramesProcessed(), 4u);
  EXPECT_EQ(probe.GetLastFrameId(), 17u);
}

TEST_F(IQStreamIntake, FullInputRingDropsFramesAndLatchesUntilHalfEmpty) {
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  ProcBlockInfo info;
  // The latch set at construction clears at the first look at an empty ring.
  EXPECT_FALSE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  EXPECT_FALSE(probe.GetDataReadyLatch());
  const std::int32_t usable = probe.InputUsable();
  // Frames are taken while more than two frames' room is left.
  const int accepted = (usable - 16356) / 8178 + 1;
  probe.Feed(accepted, id, ts);
  EXPECT_FALSE(probe.GetInputOverflow());
  const std::int32_t stored = probe.InputCount();
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.InputCount(), stored);
  EXPECT_TRUE(probe.GetInputOverflow());
  EXPECT_TRUE(probe.GetDataReadyLatch());
  EXPECT_EQ(probe.GetFramesProcessed(), static_cast<std::uint64_t>(accepted));

  // The first stage reports the overflow with every block until the ring is
  // below half of its size, then the latch and the flag clear.
  ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  EXPECT_EQ(info.inputOverflow, 1);
  EXPECT_EQ(info.inputFill, stored);
  while (probe.InputCount() >= usable / 2) ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  EXPECT_EQ(info.inputOverflow, 0);
  EXPECT_FALSE(probe.GetDataReadyLatch());
  EXPECT_FALSE(probe.GetInputOverflow());
  // The lost frame shows as a gap in the frame ids.
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.GetFramesDropped(), 1u);
}

// A frame the full ring refused is a hole in the samples: the first stage
// reaches it a ring's length later, when the overflow latch has long
// cleared, and flags the processing block that holds the hole (and no
// other), so that the client learns of the loss at the samples it tore.
TEST_F(IQStreamIntake, AFrameRefusedByTheFullRingIsFlaggedAtTheBlockOfItsHole) {
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  ProcBlockInfo info;
  EXPECT_FALSE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));  // clears the start latch
  const int accepted = (probe.InputUsable() - 16356) / 8178 + 1;
  probe.Feed(accepted, id, ts);
  probe.Feed(1, id, ts);  // refused
  ASSERT_TRUE(probe.GetInputOverflow());
  // The hole lies after the accepted samples, counted from the first.
  const std::int64_t holeBlock = static_cast<std::int64_t>(accepted) * 8178 / kBlockSamples;
  std::int64_t flagged = -1;
  bool overflowAtHole = true;
  for (std::int64_t b = 0; b <= holeBlock + 2; ++b) {
    while (probe.InputCount() < kBlockSamples) probe.Feed(1, id, ts);
    ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info)) << b;
    if (info.discontinuityBefore || info.discontinuityInside) {
      EXPECT_EQ(flagged, -1) << "a second flagged block " << b;
      flagged = b;
      overflowAtHole = info.inputOverflow != 0;
    }
  }
  EXPECT_EQ(flagged, holeBlock);
  EXPECT_FALSE(overflowAtHole) << "the latch cleared before the hole came";
}

TEST_F(IQStreamIntake, FastPlaybackWithoutSkipHoldsTheProducer) {
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  const std::int32_t usable = probe.InputUsable();
  // Fills the ring (unpaced) to just above `part` of its size.
  auto fillAbove = [&](std::int32_t part) {
    shared.pacingMode.store(0);
    while (probe.InputCount() <= usable / part) probe.Feed(1, id, ts);
    shared.pacingMode.store(3);
  };

  // Above a ninth: one pause per frame, then the frame is taken.
  fillAbove(9);
  std::uint64_t processed = probe.GetFramesProcessed();
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.sleeps, 1);
  EXPECT_EQ(probe.GetFramesProcessed(), processed + 1);

  // Above a third: held until the first stage has brought it down to a third.
  fillAbove(3);
  probe.sleeps = 0;
  probe.onSleep = [](IQStreamProbe& p) {
    if (p.sleeps == 3) p.Drain(p.InputCount() / 2 / 8192);
  };
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.sleeps, 3);

  // Nobody drains: held at most 500 pauses (5 s), then taken as the ring is not full.
  fillAbove(3);
  probe.onSleep = nullptr;
  probe.sleeps = 0;
  processed = probe.GetFramesProcessed();
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.sleeps, 500);
  EXPECT_EQ(probe.GetFramesProcessed(), processed + 1);

  // A producer that disconnects while held loses the frame.
  processed = probe.GetFramesProcessed();
  probe.sleeps = 0;
  probe.onSleep = [&](IQStreamProbe&) { shared.producerStopped.store(1); };
  probe.Feed(1, id, ts);
  EXPECT_EQ(probe.sleeps, 1);
  EXPECT_EQ(probe.GetFramesProcessed(), processed);
}

TEST_F(IQStreamIntake, AStopIsNotStarvedByTheFramesHeldBackAfterIt) {
  // The rings above a third and nobody draining: every frame is held back.
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  while (probe.InputCount() <= probe.InputUsable() / 3) probe.Feed(1, id, ts);
  shared.pacingMode.store(3);
  const std::uint64_t processed = probe.GetFramesProcessed();

  // The first pause starts a Stop from another thread and lets the frame go
  // once the Stop waits for the running lock; the producer then goes on
  // handing frames over.  Each of them used to take the lock again at once
  // and pause under it, so the Stop did not get it while frames came.
  std::thread stopper;
  int sleepsAfterStop = 0;
  probe.onSleep = [&](IQStreamProbe& p) {
    if (!stopper.joinable()) {
      stopper = std::thread([&p] { p.Stop(); });
      while (!p.Stopping()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      ++sleepsAfterStop;
    }
  };
  for (int i = 0; i < 50; ++i) probe.Feed(1, id, ts);
  stopper.join();
  EXPECT_EQ(sleepsAfterStop, 0) << "a frame was held back under the lock the Stop waits for";
  EXPECT_EQ(probe.GetFramesProcessed(), processed) << "frames taken after the stop began";
  EXPECT_FALSE(probe.IsRunning());
}

TEST_F(IQStreamIntake, FastPlaybackWithSkipIsAskedForMoreWhileTheRingsAreLow) {
  shared.pacingMode.store(2);
  probe.ClearReady();
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  probe.Feed(1, id, ts);
  EXPECT_TRUE(probe.IsReady());
  const int toThird = probe.InputUsable() / 3 / 8178 + 1;
  probe.Feed(toThird, id, ts);
  probe.ClearReady();
  probe.Feed(1, id, ts);
  EXPECT_FALSE(probe.IsReady());
  EXPECT_EQ(probe.sleeps, 0);
}

TEST_F(IQStreamIntake, ProcessingBlocksCarryTheirTimeAndSamples) {
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  ProcBlockInfo info;
  probe.Feed(8, id, ts);  // 65,424 samples: not yet a processing block
  EXPECT_FALSE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  probe.Feed(9, id, ts);  // 17 frames: two blocks
  const double x = probe.GetTotalDelay();
  const int d = probe.GetDecimation();
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
    EXPECT_EQ(info.blockNumber, b);
    EXPECT_EQ(info.timestamp,
              kT0 + static_cast<std::uint64_t>(kBlockSamples) * b - static_cast<std::uint64_t>(std::llround(x)));
    EXPECT_EQ(info.inputSamples, kBlockSamples);
    EXPECT_EQ(info.outputSamples, kBlockSamples / d);
    EXPECT_EQ(info.discontinuityBefore, 0);
    EXPECT_EQ(info.discontinuityInside, 0);
    EXPECT_EQ(info.ppsIndex, -1);
    EXPECT_EQ(info.triggerCount, 0);
    EXPECT_EQ(info.outputFill, -1);
    bool continuous = true;
    for (int n = 0; n < kBlockSamples && continuous; ++n)
      continuous = block[n] == SampleAt(kT0 + kBlockSamples * b + n);
    EXPECT_TRUE(continuous);
  }
  EXPECT_FALSE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  EXPECT_EQ(probe.GetProcessedBlockCount(), 2);
  EXPECT_EQ(probe.GetDiscontinuityCount(), 0);
  probe.End();
  probe.Feed(9, id, ts);
  EXPECT_FALSE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));  // stopped
}

TEST_F(IQStreamIntake, TimeStampGapsMarkDiscontinuities) {
  // Frame 8 starts 112 samples before the second processing block; a jump in
  // its time stamp lies between the blocks, one in frame 12 inside the second.
  std::uint64_t ts = kT0;
  for (std::uint32_t i = 0; i < 25; ++i) {
    if (i == 8) ts += 1000;
    if (i == 12) ts += 5;
    FrameSpec s;
    s.id = i + 1;
    s.timestamp = ts;
    ts += 8178;
    probe.CopyFrame(MakeFrame(s).data());
  }
  ProcBlockInfo info;
  const std::uint8_t before[] = {0, 1, 0};
  const std::uint8_t inside[] = {0, 1, 0};
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
    EXPECT_EQ(info.discontinuityBefore, before[b]);
    EXPECT_EQ(info.discontinuityInside, inside[b]);
  }
  EXPECT_EQ(probe.GetDiscontinuityCount(), 1);
}

TEST_F(IQStreamIntake, FooterBitsAndMarksOfAProcessingBlock) {
  // Status bits in frames 0, 2 and 5; a trigger and the 1PPS in frame 3.
  const double x = probe.GetTotalDelay();
  const int d = probe.GetDecimation();
  std::uint64_t ts = kT0;
  for (std::uint32_t i = 0; i < 9; ++i) {
    FrameSpec s;
    s.id = i + 1;
    s.timestamp = ts;
    ts += 8178;
    if (i == 0) s.status = 0x01;
    if (i == 2) s.status = 0x22;
    if (i == 5) s.status = 0x08;
    if (i == 3) {
      s.status = 0xC0;
      s.trigger = 20;
      s.pps = 30;
    }
    probe.CopyFrame(MakeFrame(s).data());
  }
  ProcBlockInfo info;
  ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), info));
  // Frame 2 covers blocks 1 and 2 (16,356 .. 24,533), frame 5 blocks 4 and 5.
  EXPECT_EQ(info.overrangeBlocks, 1);
  EXPECT_EQ(info.statusBit20Blocks, 2);
  EXPECT_EQ(info.statusBlocks, 4);
  const int triggerInput = 3 * 8178 + 20;
  const int ppsInput = 3 * 8178 + 30;
  ASSERT_EQ(info.triggerCount, 1);
  EXPECT_EQ(info.triggerIndices[0], std::lround((triggerInput + x) / d));
  EXPECT_EQ(info.triggerIndices[1], -1);
  EXPECT_EQ(info.ppsIndex, std::lround((ppsInput + x) / d));
}

TEST_F(IQStreamIntake, ATriggerBeyondTheOutputBlockComesWithTheNext) {
  const double x = probe.GetTotalDelay();
  const int d = probe.GetDecimation();
  const int a = kBlockSamples / d;
  // A trigger near the end of the first processing block.
  const int triggerInput = kBlockSamples - 10;
  const long converted = std::lround((triggerInput + x) / d);
  ASSERT_GE(converted, a) << "the filter delay must push it into the next block";
  std::uint64_t ts = kT0;
  for (std::uint32_t i = 0; i < 17; ++i) {
    FrameSpec s;
    s.id = i + 1;
    s.timestamp = ts;
    ts += 8178;
    if (i == static_cast<std::uint32_t>(triggerInput / 8178)) {
      s.status = 0x80;
      s.trigger = static_cast<std::uint16_t>(triggerInput % 8178);
    }
    probe.CopyFrame(MakeFrame(s).data());
  }
  ProcBlockInfo first, second;
  ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), first));
  ASSERT_TRUE(probe.ReadInputBlock(kBlockSamples, 8, block.data(), second));
  EXPECT_EQ(first.triggerCount, 0);
  ASSERT_EQ(second.triggerCount, 1);
  EXPECT_EQ(second.triggerIndices[0], converted - a);
}

TEST_F(IQStreamIntake, ProducerAndFirstStageOnTheirOwnThreads) {
  // The producer thread repacks while the first stage takes blocks; every
  // sample arrives once and in order, with no gap in time or frame ids.
  constexpr int kFrames = 3000;
  std::thread producer([&] {
    std::uint32_t id = 1;
    std::uint64_t ts = kT0;
    for (int i = 0; i < kFrames; ++i) {
      // Stay clear of a full ring: the test is about the hand-over, not drops.
      while (probe.InputCount() > probe.InputUsable() / 2) std::this_thread::yield();
      probe.Feed(1, id, ts);
    }
  });
  const int blocks = kFrames * 8178 / kBlockSamples;
  ProcBlockInfo info;
  bool continuous = true;
  int taken = 0;
  while (taken < blocks) {
    if (!probe.ReadInputBlock(kBlockSamples, 8, block.data(), info)) {
      std::this_thread::yield();
      continue;
    }
    for (int n = 0; n < kBlockSamples && continuous; ++n)
      continuous = block[n] == SampleAt(kT0 + std::uint64_t{kBlockSamples} * taken + n);
    EXPECT_EQ(info.blockNumber, taken);
    EXPECT_EQ(info.discontinuityBefore + info.discontinuityInside, 0);
    ++taken;
  }
  producer.join();
  EXPECT_TRUE(continuous);
  EXPECT_EQ(probe.GetFramesProcessed(), static_cast<std::uint64_t>(kFrames));
  EXPECT_EQ(probe.GetFramesDropped(), 0u);
  EXPECT_FALSE(probe.GetInputOverflow());
}

// Mark placement with a chosen delay and decimation: A = 100 output samples per block.
struct IQStreamMarks : ::testing::Test {
  void SetUp() override {
    probe.SetConversion(0.0, 1);
    probe.ResetMarks();
  }
  ProcBlockInfo Block(std::int32_t pps, const std::vector<std::int32_t>& triggers) {
    ProcBlockInfo info;
    info.Clear();
    info.outputSamples = 100;
    probe.Place(info, pps, triggers);
    return info;
  }
  static std::vector<std::int32_t> Triggers(const ProcBlockInfo& info) {
    return std::vector<std::int32_t>(info.triggerIndices, info.triggerIndices + info.triggerCount);
  }
  ConsumerSharedState shared;
  IQStreamProbe probe{&shared};
};

TEST_F(IQStreamMarks, PendingAndNewTriggersAtOneIndexAreBothReported) {
  EXPECT_TRUE(Triggers(Block(-1, {20, 150})) == std::vector<std::int32_t>({20}));
  EXPECT_TRUE(Triggers(Block(-1, {50, 260})) == std::vector<std::int32_t>({50, 50}));
  EXPECT_TRUE(Triggers(Block(-1, {})).empty());  // 260 lies two blocks on
  EXPECT_TRUE(Triggers(Block(-1, {})) == std::vector<std::int32_t>({60}));
}

TEST_F(IQStreamMarks, ABlockListHoldsAtMost100Triggers) {
  std::vector<std::int32_t> many;
  for (int i = 0; i < 120; ++i) many.push_back(i % 100);
  ProcBlockInfo info = Block(-1, many);
  EXPECT_EQ(info.triggerCount, 100);
  // A full list drops what falls into the block, pending ones included.
  Block(-1, std::vector<std::int32_t>(5, 150));
  std::vector<std::int32_t> more(100, 10);
  info = Block(-1, more);
  EXPECT_EQ(info.triggerCount, 100);
  EXPECT_EQ(info.triggerIndices[0], 50);  // the pending ones come first
  EXPECT_EQ(info.triggerIndices[5], 10);
  EXPECT_EQ(Block(-1, {}).triggerCount, 0);
}

TEST_F(IQStreamMarks, OnePending1PPSAtATime) {
  struct Step {
    std::int32_t pps;
    std::int32_t reported;
  };
  const Step steps[] = {
      {150, -1},  // beyond this block: pending
      {30, 50},   // the pending one lands; this block's own (30) is dropped
      {-1, -1},
      {250, -1},  // pending at 150 of the next block, then 50 of the one after
      {-1, -1},
      {120, 50},  // the pending one lands, this block's own waits
      {-1, 20},
  };
  for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Block(steps[i].pps, {}).ppsIndex, steps[i].reported);
  }
}

TEST_F(IQStreamMarks, DelayAndDecimationConvertMarks) {
  probe.SetConversion(100.4, 4);
  ProcBlockInfo info;
  info.Clear();
  info.timestamp = 5000;
  info.outputSamples = 100;
  probe.Place(info, 2, {0, 297, 298});
  EXPECT_EQ(info.timestamp, 5000u - 100u);
  EXPECT_EQ(info.ppsIndex, 26);                // (2 + 100.4) / 4 = 25.6
  ASSERT_EQ(info.triggerCount, 2);              // 298 -> 99.6 rounds to 100: the next block
  EXPECT_EQ(info.triggerIndices[0], 25);
  EXPECT_EQ(info.triggerIndices[1], 99);
}

}  // namespace
}  // namespace vyx_test
