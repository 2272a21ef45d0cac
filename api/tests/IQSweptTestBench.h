#pragma once
// What the tests of the swept IQ controller and processor stand on.
//
// SweptIQInstrument is the RF control of the tests and the instrument behind
// it at once: as FakeRFControl it records what the controller queues, and it
// keeps one journal of the transaction brackets, pauses, sync-timer resets
// and frame counts in their order.  As the instrument it takes the frame
// descriptors the hardware preparation writes and, once the register stream
// that carries them leaves (the transaction closes, or at once outside one),
// a thread of its own offers the swept consumer framesPerDescriptor frames
// under each, in order, as the producer thread does: frame IDs and time
// stamps continuous (time stamp = frame ID x 8,178), samples from a function
// of the sample clock, an optional trigger at a fixed place of every
// descriptor's frames.  Frames beyond what an acquisition takes are dropped
// by the consumer, as those of a settings change are.
//
// IQSweptProbe is the controller with its result queue's capacity in view.
// SweptIQPointConfig builds the measurement configuration the manager's
// preparation makes for a point, and SweptIQScript the matching preparation
// answer of the recording device manager.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/manager/FrameDescriptorSequencer.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/IQSweptController.h"
#include "api/swept/SweptConsumer.h"
#include "api/tests/SweptTestFrames.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/usb/FrameFooter.h"
#include "devices/common/ChannelCorrectionFilter.h"

namespace VYX_API::test {

constexpr double kSweptIQAdcRateHz = 112e6;
constexpr double kSweptIQDigitalIFHz = 28e6;

class SweptIQInstrument : public FakeRFControl {
 public:
  // A trigger in frame `frame` (from 0) of every descriptor's frames, at
  // sample `index` of it.
  struct Trigger {
    std::int32_t frame = 1;
    std::uint16_t index = 1000;
  };

  explicit SweptIQInstrument(SweptConsumer& consumer) : m_consumer(consumer), m_frame(FrameFooter::FRAME_BYTES) {
    m_thread = std::thread([this] { Run(); });
  }
  ~SweptIQInstrument() override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_exit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  SweptIQInstrument(const SweptIQInstrument&) = delete;
  SweptIQInstrument& operator=(const SweptIQInstrument&) = delete;

  // ---- set before frames flow ----
  std::atomic<std::int32_t> framesPerDescriptor{8};
  // Sample n of the instrument's sample clock (the swept test sequence).
  std::function<std::int16_t(std::uint64_t)> sample = [](std::uint64_t n) { return SweptSequenceSample(n); };
  std::optional<Trigger> trigger;

  // Frames flow (true) or the released descriptors wait (false).
  void SetOpen(bool open) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = open;
    }
    m_wake.notify_all();
  }

  // The register stream in order: "open", "close", "pause <us>", "reset",
  // "frames <count>" (scratch-pad word 233), "descriptor <value>".
  std::vector<std::string> Journal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
  }
  void ClearJournal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journal.clear();
  }

  void openTransaction() override {
    FakeRFControl::openTransaction();
    Note("open");
  }
  void closeTransaction() override {
    FakeRFControl::closeTransaction();
    Note("close");
    Release();
  }
  void PauseMicroseconds(unsigned microseconds) override {
    FakeRFControl::PauseMicroseconds(microseconds);
    Note("pause " + std::to_string(microseconds));
  }
  void ResetSyncTimer() override {
    FakeRFControl::ResetSyncTimer();
    Note("reset");
  }
  void WriteScratchPadU16(unsigned id, unsigned value) override {
    FakeRFControl::WriteScratchPadU16(id, value);
    if (id == IQSweptController::kFrameCountMailbox) Note("frames " + std::to_string(value));
  }
  void SetFrameDescriptor(std::uint16_t descriptor) override {
    FakeRFControl::SetFrameDescriptor(descriptor);
    if (descriptor == FrameDescriptorSequencer::kChanging) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_written.push_back(descriptor);
      m_journal.push_back("descriptor " + std::to_string(descriptor));
    }
    if (!TransactionOpen()) Release();
  }

 private:
  void Note(std::string event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journal.push_back(std::move(event));
  }
  // The descriptors written so far leave for the instrument.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_written.empty()) return;
      m_released.insert(m_released.end(), m_written.begin(), m_written.end());
      m_written.clear();
    }
    m_wake.notify_all();
  }

  void Run() {
    for (;;) {
      std::uint16_t descriptor = 0;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_exit || (m_open && !m_released.empty()); });
        if (m_exit) return;
        descriptor = m_released.front();
        m_released.pop_front();
      }
      const std::optional<Trigger>& event = trigger;
      const std::int32_t frames = framesPerDescriptor.load();
      for (std::int32_t k = 0; k < frames; ++k) {
        const bool triggered = event && event->frame == k;
        Offer(descriptor, triggered ? FrameFooter::STATUS_TRIGGER : 0, triggered ? event->index : 0);
      }
    }
  }

  void Offer(std::uint16_t descriptor, std::uint16_t status, std::uint16_t triggerIndex) {
    const std::uint32_t id = m_nextFrameId.load();
    FrameFooter footer = SweptFooter(descriptor, id, status);
    footer.triggerIndex = triggerIndex;
    const std::uint64_t first = static_cast<std::uint64_t>(id) * FrameFooter::SAMPLES_PER_FRAME;
    for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
      const auto v = static_cast<std::uint16_t>(sample(first + j));
      m_frame[2 * j] = static_cast<std::uint8_t>(v);
      m_frame[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    footer.Write(m_frame.data());
    m_nextFrameId.store(id + 1);
    m_consumer.CopyFrame(m_frame.data());
  }

  SweptConsumer& m_consumer;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_exit = false;
  bool m_open = true;
  std::vector<std::string> m_journal;
  std::vector<std::uint16_t> m_written;   // in the open transaction
  std::deque<std::uint16_t> m_released;   // waiting for their frames
  std::vector<std::uint8_t> m_frame;      // the instrument thread's
  std::atomic<std::uint32_t> m_nextFrameId{0};
  std::thread m_thread;
};

