#include "api/consumers/LUMOConsumer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "api/usb/UsbLog.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

namespace {

// The frame's samples are little-endian int16 and go into the ring as they are.
static_assert(std::endian::native == std::endian::little, "frame samples are copied without byte swapping");

// How long the worker waits for the producer while data are short; a frame arrives every 73 us.
constexpr auto kDataWait = std::chrono::milliseconds(1);

// The interval's sample count is a whole number given as seconds; keep the
// rounding of that conversion from losing a sample.
constexpr double kSampleCountSlack = 1e-6;

// Tries at the ring lock before a taker blocks.  Either side holds it for well
// under a microsecond (the producer's checks and commit, the worker's
// conversion of one record), and a taker that blocks costs the holder a
// wake-up system call when it lets go: microseconds on a virtual machine, and
// the holder's address translations after it.  The producer met the worker
// there in about one taking in twenty.
constexpr int kRingLockTries = 100;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Starts the stored samples at data on their way into this core's caches.
// Prefetches alone were seen to have no effect here: their page's address
// translation is seldom cached (the rings span 32 MB), and a prefetch
// without one may be dropped; so one sample of each page is read first and
// the rest of its lines are only asked for.
void Prefetch(const std::int16_t* data, std::int32_t count) {
  constexpr std::size_t kLine = 64;
  constexpr std::uintptr_t kPage = 4096;
  const auto* bytes = reinterpret_cast<const char*>(data);
  const std::size_t size = static_cast<std::size_t>(count) * sizeof(std::int16_t);
  for (std::size_t at = 0; at < size;) {
    static_cast<void>(*reinterpret_cast<const volatile std::int16_t*>(bytes + at));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(bytes + at);
    const std::size_t pageEnd = std::min(size, at + static_cast<std::size_t>(kPage - address % kPage));
    for (; at < pageEnd; at += kLine) __builtin_prefetch(bytes + at, 0, 3);
    at = pageEnd;
  }
}

// Takes the deferred lock, trying for a short while before it blocks.
void LockBriefly(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < kRingLockTries; ++i) {
    if (lock.try_lock()) return;
    CpuRelax();
  }
  lock.lock();
}

}  // namespace

LUMOConsumer::LUMOConsumer(ConsumerSharedState* shared, bool simulation) : Consumer(shared), m_simulation(simulation) {
  if (m_shared != nullptr && m_shared->allocateBuffers.load() != 0) {
    std::lock_guard<std::mutex> lock(m_ringLock);
    MakeRings();
  }
}

LUMOConsumer::~LUMOConsumer() { Stop(); }

void LUMOConsumer::MakeRings() {
  if (!m_samples) m_samples = std::make_unique<CircularBuffer<std::int16_t>>(kSampleSlots - 1);
  if (!m_footers) m_footers = std::make_unique<CircularBuffer<FrameFooter>>(kFooterSlots - 1);
}

void LUMOConsumer::ClearRings() {
  if (m_samples) m_samples->Clear();
  if (m_footers) m_footers->Clear();
  ++m_clears;
  m_resynchronise = true;
}

void LUMOConsumer::WaitForRoom() { std::this_thread::sleep_for(std::chrono::milliseconds(kFullRingWaitMs)); }

void LUMOConsumer::CopyFrame(const std::uint8_t* frame) {
  if (!ValidateFrameHeader(frame)) return;
  {
    std::unique_lock<std::mutex> lock(m_ringLock, std::defer_lock);
    LockBriefly(lock);
    if (!m_samples || !m_footers) return;
    const std::int32_t mode = m_shared != nullptr ? m_shared->pacingMode.load() : 0;
    if (mode == 2 || mode == 3) {
      // Playback faster than real time: the producer may wait for the worker.
      for (int i = 0; i < kFullRingWaits && m_samples->Space() < kSamplesPerFrame; ++i) {
        lock.unlock();
        WaitForRoom();
        lock.lock();
        if (!m_samples) return;
      }
    }
    if (m_samples->Space() < kSamplesPerFrame || m_footers->Space() < 1) {
      m_paused.store(true);
      lock.unlock();
      m_condition.notify_all();
      return;
    }
    // The producer is the rings' one writer: the samples go into the free
    // slots with the lock released, so that the worker, which takes the lock
    // for every record, does not wait for the copy.  A clear meanwhile (a
    // reset, an overflow) drops the frame.
    const std::uint64_t clears = m_clears;
    lock.unlock();
    const auto* samples = reinterpret_cast<const std::int16_t*>(frame);
    m_samples->FillFree(kSamplesPerFrame, [samples](std::int16_t* slots, std::int32_t done, std::int32_t count) {
      std::memcpy(slots, samples + done, static_cast<std::size_t>(count) * sizeof(std::int16_t));
    });
    const FrameFooter footer = FrameFooter::Read(frame);
    LockBriefly(lock);
    if (m_clears != clears) return;
    m_samples->Commit(kSamplesPerFrame);
    m_footers->Write(&footer, 1);
  }
  m_dataArrived.notify_one();
}

