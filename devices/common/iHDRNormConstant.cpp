/*
 * Provides the fallback bodies for a series without HDR normalisation data: nothing is stored,
 * validity is false and data operations return errorNotSupported.
 */
#include "devices/common/iHDRNormConstant.h"

namespace DSPL {

// The destructor is pure yet needs this body, because every derived destructor calls it.
iHDRNormConstant::~iHDRNormConstant() = default;

void iHDRNormConstant::Resize(std::int32_t rows, std::int32_t points) {}

VYX_API::ReturnStatus iHDRNormConstant::SetCalibData(std::int32_t row, const VecReal32& a, const VecReal32& b, double reference1, double startFrequency, double frequencyStep, double reference2, bool flag) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHDRNormConstant::Reserved3() {
  return VYX_API::errorNotSupported;
}

// No output is written and no array allocated, so after this status the caller must not release
// the pointers.
VYX_API::ReturnStatus iHDRNormConstant::GetCalibData(std::int32_t row, std::int32_t* points, double** frequencies, float** a, float** b) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iHDRNormConstant::Reserved5() {
  return VYX_API::errorNotSupported;
}

bool iHDRNormConstant::IsValid() {
  return false;
}

bool iHDRNormConstant::ReservedFalse() {
  return false;
}

}  // namespace DSPL
