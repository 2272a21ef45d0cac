#pragma once
// What the stepped spectrum needs of the EMC receiver detector: the seam
// through which that detector plugs into SteppedSpectrum in EMC mode.
//
// SteppedSpectrum creates the detector once, at the first measuring set-up
// in EMC mode, with the centre frequency and window (filter shape) of that
// set-up, and keeps it over later set-ups until it is destroyed.  Every
// measuring set-up in EMC mode plans it anew (Plan), Apply4 hands it each
// acquisition's step spectrum, and resetEMCMonitoringMode restarts its
// monitored readings.  The factory installed from the start wraps
// EMCDetector; SetFactory replaces it (tests put recording detectors in its
// place).  Without a factory a set-up in EMC mode fails instead of producing
// a reading.
//
// The factory is one process-wide value without a lock: replace it only
// while no set-up runs, from one thread.
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

// One measuring set-up's plan for the EMC detector.
struct StepEmcPlan {
    DetectorType detector = Average;  // the trace detector the plan is for
    // The acquisition time is fixed by the caller (a video bandwidth is set:
    // one step's samples / sample rate) instead of following the window's
    // bandwidth constant and rbwHz.
    bool manualAcqTime = false;
    double manualAcqTimeS = 0.0;
    double rbwHz = 0.0;
    double centerFreqHz = 0.0;
    double dwellTimeS = -1.0;  // negative: automatic
    DetectorType monitoredDetector = Average;  // whose passes count in monitoring mode
    int segmentCount = 0;                      // the steps of the sweep
    bool monitoring = false;                   // readings carry over from sweep to sweep
};

class MEASCORE_EXPORT StepEmcDetector {
public:
    // A new detector for centreFreqHz with the window filterShape; the
    // factory may throw DSPLException (11001 for a shape without a window).
    using Factory = std::unique_ptr<StepEmcDetector> (*)(double centerFreqHz, WindowType filterShape);

    // Installs the factory (null removes it).
    static void SetFactory(Factory factory);
    static Factory GetFactory();
    // The factory of the EMCDetector, installed from the start.
    static Factory DefaultFactory();
    // The installed factory's detector; null when no factory is installed.
    static std::unique_ptr<StepEmcDetector> Make(double centerFreqHz, WindowType filterShape);

    StepEmcDetector() = default;
    StepEmcDetector(const StepEmcDetector&) = delete;
    StepEmcDetector& operator=(const StepEmcDetector&) = delete;
    virtual ~StepEmcDetector();

    // Plans the readings: selects the detector type, the acquisition time,
    // the acquisition plan for the band of plan.centerFreqHz, the monitored
    // detector, the segment count and the monitoring switch, then sets the
    // monitoring up (switch on) or frees its state (switch off).  Returns the
    // number of acquisitions per reading.
    virtual int Plan(const StepEmcPlan& plan) = 0;

    // Acquisition dataSetIndex (0 .. acqCount - 1) of segment segmentIndex
    // (see StepCisprDetector::Apply).
    virtual void Apply(VecReal32& out, const VecReal32& in, int segmentIndex, int dataSetIndex, int acqCount,
                       DetectorType detector) = 0;

    // With monitoring on, every segment's sweep counter back to 0: the next
    // sweep starts the monitored readings afresh.  Nothing otherwise.
    virtual void ResetMonitoring() = 0;
};

}  // namespace DSPL
