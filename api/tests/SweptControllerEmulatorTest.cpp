// The swept controller end to end once: its test instance over the real
// swept consumer, registered with the USB controller's producer over the
// emulated instrument on real time.  Each acquisition's settings are applied
// under a new frame descriptor written to the instrument through RF control,
// as the hardware preparation of the swept instances does, and the
// instrument stamps it into the frames that follow; the results come round
// the point list in order, whole, from consecutive frames of the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "api/manager/FrameDescriptorSequencer.h"
#include "api/tests/SweptControllerTestBench.h"
#include "api/tests/SweptEmulatorRig.h"

namespace VYX_API::test {
namespace {

// The instrument as the swept instances drive it: new settings (and with
// them a new descriptor) only once the acquisition before has been taken,
// since the emulator does not pace register writes as the instrument's
// sequencer does.
class SweptCtlInstrumentStage : public SweptFrameStage {
 public:
  SweptCtlInstrumentStage(FrameDescriptorSequencer& sequencer, cHW& hardware, SweptConsumer& consumer)
      : m_sequencer(sequencer), m_hardware(hardware), m_consumer(consumer) {}

  std::uint16_t NewDescriptor() override {
    while (processed != nullptr && processed->load() < m_requested && m_consumer.IsRunning()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_sequencer.Apply(&m_hardware, [] { return noError; });
    return m_sequencer.Counter();
  }
  void Requested(std::uint16_t, std::int32_t, std::int32_t) override { ++m_requested; }

  const std::atomic<int>* processed = nullptr;  // the results made so far

 private:
  FrameDescriptorSequencer& m_sequencer;
  cHW& m_hardware;
  SweptConsumer& m_consumer;
  int m_requested = 0;  // the acquire thread's
};

class SweptControllerEmulator : public ::testing::Test, protected SweptEmulatorRig {
 protected:
  void SetUp() override {
    StartLog(LOG_ERROR | LOG_RETRY);
    Connect();
    manager.sweptConsumer = &consumer;
    manager.hw = hw.get();
    manager.rfControl = rf.get();
    stage = std::make_unique<SweptCtlInstrumentStage>(sequencer, *hw, consumer);
    controller = std::make_unique<TestSweptController>(manager, *stage);
    stage->processed = &controller->Processor().processed;
  }
  void TearDown() override {
    controller.reset();  // its threads use RF control and the stage
    Disconnect();
  }

  std::unique_ptr<TestSweptResult> Take() {
    auto pending = std::async(std::launch::async, [this] {
      std::unique_ptr<TestSweptResult> slot;
      controller->GetResult(slot, 0);
      return slot;
    });
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "no result came";
      controller->StopAcquisitions();
    }
    return pending.get();
  }

  std::unique_ptr<SweptCtlInstrumentStage> stage;
  std::unique_ptr<TestSweptController> controller;
};

TEST_F(SweptControllerEmulator, ResultsComeRoundThePointListFromTheInstrumentsFrames) {
  ASSERT_TRUE(usb->Run());
  ASSERT_EQ(controller->StartAcquisitions(TestSweptPoints(3, 2), 1, 0), noError);
  std::vector<std::unique_ptr<TestSweptResult>> results;
  for (int k = 0; k < 6; ++k) {
    auto result = Take();
    ASSERT_NE(result, nullptr) << k;
    results.push_back(std::move(result));
  }
  controller->StopAcquisitions();
  ASSERT_TRUE(usb->Stop());
  for (std::size_t k = 0; k < results.size(); ++k) {
    const TestSweptResult& r = *results[k];
    EXPECT_EQ(r.status, noError) << k;
    EXPECT_EQ(r.frequency, 1e9 + 1e6 * static_cast<double>(k % 3)) << k;
    EXPECT_EQ(r.acquisitionId, static_cast<std::int32_t>(k));
    EXPECT_EQ(r.samples, 2 * 8178);
    EXPECT_EQ(r.statusFlags & 0x20, 0) << k << ": two consecutive frames";
    if (k > 0) {
      EXPECT_GE(r.firstFrameId, results[k - 1]->firstFrameId + 2) << k << ": later frames, none shared";
    }
  }
  // Every acquisition's settings went to the instrument under a descriptor
  // of its own: the change marker, then the new descriptor.
  ASSERT_GE(hw->frameDescriptors.size(), 12u);
  for (std::size_t k = 0; k + 1 < 12; k += 2) {
    EXPECT_EQ(hw->frameDescriptors[k], FrameDescriptorSequencer::kChanging);
    EXPECT_EQ(hw->frameDescriptors[k + 1], static_cast<std::uint16_t>(k / 2 + 1));
  }
  EXPECT_FALSE(LogHas("Retrying acquisition")) << "nothing missed";
}

}  // namespace
}  // namespace VYX_API::test
