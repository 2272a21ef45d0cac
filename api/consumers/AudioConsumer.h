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
// No hand-over of the chain overwrites a block: a block leaves the input
// ring only when AudioProcessing's input queue has room for it, and that
// queue and the output queue behind it wait likewise, so a thread that is
// late (by up to about 100 ms of audio: 58 ms in the ring, 16 and 24 ms in
// the two queues) delays the audio and loses none of it.  A chain that has
// fallen further behind loses input in one place only: a frame that finds
// the ring full (fewer than two frames free) pushes the oldest block out of
// it, whole, so that every block that is demodulated is continuous IF.  The
// dropped blocks are counted (GetDroppedBlocks) and added to the frame-id
// gap sum as the frames they held, so the client sees every gap.
//
// Start: the input thread configures AudioProcessing (its mixer tables and
// filters) first and then lifts the start's pause; until then the consumer
// takes no frame, so the audio begins with the first frame after the
// set-up.  A mode or frequency change reconfigures while the ring fills and
// keeps the blocks in AudioProcessing's queue, so neither discards input:
// the audio loses only what the rebuilt filters need to settle.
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
  // A frame that finds fewer free slots than this drops the oldest block.
  static constexpr std::int32_t kDropBelowSlots = 2 * kSamplesPerFrame;
  static constexpr std::int32_t kBlockLength = AudioProcessing::kBlockLength;
  // How often a block waiting for room in AudioProcessing looks again at the
  // running flag and the mode (ms).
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
  // consumer stays paused, and takes no frame, until the input thread has
  // configured the processing.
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
  // The frame-id jumps since Start (5 then 8 adds 3) plus, for the blocks
  // dropped, the frames they held (rounded to the nearest whole frame of
  // their IF samples in all: one 4 ms block counts 55).
  std::uint64_t GetFrameIdGapSum() const;
  // Input blocks (448,000 IF samples, 128 audio samples each) dropped at a
  // full ring since Start (the client's overflow flag: at least one).
  std::uint64_t GetDroppedBlocks() const { return m_droppedBlocks.load(); }
  bool HasRings();
  // IF samples waiting in the input ring (0 without the ring).
  std::int32_t BufferedInput();
  WaveOutPlayer& Player() { return m_player; }

 private:
  void MakeRings();  // under the input and output locks
  // The chain's settings of the moment into AudioProcessing; the block length.
  std::int32_t Configure();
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
  std::atomic<std::uint64_t> m_frameIdGapSum{0};  // the frame-id jumps alone
  std::atomic<std::uint64_t> m_droppedBlocks{0};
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