void LUMOConsumer::ResetBuffers(bool) {
  std::lock_guard<std::mutex> lock(m_ringLock);
  ClearRings();
}

void LUMOConsumer::Start(DSPL::LumoProcessing* processing, std::mutex* engineLock) {
  if (processing == nullptr) return;
  std::lock_guard<std::mutex> control(m_control);
  if (m_running.load()) return;
  m_ownEngine.Bind(processing, engineLock);
  StartLocked(&m_ownEngine);
}

void LUMOConsumer::Start(LumoEngine* engine) {
  if (engine == nullptr) return;
  std::lock_guard<std::mutex> control(m_control);
  if (m_running.load()) return;
  StartLocked(engine);
}

void LUMOConsumer::StartLocked(LumoEngine* engine) {
  // A thread left by a stop that only cleared the flag has ended or ends now.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    MakeRings();
  }
  ResetBuffers(true);
  if (GetBlockFrames() != kBlockFrames) {
    ResetBuffers(true);
    SetBlockFrames(kBlockFrames);
  }
  m_processing.store(engine);
  m_running.store(true);
  m_thread = std::thread(&LUMOConsumer::ProcessingThread, this);
}

void LUMOConsumer::Stop() {
  std::lock_guard<std::mutex> control(m_control);
  m_running.store(false);
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
  }
  m_dataArrived.notify_all();
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

ReturnStatus LUMOConsumer::WaitForDataReady(std::int32_t timeoutMs, bool* ready) {
  if (ready == nullptr) return errorParameter;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  LumoEngine* engine = m_processing.load();
  bool available = engine != nullptr && engine->IsFrameBufferAvailable();
  while (!available && timeoutMs > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(kReadyPollUs));
    engine = m_processing.load();
    available = engine != nullptr && engine->IsFrameBufferAvailable();
  }
  *ready = available;
  return GetStatusCode();
}

std::int32_t LUMOConsumer::BufferedSamples() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_samples ? m_samples->Count() : 0;
}

std::int32_t LUMOConsumer::BufferedFooters() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_footers ? m_footers->Count() : 0;
}

bool LUMOConsumer::HasRings() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_samples && m_footers;
}

void LUMOConsumer::WaitForData(std::unique_lock<std::mutex>& lock) {
  if (m_running.load()) m_dataArrived.wait_for(lock, kDataWait);
}

