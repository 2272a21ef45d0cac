/*
 * Paces a caller by timing each period from the moment the previous wait ended. Wait sleeps
 * through the early part if it can, then polls the counter to the end. Nothing locks m_last, so
 * calls must not overlap.
 */
#include "api/usb/SubMillisecondTimedThrottle.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/os/Clock.h"

namespace VYX_API {

SubMillisecondTimedThrottle::Counter SubMillisecondTimedThrottle::SteadyCounter() {
  Counter c;
  c.now = [] { return static_cast<std::int64_t>(vyx::os::steadyNowNs()); };
  c.ticksPerSecond = 1000000000;
  c.sleep = [](std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); };
  return c;
}

// The other initialisers read m_counter, so it must stay the first member declared.
SubMillisecondTimedThrottle::SubMillisecondTimedThrottle(double periodSeconds, Counter counter)
    : m_counter(std::move(counter)),
      // The whole ticks of the period.
      m_periodTicks(static_cast<std::int64_t>(static_cast<double>(m_counter.ticksPerSecond) * periodSeconds)),
      m_spinTicks(static_cast<std::int64_t>(static_cast<double>(m_counter.ticksPerSecond) * kSpinSeconds)),
      m_last(m_counter.now()) {}

bool SubMillisecondTimedThrottle::Wait() {
  if (m_periodTicks <= 0) return true;
  std::int64_t now = m_counter.now();
  // With a 2 ms period and 0.3 ms already spent, 1,700,000 ns remain: 1,200,000 are slept, 500,000
  // spun.
  const std::int64_t remaining = m_periodTicks - (now - m_last);
  if (m_counter.sleep && remaining > m_spinTicks) {
    m_counter.sleep(remaining - m_spinTicks);
    now = m_counter.now();
  }
  while (now - m_last < m_periodTicks) now = m_counter.now();
  // Counting from the actual return means a late call is not made up by shorter waits afterwards.
  m_last = now;
  return true;
}

}  // namespace VYX_API
