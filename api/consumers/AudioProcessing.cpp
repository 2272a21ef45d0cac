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

AudioProcessing::AudioProcessing(MicrosecondCounter counter)
    : m_counter(counter ? std::move(counter) : MicrosecondCounter(&SteadyMicroseconds)) {
  ResetLevel();
}

AudioProcessing::~AudioProcessing() { Stop(); }

void AudioProcessing::ResetLevel() {
  m_level = 0.0f;
  m_levelStart = m_counter();
  m_levelDeadline = 0;
}

void AudioProcessing::StopThread() {
  m_processingRunning.store(false);
  // A thread waiting for room sees the cleared flag at once.
  { std::lock_guard<std::mutex> input(m_inputLock); }
  m_inputTaken.notify_all();
  if (m_processingThread.joinable()) m_processingThread.join();
}

void AudioProcessing::Stop() {
  m_configuredMode = AudioDemodulator::kUnconfiguredMode;
  StopThread();
}

std::int32_t AudioProcessing::Configure(std::int32_t mode, double bandwidthHz, double sampleRateHz,
                                        double frequencyHz, std::int32_t* outputCount) {
  m_bandwidth.store(bandwidthHz);
  m_sampleRate.store(sampleRateHz);
  // A channel frequency that is no number is taken as 0, so that it compares
  // equal from block to block.
  double f = std::isnan(frequencyHz) ? 0.0 : frequencyHz;
  f = std::clamp(f, 0.0, kMaxFrequencyHz);
  if (outputCount != nullptr) *outputCount = kOutputLength;
  if (mode == m_configuredMode && f == m_frequency) return kBlockLength;

  m_configuredMode = mode;
  m_frequency = f;
  StopThread();
  {
    std::lock_guard<std::mutex> input(m_inputLock);
    std::lock_guard<std::mutex> output(m_outputLock);
    m_demodulator.Prepare(f, sampleRateHz);
    m_demodulator.SetMode(mode);
    m_input.Resize(kBlockLength);
    m_i.Resize(kBlockLength);
    m_q.Resize(kBlockLength);
    m_decimatedI.Resize(AudioDemodulator::kDecimatedLength);
    m_decimatedQ.Resize(AudioDemodulator::kDecimatedLength);
    m_baseband.Resize(AudioDemodulator::kDecimatedLength);
    m_output.Resize(kOutputLength);
    ResetLevel();
    m_inputPending = false;  // a block of the old configuration is dropped
  }
  // A signal left from the previous configuration belongs to a stale block.
  m_inputReady.Reset();
  m_processingRunning.store(true);
  try {
    m_processingThread = std::thread(&AudioProcessing::_processingThread, this);
  } catch (const std::system_error& e) {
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

void AudioProcessing::PushInput(const std::int16_t* samples, std::int32_t count) {
  {
    std::lock_guard<std::mutex> lock(m_inputLock);
    const int n = std::clamp(count, 0, m_input.GetSize());
    if (samples == nullptr || m_input.GetSize() == 0) return;
    TargetLib::Convert_16s32f(samples, m_input.DataPtr(), n);
    m_demodulator.MixCoarse(m_input, m_i, m_q);
    m_inputPending = true;
  }
  m_inputReady.Set();
}

bool AudioProcessing::WaitForInputRoom(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> input(m_inputLock);
  return m_inputTaken.wait_for(input, std::chrono::milliseconds(timeoutMs),
                               [this] { return !m_inputPending || !m_processingRunning.load(); });
}

void AudioProcessing::_processingThread() {
  while (m_processingRunning.load()) {
    if (!m_inputReady.Wait(kWaitMs)) continue;
    {
      std::lock_guard<std::mutex> lock(m_inputLock);
      m_demodulator.Decimate(m_i, m_q, m_decimatedI, m_decimatedQ);
      m_inputPending = false;
    }
    m_blocksTaken.fetch_add(1);
    m_inputTaken.notify_all();
    {
      std::lock_guard<std::mutex> lock(m_outputLock);
      m_baseband.Resize(m_decimatedI.GetSize());
      TargetLib::RealToCplx_32f(m_decimatedI.DataPtr(), m_decimatedQ.DataPtr(), m_baseband.DataPtr(),
                                m_baseband.GetSize());
      m_demodulator.MixFine(m_baseband);
      m_demodulator.ProcessBlock(m_baseband, m_output);
    }
    m_outputReady.Set();
  }
}

void AudioProcessing::ReadOutput(std::int16_t* dst, std::int32_t* count) {
  if (count != nullptr) *count = 0;
  if (!m_outputReady.Wait(kWaitMs)) return;
  std::lock_guard<std::mutex> lock(m_outputLock);
  if (dst == nullptr || m_output.GetSize() != kOutputLength) return;
  const float gain = AutoLevel(m_output);
  TargetLib::MulC_32f_I(gain * m_volume.load(), m_output.DataPtr(), kOutputLength);
  TargetLib::Convert_32f16s(m_output.DataPtr(), dst, kOutputLength, TargetLib::ConvertRoundNearest, 0);
  if (count != nullptr) *count = kOutputLength;
}

float AudioProcessing::AutoLevel(const DSPL::VecReal32& block) {
  if (block.GetSize() == 0) return kTargetSwing / std::max(m_level, kMinLevel);
  const float swing = block.Max() + std::fabs(block.Min());
  const std::int64_t t = m_counter() - m_levelStart;
  if (swing > m_level) {
    m_level += kAttack * (swing - m_level);
    m_levelDeadline = t + kHoldUs;
  } else if (t > m_levelDeadline) {
    m_level *= kDecay;
    m_levelDeadline += kDecayStepUs;
  }
  m_level = std::max(m_level, kMinLevel);
  return kTargetSwing / m_level;
}

}  // namespace VYX_API
