#include "api/consumers/AudioConsumer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <system_error>

#include "api/usb/FrameFooter.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {

namespace {

// The frame's samples are little-endian int16 and go into the ring as they are.
static_assert(std::endian::native == std::endian::little, "frame samples are copied without byte swapping");

constexpr auto kStatusPeriod = std::chrono::milliseconds(1);

// A ring too full for a frame always holds a whole block to drop.
static_assert(AudioConsumer::kInputSlots - 1 - AudioConsumer::kDropBelowSlots >= AudioConsumer::kBlockLength);

// The frames that `blocks` dropped blocks held, to the nearest whole frame.
std::uint64_t DroppedFrames(std::uint64_t blocks) {
  constexpr std::uint64_t kFrame = AudioConsumer::kSamplesPerFrame;
  return (blocks * static_cast<std::uint64_t>(AudioConsumer::kBlockLength) + kFrame / 2) / kFrame;
}

}  // namespace

AudioConsumer::AudioConsumer(ConsumerSharedState* shared, std::unique_ptr<vyx::audio::AudioSink> sink,
                             WaveOutPlayer::Waits waits)
    : Consumer(shared), m_player(std::move(sink), waits) {
  if (m_shared != nullptr && m_shared->allocateBuffers.load() != 0) {
    std::lock_guard<std::mutex> input(m_inputLock);
    std::lock_guard<std::mutex> output(m_outputLock);
    MakeRings();
  }
}

AudioConsumer::~AudioConsumer() {
  Stop();
  // Threads left by a start whose later threads could not be made.
  for (std::thread* t : {&m_inputThread, &m_outputThread, &m_statusThread}) {
    if (t->joinable()) t->join();
  }
}

void AudioConsumer::MakeRings() {
  if (!m_inputRing) m_inputRing = std::make_unique<CircularBuffer<short>>(kInputSlots - 1);
  if (!m_outputRing) m_outputRing = std::make_unique<CircularBuffer<short>>(kOutputSlots - 1);
  if (m_inputBlock.empty()) m_inputBlock.resize(static_cast<std::size_t>(kInputSlots - 1));
  if (m_outputBlock.empty()) m_outputBlock.resize(static_cast<std::size_t>(kOutputSlots - 1));
}

bool AudioConsumer::HasRings() {
  std::lock_guard<std::mutex> input(m_inputLock);
  return m_inputRing != nullptr;
}

std::int32_t AudioConsumer::BufferedInput() {
  std::lock_guard<std::mutex> input(m_inputLock);
  return m_inputRing ? m_inputRing->Count() : 0;
}

bool AudioConsumer::IsRunning() {
  std::lock_guard<std::mutex> state(m_stateLock);
  return m_running.load();
}

ReturnStatus AudioConsumer::SetFrequencyOffset(double offsetHz) {
  if (!(std::fabs(offsetHz) <= kMaxFrequencyOffsetHz)) return errorParameter;
  m_frequencyOffset.store(offsetHz);
  return noError;
}

std::uint64_t AudioConsumer::GetFrameIdGapSum() const {
  return m_frameIdGapSum.load() + DroppedFrames(m_droppedBlocks.load());
}

void AudioConsumer::CopyFrame(const std::uint8_t* frame) {
  if (frame == nullptr) return;
  std::lock_guard<std::mutex> state(m_stateLock);
  if (!m_running.load()) return;
  std::lock_guard<std::mutex> input(m_inputLock);
  // Before the input thread's first pass (a producer in playback offers
  // frames to a paused consumer too) the run has not begun.
  if (!m_inputRing || m_paused.load()) return;
  if (m_inputRing->Space() < kDropBelowSlots) {
    // The chain is behind by the whole ring: the oldest block goes, whole
    // (the ring starts at a block's first sample, since the input thread
    // takes whole blocks), rather than this frame, which would leave a gap
    // inside a block.
    m_inputRing->Skip(kBlockLength);
    m_droppedBlocks.fetch_add(1);
  }
  m_framesCopied.fetch_add(1);
  m_inputRing->Write(reinterpret_cast<const short*>(frame), kSamplesPerFrame);
  const std::uint32_t id = FrameFooter::Read(frame).frameId;
  if (m_lastFrameId != 0 && static_cast<std::uint32_t>(id - m_lastFrameId) > 1u) {
    m_frameIdGapSum.fetch_add(static_cast<std::uint32_t>(id - m_lastFrameId));
  }
  m_lastFrameId = id;
  m_frameEvent.Set();
}

void AudioConsumer::ResetBuffers(bool) {
  std::lock_guard<std::mutex> input(m_inputLock);
  if (m_inputRing) m_inputRing->Clear();
}

