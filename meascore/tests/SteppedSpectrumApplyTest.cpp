// The stepped spectrum's processing against a double-precision oracle: the
// windowed transform evaluated directly at every point of a step's grid,
// then the seam, detector, stitch and unit rules written out plainly.  The
// three-step plans (a 125 kHz grid at 56 MS/s) run the short-DFT path, the
// single-step and stitched plans the chirp-z transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "meascore/SteppedSpectrum.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::SteppedTest {

namespace {

using cd = std::complex<double>;

// One step's grid: trace point j of the step (0 .. p-1) sits at -stepSpan/2
// + j * bin from the step centre, surrounded by its tu chirp-z points.
struct Grid {
    double stepSpan;
    int pointsPerStep;
    int tu;
    double Freq(int j, int t) const {
        const double bin = stepSpan / (pointsPerStep - 1);
        return -stepSpan / 2 + j * bin + (t - (tu - 1) / 2.0) * bin / tu;
    }
};

// |sum w[n] x[start + n] e^(-j 2 pi f n / fs)|^2 in double precision.
double Power(const std::vector<cd>& x, const VecReal32& w, int start, double f) {
    cd sum = 0.0;
    for (int n = 0; n < w.GetSize(); ++n)
        sum += static_cast<double>(w[n]) * x[static_cast<std::size_t>(start + n)] *
               std::polar(1.0, -2.0 * std::numbers::pi * f * n / FS);
    return std::norm(sum);
}

// A reproducible record, rounded to single precision, and its double copy.
struct SignalRecord {
    VecCplx32 iq;
    std::vector<cd> x;
    SignalRecord(int n, unsigned seed) {
        iq = TestSupport::ToCplx(TestSupport::RandomSignal(n, false, seed));
        x = TestSupport::FromCplx(iq);
    }
};

// Oracle trace-density values of local trace points [j0, j1) of one step:
// `reduce` over the tu chirp-z points of each.
std::vector<double> StepPoints(const std::vector<cd>& x, const VecReal32& w, const Grid& g, int j0, int j1,
                               const std::function<double(const std::vector<double>&)>& reduce) {
    std::vector<double> out;
    for (int j = j0; j < j1; ++j) {
        std::vector<double> sub;
        for (int t = 0; t < g.tu; ++t) sub.push_back(Power(x, w, 0, g.Freq(j, t)));
        out.push_back(reduce(sub));
    }
    return out;
}

double MaxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void ExpectDbNear(const VecReal32& trace, const std::vector<double>& powers, double offsetDb, double tolDb) {
    ASSERT_EQ(trace.GetSize(), static_cast<int>(powers.size()));
    for (int i = 0; i < trace.GetSize(); ++i)
        EXPECT_NEAR(trace[i], 10.0 * std::log10(powers[static_cast<std::size_t>(i)]) + offsetDb, tolDb) << i;
}

void ExpectRelNear(const VecReal32& got, const std::vector<double>& want, double rel) {
    ASSERT_EQ(got.GetSize(), static_cast<int>(want.size()));
    for (int i = 0; i < got.GetSize(); ++i) {
        const double w = want[static_cast<std::size_t>(i)];
        EXPECT_NEAR(got[i], w, rel * std::fabs(w)) << i;
    }
}

TEST(SteppedSpectrumApplyTest, SingleStepIsTheTransformInDecibels) {
    // 20 MHz in one 40 MHz acquisition, 801 points, one chirp-z point each.
    SteppedSpectrum ss;
    Request r;
    r.span = 20e6;
    InitWith(ss, r);
    int tu = 0, stitch = 0;
    ss.GetUpsampleRate(tu, stitch);
    ASSERT_EQ(tu, 1);
    VecReal32 w;
    ss.GetWindowCoefficients(w);
    const SignalRecord rec(TRANSFORM_LENGTH, 11);
    const Grid g{r.span, 801, 1};
    const std::vector<double> powers = StepPoints(rec.x, w, g, 0, 801, MaxOf);

    struct {
        PowerUnit unit;
        double offsetDb;
    } units[] = {{PowerUnitIndB, 0.0}, {PowerUnitIndBm, 10.0}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        ss.SetUnit(u.unit);
        VecReal32 trace;
        ss.Apply(trace, rec.iq, 0);
        ExpectDbNear(trace, powers, u.offsetDb, 1e-3);
    }
    // Apply1 alone: the magnitudes.
    VecReal32 spectrum;
    ss.Apply1(spectrum, rec.iq, 0, Max);
    std::vector<double> mags;
    for (double p : powers) mags.push_back(std::sqrt(p));
    ExpectRelNear(spectrum, mags, 1e-4);
    // Linear: the powers.
    ss.SetUnit(PowerUnitInLinear);
    VecReal32 linear;
    ss.Apply2(linear, spectrum, 0, Max);
    ExpectRelNear(linear, powers, 2e-4);
}

TEST(SteppedSpectrumApplyTest, WideSpanStepIsTheTransformForEveryWindow) {
    // 2 GHz in 40 MHz acquisitions with 801 points: 18 chirp-z points per
    // trace point with the Kaiser window (fewer with windows of shorter
    // transforms), on grids not commensurate with 56 MS/s.  An inner step's
    // spectrum is the windowed transform at each grid point, whatever the
    // window (the rectangle's long sidelobes included).
    for (WindowType window : {Kaiser, Hann, FlatTop, Rectangle, BlackmanHarris}) {
        SCOPED_TRACE(static_cast<int>(window));
        SteppedSpectrum ss;
        Request r;
        r.span = 2e9;
        r.window = window;
        const Plan plan = InitWith(ss, r);
        int tu = 0, stitch = 0;
        ss.GetUpsampleRate(tu, stitch);
        if (window == Kaiser) { ASSERT_EQ(tu, 18); }
        ASSERT_GT(tu, 1);
        ASSERT_GT(plan.freqs.GetSize(), 3);
        VecReal32 w;
        ss.GetWindowCoefficients(w);
        const int p = static_cast<int>(std::lround((plan.freqs[2] - plan.freqs[1]) / (r.span / 800))) + 1;
        const Grid g{plan.freqs[2] - plan.freqs[1], p, tu};
        const SignalRecord rec(w.GetSize(), 41);
        VecReal32 spectrum;
        ss.Apply1(spectrum, rec.iq, 1, Max);
        ASSERT_EQ(spectrum.GetSize(), (p - 1) * tu);
        std::vector<double> mags;
        for (int j = 0; j < p - 1; ++j)
            for (int t = 0; t < tu; ++t) mags.push_back(std::sqrt(Power(rec.x, w, 0, g.Freq(j, t))));
        ExpectRelNear(spectrum, mags, 1e-4);
    }
}

// A 100 MHz plan in linear units and its window.
struct PlannedSpectrum : ::testing::Test {
    SteppedSpectrum ss;
    Request r;
    Plan plan;
    VecReal32 w;
    void PlanFor(int tracePoints) {
        r.span = 100e6;
        r.tracePoints = tracePoints;
        plan = InitWith(ss, r);
        ss.SetUnit(PowerUnitInLinear);
        ss.GetWindowCoefficients(w);
    }
};

// 100 MHz over 40 MHz acquisitions with 101 points: 3 steps of 41 points
// (30, 40 and 31 of them in the trace), 8 chirp-z points per trace point.
struct SteppedSpectrumThreeStep : PlannedSpectrum {
    static constexpr int P = 41;
    static constexpr int TU = 8;
    void SetUp() override { PlanFor(101); }
};

TEST_F(SteppedSpectrumThreeStep, SeamRules) {
    ASSERT_EQ(plan.freqs.GetSize(), 3);
    int tu = 0, stitch = 0;
    ss.GetUpsampleRate(tu, stitch);
    ASSERT_EQ(tu, TU);
    ASSERT_EQ(stitch, 1);
    const Grid g{40e6, P, TU};
    // Kept local trace points per step: the first 30 of step 0, all but the
    // last of step 1 (the next step supplies it), the last 31 of step 2.
    const int j0[] = {0, 0, 10};
    const int j1[] = {30, 40, 41};
    std::vector<float> joined;
    std::vector<double> oracle;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const SignalRecord rec(TRANSFORM_LENGTH, 100 + step);
        VecReal32 spectrum, trace;
        ss.Apply1(spectrum, rec.iq, step, Max);
        ASSERT_EQ(spectrum.GetSize(), (j1[step] - j0[step]) * TU);
        std::vector<double> mags;
        for (int j = j0[step]; j < j1[step]; ++j)
            for (int t = 0; t < TU; ++t) mags.push_back(std::sqrt(Power(rec.x, w, 0, g.Freq(j, t))));
        ExpectRelNear(spectrum, mags, 1e-4);

        ss.Apply2(trace, spectrum, step, Max);
        EXPECT_EQ(trace.GetSize(), plan.points[step]);
        // Only this step's record: nothing crosses the seam.
        ExpectRelNear(trace, StepPoints(rec.x, w, g, j0[step], j1[step], MaxOf), 2e-4);
        for (int i = 0; i < trace.GetSize(); ++i) joined.push_back(trace[i]);

        // Apply, with its own power path, agrees.
        VecReal32 direct;
        ss.Apply(direct, rec.iq, step);
        ExpectRelNear(direct, std::vector<double>(trace.GetPtr(0), trace.GetPtr(0) + trace.GetSize()), 1e-5);
    }
    EXPECT_EQ(static_cast<int>(joined.size()), 101);
}

