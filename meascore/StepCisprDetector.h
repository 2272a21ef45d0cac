#pragma once
// What the stepped spectrum needs of the CISPR receiver detector: the seam
// through which that detector plugs into SteppedSpectrum.
//
// SteppedSpectrum builds one detector for a set-up with the CISPR window
// outside EMC mode (a new one at every full set-up, because its band time
// constants follow the centre frequency), plans it for the steps, and hands
// it each acquisition's step spectrum through Apply3.  The factory installed
// from the start wraps CISPRDetector (its quasi-peak, average, dB-average
// and peak readings); SetFactory replaces it (tests put recording detectors
// in its place).  Without a factory a set-up that needs the detector fails
// (see Make) instead of producing a reading.
//
// The factory is one process-wide value without a lock: replace it only
// while no set-up runs, from one thread.
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT StepCisprDetector {
public:
    // A new detector for readings at centreFreqHz (its band).
    using Factory = std::unique_ptr<StepCisprDetector> (*)(double centerFreqHz);

    // Installs the factory (null removes it).
    static void SetFactory(Factory factory);
    static Factory GetFactory();
    // The factory of the CISPRDetector, installed from the start.
    static Factory DefaultFactory();
    // The installed factory's detector; null when no factory is installed.
    static std::unique_ptr<StepCisprDetector> Make(double centerFreqHz);

    StepCisprDetector() = default;
    StepCisprDetector(const StepCisprDetector&) = delete;
    StepCisprDetector& operator=(const StepCisprDetector&) = delete;
    virtual ~StepCisprDetector();

    // Plans readings of `detector` with resolution bandwidth rbwHz at the
    // detector's centre frequency over segmentCount steps: selects the
    // detector type for the acquisition plan, computes the plan and allocates
    // the per-segment state.  Returns the number of acquisitions per reading.
    virtual int Plan(DetectorType detector, double rbwHz, int segmentCount) = 0;

    // Acquisition dataSetIndex (0 .. acqCount - 1) of segment segmentIndex:
    // in holds one power value per spectrum point; out is the segment's
    // reading (final after the last acquisition).
    virtual void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
                       DetectorType detector) = 0;
};

}  // namespace DSPL
