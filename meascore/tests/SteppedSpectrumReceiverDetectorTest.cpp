// The stepped spectrum with the receiver detectors MeasCore installs: a
// three-step sweep whose step spectra pass through the CISPR detector
// (Apply3) or, in EMC mode, the EMC detector (Apply4), against readings
// computed from the same step spectra in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "meascore/SteppedSpectrum.h"
#include "meascore/tests/QuasiPeakOracle.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::SteppedTest {

namespace {

constexpr double CENTER_HZ = 200e6;  // bands C and D
constexpr double RBW_HZ = 120e3;
const QuasiPeakTimeConstants BAND_CD = {0.001, 0.55, 0.1};

Request ThreeSteps(WindowType window, DetectorType detector, int acqs) {
    Request r;
    r.span = 100e6;
    r.center = CENTER_HZ;
    r.rbw = RBW_HZ;
    r.window = window;
    r.detector = detector;
    r.cisprAcqs = acqs;
    return r;
}

// The step spectrum (magnitudes) of a reproducible record.
VecReal32 StepSpectrum(SteppedSpectrum& ss, const Plan& p, int step, unsigned seed) {
    const VecCplx32 iq = TestSupport::ToCplx(TestSupport::RandomSignal(p.samples[step], false, seed));
    VecReal32 spectrum;
    ss.Apply1(spectrum, iq, step, Max);
    return spectrum;
}

TEST(SteppedSpectrumReceiverDetectorTest, CisprReadingsAndTrace) {
    constexpr int ACQS = 3;
    SteppedSpectrum ss;
    const Plan p = InitWith(ss, ThreeSteps(CISPR, CISPRQPk, ACQS));
    ASSERT_EQ(p.freqs.GetSize(), 3);
    // The detector's acquisition time: the 6-dB constant of the band over
    // the bandwidth.
    const double t2 = static_cast<double>(CISPR6dBWindow::OTHER_RBW_SCALING) / RBW_HZ;

    SteppedSpectrum reference;  // the same plan, fed the oracle's readings
    InitWith(reference, ThreeSteps(CISPR, CISPRQPk, ACQS));
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        VecReal32 peak, average, quasiPeak;
        std::vector<double> wantPeak, wantSum;
        std::unique_ptr<QuasiPeakTest::Spectrum> oracle;
        std::vector<double> wantQuasiPeak;
        for (int k = 0; k < ACQS; ++k) {
            const VecReal32 spectrum = StepSpectrum(ss, p, step, 100u * step + k);
            ss.Apply3(peak, spectrum, step, k, CISPRPk);
            ss.Apply3(average, spectrum, step, k, CISPRAvg);
            ss.Apply3(quasiPeak, spectrum, step, k, CISPRQPk);
            if (k == 0) {
                wantPeak.assign(static_cast<std::size_t>(spectrum.GetSize()), 0.0);
                wantSum = wantPeak;
                oracle = std::make_unique<QuasiPeakTest::Spectrum>(spectrum.GetSize(), t2, BAND_CD);
            }
            for (int i = 0; i < spectrum.GetSize(); ++i) {
                wantPeak[static_cast<std::size_t>(i)] = std::max<double>(wantPeak[static_cast<std::size_t>(i)], spectrum[i]);
                wantSum[static_cast<std::size_t>(i)] += spectrum[i];
            }
            wantQuasiPeak = oracle->Step(spectrum);
        }
        std::vector<double> wantAverage;
        for (double s : wantSum) wantAverage.push_back(s / ACQS);
        QuasiPeakTest::ExpectNear(peak, wantPeak, 0.0);
        QuasiPeakTest::ExpectNear(average, wantAverage, 1e-6);
        QuasiPeakTest::ExpectNear(quasiPeak, wantQuasiPeak, 1e-4);

        // The reading becomes trace points as a spectrum detected by Max.
        VecReal32 trace, want, wantReading(quasiPeak.GetSize());
        for (int i = 0; i < wantReading.GetSize(); ++i)
            wantReading[i] = static_cast<float>(wantQuasiPeak[static_cast<std::size_t>(i)]);
        ss.Apply2(trace, quasiPeak, step, CISPRQPk);
        reference.Apply2(want, wantReading, step, Max);
        ASSERT_EQ(trace.GetSize(), want.GetSize());
        ASSERT_GT(trace.GetSize(), 0);
        for (int i = 0; i < trace.GetSize(); ++i) EXPECT_NEAR(trace[i], want[i], 1e-3) << i;
    }
}

