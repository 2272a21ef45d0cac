#pragma once
// The CISPR receiver detector of the binding layer: a native CISPRDetector
// made for 1 GHz, its bandwidth table (Get6dBBW) and its acquisition plan
// (GetAcqParameters).  The simulation switch "CISPRSimulation" of the
// settings file is read once, at construction (CisprSimulationSwitch): in
// simulation mode the plan's acquisition count N is replaced by the
// simulated count.  Native errors leave translated (DSPLExceptionCatcher);
// after Dispose GetAcqParameters does nothing.  One thread at a time.
#include <memory>

#include "meascore/CISPRDetector.h"
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/CisprSimulationSwitch.h"
#include "meascore/managed/MeasCoreEnums.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT CISPRWrapper {
public:
    static constexpr double kCenterFreqHz = 1e9;

    CISPRWrapper();
    CISPRWrapper(const CISPRWrapper&) = delete;
    CISPRWrapper& operator=(const CISPRWrapper&) = delete;
    ~CISPRWrapper();
    void Dispose();

    // The standard 6-dB bandwidth at centerFreq (Hz) and its allowed range.
    static void Get6dBBW(double centerFreq, DetectorType detector, double& defaultValue, double& minimumValue,
                         double& maximumValue);
    // True for CISPRQPk, CISPRAvg, CISPRPk and CISPR_DBAve (6, 7, 8, 11).
    static bool IsCISPRDetector(DetectorType detector);
    // T2 (s) and N of a reading with m_detector at centerFreq and rbw (Hz).
    void GetAcqParameters(DetectorType m_detector, double centerFreq, double rbw, double& T2, int& N);

    bool IsSimulation() const { return m_simulation.simulation; }
    int SimulatedAcquisitions() const { return m_simulation.acquisitions; }

private:
    bool m_disposed = false;
    std::unique_ptr<DSPL::CISPRDetector> m_native;
    CisprSimulationSwitch m_simulation;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
