#pragma once
// What the tests of the VNA swept controller stand on: VNAToneInstrument is
// the instrument behind the recording device manager's VNA captures.  The
// manager hands it each point's captures (FakeDataManager::onAcquireVNAData);
// it registers each with the real swept consumer under a new frame
// descriptor, as the manager does, and a thread of its own offers the
// consumer the capture's frames: one continuous tone over the instrument's
// sample clock (frame IDs and time stamps continuous, time stamp = frame ID
// x 8,178), the reflection channel's scaled and turned by a complex factor.
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/FrameDescriptorSequencer.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/tests/SweptTestFrames.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {

class VNAToneInstrument {
 public:
  // Set before frames flow: the tone's frequency in the sampled IF, its
  // amplitude (ADC counts) and phase on the reference channel, and the
  // reflection channel's factor.
  struct Tone {
    double frequencyHz = 28e6;
    double amplitude = 12000.0;
    double phase = 0.3;  // rad
    double reflectionRe = 0.5;
    double reflectionIm = -0.25;
  };

  VNAToneInstrument(ConsumerSharedState& shared, SweptConsumer& consumer, Tone tone)
      : m_consumer(consumer), m_sequencer(&shared), m_tone(tone), m_frame(FrameFooter::FRAME_BYTES) {
    m_thread = std::thread([this] { Run(); });
  }
  ~VNAToneInstrument() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_exit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  VNAToneInstrument(const VNAToneInstrument&) = delete;
  VNAToneInstrument& operator=(const VNAToneInstrument&) = delete;

  // Takes the point's captures (on the acquire thread).
  void Acquire(VNAAcquisitionList& list, std::int32_t frames) {
    for (auto& capture : list.acquisitions) {
      if (!capture) continue;
      const std::uint16_t key = capture->channelKey;
      m_sequencer.Apply(nullptr, [] { return noError; });
      const std::uint16_t descriptor = m_sequencer.Counter();
      m_consumer.SetCurrentFrameInfo(frames, std::move(capture));
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(Item{descriptor, frames, key});
      }
      m_wake.notify_all();
    }
  }

 private:
  struct Item {
    std::uint16_t descriptor;
    std::int32_t frames;
    std::uint16_t channelKey;
  };

  void Run() {
    for (;;) {
      Item item{};
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_exit || !m_items.empty(); });
        if (m_exit) return;
        item = m_items.front();
        m_items.pop_front();
      }
      for (std::int32_t k = 0; k < item.frames; ++k) Offer(item.descriptor, item.channelKey);
    }
  }

  void Offer(std::uint16_t descriptor, std::uint16_t channelKey) {
    const std::uint32_t id = m_nextFrameId++;
    double gain = 1.0;
    double turn = 0.0;
    if (channelKey != SweptAcquisitionConfig::kReferenceChannel) {
      gain = std::hypot(m_tone.reflectionRe, m_tone.reflectionIm);
      turn = std::atan2(m_tone.reflectionIm, m_tone.reflectionRe);
    }
    const std::uint64_t first = static_cast<std::uint64_t>(id) * FrameFooter::SAMPLES_PER_FRAME;
    for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
      const double cycles = std::fmod(static_cast<double>(first + j) * m_tone.frequencyHz / 112e6, 1.0);
      const double v = gain * m_tone.amplitude * std::cos(2.0 * std::numbers::pi * cycles + m_tone.phase + turn);
      const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
      m_frame[2 * j] = static_cast<std::uint8_t>(s);
      m_frame[2 * j + 1] = static_cast<std::uint8_t>(s >> 8);
    }
    SweptFooter(descriptor, id).Write(m_frame.data());
    m_consumer.CopyFrame(m_frame.data());
  }

  SweptConsumer& m_consumer;
  FrameDescriptorSequencer m_sequencer;
  const Tone m_tone;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_exit = false;
  std::deque<Item> m_items;
  std::vector<std::uint8_t> m_frame;  // the instrument thread's
  std::uint32_t m_nextFrameId = 0;     // the instrument thread's
  std::thread m_thread;
};

}  // namespace VYX_API::test
