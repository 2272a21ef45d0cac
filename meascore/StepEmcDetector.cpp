/*
 * Connects the stepped spectrum to EMCDetector through an adapter, with a process-wide factory
 * pointer choosing what Make returns. Plan copies the fields of one StepEmcPlan into the detector
 * and returns the acquisition count, after which Apply feeds it one spectrum at a time. The
 * adapter keeps no state besides the detector it owns.
 */
#include "meascore/StepEmcDetector.h"

#include "meascore/EMCDetector.h"

namespace DSPL {

namespace {

// The EMC detector as the stepped spectrum drives it.
class EmcStepAdapter final : public StepEmcDetector {
public:
    EmcStepAdapter(double centerFreqHz, WindowType filterShape) : m_detector(centerFreqHz, filterShape) {}

    int Plan(const StepEmcPlan& plan) override {
        // Detector type and manual time are set before the acquisition parameters are requested,
        // so that the request is made with this plan's choices in place.
        m_detector.SetDetector(plan.detector);
        m_detector.SetManualAcqTime(plan.manualAcqTime, plan.manualAcqTimeS);
        // The call needs t2, but its value is not passed on; n is what Plan returns.
        double t2 = 0.0;
        int n = 0;
        m_detector.GetHWAcqParameters(t2, n, plan.rbwHz, plan.centerFreqHz, plan.dwellTimeS);
        m_detector.SetMonitoredDetector(plan.monitoredDetector);
        m_detector.SetSegmentCount(plan.segmentCount);
        m_detector.SetMonitoring(plan.monitoring);
        // Both cases make a call, so planning the same detector again without monitoring clears
        // the mode an earlier plan set up.
        if (plan.monitoring)
            m_detector.setupEMCMonitoringMode(plan.rbwHz, plan.centerFreqHz);
        else
            m_detector.clearEMCMonitoringMode();
        return n;
    }

    void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
               DetectorType detector) override {
        // Selects the segment the next call works on, as that call has no argument for it.
        m_detector.SetSegmentIndex(segmentIndex);
        m_detector.Apply(out, in, dataSetIndex, acqCount, detector);
    }

    void ResetMonitoring() override { m_detector.resetEMCMonitoringMode(); }

private:
    EMCDetector m_detector;
};

std::unique_ptr<StepEmcDetector> MakeEmcDetector(double centerFreqHz, WindowType filterShape) {
    return std::make_unique<EmcStepAdapter>(centerFreqHz, filterShape);
}

// Installed from the start: a stepped spectrum in EMC mode works without any
// set-up by its caller.
StepEmcDetector::Factory g_emcFactory = &MakeEmcDetector;

}  // namespace

void StepEmcDetector::SetFactory(Factory factory) { g_emcFactory = factory; }

StepEmcDetector::Factory StepEmcDetector::GetFactory() { return g_emcFactory; }

StepEmcDetector::Factory StepEmcDetector::DefaultFactory() { return &MakeEmcDetector; }

std::unique_ptr<StepEmcDetector> StepEmcDetector::Make(double centerFreqHz, WindowType filterShape) {
    return g_emcFactory != nullptr ? g_emcFactory(centerFreqHz, filterShape) : nullptr;
}

StepEmcDetector::~StepEmcDetector() = default;

}  // namespace DSPL