class IQSweptProbe : public IQSweptController {
 public:
  using IQSweptController::IQSweptController;
  std::uint64_t ResultQueueCapacity() { return _resultQueue.GetMaxSize(); }
};

// A point's measurement configuration as the manager's preparation makes it:
// the digital source of the IQ block path at 28 MHz, the given filter (none:
// a disabled one without taps), alignment tick 1.
inline std::shared_ptr<IQMeasurementConfig> SweptIQPointConfig(double frequencyHz, double bandwidthHz,
                                                               std::uint32_t recordLength,
                                                               const ChannelCorrectionFilter* filter = nullptr,
                                                               double triggerPercent = 0.0) {
  auto c = std::make_shared<IQMeasurementConfig>();
  const DecimatingDigitalSource source(kSweptIQDigitalIFHz, bandwidthHz, kSweptIQAdcRateHz);
  c->frequency = frequencyHz;
  c->sampleRate = kSweptIQAdcRateHz;
  c->acquisitionFrequency = frequencyHz;
  c->digitalIFFrequency = kSweptIQDigitalIFHz;
  c->iqBandwidth = bandwidthHz;
  c->recordLength = recordLength;
  c->decimation = source.GetDecimation();
  c->triggerPosition = triggerPercent;
  c->channelFilter = filter != nullptr ? std::make_unique<ChannelCorrectionFilter>(*filter)
                                      : std::make_unique<ChannelCorrectionFilter>(false, 0, 1.0f);
  c->alignmentTick = 1;
  return c;
}

// The preparation's answer for a point of that configuration: the ADC
// samples its record and filter need, and the pre-trigger samples, as the
// manager computes them.
inline FakeDataManager::SweptIQPreparation SweptIQScript(std::shared_ptr<IQMeasurementConfig> config) {
  FakeDataManager::SweptIQPreparation p;
  const DecimatingDigitalSource source(config->digitalIFFrequency, config->iqBandwidth, config->sampleRate);
  const std::int64_t filterLength = config->channelFilter->IsEnabled() ? config->channelFilter->GetTotalDelay() : 0;
  const std::int64_t filterDelay = config->channelFilter->IsEnabled() ? config->channelFilter->GetDelay() : 0;
  const std::int64_t total = source.GetRequiredOrigDataLen(static_cast<std::int64_t>(config->recordLength) + filterLength);
  const std::int64_t lead = source.GetRequiredOrigDataLen(filterLength);
  p.requiredLength = static_cast<std::int32_t>(total);
  p.preTriggerLength = static_cast<std::int32_t>(
      source.GetRequiredOrigDataLen(filterDelay) +
      static_cast<std::int64_t>(static_cast<double>(total - lead) * 0.01 * config->triggerPosition) -
      source.GetPreChargeTime());
  p.config = std::move(config);
  return p;
}

}  // namespace VYX_API::test
