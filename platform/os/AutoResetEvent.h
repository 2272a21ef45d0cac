#pragma once
// An auto-reset event between the threads of one process: Set() leaves it
// signalled until one waiter takes the signal (and resets it); a Set() while
// it is already signalled changes nothing.  Process-local on purpose: two
// processes running the same pipeline keep their hand-offs apart.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vyx::os {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  // Signals the event and wakes one waiter.
  void Set();
  // Clears a pending signal.
  void Reset();
  // Waits up to timeoutMs (0: only the present state counts) for the signal;
  // true when it came (and is taken), false on time-out.
  bool Wait(std::uint32_t timeoutMs);

 private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_signalled = false;
};

}  // namespace vyx::os
