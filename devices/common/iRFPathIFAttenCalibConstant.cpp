/*
 * Default answers for an IF attenuator table: a correction of 0 dB for any setting, and
 * errorNotSupported from the calls that return a status. Nothing is stored and no argument is
 * examined.
 */
#include "devices/common/iRFPathIFAttenCalibConstant.h"

namespace DSPL {

iRFPathIFAttenCalibConstant::~iRFPathIFAttenCalibConstant() = default;

double iRFPathIFAttenCalibConstant::GetAttenCorrection_dB(double setting) {
  return 0.0;
}

double iRFPathIFAttenCalibConstant::GetAttenCorrectionRelative_dB(double setting) {
  // Does not go through GetAttenCorrection_dB, so overriding one correction leaves the other at 0
  // dB.
  return 0.0;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::SetCalibData(std::int32_t n, const float* values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::GetCalibData(std::int32_t* n, float** values) {
  // Nothing is allocated and neither output is written, so the caller must not release *values
  // after this status.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::Reserved6() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::LoadFromFile(const char* path) {
  // The path is not looked at and no file is opened.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFAttenCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
