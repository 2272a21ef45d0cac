/*
 * Converts between sample-clock time stamps and calendar time through one stored reference point
 * and a tick rate. Set and SetRate write the shared fields under the mutex, and a conversion takes
 * a single snapshot through Copy and computes on that, so a concurrent Set cannot mix two points
 * in one result. Clock reads and sleeps go through the injected RefTimeClock, which lets a fake
 * clock drive the waiting and interval code too.
 */
#include "api/manager/RefTime.h"

#include <time.h>

#include <chrono>
#include <thread>

#include "api/manager/ReturnStatus.h"
#include "platform/os/Clock.h"
#include "platform/os/WideMath.h"

namespace VYX_API {

namespace {

// Two's-complement sum and difference without signed overflow.
std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }
std::uint64_t UnsignedBits(std::int64_t v) { return static_cast<std::uint64_t>(v); }

}  // namespace

RefTimeClock RefTimeClock::System() {
  RefTimeClock c;
  c.systemTime = [](std::int64_t* seconds, std::uint32_t* nanoseconds) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    *seconds = static_cast<std::int64_t>(ts.tv_sec);
    *nanoseconds = static_cast<std::uint32_t>(ts.tv_nsec);
  };
  c.processMs = [] { return vyx::os::processElapsedMs(); };
  c.sleepNs = [](std::uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); };
  return c;
}

RefTime::RefTime(RefTimeClock clock) : m_clock(std::move(clock)) {}

void RefTime::Set(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp, std::int32_t source) {
  // The clock is read before the lock is taken, so the injected function never runs under the
  // mutex. Division drops the milliseconds: 5999 ms is stored as 5.
  const std::int64_t setTime = static_cast<std::int64_t>(m_clock.processMs() / 1000u);
  std::lock_guard<std::mutex> lock(m_lock);
  m_seconds = seconds;
  m_nanoseconds = nanoseconds;
  m_timestamp = timestamp;
  m_source = source;
  m_setTime = setTime;
}

RefTime::Point RefTime::Copy() {
  std::lock_guard<std::mutex> lock(m_lock);
  return Point{m_seconds, m_nanoseconds, m_timestamp, m_rate};
}

std::int32_t RefTime::GetReferenceTime(std::int64_t* seconds, std::uint64_t* nanoseconds, std::uint64_t* timestamp) {
  const Point p = Copy();
  if (seconds != nullptr) *seconds = p.seconds;
  if (nanoseconds != nullptr) *nanoseconds = p.nanoseconds;
  if (timestamp != nullptr) *timestamp = p.timestamp;
  return noError;
}

std::int32_t RefTime::GetTimeFromTimestamp(std::uint64_t t, std::int64_t* seconds, std::uint64_t* nanoseconds) {
  const Point p = Copy();
  // The distance is taken as an unsigned magnitude and split into whole seconds q and a sub-second
  // part r; the sign is applied in the branches below. At 112 MHz, 168000000 ticks give q = 1 and
  // r = 500000000.
  const std::uint64_t d = t >= p.timestamp ? t - p.timestamp : p.timestamp - t;
  const std::uint64_t q = d / p.rate;
  // The fraction of a second in nanoseconds, rounded half up; 128 bits hold the product
  // for any rate a recording may carry.
  std::uint64_t fRemainder = 0;
  std::uint64_t r = vyx::os::MulDiv(d % p.rate, kNsPerSecond, p.rate, &fRemainder);
  if (fRemainder >= p.rate / 2) ++r;

  std::uint64_t s = 0, ns = 0;
  if (t >= p.timestamp) {
    ns = p.nanoseconds + r;
    s = UnsignedBits(p.seconds) + q;
    // Rounding can bring r up to a full 1000000000, so the carry covers that case as well as an
    // ordinary sum past one second.
    if (ns > kNsPerSecond - 1) {
      s += 1;
      ns -= kNsPerSecond;
    }
  } else if (p.nanoseconds < r) {
    // Borrows a second when the fraction to subtract exceeds the reference's nanoseconds. With a
    // reference of 10 s and 100 ns, a stamp 56000000 ticks earlier at 112 MHz gives 9 s and
    // 500000100 ns.
    s = UnsignedBits(p.seconds) - q - 1;
    ns = p.nanoseconds + kNsPerSecond - r;
  } else {
    s = UnsignedBits(p.seconds) - q;
    ns = p.nanoseconds - r;
  }
  if (seconds != nullptr) *seconds = Wrap(s);
  if (nanoseconds != nullptr) *nanoseconds = ns;
  return noError;
}

