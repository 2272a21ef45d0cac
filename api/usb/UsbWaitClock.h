#pragma once
// The time source of the controller's long waits (the reboot wait): a
// millisecond clock and a sleep.  The live controller uses the steady clock
// and real sleeps; tests hand in a clock that moves only when the controller
// sleeps, so a 30 s wait runs at once.
#include <cstdint>
#include <functional>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

struct DEVICE_EXPORT UsbWaitClock {
  // Milliseconds since an arbitrary start; never goes back.
  std::function<std::uint64_t()> nowMs;
  // Blocks the calling thread for ms milliseconds (or moves a fake clock on).
  std::function<void(std::uint32_t ms)> sleepMs;

  // std::chrono::steady_clock and std::this_thread::sleep_for.
  static UsbWaitClock Steady();
};

}  // namespace VYX_API
