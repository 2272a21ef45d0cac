/*
 * Builds the real-time clock: both functions capture nothing, and the millisecond count comes from
 * the steady clock, so changes of the system time do not disturb a wait.
 */
#include "api/usb/UsbWaitClock.h"

#include <chrono>
#include <thread>

namespace VYX_API {

UsbWaitClock UsbWaitClock::Steady() {
  UsbWaitClock clock;
  clock.nowMs = [] {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  clock.sleepMs = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return clock;
}

}  // namespace VYX_API
