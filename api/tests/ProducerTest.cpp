// The producer thread on the emulated instrument: dispatch to the consumers that want
// frames, every cause of a lost data path reaching every consumer and its next wait, the
// footer events and GNSS bytes, the time trigger, frame statistics and a hundred
// stop/start cycles.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "api/tests/FrameTestBench.h"
#include "api/tests/ProducerTestSupport.h"
#include "api/usb/DataPathStatus.h"
#include "api/usb/Producer.h"
#include "api/usb/UsbDisconnectState.h"

namespace VYX_API::test {
namespace {

// A recording consumer that also notes the threads that delivered its frames.
class ThreadNotingConsumer : public RecordingConsumer {
 public:
  using RecordingConsumer::RecordingConsumer;
  void CopyFrame(const std::uint8_t* frame) override {
    RecordingConsumer::CopyFrame(frame);
    // A token per thread (thread ids are reused once a thread is joined).
    static std::atomic<int> next{0};
    thread_local const int token = ++next;
    std::lock_guard<std::mutex> lock(m_threadLock);
    m_threads.insert(token);
  }
  std::size_t Threads() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_threads.size();
  }

 private:
  std::mutex m_threadLock;
  std::set<int> m_threads;
};

// A recording consumer that holds the producer thread once it has `holdAt` frames, until
// released (at most 20 s), so that a test reads the event slots and the GNSS ring as the
// groups up to then left them, however fast the stream runs meanwhile.
class HoldingConsumer : public ThreadNotingConsumer {
 public:
  HoldingConsumer(ConsumerSharedState* shared, std::size_t holdAt) : ThreadNotingConsumer(shared), m_holdAt(holdAt) {}
  void CopyFrame(const std::uint8_t* frame) override {
    ThreadNotingConsumer::CopyFrame(frame);
    if (Count() < m_holdAt) return;
    std::unique_lock<std::mutex> lock(m_holdLock);
    m_held = true;
    m_holdChanged.notify_all();
    m_holdChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
  }
  bool Held() {
    std::unique_lock<std::mutex> lock(m_holdLock);
    return m_holdChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_holdLock);
    m_released = true;
    m_holdChanged.notify_all();
  }

 private:
  std::size_t m_holdAt;
  std::mutex m_holdLock;
  std::condition_variable m_holdChanged;
  bool m_held = false;
  bool m_released = false;
};

class ProducerTest : public ::testing::Test {
 protected:
  ProducerTest() : producer(&shared, StreamingParameters{}) {}
  ~ProducerTest() override {
    producer.Disconnect();
    FrameStats::SetLevel(0);
  }

  // Registers n consumers that want frames and starts a live run.
  void StartLive(int n = 6) {
    for (int i = 0; i < n; ++i) {
      consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared));
      producer.AddConsumer(consumers.back().get());
    }
    producer.InitializeBuffer(bench.data.get());
    bench.Run();
    producer.Start();
  }
  bool Received(std::size_t frames, std::size_t consumer = 0) {
    return Eventually([&] { return consumers[consumer]->Count() >= frames; });
  }

  FrameTestBench bench;
  ConsumerSharedState shared;
  Producer producer;
  std::vector<std::unique_ptr<ThreadNotingConsumer>> consumers;
};

