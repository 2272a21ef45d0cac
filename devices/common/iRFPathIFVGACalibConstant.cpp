/*
 * Default answers for an IF VGA table: no gain correction, no valid setting, and errorNotSupported
 * from the calls that return a status. The defaults do not call one another, so each slot a table
 * supports needs its own override.
 */
#include "devices/common/iRFPathIFVGACalibConstant.h"

namespace DSPL {

iRFPathIFVGACalibConstant::~iRFPathIFVGACalibConstant() = default;

double iRFPathIFVGACalibConstant::GetGainCorrection_dB(double setting) {
  // 0 dB is neutral: adding it to a gain leaves the gain unchanged.
  return 0.0;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::InitCalibData(std::int32_t count) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::SetCalibData(std::int32_t n, const float* values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::GetCalibData(std::int32_t* n, float** values) {
  // Writes neither the count nor the pointer, so there is no array to release.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::Reserved6() {
  return VYX_API::errorNotSupported;
}

bool iRFPathIFVGACalibConstant::IsSettingValid(std::int32_t index) {
  // No index is accepted, not even 0, which matches a table without data.
  return false;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathIFVGACalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
