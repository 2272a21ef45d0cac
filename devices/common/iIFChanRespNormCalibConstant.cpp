/*
 * Gives the normalisation table its default behaviour: sizing it does nothing, storing or fetching
 * a reference is refused with errorNotSupported, and the flag is false. The bodies share no state
 * and do not call each other, so overriding one changes none of the others.
 */
#include "devices/common/iIFChanRespNormCalibConstant.h"

namespace DSPL {

iIFChanRespNormCalibConstant::~iIFChanRespNormCalibConstant() = default;

// With no status to return, this default accepts a size silently; the refusal first shows when
// SetCalibData returns errorNotSupported.
void iIFChanRespNormCalibConstant::InitCalibData(std::int32_t rows, std::int32_t cols) {}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::SetCalibData(std::int32_t row, const VecReal32& values, double centre_Hz, double start_Hz, double step_Hz, double tuningOffset_Hz, bool lo1HighSide) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::Reserved3() {
  return VYX_API::errorNotSupported;
}

// count, freqs and values keep whatever the caller put there.
VYX_API::ReturnStatus iIFChanRespNormCalibConstant::GetCalibData(std::int32_t row, std::int32_t* count, double** freqs, float** values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::Reserved5() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::Reserved6() {
  return VYX_API::errorNotSupported;
}

bool iIFChanRespNormCalibConstant::ReservedFalse() {
  return false;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespNormCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
