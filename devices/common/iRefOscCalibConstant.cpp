/*
 * Default answers for a reference-oscillator table: each call except the destructor returns
 * errorNotSupported and has no other effect. A code given to SetDAC is not remembered.
 */
#include "devices/common/iRefOscCalibConstant.h"

namespace DSPL {

iRefOscCalibConstant::~iRefOscCalibConstant() = default;

VYX_API::ReturnStatus iRefOscCalibConstant::SetDAC(std::int32_t code) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRefOscCalibConstant::GetDAC(std::int32_t* code) {
  // *code is left unwritten, so the caller must check the status before using it.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRefOscCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRefOscCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRefOscCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRefOscCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
