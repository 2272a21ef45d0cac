// The EMC detector: the eight standards' bandwidth tables, the filter shape,
// the dwell-time plan, the readings, and monitoring across sweeps with the
// quasi-peak state carried per segment.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "meascore/EMCDetector.h"
#include "meascore/tests/QuasiPeakOracle.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::QuasiPeakTest {

namespace {

using Getter = void (*)(double&, double&, double&, double);

// One row pairs a standard with the getter for that same standard, so the loop can query both
// routes at one frequency. def, min and max are the expected outputs in the getter's own argument
// order.
struct TableCase {
    EMCFilterType standard;
    Getter getter;
    double freqHz;
    double def, min, max;
};

TEST(EMCDetectorTest, StandardsTablesAtTheirEdges) {
    // The frequencies sit on or just beside the band limits, so a changed comparison shows up. At
    // 150 kHz CISPR still gives 200, and 1 Hz higher it gives 9000. At 1 GHz it still gives
    // 120000, so there too the limit belongs to the lower band.
    const TableCase CASES[] = {
        // CISPR: 150 kHz exactly is band A here.
        {EMCFilterType::CISPR, &EMCDetector::GetCISPR6dBBW, 150e3, 200, 10, 1000},
        {EMCFilterType::CISPR, &EMCDetector::GetCISPR6dBBW, 150001, 9000, 1000, 10000},
        {EMCFilterType::CISPR, &EMCDetector::GetCISPR6dBBW, 1e9, 120000, 10000, 500000},
        {EMCFilterType::CISPR, &EMCDetector::GetCISPR6dBBW, 1.5e9, 952381, 100000, 10000000},
        {EMCFilterType::FCC, &EMCDetector::GetFCC6dBBW, 30e6, 9000, 1000, 10000},
        {EMCFilterType::FCC, &EMCDetector::GetFCC6dBBW, 1.5e9, 1000000, 100000, 10000000},
        {EMCFilterType::CISPR_EN55012, &EMCDetector::GetEN55012_6dBBW, 10e6, 1392000, 100000, 10000000},
        {EMCFilterType::CISPR_EN55012, &EMCDetector::GetEN55012_6dBBW, 1e9, 167040, 10000, 500000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 150e3, 278.4, 10, 1000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 30e6, 12528, 1000, 15000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 1567e6, 12528, 1000, 15000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 1575e6, 12528, 1000, 15000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 1590e6, 167040, 10000, 500000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 1.6e9, 12528, 1000, 15000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 2e9, 167040, 10000, 500000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 18e9, 167040, 10000, 500000},
        {EMCFilterType::CISPR_EN55025, &EMCDetector::GetEN55025_6dBBW, 18.5e9, 1392000, 100000, 10000000},
        {EMCFilterType::MilGov, &EMCDetector::GetMILGOV6dBBW, 25, 1000000, 100000, 10000000},
        {EMCFilterType::MilGov, &EMCDetector::GetMILGOV6dBBW, 30, 1000000, 100000, 10000000},
        {EMCFilterType::MilGov, &EMCDetector::GetMILGOV6dBBW, 1e3, 10, 1, 100},
        {EMCFilterType::MilGov, &EMCDetector::GetMILGOV6dBBW, 150e3, 1000, 100, 10000},
        {EMCFilterType::MilGov, &EMCDetector::GetMILGOV6dBBW, 1e9, 100000, 10000, 1000000},
        {EMCFilterType::DEFSTAN, &EMCDetector::GetDEFSTAN6dBBW, 25, 10, 1, 100},
        {EMCFilterType::DEFSTAN, &EMCDetector::GetDEFSTAN6dBBW, 20, 1000000, 100000, 10000000},
        {EMCFilterType::DEFSTAN, &EMCDetector::GetDEFSTAN6dBBW, 10e6, 10000, 1000, 10000},
        {EMCFilterType::DefStan_DRE01, &EMCDetector::GetDefStan_DRE016dBBW, 5e3, 100, 10, 1000},
        {EMCFilterType::DefStan_DRE01, &EMCDetector::GetDefStan_DRE016dBBW, 30e6, 10000, 1000, 10000},
        {EMCFilterType::DefStan_DRE01, &EMCDetector::GetDefStan_DRE016dBBW, 450e6, 10000, 1000, 100000},
        {EMCFilterType::DefStan_DRE01, &EMCDetector::GetDefStan_DRE016dBBW, 500e6, 100000, 10000, 1000000},
        {EMCFilterType::DefStan_DRE01, &EMCDetector::GetDefStan_DRE016dBBW, 2e9, 1000000, 100000, 10000000},
        {EMCFilterType::DefStan_DRE03, &EMCDetector::GetDefStan_DRE036dBBW, 100e3, 1000, 100, 10000},
        {EMCFilterType::DefStan_DRE03, &EMCDetector::GetDefStan_DRE036dBBW, 1.6e6, 10000, 1000, 10000},
        {EMCFilterType::DefStan_DRE03, &EMCDetector::GetDefStan_DRE036dBBW, 10e6, 1000, 100, 10000},
        {EMCFilterType::DefStan_DRE03, &EMCDetector::GetDefStan_DRE036dBBW, 100e6, 10000, 1000, 100000},
        {EMCFilterType::DefStan_DRE03, &EMCDetector::GetDefStan_DRE036dBBW, 1e9, 100000, 10000, 1000000},
    };
    for (const TableCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << "standard " << static_cast<int>(c.standard) << " at " << c.freqHz);
        // No row expects -1, so a getter that leaves an output unwritten fails here instead of
        // passing on a stale value from the previous row.
        double def = -1, min = -1, max = -1;
        c.getter(def, min, max, c.freqHz);
        // The comparison is exact. A table entry such as 278.4 held as a float and widened to
        // double would differ from the literal and fail.
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        double d2 = -1, min2 = -1, max2 = -1;
        // The lookup by standard must reach the same table as the direct call. The results are
        // compared with def, min and max from the getter, so a standard routed to a neighbouring
        // table is caught wherever the two differ.
        EMCDetector::GetRBWValue(d2, min2, max2, c.freqHz, c.standard);
        EXPECT_EQ(d2, def);
        EXPECT_EQ(min2, min);
        EXPECT_EQ(max2, max);
    }
    // No table: the outputs stay as the caller set them.
    for (EMCFilterType none : {EMCFilterType::None, EMCFilterType::NonCISPR, static_cast<EMCFilterType>(42)}) {
        // Three different start values are used so that a swap between the outputs is noticed as
        // well as a write to one of them.
        double def = -1, min = -2, max = -3;
        EMCDetector::GetRBWValue(def, min, max, 1e6, none);
        EXPECT_EQ(def, -1);
        EXPECT_EQ(min, -2);
        EXPECT_EQ(max, -3);
    }
}

