// The USB frame source on the emulated data endpoint: queued reads, valid groups and every
// cause of a lost data path, on the manual clock (time-outs pass without sleeping).
#include <gtest/gtest.h>

#include "api/tests/FrameTestBench.h"
#include "api/usb/DataPathStatus.h"
#include "api/usb/USBFrameSource.h"
#include "platform/instrument/EmulatedEndpoint.h"

namespace VYX_API::test {
namespace {

struct Cycle {
  IFrame* group = nullptr;
  bool disconnected = false;
  ReturnStatus reason = 0;
};

class FrameSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.Run();
    source = std::make_unique<USBFrameSource>(*bench.data);
    source->Start(&running);
  }
  void TearDown() override { source.reset(); }

  // GetFrames, then ReleaseFrames when a group came back (as the producer's cycle does).
  Cycle RunCycle(ResetEventHook hook = nullptr) {
    Cycle c;
    c.group = source->GetFrames(c.disconnected, c.reason, hook);
    const bool valid = c.group != nullptr && c.group->GetValid();
    if (c.group != nullptr) source->ReleaseFrames(c.group, c.disconnected, c.reason, hook);
    if (c.group != nullptr && !valid) c.group = nullptr;
    return c;
  }
  std::size_t Pending() {
    auto lock = bench.bus->Lock();
    return static_cast<EmulatedEndpoint*>(bench.device->DataInEndpoint())->PendingLocked();
  }

  FrameTestBench bench;
  std::atomic<bool> running{true};
  std::unique_ptr<USBFrameSource> source;
};

TEST_F(FrameSourceTest, KeepsSixtyFourReadsQueuedAndWrapsTheRing) {
  EXPECT_EQ(Pending(), 64u);
  for (int g = 0; g < 130; ++g) {
    const Cycle c = RunCycle();
    ASSERT_NE(c.group, nullptr) << "group " << g;
    ASSERT_FALSE(c.disconnected);
    EXPECT_EQ(c.group->FramesPerGroup(), 16);
    EXPECT_EQ(Pending(), 64u);  // the released read is queued again at once
  }
  EXPECT_EQ(source->Position(), 130 % 64);
}

TEST_F(FrameSourceTest, ShortCompletionIsAnIncompleteTransfer) {
  ASSERT_NE(RunCycle().group, nullptr);
  // One frame short of a whole group: the read completes without error but not whole.
  bench.Instrument().ShortenNextDataTransfers(1, USBFrame::TRANSFER_BYTES - FrameFooter::FRAME_BYTES);
  const Cycle c = RunCycle();
  EXPECT_EQ(c.group, nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::TRANSFER_INCOMPLETE);
}

TEST_F(FrameSourceTest, FailedCompletionIsAnIncompleteTransfer) {
  bench.Instrument().FailNextDataTransfers(1);
  const Cycle c = RunCycle();
  EXPECT_EQ(c.group, nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::TRANSFER_INCOMPLETE);
}

TEST_F(FrameSourceTest, TenTimedOutWaitsMeanNoData) {
  ASSERT_NE(RunCycle().group, nullptr);
  bench.Instrument().StallData(true);
  const std::uint64_t before = bench.clock->NowUs();
  const Cycle c = RunCycle();
  EXPECT_EQ(c.group, nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::NO_DATA);
  // Ten waits of 4,000 ms each passed on the instrument's clock.
  EXPECT_EQ(bench.clock->NowUs() - before, 10u * 4000u * 1000u);
}

TEST_F(FrameSourceTest, RefusedRequeueMeansTransferNotStarted) {
  bench.Instrument().FailNextDataBegins(1);
  const Cycle c = RunCycle();
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::TRANSFER_NOT_STARTED);
}

TEST_F(FrameSourceTest, RemovalFailsTheTransfersAsARemoval) {
  ASSERT_NE(RunCycle().group, nullptr);
  bench.Instrument().Remove();
  const Cycle c = RunCycle();
  EXPECT_EQ(c.group, nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::DEVICE_REMOVED);
}

TEST_F(FrameSourceTest, RemovalBeforeTheRequeueIsARemoval) {
  Cycle c;
  c.group = source->GetFrames(c.disconnected, c.reason, nullptr);
  ASSERT_NE(c.group, nullptr);
  ASSERT_TRUE(c.group->GetValid());
  bench.Instrument().Remove();
  source->ReleaseFrames(c.group, c.disconnected, c.reason, nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::DEVICE_REMOVED);
}

TEST_F(FrameSourceTest, StoppedProducerEndsTheWaitWithoutReport) {
  bench.Instrument().StallData(true);
  running.store(false);
  const std::uint64_t before = bench.clock->NowUs();
  Cycle c;
  c.group = source->GetFrames(c.disconnected, c.reason, nullptr);
  EXPECT_EQ(c.group, nullptr);
  EXPECT_FALSE(c.disconnected);
  EXPECT_EQ(bench.clock->NowUs() - before, 4000u * 1000u);  // one wait only
}

