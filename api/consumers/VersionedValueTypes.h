#pragma once
// The fixed-size value types of the recording header block, stored byte for
// byte (little-endian, no padding).
#include <cstdint>
#include <ctime>

namespace VYX_API {

// A broken-down time: full year, month 1-12, day 1-31, hour, minute,
// second, nanoseconds.
struct WallTime {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t nanoseconds = 0;
};
static_assert(sizeof(WallTime) == 28);

// The wall time of a broken-down C time.
inline WallTime WallTimeOf(const std::tm& parts, std::int32_t nanoseconds) {
  WallTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.nanoseconds = nanoseconds;
  return t;
}

// Where the samples lie in a recording file; all zero for recordings that
// are not whole frames.
struct FileDataDescriptor {
  std::uint32_t firstFrameOffset = 0;  // bytes from the start of the file
  std::uint32_t frameLength = 0;       // bytes
  std::uint32_t sampleOffset = 0;      // bytes within a frame
  std::uint32_t samplesPerFrame = 0;
  std::uint32_t sampleBytes = 0;       // also the offset of the frame footer
  std::uint32_t footerLength = 0;      // bytes

  // The values for recordings of whole 16,384-byte frames.
  static FileDataDescriptor WholeFrames() { return {16384, 16384, 0, 8178, 16356, 28}; }
};
static_assert(sizeof(FileDataDescriptor) == 24);

// One channel-correction table of the header: 501 values.
struct ChannelCorrectionTable {
  static constexpr int kEntries = 501;
  float values[kEntries] = {};
};
static_assert(sizeof(ChannelCorrectionTable) == 2004);

}  // namespace VYX_API