TEST(EMCDetectorTest, TimeConstantsPut150kHzIntoBandA) {
    // The band is chosen from the constructor's frequency, with 150 kHz on the lower side: the
    // charge constant is 0.045 there and 0.001 just 1 Hz above.
    EXPECT_EQ(EMCDetector(150e3).GetTimeConstants().charge, 0.045);
    EXPECT_EQ(EMCDetector(150001).GetTimeConstants().charge, 0.001);
    EXPECT_EQ(EMCDetector(150001).GetTimeConstants().discharge, 0.16);
    EXPECT_EQ(EMCDetector().GetTimeConstants().discharge, 0.55);
    // Planning takes the band of its frequency.
    EMCDetector det(1e9, Kaiser);
    // The detector was built for 1 GHz, but the plan below is asked for 150 kHz. The discharge
    // constant must follow the planning call and become 0.5. The Kaiser window supplies the
    // acquisition time, as no manual time is set.
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 200, 150e3, -1);
    EXPECT_EQ(det.GetTimeConstants().discharge, 0.5);
}

// With a dwell time the count is dwell / acquisition time, cut to a whole number: 0.5 / 0.125 = 4
// and 0.1 / 0.125 = 0.8, giving 0. A dwell of -1 means none given; then the quasi-peak and
// averaging rows take 2 s worth plus one, 2 / 0.125 + 1 = 17, and the peak rows take one.
TEST(EMCDetectorTest, DwellTimePlan) {
    struct {
        DetectorType detector;
        double dwellS;
        int n;
    } cases[] = {
        {CISPRQPk, 0.5, 4},  {CISPRQPk, -1, 17}, {CISPRAvg, -1, 17}, {CISPR_DBAve, -1, 17},
        {Max, -1, 1},        {Average, 0.1, 0},  {CISPRPk, -1, 1},
    };
    EMCDetector det;  // no window: the manual time is needed
    // 0.125 is a power of two, so it is held exactly and the quotients 4 and 16 have no rounding
    // that could move the truncated count.
    det.SetManualAcqTime(true, 0.125);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.detector << " dwell " << c.dwellS);
        det.SetDetector(c.detector);
        double t2 = 0;
        // Starting at -1 separates a count of 0 that was really written, as in the Average row,
        // from an output left alone.
        int n = -1;
        det.GetHWAcqParameters(t2, n, 9e3, 1e6, c.dwellS);
        EXPECT_EQ(t2, 0.125);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(det.GetAcqCount(), c.n);
    }
    // The type belongs to each detector: setting another's changes nothing.
    EMCDetector other;
    // Both detectors share the same manual time, so the detector type is the sole reason for 17
    // against 1 below.
    other.SetManualAcqTime(true, 0.125);
    det.SetDetector(CISPRQPk);
    other.SetDetector(Max);
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    EXPECT_EQ(n, 17);
    other.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    EXPECT_EQ(n, 1);

    // Automatic time: the window's constant / rbw.
    struct {
        WindowType shape;
        double centerHz;
        float constant;
    } windows[] = {
        {CISPR, 1e6, CISPR6dBWindow::BAND_CD_RBW_SCALING},
        {CISPR, 500e6, CISPR6dBWindow::OTHER_RBW_SCALING},
        {Kaiser, 1e6, KaiserWindow::STANDARD_RBW_SCALING},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.shape);
        // The centre frequency goes to the constructor and to the planning call alike. For the
        // CISPR shape it decides the constant: 1 MHz and 500 MHz use different ones.
        EMCDetector win(w.centerHz, w.shape);
        win.SetDetector(CISPRQPk);
        double t2 = 0;
        int n = 0;
        win.GetHWAcqParameters(t2, n, 9e3, w.centerHz, -1);
        // The float constant is widened before the division, so the quotient is formed in double
        // and can be compared exactly with t2.
        const double want = static_cast<double>(w.constant) / 9e3;
        EXPECT_EQ(t2, want);
        EXPECT_EQ(n, static_cast<int>(std::trunc(2.0 / want)) + 1);
        // A zero bandwidth: one acquisition, or none within a dwell time.
        win.GetHWAcqParameters(t2, n, 0.0, w.centerHz, -1);
        // This agrees with the count formula when the time grows without bound: 2 / infinity is 0,
        // and the added one leaves 1.
        EXPECT_EQ(n, 1);
        win.GetHWAcqParameters(t2, n, 0.0, w.centerHz, 1.0);
        // The dwell formula has no added one, so 1.0 / infinity stays at 0.
        EXPECT_EQ(n, 0);
    }
}

