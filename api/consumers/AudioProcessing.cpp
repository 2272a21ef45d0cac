/*
 * Carries IF blocks through the demodulator on a separate thread, between two ring queues that
 * each have a lock and a condition variable. Configure must run before PushInput has any effect,
 * because it sizes the input slots. Conversion and demodulation run outside the locks, and a
 * slot's contents are protected by the queue counts alone. No thread holds both locks at once, so
 * their order cannot deadlock.
 */
#include "api/consumers/AudioProcessing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "api/manager/Consumer.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

using DSPL::TargetLib;

namespace {

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The counter must be set before the body runs, since ResetLevel calls it and an empty
// std::function would throw.
AudioProcessing::AudioProcessing(MicrosecondCounter counter)
    : m_counter(counter ? std::move(counter) : MicrosecondCounter(&SteadyMicroseconds)) {
  ResetLevel();
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
AudioProcessing::~AudioProcessing() { Stop(); }

void AudioProcessing::ResetLevel() {
  m_level = 0.0f;
  m_levelStart = m_counter();
  // Deadlines count from m_levelStart, so 0 means that no hold is running.
  m_levelDeadline = 0;
}

void AudioProcessing::StopThread() {
  m_processingRunning.store(false);
  // The processing thread and a consumer thread waiting on either queue see
  // the cleared flag at once.
  { std::lock_guard<std::mutex> input(m_inputLock); }
  // Passing through the lock first closes a gap: a waiter that has tested the flag but does not
  // sleep yet still holds the lock, and would otherwise miss this notification.
  m_inputChanged.notify_all();
  { std::lock_guard<std::mutex> output(m_outputLock); }
  // The processing thread waits for output room without a time limit, so a missed wake-up here
  // would block the join for good.
  m_outputChanged.notify_all();
  if (m_processingThread.joinable()) m_processingThread.join();
}

void AudioProcessing::Stop() {
  // Makes the comparison in Configure fail next time, so the chain and the thread are set up
  // again.
  m_configuredMode = AudioDemodulator::kUnconfiguredMode;
  StopThread();
  {
    // Emptied only after the join, when the processing thread can no longer change the positions.
    std::lock_guard<std::mutex> input(m_inputLock);
    m_inputHead = 0;
    m_inputCount = 0;
  }
  std::lock_guard<std::mutex> output(m_outputLock);
  m_outputHead = 0;
  m_outputCount = 0;
}

std::int32_t AudioProcessing::Configure(std::int32_t mode, double bandwidthHz, double sampleRateHz,
                                        double frequencyHz, std::int32_t* outputCount) {
  m_bandwidth.store(bandwidthHz);
  m_sampleRate.store(sampleRateHz);
  // A channel frequency that is no number is taken as 0, so that it compares
  // equal from block to block.
  double f = std::isnan(frequencyHz) ? 0.0 : frequencyHz;
  // Clamped before the comparison, so 60 MHz and 70 MHz both become 56 MHz and do not cause a
  // restart.
  f = std::clamp(f, 0.0, kMaxFrequencyHz);
  if (outputCount != nullptr) *outputCount = kOutputLength;
  if (mode == m_configuredMode && f == m_frequency) return kBlockLength;

  m_configuredMode = mode;
  m_frequency = f;
  // The blocks waiting in the input queue stay for the new chain.
  StopThread();
  // The chain, the work vectors and the level have no lock; they may be changed from here on only
  // because the old thread has been joined.
  m_demodulator.Prepare(f, sampleRateHz);
  m_demodulator.SetMode(mode);
  m_i.Resize(kBlockLength);
  m_q.Resize(kBlockLength);
  m_decimatedI.Resize(AudioDemodulator::kDecimatedLength);
  m_decimatedQ.Resize(AudioDemodulator::kDecimatedLength);
  m_baseband.Resize(AudioDemodulator::kDecimatedLength);
  m_output.Resize(kOutputLength);
  ResetLevel();
  {
    // Made once; the input thread fills them only after this.
    std::lock_guard<std::mutex> input(m_inputLock);
    // A non-zero size of slot 0 is what tells PushInput that Configure has run. Slots of the right
    // size are left alone, as they may hold waiting blocks.
    for (DSPL::VecReal32& slot : m_inputSlots) {
      if (slot.GetSize() != kBlockLength) slot.Set(0.0f, kBlockLength);
    }
  }
  // Set before the thread starts, or its loop could see false and end at once.
  m_processingRunning.store(true);
  try {
    m_processingThread = std::thread(&AudioProcessing::_processingThread, this);
  } catch (const std::system_error& e) {
    // With the flag down, a full queue replaces its oldest block and WaitForInputRoom returns at
    // once, instead of both waiting for a thread that does not exist.
    m_processingRunning.store(false);
    // The next block tries again.
    m_configuredMode = AudioDemodulator::kUnconfiguredMode;
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "-AudioProcessing::Configure: processing thread not started (%s)", e.what());
    }
    return kBlockLength;
  }
  Consumer::RaiseWorkerPriority(m_processingThread, "AudioProcessing");
  return kBlockLength;
}

