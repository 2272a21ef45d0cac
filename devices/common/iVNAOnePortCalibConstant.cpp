/*
 * Default answers for a VNA one-port calibration table. Calls that return a status answer
 * errorNotSupported, and the GetEnable form without arguments answers false. Levels and measured
 * data passed in are dropped, and the pointers are not followed.
 */
#include "devices/common/iVNAOnePortCalibConstant.h"

namespace DSPL {

iVNAOnePortCalibConstant::~iVNAOnePortCalibConstant() = default;

VYX_API::ReturnStatus iVNAOnePortCalibConstant::Reserved1() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SetBandLevelRecord(std::int32_t band, const VYX_API::TgLevelLimits* level) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SetBandLevels(std::int32_t band, double generatorLevel, double referenceLevel) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SetBand0Levels(double generatorLevel, double referenceLevel) {
  // Does not forward to SetBandLevels with band 0, so a table that supports band levels has to
  // override both.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SetMeasuredData(std::int32_t band, std::int32_t standard, std::int32_t count, const double* real, const double* imag, const double* temps) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::Reserved6() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::Reserved7() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::GetEnable(bool* enabled) {
  // *enabled is not set to false here; it keeps the caller's value, so the status has to be
  // checked first.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SetEnable(bool enable) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVNAOnePortCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

bool iVNAOnePortCalibConstant::GetEnable() {
  // A separate slot from GetEnable(bool*), with no link between the two answers. A derived class
  // that declares just one of the overloads hides the other from calls made through the derived
  // type.
  return false;
}

}  // namespace DSPL
