// The sink without a device: hands every buffer back once the time it would
// take to play has passed, so that its owner is paced as by a real device.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio/AudioSink.h"
#include "platform/audio/SinkQueue.h"

namespace vyx::audio {

namespace {

class NullAudioSink : public AudioSink {
 public:
  ~NullAudioSink() override { Close(); }

  bool Open(const AudioFormat& format, Done done) override {
    Close();
    m_rate = format.sampleRate > 0 ? format.sampleRate : 1;
    m_channels = format.channels > 0 ? format.channels : 1;
    m_done = std::move(done);
    m_queue.Start();
    m_thread = std::thread(&NullAudioSink::Run, this);
    return true;
  }

  bool Queue(int id, const std::int16_t* samples, std::size_t count) override {
    return m_queue.Push({id, samples, count});
  }

  void Close() override {
    m_queue.Stop();
    if (m_thread.joinable()) m_thread.join();
  }

  const char* Name() const override { return "null"; }

 private:
  void Run() {
    auto due = std::chrono::steady_clock::now();
    SinkQueue::Item item;
    while (m_queue.WaitFront(item)) {
      // The device runs on while buffers follow each other; after a pause it starts afresh.
      due = std::max(due, std::chrono::steady_clock::now()) +
            std::chrono::microseconds(item.count / m_channels * 1000000 / m_rate);
      if (!m_queue.SleepUntil(due) || !m_queue.Pop()) return;
      if (m_done) m_done(item.id);
    }
  }

  SinkQueue m_queue;
  std::thread m_thread;
  Done m_done;  // set while the thread does not run
  std::uint32_t m_rate = 32000;
  std::uint32_t m_channels = 1;
};

}  // namespace

std::unique_ptr<AudioSink> MakeNullSink() { return std::make_unique<NullAudioSink>(); }

}  // namespace vyx::audio
