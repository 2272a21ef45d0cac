// Distance-to-fault planning: the plans by distance and by span, the
// requests' outputs and refusals, the centre limits and the reported ranges,
// on the stand-in hardware object's tracking-generator step.
//
// The golden plans were worked out from the planning steps by hand (the
// loops taken one grid step at a time), independently of the planner's code.
#include "api/swept/VNADTFSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"

namespace VYX_API::test {
namespace {

// Everything a plan request writes.
struct DtfAnswer {
  // The starting values here and below are ones no successful plan returns, so an output the
  // request failed to write stands out in the comparison.
  ReturnStatus status = -1;
  int option = -9;
  double fixed = -9.0, resolution = -9.0, maxDistance = -9.0, start = -9.0, stop = -9.0;
  int points = -9, count = -9;
};

// What DTFMinMaxValuesReq reports.
struct DtfRanges {
  double minDistance, maxDistance, minSpan, maxSpan, minCenter, maxCenter;
};

class VNADTFSetupTest : public ::testing::Test {
 protected:
  // The hardware object reports a 500 Hz step, but the planning state takes it over only when a
  // request runs. Until then it keeps its own 100 kHz.
  VNADTFSetupTest() : hw(manager, nullptr) { hw.tgFreqResolution = 500.0; }

  // setup carries over from call to call within a test, so a request also changes the limits and
  // ranges that later calls see. The default check of 1.0 is a usable value; 0 is refused.
  DtfAnswer ByDistance(double distance, double centre, double vp, int option, double check = 1.0) {
    DtfAnswer a;
    a.status = setup.DTFResultsByDistanceReq(hw, distance, centre, vp, check, option, &a.option, &a.fixed,
                                             &a.resolution, &a.maxDistance, &a.start, &a.stop, &a.points, &a.count);
    return a;
  }
  // The limit on the span is passed after Vp, not in front of the centre as the distance is in the
  // other request.
  DtfAnswer BySpan(double span, double centre, double vp, int option) {
    DtfAnswer a;
    a.status = setup.DTFResultsByBandwidthLimit(hw, 0.0, centre, vp, span, option, &a.option, &a.fixed,
                                                &a.resolution, &a.maxDistance, &a.start, &a.stop, &a.points,
                                                &a.count);
    return a;
  }
  // The answer is zeroed first, so a refused request leaves zeros to compare and not undefined
  // values.
  DtfRanges Ranges() const {
    DtfRanges r{};
    EXPECT_EQ(setup.DTFMinMaxValuesReq(&r.minDistance, &r.maxDistance, &r.minSpan, &r.maxSpan, &r.minCenter,
                                       &r.maxCenter),
              noError);
    return r;
  }

