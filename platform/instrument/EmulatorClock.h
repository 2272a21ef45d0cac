#pragma once
// Time as the emulated instrument sees it.  Every time-dependent behaviour of the emulator
// (reboot duration, reply delays, transfer time-outs, time stamps) reads this clock, so a
// test can run it by hand (ManualClock) and never sleep; the demo runs on real time
// (SystemClock).
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT EmulatorClock {
 public:
  virtual ~EmulatorClock() = default;
  // Microseconds since the clock started.
  virtual std::uint64_t NowUs() const = 0;
  // Called with `lock` held: returns when `wake` is notified or the clock reaches
  // deadlineUs (UINT64_MAX: no deadline).  A manual clock does not block for a finite
  // deadline: time jumps to it.
  virtual void WaitUntil(std::unique_lock<std::recursive_mutex>& lock,
                         std::condition_variable_any& wake, std::uint64_t deadlineUs) = 0;
};

}  // namespace VYX_API