void LUMOConsumer::ProcessingThread() {
  DSPL::VecReal32 samples;
  unsigned int status = 0;
  bool applyFailureLogged = false;
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    m_resynchronise = true;
  }
  // The settings read with the previous record (one hold of the engine lock
  // for both), good for the record straight after it; after a wait, or when
  // that record failed, they are read afresh.
  int numTdPts = 0;
  double fftTimeSpan = 0.0;
  double dynamicInterval = 0.0;
  bool settingsRead = false;
  while (m_running.load()) {
    LumoEngine* engine = m_processing.load();
    // The engine's settings first, then the ring under one lock for the
    // whole record: the producer takes the same lock for every frame it
    // stores, and each extra taking of it may meet the producer there.
    if (!settingsRead) {
      engine->GetSettings(numTdPts, fftTimeSpan);
      if (!m_simulation) dynamicInterval = engine->GetDynamicFFtInterval();
    }
    settingsRead = false;
    double interval = m_simulation ? fftTimeSpan : dynamicInterval;
    // One interval never needs more than the ring holds.
    interval = std::min(interval, (kSampleSlots - (kSamplesPerFrame + 1)) / kSampleRate);
    const std::int32_t mode = m_shared != nullptr ? m_shared->pacingMode.load() : 0;
    const bool usable = interval > 0.0 && numTdPts > 0 && numTdPts < kSampleSlots;
    if (usable && mode != 0) {
      // Playback hands out groups of frames: one interval's worth.
      const auto frames = static_cast<std::int32_t>(std::ceil(kSampleRate * interval / kSamplesPerFrame));
      if (frames != GetBlockFrames()) SetBlockFrames(frames);  // empties both rings
    }

    std::unique_lock<std::mutex> lock(m_ringLock, std::defer_lock);
    LockBriefly(lock);
    if (m_paused.load()) {
      // An overflow: everything buffered goes, the next record starts at the next whole frame.
      ClearRings();
      m_paused.store(false);
    }
    if (!usable || !m_running.load() || m_samples->Count() == 0) {
      WaitForData(lock);
      continue;
    }
    const double need = kSampleRate * interval;
    const auto n = static_cast<std::int64_t>(std::floor(need + kSampleCountSlack));
    const std::int64_t stored = m_samples->Count();
    if (n <= 0 || stored < std::max<std::int64_t>(n, numTdPts)) {
      WaitForData(lock);
      continue;
    }
    if (m_resynchronise) {
      if (!m_footers->Read(&m_currentFooter, 1)) {
        WaitForData(lock);
        continue;
      }
      m_sampleOffset = 0;
      m_resynchronise = false;
      status |= m_currentFooter.status;
    }
    const std::int64_t total = m_sampleOffset + n;
    const std::int64_t frames = total / kSamplesPerFrame;
    // The footer of the frame the next record starts in comes with that frame.
    if (m_footers->Count() < frames) {
      WaitForData(lock);
      continue;
    }
    const double timeStamp =
        static_cast<double>(m_currentFooter.timeStamp + static_cast<std::uint64_t>(m_sampleOffset));
    for (std::int64_t k = 0; k < frames; ++k) {
      m_footers->Read(&m_currentFooter, 1);
      status |= m_currentFooter.status;
    }
    m_sampleOffset = total % kSamplesPerFrame;
    // The record is converted and scaled straight out of the ring, in one
    // pass (no copy of its own); the ring advances by the interval, also when
    // records overlap (an interval shorter than the record).
    samples.Resize(numTdPts);
    float* converted = samples.GetPtr(0);
    m_samples->VisitOldest(numTdPts, [converted](const std::int16_t* slots, std::int32_t done, std::int32_t count) {
      DSPL::TargetLib::Convert_16s32f(slots, converted + done, count, kSampleScale);
    });
    m_samples->Skip(static_cast<int>(n));
    const double secondsBuffered = m_samples->Count() / kSampleRate;
    // The next record's samples, when stored already, come from the
    // producer's writes and are seldom in this core's caches: fetching them
    // while the engine works on this record takes most of their conversion's
    // time off the next record.
    m_samples->VisitOldest(numTdPts, [](const std::int16_t* slots, std::int32_t, std::int32_t count) {
      Prefetch(slots, count);
    });
    lock.unlock();

    try {
      engine->ApplyThenGetSettings(samples, timeStamp, (status & kTriggerStatus) != 0, secondsBuffered, status,
                                   !m_simulation, numTdPts, fftTimeSpan, dynamicInterval);
      settingsRead = true;
    } catch (const DSPL::DSPLException& e) {
      // An engine not set up for this record (not configured, a shorter
      // record): the record is dropped, the thread goes on.
      if (!applyFailureLogged) {
        applyFailureLogged = true;
        VYX_USB_LOG(LOG_ERROR, "ERROR: LUMOConsumer: record not processed: %s", e.GetMessage());
      }
    } catch (const std::exception& e) {
      if (!applyFailureLogged) {
        applyFailureLogged = true;
        VYX_USB_LOG(LOG_ERROR, "ERROR: LUMOConsumer: record not processed: %s", e.what());
      }
    }
    if (mode == 2) SetReady();
    status = 0;
  }
}

}  // namespace VYX_API
