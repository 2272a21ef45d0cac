/*
 * Counts microseconds on the steady clock from the object's construction, and waits on a condition
 * variable until a deadline in that same count.
 */
#include "platform/instrument/SystemClock.h"

#include <limits>

namespace VYX_API {

SystemClock::SystemClock() : m_start(std::chrono::steady_clock::now()) {}

std::uint64_t SystemClock::NowUs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - m_start)
                                        .count());
}

void SystemClock::WaitUntil(std::unique_lock<std::recursive_mutex>& lock,
                            std::condition_variable_any& wake, std::uint64_t deadlineUs) {
  // The maximum means no deadline: converted to the signed count it would turn negative and end
  // the wait at once.
  if (deadlineUs == std::numeric_limits<std::uint64_t>::max()) {
    wake.wait(lock);
    return;
  }
  wake.wait_until(lock, m_start + std::chrono::microseconds(deadlineUs));
}

}  // namespace VYX_API
