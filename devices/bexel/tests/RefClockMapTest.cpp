// The built-in LO1 reference-clock map: its listed pairs and the map built
// from them (form, bounds, key grid and digit mix, densities, gaps, the
// clocks and their counts, value changes, the series' own rows), the lookup
// with its ranges and tolerance, and the one clearing operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "devices/bexel/RefClockMap.h"

namespace VYXBexel_API {
namespace {

// Turns a frequency into a count of 0.25 MHz steps, so that the modulo and the gap arithmetic work
// on integers. 3401.75 gives 13607, and 13607 % 4 = 3 puts it in the .75 class.
int QuarterMHz(double mhz) { return static_cast<int>(std::lround(mhz * 4)); }

// The row list may name a VCO frequency twice while the map holds one entry per key, which is why
// 852 rows make 851 entries. The repeated key is 5250.0, and the clock of its earlier row,
// 102.667, is the one that both the map and the lookup must answer.
TEST(RefClockMap, BuiltFromTheListKeepingTheFirstOfARepeatedKey) {
    const auto rows = BuiltInRefClockRows();
    const RefClockMap& map = BuiltInRefClockMap();
    ASSERT_EQ(rows.size(), 852u);
    EXPECT_EQ(map.size(), 851u);
    int repeats = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Ascending order is a precondition for counting repeats: each row is compared only with
        // the one before it, so equal keys have to be adjacent to be noticed.
        ASSERT_LE(rows[i - 1].vcoMHz, rows[i].vcoMHz) << i;
        if (rows[i].vcoMHz == rows[i - 1].vcoMHz) {
            ++repeats;
            EXPECT_EQ(rows[i].vcoMHz, 5250.0);
            EXPECT_EQ(rows[i - 1].refFreqMHz, 102.667);
            EXPECT_EQ(rows[i].refFreqMHz, 70.0);
        }
    }
    EXPECT_EQ(repeats, 1);
    // Has to pass before at() is called, which throws on a missing key.
    ASSERT_TRUE(map.count(5250.0));
    EXPECT_EQ(map.at(5250.0).refFreqMHz, 102.667);
    const RefClockOverride* found = FindRefClockOverride(map, 5250.0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->refFreqMHz, 102.667);
}

TEST(RefClockMap, KeysOnTheGridWithinTheBounds) {
    const RefClockMap& map = BuiltInRefClockMap();
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.begin()->first, 3401.0);
    EXPECT_EQ(map.rbegin()->first, 6790.0);
    int digitClass[4] = {};
    int from3800To4200 = 0, from5200To5800 = 0;
    for (const auto& [key, value] : map) {
        // An off-grid key has to stop the test here, because QuarterMHz rounds: 3401.1 would
        // become 13604 and be counted as a whole MHz. Quarters are exact in binary, so the
        // equality needs no tolerance.
        ASSERT_EQ(key * 4, std::round(key * 4)) << key;
        ++digitClass[QuarterMHz(key) % 4];
        // The condition adds 1 when it holds and 0 otherwise; the ends are included.
        from3800To4200 += key >= 3800.0 && key <= 4200.0;
        from5200To5800 += key >= 5200.0 && key <= 5800.0;
    }
    // The four class counts add up to 851, the size of the map, so no key is left out.
    EXPECT_EQ(digitClass[0], 409);  // whole MHz
    EXPECT_EQ(digitClass[2], 173);  // .5
    EXPECT_EQ(digitClass[1], 142);  // .25
    EXPECT_EQ(digitClass[3], 127);  // .75
    EXPECT_EQ(from3800To4200, 196);
    EXPECT_EQ(from5200To5800, 231);
    // The densities do not hang on whether the ends count.
    for (const double end : {3800.0, 4200.0, 5200.0, 5800.0}) EXPECT_FALSE(map.count(end)) << end;
}

