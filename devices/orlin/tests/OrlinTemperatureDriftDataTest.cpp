// The built-in temperature-drift tables (data/TemperatureDriftData.inc) held
// against the rows the series gives, typed here independently of the design
// program: those rows bit for bit; every coefficient within the stated
// bounds, positive below and negative above the reference breakpoint and
// exactly 0.0 at it; each derived middle coefficient between its table's two
// given ends; and the rule that derives the middle rows, applied to the one
// table given in full, close to that table.  (That the stored file is what
// the design program writes is the StoredTablesMatchTheDesign test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "devices/orlin/calibration/TemperatureDrift.h"
#include "devices/orlin/design/DriftRowLine.h"

namespace {

using VYXOrlin_API::TemperatureDrift;
using DriftRow = std::array<double, 5>;

// Rows are bands 0 to 13 and columns are breakpoints 0 to 4, with the reference breakpoint in
// column 2. The values do not run steadily from first to last: column 0 reaches 3.44 in band 7
// although its ends are 2.78 and 3.37.
const DriftRow kGivenSetACombination0[14] = {
    {2.78, 1.48, 0.0, -1.05, -2.32}, {2.81, 1.5, 0.0, -1.06, -2.36},  {2.9, 1.56, 0.0, -1.15, -2.63},
    {3.0, 1.62, 0.0, -1.18, -2.69},  {3.08, 1.67, 0.0, -1.22, -2.79}, {3.33, 1.83, 0.0, -1.28, -2.93},
    {3.24, 1.76, 0.0, -1.19, -2.67}, {3.44, 1.85, 0.0, -1.32, -3.0},  {3.43, 1.89, 0.0, -1.27, -2.92},
    {3.22, 1.76, 0.0, -1.21, -2.75}, {3.37, 1.86, 0.0, -1.25, -2.88}, {3.39, 1.86, 0.0, -1.23, -2.86},
    {3.27, 1.77, 0.0, -1.23, -2.84}, {3.37, 1.85, 0.0, -1.34, -3.0},
};

// The rows given for one table: first belongs to band 0 and last to the highest band of the set,
// whose index depends on the set.
struct GivenEnds {
  TemperatureDrift::Set set;
  int combination;
  DriftRow first, last;
};

// Set A combination 0 is left out because its rows are all given above. It would also fail the
// check that middle values lie between the ends, as its 3.44 exceeds both 2.78 and 3.37.
const GivenEnds kGivenEnds[] = {
    {TemperatureDrift::kSetA, 1, {2.74, 1.48, 0.0, -1.04, -2.3}, {3.39, 1.87, 0.0, -1.28, -2.94}},
    {TemperatureDrift::kSetA, 2, {2.88, 1.55, 0.0, -1.09, -2.41}, {3.92, 2.15, 0.0, -1.46, -3.31}},
    {TemperatureDrift::kSetA, 3, {3.15, 1.68, 0.0, -1.19, -2.63}, {4.49, 2.43, 0.0, -1.64, -3.65}},
    {TemperatureDrift::kSetB, 0, {2.66, 1.09, 0.0, -1.7, -3.02}, {3.1, 1.19, 0.0, -2.16, -3.52}},
    {TemperatureDrift::kSetB, 1, {2.57, 1.07, 0.0, -1.7, -3.02}, {2.71, 1.01, 0.0, -2.21, -3.49}},
    {TemperatureDrift::kSetB, 2, {2.73, 1.0, 0.0, -1.64, -3.11}, {3.31, 1.29, 0.0, -2.23, -3.75}},
    {TemperatureDrift::kSetB, 3, {2.96, 1.28, 0.0, -1.8, -3.32}, {3.62, 1.49, 0.0, -2.32, -3.95}},
    {TemperatureDrift::kSetC, 0, {3.297846, 1.584135488, 0.0, -1.41744, -2.9709},
     {3.540642, 1.678922492, 0.0, -1.75681, -3.76582}},
    {TemperatureDrift::kSetC, 1, {3.215806, 1.560802, 0.0, -1.40737, -2.9494},
     {3.380196, 1.588056, 0.0, -1.75863, -3.68416}},
    {TemperatureDrift::kSetC, 2, {3.309318, 1.624872, 0.0, -1.46176, -3.06261},
     {3.694096, 1.773935, 0.0, -1.9702, -4.07219}},
    {TemperatureDrift::kSetC, 3, {3.598286, 1.751259, 0.0, -1.5459, -3.2578968},
     {4.317481, 2.063298, 0.0, -2.1399, -4.3886911}},
};

// The sign and bounds test walks this list, so a set that is not entered here goes unchecked
// there.
const TemperatureDrift::Set kAllDriftSets[] = {TemperatureDrift::kSetA, TemperatureDrift::kSetB,
                                              TemperatureDrift::kSetC};

// Exact comparison of doubles is intended: the same decimal literal gives the same double on both
// sides, so even a change in the last digit of a stored row is caught.
TEST(OrlinTemperatureDriftData, TheGivenRowsAreStoredBitForBit) {
  for (int b = 0; b < 14; ++b) {
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(TemperatureDrift::Coefficient(TemperatureDrift::kSetA, 0, b, k), kGivenSetACombination0[b][k])
          << "set A combination 0 band " << b << " breakpoint " << k;
    }
  }
  for (const GivenEnds& g : kGivenEnds) {
    // The last band is taken from the set's own count, for instance index 12 for set B with its 13
    // bands and 13 for set A with its 14.
    const int last = TemperatureDrift::BandCount(g.set) - 1;
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(TemperatureDrift::Coefficient(g.set, g.combination, 0, k), g.first[k])
          << "set " << g.set << " combination " << g.combination << " breakpoint " << k;
      EXPECT_EQ(TemperatureDrift::Coefficient(g.set, g.combination, last, k), g.last[k])
          << "set " << g.set << " combination " << g.combination << " breakpoint " << k;
    }
  }
}