TEST(SteppedSpectrumReceiverDetectorTest, PlannedAcquisitionCountsReachTheDetectors) {
    // The installed detectors' plans.
    const auto cispr = StepCisprDetector::DefaultFactory()(1e6);
    EXPECT_EQ(cispr->Plan(CISPRQPk, 9e3, 3), 6179);
    EXPECT_EQ(cispr->Plan(CISPRPk, 9e3, 3), 2028);
    const auto emc = StepEmcDetector::DefaultFactory()(1e6, CISPR);
    StepEmcPlan plan;
    plan.detector = CISPRQPk;
    plan.rbwHz = 9e3;
    plan.centerFreqHz = 1e6;
    plan.segmentCount = 3;
    EXPECT_EQ(emc->Plan(plan), static_cast<int>(std::trunc(2.0 / (2.8405f / 9e3))) + 1);
    plan.manualAcqTime = true;
    plan.manualAcqTimeS = 0.125;
    plan.dwellTimeS = 0.5;
    EXPECT_EQ(emc->Plan(plan), 4);

    // A stepped spectrum without a given count divides the CISPR average by
    // the planned one at its last acquisition.
    SteppedSpectrum ss;
    const Plan p = InitWith(ss, ThreeSteps(CISPR, CISPRAvg, 0));
    const double t2 = static_cast<double>(CISPR6dBWindow::OTHER_RBW_SCALING) / RBW_HZ;
    const int n = static_cast<int>(std::trunc(1.95 / t2)) + 1;
    const VecReal32 spectrum = StepSpectrum(ss, p, 1, 7);
    VecReal32 out;
    ss.Apply3(out, spectrum, 1, 0, CISPRAvg);
    ss.Apply3(out, spectrum, 1, n - 1, CISPRAvg);
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_FLOAT_EQ(out[i], 2.0f * spectrum[i] / n) << i;
}

// EMC mode with monitoring of the quasi-peak: its state carries over from
// sweep to sweep per step, the average monitored along with it spans the
// sweeps, and after a reset the reading equals that of a stepped spectrum
// without monitoring.
TEST(SteppedSpectrumReceiverDetectorTest, EmcMonitoringOverSweeps) {
    constexpr int ACQS = 2;
    SteppedSpectrum monitored, plain;
    for (SteppedSpectrum* ss : {&monitored, &plain}) ss->SetEMCMode(true);
    monitored.SetEMCMonitoring(true);
    monitored.SetEMCMonitoredDetector(CISPRQPk);
    const Request r = ThreeSteps(Kaiser, CISPRQPk, ACQS);
    const Plan p = InitWith(monitored, r);
    InitWith(plain, r);
    const double t2 = static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING) / RBW_HZ;

    std::vector<QuasiPeakTest::Spectrum> oracles;
    std::vector<std::vector<double>> sums(3);
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << "sweep " << sweep << " step " << step);
            VecReal32 quasiPeak, average;
            std::vector<double> wantQuasiPeak;
            for (int k = 0; k < ACQS; ++k) {
                const VecReal32 spectrum = StepSpectrum(monitored, p, step, 1000u * sweep + 10u * step + k);
                monitored.Apply4(quasiPeak, spectrum, step, k, CISPRQPk);
                monitored.Apply4(average, spectrum, step, k, Average);
                if (static_cast<int>(oracles.size()) <= step)
                    oracles.emplace_back(spectrum.GetSize(), t2, BAND_CD);
                wantQuasiPeak = oracles[static_cast<std::size_t>(step)].Step(spectrum);
                auto& sum = sums[static_cast<std::size_t>(step)];
                sum.resize(static_cast<std::size_t>(spectrum.GetSize()));
                for (int i = 0; i < spectrum.GetSize(); ++i) sum[static_cast<std::size_t>(i)] += spectrum[i];
            }
            QuasiPeakTest::ExpectNear(quasiPeak, wantQuasiPeak, 1e-4);
            std::vector<double> wantAverage;
            for (double s : sums[static_cast<std::size_t>(step)]) wantAverage.push_back(s / (ACQS * (sweep + 1)));
            QuasiPeakTest::ExpectNear(average, wantAverage, 1e-5);
        }
    }

    monitored.resetEMCMonitoringMode();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        VecReal32 got, want;
        for (int k = 0; k < ACQS; ++k) {
            const VecReal32 spectrum = StepSpectrum(monitored, p, step, 5000u + 10u * step + k);
            monitored.Apply4(got, spectrum, step, k, CISPRQPk);
            plain.Apply4(want, spectrum, step, k, CISPRQPk);
        }
        EXPECT_TRUE(got == want);
    }
}

// A set-up whose EMC detector cannot be planned leaves the stepped spectrum
// not initialised, so the next set-up plans in full.
TEST(SteppedSpectrumReceiverDetectorTest, FailedEmcPlanLeavesTheSetUpUndone) {
    SteppedSpectrum ss;
    ss.SetEMCMode(true);
    ss.SetEMCManualDwellTime(1e9);  // more acquisitions than an int holds
    const Request r = ThreeSteps(Kaiser, Average, 0);
    TestSupport::ExpectInvalidParameter([&] { InitWith(ss, r); });
    EXPECT_FALSE(ss.IsInitialized());
    ss.SetEMCManualDwellTime(-1);
    InitWith(ss, r);
    EXPECT_TRUE(ss.IsInitialized());
}

}  // namespace
}  // namespace DSPL::SteppedTest
