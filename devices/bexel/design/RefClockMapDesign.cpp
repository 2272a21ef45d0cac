// Design program of the stored built-in LO1 reference-clock map of the
// Bexel/Cazmir series (devices/bexel/RefClockMapData.inc).
//
//   RefClockMapDesign FILE           writes the list as C++ source to FILE
//   RefClockMapDesign --check FILE   designs it again and compares it with
//                                    FILE (exit status 1 on a difference)
//
// The list holds 852 (VCO frequency, reference clock) pairs in MHz, the key
// 5,250 MHz twice (102.667, then 70.0; the map keeps the first), so the map
// has 851 entries.  Its first eleven and last seven rows and the first
// 5,250 MHz row are the series' own and are taken as they are.  The rows in
// between are derived, not measured: they give the table the series' form,
// and each value is the one the general reference-clock search would pick
// for that VCO frequency where the form leaves the choice open.
//
// Keys.  All keys lie on the 0.25 MHz grid strictly between the regions'
// bounds 3,419 | 3,800 | 4,200 | 5,200 | 5,800 | 6,763 MHz (the bounds
// themselves are never keys, so "from 3.8 to 4.2 GHz" counts the same
// whether or not it includes its ends).  The regions hold 66, 196, 173, 230
// (plus 5,250) and 167 derived keys: 196 keys between 3.8 and 4.2 GHz and
// 231 between 5.2 and 5.8 GHz, the rest spread in proportion to the
// regions' widths.  Of the 851 keys 409 are whole MHz, 173 end in .5, 142
// in .25 and 127 in .75; each digit class is shared among the regions in
// proportion to their key counts (cumulative rounding, the whole numbers
// taking what is left), and each region draws its keys of a class
// uniformly, without repetition, from the grid points of that class.  The
// widest gap, 49 MHz, lies between 6,201 and 6,250 MHz (both keys, nothing
// drawn between them); a drawing whose other gaps exceed 49 MHz is refused
// and the next seed tried.  The narrowest gap is one grid step.
//
// Values.  The 19 reference clocks are used 88, 67, 90, 50, 65, 29, 48, 26,
// 48, 30, 19, 77, 29, 36, 43, 79, 6, 11 and 10 times (70.0 ... 140.0 MHz
// ascending) and the value changes at 709 of the 850 steps between
// neighbouring entries.  The keys are visited in ascending order; a
// derived key may take a clock whose count is not used up yet, and among
// those:
//   1. when fewer equal neighbours were made than the 141 the table needs
//      by now (their share of the steps visited, less one and a slack), the
//      previous value again;
//   2. when a clock lies behind its share of the derived keys visited by
//      the count slack or more, the clock most behind;
//   3. otherwise the clock the general search picks for this VCO frequency
//      with a centre frequency at the spur-check ceiling (2.2 GHz), so that
//      the choice depends on the VCO frequency alone: the first
//      integer-multiple candidate whose half divides it, else the first
//      preferred, else the first secondary fractional candidate that is no
//      bad fraction and lies far enough from an integer multiple;
//   4. when the search picks none of them, the clock most behind.
// When the equal neighbours made reach their share, the previous value is
// not offered (unless it is all that is left).  So the counts win over the
// search, and the counts per clock come out exactly.  The slacks and seeds
// are tried in a fixed order (the largest count slack first, so that the
// search decides as many values as it can) until the equal neighbours come
// out exactly as well.  Everything is integer arithmetic on quarter-MHz keys or exact
// comparisons, and the random draws come from a fixed-seed splitmix64, so
// every run writes the same text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/bexel/RefClockSearch.h"
#include "platform/os/WideMath.h"
#include "sigcore/dsp/design/DesignProgram.h"

