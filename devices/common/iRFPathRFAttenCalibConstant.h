#pragma once
// The RF step attenuator table of the Orlin series: the measured gain of the
// attenuator's calibrated settings over the calibration frequencies, answered
// for any setting and frequency relative to the 0 dB setting.  Reached
// through slot 5 of the calibration-constants container; the gain plan and the
// total path gain use it.  No Bexel/Cazmir table implements it.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathRFAttenCalibConstant {
 public:
  static constexpr int kSlotCount = 5;

  /*  0 */ virtual ~iRFPathRFAttenCalibConstant() = 0;
  // dB (negative for an attenuation) of atten (dB) at freq (Hz).
  /*  1 */ virtual double GetAttenGain_dB(double atten, double freq);
  /*  2 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /*  3 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /*  4 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
