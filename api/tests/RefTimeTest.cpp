// The reference time: the conversions between time stamps and calendar time
// (rounding, borrows, far from the reference without overflow), setting the
// point through the manager (the wait for the next whole second on a fake
// clock, carried nanoseconds, the interval since it was set), and through the
// C interface on the emulated instrument: the point set at connect, the
// current time during a run against the system clock, and a time trigger
// marking the frame that holds its instant.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

#include "api/manager/RefTime.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/usb/FrameFooter.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

// A reference time on a hand-moved clock.
struct FakeClock {
  std::int64_t seconds = 5000;
  std::uint64_t ns = 0;
  std::uint64_t processMs = 0;
  RefTimeClock Clock() {
    RefTimeClock c;
    c.systemTime = [this](std::int64_t* s, std::uint32_t* n) {
      *s = seconds;
      *n = static_cast<std::uint32_t>(ns);
    };
    c.processMs = [this] { return processMs; };
    c.sleepNs = [this](std::uint64_t d) {
      ns += d;
      seconds += static_cast<std::int64_t>(ns / RefTime::kNsPerSecond);
      ns %= RefTime::kNsPerSecond;
      processMs += d / 1000000u;
    };
    return c;
  }
};

struct Conversion {
  std::uint64_t timestamp;
  std::int64_t seconds;
  std::uint64_t nanoseconds;
};

TEST(RefTime, ConvertsBothWaysRoundingHalvesUp) {
  FakeClock clock;
  RefTime ref(clock.Clock());
  ref.Set(1000, 250000000, 100000000, RefTime::SOURCE_USER);
  ASSERT_EQ(ref.Rate(), 112000000u);
  const Conversion cases[] = {
      {1155000000, 1009, 669642857},  // 9 s and 47,000,000 ticks after: 419,642,857.14 ns kept
      {72000000, 1000, 0},            // 28,000,000 ticks before: exactly a quarter second
      {71999999, 999, 999999991},     // one tick more: the borrow from the seconds
      {99999999, 1000, 249999991},    // 8.93 ns before taken as 9
      {100000000, 1000, 250000000},
      {184000000, 1001, 0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.timestamp);
    std::int64_t s = 0;
    std::uint64_t ns = 0;
    EXPECT_EQ(ref.GetTimeFromTimestamp(c.timestamp, &s, &ns), 0);
    EXPECT_EQ(s, c.seconds);
    EXPECT_EQ(ns, c.nanoseconds);
    std::uint64_t back = 0;
    EXPECT_EQ(ref.GetTimestampFromTime(c.seconds, c.nanoseconds, &back), 0);
    EXPECT_EQ(back, c.timestamp) << "and back";
  }
  // Outputs may be absent; the one output of the reverse conversion may not.
  EXPECT_EQ(ref.GetTimeFromTimestamp(5, nullptr, nullptr), 0);
  EXPECT_EQ(ref.GetTimestampFromTime(1, 2, nullptr), errorParameter);
}

TEST(RefTime, FarTimeStampsConvertWithoutOverflow) {
  struct Reference {
    std::int64_t seconds;
    std::uint64_t nanoseconds;
    std::uint64_t timestamp;
  };
  const Reference references[] = {
      {1000, 250000000, std::uint64_t{1} << 40},
      {std::numeric_limits<std::int64_t>::max() - 1, 999999999, std::uint64_t{1} << 63},
      {std::numeric_limits<std::int64_t>::min() + 1, 0, 3},
  };
  const std::uint64_t stamps[] = {0, 1, std::uint64_t{1} << 62, std::numeric_limits<std::uint64_t>::max() - 1,
                                  std::numeric_limits<std::uint64_t>::max()};
  for (const Reference& r : references) {
    FakeClock clock;
    RefTime ref(clock.Clock());
    ref.Set(r.seconds, r.nanoseconds, r.timestamp, RefTime::SOURCE_GNSS);
    for (std::uint64_t t : stamps) {
      SCOPED_TRACE(t);
      std::int64_t s = 0;
      std::uint64_t ns = 0;
      ref.GetTimeFromTimestamp(t, &s, &ns);
      EXPECT_LT(ns, RefTime::kNsPerSecond);
      // A tick (8.9 ns) is longer than the nanosecond the time is rounded to: back exactly.
      std::uint64_t back = 0;
      ref.GetTimestampFromTime(s, ns, &back);
      EXPECT_EQ(back, t);
    }
  }
}

