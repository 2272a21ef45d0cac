#pragma once
// The tracking-generator flatness table: synthesizer power code, attenuation
// and level-DAC columns by frequency.  Reached through slot 17 of the
// calibration-constants container, which forwards level requests to Gain_dB.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iTGFlatnessCalibConstant {
 public:
  static constexpr int kSlotCount = 13;

  /*  0 */ virtual ~iTGFlatnessCalibConstant() = 0;
  // freq Hz, power dBm; the default answers the nominal settings (-4, 0, 2000).
  /*  1 */ virtual void Gain_dB(double freq, double power, std::int32_t* reg6, std::int32_t* att, std::int32_t* dac);
  /*  2 */ virtual VYX_API::ReturnStatus Reserved2();
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3();
  /*  4 */ virtual VYX_API::ReturnStatus Reserved4();
  // values: new[]-allocated, released by the caller.
  /*  5 */ virtual VYX_API::ReturnStatus GetPowerTable(std::int32_t type, std::int32_t* count, std::int32_t** values);
  /*  6 */ virtual VYX_API::ReturnStatus SetPowerTable(std::int32_t type, std::int32_t count, const std::int32_t* values);
  /*  7 */ virtual VYX_API::ReturnStatus Reserved7();
  /*  8 */ virtual VYX_API::ReturnStatus Reserved8();
  /*  9 */ virtual VYX_API::ReturnStatus Reserved9();
  /* 10 */ virtual VYX_API::ReturnStatus Reserved10();
  /* 11 */ virtual VYX_API::ReturnStatus GetEnable(bool* enabled);
  /* 12 */ virtual VYX_API::ReturnStatus SetEnable(bool enable);
};

}  // namespace DSPL
