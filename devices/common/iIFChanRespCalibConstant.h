#pragma once
// The IF channel-response table: the measured amplitude response of the IF
// channel across the acquisition bandwidth, one per first-IF path, with the
// settings it was measured with.  Reached through slot 9 of the
// calibration-constants container; the gain plan and the channel correction
// read it.  Shared with the Orlin series: slot 4 is the Orlin table's, and its
// slot 6 answers the Orlin table's loaded flag.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iIFChanRespCalibConstant {
 public:
  static constexpr int kSlotCount = 11;

  /*  0 */ virtual ~iIFChanRespCalibConstant() = 0;
  /*  1 */ virtual VYX_API::ReturnStatus InitCalibData(std::int32_t count, std::int32_t bins);
  /*  2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t index, double centre_Hz, double firstBin_Hz, double step_Hz, std::int32_t bins, const float* response);
  // response: new[]-allocated, released by the caller.
  /*  3 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t index, double* centre_Hz, double* firstBin_Hz, double* step_Hz, std::int32_t* bins, float** response, double* tuningOffset_Hz, bool* lo1HighSide);
  // Orlin series only: response 1 when second, else 0.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibDataForPath(bool second, double* centre_Hz, double* firstBin_Hz, double* step_Hz, std::int32_t* bins, float** response, double* tuningOffset_Hz, bool* lo1HighSide);
  /*  5 */ virtual VYX_API::ReturnStatus GetIFChRespCalDiffMaxToCenter(std::int32_t index, double* diff_dB);
  /*  6 */ virtual bool GetEnable();
  /*  7 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  8 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /*  9 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 10 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