TEST_F(FrameSourceTest, ReadsAbortedAfterAStopAreNoLoss) {
  // The disconnect's abort ends the read the stopped producer was still waiting for: no
  // loss is reported and the read is queued again.  While running, an aborted read is an
  // incomplete transfer.
  for (const bool stillRunning : {false, true}) {
    running.store(stillRunning);
    bench.data->Abort();
    Cycle c;
    c.group = source->GetFrames(c.disconnected, c.reason, nullptr);
    ASSERT_EQ(c.group != nullptr, !stillRunning);
    EXPECT_EQ(c.disconnected, stillRunning);
    if (stillRunning) {
      EXPECT_EQ(c.reason, DataPathStatus::TRANSFER_INCOMPLETE);
      continue;
    }
    EXPECT_FALSE(c.group->GetValid());
    const int position = source->Position();
    source->ReleaseFrames(c.group, c.disconnected, c.reason, nullptr);
    EXPECT_FALSE(c.disconnected);
    EXPECT_EQ(source->Position(), position + 1);
    EXPECT_EQ(Pending(), 1u) << "the one read queued again; the other 63 stay aborted";
  }
}

std::atomic<int> g_hookCalls{0};
bool AlwaysReset() {
  g_hookCalls.fetch_add(1);
  return true;
}

TEST_F(FrameSourceTest, ResetEventHookDropsAtMostEightTransfersInARow) {
  bench.Instrument().StallData(true);
  g_hookCalls.store(0);
  for (int k = 0; k < 8; ++k) {
    const std::uint64_t before = bench.clock->NowUs();
    const Cycle c = RunCycle(&AlwaysReset);
    EXPECT_FALSE(c.disconnected) << "transfer " << k;
    EXPECT_EQ(c.group, nullptr);
    // Dropped at its second failed wait.
    EXPECT_EQ(bench.clock->NowUs() - before, 2u * 4000u * 1000u);
    EXPECT_EQ(Pending(), 64u);  // the dropped read was collected and queued again
  }
  EXPECT_EQ(g_hookCalls.load(), 8);
  const Cycle c = RunCycle(&AlwaysReset);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::NO_DATA);
}

// Reads that completed while the instrument ran, but were not taken before it stopped, hold
// the stopped run's frames: the renewal gives them up, so that the next run's first group
// begins with the first frame the instrument sends after the stop.
TEST_F(FrameSourceTest, RenewedQueueHoldsNothingOfTheStoppedRun) {
  bench.Instrument().LogDataTransfers(true);
  ASSERT_NE(RunCycle().group, nullptr);
  bench.clock->AdvanceMs(20);                // some 270 frames come due ...
  ASSERT_NE(RunCycle().group, nullptr);      // ... and the re-queue fills their reads
  bench.StopData();
  const auto log = bench.Instrument().TakeDataTransferLog();
  ASSERT_GT(log.size(), 4u) << "no completed reads were left at the stop";
  const std::uint32_t lastSent = log.back().frameIds.back();

  running.store(false);
  source->RenewQueue();
  EXPECT_EQ(Pending(), 64u);
  EXPECT_EQ(source->Position(), 0);
  bench.Run();
  running.store(true);
  Cycle c;
  c.group = source->GetFrames(c.disconnected, c.reason, nullptr);
  ASSERT_NE(c.group, nullptr);
  ASSERT_TRUE(c.group->GetValid());
  EXPECT_FALSE(c.disconnected);
  EXPECT_EQ(FrameFooter::Read(c.group->GetData()).frameId, lastSent + 1);
}

// A read the endpoint refuses while the ring is queued afresh: a stopped source says
// nothing, the next run's first GetFrames reports the transfer not started.
TEST_F(FrameSourceTest, ReadRefusedByTheRenewalIsReportedByTheNextRun) {
  running.store(false);
  bench.Instrument().FailNextDataBegins(1);
  source->RenewQueue();
  Cycle c;
  EXPECT_EQ(source->GetFrames(c.disconnected, c.reason, nullptr), nullptr);
  EXPECT_FALSE(c.disconnected);
  running.store(true);
  EXPECT_EQ(source->GetFrames(c.disconnected, c.reason, nullptr), nullptr);
  EXPECT_TRUE(c.disconnected);
  EXPECT_EQ(c.reason, DataPathStatus::TRANSFER_NOT_STARTED);
}

TEST_F(FrameSourceTest, StopCollectsEveryRead) {
  ASSERT_NE(RunCycle().group, nullptr);
  source->Stop();
  EXPECT_EQ(Pending(), 0u);
}

}  // namespace
}  // namespace VYX_API::test
