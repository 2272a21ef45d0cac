#pragma once
// The reference time: one point that ties the instrument's 64-bit sample-clock
// time stamps to calendar time (a time in seconds and nanoseconds since
// 1970-01-01 00:00:00 UTC and the time stamp counted then) with the counter's
// rate, and the conversions both ways.  The device manager owns one; the
// REFTIME_ exports, the producer's time trigger, the GNSS handler, the
// recorders and the stream headers read it, the post-connect set-up, the
// client, the GNSS handler and a playback set it.
//
// Every operation holds the object's mutex only while it copies the fields;
// the arithmetic runs outside it, so any thread may call any operation.
// The conversions run in unsigned arithmetic: a time stamp far from the
// reference converts without overflow, and a result beyond the signed range
// of seconds wraps as a two's-complement writer would store it.
#include <cstdint>
#include <functional>
#include <mutex>

#include "api/usb/ITimeReference.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

// The clocks the reference time reads, injectable so that tests neither sleep
// nor depend on the wall clock.
struct DEVICE_EXPORT RefTimeClock {
  // Calendar time now: whole seconds since 1970 (UTC) and nanoseconds.
  std::function<void(std::int64_t* seconds, std::uint32_t* nanoseconds)> systemTime;
  // Milliseconds elapsed since the process started.
  std::function<std::uint64_t()> processMs;
  // Blocks the calling thread for ns nanoseconds (or moves a fake clock on).
  std::function<void(std::uint64_t ns)> sleepNs;

  // CLOCK_REALTIME, the process clock of platform/os and real sleeps.
  static RefTimeClock System();
};

class DEVICE_EXPORT RefTime : public ITimeReference {
 public:
  static constexpr std::uint64_t kDefaultRate = 112000000;  // ticks per second
  static constexpr std::uint64_t kNsPerSecond = 1000000000;

  // Sources of the reference point.
  static constexpr std::int32_t SOURCE_NONE = 0;
  static constexpr std::int32_t SOURCE_SYSTEM = 1;
  static constexpr std::int32_t SOURCE_GNSS = 2;
  static constexpr std::int32_t SOURCE_USER = 3;

  // The cleared point: 1 s, 1 ns at time stamp 1, source none, rate 112 MHz.
  explicit RefTime(RefTimeClock clock = RefTimeClock::System());
  ~RefTime() override = default;
  RefTime(const RefTime&) = delete;
  RefTime& operator=(const RefTime&) = delete;

  // Stores the point and the process second at which it was set.
  void Set(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp, std::int32_t source);
  // Each output may be null; 0.
  std::int32_t GetReferenceTime(std::int64_t* seconds, std::uint64_t* nanoseconds, std::uint64_t* timestamp);
  // The calendar time of a time stamp (nanoseconds rounded half up); each output may be null; 0.
  std::int32_t GetTimeFromTimestamp(std::uint64_t timestamp, std::int64_t* seconds, std::uint64_t* nanoseconds);
  // The time stamp of a calendar time (rounded half up); 0, or 302 for a null output.
  std::int32_t GetTimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t* timestamp);
  // Whole seconds of the process clock since the point was set; 0, or 302 for a null output.
  std::int32_t GetIntervalSinceRefTimeSet(double* seconds);

  std::uint64_t Rate();
  // A rate of 0 is refused (false, nothing stored): every conversion divides by it.
  bool SetRate(std::uint64_t ticksPerSecond);
  std::int32_t Source();

  // Calendar time now, and a wait until the calendar second changes (sleeping until the
  // boundary, then reading again) that answers the new second.
  std::int64_t SystemSeconds();
  // Calendar time now in 100-nanosecond units since 1970 (UTC): the unit of the
  // manager's connect and alignment times.
  std::int64_t SystemTime100ns();
  std::int64_t WaitForNextSecond();
  std::uint64_t ProcessMs() { return m_clock.processMs(); }

  // What the producer's time trigger reads: the point's seconds and the conversion.
  std::int64_t ReferenceSeconds() override;
  std::uint64_t TimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds) override;

 private:
  struct Point {
    std::int64_t seconds;
    std::uint64_t nanoseconds;
    std::uint64_t timestamp;
    std::uint64_t rate;
  };
  Point Copy();

  RefTimeClock m_clock;
  std::mutex m_lock;
  std::int64_t m_seconds = 1;
  std::uint64_t m_nanoseconds = 1;
  std::uint64_t m_timestamp = 1;
  std::uint64_t m_rate = kDefaultRate;
  std::int64_t m_setTime = 0;  // process clock, whole seconds
  std::int32_t m_source = SOURCE_NONE;
};

}  // namespace VYX_API
