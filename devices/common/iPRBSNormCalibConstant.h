#pragma once
// The PRBS normalisation table: the comb of the internal PRBS source measured
// around 43 MHz, line by line as magnitude and phase, with the measurement
// settings.  Reached through slot 14 of the calibration-constants container;
// the IF normalisation of the alignment and the normalisation cache use it.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {

class iPRBSNormCalibConstant {
 public:
  static constexpr int kSlotCount = 14;

  /*  0 */ virtual ~iPRBSNormCalibConstant() = 0;
  /*  1 */ virtual void Resize(std::int32_t rows, std::int32_t lines);
  // magnitude dB, phase radians.
  /*  2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t row, const VecReal32& magnitude, const VecReal32& phase, double centre_Hz, double firstLine_Hz, double spacing_Hz, double reserved, bool lo1HighSide);
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3(std::int32_t row);
  // arrays: new[]-allocated, released by the caller.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase);
  /*  5 */ virtual VYX_API::ReturnStatus Reserved5(std::int32_t row);
  /*  6 */ virtual bool GetEnable();
  /*  7 */ virtual VYX_API::ReturnStatus Reserved7(std::int32_t a);
  /*  8 */ virtual VYX_API::ReturnStatus Reserved8(double a);
  /*  9 */ virtual bool ReservedFalse();
  /* 10 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 11 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 12 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 13 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
