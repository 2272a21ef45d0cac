// How the stepped spectrum drives the CISPR and EMC receiver detectors
// through their seams: recording detectors stand in for them, so the test
// sees what the stepped spectrum plans and forwards.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "meascore/SteppedSpectrum.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL::SteppedTest {

namespace {

struct ApplyCall {
    int segment, dataSet, acqCount;
    DetectorType detector;
    float firstIn;
};

// What the recording detectors saw, across the objects the factories made.
struct DetectorRecord {
    // Both factories append here, while madeWith grows in MakeEmc alone, so equal indices match
    // only as long as no CISPR detector was made.
    std::vector<double> madeAt;         // centre frequency of each detector made
    std::vector<WindowType> madeWith;   // EMC: the filter shape
    struct CisprPlan {
        DetectorType detector;
        double rbw;
        int segments;
    };
    std::vector<CisprPlan> cisprPlans;
    std::vector<StepEmcPlan> emcPlans;
    std::vector<ApplyCall> applies;
    int resets = 0;
};
// Kept outside the detectors because the spectrum receives them as unique_ptr and may destroy them
// before a test looks, and because the factories are plain functions with no context argument.
DetectorRecord g_seen;
// RecordingCispr plans 7 acquisitions and RecordingEmc 8, so the count seen in Apply tells which
// detector's plan was forwarded.
constexpr int PLANNED_ACQS = 7;

class RecordingCispr : public StepCisprDetector {
public:
    int Plan(DetectorType detector, double rbwHz, int segmentCount) override {
        g_seen.cisprPlans.push_back({detector, rbwHz, segmentCount});
        return PLANNED_ACQS;
    }
    void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
               DetectorType detector) override {
        // Reads in[0], so the input must hold at least one element; that one value is enough to
        // show which vector arrived.
        g_seen.applies.push_back({segmentIndex, dataSetIndex, acqCount, detector, in[0]});
        out = in;
    }
};

class RecordingEmc : public StepEmcDetector {
public:
    int Plan(const StepEmcPlan& plan) override {
        // Stores a copy, so the plan can still be inspected after the caller's object is gone.
        g_seen.emcPlans.push_back(plan);
        return PLANNED_ACQS + 1;
    }
    void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
               DetectorType detector) override {
        g_seen.applies.push_back({segmentIndex, dataSetIndex, acqCount, detector, in[0]});
        out = in;
    }
    void ResetMonitoring() override { ++g_seen.resets; }
};

std::unique_ptr<StepCisprDetector> MakeCispr(double centerFreqHz) {
    g_seen.madeAt.push_back(centerFreqHz);
    return std::make_unique<RecordingCispr>();
}

std::unique_ptr<StepEmcDetector> MakeEmc(double centerFreqHz, WindowType shape) {
    g_seen.madeAt.push_back(centerFreqHz);
    g_seen.madeWith.push_back(shape);
    return std::make_unique<RecordingEmc>();
}

struct SteppedSpectrumDetectorSeam : ::testing::Test {
    void SetUp() override {
        // The record outlives a test, so without this reset the size checks would count detectors
        // made by an earlier test in the same process.
        g_seen = DetectorRecord{};
        StepCisprDetector::SetFactory(&MakeCispr);
        StepEmcDetector::SetFactory(&MakeEmc);
    }
    // The detectors MeasCore installs come back for the other tests.
    void TearDown() override {
        StepCisprDetector::SetFactory(StepCisprDetector::DefaultFactory());
        StepEmcDetector::SetFactory(StepEmcDetector::DefaultFactory());
    }
    static Request CisprRequest() {
        Request r;
        r.span = 100e6;  // three steps
        r.center = 200e6;
        r.rbw = 120e3;
        r.window = CISPR;
        r.detector = CISPRQPk;
        return r;
    }
};

TEST_F(SteppedSpectrumDetectorSeam, CisprWindowBuildsAndPlansTheDetectorPerSetUp) {
    SteppedSpectrum ss;
    const Plan p = InitWith(ss, CisprRequest());
    ASSERT_EQ(p.freqs.GetSize(), 3);
    ASSERT_EQ(g_seen.madeAt.size(), 1u);
    EXPECT_EQ(g_seen.madeAt[0], 200e6);
    ASSERT_EQ(g_seen.cisprPlans.size(), 1u);
    EXPECT_EQ(g_seen.cisprPlans[0].detector, CISPRQPk);
    EXPECT_EQ(g_seen.cisprPlans[0].rbw, 120e3);
    EXPECT_EQ(g_seen.cisprPlans[0].segments, 3);

    VecReal32 in(5), out;
    in[0] = 2.5f;
    ss.Apply3(out, in, 2, 4, CISPRQPk);
    ASSERT_EQ(g_seen.applies.size(), 1u);
    EXPECT_EQ(g_seen.applies[0].segment, 2);
    EXPECT_EQ(g_seen.applies[0].dataSet, 4);
    EXPECT_EQ(g_seen.applies[0].acqCount, PLANNED_ACQS);
    EXPECT_EQ(g_seen.applies[0].firstIn, 2.5f);
    EXPECT_TRUE(out == in);
    // Three steps allow segment indices 0 to 2, so 3 is the first index that must be refused.
    TestSupport::ExpectInvalidParameter([&] { ss.Apply3(out, in, 3, 0, CISPRQPk); });

    // The band follows the centre: a new centre plans anew with a new detector.
    Request moved = CisprRequest();
    moved.center = 20e6;
    InitWith(ss, moved);
    ASSERT_EQ(g_seen.madeAt.size(), 2u);
    EXPECT_EQ(g_seen.madeAt[1], 20e6);
    // A repeated set-up keeps it; a given acquisition count replaces the plan's.
    InitWith(ss, moved);
    EXPECT_EQ(g_seen.madeAt.size(), 2u);
    moved.cisprAcqs = 3;
    InitWith(ss, moved);
    // The changed acquisition count alone is enough to make a third detector, although centre,
    // span and bandwidth stayed the same.
    EXPECT_EQ(g_seen.madeAt.size(), 3u);
    ss.Apply3(out, in, 0, 0, CISPRAvg);
    EXPECT_EQ(g_seen.applies.back().acqCount, 3);
    // An enquiry builds none.
    moved.enquiry = true;
    // The bandwidth changes too, so this set-up is no repeat of the last one; otherwise an
    // unchanged count of detectors would prove nothing about enquiries.
    moved.rbw = 9e3;
    InitWith(ss, moved);
    EXPECT_EQ(g_seen.madeAt.size(), 3u);
}

