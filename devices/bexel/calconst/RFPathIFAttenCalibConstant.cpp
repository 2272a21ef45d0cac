/*
 * Sets up the shared step table for the IF attenuator: settings from 0 dB up, reference 17 dB, and
 * a level list that rises with the setting; one look-up interpolates, the other steps.
 */
#include "devices/bexel/calconst/RFPathIFAttenCalibConstant.h"

namespace VYXBexel_API {

RFPathIFAttenCalibConstant::RFPathIFAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : RFPathIFStepCalibConstant(manager, hw,
                                Identity{"RF signal path IF-Atten calibration constants", kFlashFileName, kDebugPath,
                                         0.0f, kReferenceSetting, 12.0, 0.0, +1.0}) {}

RFPathIFAttenCalibConstant::~RFPathIFAttenCalibConstant() = default;

double RFPathIFAttenCalibConstant::GetAttenCorrection_dB(double setting) { return InterpolatedCorrection(setting); }

double RFPathIFAttenCalibConstant::GetAttenCorrectionRelative_dB(double setting) { return SteppedCorrection(setting); }

}  // namespace VYXBexel_API
