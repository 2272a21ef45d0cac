#pragma once
// Where a producer's frames come from: the live instrument, a recorded file, or nothing
// (simulation).  Built by the device manager for a live connection and for simulation, and
// by the playback export from the caller's arguments.
#include <cstdint>
#include <string>

namespace VYX_API {

struct StreamingParameters {
  static constexpr std::int32_t MODE_LIVE = 0;
  static constexpr std::int32_t MODE_PLAYBACK = 1;
  static constexpr std::int32_t MODE_SIMULATION = 2;

  std::int32_t mode = MODE_LIVE;
  std::wstring fileName;          // playback only
  std::int32_t startPercent = 0;  // 0..99
  std::int32_t stopPercent = 100; // start < stop <= 100
  double skipSeconds = 0.0;
  bool loop = false;
  bool realTime = false;
};

}  // namespace VYX_API
