/*
 * Provides the default answers of the DAC table, covering both the stored entries and the two
 * hardware steps, SetDacCode and ReadPowerDetector. The defaults reach no hardware: they return
 * errorNotSupported, or false and 0 where the return type has no room for a status.
 */
#include "devices/common/iLo1MFCVgaDacSetting.h"

namespace DSPL {

iLo1MFCVgaDacSetting::~iLo1MFCVgaDacSetting() = default;

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::Reserved1(std::string text) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::Reserved2(std::string text) {
  return VYX_API::errorNotSupported;
}

// Overloads the GetEnable() further down. This one reports a status and leaves enabled unwritten,
// while the other returns a plain false. A derived class that overrides just one hides the other
// from calls made through the derived type.
VYX_API::ReturnStatus iLo1MFCVgaDacSetting::GetEnable(bool* enabled) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::SetEnable(bool enable) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

bool iLo1MFCVgaDacSetting::GetEnable() {
  return false;
}

// Zero entries keeps a loop over 0..count-1 from ever calling GetEntry.
std::int32_t iLo1MFCVgaDacSetting::GetCount() {
  return 0;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::GetEntry(std::int32_t index, double* freq_MHz, std::uint16_t* dacCode) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::SetDacCode(std::uint16_t code) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::ReadPowerDetector(double* volts) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::SetPointCount(std::int32_t n) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1MFCVgaDacSetting::SetCalibData(std::int32_t index, double freq_MHz, std::int32_t dacCode) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
