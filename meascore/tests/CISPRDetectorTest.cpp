// The CISPR detector: its bandwidth table and band time constants at the
// band edges, the acquisition plan, the average, dB-average and peak
// readings, and the quasi-peak model against a double-precision oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "meascore/CISPRDetector.h"
#include "meascore/tests/QuasiPeakOracle.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::QuasiPeakTest {

namespace {

struct BandwidthCase {
    double freqHz;
    DetectorType detector;
    double def, min, max;
};

TEST(CISPRDetectorTest, BandwidthTableAtTheBandEdges) {
    constexpr BandwidthCase CASES[] = {
        {149999.0, CISPRPk, 200, 10, 1000},
        {150000.0, CISPRPk, 9000, 1000, 10000},  // 150 kHz exactly is band B
        {30e6, CISPRPk, 9000, 1000, 10000},
        {30e6 + 1, CISPRPk, 120000, 10000, 500000},
        {1e9, CISPRAvg, 120000, 10000, 500000},
        {1e9 + 1, CISPRPk, 952381, 100000, 10000000},  // not 1 MHz
        {5e9, CISPRAvg, 952381, 100000, 10000000},
        // Quasi-peak and dB average: the standard bandwidth only.
        {1e9 + 1, CISPRQPk, 952381, 952381, 952381},
        {150000.0, CISPR_DBAve, 9000, 9000, 9000},
        {100e3, CISPRQPk, 200, 200, 200},
    };
    for (const BandwidthCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.freqHz << " Hz, detector " << c.detector);
        double def = -1, min = -1, max = -1;
        CISPRDetector::Get6dBBW(def, min, max, c.freqHz, c.detector);
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

TEST(CISPRDetectorTest, TimeConstantsFollowTheConstructorsBand) {
    struct {
        double freqHz;
        double charge, discharge, meter;
    } cases[] = {
        {149999.0, 0.045, 0.5, 0.16}, {150000.0, 0.001, 0.16, 0.16}, {30e6, 0.001, 0.16, 0.16},
        {30e6 + 1, 0.001, 0.55, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freqHz);
        CISPRDetector det(c.freqHz);
        EXPECT_EQ(det.GetTimeConstants().charge, c.charge);
        EXPECT_EQ(det.GetTimeConstants().discharge, c.discharge);
        EXPECT_EQ(det.GetTimeConstants().meter, c.meter);
        // Planning at another frequency keeps them.
        double t2 = 0;
        int n = 0;
        det.GetHWAcqParameters(t2, n, 500e6, 120e3);
        EXPECT_EQ(det.GetTimeConstants().discharge, c.discharge);
    }
    EXPECT_EQ(CISPRDetector().GetTimeConstants().discharge, 0.55);  // 1 GHz
}

struct PlanCase {
    double centerHz, rbwHz;
    DetectorType detector;
    float binsConstant;  // the window's 6-dB bandwidth constant of the band
    double readingTimeS;
};

TEST(CISPRDetectorTest, AcquisitionPlan) {
    const PlanCase CASES[] = {
        {1e6, 9e3, CISPRQPk, CISPR6dBWindow::BAND_CD_RBW_SCALING, 1.95},
        {1e6, 9e3, CISPRAvg, CISPR6dBWindow::BAND_CD_RBW_SCALING, 1.95},
        {1e6, 9e3, CISPRPk, CISPR6dBWindow::BAND_CD_RBW_SCALING, 4 * 0.16},
        {200e6, 120e3, CISPR_DBAve, CISPR6dBWindow::OTHER_RBW_SCALING, 4 * 0.55},
        {100e3, 200, CISPRPk, CISPR6dBWindow::BAND_B_RBW_SCALING, 4 * 0.5},
        // The window's band B ends at 150 kHz inclusive, the detector's band
        // A below it.
        {150e3, 9e3, CISPRPk, CISPR6dBWindow::BAND_B_RBW_SCALING, 4 * 0.16},
        {2e9, 1e6, Max, CISPR6dBWindow::OTHER_RBW_SCALING, 4 * 0.55},
    };
    for (const PlanCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.centerHz << " Hz, " << c.rbwHz << " Hz, detector " << c.detector);
        CISPRDetector det(1e9);
        det.SetDetector(c.detector);
        double t2 = 0;
        int n = 0;
        det.GetHWAcqParameters(t2, n, c.centerHz, c.rbwHz);
        const double wantT2 = static_cast<double>(c.binsConstant) / c.rbwHz;
        EXPECT_EQ(t2, wantT2);
        EXPECT_EQ(n, static_cast<int>(std::trunc(c.readingTimeS / wantT2)) + 1);
        EXPECT_EQ(det.GetAcqTime(), t2);
        EXPECT_EQ(det.GetAcqCount(), n);
        EXPECT_EQ(det.GetCenterFreq(), c.centerHz);
        EXPECT_EQ(det.GetRBW(), c.rbwHz);
    }
    // The worked figures: 1 MHz, 9 kHz, quasi-peak.
    CISPRDetector det(1e6);
    det.SetDetector(CISPRQPk);
    int n = 0;
    det.GetHWAcqParameters(n, 9e3);
    EXPECT_EQ(n, 6179);
    EXPECT_NEAR(det.GetAcqTime(), 2.8405 / 9000, 1e-10);
}

TEST(CISPRDetectorTest, PlanFormsAndLimits) {
    CISPRDetector det(1e6);
    det.SetDetector(CISPRPk);
    // Over a given time: the window's current constant, no new band.
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 9e3, 200e6, 0.5);
    const double bandCd = static_cast<double>(CISPR6dBWindow::BAND_CD_RBW_SCALING) / 9e3;
    EXPECT_EQ(t2, bandCd);
    EXPECT_EQ(n, static_cast<int>(std::trunc(0.5 / bandCd)) + 1);
    EXPECT_EQ(det.GetCenterFreq(), 200e6);
    // The stored centre then picks its band.
    det.GetHWAcqParameters(t2, n, 120e3);
    EXPECT_EQ(t2, static_cast<double>(CISPR6dBWindow::OTHER_RBW_SCALING) / 120e3);
    EXPECT_EQ(n, static_cast<int>(std::trunc(2.2 / t2)) + 1);

