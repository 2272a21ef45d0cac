#pragma once
// Turns the real IF samples of the instrument (112 MHz, 16-bit) into
// demodulated audio at 32,000 samples per second for the audio consumer.
// The consumer's input thread calls Configure with the mode and the channel
// frequency before every block of 448,000 samples (4 ms) and hands the block
// over with PushInput; the processing thread mixes and decimates it and runs
// the demodulation chain (AudioDemodulator); the consumer's output thread
// collects each block of 128 audio samples with ReadOutput, which applies
// the automatic level and the volume.  A change of mode or frequency stops
// the processing thread, reconfigures the chain and starts a new thread.
//
// Hand-offs: an input-ready event after every PushInput and an output-ready
// event after every processed block, both auto-reset and process-local,
// every wait limited to 1,000 ms.  A pushed block waits in I and Q until the
// processing thread has decimated it; the consumer asks WaitForInputRoom
// before each PushInput, so that a late processing thread holds the next
// block back instead of having it overwritten (unless the consumer's
// backlog shows the processing has fallen behind).  A processed block that
// ReadOutput does not collect before the next one is overwritten.
//
// Threads and locks: the input lock guards input, I, Q and the coarse mixer
// (PushInput, and the processing thread's decimate-by-14 step); the output
// lock guards the baseband, the rest of the chain, the output block and the
// automatic level (the processing thread and ReadOutput).  The processing
// thread takes the two one after the other, never both.  Configure (input
// thread) joins the processing thread before it changes anything.  Volume,
// bandwidth and sample rate are single indivisible values that client
// threads may write at any time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "api/consumers/AudioDemodulator.h"
#include "devices/common/DeviceExport.h"
#include "platform/os/AutoResetEvent.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT AudioProcessing {
 public:
  static constexpr std::int32_t kBlockLength = AudioDemodulator::kBlockLength;
  static constexpr std::int32_t kOutputLength = AudioDemodulator::kOutputLength;
  static constexpr double kMaxFrequencyHz = 56000000.0;  // half the ADC rate
  static constexpr std::uint32_t kWaitMs = 1000;
  // Automatic level: the peak-to-peak swing it holds, the share of a new
  // peak taken per block, the hold after a peak and the decay after it.
  static constexpr float kTargetSwing = 48000.0f;
  static constexpr float kAttack = 0.25f;
  static constexpr std::int64_t kHoldUs = 20000;
  static constexpr std::int64_t kDecayStepUs = 5000;
  static constexpr float kDecay = 0.9f;
  static constexpr float kMinLevel = 10.0f;

  // Microseconds of a steady counter; tests step their own.
  using MicrosecondCounter = std::function<std::int64_t()>;

  // counter: the automatic level's clock (empty: the steady clock).
  explicit AudioProcessing(MicrosecondCounter counter = {});
  AudioProcessing(const AudioProcessing&) = delete;
  AudioProcessing& operator=(const AudioProcessing&) = delete;
  ~AudioProcessing();

  virtual void SetBandwidth(double hz) { m_bandwidth.store(hz); }
  virtual double GetBandwidth() { return m_bandwidth.load(); }
  virtual void SetSampleRate(double hz) { m_sampleRate.store(hz); }
  virtual double GetSampleRate() { return m_sampleRate.load(); }
  virtual void SetVolume(float volume) { m_volume.store(volume); }
  virtual float GetVolume() { return m_volume.load(); }

  // Takes the bandwidth and the sample rate, clamps f to 0 .. 56 MHz and,
  // when mode or f differ from the running configuration, reconfigures the
  // chain and starts the processing thread.  *outputCount (may be null):
  // 128.  Answers the block length, 448,000.
  std::int32_t Configure(std::int32_t mode, double bandwidthHz, double sampleRateHz, double frequencyHz,
                         std::int32_t* outputCount);
  // Converts `count` samples (at most one block; the rest of the block keeps
  // its previous samples) and mixes the block with the coarse mixer, then
  // signals the processing thread.  Nothing before the first Configure.
  void PushInput(const std::int16_t* samples, std::int32_t count);
  // Waits up to timeoutMs until the processing thread has decimated the
  // block of the last PushInput (at once when there is none or no
  // processing thread runs); false on time-out.
  bool WaitForInputRoom(std::uint32_t timeoutMs);
  // Waits up to 1,000 ms for a processed block: *count = 128 and dst (128
  // samples) the block times the automatic level's gain and the volume,
  // rounded and saturated to 16 bits; *count = 0 on time-out.
  void ReadOutput(std::int16_t* dst, std::int32_t* count);
  // Ends the processing thread; the next Configure always reconfigures.
  void Stop();

  // The gain that brings the block's swing (maximum + |minimum|) to 48,000:
  // a higher swing pulls the level up by a quarter of the difference and
  // holds it for 20 ms; without one the level falls by 10 % every 5 ms after
  // that; never below 10.  Called by ReadOutput under the output lock.
  float AutoLevel(const DSPL::VecReal32& block);

  // For inspection while the processing thread is stopped (tests).
  const AudioDemodulator& Demodulator() const { return m_demodulator; }
  std::int32_t GetConfiguredMode() const { return m_configuredMode; }
  double GetFrequency() const { return m_frequency; }
  bool IsProcessing() const { return m_processingRunning.load(); }
  // Blocks the processing thread has decimated since the object was made.
  std::uint64_t GetBlocksTaken() const { return m_blocksTaken.load(); }

 private:
  void _processingThread();
  void StopThread();
  void ResetLevel();

  MicrosecondCounter m_counter;
  std::atomic<bool> m_processingRunning{false};
  std::thread m_processingThread;
  DSPL::VecReal32 m_input;
  DSPL::VecReal32 m_i;
  DSPL::VecReal32 m_q;
  DSPL::VecReal32 m_decimatedI;
  DSPL::VecReal32 m_decimatedQ;
  DSPL::VecCplx32 m_baseband;
  DSPL::VecReal32 m_output;
  vyx::os::AutoResetEvent m_inputReady;
  vyx::os::AutoResetEvent m_outputReady;
  std::mutex m_inputLock;
  std::mutex m_outputLock;
  // A pushed block not yet decimated (under the input lock); the condition
  // tells of its decimation.
  bool m_inputPending = false;
  std::condition_variable m_inputTaken;
  std::atomic<std::uint64_t> m_blocksTaken{0};
  AudioDemodulator m_demodulator;
  std::atomic<double> m_bandwidth{0.0};
  std::atomic<double> m_sampleRate{0.0};
  double m_frequency = 0.0;
  std::atomic<float> m_volume{1.0f};
  std::int32_t m_configuredMode = AudioDemodulator::kUnconfiguredMode;
  float m_level = 0.0f;
  std::int64_t m_levelStart = 0;
  std::int64_t m_levelDeadline = 0;
};

}  // namespace VYX_API
