/*
 * Describes an override table that holds nothing: its count is 0, it reports itself as
 * unsupported, and file, device and entry requests return errorNotSupported. Code that copies
 * entries by count therefore copies none and needs no special case for a series without this
 * table.
 */
#include "devices/common/iLo1VcoFreqOverrideCalibConstant.h"

namespace DSPL {

iLo1VcoFreqOverrideCalibConstant::~iLo1VcoFreqOverrideCalibConstant() = default;

// No file is created or opened. The path is taken by value, so an override must keep std::string
// here, not a reference, to land in the same slot.
VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::ExportCSV(std::string path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::ImportCSV(std::string path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::Reserved3() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::Reserved4() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::GetEnable(bool* enabled) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::SetEnable(bool enable) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

bool iLo1VcoFreqOverrideCalibConstant::IsSupported() {
  return false;
}

std::int32_t iLo1VcoFreqOverrideCalibConstant::GetCount() {
  return 0;
}

// Refuses whatever the index, and core, ref, range and offset keep their earlier values.
VYX_API::ReturnStatus iLo1VcoFreqOverrideCalibConstant::GetEntry(std::int32_t index, double* core, double* ref, double* range, std::int32_t* offset) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
