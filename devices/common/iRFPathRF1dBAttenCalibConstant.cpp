/*
 * Default answers for an RF step-attenuator table. The lookup yields 0 dB, the two bool queries
 * yield false, and the calls that return a status yield errorNotSupported. Since 0 dB looks like
 * an ordinary gain, the lookup alone does not show that a table lacks data.
 */
#include "devices/common/iRFPathRF1dBAttenCalibConstant.h"

namespace DSPL {

iRFPathRF1dBAttenCalibConstant::~iRFPathRF1dBAttenCalibConstant() = default;

double iRFPathRF1dBAttenCalibConstant::Gain_dB(bool preamp, double atten_dB, double freq_Hz) {
  // The same for any input: 10 dB at 1 GHz with the preamplifier on gives 0.0, as does 0 dB with
  // it off.
  return 0.0;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  // The freqs array is neither read nor kept.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::GetSettingValue(std::int32_t index, float* value) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::SetCalibData(std::uint32_t index, std::int32_t count, const float* gains, const double* temps) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::GetCalibDataForMode(std::uint32_t index, bool preamp, std::int32_t* count, float** gains, double** freqs, double** temps) {
  // Does not forward to GetCalibData, so a table that overrides only that one still answers
  // errorNotSupported here. The count and the three array pointers stay unwritten, leaving the
  // caller nothing to release.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::GetCalibData(std::uint32_t index, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp, bool* meAmp) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::Reserved8() {
  return VYX_API::errorNotSupported;
}

bool iRFPathRF1dBAttenCalibConstant::IsIndexValid(std::int32_t index) {
  // False for any index, so a loop guarded by this check skips its body.
  return false;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathRF1dBAttenCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

bool iRFPathRF1dBAttenCalibConstant::GetEnable() {
  return false;
}

}  // namespace DSPL
