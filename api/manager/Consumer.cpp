/*
 * Keeps the state that frame consumers share and wakes the threads waiting on it. The status code,
 * block size and data-ready flag are atomics, while the ready flag is read and written under
 * m_mutex. Both notifying paths pass through that mutex first, so a waiter that tests its
 * condition under it cannot miss a change. WaitForReady uses up the ready flag, so one SetReady
 * lets one wait succeed.
 */
#include "api/manager/Consumer.h"

#include <chrono>
#include <cstring>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/ThreadPriority.h"

namespace VYX_API {

Consumer::Consumer(ConsumerSharedState* shared) : m_shared(shared) {
  if (m_shared) {
    m_shared->pacingMode.store(0);
    m_shared->producerStopped.store(0);
  }
}

Consumer::~Consumer() = default;

void Consumer::SetStatusCode(std::int32_t code) {
  m_statusCode.exchange(code);
  if (code == 0) return;
  // A failure (the producer's disconnect reason) ends every wait in progress, so that the
  // waiting caller returns it now instead of at its time-out.
  { std::lock_guard<std::mutex> lock(m_mutex); }
  // The empty locked block above holds this back until a waiter that has already tested its
  // predicate is really asleep; otherwise the notification could fall between test and sleep and
  // be lost.
  m_readyCondition.notify_all();
  m_condition.notify_all();
}

std::int32_t Consumer::GetStatusCode() { return m_statusCode.load(); }

void Consumer::SetDescriptorCheck(bool enabled) { m_descriptorCheck.store(enabled); }

bool Consumer::ValidateFrameHeader(const std::uint8_t* frame) {
  if (!m_descriptorCheck.load()) return true;
  if (frame == nullptr || m_shared == nullptr) return false;
  // The footer stores the descriptor little-endian.
  const std::uint16_t descriptor = static_cast<std::uint16_t>(
      frame[kFrameDescriptorOffset] | (frame[kFrameDescriptorOffset + 1] << 8));
  // Bytes 0x34, 0x12 at offsets 16362 and 16363 give descriptor 0x1234.
  return descriptor == m_shared->currentFrameDescriptor.load();
}

void Consumer::SetBlockFrames(std::int32_t frames) {
  if (frames == m_blockFrames.load()) return;
  // The reset runs while m_blockFrames still holds the old count, so GetBlockFrames answers the
  // old value until it returns.
  ResetBuffers(true);
  m_blockFrames.exchange(frames);
}

std::int32_t Consumer::GetBlockFrames() { return m_blockFrames.load(); }

bool Consumer::IsPaused() { return m_paused.load(); }

void Consumer::ClearReady() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ready = false;
}

void Consumer::SetReady() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = true;
  }
  m_readyCondition.notify_all();
}

bool Consumer::IsReady() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ready;
}

bool Consumer::WaitForReady(std::int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(m_mutex);
  if (timeoutMs > 0) {
    m_readyCondition.wait_until(lock, deadline, [this] { return m_ready || m_statusCode.load() != 0; });
  }
  // A wait ended by a failure or the deadline answers false unless the flag was set too;
  // GetStatusCode tells the two apart.
  const bool ready = m_ready;
  m_ready = false;
  return ready;
}

void Consumer::SetDataReady() {
  m_dataReady.store(1);
  { std::lock_guard<std::mutex> lock(m_mutex); }
  m_condition.notify_all();
}

void Consumer::RaiseWorkerPriority(std::thread& worker, const char* name) {
  bool firstRefusal = false;
  const int rc =
      vyx::os::requestThreadPriority(worker.native_handle(), vyx::os::ThreadPriority::Highest, &firstRefusal);
  if (firstRefusal) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_TRACE)) {
      log.logMessage(LOG_TRACE, "-%s thread priority not granted (%s), running at normal priority",
                     name != nullptr ? name : "Consumer", std::strerror(rc));
    }
  }
}

}  // namespace VYX_API
