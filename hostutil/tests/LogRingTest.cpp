/*
 * Checks the log's stateless helpers with small tables: writing a line into a ring buffer, reading
 * the ring back in time order, cutting a text at a line start, and printing the gap between two
 * line times. The ring bytes, write position and wrapped flag belong to the caller, who has append
 * update them and then hands them to readOut. Rings of 10 bytes keep the expected results easy to
 * follow by hand.
 */
#include "hostutil/LogInterval.h"
#include "hostutil/LogRing.h"

#include <gtest/gtest.h>
#include <string>

using VYX_API::LogInterval;
using VYX_API::LogRing;

namespace {

TEST(LogRing, AppendWrapsAndDrops) {
    const struct {
        std::int32_t writePos;
        const char* line;
        const char* ringAfter;  // 10 bytes, '.' untouched
        std::int32_t writePosAfter;
        bool wrappedAfter;
    } cases[] = {
        {0, "abc", "abc.......", 3, false},
        {8, "abcd", "cd......ab", 2, true},     // split across the end
        {6, "abcd", "......abcd", 0, true},     // ends exactly at the end
        {0, "abcdefghijk", "..........", 0, false},  // longer than the ring: dropped
        {15, "abc", "abc.......", 3, false},    // damaged position: restart at 0
        {-3, "abc", "abc.......", 3, false},
    };
    for (const auto& c : cases) {
        std::string ring(10, '.');
        std::int32_t w = c.writePos;
        bool wrapped = false;
        LogRing::append(ring.data(), 10, w, wrapped, c.line, static_cast<std::int32_t>(std::string(c.line).size()));
        EXPECT_EQ(ring, c.ringAfter) << c.line << " at " << c.writePos;
        EXPECT_EQ(w, c.writePosAfter) << c.line << " at " << c.writePos;
        EXPECT_EQ(wrapped, c.wrappedAfter) << c.line << " at " << c.writePos;
    }
}

TEST(LogRing, ReadOutIsOldestFirst) {
    const std::string ring = "cdXYZWVUab";
    char out[16];
    std::int32_t start = -1;
    EXPECT_EQ(LogRing::readOut(ring.data(), 10, 3, false, out, 100, start), 3);
    EXPECT_STREQ(out, "cdX");
    EXPECT_EQ(start, 0);
    // Once wrapped, the oldest byte is the one at the write position: reading runs from index 2 to
    // 9 and then takes 0 and 1.
    EXPECT_EQ(LogRing::readOut(ring.data(), 10, 2, true, out, 100, start), 10);
    EXPECT_STREQ(out, "XYZWVUabcd");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(LogRing::readOut(ring.data(), 10, 0, false, out, 100, start), 0);
    EXPECT_STREQ(out, "");
    // The limit of 4 counts text only; the terminator is a fifth byte.
    EXPECT_EQ(LogRing::readOut(ring.data(), 10, 2, true, out, 4, start), 4);  // bounded
    EXPECT_STREQ(out, "XYZW");
}

TEST(LogRing, CutMovesToTheNextLineStart) {
    std::string data(1500, 'x');
    EXPECT_EQ(LogRing::cutToLineStart(data.data(), 900, 999), 0);    // all fits
    data[600] = '\n';
    EXPECT_EQ(LogRing::cutToLineStart(data.data(), 1500, 999), 601);  // newline 99 bytes after the cut
    data[600] = 'x';
    data[800] = '\n';
    // The cut falls at 1500 - 999 = 501 and the search ends at 701, so the newline at 800 is not
    // reached.
    EXPECT_EQ(LogRing::cutToLineStart(data.data(), 1500, 999), 701);  // none within 200: 200 on
}

TEST(LogInterval, ThresholdsAndUnits) {
    const std::uint64_t t = 1800000000000000ull;  // a line time, us since 1970
    const struct {
        // Microseconds. The values sit on either side of each unit change; minutes begin at 120 s,
        // not at 60 s.
        std::uint64_t delta;
        const char* expected;
    } cases[] = {
        {0, "[  0.000ms]"},
        {999, "[  0.999ms]"},
        {1000, "[  1.000ms]"},
        {999999, "[999.999ms]"},
        {1000000, "[  1.000s ]"},
        {119999000, "[119.999s ]"},
        {120000000, "[  2.000m ]"},
        {3599940000ull, "[ 59.999m ]"},
        {3600000000ull, "[  1.000h ]"},
        {86396400000ull, "[ 23.999h ]"},
        {86400000000ull, "[  1.000d ]"},
        {31535913600000ull, "[364.999d ]"},
        {31536000000000ull, "[+interval]"},
    };
    char out[48];
    for (const auto& c : cases) {
        LogInterval::format(t, t - c.delta, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.delta;
    }
    LogInterval::format(t, 0, out, sizeof out);  // no line yet
    EXPECT_STREQ(out, "[+interval]");
    // The times are unsigned, yet a previous time later than the current one must give a small
    // negative gap, not a huge one.
    LogInterval::format(t, t + 1500, out, sizeof out);  // lines entered out of order
    EXPECT_STREQ(out, "[ -1.500ms]");
}

}  // namespace