ReturnStatus AudioConsumer::Start(AudioProcessing* processing) {
  if (processing == nullptr) return errorParameter;
  std::lock_guard<std::mutex> control(m_control);
  if (m_running.load()) return noError;
  // Threads of an earlier run have ended with its Stop.
  for (std::thread* t : {&m_inputThread, &m_outputThread, &m_statusThread}) {
    if (t->joinable()) t->join();
  }
  {
    std::lock_guard<std::mutex> input(m_inputLock);
    std::lock_guard<std::mutex> output(m_outputLock);
    MakeRings();
  }
  {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_running.store(true);
    std::lock_guard<std::mutex> input(m_inputLock);
    m_inputRing->Clear();
    m_framesCopied.store(0);
    m_frameIdGapSum.store(0);
    m_droppedBlocks.store(0);
    m_lastFrameId = 0;
  }
  // Paused until the input thread's first pass.
  m_paused.store(true);
  {
    std::lock_guard<std::mutex> base(m_mutex);
  }
  m_condition.notify_all();
  if (GetBlockFrames() != kBlockFrames) {
    ResetBuffers(true);
    SetBlockFrames(kBlockFrames);
  }
  m_processing = processing;
  m_player.ReadLinkOption();
  m_inputDone.store(false);
  m_outputDone.store(false);
  try {
    m_inputThread = std::thread(&AudioConsumer::_inputThread, this);
    RaiseWorkerPriority(m_inputThread, "Audio input");
    m_outputThread = std::thread(&AudioConsumer::_outputThread, this);
    RaiseWorkerPriority(m_outputThread, "Audio output");
    m_statusThread = std::thread(&AudioConsumer::_statusThread, this);
  } catch (const std::system_error& e) {
    // The threads made so far see the cleared flag and end; the audio is off.
    {
      std::lock_guard<std::mutex> state(m_stateLock);
      m_running.store(false);
    }
    if (!m_inputThread.joinable()) m_inputDone.store(true);
    if (!m_outputThread.joinable()) m_outputDone.store(true);
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "-AudioConsumer::Start: worker thread not started (%s)", e.what());
    }
    return errorFailed;
  }
  return noError;
}

void AudioConsumer::Stop() {
  std::lock_guard<std::mutex> control(m_control);
  if (!m_running.load() && !m_inputThread.joinable() && !m_outputThread.joinable()) return;
  {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_running.store(false);
  }
  // The input thread need not wait out its frame wait.
  m_frameEvent.Set();
  for (std::thread* t : {&m_inputThread, &m_outputThread, &m_statusThread}) {
    if (t->joinable()) t->join();
  }
  if (m_processing != nullptr) m_processing->Stop();
  m_player.CloseLink();
}

std::uint16_t AudioConsumer::GetData(short* dst, std::uint16_t maxCount) {
  std::lock_guard<std::mutex> output(m_outputLock);
  if (dst == nullptr || maxCount == 0 || !m_outputRing) return 0;
  const std::int32_t n = std::min<std::int32_t>(maxCount, m_outputRing->Count());
  if (n <= 0) return 0;
  m_outputRing->Peek(dst, n);
  m_outputRing->Skip(n);
  return static_cast<std::uint16_t>(n);
}

std::int32_t AudioConsumer::Configure() {
  const std::int32_t length =
      m_processing->Configure(m_mode.load(), m_bandwidth.load(), m_sampleRate.load(),
                              m_ifFrequency.load() + m_frequencyOffset.load(), nullptr);
  return std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(m_inputBlock.size()));
}

void AudioConsumer::_inputThread() {
  m_inputDone.store(false);
  // The chain's tables and filters are made before the start's pause lets
  // the first frame in: the audio then begins with continuous input, and a
  // set-up that outlasts the ring (a start into a running stream on a busy
  // machine) drops nothing.
  std::int32_t length = Configure();
  {
    std::lock_guard<std::mutex> input(m_inputLock);
    m_paused.store(false);
  }
  while (m_running.load()) {
    // A frame is waited for only while the ring lacks a whole block: the
    // frames that complete a block may come while this thread is busy, their
    // signals then taken as one, and a backlog drains without new frames.
    if ((length <= 0 || BufferedInput() < length) && !m_frameEvent.Wait(kWaitMs)) continue;
    length = Configure();
    if (!m_running.load()) break;
    // Fewer samples than a block wait for more frames.
    if (length <= 0 || BufferedInput() < length) continue;
    // The block stays in the ring until AudioProcessing has room for it.
    if (!m_processing->WaitForInputRoom(kRoomCheckMs)) continue;
    std::lock_guard<std::mutex> input(m_inputLock);
    // Peek takes all of a block or nothing (ResetBuffers may have emptied
    // the ring); under the lock, CopyFrame cannot drop this block meanwhile.
    if (!m_inputRing->Peek(m_inputBlock.data(), length)) continue;
    if (m_processing->PushInput(m_inputBlock.data(), length)) m_inputRing->Skip(length);
  }
  m_inputDone.store(true);
}

void AudioConsumer::_outputThread() {
  m_outputDone.store(false);
  while (m_running.load()) {
    std::int32_t count = 0;
    m_processing->ReadOutput(m_outputBlock.data(), &count);
    if (count <= 0) continue;
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(m_outputBlock.size()));
    {
      std::lock_guard<std::mutex> output(m_outputLock);
      // A block that does not fit (the client does not read) is dropped for the client.
      m_outputRing->Write(m_outputBlock.data(), count);
    }
    if (!m_mute.load()) m_player.Play(m_outputBlock.data(), static_cast<std::uint16_t>(count));
    if (DataCallback callback = m_dataCallback.load()) callback(m_outputBlock.data(), static_cast<std::uint16_t>(count));
  }
  m_outputDone.store(true);
}

void AudioConsumer::_statusThread() {
  while (m_running.load()) {
    if (StatusCallback callback = m_statusCallback.load()) callback(m_framesCopied.load(), GetFrameIdGapSum());
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + kStatusPeriod);
  }
}

}  // namespace VYX_API