TEST(EMCDetectorTest, FilterShapeWithoutWindowIsRefused) {
    // Shapes the factory does not make.
    for (WindowType bad : {Blackman, UserDefined, static_cast<WindowType>(99)}) {
        SCOPED_TRACE(bad);
        try {
            EMCDetector det(1e6, bad);
            // Reached when the constructor accepts the shape. Without it a missing exception would
            // pass unnoticed, since the check on the error code sits in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const DSPLException& e) {
            EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
        }
    }
    // This detector starts with a usable shape and a successful plan, so the later refusals come
    // from the failed change of shape and not from an object that was never set up.
    EMCDetector det(1e6, Hann);
    det.SetDetector(CISPRQPk);
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    try {
        // A refused shape does not leave the old one in place: Hann is gone afterwards and the
        // filter shape reads None. A caller that catches the exception must set a new shape or a
        // manual time before planning again.
        det.SetFilterShape(Tukey);
        ADD_FAILURE() << "accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
    }
    // No window now, and no manual time: nothing defines the acquisition.
    EXPECT_EQ(det.GetFilterShape(), None);
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1); });
    TestSupport::ExpectInvalidParameter([&] { EMCDetector().GetHWAcqParameters(t2, n, 9e3, 1e6, -1); });
    // A manual time serves, and a new shape restores the automatic plan.
    det.SetManualAcqTime(true, 0.01);
    det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    // The manual time replaces the missing window: 2 / 0.01 = 200, plus one.
    EXPECT_EQ(n, 201);
    // The manual time has to be switched off before the new shape can define the time again,
    // because a manual time takes precedence over the window.
    det.SetManualAcqTime(false, 0.0);
    det.SetFilterShape(CISPR);
    det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    EXPECT_EQ(t2, static_cast<double>(CISPR6dBWindow::BAND_CD_RBW_SCALING) / 9e3);
    // Counts with no defined value.
    det.SetManualAcqTime(true, 0.0);
    // A time of zero would make 2 / 0 acquisitions, which no int can hold, so the plan is refused.
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1); });
    det.SetManualAcqTime(true, 1e-3);
    // Here each value is finite but the quotient is not usable: 1e9 / 1e-3 = 1e12 exceeds a 32-bit
    // int. The NaN dwell below must be refused too, although it fails every ordered comparison.
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 9e3, 1e6, 1e9); });
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 9e3, 1e6, std::nan("")); });
}

