/*
 * Makes up the default RF path gain table, one with no data: gains and the path delta are 0.0,
 * flags are false, and the combination lookup gives kNoCombination. Everything else returns
 * errorNotSupported and leaves the output arguments alone. The gain methods carry no status, so
 * IsLoaded is what separates these zeros from measured values.
 */
#include "devices/common/iRFPathGainCalibConstant.h"

namespace DSPL {

iRFPathGainCalibConstant::~iRFPathGainCalibConstant() = default;

double iRFPathGainCalibConstant::GetGain_dB(std::int32_t combination, double freq) {
  return 0.0;
}

// Does not go through GetCombination and GetGain_dB, so overriding those two leaves this answer at
// 0.0.
double iRFPathGainCalibConstant::GetGainForSettings_dB(bool inputAttenEnable, bool preampEnable, bool meAmpEnable,
                                                       double freq) {
  return 0.0;
}

double iRFPathGainCalibConstant::GetLowIFPathDelta() {
  return 0.0;
}

bool iRFPathGainCalibConstant::IsLegacyFormat() {
  return false;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::UpdateLowIFPathDelta() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::SetFreqs(std::int32_t count, const double* freqs) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::SetCalibData(std::int32_t combination, std::int32_t count,
                                                             const float* gains) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::GetCalibData(std::int32_t combination, std::int32_t* count,
                                                             float** gains, double** freqs) {
  return VYX_API::errorNotSupported;
}

std::int32_t iRFPathGainCalibConstant::GetCombination(bool inputAttenEnable, bool preampEnable, bool meAmpEnable) {
  // Zero would not do as a neutral answer, because 0 is a real combination, the input attenuator
  // in. All three switches off is combination 1 in the header's numbering, yet this default
  // returns 4 for them as for the other states.
  return kNoCombination;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::Reserved10() {
  return VYX_API::errorNotSupported;
}

// The three flags are not set to false on refusal; they keep the caller's values.
VYX_API::ReturnStatus iRFPathGainCalibConstant::GetCombinationSettings(std::int32_t combination,
                                                                       bool* inputAttenEnable, bool* preampEnable,
                                                                       bool* meAmpEnable) {
  return VYX_API::errorNotSupported;
}

bool iRFPathGainCalibConstant::Reserved12() {
  return false;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::GetCalLevel(std::int32_t combination, float* level) {
  return VYX_API::errorNotSupported;
}

bool iRFPathGainCalibConstant::IsLoaded() {
  return false;
}

// false means no band was found, and start and end are then unwritten, so the edges count only
// after true.
bool iRFPathGainCalibConstant::FindBand(double freq, double* start, double* end) {
  return false;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFPathGainCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
