/*
 * Connects the stepped spectrum to CISPRDetector through an adapter, and holds the process-wide
 * factory pointer that decides which detector is made. Make calls the installed factory, and the
 * default one returns an adapter that owns its own detector. The caller then runs Plan once for
 * the set-up and Apply for each acquisition.
 */
#include "meascore/StepCisprDetector.h"

#include "meascore/CISPRDetector.h"

namespace DSPL {

namespace {

// The CISPR detector as the stepped spectrum drives it.
class CisprStepAdapter final : public StepCisprDetector {
public:
    explicit CisprStepAdapter(double centerFreqHz) : m_detector(centerFreqHz) {}

    int Plan(DetectorType detector, double rbwHz, int segmentCount) override {
        m_detector.SetDetector(detector);
        int n = 0;
        m_detector.GetHWAcqParameters(n, rbwHz);
        // The segment count goes in before the allocation, since the state is sized per segment.
        m_detector.SetSegmentCount(segmentCount);
        m_detector.AllocateQPStateVariableMem();
        return n;
    }

    void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
               DetectorType detector) override {
        // The detector's Apply takes no segment argument, so the segment is selected first;
        // otherwise the spectrum would count towards the one selected before.
        m_detector.SetSegmentIndex(segmentIndex);
        m_detector.Apply(out, in, dataSetIndex, acqCount, detector);
    }

private:
    CISPRDetector m_detector;
};

std::unique_ptr<StepCisprDetector> MakeCisprDetector(double centerFreqHz) {
    return std::make_unique<CisprStepAdapter>(centerFreqHz);
}

// Installed from the start: a stepped spectrum with the CISPR window works
// without any set-up by its caller.
StepCisprDetector::Factory g_cisprFactory = &MakeCisprDetector;

}  // namespace

void StepCisprDetector::SetFactory(Factory factory) { g_cisprFactory = factory; }

StepCisprDetector::Factory StepCisprDetector::GetFactory() { return g_cisprFactory; }

StepCisprDetector::Factory StepCisprDetector::DefaultFactory() { return &MakeCisprDetector; }

std::unique_ptr<StepCisprDetector> StepCisprDetector::Make(double centerFreqHz) {
    return g_cisprFactory != nullptr ? g_cisprFactory(centerFreqHz) : nullptr;
}

StepCisprDetector::~StepCisprDetector() = default;

}  // namespace DSPL