TEST_F(SteppedSpectrumThreeStep, CompressModeDetectsThePointsTransformsThenTrimsTheLastStep) {
    // Two transforms per step (and ten samples to spare): the point's two
    // values lie together; the last step keeps its whole grid until Apply2.
    r.numActual = 2 * TRANSFORM_LENGTH + 10;
    plan = InitWith(ss, r);
    ASSERT_EQ(plan.samples[0], 2 * TRANSFORM_LENGTH + 10);
    const Grid g{40e6, P, TU};
    const int j0[] = {0, 0, 10};
    const int j1[] = {30, 40, 41};
    const int grid[] = {30, 40, 41};  // local trace points Apply1 returns
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const SignalRecord rec(r.numActual, 200 + step);
        VecReal32 spectrum, trace;
        ss.Apply1(spectrum, rec.iq, step, Max);
        EXPECT_EQ(ss.GetSpectrumSegmentsCount(), 2);
        const int first = step == 2 ? 0 : j0[step];
        ASSERT_EQ(spectrum.GetSize(), (step == 2 ? 41 * TU : grid[step] * TU) * 2);
        std::vector<double> mags;
        for (int j = first; j < (step == 2 ? 41 : j1[step]); ++j)
            for (int t = 0; t < TU; ++t)
                for (int b = 0; b < 2; ++b)
                    mags.push_back(std::sqrt(Power(rec.x, w, b * TRANSFORM_LENGTH, g.Freq(j, t))));
        ExpectRelNear(spectrum, mags, 1e-4);

        ss.Apply2(trace, spectrum, step, Max);
        std::vector<double> want;
        for (int j = j0[step]; j < j1[step]; ++j) {
            double m = 0;
            for (int t = 0; t < TU; ++t)
                for (int b = 0; b < 2; ++b) m = std::max(m, Power(rec.x, w, b * TRANSFORM_LENGTH, g.Freq(j, t)));
            want.push_back(m);
        }
        ExpectRelNear(trace, want, 2e-4);
    }
}