  // Declared before hw because hw is constructed from it; members are built in the order of
  // declaration.
  FakeDataManager manager;
  FakeHW hw;
  VNADTFSetup setup;
};

void DtfExpectRanges(const DtfRanges& got, const DtfRanges& want, const std::string& what) {
  EXPECT_DOUBLE_EQ(got.minDistance, want.minDistance) << what;
  EXPECT_DOUBLE_EQ(got.maxDistance, want.maxDistance) << what;
  EXPECT_DOUBLE_EQ(got.minSpan, want.minSpan) << what;
  EXPECT_DOUBLE_EQ(got.maxSpan, want.maxSpan) << what;
  EXPECT_DOUBLE_EQ(got.minCenter, want.minCenter) << what;
  EXPECT_DOUBLE_EQ(got.maxCenter, want.maxCenter) << what;
}

// ---- golden plans --------------------------------------------------------------------------

struct DtfGoldenOption {
  // points - 1 steps make up the span, so 201 points at 99,500 Hz cover 19.9 MHz. The maximum
  // distance is Vp c / 2 divided by the step, and the resolution is Vp c / 2 divided by the span.
  int points;
  double stepHz, spanHz, maxDistanceM, resolutionM;
};

struct DtfGoldenRow {
  const char* name;
  double tgStepHz;
  double vp;
  double wanted;  // distance (m) or span limit (Hz)
  // How many of the options are valid. Rows with fewer than three leave the rest zero, and the
  // check never reads those.
  int count;
  DtfGoldenOption options[VNADTFSetup::kOptionCount];
};

// Each option of the row through a fresh planning state.
template <typename Request>
void DtfCheckGoldenRow(const DtfGoldenRow& row, Request request) {
  // Far enough from both ends of the initial band that a plan of the full 1 GHz fits around it.
  const double centre = 3e9;
  for (int k = 0; k < VNADTFSetup::kOptionCount; ++k) {
    const std::string what = std::string(row.name) + ", option " + std::to_string(k);
    const DtfAnswer a = request(row, k, centre);
    // A failed ASSERT leaves this function only, so the test goes on with its next row.
    ASSERT_EQ(a.status, noError) << what;
    ASSERT_EQ(a.count, row.count) << what;
    // With no valid plan, the request still succeeds and reports option 2 with no points,
    // whichever option was asked for.
    if (row.count == 0) {
      EXPECT_EQ(a.option, 2) << what;
      EXPECT_EQ(a.points, 0) << what;
      continue;
    }
    // An option beyond the valid plans is answered with the last valid one. For a row of two
    // plans, k = 2 is therefore compared with options[1].
    const int shown = std::min(k, row.count - 1);
    const DtfGoldenOption& o = row.options[shown];
    EXPECT_EQ(a.option, shown) << what;
    EXPECT_EQ(a.points, o.points) << what;
    // Near 3e9 neighbouring doubles are about 5e-7 apart, so a tolerance of 1e-6 Hz allows about
    // two of them on a difference of start and stop.
    EXPECT_NEAR(a.stop - a.start, o.spanHz, 1e-6) << what;
    EXPECT_NEAR(a.start, centre - o.spanHz / 2, 1e-6) << what;
    // Divided by the intervals, not the points: 201 points have 200 steps between them.
    EXPECT_NEAR((a.stop - a.start) / (a.points - 1), o.stepHz, 1e-6) << what;
    // A relative tolerance, as the distances in the tables run from 1 m to about 1,500 m.
    EXPECT_NEAR(a.maxDistance, o.maxDistanceM, 1e-12 * o.maxDistanceM) << what;
    EXPECT_NEAR(a.resolution, o.resolutionM, 1e-12 * o.resolutionM) << what;
    EXPECT_DOUBLE_EQ(a.fixed, 2.5) << what;
  }
}

TEST_F(VNADTFSetupTest, PlansByDistanceMatchTheGoldenTable) {
  // For 100 m at Vp 0.66 the step may be at most 98,931,511.14 / 100 = 989,315 Hz, which the 500
  // Hz grid lowers to 989,000. With 201 or 1,001 points this stays within 1 GHz; with 5,001 it
  // would need 4.945 GHz. That plan drops to 1,501 points and a 666,500 Hz step, which reaches 148
  // m, further than asked.
  const DtfGoldenRow rows[] = {
      {"1,500 m at Vp 1 on a 500 Hz grid: every plan at its most points",
       500, 1.0, 1500, 3,
       {{201, 99500, 19900000, 1506.4947638190954, 7.5324738190954772},
        {1001, 99500, 99500000, 1506.4947638190954, 1.5064947638190953},
        {5001, 99500, 497500000, 1506.4947638190954, 0.30129895276381907}}},
      {"100 m at Vp 0.66: the 5,001-point plan steps down to 1,501 points",
       500, 0.66, 100, 3,
       {{201, 989000, 197800000, 100.03186161779576, 0.50015930808897879},
        {1001, 989000, 989000000, 100.03186161779576, 0.10003186161779576},
        {1501, 666500, 999750000, 148.43437530382596, 0.098956250202550639}}},
      {"100 m at Vp 1: the 1,001-point plan fits 668 points into the span",
       500, 1.0, 100, 3,
       {{201, 1498500, 299700000, 100.03085018351685, 0.50015425091758425},
        {668, 1498500, 999499500, 100.03085018351685, 0.14997128963046005},
        {1501, 666500, 999750000, 224.90056864216055, 0.14993371242810705}}},
      {"20 m at Vp 1: 134 points fit; the larger plans step down to 501 and 1,501",
       500, 1.0, 20, 3,
       {{134, 7494500, 996768500, 20.000831142838081, 0.15038218904389533},
        {501, 2000000, 1000000000, 74.948114500000003, 0.14989622899999999},
        {1501, 666500, 999750000, 224.90056864216055, 0.14993371242810705}}},
      {"1 m at Vp 0.66: the 201-point plan steps down to 11 points",
       500, 0.66, 1, 3,
       {{11, 98931500, 989315000, 1.0000001126031648, 0.10000001126031648},
        {501, 2000000, 1000000000, 49.465755569999999, 0.098931511139999997},
        {1501, 666500, 999750000, 148.43437530382596, 0.098956250202550639}}},
      {"500 m at Vp 0.66 on a 100 kHz grid",
       1e5, 0.66, 500, 3,
       {{201, 100000, 20000000, 989.31511139999998, 4.9465755570000001},
        {1001, 100000, 100000000, 989.31511139999998, 0.98931511139999995},
        {5001, 100000, 500000000, 989.31511139999998, 0.19786302227999999}}},
      {"1,500 m at Vp 1 on a 100 kHz grid: no step reaches it", 1e5, 1.0, 1500, 0, {}},
  };
  for (const DtfGoldenRow& row : rows) {
    DtfCheckGoldenRow(row, [this](const DtfGoldenRow& r, int k, double centre) {
      // A new state for each option, so no limit or grid left by the previous request can
      // influence the result.
      setup = VNADTFSetup{};
      // Set before the request, which reads the step from the hardware object.
      hw.tgFreqResolution = r.tgStepHz;
      return ByDistance(r.wanted, centre, r.vp, k);
    });
  }
}

TEST_F(VNADTFSetupTest, PlansBySpanMatchTheGoldenTable) {
  // A span that divides evenly gives the steps directly: 1 GHz over 200, 1,000 and 5,000 intervals
  // is 5 MHz, 1 MHz and 200 kHz. For 100 MHz at Vp 0.66, ten intervals of 151 grid steps of 66 kHz
  // make 99.66 MHz, while 152 grid steps would make 100.32 MHz and pass the limit.
  const DtfGoldenRow rows[] = {
      {"100 MHz at Vp 1: two plans, the 5,001-point one needs more span",
       500, 1.0, 1e8, 2,
       {{201, 500000, 100000000, 299.79245800000001, 1.4989622900000001},
        {1001, 100000, 100000000, 1498.9622899999999, 1.4989622899999999}}},
      {"100 MHz at Vp 0.66 on a 66 kHz grid: inexact spans end on the coarsest step that keeps the "
       "smallest point count",
       500, 0.66, 1e8, 3,
       {{11, 9966000, 99660000, 9.926902582781457, 0.99269025827814572},
        {217, 462000, 99792000, 214.13747000000001, 0.991377175925926},
        {1516, 66000, 99990000, 1498.9622899999999, 0.9894140528052805}}},
      {"1 GHz at Vp 1: every plan at its most points",
       500, 1.0, 1e9, 3,
       {{201, 5000000, 1000000000, 29.979245800000001, 0.14989622899999999},
        {1001, 1000000, 1000000000, 149.89622900000001, 0.14989622899999999},
        {5001, 200000, 1000000000, 749.48114499999997, 0.14989622899999999}}},
      {"500 kHz is raised to the 1 MHz smallest span",
       500, 0.66, 5e5, 1,
       {{16, 66000, 990000, 1498.9622899999999, 99.930819333333332}}},
      {"333.33 MHz at Vp 1: the 1,001-point plan goes down to 209 points",
       500, 1.0, 3.3333e8, 3,
       {{11, 33300000, 333000000, 4.5013882582582578, 0.45013882582582576},
        {209, 1600000, 332800000, 93.685143124999996, 0.45040934194711535},
        {1667, 200000, 333200000, 749.48114499999997, 0.4498686344537815}}},
      {"350 MHz at Vp 1: the 201-point plan ends at 11 points, though 176 points of 200 kHz fit exactly",
       500, 1.0, 3.5e8, 3,
       {{11, 35000000, 350000000, 4.2827494000000002, 0.42827493999999999},
        {206, 1700000, 348500000, 88.174252352941181, 0.43011830416068869},
        {3501, 100000, 350000000, 1498.9622899999999, 0.42827493999999999}}},
      {"2 GHz is held to the 1 GHz largest span",
       1e5, 0.66, 2e9, 3,
       {{201, 5000000, 1000000000, 19.786302228, 0.098931511139999997},
        {1001, 1000000, 1000000000, 98.931511139999998, 0.098931511139999997},
        {5001, 200000, 1000000000, 494.65755569999999, 0.098931511139999997}}},
      {"12.3456 MHz at Vp 1: one plan", 500, 1.0, 1.23456e7, 1,
       {{11, 1200000, 12000000, 124.91352416666666, 12.491352416666667}}},
  };
  for (const DtfGoldenRow& row : rows) {
    DtfCheckGoldenRow(row, [this](const DtfGoldenRow& r, int k, double centre) {
      // The state is renewed here for the same reason as in the plans by distance: each request
      // changes what it holds.
      setup = VNADTFSetup{};
      hw.tgFreqResolution = r.tgStepHz;
      return BySpan(r.wanted, centre, r.vp, k);
    });
  }
}

TEST_F(VNADTFSetupTest, ChooseStepFindsTheGridStepOfADistance) {
  // The grid of 500 Hz is 50 units of 10 Hz.
  setup = VNADTFSetup{};
  // DTFChooseStep works on the grid held in the planning state, so a request has to run first to
  // replace the initial 100 kHz with the hardware object's 500 Hz.
  ASSERT_EQ(ByDistance(1500, 3e9, 1.0, 0).status, noError);
  const struct {
    // a is Vp c / 2: 149,896,229 for Vp 1 and 98,931,511.14 for Vp 0.66. Steps are counted in
    // units of 10 Hz, so 1,500 m allows 9,993 units. Rounded to the grid this is 10,000, which
    // reaches only 1,499 m, and 9,950 is the answer.
    double a, distance;
    bool ok;
    std::int64_t step;
  } cases[] = {
      {149896229.0, 1500, true, 9950},  // rounded up to 10,000, one grid step back below the distance's step
      {149896229.0, 100, true, 149850},
      {98931511.14, 20, true, 494650},
      {149896229.0, 1e12, false, 50},  // one grid step reaches only about 300 km
  };
  for (const auto& c : cases) {
    // Both outputs start negative so that a value left unwritten is noticed. A failed choice still
    // has to report a step of one grid unit.
    std::int64_t s = -1;
    double reached = -1.0;
    EXPECT_EQ(setup.DTFChooseStep(c.a, c.distance, s, reached), c.ok) << c.distance;
    EXPECT_EQ(s, c.step) << c.distance;
    // The reached distance is compared only for a successful choice. The factor 10 turns the step
    // back into Hz, as in 149,896,229 / 99,500 = 1,506.49 m.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(reached, c.a / (10.0 * s)) << c.distance;
    }
  }
}

// ---- the requests ----------------------------------------------------------------------

TEST_F(VNADTFSetupTest, AnOptionBeyondTheValidPlansGivesTheLastOne) {
  // The option is clamped at both ends and is not an error: 7 becomes the last valid plan and -4
  // the first.
  const DtfAnswer seven = ByDistance(1500, 3e9, 1.0, 7);
  ASSERT_EQ(seven.status, noError);
  EXPECT_EQ(seven.count, 3);
  EXPECT_EQ(seven.option, 2);
  EXPECT_EQ(seven.points, 5001);
  const DtfAnswer negative = ByDistance(1500, 3e9, 1.0, -4);
  EXPECT_EQ(negative.option, 0);
  EXPECT_EQ(negative.points, 201);
  // A by-span request with two valid plans clamps to the second.
  const DtfAnswer span = BySpan(1e8, 3e9, 1.0, 7);
  EXPECT_EQ(span.option, 1);
  EXPECT_EQ(span.points, 1001);
}

TEST_F(VNADTFSetupTest, RequestsRefuseMissingOutputsAndUnusableValues) {
  int option = 0, points = 0, count = 0;
  double fixed = 0, resolution = 0, maxDistance = 0, start = 0, stop = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Taken before any request, so the comparison after the table covers all the refusals together.
  const DtfRanges before = Ranges();
  // Leaves the six required output pointers to the caller, so that each case can pass null for one
  // of them. points and count are optional and are passed here in every case.
  auto distance = [&](double d, double centre, double vp, double check, int* o, double* f, double* r, double* m,
                      double* s1, double* s2) {
    return setup.DTFResultsByDistanceReq(hw, d, centre, vp, check, 0, o, f, r, m, s1, s2, &points, &count);
  };
  auto span = [&](double sp, double centre, double vp, int* o, double* f, double* r, double* m, double* s1,
                  double* s2) {
    return setup.DTFResultsByBandwidthLimit(hw, 0.0, centre, vp, sp, 0, o, f, r, m, s1, s2, &points, &count);
  };
  // The requests run while this table is being filled, in the order written. By the time the loop
  // checks the statuses, all of them have already been made.
  const struct {
    const char* name;
    ReturnStatus status;
  } cases[] = {
      {"no option", distance(100, 3e9, 1, 1, nullptr, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"no fixed value", distance(100, 3e9, 1, 1, &option, nullptr, &resolution, &maxDistance, &start, &stop)},
      {"no resolution", distance(100, 3e9, 1, 1, &option, &fixed, nullptr, &maxDistance, &start, &stop)},
      {"no maximum distance", distance(100, 3e9, 1, 1, &option, &fixed, &resolution, nullptr, &start, &stop)},
      {"no start", distance(100, 3e9, 1, 1, &option, &fixed, &resolution, &maxDistance, nullptr, &stop)},
      {"no stop", distance(100, 3e9, 1, 1, &option, &fixed, &resolution, &maxDistance, &start, nullptr)},
      {"Vp 0", distance(100, 3e9, 0, 1, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"check 0", distance(100, 3e9, 1, 0, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"distance NaN", distance(nan, 3e9, 1, 1, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"centre infinite", distance(100, inf, 1, 1, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"Vp NaN", distance(100, 3e9, nan, 1, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"span: no option", span(1e8, 3e9, 1, nullptr, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"span: no stop", span(1e8, 3e9, 1, &option, &fixed, &resolution, &maxDistance, &start, nullptr)},
      {"span: limit NaN", span(nan, 3e9, 1, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
      {"span: Vp infinite", span(1e8, 3e9, inf, &option, &fixed, &resolution, &maxDistance, &start, &stop)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status, errorParameter) << c.name;
  DtfExpectRanges(Ranges(), before, "a refused request changes nothing");
  // The hardware object reports 500 Hz, so the 100 kHz still found here shows that a refusal comes
  // before the grid is taken over.
  EXPECT_DOUBLE_EQ(setup.GetFreqStep(), 1e5) << "a refused request keeps the grid";
  // The point and plan counts may be left out.
  EXPECT_EQ(setup.DTFResultsByDistanceReq(hw, 100, 3e9, 1, 1, 0, &option, &fixed, &resolution, &maxDistance,
                                          &start, &stop, nullptr, nullptr),
            noError);
  EXPECT_EQ(setup.DTFResultsByBandwidthLimit(hw, 0, 3e9, 1, 1e8, 0, &option, &fixed, &resolution, &maxDistance,
                                             &start, &stop, nullptr, nullptr),
            noError);
  // An infinite span limit is held to the largest span.
  const DtfAnswer widest = BySpan(inf, 3e9, 1.0, 0);
  EXPECT_EQ(widest.status, noError);
  EXPECT_NEAR(widest.stop - widest.start, 1e9, 1e-6);
}

TEST_F(VNADTFSetupTest, APlanWithoutOptionsReportsOptionTwoZerosAndTheCentreLimits) {
  // On this grid the smallest step is 100 kHz, which reaches 1,498.96 m at Vp 1, so 1,500 m has no
  // plan.
  hw.tgFreqResolution = 1e5;
  setup.DTFUpdateCenterLimits(2e8);  // centres 1.1e8 .. 7.4e9 before the request
  const DtfAnswer a = ByDistance(1500, 3e9, 1.0, 0);
  ASSERT_EQ(a.status, noError);
  EXPECT_EQ(a.option, 2);
  EXPECT_EQ(a.fixed, 0.0);
  EXPECT_EQ(a.resolution, 0.0);
  EXPECT_EQ(a.maxDistance, 0.0);
  // start and stop carry the centre limits as they stood before this request: 1e7 + 1e8 and 7.5e9
  // - 1e8 for the 200 MHz span set above.
  EXPECT_DOUBLE_EQ(a.start, 1.1e8);
  EXPECT_DOUBLE_EQ(a.stop, 7.4e9);
  EXPECT_EQ(a.points, 0);
  EXPECT_EQ(a.count, 0);
  // The limits then follow a span of 2.6 GHz, held to the 1 GHz largest span.
  EXPECT_DOUBLE_EQ(setup.GetMinCenter(), 5.1e8);
  EXPECT_DOUBLE_EQ(setup.GetMaxCenter(), 7.0e9);
}

// The largest centre starts at 1 GHz and not near the top of the band, since the centre limits are
// worked out from a span only once a plan or DTFUpdateCenterLimits has run.
TEST_F(VNADTFSetupTest, DefaultsBeforeAnyPlan) {
  const DtfRanges defaults{3.0, 1500.0, 1e6, 1e9, 1e7, 1e9};
  DtfExpectRanges(Ranges(), defaults, "a new planning state");
  // No test changes the process's state.
  DtfRanges process{};
  ASSERT_EQ(VNADTFSetup::Process().DTFMinMaxValuesReq(&process.minDistance, &process.maxDistance,
                                                      &process.minSpan, &process.maxSpan, &process.minCenter,
                                                      &process.maxCenter),
            noError);
  DtfExpectRanges(process, defaults, "the process's planning state");
  EXPECT_EQ(&VNADTFSetup::Process(), &VNADTFSetup::Process());
  // One variable can take all the outputs, as only the refusal of the missing last one matters
  // here.
  double v = 0;
  EXPECT_EQ(setup.DTFMinMaxValuesReq(&v, &v, &v, &v, &v, nullptr), errorParameter);
}

// The range is worked out when it is asked for, from what the last plan left behind and the
// distance limits of the moment. That is why raising the limit changes the answer without a new
// plan.
TEST_F(VNADTFSetupTest, ReportedMaximumDistanceFollowsTheLastPlan) {
  // By span at Vp 0.66: min(1500, trunc(0.66 x 149,896,229 / 500)) = 1500.
  ASSERT_EQ(BySpan(1e9, 3e9, 0.66, 0).status, noError);
  EXPECT_DOUBLE_EQ(Ranges().maxDistance, 1500.0);
  // With the limit raised, the quotients themselves show.
  ASSERT_EQ(setup.SetMinMaxDistValues(1.0, 250000.0), noError);
  EXPECT_DOUBLE_EQ(Ranges().maxDistance, 197863.0) << "by span: Vp c / 2 / 500";
  // A step other than 500 Hz tells the two kinds of plan apart: by distance the quotient must
  // follow the hardware object's step, and its fraction is dropped, 98,931.5 giving 98,931.
  hw.tgFreqResolution = 1000.0;
  ASSERT_EQ(ByDistance(100, 3e9, 0.66, 0).status, noError);
  EXPECT_DOUBLE_EQ(Ranges().maxDistance, 98931.0) << "by distance: Vp c / 2 / the TG step";
  EXPECT_DOUBLE_EQ(Ranges().minDistance, 1.0);
}

TEST_F(VNADTFSetupTest, CentreLimitsKeepHalfTheSpanInsideTheBand) {
  // A 1 GHz span at the initial band.
  ASSERT_EQ(BySpan(1e9, 3e9, 1.0, 0).status, noError);
  EXPECT_DOUBLE_EQ(Ranges().minCenter, 5.1e8);
  EXPECT_DOUBLE_EQ(Ranges().maxCenter, 7.0e9);
  const struct {
    double span, minCenter, maxCenter;
  } cases[] = {
      {2e8, 1.1e8, 7.4e9},
      {1e3, 1.05e7, 7.4995e9},  // raised to the 1 MHz smallest span
      {5e9, 5.1e8, 7.0e9},      // held to the 1 GHz largest span
  };
  // Each span is first brought into 1 MHz to 1 GHz and then halved. For 1e3 Hz that means 0.5 MHz
  // inside each band edge, or 1.05e7 and 7.4995e9.
  for (const auto& c : cases) {
    setup.DTFUpdateCenterLimits(c.span);
    EXPECT_DOUBLE_EQ(setup.GetMinCenter(), c.minCenter) << c.span;
    EXPECT_DOUBLE_EQ(setup.GetMaxCenter(), c.maxCenter) << c.span;
  }
  // A band too narrow for the span: the maximum 1 MHz above the minimum.
  ASSERT_EQ(setup.SetMinMaxBandwidthValues(1e9, 1.5e9), noError);
  // The band leaves at most 500 MHz, so the 1 GHz asked for is held to that. Both limits would
  // then meet at 1.25e9, and the upper one is moved up so that the range does not become empty.
  setup.DTFUpdateCenterLimits(1e9);
  EXPECT_DOUBLE_EQ(setup.GetMinCenter(), 1.25e9);
  EXPECT_DOUBLE_EQ(setup.GetMaxCenter(), 1.251e9);
}

TEST_F(VNADTFSetupTest, SettersChangeTheNextPlanAndTheReportedRanges) {
  ASSERT_EQ(setup.SetMinMaxBandwidthValues(2e9, 2.5e9), noError);
  ASSERT_EQ(setup.SetMinMaxDistValues(5.0, 800.0), noError);
  // The largest span follows the new band at once, while the centre limits keep their old values
  // until the next plan.
  DtfExpectRanges(Ranges(), {5.0, 800.0, 1e6, 5e8, 1e7, 1e9}, "after the setters");
  // The next plan by span is held to the 500 MHz the band leaves.
  const DtfAnswer a = BySpan(1e9, 2.25e9, 1.0, 2);
  ASSERT_EQ(a.status, noError);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.points, 5001);
  EXPECT_NEAR(a.stop - a.start, 5e8, 1e-6);
  EXPECT_DOUBLE_EQ(a.maxDistance, 1498.96229);
  DtfExpectRanges(Ranges(), {5.0, 800.0, 1e6, 5e8, 2.25e9, 2.25e9 + 1e6}, "after a plan by span");
  // The distance limit holds the next plan by distance's report.
  ASSERT_EQ(ByDistance(100, 2.25e9, 1.0, 0).status, noError);
  // Without the limit, a plan by distance on the 500 Hz step would report 299,792 m at Vp 1.
  EXPECT_DOUBLE_EQ(Ranges().maxDistance, 800.0);
}

// Infinity is refused here although a request accepts it as a span limit. In each call one of the
// two values is usable, and it must not be taken over alone: after (1.0, inf) the smallest
// distance is still 3, not 1.
TEST_F(VNADTFSetupTest, SettersRefuseValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const DtfRanges before = Ranges();
  EXPECT_EQ(setup.SetMinMaxDistValues(nan, 100.0), errorParameter);
  EXPECT_EQ(setup.SetMinMaxDistValues(1.0, inf), errorParameter);
  EXPECT_EQ(setup.SetMinMaxBandwidthValues(1e7, nan), errorParameter);
  EXPECT_EQ(setup.SetMinMaxBandwidthValues(-inf, 1e9), errorParameter);
  DtfExpectRanges(Ranges(), before, "refused setters change nothing");
}

}  // namespace
}  // namespace VYX_API::test
