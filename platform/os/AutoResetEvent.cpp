/*
 * The signal is a flag under a mutex, so a Set() that comes before Wait() is kept until a waiter
 * takes it.
 */
#include "platform/os/AutoResetEvent.h"

namespace vyx::os {

void AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
  }
  m_condition.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = false;
}

bool AutoResetEvent::Wait(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_signalled && timeoutMs > 0) {
    m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
  }
  const bool signalled = m_signalled;
  // Cleared under the lock that read it, so two waiters cannot take one signal.
  m_signalled = false;
  return signalled;
}

}  // namespace vyx::os
