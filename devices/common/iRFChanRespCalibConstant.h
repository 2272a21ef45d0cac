#pragma once
// The RF channel-response table: the response of the RF path over IF offsets
// at every RF calibration frequency, preamplifier off and on.  Reached through
// slot 10 of the calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {

class iRFChanRespCalibConstant {
 public:
  static constexpr int kSlotCount = 10;

  /* 0 */ virtual ~iRFChanRespCalibConstant() = 0;
  // m IF offsets, k RF frequencies, Hz.
  /* 1 */ virtual VYX_API::ReturnStatus InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets, std::int32_t k, const double* rfFreqs);
  /* 2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values);
  /* 3 */ virtual VYX_API::ReturnStatus GetResponseTables(VecReal64& ifOffsets, VecReal64& rfFreqs, MatReal32& paOff, MatReal32& paOn);
  /* 4 */ virtual bool GetEnable();
  /* 5 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 6 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 7 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 8 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
  // the RF calibration frequencies of the instrument, Hz.
  /* 9 */ virtual void GetCalFrequencies(VecReal64& freqs);
};

}  // namespace DSPL
