#pragma once
// Clocks: a steady counter that every process of the machine reads alike
// (for intervals and for time stamps anchored to one wall-clock reading),
// the wall clock and the local-time conversion.
#include <cstdint>
#include <ctime>

namespace vyx::os {

// Steady counter in nanoseconds, the same in every process of the machine;
// it keeps counting while the machine sleeps (CLOCK_BOOTTIME), so times
// anchored to one wall-clock reading do not fall behind after a suspend.
std::uint64_t steadyNowNs();

// Wall time in microseconds since 1970-01-01 00:00 UTC.
std::uint64_t wallNowUs();

// Milliseconds elapsed since the calling process started (wall time, as the
// C library's clock() counts it on the system the libraries came from).
std::uint64_t processElapsedMs();

// Local time of a second since 1970; 0 on success, else the error number.
int localTime(std::int64_t seconds, std::tm& out);

}  // namespace vyx::os