    // A zero bandwidth: an infinite acquisition, one of them.
    det.GetHWAcqParameters(t2, n, 1e6, 0.0);
    EXPECT_TRUE(std::isinf(t2));
    EXPECT_EQ(n, 1);
    // No defined count: refused, the plan kept.
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 1e6, -9e3); });
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 1e6, std::nan("")); });
    TestSupport::ExpectInvalidParameter([&] { det.GetHWAcqParameters(t2, n, 1e6, 1e15); });
    EXPECT_EQ(det.GetAcqCount(), 1);
}

// Each detector plans for its own type, also with other detectors planning
// on other threads at the same time.
TEST(CISPRDetectorTest, DetectorTypeBelongsToTheObject) {
    CISPRDetector quasiPeak(1e6), peak(1e6);
    quasiPeak.SetDetector(CISPRQPk);
    peak.SetDetector(CISPRPk);
    int n = 0;
    quasiPeak.GetHWAcqParameters(n, 9e3);
    EXPECT_EQ(n, 6179);
    peak.GetHWAcqParameters(n, 9e3);
    EXPECT_EQ(n, 2028);  // 4 x 0.16 s

    int wrong[2] = {0, 0};
    auto plan = [&wrong](int slot, DetectorType type, int want) {
        CISPRDetector det(1e6);
        for (int i = 0; i < 2000; ++i) {
            det.SetDetector(type);
            int count = 0;
            det.GetHWAcqParameters(count, 9e3);
            if (count != want) ++wrong[slot];
        }
    };
    std::thread a(plan, 0, CISPRQPk, 6179), b(plan, 1, CISPRPk, 2028);
    a.join();
    b.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

TEST(CISPRDetectorTest, OneAcquisitionReadsTheInput) {
    const VecReal32 in = Values({0.25f, 3.0f, 1e-6f, 7.5f});
    CISPRDetector det(1e6);
    for (DetectorType d : {CISPRAvg, CISPRPk}) {
        SCOPED_TRACE(d);
        VecReal32 out;
        det.Apply(out, in, 0, 1, d);
        EXPECT_TRUE(out == in);
    }
    VecReal32 out;
    det.Apply(out, in, 0, 1, CISPR_DBAve);
    ExpectNear(out, {0.25, 3.0, 1e-6, 7.5}, 1e-6);
}

TEST(CISPRDetectorTest, AverageDbAverageAndPeakOverThreeAcquisitions) {
    const VecReal32 acq[3] = {Values({1, 4, 0.5f}), Values({2, 1, 8}), Values({6, 16, 2})};
    CISPRDetector det(1e6);
    VecReal32 avg, dbAvg, peak;
    for (int k = 0; k < 3; ++k) {
        det.Apply(avg, acq[k], k, 3, CISPRAvg);
        det.Apply(dbAvg, acq[k], k, 3, CISPR_DBAve);
        det.Apply(peak, acq[k], k, 3, CISPRPk);
        if (k == 1) {
            // Intermediate readings: running sums, and 10 to the running sum
            // of logarithms.
            EXPECT_TRUE(avg == Values({3, 5, 8.5f}));
            ExpectNear(dbAvg, {2, 4, 4}, 1e-5);
        }
    }
    EXPECT_TRUE(avg == Values({3, 7, 10.5f / 3}));
    ExpectNear(dbAvg, {std::cbrt(12.0), 4, 2}, 1e-5);  // geometric means
    EXPECT_TRUE(peak == Values({6, 16, 8}));
}

TEST(CISPRDetectorTest, QuasiPeakMatchesTheModel) {
    CISPRDetector det(1e6);
    det.SetDetector(CISPRQPk);
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 1e6, 9e3);
    const int points = 16;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> high(0.5f, 1.0f), low(0.0f, 0.05f);
    // Two readings: the second restarts at acquisition 0.
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        Spectrum oracle(points, t2, det.GetTimeConstants());
        for (int k = 0; k < 60; ++k) {
            // Bursts that charge the capacitor, gaps in which it decays.
            VecReal32 in(points);
            for (int i = 0; i < points; ++i) in[i] = (k / 10) % 2 == 0 ? high(gen) : low(gen);
            VecReal32 out;
            det.Apply(out, in, k, 60, CISPRQPk);
            ExpectNear(out, oracle.Step(in), 2e-4);
        }
    }
}

