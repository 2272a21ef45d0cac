#pragma once
// Turns the real IF samples of the instrument (112 MHz, 16-bit) into
// demodulated audio at 32,000 samples per second for the audio consumer.
// The consumer's input thread calls Configure with the mode and the channel
// frequency before every block of 448,000 samples (4 ms) and hands the block
// over with PushInput; the processing thread mixes and decimates it, runs
// the demodulation chain (AudioDemodulator) and applies the automatic level
// and the volume; the consumer's output thread collects each block of 128
// samples of 16-bit audio with ReadOutput.  A change of mode or frequency
// stops the processing thread, reconfigures the chain and starts a new
// thread.
//
// Hand-offs: two queues, so that a thread of the chain that is late for a
// few blocks delays the audio and loses none of it.  PushInput puts a block
// (converted to float) into the input queue of kInputQueueBlocks; the
// consumer asks WaitForInputRoom first and keeps a block that finds no room
// in its own ring.  The processing thread keeps a block in the input queue
// until its audio is in the output queue of kOutputQueueBlocks, waiting for
// room there while ReadOutput is late, so neither queue ever overwrites a
// block.  A reconfiguration keeps both queues: the blocks waiting in the
// input queue go through the new chain, whose filters then settle on them.
// Stop empties both (a new start begins with new input).
//
// Threads and locks: the input lock guards the input queue's positions (the
// input thread fills a free slot without it, the processing thread reads
// the oldest one without it); the output lock guards the output queue.
// The mixers, the chain and the automatic level belong to the processing
// thread, and Configure (input thread) changes them only while no processing
// thread runs.  Volume, bandwidth and sample rate are single indivisible
// values that client threads may write at any time.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "api/consumers/AudioDemodulator.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT AudioProcessing {
 public:
  static constexpr std::int32_t kBlockLength = AudioDemodulator::kBlockLength;
  static constexpr std::int32_t kOutputLength = AudioDemodulator::kOutputLength;
  static constexpr double kMaxFrequencyHz = 56000000.0;  // half the ADC rate
  static constexpr std::uint32_t kWaitMs = 1000;
  // Blocks each hand-off holds: 16 ms of IF waiting for the processing
  // thread, 24 ms of audio waiting for the output thread.
  static constexpr int kInputQueueBlocks = 4;
  static constexpr int kOutputQueueBlocks = 6;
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

  // counter: the automatic level's clock (empty: the steady clock), read by
  // the processing thread once per block.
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
  // Converts `count` samples (at most one block; the rest of the slot keeps
  // older samples) into the input queue for the processing thread.  False
  // only while the queue is full: the block must wait (WaitForInputRoom
  // tells when).  Nothing happens before the first Configure or without
  // samples; with no processing thread to take blocks (mode 5 never
  // configured, or its start failed) a full queue takes the block in place
  // of its oldest.  True in these cases: there is nothing to wait for.
  bool PushInput(const std::int16_t* samples, std::int32_t count);
  // Waits up to timeoutMs until the input queue has room for a block (at
  // once when it has or no processing thread runs); false on time-out.
  bool WaitForInputRoom(std::uint32_t timeoutMs);
  // Waits up to 1,000 ms for a processed block and takes the oldest:
  // *count = 128 and dst (128 samples) the block, levelled and scaled by the
  // volume, rounded and saturated to 16 bits; *count = 0 on time-out, or at
  // once without dst.
  void ReadOutput(std::int16_t* dst, std::int32_t* count);
  // Ends the processing thread and empties both queues; the next Configure
  // always reconfigures.
  void Stop();

  // The gain that brings the block's swing (maximum + |minimum|) to 48,000:
  // a higher swing pulls the level up by a quarter of the difference and
  // holds it for 20 ms; without one the level falls by 10 % every 5 ms after
  // that; never below 10.  Called by the processing thread for each block.
  float AutoLevel(const DSPL::VecReal32& block);

  // For inspection while the processing thread is stopped (tests).
  const AudioDemodulator& Demodulator() const { return m_demodulator; }
  std::int32_t GetConfiguredMode() const { return m_configuredMode; }
  double GetFrequency() const { return m_frequency; }
  bool IsProcessing() const { return m_processingRunning.load(); }
  // Blocks the processing thread has put into the output queue since the
  // object was made.
  std::uint64_t GetBlocksTaken() const { return m_blocksTaken.load(); }

 private:
  using OutputBlock = std::array<std::int16_t, kOutputLength>;

  void _processingThread();
  // One block of the input queue through the chain, the level and the
  // volume into m_audio.
  void Demodulate(const DSPL::VecReal32& block);
  void StopThread();
  void ResetLevel();

  MicrosecondCounter m_counter;
  std::atomic<bool> m_processingRunning{false};
  std::thread m_processingThread;
  // The input queue: kInputQueueBlocks slots of a block each, the oldest
  // waiting one at m_inputHead (positions under the input lock).
  std::array<DSPL::VecReal32, kInputQueueBlocks> m_inputSlots;
  int m_inputHead = 0;
  int m_inputCount = 0;
  std::mutex m_inputLock;
  std::condition_variable m_inputChanged;
  // The output queue (under the output lock).
  std::array<OutputBlock, kOutputQueueBlocks> m_outputSlots{};
  int m_outputHead = 0;
  int m_outputCount = 0;
  std::mutex m_outputLock;
  std::condition_variable m_outputChanged;
  // The processing thread's work vectors.
  DSPL::VecReal32 m_i;
  DSPL::VecReal32 m_q;
  DSPL::VecReal32 m_decimatedI;
  DSPL::VecReal32 m_decimatedQ;
  DSPL::VecCplx32 m_baseband;
  DSPL::VecReal32 m_output;
  OutputBlock m_audio{};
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
