// The general LO1 reference-clock search: its distances, the bad-fraction
// windows, the integer-multiple and fractional searches in their order of
// precedence, the filter that skips candidates and what the trace reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devices/bexel/RefClockSearch.h"

namespace {

using VYXBexel_API::RefClockSearch;
using VYXBexel_API::RefClockSearchTrace;

// The cases bracket each window edge: the low window ends between 0.019 and 0.021, the middle one
// runs from between 0.479 and 0.49 to between 0.519 and 0.521, and the top one starts between
// 0.974 and 0.976.
TEST(RefClockSearch, BadFractionWindows) {
    struct Case {
        double fraction;
        bool bad;
    };
    const Case cases[] = {
        {0.0, true},    {0.015, true}, {0.019, true},  {0.021, false}, {0.3, false},
        {0.479, false}, {0.49, true},  {0.519, true},  {0.521, false}, {0.974, false},
        {0.976, true},  {0.9874, true}, {0.999, true},
    };
    const double halfHz = 49e6;
    for (const Case& c : cases) {
        // Builds a VCO with a known remainder: 0.49 gives 70.49 x 49 MHz = 3454.01 MHz. The whole
        // part of 70 must not affect the verdict.
        const double vcoHz = (70.0 + c.fraction) * halfHz;
        // Starts at a value no fraction can have, so an output left unwritten fails the check
        // below.
        double fraction = -1.0;
        EXPECT_EQ(RefClockSearch::IsBadFraction(vcoHz, halfHz, &fraction), c.bad) << c.fraction;
        // Needs a tolerance because the fraction is recovered by dividing a large product again,
        // which costs some rounding.
        EXPECT_NEAR(fraction, c.fraction, 1e-9);
    }
}

TEST(RefClockSearch, Distances) {
    const RefClockSearch search;
    // Nothing to avoid without a centre frequency or from the ceiling up.
    EXPECT_EQ(search.ResidualDistance(0.0, 49e6), 2.2e9);
    // 2.2e9 serves as the answer for no harmonic to avoid, large enough to pass any minimum
    // distance.
    EXPECT_EQ(search.ResidualDistance(2.2e9, 49e6), 2.2e9);
    // Below the first harmonic, then to the nearest one (20 x 49 MHz).
    EXPECT_EQ(search.ResidualDistance(50e6, 61.6e6), 11.6e6);
    EXPECT_EQ(search.ResidualDistance(1e9, 49e6), 20e6);
    // 21 x 49 = 1029 MHz is 19 MHz away and 20 x 49 = 980 MHz is 30 MHz away, so the harmonic
    // above has to be considered as well as the one below.
    EXPECT_EQ(search.ResidualDistance(1.01e9, 49e6), 19e6);  // nearer 21 x 49 MHz
    // A ceiling of the hardware model's own.
    const RefClockSearch lowCeiling(RefClockSearch::Limits{22e6, 1e9, 7e6});
    // The same centre frequency gave 20 MHz under the default limits. With the ceiling lowered to
    // 1 GHz it counts as having nothing to avoid, and the answer is still 2.2e9, not the new
    // ceiling.
    EXPECT_EQ(lowCeiling.ResidualDistance(1e9, 49e6), 2.2e9);

    // 69 x 49 = 3381 MHz is 20 MHz below the VCO and 70 x 49 = 3430 MHz is 29 MHz above it; the
    // nearer one counts.
    EXPECT_EQ(RefClockSearch::IntegerDistance(3401e6, 49e6), 20e6);
    EXPECT_EQ(RefClockSearch::IntegerDistance(3430e6, 49e6), 0.0);
}

// Distances are taken to multiples of half the reference. At a centre of 1030 MHz, 112 MHz gives
// 1030 - 18 x 56 = 22 MHz, which is not enough because the limit must be exceeded. 117.6 MHz then
// leaves 1058.4 - 1030 = 28.4 MHz.
TEST(RefClockSearch, OrderOfPrecedence) {
    struct Case {
        double vcoHz, cfHz;
        std::optional<double> refHz;
        const char* why;
    };
    const Case cases[] = {
        {3360e6, 2.2e9, 112e6, "from the ceiling up the first dividing candidate"},
        {3360e6, 1.6e9, 112e6, "the farthest from the centre's harmonics (24 MHz)"},
        {3360e6, 1.5e9, 140e6, "the farthest, late in the list (30 MHz)"},
        {3360e6, 1.03e9, 117.6e6, "no divisor beyond 22 MHz, no preferred fraction: secondary"},
        {3401e6, 2.2e9, 98e6, "no divisor: the first preferred fraction"},
        {3454.01e6, 2.2e9, 80.5e6, "98 and 88 MHz are bad fractions (0.49, 0.5002)"},
        {3454.01e6, 1e9, 308e6 / 3, "every preferred fraction fails a distance"},
    };
    const RefClockSearch search;
    for (const Case& c : cases) {
        // The optionals are compared exactly, so the expected value is written as 308e6 / 3; a
        // rounded 102.667 MHz would not be equal.
        EXPECT_EQ(search.Find(c.vcoHz, c.cfHz), c.refHz) << c.why;
    }
}

// The predicate returns true for a candidate that may be used. A refused one is passed over and
// the search goes on in list order.
TEST(RefClockSearch, FilterSkipsCandidates) {
    const RefClockSearch search;
    // Without 98 MHz the next preferred fraction that fits (3401 / 44 = 77.3).
    EXPECT_EQ(search.Find(3401e6, 2.2e9, nullptr, [](double hz) { return hz != 98e6; }), 88e6);
    // Without 112 MHz the next divisor of 3360 MHz.
    EXPECT_EQ(search.FindIntegerMultiple(3360e6, 2.2e9, nullptr, [](double hz) { return hz != 112e6; }), 96e6);
    // With every candidate refused, the integer search and both fractional lists run out and the
    // result is empty, not a default clock.
    EXPECT_EQ(search.Find(3401e6, 2.2e9, nullptr, [](double) { return false; }), std::nullopt);
}

// Turns each callback into one line of text, so that a whole search can be compared as a sequence,
// including the steps that must not occur.
class RecordingTrace : public RefClockSearchTrace {
public:
    std::vector<std::string> events;
    // Adding 0.5 before the cut rounds a non-negative frequency to the nearest kHz, so 280 / 3 MHz
    // reads 93333.
    static std::string Khz(double hz) { return std::to_string(static_cast<long long>(hz / 1e3 + 0.5)); }
    static std::string Opt(std::optional<double> hz) { return hz ? Khz(*hz) : "none"; }
    void IntegerSearchStarted() override { events.push_back("integer"); }
    void IntegerCandidateTaken(double refHz) override { events.push_back("taken " + Khz(refHz)); }
    void IntegerCandidate(double refHz, double distanceHz) override {
        events.push_back("divisor " + Khz(refHz) + " " + Khz(distanceHz));
    }
    void IntegerSearchEnded(std::optional<double> refHz) override { events.push_back("integer " + Opt(refHz)); }
    void FractionalSearchStarted(bool preferredList) override {
        events.push_back(preferredList ? "preferred" : "secondary");
    }
    void FractionalCandidate(double refHz, double residualHz, double integerHz) override {
        events.push_back("fraction " + Khz(refHz) + " " + Khz(residualHz) + " " + Khz(integerHz));
    }
    void BadFraction(double fraction, double vcoHz, double refHz) override {
        // The fraction is written in ten-thousandths: 3454.01 / 44 = 78.5002 gives 5002.
        events.push_back("bad " + std::to_string(static_cast<int>(fraction * 1e4 + 0.5)) + " " + Khz(vcoHz) + " " +
                         Khz(refHz));
    }
    void FractionalSearchEnded(std::optional<double> refHz) override { events.push_back("fractional " + Opt(refHz)); }
};

TEST(RefClockSearch, TraceReportsEachStep) {
    const RefClockSearch search;
    RecordingTrace fractional;
    // The distances are reported before the fraction is judged, so a rejected clock leaves two
    // lines. 98 MHz shows 3454.01 - 70 x 49 = 24.01 MHz and is then dropped for its fraction of
    // 0.49. The search ends at 80.5 MHz without opening the secondary list.
    EXPECT_EQ(search.Find(3454.01e6, 2.2e9, &fractional), 80.5e6);
    const std::vector<std::string> wantFractional = {
        "integer",
        "integer none",
        "preferred",
        "fraction 98000 2200000 24010",
        "bad 4900 3454010 98000",
        "fraction 88000 2200000 21990",
        "bad 5002 3454010 88000",
        "fraction 80500 2200000 7490",
        "fractional 80500",
    };
    EXPECT_EQ(fractional.events, wantFractional);

    RecordingTrace integer;
    // Below the ceiling all the divisors are measured, even after the eventual winner, because the
    // largest distance is known only at the end. 80 MHz scores 0 since 40 x 40 MHz hits the
    // centre.
    EXPECT_EQ(search.Find(3360e6, 1.6e9, &integer), 112e6);
    const std::vector<std::string> wantInteger = {
        "integer",           "divisor 112000 24000", "divisor 96000 16000",  "divisor 93333 13333",
        "divisor 84000 4000", "divisor 80000 0",     "divisor 70000 10000",  "divisor 134400 12800",
        "divisor 140000 10000", "integer 112000",
    };
    EXPECT_EQ(integer.events, wantInteger);

    RecordingTrace ceiling;
    // From the ceiling up distances do not matter, so the first divisor ends the search and no
    // other candidate is reported.
    EXPECT_EQ(search.Find(3360e6, 2.2e9, &ceiling), 112e6);
    EXPECT_EQ(ceiling.events, (std::vector<std::string>{"integer", "taken 112000", "integer 112000"}));
}

}  // namespace