TEST(RefClockMap, GapsFromOneGridStepTo49MHz) {
    const RefClockMap& map = BuiltInRefClockMap();
    // Both start values lie outside the possible gaps, as the keys span only 3401 to 6790 MHz, so
    // the first pair of neighbours replaces them.
    int narrowest = 1 << 30, widest = 0;
    for (auto it = std::next(map.begin()); it != map.end(); ++it) {
        const int gap = QuarterMHz(it->first) - QuarterMHz(std::prev(it)->first);
        narrowest = std::min(narrowest, gap);
        widest = std::max(widest, gap);
    }
    // Gaps are in quarter steps: 1 is 0.25 MHz and 196 is 49 MHz. The lookup tolerance has to stay
    // far below the narrowest one, or a VCO could match two keys.
    EXPECT_EQ(narrowest, 1);
    EXPECT_EQ(widest, 49 * 4);
}

TEST(RefClockMap, ClocksCountsAndChanges) {
    // The counts add up to 851, one clock per entry. The clocks are map keys compared as exact
    // doubles, so 93.333 must be stored as that rounded value and not as 280 / 3.
    const std::map<double, int> want = {
        {70.0, 88},    {73.5, 67},    {77.0, 90},    {80.0, 50},    {80.5, 65},  {84.0, 29},  {88.0, 48},
        {92.0, 26},    {93.333, 48},  {96.0, 30},    {98.0, 19},    {102.667, 77}, {107.333, 29}, {112.0, 36},
        {117.6, 43},   {123.2, 79},   {128.8, 6},    {134.4, 11},   {140.0, 10},
    };
    std::map<double, int> have;
    int changes = 0;
    const RefClockMap& map = BuiltInRefClockMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        ++have[it->second.refFreqMHz];
        // The begin() check has to come first, since the first entry has no predecessor to step
        // back to. 851 entries give 850 neighbouring pairs, of which 709 change the clock.
        if (it != map.begin() && it->second.refFreqMHz != std::prev(it)->second.refFreqMHz) ++changes;
        EXPECT_EQ(it->second.rangeMHz, 0.0) << it->first;
        for (const std::int32_t r : it->second.reserved) EXPECT_EQ(r, 0) << it->first;
    }
    // Comparing whole maps also fails on a clock that is missing from the expected list, not just
    // on a wrong count.
    EXPECT_EQ(have, want);
    EXPECT_EQ(changes, 709);
}

TEST(RefClockMap, TheSeriesOwnFirstAndLastRows) {
    const std::vector<std::pair<double, double>> first = {
        {3401.0, 123.2}, {3401.75, 92.0}, {3402.25, 80.0},  {3405.25, 123.2}, {3405.5, 107.333}, {3416.5, 123.2},
        {3417.0, 70.0},  {3417.5, 123.2}, {3418.0, 77.0},   {3418.5, 93.333}, {3419.0, 102.667},
    };
    const std::vector<std::pair<double, double>> last = {
        {6763.0, 117.6}, {6773.0, 93.333}, {6774.0, 80.5}, {6778.0, 77.0},
        {6786.5, 80.5},  {6787.0, 112.0},  {6790.0, 70.0},
    };
    const RefClockMap& map = BuiltInRefClockMap();
    auto it = map.begin();
    for (const auto& [key, ref] : first) {
        ASSERT_NE(it, map.end());
        EXPECT_EQ(it->first, key);
        EXPECT_EQ(it->second.refFreqMHz, ref) << key;
        ++it;
    }
    // Starts seven entries before the end, the length of the list, so both advance together and
    // finish on the last key. The cast is there because std::prev takes a signed distance.
    auto back = std::prev(map.end(), static_cast<std::ptrdiff_t>(last.size()));
    for (const auto& [key, ref] : last) {
        EXPECT_EQ(back->first, key);
        EXPECT_EQ(back->second.refFreqMHz, ref) << key;
        ++back;
    }
}

