/*
 * Defines how the PRBS comb table answers where a derived class leaves a slot alone: no lines are
 * stored, none are handed out, and both flags are false. Sizing, storing and fetching are separate
 * bodies with no common state, so a working table has to override Resize, SetCalibData and
 * GetCalibData together.
 */
#include "devices/common/iPRBSNormCalibConstant.h"

namespace DSPL {

iPRBSNormCalibConstant::~iPRBSNormCalibConstant() = default;

// Returns nothing, so a caller learns that the size was not taken only from the status of a later
// SetCalibData.
void iPRBSNormCalibConstant::Resize(std::int32_t rows, std::int32_t lines) {}

VYX_API::ReturnStatus iPRBSNormCalibConstant::SetCalibData(std::int32_t row, const VecReal32& magnitude, const VecReal32& phase, double centre_Hz, double firstLine_Hz, double spacing_Hz, double reserved, bool lo1HighSide) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::Reserved3(std::int32_t row) {
  return VYX_API::errorNotSupported;
}

// Allocates no arrays. After errorNotSupported the three array pointers are still the caller's own
// values and must not be released as if filled here.
VYX_API::ReturnStatus iPRBSNormCalibConstant::GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::Reserved5(std::int32_t row) {
  return VYX_API::errorNotSupported;
}

bool iPRBSNormCalibConstant::GetEnable() {
  return false;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::Reserved7(std::int32_t a) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::Reserved8(double a) {
  return VYX_API::errorNotSupported;
}

bool iPRBSNormCalibConstant::ReservedFalse() {
  return false;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iPRBSNormCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
