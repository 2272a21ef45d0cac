#pragma once
// The high-band phase table: the PRBS comb measured at a settable high-band
// centre frequency, for the high-band phase calibration.  Reached through slot
// 16 of the calibration-constants container.  The PRBS normalisation
// interface's slots with SetValue inserted at slot 6.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {

class iHighPhaseCalibConstant {
 public:
  static constexpr int kSlotCount = 15;

  /*  0 */ virtual ~iHighPhaseCalibConstant() = 0;
  /*  1 */ virtual void Resize(std::int32_t rows, std::int32_t lines);
  // magnitude dB, phase radians.
  /*  2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t row, const VecReal32& magnitude, const VecReal32& phase, double centre_Hz, double firstLine_Hz, double spacing_Hz, double reserved, bool lo1HighSide);
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3(std::int32_t row);
  // arrays: new[]-allocated, released by the caller.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase);
  /*  5 */ virtual VYX_API::ReturnStatus Reserved5(std::int32_t row);
  /*  6 */ virtual VYX_API::ReturnStatus SetValue(double centre_Hz);
  /*  7 */ virtual bool GetEnable();
  /*  8 */ virtual VYX_API::ReturnStatus Reserved7(std::int32_t a);
  /*  9 */ virtual VYX_API::ReturnStatus Reserved8(double a);
  /* 10 */ virtual bool ReservedFalse();
  /* 11 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 12 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 13 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 14 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
