#pragma once
// Time-outs handed to libusb.  The library takes a struct timeval of the
// system it was built for: two `long`s (seconds and microseconds).  A build
// with a 64-bit time_t on a system whose libraries keep the 32-bit one (the
// i686 build, -D_TIME_BITS=64) has a timeval of two 64-bit fields, which the
// library would read as {0 s, 0 us}: every time-out would expire at once and
// the event thread would spin.  So time-outs cross in a record of the
// library's own layout, built here.
#include <chrono>

namespace VYX_API {

struct LibusbTimeval {
  long tv_sec;
  long tv_usec;
};

// How long one pass of the event thread waits for libusb events.
inline constexpr std::chrono::milliseconds kLibusbEventLoopTimeout{100};

constexpr LibusbTimeval ToLibusbTimeval(std::chrono::microseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  return LibusbTimeval{static_cast<long>(seconds.count()), static_cast<long>((timeout - seconds).count())};
}

}  // namespace VYX_API