// 100 MHz with 11 points: 5 points a step would be too few, so the trace is
// planned at 33 points (stitch upsampling 3): 3 steps of 13 points (10, 12
// and 11 at the planned density, 3, 4 and 4 in the trace), 22 chirp-z points
// per trace point.
struct SteppedSpectrumStitched : PlannedSpectrum {
    static constexpr int P = 13;
    static constexpr int TU = 22;
    std::vector<SignalRecord> recs;
    const Grid g{37.5e6, P, TU};
    void SetUp() override {
        PlanFor(11);
        for (unsigned s = 0; s < 3; ++s) recs.emplace_back(TRANSFORM_LENGTH, 300 + s);
    }
    // The 33 planned points from the three records, reduced over their
    // chirp-z points, then over groups of 3: the 11 trace points.
    std::vector<double> Oracle(const std::function<double(const std::vector<double>&)>& reduce) const {
        std::vector<double> dense;
        const int j0[] = {0, 0, 2};
        const int j1[] = {10, 12, 13};
        for (int step = 0; step < 3; ++step)
            for (double v : StepPoints(recs[static_cast<std::size_t>(step)].x, w, g, j0[step], j1[step], reduce))
                dense.push_back(v);
        std::vector<double> trace;
        for (std::size_t i = 0; i + 3 <= dense.size(); i += 3)
            trace.push_back(reduce({dense[i], dense[i + 1], dense[i + 2]}));
        return trace;
    }
};

