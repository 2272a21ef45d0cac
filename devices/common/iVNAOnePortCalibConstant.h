#pragma once
// The VNA one-port calibration table: the reflection measured on the three
// standards at every calibration frequency for two level bands, with the band
// settings and the calibration-kit model.  Reached through slot 20 of the
// calibration-constants container; the VNA calibration slots of the alignment
// engine use it.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/HardwareRecords.h"

namespace DSPL {

class iVNAOnePortCalibConstant {
 public:
  static constexpr int kSlotCount = 15;

  /*  0 */ virtual ~iVNAOnePortCalibConstant() = 0;
  /*  1 */ virtual VYX_API::ReturnStatus Reserved1();
  /*  2 */ virtual VYX_API::ReturnStatus SetBandLevelRecord(std::int32_t band, const VYX_API::TgLevelLimits* level);
  // dBm.
  /*  3 */ virtual VYX_API::ReturnStatus SetBandLevels(std::int32_t band, double generatorLevel, double referenceLevel);
  // dBm.
  /*  4 */ virtual VYX_API::ReturnStatus SetBand0Levels(double generatorLevel, double referenceLevel);
  /*  5 */ virtual VYX_API::ReturnStatus SetMeasuredData(std::int32_t band, std::int32_t standard, std::int32_t count, const double* real, const double* imag, const double* temps);
  /*  6 */ virtual VYX_API::ReturnStatus Reserved6();
  /*  7 */ virtual VYX_API::ReturnStatus Reserved7();
  /*  8 */ virtual VYX_API::ReturnStatus GetEnable(bool* enabled);
  /*  9 */ virtual VYX_API::ReturnStatus SetEnable(bool enable);
  /* 10 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /* 11 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 12 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 13 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
  /* 14 */ virtual bool GetEnable();
};

}  // namespace DSPL
