#pragma once
// What the producer's time trigger needs of the device manager's reference time: the
// seconds of the reference point it holds, and the conversion of a calendar time into the
// instrument's sample-clock time stamp (112,000,000 ticks per second).  The manager's
// reference-time object answers both; the producer calls them from the client's thread
// (setting a trigger time) and from its own thread (once per frame group while a time
// trigger is armed), so both must be safe to call from any thread.
#include <cstdint>

namespace VYX_API {

class ITimeReference {
 public:
  virtual ~ITimeReference() = default;
  // Whole seconds since 1970-01-01 00:00:00 UTC of the current reference point.
  virtual std::int64_t ReferenceSeconds() = 0;
  // The time stamp counted at seconds + nanoseconds (nanoseconds below 1,000,000,000).
  virtual std::uint64_t TimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds) = 0;
};

}  // namespace VYX_API