bool AudioProcessing::PushInput(const std::int16_t* samples, std::int32_t count) {
  int slot = 0;
  {
    std::lock_guard<std::mutex> input(m_inputLock);
    if (samples == nullptr || m_inputSlots[0].GetSize() == 0) return true;
    if (m_inputCount == kInputQueueBlocks) {
      if (m_processingRunning.load()) return false;
      // Nothing would ever take the oldest block.
      m_inputHead = (m_inputHead + 1) % kInputQueueBlocks;
      --m_inputCount;
    }
    // Head 3 and count 2 give slot 1. If the processing thread finishes a block meanwhile, head 0
    // and count 1 still give slot 1, so the choice holds after the lock is released.
    slot = (m_inputHead + m_inputCount) % kInputQueueBlocks;
  }
  // A free slot: the processing thread reads only the waiting ones, and only
  // this thread adds blocks.
  DSPL::VecReal32& block = m_inputSlots[static_cast<std::size_t>(slot)];
  // Converted before the count is raised, so the processing thread cannot see a half-filled slot.
  TargetLib::Convert_16s32f(samples, block.DataPtr(), std::clamp(count, 0, block.GetSize()));
  {
    std::lock_guard<std::mutex> input(m_inputLock);
    ++m_inputCount;
  }
  m_inputChanged.notify_all();
  return true;
}

bool AudioProcessing::WaitForInputRoom(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> input(m_inputLock);
  // Returns the condition's value at the end, so room that appears just at the time-out still
  // counts.
  return m_inputChanged.wait_for(input, std::chrono::milliseconds(timeoutMs), [this] {
    return m_inputCount < kInputQueueBlocks || !m_processingRunning.load();
  });
}

void AudioProcessing::Demodulate(const DSPL::VecReal32& block) {
  m_demodulator.MixCoarse(block, m_i, m_q);
  m_demodulator.Decimate(m_i, m_q, m_decimatedI, m_decimatedQ);
  m_baseband.Resize(m_decimatedI.GetSize());
  TargetLib::RealToCplx_32f(m_decimatedI.DataPtr(), m_decimatedQ.DataPtr(), m_baseband.DataPtr(),
                            m_baseband.GetSize());
  m_demodulator.MixFine(m_baseband);
  m_demodulator.ProcessBlock(m_baseband, m_output);
  // Measured before the volume is applied, so a volume change does not disturb the level.
  const float gain = AutoLevel(m_output);
  TargetLib::MulC_32f_I(gain * m_volume.load(), m_output.DataPtr(), kOutputLength);
  // Saturation matters on sudden peaks: at level 40,000 a swing of 80,000 raises the level to
  // 50,000, and a gain of 0.96 leaves 76,800, more than 16 bits span.
  TargetLib::Convert_32f16s(m_output.DataPtr(), m_audio.data(), kOutputLength, TargetLib::ConvertRoundNearest,
                            0);
}

