/*
 * Supplies the fallback behaviour of a calibration container: table getters yield null, the
 * error-text call reports errorNotSupported, and numeric queries return fixed values. A derived
 * container overrides what it supports, so calls land here for the rest. The sole state is the
 * manager pointer, which no body here reads.
 */
#include "devices/common/CalibrationBaseConstants.h"

namespace VYX_API {

// Keeps just the address and takes no ownership, so the manager must outlive any use a derived
// class makes of m_manager.
CalibrationBaseConstants::CalibrationBaseConstants(DataManagerBase& manager) : m_manager(&manager) {}

CalibrationBaseConstants::~CalibrationBaseConstants() = default;

// Null is an ordinary answer from this and the other table getters, so callers must test before
// dereferencing.
DSPL::iRFPathGainCalibConstant* CalibrationBaseConstants::GetRFPathGainConstant() { return nullptr; }

DSPL::iRFPathIFVGACalibConstant* CalibrationBaseConstants::GetRFPathIFVGAConstant() { return nullptr; }

DSPL::iRFPathIFAttenCalibConstant* CalibrationBaseConstants::GetRFPathIFAttenConstant() { return nullptr; }

DSPL::iRefOscCalibConstant* CalibrationBaseConstants::GetRefOscConstant() { return nullptr; }

DSPL::iRFPathRFAttenCalibConstant* CalibrationBaseConstants::GetRFPathRFAttenConstant() { return nullptr; }

DSPL::iRFPathRF1dBAttenCalibConstant* CalibrationBaseConstants::GetRFPathRF1dBAttenConstant() { return nullptr; }

DSPL::iRFPathRF20dBAttenCalibConstant* CalibrationBaseConstants::GetRFPathRF20dBAttenConstant() { return nullptr; }

DSPL::iRFPathRF10dBAttenCalibConstant* CalibrationBaseConstants::GetRFPathRF10dBAttenConstant() { return nullptr; }

DSPL::iIFChanRespCalibConstant* CalibrationBaseConstants::GetIFChanRespConstant() { return nullptr; }

DSPL::iRFChanRespCalibConstant* CalibrationBaseConstants::GetRFChanRespConstant() { return nullptr; }

DSPL::iLFPathGainCalibConstant* CalibrationBaseConstants::GetLFPathGainConstant() { return nullptr; }

DSPL::iRFPathGainNormCalibConstant* CalibrationBaseConstants::GetRFPathGainNormConstant() { return nullptr; }

DSPL::iIFChanRespNormCalibConstant* CalibrationBaseConstants::GetIFChanRespNormConstant() { return nullptr; }

DSPL::iPRBSNormCalibConstant* CalibrationBaseConstants::GetPRBSNormConstant() { return nullptr; }

DSPL::iHDRNormConstant* CalibrationBaseConstants::GetHDRNormConstant() { return nullptr; }

DSPL::iHighPhaseCalibConstant* CalibrationBaseConstants::GetHighPhaseConstant() { return nullptr; }

DSPL::iTGFlatnessCalibConstant* CalibrationBaseConstants::GetTGFlatnessConstant() { return nullptr; }

DSPL::iVcoCalibConstant* CalibrationBaseConstants::GetLo1VcoConstant() { return nullptr; }

DSPL::iVcoCalibConstant* CalibrationBaseConstants::GetTgVcoConstant() { return nullptr; }

DSPL::iVNAOnePortCalibConstant* CalibrationBaseConstants::GetVNAOnePortConstant() { return nullptr; }

DSPL::iLo1OutputPowerCalibConstant* CalibrationBaseConstants::GetLo1OutputPowerConstant() { return nullptr; }

DSPL::iLo1MFCOutputPowerCalibConstant* CalibrationBaseConstants::GetLo1MFCOutputPowerConstant() { return nullptr; }

DSPL::iLo1VcoFreqOverrideCalibConstant* CalibrationBaseConstants::GetLo1VcoFreqOverrideConstant() { return nullptr; }

DSPL::iLo1MFCVgaDacSetting* CalibrationBaseConstants::GetLo1MFCVgaDacSetting() { return nullptr; }

// Writes nothing to text, not even a terminator, so the status must be checked before the buffer
// is read.
ReturnStatus CalibrationBaseConstants::GetCalibConstantFilesErrorString(char* text, std::int32_t size) { return errorNotSupported; }

// 0 dB is a factor of 1, so adding it to a gain in dB changes nothing.
double CalibrationBaseConstants::GetPathGainNorm() { return 0.0; }

// Leaves all three outputs unwritten; the void return gives no hint of this, so callers should
// initialise them first.
void CalibrationBaseConstants::GetTgFlatnessGain(double frequency, double level, int* outputPower, int* attenuation, int* dacValue) {}

// The value is dropped: after SetRFPathHeadroom(5.0), the base GetPathHeadroom(false) still
// returns 10.0.
void CalibrationBaseConstants::SetRFPathHeadroom(double dB) {}

void CalibrationBaseConstants::SetLFPathHeadroom(double dB) {}

// Gives the same answer for either lf; a class that stores headroom must override this along with
// the setters.
double CalibrationBaseConstants::GetPathHeadroom(bool lf) { return kDefaultPathHeadroomDb; }

}  // namespace VYX_API
