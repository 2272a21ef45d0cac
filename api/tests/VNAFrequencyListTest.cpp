// The VNA frequency-list preparation: clipping a client's list to the
// instrument's VNA range, checking it, and laying it onto the tracking
// generator's grid, on the stand-in device manager and hardware object.
#include "api/swept/VNAFrequencyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"

namespace VYX_API::test {
namespace {

class VNAFrequencyListTest : public ::testing::Test {
 protected:
  VNAFrequencyListTest() : hw(manager, nullptr) {
    manager.hw = &hw;
    manager.vnaMinHz = 10e6;
    manager.vnaMaxHz = 6.2e9;
    hw.tgFreqResolution = 100e3;
  }

  // A request over a copy of freqs, with room for two points at least.
  VNASweepRequest Request(const std::vector<double>& freqs) {
    storage = freqs;
    // NumPoints counts the asked points alone; the padding of -1.0 gives a list of none or one a
    // second slot, so a widening to two points would stay inside the array and show up in the
    // result.
    storage.resize(std::max<std::size_t>(freqs.size(), 2), -1.0);
    VNASweepRequest req{};
    req.NumPoints = static_cast<std::int32_t>(freqs.size());
    req.Freqs = storage.data();
    return req;
  }
  // Reads through the request's own count, so points dropped by the tested call disappear here
  // too. It needs a non-null array and a count of zero or more.
  static std::vector<double> Points(const VNASweepRequest& req) {
    return std::vector<double>(req.Freqs, req.Freqs + req.NumPoints);
  }

