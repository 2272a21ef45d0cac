// The stepped spectrum's set-up: step plans, repeated and centre-only
// set-ups, time-domain parameters (VBW, fixed sample counts), refused
// inputs and the planning queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "meascore/SteppedSpectrum.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::SteppedTest {

namespace {

struct PlanCase {
    int tracePoints;
    int steps;
    int stitch;
    int traceUpsampling;
    int firstOut, innerOut, lastOut;  // trace points per step, after stitch decimation
    double stepSpan;
};

// 1 GHz span over 40 MHz acquisitions: 801 points (1.25 MHz bins, 33 points
// a step); 101 points (5 points a step would be fewer than 7: planned at
// three times the density, 1, 12 x 25 and 2 points, and decimated back);
// 800 points (even: the steps cover 799).  The points before the stitch
// decimation show in the set-up dump (SteppedSpectrumDumpTest).
const PlanCase PLAN_CASES[] = {
    {801, 25, 1, 10, 32, 32, 33, 40e6},
    {101, 27, 3, 23, 0, 4, 1, 12 * 1e9 / 302},
    {800, 27, 1, 10, 24, 30, 25, 30 * 1e9 / 799},
};

TEST(SteppedSpectrumPlanTest, StepTables) {
    for (const PlanCase& c : PLAN_CASES) {
        SCOPED_TRACE(c.tracePoints);
        SteppedSpectrum ss;
        Request r;
        r.tracePoints = c.tracePoints;
        const Plan p = InitWith(ss, r);
        ASSERT_EQ(p.freqs.GetSize(), c.steps);
        ASSERT_EQ(p.points.GetSize(), c.steps);
        int tu = 0, stitch = 0;
        ss.GetUpsampleRate(tu, stitch);
        EXPECT_EQ(stitch, c.stitch);
        EXPECT_EQ(tu, c.traceUpsampling);

        const int h = (c.steps - 1) / 2;
        const double tol = 1e-6;
        EXPECT_NEAR(p.freqs[0], r.center - r.span / 2 + c.stepSpan / 2, tol);
        EXPECT_NEAR(p.freqs[c.steps - 1], r.center + r.span / 2 - c.stepSpan / 2, tol);
        for (int i = 1; i < c.steps - 1; ++i) EXPECT_NEAR(p.freqs[i], r.center + (i - h) * c.stepSpan, tol) << i;
        for (int i = 0; i < c.steps; ++i) {
            EXPECT_EQ(p.spans[i], ACQ_SPAN);
            EXPECT_EQ(p.samples[i], TRANSFORM_LENGTH);
        }
        EXPECT_EQ(p.points[0], c.firstOut);
        EXPECT_EQ(p.points[c.steps - 1], c.lastOut);
        for (int i = 1; i < c.steps - 1; ++i) EXPECT_EQ(p.points[i], c.innerOut) << i;
        // The returned points add up to the trace (one less for an even one).
        EXPECT_EQ(Sum(p.points), c.tracePoints % 2 == 1 ? c.tracePoints : c.tracePoints - 1);
        EXPECT_DOUBLE_EQ(p.rbw, static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING) / TRANSFORM_LENGTH * FS);
        EXPECT_EQ(p.vbw, 0.0);
    }
}

TEST(SteppedSpectrumPlanTest, FirstExampleCentres) {
    SteppedSpectrum ss;
    const Plan p = InitWith(ss, Request{});
    ASSERT_EQ(p.freqs.GetSize(), 25);
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(p.freqs[i], 2e9 - 480e6 + 40e6 * i, 1e-6) << i;
}

TEST(SteppedSpectrumPlanTest, SingleStepWhenTheAcquisitionCoversTheSpan) {
    for (int points : {801, 101}) {
        SCOPED_TRACE(points);
        SteppedSpectrum ss;
        Request r;
        r.span = 20e6;
        r.tracePoints = points;
        const Plan p = InitWith(ss, r);
        ASSERT_EQ(p.freqs.GetSize(), 1);
        EXPECT_EQ(p.freqs[0], r.center);
        EXPECT_EQ(p.spans[0], ACQ_SPAN);
        EXPECT_EQ(p.points[0], points);
        EXPECT_EQ(p.samples[0], TRANSFORM_LENGTH);
        // 149 transform bins across 20 MHz: 801 points suffice, 101 need two
        // chirp-z points each.
        int tu = 0, stitch = 0;
        ss.GetUpsampleRate(tu, stitch);
        EXPECT_EQ(tu, points == 801 ? 1 : 2);
        EXPECT_EQ(stitch, 1);
    }
}

