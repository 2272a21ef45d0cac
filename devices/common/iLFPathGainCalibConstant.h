#pragma once
// The LF signal-path gain table: the gain of the LF input path by frequency for
// every setting of its step attenuator, 20 dB pad and MFC 10 dB attenuator,
// preamplifier off and on.  Reached through slot 11 of the
// calibration-constants container.  Shared with the Orlin series, whose table
// implements slots 2, 6, 10 and 14 to 22 and answers its loaded flag from
// slot 18; slots 1, 7 and 8 belong to neither series.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iLFPathGainCalibConstant {
 public:
  static constexpr int kSlotCount = 23;

  /*  0 */ virtual ~iLFPathGainCalibConstant() = 0;
  /*  1 */ virtual VYX_API::ReturnStatus Reserved1(std::int32_t a, std::int32_t b, double c);
  // Orlin series only.
  /*  2 */ virtual double GetVGAGain_dB(double frequency);
  /*  3 */ virtual double RFAttn1_dB(bool preamp, float atten_dB, double freq_Hz);
  // MFC 10 dB attenuator.
  /*  4 */ virtual double GetAttenGain_dB(bool preamp, bool attenIn, double freq_Hz);
  // 20 dB pad.
  /*  5 */ virtual double GetAttenGainAlt_dB(bool preamp, bool padIn, double freq_Hz);
  // Orlin series only.
  /*  6 */ virtual double InterpolateGain(double setting, double frequency);
  /*  7 */ virtual double GetGainForSetting(std::int32_t setting, double frequency);
  /*  8 */ virtual VYX_API::ReturnStatus Reserved8(const char* text);
  /*  9 */ virtual VYX_API::ReturnStatus GetSettingValue(std::int32_t type, std::int32_t index, float* value);
  // Orlin series only.
  /* 10 */ virtual VYX_API::ReturnStatus SetVGACalibData(std::int32_t count, const float* values);
  /* 11 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count, const float* gains, const double* temps);
  // GetCalibData in the given preamp mode.
  /* 12 */ virtual VYX_API::ReturnStatus GetCalibDataForMode(std::int32_t type, bool preamp, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps);
  // arrays: new[]-allocated, released by the caller.
  /* 13 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps);
  // Orlin series only.
  /* 14 */ virtual VYX_API::ReturnStatus SetPathCalibData(std::int32_t setting, std::int32_t count, const float* values);
  // Orlin series only.
  /* 15 */ virtual VYX_API::ReturnStatus GetRangeIds(std::int32_t* rows, std::int32_t** settings);
  // Orlin series only.
  /* 16 */ virtual VYX_API::ReturnStatus GetPathCalibData(std::int32_t setting, std::int32_t* count, float** gains, double** freqs);
  // Orlin series only.
  /* 17 */ virtual VYX_API::ReturnStatus GetPathCalibDataForRange(bool first, std::int32_t* count, float** gains, double** freqs);
  /* 18 */ virtual bool GetEnable();
  /* 19 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 20 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 21 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 22 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