TEST(EMCDetectorTest, ReadingsWithoutMonitoring) {
    EMCDetector det;
    const VecReal32 acq[3] = {Values({1, 10, 0}), Values({2, 1000, 0}), Values({6, 100, 0})};
    // The five readings run interleaved on one detector, each with its own output vector that is
    // passed back in for the next acquisition. They must not disturb one another.
    VecReal32 avg, cisprAvg, peak, dbAvg, avgDb;
    // Running means of the first point: 1, then (1 + 2) / 2 = 1.5, then (1 + 2 + 6) / 3 = 3. The
    // output is valid after any acquisition, not just the last.
    const float wantAvg[3] = {1, 1.5f, 3};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        det.Apply(avg, acq[k], k, 3, Average);
        det.Apply(cisprAvg, acq[k], k, 3, CISPRAvg);
        det.Apply(peak, acq[k], k, 3, CISPRPk);
        det.Apply(dbAvg, acq[k], k, 3, CISPR_DBAve);
        det.Apply(avgDb, acq[k], k, 3, AverageDB);
        EXPECT_EQ(avg[0], wantAvg[k]);  // the mean so far
        EXPECT_TRUE(avg == cisprAvg);
    }
    EXPECT_TRUE(peak == Values({6, 1000, 0}));
    // Geometric means; the natural-logarithm form guards the zero.
    EXPECT_NEAR(dbAvg[1], 100.0, 1e-3);
    // The second point is the cube root of 10 * 1000 * 100 = 1e6, so 100; a plain mean would give
    // 370. The first point below is the cube root of 1 * 2 * 6 = 12.
    EXPECT_NEAR(avgDb[1], 100.0, 1e-3);
    EXPECT_NEAR(avgDb[0], std::cbrt(12.0), 1e-5);
    EXPECT_TRUE(std::isfinite(avgDb[2]));
    EXPECT_LT(avgDb[2], 1e-30f);
    // One acquisition: the input.
    VecReal32 one;
    det.Apply(one, acq[1], 0, 1, Average);
    EXPECT_TRUE(one == acq[1]);
    // Not handled: unchanged.
    VecReal32 out = Values({9});
    // The output starts with a different length and value from the input, so a copy of the input
    // would be seen as well as a cleared result.
    det.Apply(out, acq[0], 0, 1, RMS);
    EXPECT_TRUE(out == Values({9}));
}

// A detector monitoring `detector` over `segments` segments.
void SetUpMonitoring(EMCDetector& det, DetectorType detector, int segments, double acqTimeS) {
    // The order matters. The plan comes first, and the segment count must be set before the set-up
    // call, which sizes the counters from it. The detector type must also be set by then, since it
    // decides whether a quasi-peak store is made.
    det.SetDetector(detector);
    det.SetManualAcqTime(true, acqTimeS);
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    det.SetMonitoredDetector(detector);
    det.SetSegmentCount(segments);
    det.SetMonitoring(true);
    det.setupEMCMonitoringMode(9e3, 1e6);
}

TEST(EMCDetectorTest, MonitoredAveragesSpanTheSweeps) {
    for (DetectorType d : {Average, CISPRAvg}) {
        SCOPED_TRACE(d);
        EMCDetector det;
        SetUpMonitoring(det, d, 1, 0.125);
        VecReal32 out;
        // With one acquisition per sweep, index 0 comes again on the second call. Monitoring must
        // continue the mean there, (2 + 4) / 2 = 3, where an unmonitored reading would start again
        // at 4.
        det.Apply(out, Values({2}), 0, 1, d);
        EXPECT_EQ(out[0], 2.0f);
        EXPECT_EQ(det.GetSweepCount(0), 1);
        det.Apply(out, Values({4}), 0, 1, d);
        EXPECT_EQ(out[0], 3.0f);
        EXPECT_EQ(det.GetSweepCount(0), 2);
        // Over all acquisitions of the sweeps: (1 + 3 + 5 + 7) / 4.
        det.resetEMCMonitoringMode();
        // A reset zeroes the counter but leaves monitoring set up, so the next sweeps can be
        // applied without another set-up call.
        EXPECT_EQ(det.GetSweepCount(0), 0);
        for (int sweep = 0; sweep < 2; ++sweep)
            for (int k = 0; k < 2; ++k) det.Apply(out, Values({static_cast<float>(1 + 4 * sweep + 2 * k)}), k, 2, d);
        EXPECT_EQ(out[0], 4.0f);
    }
    // The dB average combines the logarithms: a geometric mean over sweeps.
    EMCDetector det;
    SetUpMonitoring(det, CISPR_DBAve, 1, 0.125);
    VecReal32 out;
    det.Apply(out, Values({10}), 0, 1, CISPR_DBAve);
    det.Apply(out, Values({1000}), 0, 1, CISPR_DBAve);
    // The square root of 10 * 1000 is 100; averaging the two powers directly would give 505.
    EXPECT_NEAR(out[0], 100.0, 1e-3);
}

