#pragma once
// The reference-oscillator table: the calibrated code of the oscillator's
// tuning DAC.  Reached through slot 4 of the calibration-constants container;
// shared with the Orlin series.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRefOscCalibConstant {
 public:
  static constexpr int kSlotCount = 7;

  /* 0 */ virtual ~iRefOscCalibConstant() = 0;
  /* 1 */ virtual VYX_API::ReturnStatus SetDAC(std::int32_t code);
  /* 2 */ virtual VYX_API::ReturnStatus GetDAC(std::int32_t* code);
  /* 3 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 4 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 5 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 6 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
