#pragma once
// The LO1 MFC VGA DAC table: the code of the MFC module's LO control DAC by
// LO1 frequency, with the two hardware steps of the factory procedure that
// finds the codes.  Reached through slot 24 of the calibration-constants
// container; the hardware model rebuilds its working DAC table from it.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>
#include <string>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iLo1MFCVgaDacSetting {
 public:
  static constexpr int kSlotCount = 16;

  /*  0 */ virtual ~iLo1MFCVgaDacSetting() = 0;
  /*  1 */ virtual VYX_API::ReturnStatus Reserved1(std::string text);
  /*  2 */ virtual VYX_API::ReturnStatus Reserved2(std::string text);
  /*  3 */ virtual VYX_API::ReturnStatus GetEnable(bool* enabled);
  /*  4 */ virtual VYX_API::ReturnStatus SetEnable(bool enable);
  /*  5 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  6 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /*  7 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /*  8 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
  /*  9 */ virtual bool GetEnable();
  /* 10 */ virtual std::int32_t GetCount();
  /* 11 */ virtual VYX_API::ReturnStatus GetEntry(std::int32_t index, double* freq_MHz, std::uint16_t* dacCode);
  /* 12 */ virtual VYX_API::ReturnStatus SetDacCode(std::uint16_t code);
  /* 13 */ virtual VYX_API::ReturnStatus ReadPowerDetector(double* volts);
  /* 14 */ virtual VYX_API::ReturnStatus SetPointCount(std::int32_t n);
  /* 15 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t index, double freq_MHz, std::int32_t dacCode);
};

}  // namespace DSPL
