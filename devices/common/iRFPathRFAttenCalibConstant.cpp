/*
 * Default answers for an RF step attenuator table: a gain of 0 dB, and errorNotSupported for
 * writing to the device and for file access.
 */
#include "devices/common/iRFPathRFAttenCalibConstant.h"

namespace DSPL {

iRFPathRFAttenCalibConstant::~iRFPathRFAttenCalibConstant() = default;

double iRFPathRFAttenCalibConstant::GetAttenGain_dB(double atten, double freq) {
  // A 20 dB setting gets the same 0.0 as the 0 dB setting.
  return 0.0;
}

VYX_API::ReturnStatus iRFPathRFAttenCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRFAttenCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRFAttenCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
