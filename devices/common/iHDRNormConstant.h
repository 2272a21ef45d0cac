#pragma once
// The HDR normalisation constant: the fixed settings of the HDR PRBS
// normalisation run and a row-wise store of normalisation data.  Reached
// through slot 15 of the calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {

class iHDRNormConstant {
 public:
  static constexpr int kSlotCount = 8;

  /* 0 */ virtual ~iHDRNormConstant() = 0;
  /* 1 */ virtual void Resize(std::int32_t rows, std::int32_t points);
  // frequencies in Hz.
  /* 2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t row, const VecReal32& a, const VecReal32& b, double reference1, double startFrequency, double frequencyStep, double reference2, bool flag);
  /* 3 */ virtual VYX_API::ReturnStatus Reserved3();
  // arrays: new[]-allocated, released by the caller.
  /* 4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t row, std::int32_t* points, double** frequencies, float** a, float** b);
  /* 5 */ virtual VYX_API::ReturnStatus Reserved5();
  /* 6 */ virtual bool IsValid();
  /* 7 */ virtual bool ReservedFalse();
};

}  // namespace DSPL
