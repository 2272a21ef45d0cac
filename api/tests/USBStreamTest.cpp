// Streaming through the USB controller on the emulated bus: Run and Stop start and stop the
// frames reaching the consumers of the controller's producer, Connect clears their status,
// Disconnect joins the producer's thread, and the removal notice reaches every consumer and
// the waiting client.  The bus runs on real time here: the instrument's Stop command then
// leaves the producer's wait for its next read pending (as on a real instrument) instead of
// letting the manual clock rush it through ten time-outs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/DataPathStatus.h"
#include "api/usb/UsbDisconnectState.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

class USBStream : public ::testing::Test {
 protected:
  USBStream() : bench("bexel:B0000001", std::make_shared<SystemClock>()) {}
  void SetUp() override {
    StartLog(LOG_TRACE | LOG_ERROR);
    UsbDisconnectState::SetDisconnected(false, 0);
  }

  // A streaming controller with n recording consumers registered, connected to device 0.
  void ConnectWith(int n) {
    usb = bench.MakeStreamingController(shared);
    for (int i = 0; i < n; ++i) {
      consumers.push_back(std::make_unique<RecordingConsumer>(&shared));
      usb->GetProducer()->AddConsumer(consumers.back().get());
    }
    ASSERT_EQ(usb->Connect(0), 0);
  }
  bool Received(std::size_t frames, std::size_t consumer = 0) {
    return Eventually([&] { return consumers[consumer]->Count() >= frames; });
  }
  // Commands of the packets sent since the wire record was cleared.
  std::vector<std::uint16_t> SentCommands() {
    std::vector<std::uint16_t> commands;
    for (std::size_t i = 0; i < bench.Wire().Count(); ++i) commands.push_back(bench.Wire().Words(i).at(2));
    return commands;
  }
  static void ExpectConsecutiveIds(const std::vector<FrameFooter>& footers) {
    for (std::size_t k = 0; k < footers.size(); ++k) ASSERT_EQ(footers[k].frameId, static_cast<std::uint32_t>(k));
  }

  USBTestBench bench;
  ConsumerSharedState shared;
  std::vector<std::unique_ptr<RecordingConsumer>> consumers;  // outlive the controller
  std::unique_ptr<cUSBController> usb;
};

TEST_F(USBStream, RunAndStopStartAndStopTheFramesReachingTheConsumers) {
  ConnectWith(2);
  bench.Wire().Clear();
  ASSERT_TRUE(usb->Run());
  EXPECT_TRUE(usb->GetRunState());
  const auto run = bench.Wire().Words(0);
  EXPECT_EQ(std::vector<std::uint16_t>(run.begin() + 1, run.end()), (std::vector<std::uint16_t>{8, 1, 0xFFFF}));
  ASSERT_TRUE(Received(64));
  ASSERT_TRUE(usb->Stop());
  EXPECT_FALSE(usb->GetRunState());
  EXPECT_EQ(SentCommands(), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_TRUE(LogHas("-cUSBController::GetRunState()=0"));

  // A group being handed out when Stop came may still finish; then nothing arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::size_t stopped = consumers[0]->Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(consumers[0]->Count(), stopped);

  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Received(stopped + 64));
  ASSERT_TRUE(usb->Stop());
  EXPECT_FALSE(usb->Disconnect());
  const auto f = consumers[0]->Footers();
  ExpectConsecutiveIds(f);
  EXPECT_EQ(consumers[1]->Count(), f.size());
  EXPECT_EQ(consumers[0]->Resets(), 1) << "one producer thread for both runs";
}

TEST_F(USBStream, FailedRunOrStopCommandLeavesTheProducerAsItWas) {
  ConnectWith(1);
  bench.Instrument().ForceStatus(1, 7, 0, 1);
  EXPECT_FALSE(usb->Run());
  EXPECT_TRUE(LogHas("ERROR: cUSBController::Run xferPacket() failed"));
  EXPECT_FALSE(usb->GetRunState());
  EXPECT_FALSE(usb->GetProducer()->HasThread());

  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Received(16));
  bench.Instrument().ForceStatus(2, 7, 0, 1);
  EXPECT_FALSE(usb->Stop());
  EXPECT_TRUE(LogHas("ERROR: USBController::Stop xferPacket failed"));
  EXPECT_TRUE(usb->GetRunState());
  const std::size_t before = consumers[0]->Count();
  EXPECT_TRUE(Received(before + 32)) << "the instrument and the producer still run";
  EXPECT_TRUE(usb->Stop());
}

TEST_F(USBStream, ProducerModeIsTheProducersWaitForIqFlag) {
  ConnectWith(0);
  EXPECT_EQ(usb->GetProducer()->GetWaitForIQ(), 0);
  for (const std::int32_t mode : {1, 0, 7}) {
    usb->SetProducerMode(mode);
    EXPECT_EQ(usb->GetProducer()->GetWaitForIQ(), mode);
  }
}

TEST_F(USBStream, ConnectClearsEveryConsumerStatusAndTheDisconnectState) {
  usb = bench.MakeStreamingController(shared);
  for (int i = 0; i < 3; ++i) {
    consumers.push_back(std::make_unique<RecordingConsumer>(&shared));
    usb->GetProducer()->AddConsumer(consumers.back().get());
  }
  // Also when the open fails: the state is cleared before the open is checked.
  for (const std::int32_t index : {5, 0}) {
    for (auto& c : consumers) c->SetStatusCode(DataPathStatus::DEVICE_REMOVED);
    UsbDisconnectState::SetDisconnected(true, DataPathStatus::DEVICE_REMOVED);
    EXPECT_EQ(usb->Connect(index), index == 0 ? 0 : 1);
    EXPECT_FALSE(UsbDisconnectState::IsDisconnected());
    EXPECT_EQ(UsbDisconnectState::Reason(), 0);
    for (auto& c : consumers) EXPECT_EQ(c->GetStatusCode(), 0) << "device " << index;
  }
}

