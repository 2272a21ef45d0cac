// The sink for listening tests: every buffer goes into a 16-bit PCM WAV file
// and is handed back at once.  The header's sizes are brought up to date
// after every buffer, so the file is whole even when the program ends
// without closing it.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <mutex>

#include "platform/audio/AudioSink.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace vyx::audio {

namespace {

static_assert(std::endian::native == std::endian::little, "samples are written as they are in memory");

constexpr std::uint32_t kHeaderBytes = 44;
// Largest data size a WAV header can state.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);

void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

class WavFileAudioSink : public AudioSink {
 public:
  explicit WavFileAudioSink(std::string path) : m_path(std::move(path)) {}
  ~WavFileAudioSink() override { Close(); }

  bool Open(const AudioFormat& format, Done done) override {
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    int fd = -1;
    if (vyx::os::openEngineeringFile(m_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) return false;
    unsigned char h[kHeaderBytes] = {};
    const std::uint16_t channels = format.channels > 0 ? format.channels : 1;
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, channels);
    Put32(h + 24, format.sampleRate);
    Put32(h + 28, format.sampleRate * channels * 2u);
    Put16(h + 32, static_cast<std::uint16_t>(channels * 2u));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, 0);
    if (vyx::os::writeAll(fd, h, sizeof h) != 0) {
      ::close(fd);
      return false;
    }
    m_fd = fd;
    m_dataBytes = 0;
    m_done = std::move(done);
    return true;
  }

  bool Queue(int id, const std::int16_t* samples, std::size_t count) override {
    Done done;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_fd < 0 || samples == nullptr) return false;
      const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2u;
      // A file at the format's limit takes no more audio; the buffer still comes back.
      if (m_dataBytes + bytes <= kMaxDataBytes && vyx::os::writeAll(m_fd, samples, bytes) == 0) {
        m_dataBytes += bytes;
        UpdateSizes();
      }
      done = m_done;
    }
    if (done) done(id);
    return true;
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) return;
    UpdateSizes();
    ::close(m_fd);
    m_fd = -1;
  }

  const char* Name() const override { return "wav"; }

 private:
  void UpdateSizes() {
    unsigned char riff[4], data[4];
    Put32(riff, static_cast<std::uint32_t>(m_dataBytes + kHeaderBytes - 8));
    Put32(data, static_cast<std::uint32_t>(m_dataBytes));
    (void)::pwrite(m_fd, riff, 4, 4);
    (void)::pwrite(m_fd, data, 4, 40);
  }

  const std::string m_path;
  std::mutex m_mutex;
  int m_fd = -1;
  std::uint64_t m_dataBytes = 0;
  Done m_done;
};

}  // namespace

std::unique_ptr<AudioSink> MakeWavFileSink(const std::string& path) {
  return std::make_unique<WavFileAudioSink>(path);
}

}  // namespace vyx::audio
