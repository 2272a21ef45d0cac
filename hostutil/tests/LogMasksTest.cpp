/*
 * Pins the numeric values of the log and option masks and checks the table that maps a set and bit
 * number to a name. The table walk first validates each row, then uses two sets to find duplicates
 * and counts the rows per set. The spot checks afterwards rely on rows being grouped by set.
 */
#include "hostutil/LogBitTable.h"
#include "hostutil/LogMasks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace VYX_API {

namespace {

TEST(LogMasks, ConstantsAreOneBitEach) {
    EXPECT_EQ(LOG_TRACE, 0x4u);
    EXPECT_EQ(LOG_HW, 0x800u);
    EXPECT_EQ(LOG_VNA_DETAIL, 0x10000000u);
    EXPECT_EQ(LOG_MFCDAC, 1ull << 48);
    EXPECT_EQ(LOG_SLEEP, 0x8000000000000000ull);
    EXPECT_EQ(OPT_USE_LO_OVERRIDES, 0x4000000000000000ull);
    EXPECT_EQ(DISABLE_WRITE_REGISTER_OVERLAPPED, 1ull << 25);
    EXPECT_EQ(OPT_FX3_PROFILE, 1ull << 41);
    EXPECT_EQ(LOG_ERROR | LOG_MESSAGE | LOG_EVENT | LOG_CONNECTION | LOG_LOLOCK | LOG_FFS | LOG_RETRY,
              DEFAULT_LOG_MASK);
    EXPECT_EQ(OPT_LOG_DELTA_TIMESTAMPS, DEFAULT_OPTION_MASK);
    EXPECT_EQ(LOG_INFO_ALL, ~(LOG_ERROR | LOG_STRONGBOX));
}

TEST(LogMasks, StoredTableHasEveryNameOnce) {
    const LogBitName* rows = LogBitTable::rows();
    std::set<std::pair<int, int>> seen;
    std::set<std::string> names;
    int perSet[3] = {0, 0, 0};
    for (std::size_t i = 0; i < LogBitTable::kRowCount; ++i) {
        // ASSERT, not EXPECT, because set indexes perSet below and a bad value would write outside
        // the array.
        ASSERT_GE(rows[i].set, 0);
        ASSERT_LE(rows[i].set, 2);
        ASSERT_GE(rows[i].bit, 0);
        ASSERT_LE(rows[i].bit, 63);
        EXPECT_LE(std::strlen(rows[i].name), 39u);
        // insert reports false for a value already present. The same bit may recur in another set,
        // but a name may not recur at all.
        EXPECT_TRUE(seen.insert({rows[i].set, rows[i].bit}).second) << rows[i].name;
        EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
        ++perSet[rows[i].set];
    }
    // These counts fix the group borders used below: rows 0 to 49, 50 to 98 and 99 to 109, 110 in
    // total.
    EXPECT_EQ(perSet[0], 50);
    EXPECT_EQ(perSet[1], 49);
    EXPECT_EQ(perSet[2], 11);
    // Spot checks of the order and contents.
    EXPECT_STREQ(rows[0].name, "LOG_ERROR");
    EXPECT_STREQ(rows[49].name, "LOG_SLEEP");
    EXPECT_EQ(rows[49].bit, 63);
    EXPECT_STREQ(rows[50].name, "OPT_LOG_DELTA_TIMESTAMPS");
    EXPECT_STREQ(rows[98].name, "OPT_LO1REF_MANUAL_CTRL");
    EXPECT_STREQ(rows[99].name, "LOG_ACQUISITION");
    EXPECT_EQ(rows[99].bit, 24);
    EXPECT_STREQ(rows[109].name, "LOG_TIMING");
}

}  // namespace
}  // namespace VYX_API
