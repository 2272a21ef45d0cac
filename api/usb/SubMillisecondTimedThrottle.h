#pragma once
// The throttle of real-time playback: spaces the dispatched groups one period apart (one
// group's duration at the instrument's rate), so that a recording plays at the speed it
// was taken.  Periods well below a millisecond are kept by spinning on a fine counter
// instead of sleeping, which could not wake that precisely.  With a counter that can
// sleep, the wait sleeps up to a short margin before the end of the period and spins
// only that margin: a thread of real-time priority that spun whole periods would use
// up the system's real-time budget and be stopped for its remainder every second.
#include <cstdint>
#include <functional>

#include "api/usb/IThrottle.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SubMillisecondTimedThrottle : public IThrottle {
 public:
  // The counter polled: its ticks now, and its ticks per second.
  struct Counter {
    std::function<std::int64_t()> now;
    std::int64_t ticksPerSecond = 0;
    // Sleeps about this many ticks (never much longer); empty: the wait only spins.
    std::function<void(std::int64_t)> sleep;
  };
  // The platform's steady counter in nanoseconds, with a sleep.
  static Counter SteadyCounter();
  // The part of a period that is spun rather than slept.
  static constexpr double kSpinSeconds = 500e-6;

  // periodSeconds: the least time between two returns of Wait; a period shorter than one
  // tick of the counter does not throttle at all.
  explicit SubMillisecondTimedThrottle(double periodSeconds, Counter counter = SteadyCounter());

  // Returns once a period has passed since the previous Wait returned (since construction
  // for the first); at once when the period is under one tick.  Always true.
  bool Wait() override;
  std::int64_t PeriodTicks() const { return m_periodTicks; }

 private:
  Counter m_counter;
  std::int64_t m_periodTicks;
  std::int64_t m_spinTicks;
  std::int64_t m_last;
};

}  // namespace VYX_API
