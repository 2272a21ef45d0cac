/*
 * Gives the shared comb table its file identity and accepted versions, and keeps a settings record
 * in which only the version changes after construction.
 */
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"

namespace VYXBexel_API {

PRBSNormCalibConstant::PRBSNormCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : PRBSCombCalibConstant(manager, hw, kVersion, "PRBS normalization calibration constants", kFlashFileName, kDebugPath),
      m_settings{-1, kSpan, kAnalysisBandwidth, kPRBSCenterFreq, kPeriods, kSequenceLength, kClock, kSampleCount, kDefaultLines} {}

PRBSNormCalibConstant::~PRBSNormCalibConstant() = default;

PRBSNormCalibConstant::HWSettings* PRBSNormCalibConstant::GetHWSettings(HWSettings* out) const {
    if (out) *out = m_settings;
    return out;
}

bool PRBSNormCalibConstant::AcceptsVersion(std::int32_t version) const { return version >= 0 && version <= kVersion; }

// A payload refused later leaves the last accepted version here, whereas m_versionRead can already
// hold the refused one.
void PRBSNormCalibConstant::VersionAccepted(std::int32_t version) { m_settings.VersionRead = version; }

}  // namespace VYXBexel_API
