/*
 * Default answers for a tracking-generator flatness table. Unlike the other slots, which return
 * errorNotSupported, Gain_dB gives usable output: a fixed set of three settings. It has no status,
 * so the caller cannot tell these from looked-up values.
 */
#include "devices/common/iTGFlatnessCalibConstant.h"

namespace DSPL {

iTGFlatnessCalibConstant::~iTGFlatnessCalibConstant() = default;

void iTGFlatnessCalibConstant::Gain_dB(double freq, double power, std::int32_t* reg6, std::int32_t* att, std::int32_t* dac) {
  // Each pointer is tested on its own, so a caller may pass null for a setting it does not need.
  // freq and power play no part: 1 GHz at -20 dBm and 2 GHz at 0 dBm both give -4, 0 and 2000.
  if (reg6) *reg6 = -4;
  if (att) *att = 0;
  if (dac) *dac = 2000;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved2() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved3() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved4() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::GetPowerTable(std::int32_t type, std::int32_t* count, std::int32_t** values) {
  // Allocates nothing and leaves count and values unwritten.
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::SetPowerTable(std::int32_t type, std::int32_t count, const std::int32_t* values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved7() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved8() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved9() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::Reserved10() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::GetEnable(bool* enabled) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iTGFlatnessCalibConstant::SetEnable(bool enable) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
