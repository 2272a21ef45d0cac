#pragma once
// The IF attenuator table: the measured level at each of the 32 IF attenuator
// settings and the corrections derived from it.  Reached through slot 3 of the
// calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathIFAttenCalibConstant {
 public:
  static constexpr int kSlotCount = 11;

  /*  0 */ virtual ~iRFPathIFAttenCalibConstant() = 0;
  // interpolated, dB.
  /*  1 */ virtual double GetAttenCorrection_dB(double setting);
  // stepped, dB.
  /*  2 */ virtual double GetAttenCorrectionRelative_dB(double setting);
  /*  3 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t n, const float* values);
  // values: new[]-allocated, released by the caller.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t* n, float** values);
  /*  5 */ virtual VYX_API::ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp);
  /*  6 */ virtual VYX_API::ReturnStatus Reserved6();
  /*  7 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  8 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /*  9 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 10 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
