// The producer's pacing between groups: wide open for a live stream and fast playback, one
// group's duration for real-time playback, kept by polling a counter (a fake one here, so
// nothing depends on how fast the test runs).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/usb/Producer.h"
#include "api/usb/SubMillisecondTimedThrottle.h"
#include "api/usb/WideOpenThrottle.h"

namespace VYX_API::test {
namespace {

// A counter at 1 MHz that moves on `step` ticks at every read.
struct FakeCounter {
  std::int64_t ticks = 0;
  std::int64_t step = 100;
  int reads = 0;
  SubMillisecondTimedThrottle::Counter Counter() {
    return {[this] {
              ++reads;
              return ticks += step;
            },
            1000000,
            {}};  // no sleep: the wait spins
  }
};

TEST(Throttle, EachWaitReturnsAPeriodAfterThePreviousOne) {
  FakeCounter fake;
  SubMillisecondTimedThrottle throttle(0.001, fake.Counter());  // 1,000 ticks
  EXPECT_EQ(throttle.PeriodTicks(), 1000);
  EXPECT_EQ(fake.ticks, 100) << "the start is read at construction";
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(fake.ticks, 1100);
  // A caller that took longer than a period itself is not held again.
  fake.ticks += 5000;
  const int reads = fake.reads;
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(fake.reads, reads + 1);
  EXPECT_EQ(fake.ticks, 6200);
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(fake.ticks, 7200) << "a period after the previous return";
}

TEST(Throttle, CounterThatSleepsSleepsAllButTheSpinMarginOfTheWait) {
  FakeCounter fake;
  std::vector<std::int64_t> sleeps;
  SubMillisecondTimedThrottle::Counter counter = fake.Counter();
  counter.sleep = [&](std::int64_t ticks) {
    sleeps.push_back(ticks);
    fake.ticks += ticks;
  };
  SubMillisecondTimedThrottle throttle(0.001, counter);  // 1,000 ticks, 500 of them spun
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(sleeps, std::vector<std::int64_t>{400}) << "900 ticks to go at the first read";
  EXPECT_EQ(fake.ticks, 1100) << "still a whole period after the start";
  // Less than the margin to go: spinning only.
  fake.ticks += 750;
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(sleeps.size(), 1u);
  EXPECT_EQ(fake.ticks, 2150);
}

TEST(Throttle, PeriodUnderOneTickDoesNotWait) {
  FakeCounter fake;
  SubMillisecondTimedThrottle throttle(0.0000004, fake.Counter());  // 0.4 ticks
  EXPECT_EQ(throttle.PeriodTicks(), 0);
  const int reads = fake.reads;
  EXPECT_TRUE(throttle.Wait());
  EXPECT_EQ(fake.reads, reads) << "the counter is not even read";
}

TEST(Throttle, OnlyRealTimePlaybackIsPacedAtOneGroupsDuration) {
  struct Case {
    std::int32_t mode;
    bool realTime;
    bool paced;
  } cases[] = {{StreamingParameters::MODE_LIVE, false, false},
               {StreamingParameters::MODE_LIVE, true, false},
               {StreamingParameters::MODE_PLAYBACK, false, false},
               {StreamingParameters::MODE_PLAYBACK, true, true},
               {StreamingParameters::MODE_SIMULATION, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " real time " << c.realTime);
    StreamingParameters params;
    params.mode = c.mode;
    params.realTime = c.realTime;
    std::unique_ptr<IThrottle> throttle = Producer::CreateThrottle(params);
    auto* timed = dynamic_cast<SubMillisecondTimedThrottle*>(throttle.get());
    EXPECT_EQ(timed != nullptr, c.paced);
    EXPECT_EQ(dynamic_cast<WideOpenThrottle*>(throttle.get()) != nullptr, !c.paced);
    // 16 x 8,178 / 112,000,000 s = 1,168,285.71 ns, in whole ticks of the nanosecond clock.
    if (timed != nullptr) {
      EXPECT_EQ(timed->PeriodTicks(), 1168285);
    }
  }
}

}  // namespace
}  // namespace VYX_API::test