TEST(SteppedSpectrumPlanTest, SearchForTheSmallestStepPointCountWidensTheSteps) {
    // 11 points over 1 GHz: the fixed minimum of 7 points a step plans 29
    // steps of 36.6 MHz at 15 times the density; the search finds 41 points
    // a step, 25 steps of the full 40 MHz at 91 times the density.
    struct {
        bool larger;
        int steps;
        int stitch;
        double stepSpan;
    } cases[] = {{false, 29, 15, 12 * 1e9 / 328}, {true, 25, 91, 40e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.larger);
        SteppedSpectrum ss;
        Request r;
        r.tracePoints = 11;
        r.larger = c.larger;
        const Plan p = InitWith(ss, r);
        ASSERT_EQ(p.freqs.GetSize(), c.steps);
        int tu = 0, stitch = 0;
        ss.GetUpsampleRate(tu, stitch);
        EXPECT_EQ(stitch, c.stitch);
        EXPECT_NEAR(p.freqs[2] - p.freqs[1], c.stepSpan, 1e-6);
        EXPECT_EQ(Sum(p.points), 11);
    }
}

// Apply1 of a fixed record at step 0, to tell a power from a magnitude output.
float FirstSpectrumValue(SteppedSpectrum& ss) {
    VecCplx32 iq(TRANSFORM_LENGTH);
    for (int i = 0; i < iq.GetSize(); ++i) iq[i] = {std::cos(0.3f * i), std::sin(0.3f * i)};
    VecReal32 spectrum;
    ss.Apply1(spectrum, iq, 0, Max);
    return spectrum[0];
}

TEST(SteppedSpectrumPlanTest, RepeatedInitChangesNothing) {
    SteppedSpectrum reference;
    InitWith(reference, Request{});
    const float magnitude = FirstSpectrumValue(reference);

    SteppedSpectrum ss;
    const Plan first = InitWith(ss, Request{});
    ss.SetApply1MagSqrOutput();
    const Plan again = InitWith(ss, Request{});
    EXPECT_TRUE(SamePlan(first, again));
    EXPECT_TRUE(ss.IsInitialized());
    // Nothing was planned again: a full set-up clears the power output.
    EXPECT_FLOAT_EQ(FirstSpectrumValue(ss), magnitude * magnitude);

    // An enquiry with the same inputs answers the same plan and keeps the
    // measuring set-up.
    Request enquiry;
    enquiry.enquiry = true;
    EXPECT_TRUE(SamePlan(first, InitWith(ss, enquiry)));
    EXPECT_TRUE(ss.IsInitialized());

    // Any other input plans in full.
    Request other;
    other.rbw = 299e3;
    InitWith(ss, other);
    InitWith(ss, Request{});
    EXPECT_FLOAT_EQ(FirstSpectrumValue(ss), magnitude);
}

TEST(SteppedSpectrumPlanTest, CentreOnlyChangeShiftsTheSteps) {
    SteppedSpectrum ss;
    const Plan first = InitWith(ss, Request{});
    ss.SetApply1MagSqrOutput();
    const float power = FirstSpectrumValue(ss);
    Request moved;
    moved.center = 2.1e9;
    const Plan shifted = InitWith(ss, moved);
    ASSERT_EQ(shifted.freqs.GetSize(), first.freqs.GetSize());
    for (int i = 0; i < first.freqs.GetSize(); ++i) EXPECT_NEAR(shifted.freqs[i], first.freqs[i] + 100e6, 1e-6) << i;
    EXPECT_TRUE(SameInts(shifted.points, first.points));
    EXPECT_TRUE(SameInts(shifted.samples, first.samples));
    EXPECT_EQ(shifted.rbw, first.rbw);
    // Moved, not planned again.
    EXPECT_EQ(FirstSpectrumValue(ss), power);

    // A single step sits at the new centre.
    SteppedSpectrum single;
    Request narrow;
    narrow.span = 20e6;
    InitWith(single, narrow);
    narrow.center = 123.5e6;
    EXPECT_EQ(InitWith(single, narrow).freqs[0], 123.5e6);
}

