#pragma once
// The IF VGA table: the measured level at each of the 32 IF VGA settings and
// the corrections derived from it.  Reached through slot 2 of the
// calibration-constants container; the gain plan asks it for the correction of
// a setting, the alignment engine fills it.  Shared with the Orlin series,
// whose table also uses slots 2, 10 and 11.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathIFVGACalibConstant {
 public:
  static constexpr int kSlotCount = 12;

  /*  0 */ virtual ~iRFPathIFVGACalibConstant() = 0;
  // dB at a VGA setting (dB).
  /*  1 */ virtual double GetGainCorrection_dB(double setting);
  // Orlin series only.
  /*  2 */ virtual VYX_API::ReturnStatus InitCalibData(std::int32_t count);
  /*  3 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t n, const float* values);
  // values: new[]-allocated, released by the caller.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t* n, float** values);
  /*  5 */ virtual VYX_API::ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp);
  /*  6 */ virtual VYX_API::ReturnStatus Reserved6();
  /*  7 */ virtual bool IsSettingValid(std::int32_t index);
  /*  8 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  9 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 10 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 11 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
