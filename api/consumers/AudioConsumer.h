#pragma once
// The frame consumer of the audio feature: listens to one narrow channel of
// the instrument's IF.  On the producer thread CopyFrame puts each frame's
// 8,178 IF samples into the input ring; the input thread cuts them into
// blocks of 448,000 samples (4 ms) and hands each to AudioProcessing, which
// demodulates the channel (IF frequency + the client's offset) in the
// client's mode; the output thread collects each block of 128 samples of
// 16-bit audio and delivers it to the ring that GetData reads, to the data
// callback and, unless muted, to the player (the audio output and the
// shared-memory link).  The status thread calls the status callback with
// the frames copied and the frame-id gap sum every millisecond.
//
// A full input ring (fewer than two frames free) pauses the consumer, so
// that the producer stops offering frames, until the input thread has made
// room for more than one frame again; the frame-id gap sum shows the loss.
// A block leaves the ring only when AudioProcessing has taken the one
// before, so a late processing thread delays the audio instead of losing
// blocks, until the backlog reaches half the ring: from there on the
// processing has fallen behind the input, and a block overwrites the one
// before, which is lost whole.
//
// Threads: CopyFrame on the producer thread; Start, Stop, GetData and the
// setters on client threads; the three workers (input and output at raised
// priority, status at normal).  Lock order: the state lock, then the input
// lock.  The frame event (producer to input thread) is process-local and
// every wait on it ends after 1,000 ms.  Mode, mute, offset and the
// frequencies are single indivisible values read at their next use.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/AudioProcessing.h"
#include "api/consumers/CircularBuffer.h"
#include "api/consumers/WaveOutPlayer.h"
#include "api/manager/Consumer.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "platform/os/AutoResetEvent.h"

namespace VYX_API {

class DEVICE_EXPORT AudioConsumer : public Consumer {
 public:
  using DataCallback = void (*)(short* samples, std::uint16_t count);
  using StatusCallback = void (*)(std::uint64_t framesCopied, std::uint64_t frameIdGapSum);

  static constexpr std::int32_t kSamplesPerFrame = 8178;
  static constexpr std::int32_t kBlockFrames = 800;
  static constexpr std::int32_t kInputSlots = kBlockFrames * kSamplesPerFrame + 1;  // 6,542,401
  static constexpr std::int32_t kOutputSlots = 16385;
  static constexpr std::int32_t kPauseBelowSlots = 2 * kSamplesPerFrame;
  // The backlog (IF samples in the input ring) up to which a block waits
  // for the processing thread to take the one before, looking at the
  // backlog again every kRoomCheckMs.
  static constexpr std::int32_t kBacklogSlots = kInputSlots / 2;
  static constexpr std::uint32_t kRoomCheckMs = 10;
  static constexpr double kMaxFrequencyOffsetHz = 20000000.0;
  static constexpr std::uint32_t kWaitMs = 1000;

  // shared: the manager's record (not owned).  sink and waits: the player's
  // output and its bounded waits (null sink: the one the setting asks for).
  // With the shared record's large-buffers flag set the rings are made here,
  // else by the first Start.
  explicit AudioConsumer(ConsumerSharedState* shared, std::unique_ptr<vyx::audio::AudioSink> sink = nullptr,
                         WaveOutPlayer::Waits waits = WaveOutPlayer::Waits());
  ~AudioConsumer() override;

  void CopyFrame(const std::uint8_t* frame) override;
  // Empties the input ring (the flag is not used).
  void ResetBuffers(bool force) override;
  bool IsRunning() override;

  // Starts the audio with processing (not owned; it must outlive the run).
  // 0 when it runs (also when it ran already); 302 without processing; 3004
  // when a worker thread cannot be made (the audio stays off).  The
  // consumer stays paused until the input thread's first pass.
  ReturnStatus Start(AudioProcessing* processing);
  // Stops the three threads and the processing; closes the link.
  void Stop();
  // Copies up to maxCount of the oldest audio samples to dst and removes
  // them; answers the count.  Never waits.
  std::uint16_t GetData(short* dst, std::uint16_t maxCount);

  void RegisterDataCallback(DataCallback callback) { m_dataCallback.store(callback); }
  void RegisterStatusCallback(StatusCallback callback) { m_statusCallback.store(callback); }
  std::int32_t GetMode() const { return m_mode.load(); }
  void SetMode(std::int32_t mode) { m_mode.store(mode); }
  bool GetMute() const { return m_mute.load(); }
  void SetMute(bool mute) { m_mute.store(mute); }
  double GetFrequencyOffset() const { return m_frequencyOffset.load(); }
  // 302 (offset unchanged) when the magnitude exceeds 20 MHz or is no number.
  ReturnStatus SetFrequencyOffset(double offsetHz);
  // Written by the device manager at the start and on tuning and bandwidth changes.
  void SetBandwidth(double hz) { m_bandwidth.store(hz); }
  double GetBandwidth() const { return m_bandwidth.load(); }
  void SetIFFrequency(double hz) { m_ifFrequency.store(hz); }
  double GetIFFrequency() const { return m_ifFrequency.load(); }
  void SetSampleRate(double hz) { m_sampleRate.store(hz); }
  double GetSampleRate() const { return m_sampleRate.load(); }
  void SetCenterFrequency(double hz) { m_centerFrequency.store(hz); }
  double GetCenterFrequency() const { return m_centerFrequency.load(); }

  std::uint64_t GetFramesCopied() const { return m_framesCopied.load(); }
  std::uint64_t GetFrameIdGapSum() const { return m_frameIdGapSum.load(); }
  bool HasRings();
  // IF samples waiting in the input ring (0 without the ring).
  std::int32_t BufferedInput();
  WaveOutPlayer& Player() { return m_player; }

 private:
  void MakeRings();  // under the input and output locks
  void _inputThread();
  void _outputThread();
  void _statusThread();

  AudioProcessing* m_processing = nullptr;
  std::atomic<DataCallback> m_dataCallback{nullptr};
  std::atomic<StatusCallback> m_statusCallback{nullptr};
  WaveOutPlayer m_player;
  std::thread m_inputThread;
  std::thread m_outputThread;
  std::thread m_statusThread;
  std::mutex m_control;     // Start and Stop
  std::mutex m_stateLock;   // the running flag against CopyFrame
  std::mutex m_inputLock;   // the input ring
  std::mutex m_outputLock;  // the output ring
  vyx::os::AutoResetEvent m_frameEvent;
  std::unique_ptr<CircularBuffer<short>> m_inputRing;
  std::unique_ptr<CircularBuffer<short>> m_outputRing;
  std::vector<short> m_inputBlock;
  std::vector<short> m_outputBlock;
  std::uint32_t m_lastFrameId = 0;  // under the input lock
  std::atomic<std::uint64_t> m_framesCopied{0};
  std::atomic<std::uint64_t> m_frameIdGapSum{0};
  std::atomic<bool> m_inputDone{true};
  std::atomic<bool> m_outputDone{true};
  std::atomic<bool> m_running{false};
  std::atomic<std::int32_t> m_mode{0};
  std::atomic<double> m_bandwidth{0.0};
  std::atomic<double> m_ifFrequency{0.0};
  std::atomic<double> m_sampleRate{0.0};
  std::atomic<double> m_centerFrequency{0.0};
  std::atomic<double> m_frequencyOffset{0.0};
  std::atomic<bool> m_mute{false};
};

}  // namespace VYX_API