TEST(SteppedSpectrumPlanTest, EnquiryWithNewInputsLeavesTheObjectNotInitialised) {
    SteppedSpectrum ss;
    InitWith(ss, Request{});
    Request enquiry;
    enquiry.enquiry = true;
    enquiry.tracePoints = 101;
    const Plan p = InitWith(ss, enquiry);
    EXPECT_EQ(p.freqs.GetSize(), 27);
    EXPECT_FALSE(ss.IsInitialized());
    VecReal32 trace;
    TestSupport::ExpectInvalidParameter([&] { ss.Apply(trace, VecCplx32(TRANSFORM_LENGTH), 0); });
    // A measuring set-up with the same inputs builds what the enquiry left out.
    enquiry.enquiry = false;
    InitWith(ss, enquiry);
    EXPECT_TRUE(ss.IsInitialized());
}

TEST(SteppedSpectrumPlanTest, VideoBandwidthAveragesMoreTransforms) {
    // Samples per step = round(416 x the averaging factor of VBW/RBW), the
    // log form for the dB-average detector; a factor of 1 or below plans one
    // transform.
    struct {
        double vbw;
        DetectorType detector;
        int samples;
    } cases[] = {{30e3, Max, 1556}, {30e3, AverageDB, 2332}, {300e3, Max, 438},
                 {300e3, AverageDB, 456}, {3e6, Max, TRANSFORM_LENGTH}, {0.0, Max, TRANSFORM_LENGTH}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vbw);
        SCOPED_TRACE(c.detector);
        SteppedSpectrum ss;
        Request r;
        r.span = 20e6;
        r.vbw = c.vbw;
        r.detector = c.detector;
        const Plan p = InitWith(ss, r);
        EXPECT_EQ(p.samples[0], c.samples);
        EXPECT_EQ(p.vbw, 0.0);
        // The transform, hence the RBW, stays.
        EXPECT_DOUBLE_EQ(p.rbw, static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING) / TRANSFORM_LENGTH * FS);
    }
}

TEST(SteppedSpectrumPlanTest, FewerActualSamplesShortenTheTransform) {
    SteppedSpectrum ss;
    Request r;
    r.numActual = 300;
    const Plan p = InitWith(ss, r);
    EXPECT_EQ(p.samples[0], 300);
    EXPECT_DOUBLE_EQ(p.rbw, static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING) / 300 * FS);
    VecReal32 w;
    ss.GetWindowCoefficients(w);
    EXPECT_EQ(w.GetSize(), 300);

    // More samples than one transform keep the transform.
    r.numActual = 2000;
    const Plan more = InitWith(ss, r);
    EXPECT_EQ(more.samples[0], 2000);
    EXPECT_DOUBLE_EQ(more.rbw, static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING) / TRANSFORM_LENGTH * FS);
}

TEST(SteppedSpectrumPlanTest, RefusesInputsWithoutADefinedPlan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        const char* what;
        void (*change)(Request&, double nan, double inf);
    } cases[] = {
        {"one trace point", [](Request& r, double, double) { r.tracePoints = 1; }},
        {"no trace points", [](Request& r, double, double) { r.tracePoints = 0; }},
        {"zero span", [](Request& r, double, double) { r.span = 0.0; }},
        {"negative span", [](Request& r, double, double) { r.span = -1e6; }},
        {"NaN span", [](Request& r, double n, double) { r.span = n; }},
        {"infinite span", [](Request& r, double, double i) { r.span = i; }},
        {"NaN centre", [](Request& r, double n, double) { r.center = n; }},
        {"zero RBW", [](Request& r, double, double) { r.rbw = 0.0; }},
        {"RBW beyond one sample", [](Request& r, double, double) { r.rbw = 1e12; }},
        {"transform beyond int32", [](Request& r, double, double) { r.rbw = 1e-6; }},
        {"zero acquisition span", [](Request& r, double, double) { r.acqSpan = 0.0; }},
        {"zero sample rate", [](Request& r, double, double) { r.fs = 0.0; }},
        {"NaN sample rate", [](Request& r, double n, double) { r.fs = n; }},
        {"negative sample count", [](Request& r, double, double) { r.numActual = -1; }},
        {"steps beyond int32", [](Request& r, double, double) { r.span = 1e15, r.acqSpan = 1.0; }},
    };
    SteppedSpectrum ss;
    const Plan good = InitWith(ss, Request{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Request r;
        c.change(r, nan, inf);
        TestSupport::ExpectInvalidParameter([&] { InitWith(ss, r); });
    }
    // Refused inputs that fail before planning leave the plan in place; the
    // others leave the object to be planned in full.
    const Plan after = InitWith(ss, Request{});
    EXPECT_TRUE(SamePlan(good, after));
    EXPECT_TRUE(ss.IsInitialized());
}

