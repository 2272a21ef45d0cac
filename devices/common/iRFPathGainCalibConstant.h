#pragma once
// The RF path gain table of the Orlin series: the gain of the RF path from the
// input to the ADC for each of the four front-end amplifier combinations over
// the calibration frequencies, with the band records of the plan it was
// measured in.  Reached through slot 1 of the calibration-constants
// container; the gain plan, the total path gain and the calibration engine use
// it.  No Bexel/Cazmir table implements it.
//
// Amplifier combinations (the gain plan numbers them the same way): 0 = the
// 20 dB input attenuator in, 1 = everything out, 2 = the ME amplifier only,
// 3 = the preamplifier and the ME amplifier; 4 = any other state.
// The rules every table interface keeps: CalibrationTableInterfaces.h (slot 9
// answers 4, "no combination", by default).

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iRFPathGainCalibConstant {
 public:
  static constexpr int kSlotCount = 20;
  static constexpr std::int32_t kNoCombination = 4;

  /*  0 */ virtual ~iRFPathGainCalibConstant() = 0;
  // dB at freq (Hz) for a combination 0..4.
  /*  1 */ virtual double GetGain_dB(std::int32_t combination, double freq);
  /*  2 */ virtual double GetGainForSettings_dB(bool inputAttenEnable, bool preampEnable, bool meAmpEnable, double freq);
  // dB: the gain of the IF1-low path relative to the IF1-high path.
  /*  3 */ virtual double GetLowIFPathDelta();
  /*  4 */ virtual bool IsLegacyFormat();
  /*  5 */ virtual VYX_API::ReturnStatus UpdateLowIFPathDelta();
  // freqs: count values, Hz.
  /*  6 */ virtual VYX_API::ReturnStatus SetFreqs(std::int32_t count, const double* freqs);
  // gains: count values, dB.
  /*  7 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t combination, std::int32_t count, const float* gains);
  // arrays: new[]-allocated, released by the caller; freqs may be null.
  /*  8 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t combination, std::int32_t* count, float** gains,
                                                      double** freqs);
  /*  9 */ virtual std::int32_t GetCombination(bool inputAttenEnable, bool preampEnable, bool meAmpEnable);
  /* 10 */ virtual VYX_API::ReturnStatus Reserved10();
  /* 11 */ virtual VYX_API::ReturnStatus GetCombinationSettings(std::int32_t combination, bool* inputAttenEnable,
                                                                bool* preampEnable, bool* meAmpEnable);
  /* 12 */ virtual bool Reserved12();
  // dBm.
  /* 13 */ virtual VYX_API::ReturnStatus GetCalLevel(std::int32_t combination, float* level);
  /* 14 */ virtual bool IsLoaded();
  // start, end: Hz, the edges of the band record that serves freq.
  /* 15 */ virtual bool FindBand(double freq, double* start, double* end);
  /* 16 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 17 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 18 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 19 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