TEST(RefTime, ARateOfZeroIsNeverStored) {
  FakeClock clock;
  RefTime ref(clock.Clock());
  EXPECT_FALSE(ref.SetRate(0));
  EXPECT_EQ(ref.Rate(), 112000000u);
  EXPECT_TRUE(ref.SetRate(100000000));
  EXPECT_EQ(ref.Rate(), 100000000u);
  ref.Set(10, 0, 0, RefTime::SOURCE_USER);
  std::int64_t s = 0;
  ref.GetTimeFromTimestamp(250000000, &s, nullptr);
  EXPECT_EQ(s, 12);
}

TEST(RefTime, TheClearedPointAndTheProducersView) {
  FakeClock clock;
  RefTime ref(clock.Clock());
  std::int64_t s = 0;
  std::uint64_t ns = 0, ts = 0;
  ref.GetReferenceTime(&s, &ns, &ts);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(ns, 1u);
  EXPECT_EQ(ts, 1u);
  EXPECT_EQ(ref.Source(), RefTime::SOURCE_NONE);
  ref.Set(2000, 0, 500, RefTime::SOURCE_SYSTEM);
  ITimeReference& view = ref;
  EXPECT_EQ(view.ReferenceSeconds(), 2000);
  EXPECT_EQ(view.TimestampFromTime(2001, 500000000), 500u + 168000000u);
}

TEST(RefTime, IntervalSinceSetCountsWholeProcessSeconds) {
  FakeClock clock;
  clock.processMs = 10700;  // set at process second 10
  RefTime ref(clock.Clock());
  ref.Set(1, 0, 0, RefTime::SOURCE_USER);
  double interval = -1.0;
  const struct {
    std::uint64_t ms;
    double seconds;
  } steps[] = {{10700, 0.0}, {10999, 0.0}, {11000, 1.0}, {12999, 2.0}, {13000, 3.0}};
  for (const auto& step : steps) {
    clock.processMs = step.ms;
    ASSERT_EQ(ref.GetIntervalSinceRefTimeSet(&interval), 0);
    EXPECT_EQ(interval, step.seconds) << step.ms;
  }
  EXPECT_EQ(ref.GetIntervalSinceRefTimeSet(nullptr), errorParameter);
}

TEST(RefTime, WaitForNextSecondSleepsToTheBoundary) {
  FakeClock clock;
  clock.ns = 300000000;
  std::vector<std::uint64_t> sleeps;
  RefTimeClock c = clock.Clock();
  auto sleep = c.sleepNs;
  c.sleepNs = [&](std::uint64_t d) {
    sleeps.push_back(d);
    sleep(d);
  };
  RefTime ref(c);
  EXPECT_EQ(ref.WaitForNextSecond(), 5001);
  ASSERT_FALSE(sleeps.empty());
  EXPECT_EQ(sleeps.front(), 698000000u) << "to just before the boundary";
  std::uint64_t total = 0;
  for (std::uint64_t d : sleeps) total += d;
  EXPECT_EQ(total, 700000000u) << "then in short steps to it, no busy wait";
  EXPECT_EQ(clock.seconds, 5001);
  EXPECT_EQ(clock.ns, 0u);
}

// ------------------------------------------------------------ through the manager

class ManagerRefTime : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetSimMode(), noError); }
  cDataManager& Manager() { return *cDataManager::Current(); }
  ManagerTestBench bench;
};

TEST_F(ManagerRefTime, SetReferenceTimeCarriesNanosecondsAndKeepsTheSource) {
  ASSERT_EQ(Manager().SetReferenceTime(100, 3250000000u, 7, RefTime::SOURCE_USER), noError);
  std::int64_t s = 0;
  std::uint64_t ns = 0, ts = 0;
  ASSERT_EQ(REFTIME_GetReferenceTime(&s, &ns, &ts), noError);
  EXPECT_EQ(s, 103);
  EXPECT_EQ(ns, 250000000u);
  EXPECT_EQ(ts, 7u);
  int source = 0;
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, RefTime::SOURCE_USER);
}

TEST_F(ManagerRefTime, SecondsZeroWaitForTheNextWholeSecondOfTheSystemClock) {
  bench.clock->AdvanceUs(2400000);  // fake calendar time: epoch + 2.4 s
  ASSERT_EQ(REFTIME_SetReferenceTime(0, 0, 0), noError);
  std::int64_t s = 0;
  std::uint64_t ns = 1, ts = 0;
  ASSERT_EQ(REFTIME_GetReferenceTime(&s, &ns, &ts), noError);
  EXPECT_EQ(s, FakeDeviceLayerFactory::kFakeEpochSeconds + 3);
  EXPECT_EQ(ns, 0u);
  EXPECT_GE(bench.clock->NowUs(), 3000000u) << "slept to the boundary";
  EXPECT_LT(bench.clock->NowUs(), 3001000u);
  // In simulation the current time stamp is rate x process milliseconds.
  EXPECT_EQ(ts, 112000000u * 3u);
  int source = 0;
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, RefTime::SOURCE_SYSTEM) << "seconds 0 make the system clock the source";

  // Seconds 0 with nanoseconds given take the current second without waiting.
  bench.clock->AdvanceUs(500000);
  ASSERT_EQ(REFTIME_SetReferenceTime(0, 25, 9), noError);
  ASSERT_EQ(REFTIME_GetReferenceTime(&s, &ns, &ts), noError);
  EXPECT_EQ(s, FakeDeviceLayerFactory::kFakeEpochSeconds + 3);
  EXPECT_EQ(ns, 25u);
  EXPECT_EQ(ts, 9u);
  EXPECT_EQ(bench.clock->NowUs(), 3500000u);

  double interval = -1;
  bench.clock->AdvanceUs(1600000);
  ASSERT_EQ(REFTIME_GetIntervalSinceRefTimeSet(&interval), noError);
  EXPECT_EQ(interval, 2.0) << "set at process second 3, now 5.1";
}

