/*
 * Holds the default bodies of the RF response table, which store nothing and refuse requests with
 * errorNotSupported, apart from the false flag and the silent GetCalFrequencies.
 */
#include "devices/common/iRFChanRespCalibConstant.h"

namespace DSPL {

iRFChanRespCalibConstant::~iRFChanRespCalibConstant() = default;

VYX_API::ReturnStatus iRFChanRespCalibConstant::InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets, std::int32_t k, const double* rfFreqs) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFChanRespCalibConstant::SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values) {
  return VYX_API::errorNotSupported;
}

// The vectors and matrices are neither cleared nor resized, so old contents survive a refused
// call.
VYX_API::ReturnStatus iRFChanRespCalibConstant::GetResponseTables(VecReal64& ifOffsets, VecReal64& rfFreqs, MatReal32& paOff, MatReal32& paOn) {
  return VYX_API::errorNotSupported;
}

bool iRFChanRespCalibConstant::GetEnable() {
  return false;
}

VYX_API::ReturnStatus iRFChanRespCalibConstant::ReadFromDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFChanRespCalibConstant::WriteToDevice() {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFChanRespCalibConstant::LoadFromFile(const char* path) {
  return VYX_API::errorNotSupported;
}

VYX_API::ReturnStatus iRFChanRespCalibConstant::SaveToFile(const char* path) {
  return VYX_API::errorNotSupported;
}

// There is no status to test here: freqs comes back exactly as it was passed. A caller that starts
// with an empty vector can take a still empty one as "no frequencies".
void iRFChanRespCalibConstant::GetCalFrequencies(VecReal64& freqs) {}

}  // namespace DSPL
