#pragma once
// Milliseconds of the process's steady clock: the default of the injectable
// clocks behind the device libraries' timed waits (a test hands in its own).
#include <chrono>
#include <cstdint>

namespace VYX_API {

inline std::int64_t SteadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace VYX_API