namespace {

using VYXBexel_API::RefClockSearch;

struct Clock {
    const char* text;  // as stored, MHz
    double hz;         // as the search gives it
    int count;         // entries of the map that use it
};

constexpr std::array<Clock, 19> kClocks = {{
    {"70.0", 70e6, 88},        {"73.5", 73.5e6, 67},      {"77.0", 77e6, 90},    {"80.0", 80e6, 50},
    {"80.5", 80.5e6, 65},      {"84.0", 84e6, 29},        {"88.0", 88e6, 48},    {"92.0", 92e6, 26},
    {"93.333", 280e6 / 3, 48}, {"96.0", 96e6, 30},        {"98.0", 98e6, 19},    {"102.667", 308e6 / 3, 77},
    {"107.333", 322e6 / 3, 29}, {"112.0", 112e6, 36},     {"117.6", 117.6e6, 43}, {"123.2", 123.2e6, 79},
    {"128.8", 128.8e6, 6},     {"134.4", 134.4e6, 11},    {"140.0", 140e6, 10},
}};

int ClockIndex(double hz) {
    for (std::size_t i = 0; i < kClocks.size(); ++i) {
        if (std::fabs(kClocks[i].hz - hz) < 1.0) return static_cast<int>(i);
    }
    return -1;
}

int ClockIndex(const char* text) {
    for (std::size_t i = 0; i < kClocks.size(); ++i) {
        if (std::strcmp(kClocks[i].text, text) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Keys in quarter MHz.
constexpr int Q(double mhz) { return static_cast<int>(mhz * 4); }

struct FixedRow {
    int key;
    const char* clock;
};

constexpr std::array<FixedRow, 11> kFirstRows = {{
    {Q(3401.0), "123.2"}, {Q(3401.75), "92.0"}, {Q(3402.25), "80.0"}, {Q(3405.25), "123.2"},
    {Q(3405.5), "107.333"}, {Q(3416.5), "123.2"}, {Q(3417.0), "70.0"}, {Q(3417.5), "123.2"},
    {Q(3418.0), "77.0"}, {Q(3418.5), "93.333"}, {Q(3419.0), "102.667"},
}};
constexpr std::array<FixedRow, 7> kLastRows = {{
    {Q(6763.0), "117.6"}, {Q(6773.0), "93.333"}, {Q(6774.0), "80.5"}, {Q(6778.0), "77.0"},
    {Q(6786.5), "80.5"}, {Q(6787.0), "112.0"}, {Q(6790.0), "70.0"},
}};
constexpr FixedRow kRepeatedKeyFirst = {Q(5250.0), "102.667"};
constexpr FixedRow kRepeatedKeySecond = {Q(5250.0), "70.0"};

struct Region {
    int lo, hi;  // exclusive bounds
    int keys;    // derived keys inside
};
constexpr std::array<Region, 5> kRegions = {{
    {Q(3419.0), Q(3800.0), 66},
    {Q(3800.0), Q(4200.0), 196},
    {Q(4200.0), Q(5200.0), 173},
    {Q(5200.0), Q(5800.0), 230},
    {Q(5800.0), Q(6763.0), 167},
}};
constexpr int kWideGapLo = Q(6201.0), kWideGapHi = Q(6250.0);  // the 49 MHz gap, in the last region
constexpr int kMaxGap = Q(49.0);

// Keys of the whole map per digit class (quarter MHz modulo 4: .0, .25, .5, .75).
constexpr std::array<int, 4> kDigitClassKeys = {409, 142, 173, 127};

constexpr int kMapEntries = 851;
constexpr int kEqualSteps = 850 - 709;

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) {
        return static_cast<std::size_t>(vyx::os::MulWide(Next(), n).hi);
    }

private:
    std::uint64_t m_state;
};

std::vector<FixedRow> FixedRows() {
    std::vector<FixedRow> rows(kFirstRows.begin(), kFirstRows.end());
    rows.push_back(kRepeatedKeyFirst);
    rows.insert(rows.end(), kLastRows.begin(), kLastRows.end());
    return rows;
}

int DigitClass(int key) { return key % 4; }

// The keys of the map, ascending; empty when this seed's drawing has a gap
// wider than the widest.
std::vector<int> DrawKeys(std::uint64_t seed) {
    SplitMix64 rng(seed);
    std::vector<int> keys;
    std::array<int, 4> left = kDigitClassKeys;
    for (const FixedRow& row : FixedRows()) {
        keys.push_back(row.key);
        --left[DigitClass(row.key)];
    }
    keys.push_back(kWideGapLo);
    keys.push_back(kWideGapHi);
    left[0] -= 2;

    int derived = 0;
    for (const Region& r : kRegions) derived += r.keys;
    std::array<int, 4> classTotal = left;
    std::array<int, 4> classDone = {};
    int keysDone = 0;
    for (const Region& r : kRegions) {
        keysDone += r.keys;
        std::array<int, 4> take = {};
        int fractional = 0;
        for (int c = 1; c < 4; ++c) {
            const int upTo = static_cast<int>(
                (static_cast<long long>(classTotal[c]) * keysDone * 2 + derived) / (2LL * derived));
            take[c] = upTo - classDone[c];
            classDone[c] = upTo;
            fractional += take[c];
        }
        take[0] = r.keys - fractional;
        classDone[0] += take[0];
        if (r.lo < kWideGapLo && kWideGapHi < r.hi) take[0] -= 2;
        for (int c = 0; c < 4; ++c) {
            std::vector<int> pool;
            for (int key = r.lo + 1; key < r.hi; ++key) {
                if (DigitClass(key) != c || key == kRepeatedKeyFirst.key) continue;
                if (key >= kWideGapLo && key <= kWideGapHi) continue;
                pool.push_back(key);
            }
            if (take[c] < 0 || static_cast<std::size_t>(take[c]) > pool.size()) return {};
            for (int n = 0; n < take[c]; ++n) {  // partial Fisher-Yates
                std::swap(pool[n], pool[n + rng.Below(pool.size() - n)]);
                keys.push_back(pool[n]);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i] - keys[i - 1] > kMaxGap) return {};
    }
    return keys;
}

struct Assignment {
    std::vector<int> clock;  // index into kClocks per key
    int bySearch = 0;        // derived keys whose clock the search picked
};

std::optional<Assignment> AssignClocks(const std::vector<int>& keys, int countSlack, int equalSlack) {
    const std::size_t n = keys.size();
    std::vector<int> fixedClock(n, -1);
    std::array<int, kClocks.size()> left;
    for (std::size_t c = 0; c < kClocks.size(); ++c) left[c] = kClocks[c].count;
    for (const FixedRow& row : FixedRows()) {
        const auto at = std::lower_bound(keys.begin(), keys.end(), row.key) - keys.begin();
        fixedClock[at] = ClockIndex(row.clock);
        --left[fixedClock[at]];
    }
    int derived = 0, decidableSteps = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (fixedClock[i] < 0) ++derived;
        if (i > 0 && (fixedClock[i] < 0 || fixedClock[i - 1] < 0)) ++decidableSteps;
    }
    // A clock's share of the derived keys is derivedUses / derived.
    const std::array<int, kClocks.size()> derivedUses = left;

    const RefClockSearch search;
    const double cfHz = search.GetLimits().spurCheckCeilingHz;
    Assignment out;
    out.clock.assign(n, -1);
    int equal = 0, decided = 0, derivedLeft = derived;
    for (std::size_t i = 0; i < n; ++i) {
        if (fixedClock[i] >= 0) {
            out.clock[i] = fixedClock[i];
            if (i > 0 && fixedClock[i - 1] >= 0 && fixedClock[i] == fixedClock[i - 1]) return std::nullopt;
            continue;
        }
        const int prev = out.clock[i - 1];
        const int next = i + 1 < n ? fixedClock[i + 1] : -1;
        // Equal neighbours due after this step: kEqualSteps * (decided + 1) / decidableSteps.
        const long long dueScaled = static_cast<long long>(kEqualSteps) * (decided + 1);
        const bool repeatDue = dueScaled >= static_cast<long long>(equal + 1 + equalSlack) * decidableSteps &&
                               left[prev] > 0;
        const bool repeatBarred = static_cast<long long>(equal) * decidableSteps >= dueScaled;

        std::array<bool, kClocks.size()> offered;
        int offeredCount = 0;
        for (std::size_t c = 0; c < kClocks.size(); ++c) {
            offered[c] = left[c] > 0 && !(repeatBarred && (static_cast<int>(c) == prev || static_cast<int>(c) == next));
            offeredCount += offered[c];
        }
        if (offeredCount == 0) {
            for (std::size_t c = 0; c < kClocks.size(); ++c) offered[c] = left[c] > 0;
        }
        // How far each clock lags its share, in units of 1 / derived.
        int mostBehind = -1;
        long long behindBy = 0;
        for (std::size_t c = 0; c < kClocks.size(); ++c) {
            const long long behind = static_cast<long long>(left[c]) * derived -
                                     static_cast<long long>(derivedLeft) * derivedUses[c];
            if (offered[c] && (mostBehind < 0 || behind > behindBy)) {
                mostBehind = static_cast<int>(c);
                behindBy = behind;
            }
        }

        int chosen;
        if (repeatDue) {
            chosen = prev;
        } else if (behindBy >= static_cast<long long>(countSlack) * derived) {
            chosen = mostBehind;
        } else {
            const auto picked = search.Find(keys[i] * 0.25e6, cfHz, nullptr, [&](double hz) {
                const int c = ClockIndex(hz);
                return c >= 0 && offered[c];
            });
            chosen = picked ? ClockIndex(*picked) : mostBehind;
            out.bySearch += picked.has_value();
        }
        out.clock[i] = chosen;
        --left[chosen];
        --derivedLeft;
        ++decided;
        equal += chosen == prev;
        if (next >= 0) {
            ++decided;
            equal += chosen == next;
        }
    }
    if (equal != kEqualSteps) return std::nullopt;
    return out;
}

std::string KeyText(int key) {
    static const char* const kFractions[4] = {".0", ".25", ".5", ".75"};
    return std::to_string(key / 4) + kFractions[key % 4];
}

std::string Design() {
    // Larger count slacks leave more values to the search: the largest that
    // works wins, then the first seed, then the smallest equal-neighbour slack.
    constexpr std::array<int, 10> kCountSlacks = {40, 35, 30, 25, 20, 15, 10, 5, 3, 2};
    constexpr std::array<int, 4> kEqualSlacks = {0, 1, 2, 3};
    constexpr std::uint64_t kSeeds = 100;
    std::vector<std::vector<int>> drawn(kSeeds + 1);
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) drawn[seed] = DrawKeys(seed);
    for (const int countSlack : kCountSlacks) {
        for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
            const std::vector<int>& keys = drawn[seed];
            if (keys.size() != static_cast<std::size_t>(kMapEntries)) continue;
            for (const int equalSlack : kEqualSlacks) {
                const auto assignment = AssignClocks(keys, countSlack, equalSlack);
                if (!assignment) continue;
                std::ostringstream text;
                text << "// Stored built-in LO1 reference-clock map of the Bexel/Cazmir series, written by\n"
                        "// RefClockMapDesign (devices/bexel/design/RefClockMapDesign.cpp, which explains how\n"
                        "// the rows are chosen).  Do not edit: build the RefClockMapTables target to write it again.\n"
                        "// The first eleven and the last seven rows and the two rows at 5250.0 MHz are the\n"
                        "// series' own.  The rows between them are derived from the table's form (key grid and\n"
                        "// bounds, densities, gaps, the counts per reference clock, the number of value\n"
                        "// changes) and the general reference-clock search, not measured on an instrument.\n"
                     << "// Key seed " << seed << ", count slack " << countSlack << ", equal-neighbour slack "
                     << equalSlack << "; " << assignment->bySearch << " of the "
                     << kMapEntries - static_cast<int>(FixedRows().size())
                     << " derived values are the search's own choice.\n\n"
                     << "constexpr RefClockMapRow kBuiltInRefClockRows[" << kMapEntries + 1 << "] = {\n";
                int onLine = 0;
                const auto row = [&](int key, int clock) {
                    text << (onLine == 0 ? "   " : "") << " {" << KeyText(key) << ", " << kClocks[clock].text << "},";
                    if (++onLine == 6) {
                        text << "\n";
                        onLine = 0;
                    }
                };
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    row(keys[i], assignment->clock[i]);
                    if (keys[i] == kRepeatedKeySecond.key) row(keys[i], ClockIndex(kRepeatedKeySecond.clock));
                }
                if (onLine != 0) text << "\n";
                text << "};\n";
                return text.str();
            }
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    return vyx::design::RunDesignProgram(argc, argv, Design, vyx::design::SameText);
}