TEST_F(ProducerTest, EveryWillingConsumerGetsEveryFrameInOrder) {
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 1));  // wants frames
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 0));  // no block
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 1));  // paused
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 1));  // failed
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 8));  // wants frames
  consumers[2]->Pause(true);
  consumers[3]->SetStatusCode(3004);
  for (auto& c : consumers) producer.AddConsumer(c.get());
  shared.producerStopped.store(1);
  shared.pacingMode.store(3);
  producer.InitializeBuffer(bench.data.get());
  bench.Run();
  producer.Start();
  ASSERT_TRUE(Received(16 * 40));
  producer.Stop();
  producer.Disconnect();

  const auto a = consumers[0]->Footers();
  const auto e = consumers[4]->Footers();
  ASSERT_EQ(a.size(), e.size());
  ASSERT_EQ(a.size() % 16, 0u);  // whole groups
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].frameId, static_cast<std::uint32_t>(k)) << "frame " << k;
    ASSERT_EQ(e[k].frameId, a[k].frameId);
  }
  EXPECT_EQ(consumers[1]->Count(), 0u);
  EXPECT_EQ(consumers[2]->Count(), 0u);
  EXPECT_EQ(consumers[3]->Count(), 0u);
  for (auto& c : consumers) {
    EXPECT_EQ(c->Resets(), 1);     // ResetBuffers(true) once, when the thread started
    EXPECT_FALSE(c->IsReady());    // ClearReady then
  }
  EXPECT_EQ(shared.pacingMode.load(), 0);       // live stream
  EXPECT_EQ(shared.producerStopped.load(), 1);  // cleared by dispatch, set by Disconnect
}

TEST_F(ProducerTest, GroupsFlowWithoutAnyConsumerWantingFrames) {
  FrameStats::SetLevel(1);
  consumers.push_back(std::make_unique<ThreadNotingConsumer>(&shared, 0));
  producer.AddConsumer(consumers.back().get());
  producer.InitializeBuffer(bench.data.get());
  bench.Run();
  producer.Start();
  std::uint32_t seen = 0;
  ASSERT_TRUE(Eventually([&] {
    producer.WithFrameStats([&](FrameStats& s) { seen = s.FramesSeen(); });
    return seen >= 16 * 200;  // more groups than the ring holds: they were queued again
  }));
  producer.Disconnect();
  EXPECT_EQ(consumers[0]->Count(), 0u);
}

TEST_F(ProducerTest, FrameStatisticsCountAFrameIdGap) {
  FrameStats::SetLevel(1);
  StartLive(1);
  ASSERT_TRUE(Received(16 * 10));
  {
    auto lock = bench.bus->Lock();
    bench.Instrument().Firmware().Frames().SkipFrameIds(5);
  }
  const std::size_t before = consumers[0]->Count();
  ASSERT_TRUE(Received(before + 16 * 70));  // past every read filled before the gap
  producer.Stop();
  producer.Disconnect();

  const auto f = consumers[0]->Footers();
  std::uint32_t gapAt = 0;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (f[k].frameId != f[k - 1].frameId + 1) {
      ASSERT_EQ(gapAt, 0u) << "a second gap";
      gapAt = f[k].frameId;
      EXPECT_EQ(f[k].frameId, f[k - 1].frameId + 6);
    }
  }
  ASSERT_NE(gapAt, 0u);
  producer.WithFrameStats([&](FrameStats& s) {
    EXPECT_EQ(s.FrameIdErrors(), 1u);
    EXPECT_EQ(s.ActualIdAtLastError(), gapAt);
    EXPECT_EQ(s.ExpectedIdAtLastError(), gapAt - 5);
    EXPECT_GE(s.FramesSeen(), f.size());
  });
}

