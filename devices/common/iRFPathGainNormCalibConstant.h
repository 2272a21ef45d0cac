#pragma once
// The RF path gain normalisation table: power-meter, calibration and alignment
// levels of the internal CW source at the two normalisation frequencies,
// preamplifier off and on, and the measured ADC headroom.  Reached through slot
// 12 of the calibration-constants container; the alignment engine and the
// normalisation cache use it.  Shared with the Orlin series, whose table
// implements slots 11 to 16.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathGainNormCalibConstant {
 public:
  static constexpr int kSlotCount = 17;

  /*  0 */ virtual ~iRFPathGainNormCalibConstant() = 0;
  /*  1 */ virtual double Reserved1();
  // dBm.
  /*  2 */ virtual float GetInternalAlignmentAbsoluteLevel_dBm(bool lf, bool preamp);
  /*  3 */ virtual VYX_API::ReturnStatus InitCalibData(std::int32_t n);
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t index, double* freq, float* pm, float* cal, float* align);
  // levels in dBm.
  /*  5 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t normidx, double normFreq, float PpmExtCw, float PadcExtCw, float PadcIntCw);
  /*  6 */ virtual VYX_API::ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* pad20dB, bool* preamp, bool* meAmp);
  /*  7 */ virtual VYX_API::ReturnStatus Reserved7();
  /*  8 */ virtual VYX_API::ReturnStatus SetAlignLevels(std::int32_t n, const float* values);
  // dB.
  /*  9 */ virtual VYX_API::ReturnStatus SetHeadroom(float lf, float rf);
  // dB.
  /* 10 */ virtual VYX_API::ReturnStatus GetHeadroom(float* lf, float* rf);
  // Orlin series only.
  /* 11 */ virtual void SetAuxValue(double value);
  // Orlin series only.
  /* 12 */ virtual void SetCurrentTemperature(double degC);
  /* 13 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 14 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 15 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 16 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
