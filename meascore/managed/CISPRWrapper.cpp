/*
 * Puts a native CISPR detector behind the binding's own enum types. The constructor creates the
 * detector and reads the simulation switch, GetAcqParameters uses both, and Dispose releases the
 * detector. The bandwidth and detector-type queries are static and touch neither.
 */
#include "meascore/managed/CISPRWrapper.h"

#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;

CISPRWrapper::CISPRWrapper()
    : m_native(DSPLExceptionCatcher::Translated([] { return std::make_unique<DSPL::CISPRDetector>(kCenterFreqHz); })),
      m_simulation(CisprSimulationSwitch::Read()) {}

CISPRWrapper::~CISPRWrapper() { Dispose(); }

void CISPRWrapper::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

void CISPRWrapper::Get6dBBW(double centerFreq, DetectorType detector, double& defaultValue, double& minimumValue,
                            double& maximumValue) {
    DSPL::CISPRDetector::Get6dBBW(defaultValue, minimumValue, maximumValue, centerFreq,
                                  static_cast<DSPL::DetectorType>(static_cast<int>(detector)));
}

bool CISPRWrapper::IsCISPRDetector(DetectorType detector) { return IsCISPRDetectorType(detector); }

void CISPRWrapper::GetAcqParameters(DetectorType m_detector, double centerFreq, double rbw, double& T2, int& N) {
    if (m_disposed || !m_native) return;
    // The cast goes through int, so both detector enumerations must keep the same numbers. The
    // type is set before the plan is requested.
    m_native->SetDetector(static_cast<DSPL::DetectorType>(static_cast<int>(m_detector)));
    DSPLExceptionCatcher::Translated([&] { m_native->GetHWAcqParameters(T2, N, centerFreq, rbw); });
    // Replaces N only after the native call has returned, so T2 keeps its planned value.
    if (m_simulation.simulation) N = m_simulation.acquisitions;
}

}  // namespace Quvenne::RF::Talsen::MeasCore