TEST_F(ManagerRefTime, RateAndNullOutputs) {
  std::uint64_t rate = 0;
  ASSERT_EQ(REFTIME_GetTimestampRate(&rate), noError);
  EXPECT_EQ(rate, 112000000u);
  EXPECT_EQ(REFTIME_GetTimestampRate(nullptr), errorParameter);
  EXPECT_EQ(REFTIME_GetReferenceTimeSource(nullptr), errorParameter);
  EXPECT_EQ(REFTIME_GetIntervalSinceRefTimeSet(nullptr), errorParameter);
  EXPECT_EQ(REFTIME_GetTimestampFromTime(1, 1, nullptr), errorParameter);
  EXPECT_EQ(REFTIME_GetReferenceTime(nullptr, nullptr, nullptr), noError);
  EXPECT_EQ(REFTIME_GetCurrentTime(nullptr, nullptr, nullptr), noError);
  EXPECT_EQ(REFTIME_GetTimeFromTimestamp(7, nullptr, nullptr), noError);
}

TEST(RefTimeExports, NeedAConnectedManager) {
  ManagerTestBench bench;
  std::int64_t s = 0;
  std::uint64_t ns = 0, ts = 0;
  double interval = 0;
  int source = 0;
  EXPECT_EQ(REFTIME_GetReferenceTimeSource(&source), errorNotConnected);
  EXPECT_EQ(REFTIME_SetReferenceTime(1, 2, 3), errorNotConnected);
  EXPECT_EQ(REFTIME_GetReferenceTime(&s, &ns, &ts), errorNotConnected);
  EXPECT_EQ(REFTIME_GetTimestampRate(&ts), errorNotConnected);
  EXPECT_EQ(REFTIME_GetCurrentTime(&s, &ns, &ts), errorNotConnected);
  EXPECT_EQ(REFTIME_GetTimeFromTimestamp(1, &s, &ns), errorNotConnected);
  EXPECT_EQ(REFTIME_GetTimestampFromTime(1, 2, &ts), errorNotConnected);
  EXPECT_EQ(REFTIME_GetIntervalSinceRefTimeSet(&interval), errorNotConnected);
}

// ------------------------------------------------------------ on the emulated instrument

// The manager connected to the emulated instrument: on busClock with the system's
// calendar, or (busClock null) on the bench's manual clock and fake calendar, where time
// moves only with the host's waits and a run's frames come as fast as the host takes them.
class RefTimeOnInstrument : public ::testing::Test {
 protected:
  explicit RefTimeOnInstrument(std::shared_ptr<EmulatorClock> busClock) : bench("bexel:B0000001", busClock) {
    if (busClock) bench.factory->referenceClock = RefTimeClock::System();
  }
  void SetUp() override { ASSERT_EQ(DEVICE_Connect(0), noError); }
  void TearDown() override { DEVICE_Disconnect(); }
  cDataManager& Manager() { return *cDataManager::Current(); }
  RecordingConsumer& IQ() { return *bench.factory->consumers[DeviceLayerFactory::CONSUMER_IQ]; }

  ManagerTestBench bench;
};

// Real time, for what must follow the system clock.
class LiveRefTime : public RefTimeOnInstrument {
 protected:
  LiveRefTime() : RefTimeOnInstrument(std::make_shared<SystemClock>()) {}
  static double WallSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
};

// The manual clock: the outcome does not depend on how fast the threads run.
class ManualRefTime : public RefTimeOnInstrument {
 protected:
  ManualRefTime() : RefTimeOnInstrument(nullptr) {}
  // Real time a slow host (a sanitizer build on a loaded machine) may need to take the
  // frames of a few seconds of the instrument's time.
  static constexpr int kFramesWaitMs = 120000;
};