TEST(EMCDetectorTest, MonitoredPeakHoldsAcrossSweepsUntilReset) {
    EMCDetector det;
    SetUpMonitoring(det, Max, 2, 0.125);
    VecReal32 out;
    // Each segment holds its own maximum: segment 0's larger values do not
    // reach segment 1.
    for (int sweep = 0; sweep < 2; ++sweep) {
        // The same output vector serves both segments, so it holds the other segment's values on
        // entry. The held maxima must therefore come from the detector's own store for the
        // selected segment.
        det.SetSegmentIndex(0);
        det.Apply(out, Values({50, 50}), 0, 1, Max);
        det.SetSegmentIndex(1);
        det.Apply(out, sweep == 0 ? Values({5, 1}) : Values({2, 3}), 0, 1, Max);
    }
    // Segment 1 saw {5, 1} and then {2, 3}, and the maximum is taken point by point.
    EXPECT_TRUE(out == Values({5, 3}));
    det.resetEMCMonitoringMode();
    det.Apply(out, Values({2, 3}), 0, 1, Max);
    EXPECT_TRUE(out == Values({2, 3}));
    // Without monitoring every reading starts afresh.
    EMCDetector plain;
    plain.Apply(out, Values({5, 1}), 0, 1, Max);
    plain.Apply(out, Values({2, 3}), 0, 1, Max);
    EXPECT_TRUE(out == Values({2, 3}));
}

// Quasi-peak monitoring continues each segment's state: two sweeps of N
// acquisitions read as one run of 2N, segment by segment, even with the
// segments interleaved; after a reset the reading is a plain detector's.
TEST(EMCDetectorTest, MonitoredQuasiPeakContinuesPerSegment) {
    // Several segments, and more than one acquisition per sweep, are needed to tell state carried
    // over a sweep boundary from state carried over a segment change.
    constexpr int SEGMENTS = 3, N = 4, POINTS = 5;
    constexpr double ACQ_TIME_S = 0.01;
    EMCDetector det;
    SetUpMonitoring(det, CISPRQPk, SEGMENTS, ACQ_TIME_S);
    ASSERT_TRUE(det.HasQPStore());
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Each call draws new random values, so the result must be kept and given to both sides of a
    // comparison. The level drops to a tenth after the first acquisition of sweep 1, which brings
    // the discharge into play, and the factor segment + 1 sets the segments apart in level.
    auto input = [&](int sweep, int segment, int k) {
        VecReal32 v(POINTS);
        for (int i = 0; i < POINTS; ++i) v[i] = u(gen) * (sweep == 1 && k > 0 ? 0.1f : 1.0f) * (segment + 1);
        return v;
    };
    // One reference per segment, built with the detector's own time constants. They are not
    // restarted between sweeps, so each sees its 2N inputs as a single run.
    std::vector<Spectrum> oracles(SEGMENTS, Spectrum(POINTS, ACQ_TIME_S, det.GetTimeConstants()));
    VecReal32 out;
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int segment = 0; segment < SEGMENTS; ++segment) {
            SCOPED_TRACE(testing::Message() << "sweep " << sweep << " segment " << segment);
            det.SetSegmentIndex(segment);
            for (int k = 0; k < N; ++k) {
                const VecReal32 in = input(sweep, segment, k);
                det.Apply(out, in, k, N, CISPRQPk);
                ExpectNear(out, oracles[static_cast<std::size_t>(segment)].Step(in), 1e-4);
            }
            // The counter advances once for the N acquisitions of a sweep and not once per Apply
            // call: after four calls in sweep 0 it reads 1.
            EXPECT_EQ(det.GetSweepCount(segment), sweep + 1);
        }
    }

    det.resetEMCMonitoringMode();
    EMCDetector plain;
    plain.SetDetector(CISPRQPk);
    // The reference detector has no window, so the manual time is what lets it plan. It must equal
    // the monitored detector's time, because the quasi-peak reading depends on it.
    plain.SetManualAcqTime(true, ACQ_TIME_S);
    double t2 = 0;
    int n = 0;
    plain.GetHWAcqParameters(t2, n, 9e3, 1e6, -1);
    VecReal32 plainOut;
    // Segment 2 has two sweeps of history and the highest levels, so any state that outlived the
    // reset would raise its reading above the plain one.
    det.SetSegmentIndex(2);
    for (int k = 0; k < N; ++k) {
        const VecReal32 in = input(0, 2, k);
        det.Apply(out, in, k, N, CISPRQPk);
        plain.Apply(plainOut, in, k, N, CISPRQPk);
        // Both sides run the same code on the same input, so equality is exact here, unlike the
        // tolerance used against the reference model above.
        EXPECT_TRUE(out == plainOut) << k;
    }
}

