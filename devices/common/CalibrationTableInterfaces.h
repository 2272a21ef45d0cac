#pragma once
// Forward declarations of the calibration-table interfaces that the
// calibration-constants container hands out (one per table, namespace DSPL);
// the tables themselves live in the device libraries.

namespace DSPL {

class iRFPathGainCalibConstant;
class iRFPathIFVGACalibConstant;
class iRFPathIFAttenCalibConstant;
class iRefOscCalibConstant;
class iRFPathRFAttenCalibConstant;
class iRFPathRF1dBAttenCalibConstant;
class iRFPathRF20dBAttenCalibConstant;
class iRFPathRF10dBAttenCalibConstant;
class iIFChanRespCalibConstant;
class iRFChanRespCalibConstant;
class iLFPathGainCalibConstant;
class iRFPathGainNormCalibConstant;
class iIFChanRespNormCalibConstant;
class iPRBSNormCalibConstant;
class iHDRNormConstant;
class iHighPhaseCalibConstant;
class iTGFlatnessCalibConstant;
class iVcoCalibConstant;
class iVNAOnePortCalibConstant;
class iLo1OutputPowerCalibConstant;
class iLo1MFCOutputPowerCalibConstant;
class iLo1VcoFreqOverrideCalibConstant;
class iLo1MFCVgaDacSetting;

}  // namespace DSPL
