#pragma once
// The audio consumer's player: collects the 16-bit mono audio (32,000
// samples per second) into 20 buffers of 8,192 bytes (4,096 samples, 128 ms
// each) and queues each full buffer to the audio output (platform/audio:
// ALSA, null or WAV file, by setting), which hands it back when played; 20
// buffers queue up to 2.56 s.  When the setting "AudioSharedmem" is not 0,
// every full buffer is also written into the shared-memory link, the file
// "sharedmem" of the current directory mapped by OpenLink: at offset 0 the
// sample count 4,096 (int32), then the samples widened to int32, all
// little-endian; each buffer overwrites the previous one.
//
// The player never blocks for long: when the device keeps every buffer,
// Play waits a bounded time for one to come back and then drops the rest of
// its block (and drops further blocks at once until a buffer returns); the
// destructor waits a bounded time for the device's buffers and then closes
// the device regardless.  A device that cannot be opened takes nothing.
//
// Threads: Play on the consumer's output thread; ReadLinkOption, OpenLink
// and CloseLink on the consumer's Start and Stop, while the output thread
// does not run; the device's completions on its own thread.  The player
// lock guards Play and the link, the count lock the buffers' ownership.
#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/common/DeviceExport.h"
#include "platform/audio/AudioSink.h"

namespace VYX_API {

// The player's bounded waits (ms): Play for a buffer to come back from the
// device, the destructor for all of them.
struct WaveOutWaits {
  std::uint32_t playMs = 250;
  std::uint32_t closeMs = 1000;
};

class DEVICE_EXPORT WaveOutPlayer {
 public:
  static constexpr int kBufferCount = 20;
  static constexpr int kBufferBytes = 8192;
  static constexpr int kBufferSamples = kBufferBytes / 2;
  static constexpr std::uint32_t kSampleRate = 32000;
  static constexpr const char* kLinkFileName = "sharedmem";
  static constexpr std::size_t kLinkBytes = 10000000;
  static constexpr const char* kLinkSetting = "AudioSharedmem";

  using Waits = WaveOutWaits;

  // sink: the output (not yet opened; null: the one the setting asks for).
  explicit WaveOutPlayer(std::unique_ptr<vyx::audio::AudioSink> sink = nullptr, Waits waits = Waits());
  WaveOutPlayer(const WaveOutPlayer&) = delete;
  WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;
  ~WaveOutPlayer();

  // Appends count samples; every buffer that fills goes to the device (and
  // the link).
  void Play(const std::int16_t* samples, std::uint16_t count);

  // Link off; then, when the setting "AudioSharedmem" exists and is not 0,
  // OpenLink and, when that succeeds, link on.
  void ReadLinkOption();
  // Maps "sharedmem" of the current directory: a regular file of exactly
  // 10,000,000 bytes is used with its content, anything else is created or
  // truncated (mode 0600), sized and zero-filled.  No link is followed and
  // neither the descriptor nor the mapping passes to child processes.  false
  // (nothing left open) on any failure.
  bool OpenLink();
  // Link off, view unmapped, file closed.
  void CloseLink();

  bool IsLinkOn();
  bool IsDeviceOpen() const { return m_deviceOpen; }
  const char* GetSinkName() const;
  // Buffers not queued to the device.
  int GetFreeBuffers();
  // Blocks (or rests of blocks) dropped because the device kept every buffer.
  std::uint64_t GetDroppedBlocks();

 private:
  void Completed(int id);
  // Waits (bounded) until the current buffer is back from the device.
  bool AcquireCurrent(std::unique_lock<std::mutex>& count);
  void Submit(int id);
  void WriteLink(const std::int16_t* samples);
  bool OpenLinkLocked();
  void CloseLinkLocked();

  const Waits m_waits;
  std::unique_ptr<vyx::audio::AudioSink> m_sink;
  bool m_deviceOpen = false;
  std::vector<std::int16_t> m_buffers;  // kBufferCount x kBufferSamples
  std::array<int, kBufferCount> m_filled{};  // bytes filled in each buffer
  int m_current = 0;
  std::mutex m_lock;  // Play and the link
  // The count lock: buffers held by the device, the free count and whether
  // the device has stalled.
  std::mutex m_countLock;
  std::condition_variable m_returned;
  std::array<bool, kBufferCount> m_queued{};
  int m_freeBuffers = kBufferCount;
  bool m_stalled = false;
  std::uint64_t m_dropped = 0;
  // The link.
  int m_linkFd = -1;
  void* m_linkView = nullptr;
  std::int32_t* m_linkWrite = nullptr;
  bool m_linkOn = false;
};

}  // namespace VYX_API