TEST(CISPRDetectorTest, ConstantLowInputDecaysGeometrically) {
    // 100 Hz at 1 MHz: 28 ms acquisitions, so that the meter follows the
    // capacitor within a few of them.
    CISPRDetector det(1e6);
    det.SetDetector(CISPRQPk);
    double t2 = 0;
    int n = 0;
    det.GetHWAcqParameters(t2, n, 1e6, 100.0);
    const double d = std::exp(-t2 / det.GetTimeConstants().discharge);
    VecReal32 out;
    det.Apply(out, Values({1.0f}), 0, 20, CISPRQPk);
    const auto& state = det.GetQuasiPeak().GetState();
    double capacitor = state.v[QuasiPeak::Capacitor][0];
    double highestMeter = state.v[QuasiPeak::LastMeterOut][0];
    bool meterFell = false;
    for (int k = 1; k < 20; ++k) {
        SCOPED_TRACE(k);
        det.Apply(out, Values({0.01f}), k, 20, CISPRQPk);
        const double now = state.v[QuasiPeak::Capacitor][0];
        ASSERT_GT(now, 0.01);  // still above the input: discharging
        EXPECT_NEAR(now / capacitor, d, 1e-5);
        capacitor = now;
        const double meter = state.v[QuasiPeak::LastMeterOut][0];
        meterFell = meterFell || meter < highestMeter;
        highestMeter = std::max(highestMeter, meter);
        EXPECT_EQ(out[0], static_cast<float>(highestMeter));  // the peak hold
    }
    EXPECT_TRUE(meterFell);
}

TEST(CISPRDetectorTest, RefusesWhatItCannotIndex) {
    CISPRDetector det(1e6);
    for (DetectorType d : {CISPRQPk, CISPRAvg, CISPRPk, CISPR_DBAve}) {
        SCOPED_TRACE(d);
        VecReal32 out;
        det.Apply(out, VecReal32(8), 0, 3, d);
        TestSupport::ExpectInvalidParameter([&] { det.Apply(out, VecReal32(9), 1, 3, d); });
        TestSupport::ExpectInvalidParameter([&] { det.Apply(out, VecReal32(8), -1, 3, d); });
    }
    // A detector it does not handle leaves the output alone.
    VecReal32 out = Values({5});
    det.Apply(out, Values({1, 2}), 0, 1, Max);
    EXPECT_TRUE(out == Values({5}));
}

TEST(CISPRDetectorTest, PerSegmentStore) {
    CISPRDetector det;
    EXPECT_EQ(det.GetAllocatedSegmentCount(), 0);
    det.SetSegmentCount(5);
    det.AllocateQPStateVariableMem();
    EXPECT_EQ(det.GetAllocatedSegmentCount(), 5);
    det.DeallocateQPStateVariableMem();
    EXPECT_EQ(det.GetAllocatedSegmentCount(), 0);
    det.SetSegmentCount(-1);
    TestSupport::ExpectInvalidParameter([&] { det.AllocateQPStateVariableMem(); });
    EXPECT_TRUE(CISPRDetector::IsCISPRDetector(CISPR_DBAve));
    EXPECT_FALSE(CISPRDetector::IsCISPRDetector(AverageDB));
}

}  // namespace
}  // namespace DSPL::QuasiPeakTest
