#pragma once
// The RF step-attenuator table: path gain by frequency at the calibrated
// attenuator steps, preamplifier off and on, with the temperature of every
// value.  Reached through slot 6 of the calibration-constants container; the
// gain plan and the path-gain normalisation look gains up, the alignment
// engine fills the table point by point.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathRF1dBAttenCalibConstant {
 public:
  static constexpr int kSlotCount = 15;

  /*  0 */ virtual ~iRFPathRF1dBAttenCalibConstant() = 0;
  /*  1 */ virtual double Gain_dB(bool preamp, double atten_dB, double freq_Hz);
  // freqs: n frequencies, Hz.
  /*  2 */ virtual VYX_API::ReturnStatus InitCalibData(bool preamp, std::int32_t n, const double* freqs);
  /*  3 */ virtual VYX_API::ReturnStatus GetSettingValue(std::int32_t index, float* value);
  /*  4 */ virtual VYX_API::ReturnStatus SetCalibData(std::uint32_t index, std::int32_t count, const float* gains, const double* temps);
  // GetCalibData in the given preamp mode.
  /*  5 */ virtual VYX_API::ReturnStatus GetCalibDataForMode(std::uint32_t index, bool preamp, std::int32_t* count, float** gains, double** freqs, double** temps);
  // arrays: new[]-allocated, released by the caller.
  /*  6 */ virtual VYX_API::ReturnStatus GetCalibData(std::uint32_t index, std::int32_t* count, float** gains, double** freqs, double** temps);
  /*  7 */ virtual VYX_API::ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp, bool* meAmp);
  /*  8 */ virtual VYX_API::ReturnStatus Reserved8();
  /*  9 */ virtual bool IsIndexValid(std::int32_t index);
  /* 10 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 11 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 12 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 13 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
  /* 14 */ virtual bool GetEnable();
};

}  // namespace DSPL
