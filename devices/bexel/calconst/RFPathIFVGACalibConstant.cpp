/*
 * Sets up the shared step table for the IF VGA, whose settings start at -11 dB, with reference 12
 * dB; the level sign is -1, so the expected level list falls as the gain setting rises.
 */
#include "devices/bexel/calconst/RFPathIFVGACalibConstant.h"

namespace VYXBexel_API {

RFPathIFVGACalibConstant::RFPathIFVGACalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : RFPathIFStepCalibConstant(manager, hw,
                                Identity{"RF signal path IF-VGA calibration constants", kFlashFileName, kDebugPath,
                                         kFirstSetting, kReferenceSetting, static_cast<double>(kFirstSetting), 17.0,
                                         -1.0}) {}

RFPathIFVGACalibConstant::~RFPathIFVGACalibConstant() = default;

double RFPathIFVGACalibConstant::GetGainCorrection_dB(double setting) { return InterpolatedCorrection(setting); }

bool RFPathIFVGACalibConstant::IsSettingValid(std::int32_t index) { return index >= 0 && index < kSettingCount; }

}  // namespace VYXBexel_API
