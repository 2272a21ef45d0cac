#pragma once
// The EMC receiver detector of the binding layer: a native EMCDetector made
// for 1 GHz with the filter shape None, the standards' bandwidth tables
// (GetRBWValue) and its acquisition plan (GetAcqParameters).  The
// simulation switch "CISPRSimulation" of the settings file is read once, at
// construction (CisprSimulationSwitch): in simulation mode the plan's
// acquisition count N is replaced by the simulated count.
//
// With the shape None the detector has no window, so its plan needs a
// manual acquisition time that this binding never sets: GetAcqParameters
// then raises the native refusal (10002, translated by DSPLExceptionCatcher)
// instead of answering a plan it does not have, in simulation mode too.
// After Dispose GetAcqParameters does nothing.  One thread at a time.
#include <memory>

#include "meascore/EMCDetector.h"
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/CisprSimulationSwitch.h"
#include "meascore/managed/MeasCoreEnums.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT EMCWrapper {
public:
    static constexpr double kCenterFreqHz = 1e9;

    EMCWrapper();
    EMCWrapper(const EMCWrapper&) = delete;
    EMCWrapper& operator=(const EMCWrapper&) = delete;
    ~EMCWrapper();
    void Dispose();

    // The standard's resolution bandwidth at centerFreq (Hz) and its range;
    // None, NonCISPR and unknown standards leave the outputs as they are.
    static void GetRBWValue(double centerFreq, EMCFilterType emcFilterType, double& defaultValue,
                            double& minimumValue, double& maximumValue);
    // True for CISPRQPk, CISPRAvg, CISPRPk and CISPR_DBAve (6, 7, 8, 11).
    static bool IsCISPRDetector(DetectorType detector);
    // T2 (s) and N of a reading with m_detector at centerFreq and rbw (Hz)
    // over dwellTime (s; negative: automatic).
    void GetAcqParameters(DetectorType m_detector, double centerFreq, double rbw, double& T2, int& N,
                          double dwellTime);

    bool IsSimulation() const { return m_simulation.simulation; }
    int SimulatedAcquisitions() const { return m_simulation.acquisitions; }

private:
    bool m_disposed = false;
    std::unique_ptr<DSPL::EMCDetector> m_native;
    CisprSimulationSwitch m_simulation;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
