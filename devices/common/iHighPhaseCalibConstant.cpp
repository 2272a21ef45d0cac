/*
 * Provides the fallback bodies for a series without a high-band phase table. Resizing does
 * nothing, the enable query answers false, and storing, reading and transfer operations return
 * errorNotSupported without looking at their arguments.
 */
#include "devices/common/iHighPhaseCalibConstant.h"

namespace DSPL {

// Pure in the class, but defined here since derived destructors call it.
iHighPhaseCalibConstant::~iHighPhaseCalibConstant() = default;

void iHighPhaseCalibConstant::Resize(std::int32_t rows, std::int32_t lines) {}

VYX_API::ReturnStatus iHighPhaseCalibConstant::SetCalibData(std::int32_t row, const VecReal32& magnitude, const VecReal32& phase, double centre_Hz, double firstLine_Hz, double spacing_Hz, double reserved, bool lo1HighSide) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::Reserved3(std::int32_t row) {
  return VYX_API::errorNotSupported;
}

// Leaves the line count and the three array pointers untouched; release arrays only after a
// successful status.
VYX_API::ReturnStatus iHighPhaseCalibConstant::GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::Reserved5(std::int32_t row) {
  return VYX_API::errorNotSupported;
}

// The centre frequency is not kept.
VYX_API::ReturnStatus iHighPhaseCalibConstant::SetValue(double centre_Hz) {
  return VYX_API::errorNotSupported;
}

bool iHighPhaseCalibConstant::GetEnable() {
  return false;
}

// Sits in slot 8: SetValue at slot 6 moves this and the following operations one place beyond the
// number in their names.
VYX_API::ReturnStatus iHighPhaseCalibConstant::Reserved7(std::int32_t a) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::Reserved8(double a) {
  return VYX_API::errorNotSupported;
}

bool iHighPhaseCalibConstant::ReservedFalse() {
  return false;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHighPhaseCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
