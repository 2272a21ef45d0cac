/*
 * Answers for the LF gain slots that a series' table does not override. Three kinds of answer
 * occur: gain lookups give 0.0, the loaded flag gives false, and the remaining calls return
 * errorNotSupported without writing through their pointers. Since each series fills a different
 * set of slots, a caller holding only this interface has to be ready for these answers from any
 * slot.
 */
#include "devices/common/iLFPathGainCalibConstant.h"

namespace DSPL {

// The header declares this pure, which makes the class abstract, but a derived table's destructor
// still calls it, so the body must exist or the program does not link.
iLFPathGainCalibConstant::~iLFPathGainCalibConstant() = default;

VYX_API::ReturnStatus iLFPathGainCalibConstant::Reserved1(std::int32_t a, std::int32_t b, double c) {
  return VYX_API::errorNotSupported;
}

// A gain comes back without a status. 0.0 dB is a factor of 1, so adding it to a path gain changes
// nothing: -12.5 + 0.0 = -12.5. The value alone does not tell this default from a measured 0 dB.
double iLFPathGainCalibConstant::GetVGAGain_dB(double frequency) {
  return 0.0;
}

double iLFPathGainCalibConstant::RFAttn1_dB(bool preamp, float atten_dB, double freq_Hz) {
  return 0.0;
}

double iLFPathGainCalibConstant::GetAttenGain_dB(bool preamp, bool attenIn, double freq_Hz) {
  return 0.0;
}

double iLFPathGainCalibConstant::GetAttenGainAlt_dB(bool preamp, bool padIn, double freq_Hz) {
  return 0.0;
}

double iLFPathGainCalibConstant::InterpolateGain(double setting, double frequency) {
  return 0.0;
}

double iLFPathGainCalibConstant::GetGainForSetting(std::int32_t setting, double frequency) {
  return 0.0;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::Reserved8(const char* text) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::GetSettingValue(std::int32_t type, std::int32_t index, float* value) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::SetVGACalibData(std::int32_t count, const float* values) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count, const float* gains, const double* temps) {
  return VYX_API::errorNotSupported;
}

// Refuses by itself instead of forwarding to GetCalibData, so a table that overrides only
// GetCalibData still answers errorNotSupported here.
VYX_API::ReturnStatus iLFPathGainCalibConstant::GetCalibDataForMode(std::int32_t type, bool preamp, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::SetPathCalibData(std::int32_t setting, std::int32_t count, const float* values) {
  return VYX_API::errorNotSupported;
}

// rows stays unwritten and must not serve as a loop bound until the status has been checked.
VYX_API::ReturnStatus iLFPathGainCalibConstant::GetRangeIds(std::int32_t* rows, std::int32_t** settings) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::GetPathCalibData(std::int32_t setting, std::int32_t* count, float** gains, double** freqs) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::GetPathCalibDataForRange(bool first, std::int32_t* count, float** gains, double** freqs) {
  return VYX_API::errorNotSupported;
}

bool iLFPathGainCalibConstant::GetEnable() {
  return false;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iLFPathGainCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