TEST(SteppedSpectrumPlanTest, WindowWithoutAShapeIsAnAllocationError) {
    for (WindowType w : {None, Blackman, UserDefined, static_cast<WindowType>(99)}) {
        SCOPED_TRACE(static_cast<int>(w));
        SteppedSpectrum ss;
        InitWith(ss, Request{});
        Request r;
        r.window = w;
        try {
            InitWith(ss, r);
            ADD_FAILURE() << "accepted";
        } catch (const DSPLException& e) {
            EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
        }
        EXPECT_FALSE(ss.IsInitialized());
        // The failed set-up is never taken for a repeated one.
        InitWith(ss, Request{});
        EXPECT_TRUE(ss.IsInitialized());
    }
}

TEST(SteppedSpectrumPlanTest, PlanningQueries) {
    SteppedSpectrum ss;
    TestSupport::ExpectInvalidParameter([&] { ss.GetEquivalentNoiseBandwidthBins(); });
    TestSupport::ExpectInvalidParameter([&] { ss.GetDftBinBandwidthHz(); });

    Request r;
    r.enquiry = true;
    InitWith(ss, r);
    KaiserWindow kaiser(TRANSFORM_LENGTH);
    const double enbwBins = kaiser.GetENBW();
    // Answered after an enquiry too, which builds no transform.
    EXPECT_DOUBLE_EQ(ss.GetEquivalentNoiseBandwidthBins(), enbwBins);

    r.enquiry = false;
    r.tracePoints = 801;
    InitWith(ss, r);
    const double bin = FS / TRANSFORM_LENGTH;
    const double enbwHz = bin * enbwBins;
    EXPECT_DOUBLE_EQ(ss.GetDftBinBandwidthHz(), bin);
    EXPECT_DOUBLE_EQ(ss.GetEquivalentNoiseBandwidthBins(), enbwBins);
    EXPECT_DOUBLE_EQ(ss.GetEquivalentNoiseBandwidthHz(), enbwHz);
    EXPECT_DOUBLE_EQ(ss.GetNoiseMarkerCorrection(), -10.0 * std::log10(enbwHz));
    EXPECT_DOUBLE_EQ(ss.GetIntegratedPowerCorrectionFactor(true), 1.25e6 / enbwHz);
    EXPECT_DOUBLE_EQ(ss.GetIntegratedPowerCorrectionFactor(false), 1.25e6 / 10 / enbwHz);
    EXPECT_DOUBLE_EQ(ss.GetIntegratedPowerCorrectionFactor(5e3), 5e3 / enbwHz);
    // 416 samples onto 330 points: a 1,024-point convolution.
    EXPECT_EQ(ss.ActualFFTLength(), 1024);
    EXPECT_EQ(ss.GetSpectrumSegmentsCount(), 1);
    VecReal32 w, expected;
    ss.GetWindowCoefficients(w);
    kaiser.GetCoefficients(expected);
    EXPECT_TRUE(w == expected);
}

TEST(SteppedSpectrumPlanTest, InstanceCounters) {
    const int constructed = SteppedSpectrum::GetConstructCount();
    const int alive = SteppedSpectrum::GetExistCount();
    {
        SteppedSpectrum a;
        auto b = std::make_unique<SteppedSpectrum>();
        EXPECT_EQ(a.GetInstanceNumber(), constructed + 1);
        EXPECT_EQ(b->GetInstanceNumber(), constructed + 2);
        EXPECT_EQ(SteppedSpectrum::GetExistCount(), alive + 2);
    }
    EXPECT_EQ(SteppedSpectrum::GetExistCount(), alive);
    EXPECT_EQ(SteppedSpectrum::GetConstructCount(), constructed + 2);
}

}  // namespace
}  // namespace DSPL::SteppedTest
