/*
 * Supplies the shared PRBS comb table with its high-band version, file names and measurement
 * settings, and lets SetValue move the measurement centre that GetHWSettings then copies out with
 * the rest.
 */
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"

namespace VYXBexel_API {

HighPhaseCalibConstant::HighPhaseCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : PRBSCombCalibConstant(manager, hw, kVersion, "Highband phase calibration constants", kFlashFileName, kDebugPath),
      m_settings{kSpan, kAnalysisBandwidth, kHighBandCenterFreq, kPRBSCenterFreq, kPeriods, kSequenceLength, kClock, kSampleCount, kDefaultLines} {}

HighPhaseCalibConstant::~HighPhaseCalibConstant() = default;

ReturnStatus HighPhaseCalibConstant::SetValue(double centre_Hz) {
    m_settings.CenterFreq = centre_Hz;
    return VYX_API::noError;
}

HighPhaseCalibConstant::HWSettings* HighPhaseCalibConstant::GetHWSettings(HWSettings* out) const {
    if (out) *out = m_settings;
    return out;
}

// Only an exact match passes, so a version on either side of 0 is refused.
bool HighPhaseCalibConstant::AcceptsVersion(std::int32_t version) const { return version == kVersion; }

}  // namespace VYXBexel_API