TEST_F(SteppedSpectrumDetectorSeam, WithoutTheCisprDetectorTheSetUpFails) {
    // Stands for a build without a detector; TearDown puts the default factory back even when the
    // test fails.
    StepCisprDetector::SetFactory(nullptr);
    SteppedSpectrum ss;
    try {
        InitWith(ss, CisprRequest());
        // Reached only when the set-up does not throw, which would otherwise let the test pass
        // without checking the error code.
        ADD_FAILURE() << "accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
    }
    EXPECT_FALSE(ss.IsInitialized());
    VecReal32 out;
    TestSupport::ExpectInvalidParameter([&] { ss.Apply3(out, VecReal32(3), 0, 0, CISPRPk); });
}

TEST_F(SteppedSpectrumDetectorSeam, EmcModeKeepsOneDetectorAndPlansItPerSetUp) {
    SteppedSpectrum ss;
    // The EMC settings go in before the set-up because they are handed over in the plan checked
    // below.
    ss.SetEMCMode(true);
    ss.SetEMCMonitoring(true);
    ss.SetEMCMonitoredDetector(CISPRQPk);
    ss.SetEMCManualDwellTime(0.5);
    Request r = CisprRequest();
    r.window = Kaiser;
    r.vbw = 30e3;
    const Plan p = InitWith(ss, r);
    ASSERT_EQ(g_seen.madeAt.size(), 1u);
    EXPECT_EQ(g_seen.madeWith[0], Kaiser);
    EXPECT_TRUE(g_seen.cisprPlans.empty());
    ASSERT_EQ(g_seen.emcPlans.size(), 1u);
    const StepEmcPlan& plan = g_seen.emcPlans[0];
    EXPECT_EQ(plan.detector, CISPRQPk);
    EXPECT_TRUE(plan.manualAcqTime);
    // The manual time is the first step's sample count divided by the sample rate, in seconds; it
    // is separate from the 0.5 s dwell time set above.
    EXPECT_DOUBLE_EQ(plan.manualAcqTimeS, p.samples[0] / FS);
    EXPECT_EQ(plan.rbwHz, 120e3);
    EXPECT_EQ(plan.centerFreqHz, 200e6);
    EXPECT_EQ(plan.dwellTimeS, 0.5);
    EXPECT_EQ(plan.monitoredDetector, CISPRQPk);
    EXPECT_EQ(plan.segmentCount, 3);
    EXPECT_TRUE(plan.monitoring);

    VecReal32 in(4), out;
    ss.Apply4(out, in, 1, 2, CISPRAvg);
    ASSERT_EQ(g_seen.applies.size(), 1u);
    EXPECT_EQ(g_seen.applies[0].segment, 1);
    EXPECT_EQ(g_seen.applies[0].acqCount, PLANNED_ACQS + 1);
    ss.resetEMCMonitoringMode();
    EXPECT_EQ(g_seen.resets, 1);

    // Later set-ups, repeated ones included, plan the same detector again;
    // the CISPR window makes no CISPR detector in EMC mode.
    InitWith(ss, r);
    r.vbw = 0.0;
    r.window = CISPR;
    r.cisprAcqs = 2;
    InitWith(ss, r);
    EXPECT_EQ(g_seen.madeAt.size(), 1u);
    // One plan from the first set-up, one from the identical repeat and one from the changed
    // request. This differs from the CISPR path, where a repeat leaves the detector alone.
    ASSERT_EQ(g_seen.emcPlans.size(), 3u);
    EXPECT_FALSE(g_seen.emcPlans[2].manualAcqTime);
    EXPECT_TRUE(g_seen.cisprPlans.empty());
    ss.Apply4(out, in, 0, 0, CISPRAvg);
    // As on the CISPR path, the requested count of 2 replaces the planned 8.
    EXPECT_EQ(g_seen.applies.back().acqCount, 2);
    // An enquiry leaves the detector alone.
    r.enquiry = true;
    InitWith(ss, r);
    EXPECT_EQ(g_seen.emcPlans.size(), 3u);
}

TEST_F(SteppedSpectrumDetectorSeam, WithoutTheEmcDetectorEmcModeFails) {
    StepEmcDetector::SetFactory(nullptr);
    SteppedSpectrum ss;
    ss.SetEMCMode(true);
    Request r = CisprRequest();
    r.window = Kaiser;
    try {
        InitWith(ss, r);
        ADD_FAILURE() << "accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION);
    }
    // Must neither throw nor crash after the failed set-up left no detector behind.
    ss.resetEMCMonitoringMode();  // no detector: nothing to do
    VecReal32 out;
    TestSupport::ExpectInvalidParameter([&] { ss.Apply4(out, VecReal32(3), 0, 0, CISPRPk); });
}

}  // namespace
}  // namespace DSPL::SteppedTest