TEST(EMCDetectorTest, MonitoringCountersMatchTheSegments) {
    EMCDetector det;
    SetUpMonitoring(det, Average, 2, 0.125);
    VecReal32 out;
    // With two segments the valid indices are 0 and 1, so 2 is the first one past the end.
    det.SetSegmentIndex(2);
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), 0, 1, Average); });
    det.SetSegmentIndex(-1);
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), 0, 1, Average); });
    // A segment count the counters were not allocated for.
    det.SetSegmentCount(3);
    // Index 1 is valid for two segments and for three. The refusal below therefore comes from the
    // changed count and not from the index.
    det.SetSegmentIndex(1);
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), 0, 1, Average); });
    // Setting up again sizes them anew.
    det.setupEMCMonitoringMode(9e3, 1e6);
    det.SetSegmentIndex(2);
    det.Apply(out, Values({1}), 0, 1, Average);
    EXPECT_EQ(det.GetSweepCount(2), 1);
    // Cleared: monitoring without counters is refused too.
    det.clearEMCMonitoringMode();
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), 0, 1, Average); });
    // A bad count is accepted by the setter and refused at set-up, where the counters are sized.
    det.SetSegmentCount(-1);
    TestSupport::ExpectInvalidParameter([&] { det.setupEMCMonitoringMode(9e3, 1e6); });
    // Negative acquisition index, and a length change within a reading.
    det.SetMonitoring(false);
    // Monitoring is off now, so the missing counters no longer matter and the index itself is what
    // gets refused.
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), -1, 1, Average); });
    // Index 0 starts a reading and fixes its length at two points; index 1 must then bring two
    // points as well, or the running mean would have nothing to combine with.
    det.Apply(out, Values({1, 2}), 0, 2, Average);
    TestSupport::ExpectInvalidParameter([&] { det.Apply(out, Values({1}), 1, 2, Average); });
}

TEST(EMCDetectorTest, MonitoringSetUpZeroesOnANewPlanOnly) {
    EMCDetector det;
    SetUpMonitoring(det, Average, 1, 0.125);
    VecReal32 out;
    det.Apply(out, Values({1}), 0, 1, Average);
    // Calling set-up again with an unchanged plan is harmless: the sweep counted above survives. A
    // new centre frequency makes the averages meaningless, so the next call starts from zero.
    det.setupEMCMonitoringMode(9e3, 1e6);  // same bandwidth and centre
    EXPECT_EQ(det.GetSweepCount(0), 1);
    det.setupEMCMonitoringMode(9e3, 2e6);
    EXPECT_EQ(det.GetSweepCount(0), 0);
    EXPECT_EQ(det.GetCenterFreq(), 2e6);
    // The quasi-peak store belongs to a quasi-peak plan.
    EXPECT_FALSE(det.HasQPStore());
    // Bandwidth and centre stay the same here, so the change of detector alone must be enough for
    // set-up to create the store.
    det.SetDetector(CISPRQPk);
    det.setupEMCMonitoringMode(9e3, 2e6);
    EXPECT_TRUE(det.HasQPStore());
    det.clearEMCMonitoringMode();
    EXPECT_FALSE(det.HasQPStore());
    // After clearing, the counter query still answers with 0, whereas Apply under monitoring is
    // refused in that state.
    EXPECT_EQ(det.GetSweepCount(0), 0);
}

}  // namespace
}  // namespace DSPL::QuasiPeakTest