TEST_F(USBStream, DisconnectJoinsTheProducer) {
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "stopped first" : "while running");
    consumers.clear();
    ConnectWith(2);
    ASSERT_TRUE(usb->Run());
    ASSERT_TRUE(Received(32));
    if (stopFirst) {
      ASSERT_TRUE(usb->Stop());
    }
    StartLog(LOG_TRACE | LOG_ERROR);
    EXPECT_FALSE(usb->Disconnect()) << "closed";
    EXPECT_FALSE(usb->GetProducer()->HasThread());
    EXPECT_FALSE(usb->GetRunState());
    EXPECT_EQ(shared.producerStopped.load(), 1);
    EXPECT_TRUE(LogHas("-Producer disconnect"));
    EXPECT_TRUE(LogHas("-cUSBController::Disconnect - DONE"));
    const std::size_t after = consumers[0]->Count();
    if (stopFirst) {
      // The abort ended the read the stopped producer still waited for: that is no loss.
      EXPECT_FALSE(UsbDisconnectState::IsDisconnected());
      for (auto& c : consumers) EXPECT_EQ(c->GetStatusCode(), 0);
      EXPECT_FALSE(LogHas("partial result"));
    }

    // A new connection runs a new producer thread on the reopened device.
    ASSERT_EQ(usb->Connect(0), 0);
    ASSERT_TRUE(usb->Run());
    EXPECT_TRUE(usb->GetProducer()->HasThread());
    ASSERT_TRUE(Received(after + 32));
    EXPECT_EQ(consumers[0]->Resets(), 2);
    ASSERT_TRUE(usb->Stop());
    EXPECT_FALSE(usb->Disconnect());
    usb.reset();
  }
}

// The disconnect's abort ends the read that a stopped producer still waits for, and its
// status can make the re-queue of that read look refused: a stopped stream has lost nothing.
TEST_F(USBStream, RequeueRefusedAfterAStopIsNoLoss) {
  ConnectWith(2);
  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Received(32));
  ASSERT_TRUE(usb->Stop());
  // The instrument sends nothing more: the producer thread now waits for its next read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bench.Instrument().FailNextDataBegins(1);
  EXPECT_FALSE(usb->Disconnect()) << "closed";
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected());
  EXPECT_EQ(UsbDisconnectState::Reason(), 0);
  for (auto& c : consumers) EXPECT_EQ(c->GetStatusCode(), 0);
  EXPECT_FALSE(LogHas("Unable to start USB data transfer"));
}

class USBStreamRemoval : public USBStream, public ::testing::WithParamInterface<bool> {};

TEST_P(USBStreamRemoval, RemovalReachesEveryConsumerAndTheWaitingClient) {
  const bool running = GetParam();
  ConnectWith(3);
  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Received(16, 2));
  if (!running) {
    ASSERT_TRUE(usb->Stop());
  }
  // A client waiting for data (the producer cleared the ready flag when its thread began).
  std::atomic<bool> waitResult{true};
  std::atomic<bool> waitDone{false};
  std::thread waiter([&] {
    waitResult.store(consumers[2]->WaitForReady(600000));
    waitDone.store(true);
  });
  bench.Instrument().Remove();
  const bool ended = Eventually([&] { return waitDone.load(); });
  if (!ended) consumers[2]->SetStatusCode(-1);  // let the waiter go before failing
  waiter.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(waitResult.load());
  for (auto& c : consumers) EXPECT_EQ(c->GetStatusCode(), DataPathStatus::DEVICE_REMOVED);
  EXPECT_TRUE(UsbDisconnectState::IsDisconnected());
  EXPECT_EQ(UsbDisconnectState::Reason(), DataPathStatus::DEVICE_REMOVED);
  EXPECT_TRUE(LogHas("SetDisconnected(disconnected=1, reason='"));
  usb->Disconnect();
  EXPECT_FALSE(usb->GetProducer()->HasThread());
}

INSTANTIATE_TEST_SUITE_P(Controller, USBStreamRemoval, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WhileRunning" : "WhileStopped");
                         });

TEST_F(USBStream, HundredRunStopCyclesThroughTheController) {
  ConnectWith(2);
  bench.Wire().Clear();
  for (int cycle = 0; cycle < 100; ++cycle) {
    ASSERT_TRUE(usb->Run()) << "cycle " << cycle;
    ASSERT_TRUE(usb->GetRunState());
    const std::size_t before = consumers[0]->Count();
    ASSERT_TRUE(Received(before + 16)) << "cycle " << cycle;
    ASSERT_TRUE(usb->Stop()) << "cycle " << cycle;
    ASSERT_FALSE(usb->GetRunState());
  }
  EXPECT_FALSE(usb->Disconnect());
  EXPECT_FALSE(usb->GetProducer()->HasThread());
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected());
  const auto commands = SentCommands();
  ASSERT_EQ(commands.size(), 200u);
  for (std::size_t i = 0; i < commands.size(); ++i) ASSERT_EQ(commands[i], i % 2 == 0 ? 1 : 2) << "packet " << i;
  const auto f = consumers[0]->Footers();
  ExpectConsecutiveIds(f);  // nothing lost, nothing twice
  EXPECT_EQ(consumers[1]->Count(), f.size());
  EXPECT_EQ(consumers[0]->Resets(), 1) << "Stop then Run reuses the thread";
}

}  // namespace
}  // namespace VYX_API::test