struct LossCase {
  const char* name;
  std::function<void(FrameTestBench&)> inject;
  ReturnStatus reason;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class ProducerLossTest : public ProducerTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(ProducerLossTest, ReasonReachesEveryConsumerAndEndsItsWait) {
  bench.device->SetRemovalCallback([this](UsbKitHandle) { producer.SetDisconnected(true, DataPathStatus::DEVICE_REMOVED); });
  StartLive(6);
  ASSERT_TRUE(Received(64));
  // A client waiting for data on one consumer.
  std::atomic<bool> waitResult{true};
  std::atomic<bool> waitDone{false};
  std::thread waiter([&] {
    waitResult.store(consumers[5]->WaitForReady(600000));
    waitDone.store(true);
  });
  GetParam().inject(bench);
  ASSERT_TRUE(Eventually([&] { return waitDone.load(); }));
  waiter.join();
  EXPECT_FALSE(waitResult.load());
  EXPECT_TRUE(Producer::IsDisconnected());
  EXPECT_EQ(Producer::DisconnectReason(), GetParam().reason);
  for (auto& c : consumers) EXPECT_EQ(c->GetStatusCode(), GetParam().reason);
  // No consumer takes frames after the loss, and a later Start does not revive the thread.
  const std::size_t after = consumers[0]->Count();
  producer.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(consumers[0]->Count(), after);
  producer.Disconnect();
  EXPECT_FALSE(producer.HasThread());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ProducerLossTest,
    ::testing::Values(
        LossCase{"Removal", [](FrameTestBench& b) { b.Instrument().Remove(); }, DataPathStatus::DEVICE_REMOVED},
        LossCase{"TenTimeOuts", [](FrameTestBench& b) { b.Instrument().StallData(true); }, DataPathStatus::NO_DATA},
        LossCase{"RequeueRefused", [](FrameTestBench& b) { b.Instrument().FailNextDataBegins(1); },
                 DataPathStatus::TRANSFER_NOT_STARTED},
        LossCase{"ShortCompletion",
                 [](FrameTestBench& b) { b.Instrument().ShortenNextDataTransfers(1, 100000); },
                 DataPathStatus::TRANSFER_INCOMPLETE},
        LossCase{"FailedCompletion", [](FrameTestBench& b) { b.Instrument().FailNextDataTransfers(1); },
                 DataPathStatus::TRANSFER_INCOMPLETE}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST_F(ProducerTest, RemovalWhileStoppedReachesTheConsumers) {
  bench.device->SetRemovalCallback([this](UsbKitHandle) { producer.SetDisconnected(true, DataPathStatus::DEVICE_REMOVED); });
  StartLive(2);
  ASSERT_TRUE(Received(16));
  producer.Stop();
  bench.Instrument().Remove();
  ASSERT_TRUE(Eventually([&] { return consumers[1]->GetStatusCode() == DataPathStatus::DEVICE_REMOVED; }));
  EXPECT_EQ(consumers[0]->GetStatusCode(), DataPathStatus::DEVICE_REMOVED);
}

// The controller's removal notice writes the process-wide state directly;
// the producer reads the same state, so the cause reaches its consumers.
TEST_F(ProducerTest, RemovalRecordedByTheControllerReachesTheConsumers) {
  StartLive(2);
  ASSERT_TRUE(Received(16));
  UsbDisconnectState::SetDisconnected(true, DataPathStatus::DEVICE_REMOVED);
  ASSERT_TRUE(Eventually([&] { return consumers[1]->GetStatusCode() == DataPathStatus::DEVICE_REMOVED; }));
  EXPECT_EQ(consumers[0]->GetStatusCode(), DataPathStatus::DEVICE_REMOVED);
  EXPECT_TRUE(Producer::IsDisconnected());
  EXPECT_EQ(Producer::DisconnectReason(), DataPathStatus::DEVICE_REMOVED);
}

TEST_F(ProducerTest, HundredStopStartCyclesOnOneThreadLoseNoFrame) {
  StartLive(2);
  for (int run = 0; run < 100; ++run) {
    if (run > 0) producer.Start();
    ASSERT_TRUE(producer.GetRunState());
    const std::size_t before = consumers[0]->Count();
    ASSERT_TRUE(Received(before + 16)) << "run " << run;
    producer.Stop();
    ASSERT_FALSE(producer.GetRunState());
  }
  producer.Disconnect();
  EXPECT_FALSE(producer.HasThread());
  EXPECT_EQ(consumers[0]->Threads(), 1u);  // Stop then Start reuses the thread
  EXPECT_EQ(consumers[0]->Resets(), 1);
  const auto f = consumers[0]->Footers();
  for (std::size_t k = 0; k < f.size(); ++k) ASSERT_EQ(f[k].frameId, static_cast<std::uint32_t>(k));
  EXPECT_EQ(consumers[1]->Count(), f.size());

  // After Disconnect a Start makes a new thread, which the next Disconnect joins.
  producer.Start();
  EXPECT_TRUE(producer.HasThread());
  ASSERT_TRUE(Received(f.size() + 16));
  producer.Disconnect();
  EXPECT_FALSE(producer.HasThread());
  EXPECT_EQ(consumers[0]->Threads(), 2u);
}

// Tells the test when a Stop has to wait for a group being handed out.
class StopWatchingProducer : public Producer {
 public:
  explicit StopWatchingProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  ~StopWatchingProducer() override { Producer::Disconnect(); }
  std::atomic<bool> stopWaited{false};

 protected:
  void StopWaitsForDispatch() override { stopWaited.store(true); }
};

// Stop while a group is being handed out: the rest of the group still belongs to the run
// that stops, so Stop returns only once it is out, and nothing follows until the next
// Start, whose frames go on from there.
TEST_F(ProducerTest, StopWaitsForTheGroupBeingHandedOutAndNothingFollowsItUntilStart) {
  constexpr std::size_t kGroup = 16;
  StopWatchingProducer watched(&shared);
  HoldingConsumer consumer(&shared, 2 * kGroup + 1);
  watched.AddConsumer(&consumer);
  watched.InitializeBuffer(bench.data.get());
  bench.Run();
  watched.Start();
  ASSERT_TRUE(consumer.Held());

  bench.StopData();
  std::atomic<bool> stopReturned{false};
  std::size_t atStop = 0;
  std::thread stopper([&] {
    watched.Stop();
    atStop = consumer.Count();
    stopReturned.store(true);
  });
  // Released once Stop waits for the group, or once it came back without waiting.
  ASSERT_TRUE(Eventually([&] { return watched.stopWaited.load() || stopReturned.load(); }));
  consumer.Release();
  stopper.join();
  EXPECT_EQ(atStop, 3 * kGroup) << "Stop came back before the group it found being handed out was out";

  // The thread is idle now: frames reaching the consumer from here on came while stopped.
  const std::size_t beforeStart = consumer.Count();
  EXPECT_EQ(beforeStart, atStop) << "frames handed out after Stop returned";
  bench.Run();
  watched.Start();
  ASSERT_TRUE(Eventually([&] { return consumer.Count() >= beforeStart + 2 * kGroup; }));
  watched.Disconnect();
  const auto footers = consumer.Footers();
  for (std::size_t k = 1; k < footers.size(); ++k) {
    ASSERT_EQ(footers[k].frameId, footers[k - 1].frameId + 1) << "at " << k;
  }
}

// The instrument's reads run ahead of the thread: those that completed before the stop hold
// the end of the run, and they go out before Stop returns; the next run starts with the
// first frame the instrument sends after it, none of the stopped run's coming after Start.
TEST_F(ProducerTest, CompletedReadsGoOutBeforeStopReturnsAndNoneReachesTheNextRun) {
  constexpr std::size_t kGroup = 16;
  StopWatchingProducer watched(&shared);
  HoldingConsumer first(&shared, kGroup + 1);       // holds the thread in the second group
  HoldingConsumer second(&shared, 2 * kGroup + 1);  // and then in the third
  watched.AddConsumer(&first);
  watched.AddConsumer(&second);
  bench.Instrument().LogDataTransfers(true);
  watched.InitializeBuffer(bench.data.get());
  bench.Run();
  watched.Start();
  ASSERT_TRUE(first.Held());
  bench.clock->AdvanceMs(20);  // some 270 frames come due: re-queuing a read fills theirs
  first.Release();
  ASSERT_TRUE(second.Held());

  bench.StopData();
  std::thread stopper([&] { watched.Stop(); });
  ASSERT_TRUE(Eventually([&] { return watched.stopWaited.load(); }));
  second.Release();
  stopper.join();
  const std::size_t atStop = second.Count();
  const auto sent = bench.Instrument().TakeDataTransferLog();
  ASSERT_GT(sent.size(), 4u) << "no completed read was left at the stop";
  EXPECT_EQ(atStop, sent.size() * kGroup) << "every frame sent before the stop is out when Stop returns";
  const std::uint32_t lastSent = sent.back().frameIds.back();

  bench.Run();
  watched.Start();
  ASSERT_TRUE(Eventually([&] { return second.Count() >= atStop + kGroup; }));
  watched.Disconnect();
  const auto footers = second.Footers();
  for (std::size_t k = 1; k < footers.size(); ++k) ASSERT_EQ(footers[k].frameId, footers[k - 1].frameId + 1) << "at " << k;
  EXPECT_EQ(footers[atStop - 1].frameId, lastSent);
}

// Notes the scheduling of the thread that delivers its first frame.
class SchedulingConsumer : public RecordingConsumer {
 public:
  using RecordingConsumer::RecordingConsumer;
  void CopyFrame(const std::uint8_t* frame) override {
    if (!m_noted.exchange(true)) {
      sched_param param{};
      int policy = 0;
      pthread_getschedparam(pthread_self(), &policy, &param);
      m_policy.store(policy);
      m_priority.store(param.sched_priority);
    }
    RecordingConsumer::CopyFrame(frame);
  }
  std::atomic<bool> m_noted{false};
  std::atomic<int> m_policy{-1};
  std::atomic<int> m_priority{-1};
};

TEST_F(ProducerTest, ThreadRunsAtTheTopRealTimePriorityWhereTheSystemGrantsIt) {
  SchedulingConsumer consumer(&shared);
  producer.AddConsumer(&consumer);
  producer.InitializeBuffer(bench.data.get());
  bench.Run();
  producer.Start();
  ASSERT_TRUE(Eventually([&] { return consumer.Count() >= 16; }));
  producer.Stop();
  producer.Disconnect();
  if (consumer.m_policy.load() == SCHED_FIFO) {
    EXPECT_EQ(consumer.m_priority.load(), sched_get_priority_max(SCHED_FIFO));
    return;
  }
  // Refused: then this process cannot have such a thread at all, and the producer ran on.
  std::thread probe([] {
    sched_param fifo{};
    fifo.sched_priority = sched_get_priority_max(SCHED_FIFO);
    EXPECT_NE(pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo), 0);
  });
  probe.join();
}

TEST_F(ProducerTest, PpsTriggerAndGnssBytesReachTheEventSlotsAndTheRing) {
  // The first whole second falls 11,200 samples into the run; the trigger 20,000.
  bench.clock->AdvanceUs(999900);
  {
    auto lock = bench.bus->Lock();
    auto model = bench.Instrument().Firmware().Frames().Model();
    model.triggerSample = 20000;
    bench.Instrument().Firmware().Frames().SetModel(model);
  }
  auto holding = std::make_unique<HoldingConsumer>(&shared, 16 * 20);
  HoldingConsumer& held = *holding;
  consumers.push_back(std::move(holding));
  producer.AddConsumer(&held);
  producer.InitializeBuffer(bench.data.get());
  bench.Run();
  producer.Start();
  ASSERT_TRUE(held.Held());
  std::uint64_t pps = 0, trigger = 0, latest = 0;
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_LATEST_TIME_STAMP, &latest));
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_PPS, &pps));
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_TRIGGER, &trigger));
  EXPECT_EQ(pps, FrameFooter::TICKS_PER_SECOND);
  const std::uint64_t start = 999900u * 112u;
  EXPECT_EQ(trigger, start + 20000);
  EXPECT_FALSE(producer.GetEventStatus(Producer::EVENT_PPS, &pps));  // read and cleared
  EXPECT_EQ(pps, 0u);
  EXPECT_FALSE(producer.GetEventStatus(Producer::EVENT_1, nullptr));
  EXPECT_FALSE(producer.GetEventStatus(7, nullptr));

  char text[4001] = {};
  std::string gnss;
  ASSERT_TRUE(Eventually([&] {
    const std::int32_t n = producer.ReadGnssBytes(text, 4000);
    gnss.append(text, static_cast<std::size_t>(n));
    return gnss.find("\r\n") != std::string::npos;
  }));
  EXPECT_EQ(gnss.rfind("$GPRMC,", 0), 0u) << gnss;
  held.Release();
  producer.Stop();
  EXPECT_FALSE(producer.GetEventStatus(Producer::EVENT_LATEST_TIME_STAMP, &latest));  // cleared when stopped
}

