/*
 * Offers a native EMC detector through the binding's enum types. Construction fixes the centre
 * frequency and filter shape and reads the simulation switch; GetAcqParameters sets the detector
 * type on the native object, then asks for a plan. The bandwidth lookup is static and works
 * without an instance.
 */
#include "meascore/managed/EMCWrapper.h"

#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;

EMCWrapper::EMCWrapper()
    : m_native(DSPLExceptionCatcher::Translated(
          [] { return std::make_unique<DSPL::EMCDetector>(kCenterFreqHz, DSPL::None); })),
      m_simulation(CisprSimulationSwitch::Read()) {}

EMCWrapper::~EMCWrapper() { Dispose(); }

void EMCWrapper::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

void EMCWrapper::GetRBWValue(double centerFreq, EMCFilterType emcFilterType, double& defaultValue,
                             double& minimumValue, double& maximumValue) {
    DSPL::EMCDetector::GetRBWValue(defaultValue, minimumValue, maximumValue, centerFreq, emcFilterType);
}

bool EMCWrapper::IsCISPRDetector(DetectorType detector) { return IsCISPRDetectorType(detector); }

void EMCWrapper::GetAcqParameters(DetectorType m_detector, double centerFreq, double rbw, double& T2, int& N,
                                  double dwellTime) {
    // After Dispose, T2 and N keep the values the caller passed in.
    if (m_disposed || !m_native) return;
    // Converted by number, so the two detector enumerations must stay in step.
    m_native->SetDetector(static_cast<DSPL::DetectorType>(static_cast<int>(m_detector)));
    DSPLExceptionCatcher::Translated([&] { m_native->GetHWAcqParameters(T2, N, rbw, centerFreq, dwellTime); });
    if (m_simulation.simulation) N = m_simulation.acquisitions;
}

}  // namespace Quvenne::RF::Talsen::MeasCore
