// The cycle timer: a plausible calibrated clock, monotonic intervals with
// the read cost taken off (never a wrap for a short interval), and the
// cycles-to-microseconds conversion checked against the monotonic clock.
#include "sigcore/utils/DSPLTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using DSPL::DSPLTimer;

namespace {

TEST(DSPLTimer, ClockIsPlausibleAndTheSameForEveryTimer) {
    const DSPLTimer a;
    const DSPLTimer b;
    EXPECT_GT(a.GetClockFreqMHz(), 100.0);
    EXPECT_LT(a.GetClockFreqMHz(), 100000.0);
    EXPECT_EQ(a.GetClockFreqMHz(), b.GetClockFreqMHz());
}

TEST(DSPLTimer, ConversionIsCyclesOverMHzRoundedToFloat) {
    const DSPLTimer t;
    const double mhz = t.GetClockFreqMHz();
    for (std::uint64_t cycles : {0ull, 1ull, 3000ull, 123456789ull, 1ull << 40}) {
        EXPECT_EQ(t.ConvertTimeToUs(cycles), static_cast<float>(static_cast<double>(cycles) / mhz)) << cycles;
    }
    // One millisecond of cycles is 1000 us.
    EXPECT_NEAR(t.ConvertTimeToUs(static_cast<std::uint64_t>(mhz * 1000.0)), 1000.0f, 0.01f);
}

TEST(DSPLTimer, IntervalsGrowAndNeverWrap) {
    DSPLTimer t;
    const std::uint64_t start = t.StartTimer();
    EXPECT_GE(t.StartTimer(), start);
    const double minuteOfCycles = t.GetClockFreqMHz() * 60e6;
    std::uint64_t last = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t e = t.GetElapsedTimeInCycle();
        ASSERT_LT(static_cast<double>(e), minuteOfCycles) << "read " << i;
        ASSERT_GE(e, last) << "read " << i;
        last = e;
    }
    // Back-to-back start and read: the cost of the read is taken off, down to 0.
    for (int i = 0; i < 20000; ++i) {
        t.StartTimer();
        ASSERT_LT(static_cast<double>(t.GetElapsedTimeInCycle()), minuteOfCycles) << "pair " << i;
    }
}

// The timer's microseconds agree with the monotonic clock around the
// interval (generous bounds: the check is the unit, not the speed).
TEST(DSPLTimer, ElapsedMicrosecondsMatchTheMonotonicClock) {
    DSPLTimer t;
    const auto outerStart = std::chrono::steady_clock::now();
    t.StartTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const float us = t.GetElapsedTimeInUs();
    const double outerUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - outerStart).count();
    EXPECT_GE(us, 30000.0f * 0.97f);
    EXPECT_LE(us, outerUs * 1.03 + 50.0);

    // A copy carries the start value on.
    DSPLTimer copy(t);
    EXPECT_GE(copy.GetElapsedTimeInUs(), us);
    EXPECT_EQ(copy.GetClockFreqMHz(), t.GetClockFreqMHz());
}

}  // namespace