TEST_F(ProducerTest, ForcedTriggerMarksTheFirstFrameOfOneGroup) {
  StartLive(1);
  ASSERT_TRUE(Received(16 * 4));
  producer.ForceTrigger();
  const std::size_t before = consumers[0]->Count();
  ASSERT_TRUE(Received(before + 16 * 4));
  producer.Stop();
  producer.Disconnect();
  const auto f = consumers[0]->Footers();
  int marked = 0;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if ((f[k].status & FrameFooter::STATUS_TRIGGER) == 0) continue;
    ++marked;
    EXPECT_EQ(k % 16, 0u);
    EXPECT_GE(k, before - before % 16);
    EXPECT_EQ(f[k].triggerIndex, 0);
  }
  EXPECT_EQ(marked, 1);
}

TEST_F(ProducerTest, TimeTriggerMarksTheFramesOfItsTimesInTheStream) {
  // The run starts at tick 112,000; the reference point puts tick 0 at 5,000 s.  The
  // trigger at 1,365,982 ns is tick 152,990 (152,989.98): frame 5, sample 100; then every
  // 10 ms (1,120,000 ticks).
  bench.clock->AdvanceUs(1000);
  TickReference reference(5000, 0, 0);
  producer.SetTimeReference(&reference);
  producer.SetTimeTriggerMode(true);
  producer.SetTimeTriggerSource(true);
  ASSERT_TRUE(producer.SetTriggerTime(5000, 1365982, 10000000));
  StartLive(1);
  ASSERT_TRUE(Received(16 * 20));
  producer.Stop();
  producer.Disconnect();
  const auto f = consumers[0]->Footers();
  std::vector<std::size_t> marked;
  for (std::size_t k = 0; k < 16 * 20; ++k) {
    ASSERT_EQ(f[k].timeStamp, 112000u + 8178u * k);
    if ((f[k].status & FrameFooter::STATUS_TRIGGER) == 0) continue;
    marked.push_back(k);
    EXPECT_EQ((f[k].timeStamp + f[k].triggerIndex - 152990u) % 1120000u, 0u) << "frame " << k;
  }
  // 152,990 + n * 1,120,000 - 112,000 = 8,178 * frame + index.
  EXPECT_EQ(marked, (std::vector<std::size_t>{5, 141, 278}));
  EXPECT_EQ(f[5].triggerIndex, 100);
  EXPECT_EQ(f[141].triggerIndex, 7892);
}

TEST_F(ProducerTest, TimeStampOffsetShiftsStampsAndCarriesThePpsMark) {
  constexpr std::uint64_t OFFSET = 8000;
  bench.clock->AdvanceUs(999900);  // first second 11,200 samples in: frame 1, index 3,022
  producer.SetTimeStampOffset(OFFSET);
  StartLive(1);
  ASSERT_TRUE(Received(16 * 2));
  producer.Stop();
  producer.Disconnect();
  const auto f = consumers[0]->Footers();
  const std::uint64_t start = 999900u * 112u;
  ASSERT_GE(f.size(), 3u);
  EXPECT_EQ(f[0].timeStamp, start - OFFSET);
  // Index 3,022 + 8,000 lies past frame 1: the mark moves to frame 2 at 2,844.
  EXPECT_EQ(f[1].status & FrameFooter::STATUS_PPS, 0);
  EXPECT_NE(f[2].status & FrameFooter::STATUS_PPS, 0);
  EXPECT_EQ(f[2].ppsIndex, 3022 + OFFSET - 8178);
}

}  // namespace
}  // namespace VYX_API::test