void AudioProcessing::_processingThread() {
  while (m_processingRunning.load()) {
    const DSPL::VecReal32* block = nullptr;
    {
      std::unique_lock<std::mutex> input(m_inputLock);
      m_inputChanged.wait_for(input, std::chrono::milliseconds(kWaitMs),
                              [this] { return m_inputCount > 0 || !m_processingRunning.load(); });
      if (m_inputCount == 0 || !m_processingRunning.load()) continue;
      // The pointer stays valid without the lock, because only this thread moves the head while it
      // runs.
      block = &m_inputSlots[static_cast<std::size_t>(m_inputHead)];
    }
    // The block stays in its slot (the input thread fills only free ones).
    Demodulate(*block);
    {
      std::unique_lock<std::mutex> output(m_outputLock);
      m_outputChanged.wait(output,
                           [this] { return m_outputCount < kOutputQueueBlocks || !m_processingRunning.load(); });
      // Stopped (a reconfiguration, or Stop): the block stays queued, and
      // the next configuration processes it again from its start.
      if (!m_processingRunning.load()) break;
      m_outputSlots[static_cast<std::size_t>((m_outputHead + m_outputCount) % kOutputQueueBlocks)] = m_audio;
      ++m_outputCount;
      // Counted before ReadOutput can take it.
      m_blocksTaken.fetch_add(1);
    }
    m_outputChanged.notify_all();
    {
      std::lock_guard<std::mutex> input(m_inputLock);
      // A stop that arrives after the audio was queued still passes through here, so that block is
      // not demodulated twice.
      m_inputHead = (m_inputHead + 1) % kInputQueueBlocks;
      --m_inputCount;
    }
    m_inputChanged.notify_all();
  }
}

void AudioProcessing::ReadOutput(std::int16_t* dst, std::int32_t* count) {
  if (count != nullptr) *count = 0;
  if (dst == nullptr) return;
  {
    std::unique_lock<std::mutex> output(m_outputLock);
    // Tests only the count, so audio queued before a reconfiguration is still delivered.
    if (!m_outputChanged.wait_for(output, std::chrono::milliseconds(kWaitMs), [this] { return m_outputCount > 0; })) {
      return;
    }
    const OutputBlock& block = m_outputSlots[static_cast<std::size_t>(m_outputHead)];
    // Copied under the lock, before the slot is given up for refilling.
    std::copy(block.begin(), block.end(), dst);
    m_outputHead = (m_outputHead + 1) % kOutputQueueBlocks;
    --m_outputCount;
  }
  m_outputChanged.notify_all();
  if (count != nullptr) *count = kOutputLength;
}

float AudioProcessing::AutoLevel(const DSPL::VecReal32& block) {
  if (block.GetSize() == 0) return kTargetSwing / std::max(m_level, kMinLevel);
  const float swing = block.Max() + std::fabs(block.Min());
  const std::int64_t t = m_counter() - m_levelStart;
  if (swing > m_level) {
    // At a steady swing of 30,000 a level of 10,000 goes to 15,000, then 18,750, approaching it
    // without overshoot.
    m_level += kAttack * (swing - m_level);
    m_levelDeadline = t + kHoldUs;
  } else if (t > m_levelDeadline) {
    m_level *= kDecay;
    // Advances from the old deadline, not from t, to keep the average rate. With blocks every 4 ms
    // and a peak at 0, decays fall at 24, 28, 32 and 36 ms, and the block at 40 ms is skipped.
    m_levelDeadline += kDecayStepUs;
  }
  // Limits the gain to 4,800 in silence and keeps the division away from zero.
  m_level = std::max(m_level, kMinLevel);
  return kTargetSwing / m_level;
}

}  // namespace VYX_API
