/*
 * Checks the wall, steady, local and process clocks against the system's time and a short sleep,
 * with margins that allow for a slow machine.
 */
#include "platform/os/Clock.h"

#include "platform/os/ErrorText.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(Clock, WallAndLocalTime) {
    const std::uint64_t us = vyx::os::wallNowUs();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(us / 1000000u), static_cast<double>(now), 2.0);
    const std::uint64_t a = vyx::os::steadyNowNs(), b = vyx::os::steadyNowNs();
    EXPECT_LE(a, b);
    std::tm tm{};
    EXPECT_EQ(vyx::os::localTime(86400 * 365, tm), 0);
    // Second 31536000 is the start of 1 January 1971 in UTC; in zones west of it the local date is
    // still 31 December 1970, so tm_year is 70 there.
    EXPECT_EQ(tm.tm_year, 71 - (tm.tm_mon == 11 && tm.tm_mday == 31 ? 1 : 0));
    // The year of this count does not fit tm_year, so the conversion has to fail.
    EXPECT_NE(vyx::os::localTime(LLONG_MAX, tm), 0);
    EXPECT_EQ(vyx::os::errorText(ENOENT), "No such file or directory");
}

}  // namespace

namespace {

// The process clock counts wall time from the process's start.
TEST(Clock, ProcessElapsedCountsFromTheProcessStart) {
    const std::uint64_t before = vyx::os::processElapsedMs();
    EXPECT_LT(before, 24ull * 3600 * 1000) << "a test process is younger than a day";
    timespec pause{0, 30 * 1000000L};
    ::nanosleep(&pause, nullptr);
    const std::uint64_t after = vyx::os::processElapsedMs();
    EXPECT_GE(after, before + 30);
    // The upper bound also catches a wrong unit: 30 ms counted in microseconds would add at least
    // 30000.
    EXPECT_LT(after, before + 30000);
}

}  // namespace
