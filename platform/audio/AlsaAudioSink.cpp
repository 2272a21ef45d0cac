// The sink on the ALSA default playback device.  The device is opened
// non-blocking and written by a thread of the sink, which waits for room in
// short steps so that Close never waits on a device that stopped taking
// audio.
#include <mutex>
#include <thread>

#include "platform/audio/AudioSink.h"
#include "platform/audio/SinkQueue.h"

#if VYX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace vyx::audio {

#if VYX_HAVE_ALSA

namespace {

constexpr unsigned kLatencyUs = 500000;
constexpr int kWaitStepMs = 50;

// The library prints its own errors to stderr (a machine without a sound
// card gets a dozen lines per open).  The sink reports a failed open to its
// caller, so those texts are dropped.
void DropLibraryError(const char*, int, const char*, int, const char*, ...) {}

void QuietLibraryErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&DropLibraryError); });
}

class AlsaAudioSink : public AudioSink {
 public:
  ~AlsaAudioSink() override { Close(); }

  bool Open(const AudioFormat& format, Done done) override {
    Close();
    QuietLibraryErrors();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    const unsigned channels = format.channels > 0 ? format.channels : 1;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, format.sampleRate, 1,
                           kLatencyUs) < 0) {
      snd_pcm_close(pcm);
      return false;
    }
    m_pcm = pcm;
    m_channels = channels;
    m_done = std::move(done);
    m_queue.Start();
    m_thread = std::thread(&AlsaAudioSink::Run, this);
    return true;
  }

  bool Queue(int id, const std::int16_t* samples, std::size_t count) override {
    if (samples == nullptr) return false;
    return m_queue.Push({id, samples, count});
  }

  void Close() override {
    m_queue.Stop();
    if (m_thread.joinable()) m_thread.join();
    if (m_pcm != nullptr) {
      snd_pcm_drop(m_pcm);
      snd_pcm_close(m_pcm);
      m_pcm = nullptr;
    }
  }

  const char* Name() const override { return "alsa"; }

 private:
  // Writes one buffer; false when the sink is closing.
  bool Write(const SinkQueue::Item& item) {
    std::size_t frames = item.count / m_channels;
    const std::int16_t* p = item.samples;
    while (frames > 0) {
      if (m_queue.Stopping()) return false;
      const snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, p, frames);
      if (n == -EAGAIN) {
        snd_pcm_wait(m_pcm, kWaitStepMs);
        continue;
      }
      if (n < 0) {
        // An underrun or a suspend: recover and go on; anything else ends this buffer.
        if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) return true;
        continue;
      }
      frames -= static_cast<std::size_t>(n);
      p += static_cast<std::size_t>(n) * m_channels;
    }
    return true;
  }

  void Run() {
    SinkQueue::Item item;
    while (m_queue.WaitFront(item)) {
      if (!Write(item) || !m_queue.Pop()) return;
      if (m_done) m_done(item.id);
    }
  }

  SinkQueue m_queue;
  std::thread m_thread;
  Done m_done;  // set while the thread does not run
  snd_pcm_t* m_pcm = nullptr;
  unsigned m_channels = 1;
};

}  // namespace

std::unique_ptr<AudioSink> MakeAlsaSink() { return std::make_unique<AlsaAudioSink>(); }

#else

std::unique_ptr<AudioSink> MakeAlsaSink() { return nullptr; }

#endif

}  // namespace vyx::audio