std::int32_t RefTime::GetTimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t* timestamp) {
  if (timestamp == nullptr) return errorParameter;
  const Point p = Copy();
  // The borrow keeps the nanosecond difference non-negative, so only the seconds term can go
  // backwards. From 10.9 s to 11.1 s, borrow is 1, dns is 200000000 and the seconds term is 0,
  // which adds 22400000 ticks at 112 MHz.
  const std::uint64_t borrow = nanoseconds < p.nanoseconds ? 1 : 0;
  const std::uint64_t dns = nanoseconds + borrow * kNsPerSecond - p.nanoseconds;
  std::uint64_t mRemainder = 0;
  std::uint64_t ts = p.timestamp + vyx::os::MulDiv(dns, p.rate, kNsPerSecond, &mRemainder);
  if (mRemainder > kNsPerSecond / 2 - 1) ++ts;
  // For a time before the reference the seconds difference wraps, and the product and sum wrap
  // with it, so the result is still right modulo 2^64: one second earlier subtracts exactly one
  // rate.
  ts += (UnsignedBits(seconds) - borrow - UnsignedBits(p.seconds)) * p.rate;
  *timestamp = ts;
  return noError;
}

std::int32_t RefTime::GetIntervalSinceRefTimeSet(double* seconds) {
  if (seconds == nullptr) return errorParameter;
  const std::int64_t now = static_cast<std::int64_t>(m_clock.processMs() / 1000u);
  std::lock_guard<std::mutex> lock(m_lock);
  *seconds = static_cast<double>(now - m_setTime);
  return noError;
}

std::uint64_t RefTime::Rate() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_rate;
}

bool RefTime::SetRate(std::uint64_t ticksPerSecond) {
  if (ticksPerSecond == 0) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  // The reference point stays as it is; later conversions count from it at the new rate.
  m_rate = ticksPerSecond;
  return true;
}

std::int32_t RefTime::Source() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_source;
}

std::int64_t RefTime::ReferenceSeconds() { return Copy().seconds; }

std::uint64_t RefTime::TimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds) {
  std::uint64_t ts = 0;
  // The status can be dropped because a null output is the only failure, and ts is never null.
  GetTimestampFromTime(seconds, nanoseconds, &ts);
  return ts;
}

std::int64_t RefTime::SystemSeconds() {
  std::int64_t s = 0;
  std::uint32_t ns = 0;
  m_clock.systemTime(&s, &ns);
  return s;
}

std::int64_t RefTime::SystemTime100ns() {
  std::int64_t s = 0;
  std::uint32_t ns = 0;
  m_clock.systemTime(&s, &ns);
  // One second is 10000000 units, and nanoseconds below a full unit are cut off: 3 s and 250 ns
  // give 30000002.
  return s * 10000000 + static_cast<std::int64_t>(ns / 100u);
}

std::int64_t RefTime::WaitForNextSecond() {
  // Sleep to just before the boundary, then in short steps: a thread woken late by a busy
  // system would otherwise pair the second with a time stamp read well after it began.
  constexpr std::uint32_t kCloseNs = 2000000;
  constexpr std::uint32_t kStepNs = 50000;
  std::int64_t first = 0;
  std::uint32_t ns = 0;
  m_clock.systemTime(&first, &ns);
  // Sleeps until 2 ms before the boundary: at 300000000 ns into the second it sleeps 698000000 ns.
  // Within the last 2 ms it goes straight to the short steps.
  if (ns < kNsPerSecond - kCloseNs) m_clock.sleepNs(kNsPerSecond - kCloseNs - ns);
  std::int64_t now = first;
  m_clock.systemTime(&now, &ns);
  // The test is for a different second, not a later one, so a clock set back also ends the wait.
  // If the long sleep overran the boundary, the loop is skipped.
  while (now == first) {
    m_clock.sleepNs(kStepNs);
    m_clock.systemTime(&now, &ns);
  }
  return now;
}

}  // namespace VYX_API