  // hw is built from manager, so manager has to be declared first. The constructor body then
  // closes the loop by pointing manager back at hw.
  FakeDataManager manager;
  FakeHW hw;
  std::vector<double> storage;
};

struct VnaLimitCase {
  const char* name;
  std::vector<double> asked;
  std::vector<double> kept;
};

TEST_F(VNAFrequencyListTest, LimitKeepsThePointsWithinTheVnaRange) {
  // The widening cases depend on where the one remaining point lies. From {5e6, 3e9, 7e9} only 3
  // GHz is in range, so the maximum is added behind it; from {5e6, 6.2e9} the maximum itself
  // remains, so the minimum goes in front.
  const VnaLimitCase cases[] = {
      {"5 MHz to 6 GHz loses the points below the 10 MHz minimum",
       {5e6, 7.5e6, 10e6, 1e9, 6e9},
       {10e6, 1e9, 6e9}},
      {"points above the maximum are dropped", {1e9, 6.2e9, 6.3e9, 7e9}, {1e9, 6.2e9}},
      {"two points below the range become [min, max]", {1e6, 2e6}, {10e6, 6.2e9}},
      {"points all above the range become [min, max]", {7e9, 8e9, 9e9}, {10e6, 6.2e9}},
      {"one point left below the maximum becomes [f, max]", {5e6, 3e9, 7e9}, {3e9, 6.2e9}},
      {"one point left at the maximum becomes [min, f]", {5e6, 6.2e9}, {10e6, 6.2e9}},
      {"a single point asked for is not widened", {5e6}, {}},
      {"a single point inside stays", {1e9}, {1e9}},
      {"an empty list stays empty", {}, {}},
  };
  for (const VnaLimitCase& c : cases) {
    VNASweepRequest req = Request(c.asked);
    EXPECT_EQ(LimitFrequencyList(manager, req), noError) << c.name;
    // Exact comparison works because a kept value is either an asked frequency or one of the two
    // limits, with no arithmetic in between.
    EXPECT_EQ(Points(req), c.kept) << c.name;
  }
}

TEST_F(VNAFrequencyListTest, AnErrorOfTheRangeLeavesTheListUnchanged) {
  // The range query fails with this status, and the three functions must pass it on as it is,
  // without touching the list. One request serves for them in turn because it has to stay
  // unchanged.
  manager.vnaMinMaxStatus = 3004;
  const std::vector<double> asked = {5e6, 1e9, 7e9};
  VNASweepRequest req = Request(asked);
  EXPECT_EQ(LimitFrequencyList(manager, req), 3004);
  EXPECT_EQ(Points(req), asked);
  EXPECT_EQ(AlignFrequencyList(manager, req), 3004);
  EXPECT_EQ(Points(req), asked);
  EXPECT_EQ(ValidateFrequencyRange(manager, req), 3004);
}

TEST_F(VNAFrequencyListTest, ValidateAnswersWhetherTheListLiesInTheRange) {
  // Comparisons with a NaN are false, so a check that only asks "below the minimum or above the
  // maximum" would accept it. The two NaN cases hold the check to refusing it at either end.
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::vector<double> freqs;
    ReturnStatus expected;
  } cases[] = {
      {"no points", {}, noError},
      {"within the range, edges included", {10e6, 1e9, 6.2e9}, noError},
      {"first point below the minimum", {9.9e6, 1e9}, errorParameter},
      {"last point above the maximum", {1e9, 6.21e9}, errorParameter},
      {"a first point that is not a number", {nan, 1e9}, errorParameter},
      {"a last point that is not a number", {1e9, nan}, errorParameter},
  };
  for (const auto& c : cases) {
    const VNASweepRequest req = Request(c.freqs);
    EXPECT_EQ(ValidateFrequencyRange(manager, req), c.expected) << c.name;
  }
}

TEST_F(VNAFrequencyListTest, UnsoundRecordsAreRefusedUntouched) {
  VNASweepRequest negative = Request({1e9, 2e9});
  // The array is sound and holds two points; only the count is wrong. The second record is the
  // reverse, a count of 4 over a null array.
  negative.NumPoints = -3;
  VNASweepRequest noArray{};
  noArray.NumPoints = 4;
  for (VNASweepRequest* req : {&negative, &noArray}) {
    const VNASweepRequest before = *req;
    EXPECT_EQ(LimitFrequencyList(manager, *req), errorParameter);
    EXPECT_EQ(ValidateFrequencyRange(manager, *req), errorParameter);
    EXPECT_EQ(AlignFrequencyList(manager, *req), errorParameter);
    EXPECT_EQ(req->NumPoints, before.NumPoints);
  }
  // The array is checked through storage, since Points() cannot build a list from a count of -3 or
  // a null pointer.
  EXPECT_EQ(storage, (std::vector<double>{1e9, 2e9}));
}

struct VnaAlignCase {
  const char* name;
  double stepHz;
  std::vector<double> asked;
  std::vector<double> aligned;
};

// A ramp of n frequencies from start in steps of step.
std::vector<double> VnaGrid(double start, double step, int n) {
  std::vector<double> v;
  // Multiplying by i instead of adding up steps keeps rounding errors from growing along the ramp.
  for (int i = 0; i < n; ++i) v.push_back(start + i * step);
  return v;
}

TEST_F(VNAFrequencyListTest, AlignLaysTheListOntoTheGeneratorGrid) {
  std::vector<double> eleven = VnaGrid(1e9, 1e8, 11);
  // This slot held 1.3 GHz. The expected list has 1.3 GHz again, so the asked 1.337 GHz must not
  // survive.
  eleven[3] = 1.337e9;  // points between the ends are regenerated
  // Only the ends and the count matter here. The step is 1 GHz / 9 = 111.11 MHz, so the second
  // point, 1.11111 GHz, rounds to 1.1111 GHz on the 100 kHz grid.
  std::vector<double> ten(10, 1.5e9);
  ten.front() = 1e9;
  ten.back() = 2e9;
  // A 2 MHz span in 50 points on a 100 kHz grid.
  std::vector<double> crowded(50, 1.002e9);
  // 2 MHz over 49 intervals is about 40.8 kHz a step, less than half the grid, so neighbours fall
  // onto the same value. From 1.000 to 1.002 GHz there are 21 different grid values, and that many
  // points remain.
  crowded.front() = 1e9;
  // For start = stop, 5 GHz has 4.99 GHz of range below it and 1.2 GHz above, so the start moves
  // down by one 100 kHz step. 100 MHz has 90 MHz below and 6.1 GHz above, so the stop moves up.
  const VnaAlignCase cases[] = {
      {"1 to 2 GHz in 11 points gives 1.0, 1.1 ... 2.0 GHz", 100e3, eleven, VnaGrid(1e9, 1e8, 11)},
      {"1 to 2 GHz in 10 points: the grid rounded to 100 kHz",
       100e3,
       ten,
       {1e9, 1.1111e9, 1.2222e9, 1.3333e9, 1.4444e9, 1.5556e9, 1.6667e9, 1.7778e9, 1.8889e9, 2e9}},
      {"start = stop with more room below lowers the start", 100e3, {5e9, 5e9}, {4.9999e9, 5e9}},
      {"start = stop with more room above raises the stop", 100e3, {100e6, 100e6}, {100e6, 100.1e6}},
      {"ends off the grid: the start truncated, the stop raised onto it",
       100e3,
       {1.00005e9, 1.5e9, 1.99995e9},
       {1e9, 1.5e9, 2e9}},
      {"points that round onto their neighbour or onto the stop are dropped",
       100e3,
       crowded,
       VnaGrid(1e9, 1e5, 21)},
      {"a single point is left alone", 100e3, {1.23456e9}, {1.23456e9}},
  };
  for (const VnaAlignCase& c : cases) {
    hw.tgFreqResolution = c.stepHz;
    VNASweepRequest req = Request(c.asked);
    EXPECT_EQ(AlignFrequencyList(manager, req), noError) << c.name;
    const std::vector<double> got = Points(req);
    // The loop below indexes both lists by the size of got, so a different length has to end the
    // test here.
    ASSERT_EQ(got.size(), c.aligned.size()) << c.name;
    // The grid points are computed, so they are compared to within 1 mHz, far below the 100 kHz
    // step.
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.aligned[i], 1e-3) << c.name << ", point " << i;
  }
}