TEST_F(LiveRefTime, ConnectSetsThePointFromTheSystemClockAndARunFollowsIt) {
  int source = 0;
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, RefTime::SOURCE_SYSTEM);
  std::int64_t s = 0;
  std::uint64_t ns = 1, ts = 0;
  ASSERT_EQ(REFTIME_GetReferenceTime(&s, &ns, &ts), noError);
  EXPECT_EQ(ns, 0u) << "a whole second";
  EXPECT_NEAR(static_cast<double>(s), WallSeconds(), 2.0);

  // The point pairs the second with the time stamp read just after it began; how late that
  // read came is the reference's own error, seen through the instrument's time-stamp
  // register while no frames flow.
  // Each reading is known only to within half the time the call took (the thread can be
  // taken off the processor anywhere inside it): that uncertainty is kept beside it.
  double uncertainty = 0.0;
  const auto offsetFromWall = [&](std::uint64_t* stamp) {
    const double before = WallSeconds();
    EXPECT_EQ(REFTIME_GetCurrentTime(&s, &ns, stamp), noError);
    const double after = WallSeconds();
    uncertainty = (after - before) / 2;
    return static_cast<double>(s) + static_cast<double>(ns) * 1e-9 - (before + after) / 2;
  };
  double idle = -1e9, idleUncertainty = 0.0;
  for (int i = 0; i < 5; ++i) {
    const double offset = offsetFromWall(&ts);
    if (offset > idle) idle = offset, idleUncertainty = uncertainty;
  }
  EXPECT_LT(std::fabs(idle), 0.1);

  // While frames flow the current time is the newest frame's: it follows the system clock,
  // never ahead of it (a frame is sent only once its samples are taken), behind it by the
  // transfer and by how fast this host takes the frames in (slow under a sanitizer).
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([&] { return IQ().Count() >= 1000; }));
  double best = -1e9, bestUncertainty = 0.0;
  for (int i = 0; i < 5; ++i) {
    const double offset = offsetFromWall(&ts);
    if (offset > best) best = offset, bestUncertainty = uncertainty;
    std::uint64_t back = 0;
    ASSERT_EQ(REFTIME_GetTimestampFromTime(s, ns, &back), noError);
    EXPECT_EQ(back, ts);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(best - idle, 0.010 + idleUncertainty + bestUncertainty) << "never ahead of the instrument's clock";
  EXPECT_GT(best - idle, -2.0) << "the newest frame's time, not a stale or cleared point";
  ASSERT_EQ(DEVICE_Stop(), noError);
}

TEST_F(ManualRefTime, TimeTriggerMarksTheFrameHoldingItsInstant) {
  cDataManager& m = Manager();
  ASSERT_EQ(m.SetTriggerMode(1), noError);
  ASSERT_EQ(m.SetTriggerSource(cDataManager::TRIGGER_SOURCE_TIME), noError);
  std::int64_t s = 0;
  std::uint64_t ns = 0;
  ASSERT_EQ(REFTIME_GetCurrentTime(&s, &ns, nullptr), noError);
  s += 2;
  ASSERT_EQ(m.SetTriggerTime(s, ns, 0), noError);
  std::uint64_t expected = 0;
  ASSERT_EQ(REFTIME_GetTimestampFromTime(s, ns, &expected), noError);

  ASSERT_EQ(DEVICE_Run(), noError);
  const auto marked = [&](FrameFooter* out) {
    for (const FrameFooter& f : IQ().Footers()) {
      if ((f.status & FrameFooter::STATUS_TRIGGER) != 0) {
        *out = f;
        return true;
      }
    }
    return false;
  };
  FrameFooter f{};
  ASSERT_TRUE(Eventually([&] { return marked(&f); }, kFramesWaitMs)) << "the trigger instant passed";
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_LE(f.timeStamp, expected);
  EXPECT_LT(expected, f.timeStamp + FrameFooter::SAMPLES_PER_FRAME);
  EXPECT_EQ(f.triggerIndex, expected - f.timeStamp);
}

TEST_F(ManualRefTime, TriggerTimeOfSecondsZeroStartsAtTheCurrentWholeSecond) {
  cDataManager& m = Manager();
  std::int64_t now = 0;
  ASSERT_EQ(REFTIME_GetCurrentTime(&now, nullptr, nullptr), noError);
  ASSERT_EQ(m.SetTriggerTime(0, 123456, 1000000), noError);
  std::int64_t s = 0;
  std::uint64_t ns = 1, repeat = 0;
  ASSERT_EQ(m.GetTriggerTime(&s, &ns, &repeat), noError);
  EXPECT_GE(s, now);
  EXPECT_LE(s, now + 1);
  EXPECT_EQ(ns, 0u);
  EXPECT_EQ(repeat, 1000000u);
}

}  // namespace
}  // namespace VYX_API::test
