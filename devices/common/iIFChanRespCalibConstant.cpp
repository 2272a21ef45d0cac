/*
 * Supplies the fallback answers of a table that a series may implement only in part: requests
 * return errorNotSupported and the flag reads false. Only the destructor is pure, so a derived
 * table compiles without overriding any other slot, and a slot it leaves alone answers from here.
 * The bodies keep no state and ignore their arguments.
 */
#include "devices/common/iIFChanRespCalibConstant.h"

namespace DSPL {

iIFChanRespCalibConstant::~iIFChanRespCalibConstant() = default;

VYX_API::ReturnStatus iIFChanRespCalibConstant::InitCalibData(std::int32_t count, std::int32_t bins) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::SetCalibData(std::int32_t index, double centre_Hz, double firstBin_Hz, double step_Hz, std::int32_t bins, const float* response) {
  return VYX_API::errorNotSupported;
}

// The output pointers are left unwritten, so a caller must test the status before it reads bins or
// releases response with delete[].
VYX_API::ReturnStatus iIFChanRespCalibConstant::GetCalibData(std::int32_t index, double* centre_Hz, double* firstBin_Hz, double* step_Hz, std::int32_t* bins, float** response, double* tuningOffset_Hz, bool* lo1HighSide) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::GetCalibDataForPath(bool second, double* centre_Hz, double* firstBin_Hz, double* step_Hz, std::int32_t* bins, float** response, double* tuningOffset_Hz, bool* lo1HighSide) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter(std::int32_t index, double* diff_dB) {
  return VYX_API::errorNotSupported;
}

bool iIFChanRespCalibConstant::GetEnable() {
  return false;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iIFChanRespCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

}  // namespace DSPL