TEST(OrlinTemperatureDriftData, EveryCoefficientHasTheStatedSignsAndBounds) {
  for (TemperatureDrift::Set set : kAllDriftSets) {
    for (int c = 0; c < TemperatureDrift::kCombinations; ++c) {
      for (int b = 0; b < TemperatureDrift::BandCount(set); ++b) {
        SCOPED_TRACE("set " + std::to_string(set) + " combination " + std::to_string(c) + " band " +
                     std::to_string(b));
        for (int k = 0; k < 5; ++k) {
          const double v = TemperatureDrift::Coefficient(set, c, b, k);
          // The bounds sit close to the given data: the largest given value is 4.49, in set A
          // combination 3, and the smallest is -4.3886911, in set C combination 3. A new row
          // slightly beyond these needs the limits changed too.
          EXPECT_GE(v, -4.4);
          EXPECT_LE(v, 4.5);
          if (k < 2) { EXPECT_GT(v, 0.0) << "breakpoint " << k; }
          if (k == 2) { EXPECT_EQ(v, 0.0); }
          if (k > 2) { EXPECT_LT(v, 0.0) << "breakpoint " << k; }
        }
      }
    }
  }
}

// Bands 0 and BandCount - 1 are skipped, being the ends themselves. The limits need min and max
// because the first row is not always the smaller: set A combination 1 goes from -1.04 down to
// -1.28 at breakpoint 3, and set B combination 1 falls from 1.07 to 1.01 at breakpoint 1. At
// breakpoint 2 both ends are 0.0, so the middle must be exactly 0.0.
TEST(OrlinTemperatureDriftData, EachMiddleCoefficientLiesBetweenItsTablesGivenEnds) {
  for (const GivenEnds& g : kGivenEnds) {
    for (int b = 1; b + 1 < TemperatureDrift::BandCount(g.set); ++b) {
      for (int k = 0; k < 5; ++k) {
        const double v = TemperatureDrift::Coefficient(g.set, g.combination, b, k);
        EXPECT_GE(v, std::min(g.first[k], g.last[k])) << "set " << g.set << " band " << b << " breakpoint " << k;
        EXPECT_LE(v, std::max(g.first[k], g.last[k])) << "set " << g.set << " band " << b << " breakpoint " << k;
      }
    }
  }
}

// Fourteen bands need fifteen edges: the start of each band and then the end of the last, in MHz.
// The rule receives only these edges and the first and last rows, and its results are compared
// with the twelve given rows in between.
TEST(OrlinTemperatureDriftData, TheDerivationRuleReproducesTheTableGivenInFull) {
  std::vector<double> edges;
  for (int b = 0; b < 14; ++b) edges.push_back(TemperatureDrift::BandStartHz(TemperatureDrift::kSetA, b) / 1e6);
  edges.push_back(TemperatureDrift::BandEndHz(TemperatureDrift::kSetA, 13) / 1e6);
  double worst = 0.0;
  for (std::size_t b = 1; b < 13; ++b) {
    for (int k = 0; k < 5; ++k) {
      const double derived = VYXOrlin_API::design::DriftOnCentreLine(
          edges.data(), 14, b, kGivenSetACombination0[0][k], kGivenSetACombination0[13][k]);
      // Keeps the largest deviation over all 60 middle coefficients, so one limit covers the whole
      // table. For band 7 at breakpoint 0, a derived value between the ends 2.78 and 3.37 differs
      // from the given 3.44 by at least 0.07.
      worst = std::max(worst, std::fabs(derived - kGivenSetACombination0[b][k]));
    }
  }
  // The limit states how closely the rule must follow real rows. The check for more than zero
  // makes sure the comparison is a real one, with given rows that differ from the derived ones.
  EXPECT_LE(worst, 0.25);
  EXPECT_GT(worst, 0.0) << "the given middle rows are not on the line themselves";
}

// A band includes its start: 22 MHz is in band 0 of set A, while 21.999 MHz gives -1. There is no
// such cut at the top, where 8 GHz still gets the last band, 13 in set A and 12 in set B. A NaN
// must give -1; since every ordered comparison with it is false, a search that merely falls
// through to the last band would answer wrongly.
TEST(OrlinTemperatureDriftData, BandEdgesAndTheBandOfAFrequency) {
  EXPECT_EQ(TemperatureDrift::BandCount(TemperatureDrift::kSetB), 13);
  EXPECT_EQ(TemperatureDrift::BandEndHz(TemperatureDrift::kSetB, 2), 2340e6);
  EXPECT_EQ(TemperatureDrift::BandEndHz(TemperatureDrift::kSetC, 6), 4225e6);
  const struct {
    TemperatureDrift::Set set;
    double hz;
    int band;
  } cases[] = {{TemperatureDrift::kSetA, 21.999e6, -1}, {TemperatureDrift::kSetA, 22e6, 0},
               {TemperatureDrift::kSetA, 700e6, 1},     {TemperatureDrift::kSetA, 4200e6, 6},
               {TemperatureDrift::kSetA, 6219e6, 13},   {TemperatureDrift::kSetA, 8e9, 13},
               {TemperatureDrift::kSetB, 2400e6, 3},    {TemperatureDrift::kSetB, 8e9, 12},
               {TemperatureDrift::kSetC, std::nan(""), -1}};
  for (const auto& c : cases) EXPECT_EQ(TemperatureDrift::BandOf(c.set, c.hz), c.band) << c.set << " " << c.hz;
}

}  // namespace
