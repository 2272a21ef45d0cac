/*
 * Default answers for a VCO preselection table: both counts are 0 and the remaining calls return
 * errorNotSupported. The answers agree with each other, as a table of no points has nothing to
 * copy out.
 */
#include "devices/common/iVcoCalibConstant.h"

namespace DSPL {

iVcoCalibConstant::~iVcoCalibConstant() = default;

VYX_API::ReturnStatus iVcoCalibConstant::SetFreqList(std::int32_t n, const double* freqs) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVcoCalibConstant::SetSettings(std::int32_t n, const float* settings) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVcoCalibConstant::GetTable(std::int32_t* n, float* settings, double* freqs) {
  // Writes nothing, not even *n.
  return VYX_API::errorNotSupported;
}

std::int32_t iVcoCalibConstant::GetPointCount() {
  // A caller sizing its GetTable buffers from this gets 3 x 0 = 0 settings and 0 frequencies.
  return 0;
}

std::int32_t iVcoCalibConstant::GetRowCount() {
  return 0;
}

VYX_API::ReturnStatus iVcoCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVcoCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVcoCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iVcoCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
