#include "platform/instrument/ManualClock.h"

#include <limits>

namespace VYX_API {

void ManualClock::WaitUntil(std::unique_lock<std::recursive_mutex>& lock,
                            std::condition_variable_any& wake, std::uint64_t deadlineUs) {
  if (deadlineUs == std::numeric_limits<std::uint64_t>::max()) {
    wake.wait(lock);  // nothing will come by itself: only another thread can wake this
    return;
  }
  std::uint64_t now = m_nowUs.load();
  while (now < deadlineUs && !m_nowUs.compare_exchange_weak(now, deadlineUs)) {
  }
}

}  // namespace VYX_API