TEST(RefClockMap, LookupMatchesOnlyTheKeyWithinTheTolerance) {
    const RefClockMap& map = BuiltInRefClockMap();
    // 3401.75 and 3402.25 are neighbours: the VCO between them matches neither.
    EXPECT_EQ(FindRefClockOverride(map, 3402.0), nullptr);
    // Frequencies are in MHz, so this is 2 Hz off the key and must miss, while the 0.5 Hz offsets
    // further down must hit. The tolerance therefore lies between the two, on both sides of a key.
    EXPECT_EQ(FindRefClockOverride(map, 3401.75 + 2e-6), nullptr);
    EXPECT_EQ(FindRefClockOverride(map, 3402.25 - 2e-6), nullptr);
    const RefClockOverride* justAbove = FindRefClockOverride(map, 3401.75 + 0.5e-6);
    const RefClockOverride* justBelow = FindRefClockOverride(map, 3402.25 - 0.5e-6);
    ASSERT_NE(justAbove, nullptr);
    ASSERT_NE(justBelow, nullptr);
    EXPECT_EQ(justAbove->refFreqMHz, 92.0);
    EXPECT_EQ(justBelow->refFreqMHz, 80.0);
    // Below the first key, and a halved LO1 of 13.602 GHz above the last one.
    EXPECT_EQ(FindRefClockOverride(map, 3400.0), nullptr);
    EXPECT_EQ(FindRefClockOverride(map, 6801.0), nullptr);
    ASSERT_NE(FindRefClockOverride(map, 6790.0), nullptr);
    EXPECT_EQ(FindRefClockOverride(map, 6790.0)->refFreqMHz, 70.0);
    // Every VCO between two neighbours, at least a grid step apart, matches neither.
    for (auto it = std::next(map.begin()); it != map.end(); ++it) {
        // With the narrowest gap of 0.25 MHz the midpoint is still 0.125 MHz from either key, far
        // outside the tolerance.
        const double between = (std::prev(it)->first + it->first) / 2;
        ASSERT_EQ(FindRefClockOverride(map, between), nullptr) << between;
    }
}

TEST(RefClockMap, LookupHonoursRanges) {
    RefClockMap working;
    EXPECT_EQ(FindRefClockOverride(working, 100.0), nullptr);
    // The fields are the clock, the range and the reserved values. A range of 0.5 around 100
    // covers 99.5 to 100.5 with both ends included; the next entry covers 101.75 to 102.25, so the
    // two do not overlap.
    working[100.0] = RefClockOverride{98.0, 0.5, {}};
    working[102.0] = RefClockOverride{112.0, 0.25, {}};
    struct Case {
        double vcoMHz;
        double refFreqMHz;  // 0: no match
    };
    const Case cases[] = {
        {99.5, 98.0},  {99.4, 0.0},  {100.5, 98.0}, {100.6, 0.0},
        {101.75, 112.0}, {101.7, 0.0}, {102.25, 112.0}, {102.3, 0.0},
    };
    for (const Case& c : cases) {
        const RefClockOverride* found = FindRefClockOverride(working, c.vcoMHz);
        // A missing match is turned into 0.0, which no entry uses as its clock, so hits and misses
        // share one comparison.
        EXPECT_EQ(found ? found->refFreqMHz : 0.0, c.refFreqMHz) << c.vcoMHz;
    }
}

// The parent sees only the exit code, so every condition is folded into one flag and reported as 0
// or 1. After the clearing, a new call for the map must return it empty and not build it again,
// while the row list keeps its 852 rows.
TEST(RefClockMap, ClearingEmptiesItForTheRestOfTheProcess) {
    // In a child process, so the other tests keep the built map.
    EXPECT_EXIT(
        {
            const std::size_t before = BuiltInRefClockMap().size();
            ClearBuiltInRefClockMap();
            const bool emptied = before == 851 && BuiltInRefClockMap().empty() &&
                                 FindRefClockOverride(BuiltInRefClockMap(), 3401.0) == nullptr &&
                                 BuiltInRefClockRows().size() == 852;
            std::exit(emptied ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace VYXBexel_API
