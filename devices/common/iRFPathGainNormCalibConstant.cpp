/*
 * Default answers for a path-gain normalisation table that overrides only some of its slots. Calls
 * that return a status answer errorNotSupported, the two numeric getters answer zero, and the two
 * void setters do nothing. No state is kept, so a value passed to a setter cannot be read back
 * through a getter. An implementation therefore has to override setter and getter together.
 */
#include "devices/common/iRFPathGainNormCalibConstant.h"

namespace DSPL {

// The destructor is pure, which keeps the class abstract, but a derived destructor still calls it,
// so it needs this body to link.
iRFPathGainNormCalibConstant::~iRFPathGainNormCalibConstant() = default;

double iRFPathGainNormCalibConstant::Reserved1() {
  return 0.0;
}

float iRFPathGainNormCalibConstant::GetInternalAlignmentAbsoluteLevel_dBm(bool lf, bool preamp) {
  // 0 dBm is also a possible real level, so the caller cannot tell this default from a
  // measurement.
  return 0.0f;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::InitCalibData(std::int32_t n) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::GetCalibData(std::int32_t index, double* freq, float* pm, float* cal, float* align) {
  // None of the four outputs is written; read them only after checking the status.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::SetCalibData(std::int32_t normidx, double normFreq, float PpmExtCw, float PadcExtCw, float PadcIntCw) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::Reserved7() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::SetAlignLevels(std::int32_t n, const float* values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::SetHeadroom(float lf, float rf) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::GetHeadroom(float* lf, float* rf) {
  // Leaves lf and rf as the caller set them.
  return VYX_API::errorNotSupported;
}

// With no status to return, the value is dropped silently.
void iRFPathGainNormCalibConstant::SetAuxValue(double value) {}

void iRFPathGainNormCalibConstant::SetCurrentTemperature(double degC) {}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainNormCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