TEST_F(SteppedSpectrumStitched, CarriedPointsJoinTheSteps) {
    int tu = 0, stitch = 0;
    ss.GetUpsampleRate(tu, stitch);
    ASSERT_EQ(tu, TU);
    ASSERT_EQ(stitch, 3);
    ASSERT_EQ(plan.freqs.GetSize(), 3);
    const int out[] = {3, 4, 4};
    std::vector<float> trace;
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(plan.points[step], out[step]);
        VecReal32 spectrum, piece;
        ss.Apply1(spectrum, recs[static_cast<std::size_t>(step)].iq, step, Max);
        ss.Apply2(piece, spectrum, step, Max);
        ASSERT_EQ(piece.GetSize(), out[step]) << step;
        for (int i = 0; i < piece.GetSize(); ++i) trace.push_back(piece[i]);
    }
    const std::vector<double> want = Oracle(MaxOf);
    ASSERT_EQ(trace.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(trace[i], want[i], 2e-4 * want[i]) << i;
}

TEST_F(SteppedSpectrumStitched, TwoDetectorsFromTheSameJoinedPoints) {
    // Each step: Max, then Min, then Max again, all from the points the
    // previous step carried.
    std::vector<float> maxTrace, minTrace;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        VecReal32 spectrum, a, b, c;
        ss.Apply1(spectrum, recs[static_cast<std::size_t>(step)].iq, step, Max);
        ss.Apply2(a, spectrum, step, Max);
        ss.Apply2(b, spectrum, step, Min);
        ss.Apply2(c, spectrum, step, Max);
        EXPECT_TRUE(a == c);
        for (int i = 0; i < a.GetSize(); ++i) maxTrace.push_back(a[i]);
        for (int i = 0; i < b.GetSize(); ++i) minTrace.push_back(b[i]);
    }
    const std::vector<double> wantMax = Oracle(MaxOf), wantMin = Oracle(MinOf);
    ASSERT_EQ(maxTrace.size(), wantMax.size());
    ASSERT_EQ(minTrace.size(), wantMin.size());
    for (std::size_t i = 0; i < wantMax.size(); ++i) {
        EXPECT_NEAR(maxTrace[i], wantMax[i], 2e-4 * wantMax[i]) << i;
        EXPECT_NEAR(minTrace[i], wantMin[i], 2e-3 * wantMin[i]) << i;
    }
    // A new sweep at step 0 drops what the last sweep carried.
    VecReal32 spectrum, again;
    ss.Apply1(spectrum, recs[0].iq, 0, Max);
    ss.Apply2(again, spectrum, 0, Max);
    ASSERT_EQ(again.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i], maxTrace[static_cast<std::size_t>(i)]);
}

TEST(SteppedSpectrumApplyTest, VideoModeAveragesPowersOrTheirLogarithms) {
    // VBW 30 kHz at 300 kHz RBW: 1556 samples, four transforms (the last
    // one moved back to end with the record).
    SteppedSpectrum ss;
    Request r;
    r.span = 20e6;
    r.vbw = 30e3;
    const Plan plan = InitWith(ss, r);
    ASSERT_EQ(plan.samples[0], 1556);
    VecReal32 w;
    ss.GetWindowCoefficients(w);
    const SignalRecord rec(1556, 21);
    const int starts[] = {0, 416, 832, 1556 - TRANSFORM_LENGTH};
    const Grid g{r.span, 801, 1};
    std::vector<double> arithmetic, geometric;
    for (int k = 0; k < 801; ++k) {
        double sum = 0, logSum = 0;
        for (int s : starts) {
            const double p = Power(rec.x, w, s, g.Freq(k, 0));
            sum += p;
            logSum += std::log(p);
        }
        arithmetic.push_back(std::sqrt(sum / 4));
        geometric.push_back(std::sqrt(std::exp(logSum / 4)));
    }
    VecReal32 mean, logMean;
    ss.Apply1(mean, rec.iq, 0, Max);
    EXPECT_EQ(ss.GetSpectrumSegmentsCount(), 4);
    ExpectRelNear(mean, arithmetic, 1e-4);
    ss.Apply1(logMean, rec.iq, 0, AverageDB);
    ExpectRelNear(logMean, geometric, 1e-4);
    // The geometric mean lies below the arithmetic one.
    int below = 0;
    for (int k = 0; k < 801; ++k) below += logMean[k] < mean[k];
    EXPECT_EQ(below, 801);

    // Power output: the mean powers themselves.
    ss.SetApply1MagSqrOutput();
    VecReal32 powers;
    ss.Apply1(powers, rec.iq, 0, Max);
    std::vector<double> want;
    for (double m : arithmetic) want.push_back(m * m);
    ExpectRelNear(powers, want, 2e-4);
}

