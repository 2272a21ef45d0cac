#pragma once
// The VCO preselection tables of LO1 and of the tracking generator (one
// interface for both): per calibrated frequency the VCO core, band and bias.
// Reached through slots 18 and 19 of the calibration-constants container; the
// synthesizer drivers read it when they tune.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iVcoCalibConstant {
 public:
  static constexpr int kSlotCount = 10;

  /* 0 */ virtual ~iVcoCalibConstant() = 0;
  // freqs: n frequencies, Hz.
  /* 1 */ virtual VYX_API::ReturnStatus SetFreqList(std::int32_t n, const double* freqs);
  // settings: 3 x n, row-major (cores, bands, biases).
  /* 2 */ virtual VYX_API::ReturnStatus SetSettings(std::int32_t n, const float* settings);
  // caller-sized: 3 x GetPointCount() settings, GetPointCount() frequencies.
  /* 3 */ virtual VYX_API::ReturnStatus GetTable(std::int32_t* n, float* settings, double* freqs);
  /* 4 */ virtual std::int32_t GetPointCount();
  /* 5 */ virtual std::int32_t GetRowCount();
  /* 6 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 7 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 8 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 9 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