TEST_F(VNAFrequencyListTest, AlignHoldsTheEndsToTheVnaRange) {
  // Ends off the grid: the start would be truncated below the minimum, the
  // stop raised above the maximum.
  manager.vnaMinHz = 10.02e6;
  manager.vnaMaxHz = 6.19997e9;
  // On the 100 kHz grid the start would become 10.0 MHz and the stop 6.2 GHz, both outside the
  // narrowed range. The ends then take the limits themselves, even though those are off the grid.
  VNASweepRequest req = Request({10.05e6, 6.19996e9});
  EXPECT_EQ(AlignFrequencyList(manager, req), noError);
  EXPECT_EQ(Points(req), (std::vector<double>{10.02e6, 6.19997e9}));
}

TEST_F(VNAFrequencyListTest, AlignLogsTheRequestedAndFinalLists) {
  StartLog(LOG_VNA);
  // With start = stop the alignment has to change the list, so the requested block (5000 MHz) and
  // the final block (4999.9 MHz) differ in the log.
  VNASweepRequest req = Request({5e9, 5e9});
  ASSERT_EQ(AlignFrequencyList(manager, req), noError);
  const std::string log = LogText();
  const char* expected[] = {"Requested values for frequency list:", "   FreqStartHz  = 5000.000000 MHz",
                            "   FreqStopHz   = 5000.000000 MHz",     "   Num.ofPoints = 2",
                            "Final values for frequency list:",      "   FreqStartHz  = 4999.900000 MHz",
                            "   FreqStopHz   = 5000.000000 MHz",     "   Num.ofPoints = 2"};
  // The search goes on behind the previous match. The stop and point count lines are the same in
  // both blocks, and without this the first block would satisfy the second one's lines.
  std::size_t at = 0;
  for (const char* line : expected) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << line << "\"\n" << log;
    at += std::string(line).size();
  }
}

TEST_F(VNAFrequencyListTest, AlignWithoutAGridLeavesTheListAlone) {
  // The first point is off a 100 kHz grid and the spacing is uneven, so any alignment done before
  // the error is noticed would change the list.
  const std::vector<double> asked = {1.00005e9, 1.3e9, 2e9};
  hw.tgFreqResolution = 0.0;  // no tracking generator
  VNASweepRequest req = Request(asked);
  EXPECT_EQ(AlignFrequencyList(manager, req), errorNotSupported);
  EXPECT_EQ(Points(req), asked);
  // Without a hardware object the answer changes from errorNotSupported to errorNotConnected. The
  // same request can be used again because the first refusal left it alone.
  manager.hw = nullptr;
  EXPECT_EQ(AlignFrequencyList(manager, req), errorNotConnected);
  EXPECT_EQ(Points(req), asked);
}

}  // namespace
}  // namespace VYX_API::test