TEST(SteppedSpectrumApplyTest, CompressModeSingleStepMaxMin) {
    // Three transforms and 100 samples to spare: three values per point,
    // point-major; MaxMin gives the largest and smallest power per point.
    SteppedSpectrum ss;
    Request r;
    r.span = 20e6;
    r.numActual = 3 * TRANSFORM_LENGTH + 100;
    InitWith(ss, r);
    ss.SetUnit(PowerUnitInLinear);
    VecReal32 w;
    ss.GetWindowCoefficients(w);
    const SignalRecord rec(r.numActual, 31);
    const Grid g{r.span, 801, 1};
    VecReal32 spectrum, trace;
    ss.Apply1(spectrum, rec.iq, 0, Max);
    EXPECT_EQ(ss.GetSpectrumSegmentsCount(), 3);
    std::vector<double> mags, maxMin;
    for (int k = 0; k < 801; ++k) {
        std::vector<double> p;
        for (int b = 0; b < 3; ++b) p.push_back(Power(rec.x, w, b * TRANSFORM_LENGTH, g.Freq(k, 0)));
        for (double v : p) mags.push_back(std::sqrt(v));
        maxMin.push_back(MaxOf(p));
        maxMin.push_back(MinOf(p));
    }
    ExpectRelNear(spectrum, mags, 1e-4);
    ss.Apply2(trace, spectrum, 0, MaxMin);
    ExpectRelNear(trace, maxMin, 2e-4);
}

TEST(SteppedSpectrumApplyTest, RefusesWhatHasNoDefinedResult) {
    SteppedSpectrum ss;
    VecReal32 out;
    const VecCplx32 record(TRANSFORM_LENGTH);
    // Before a set-up.
    TestSupport::ExpectInvalidParameter([&] { ss.Apply(out, record, 0); });
    Request r;
    r.span = 100e6;
    InitWith(ss, r);
    // Steps outside the plan of three.
    TestSupport::ExpectInvalidParameter([&] { ss.Apply(out, record, -1); });
    TestSupport::ExpectInvalidParameter([&] { ss.Apply(out, record, 3); });
    // A record shorter than one transform.
    TestSupport::ExpectInvalidParameter([&] { ss.Apply(out, VecCplx32(TRANSFORM_LENGTH - 1), 0); });
    TestSupport::ExpectInvalidParameter([&] { ss.Apply1(out, VecCplx32(), 0, Max); });
    // A spectrum that is not the step's.
    VecReal32 spectrum;
    ss.Apply1(spectrum, record, 0, Max);
    TestSupport::ExpectInvalidParameter([&] { ss.Apply2(out, spectrum, 1, Max); });
    TestSupport::ExpectInvalidParameter([&] { ss.Apply2(out, VecReal32(7), 0, Max); });
    // No receiver detector was planned.
    TestSupport::ExpectInvalidParameter([&] { ss.Apply3(out, spectrum, 0, 0, CISPRPk); });
    TestSupport::ExpectInvalidParameter([&] { ss.Apply4(out, spectrum, 0, 0, CISPRPk); });
    ss.resetEMCMonitoringMode();  // nothing to reset
}

}  // namespace
}  // namespace DSPL::SteppedTest
