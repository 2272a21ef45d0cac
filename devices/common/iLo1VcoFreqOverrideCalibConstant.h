#pragma once
// The LO1 VCO frequency-override table: LO1 core frequencies whose reference
// clock, range and offset the factory fixed, edited as CSV.  Reached through
// slot 23 of the calibration-constants container; the hardware model copies it
// into its reference-clock map when it loads its calibration overrides.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>
#include <string>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

class iLo1VcoFreqOverrideCalibConstant {
 public:
  static constexpr int kSlotCount = 14;

  /*  0 */ virtual ~iLo1VcoFreqOverrideCalibConstant() = 0;
  // path: host path of the CSV file.
  /*  1 */ virtual VYX_API::ReturnStatus ExportCSV(std::string path);
  /*  2 */ virtual VYX_API::ReturnStatus ImportCSV(std::string path);
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3();
  /*  4 */ virtual VYX_API::ReturnStatus Reserved4();
  /*  5 */ virtual VYX_API::ReturnStatus GetEnable(bool* enabled);
  /*  6 */ virtual VYX_API::ReturnStatus SetEnable(bool enable);
  /*  7 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  8 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /*  9 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 10 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
  /* 11 */ virtual bool IsSupported();
  /* 12 */ virtual std::int32_t GetCount();
  // core, ref, range in MHz, offset in Hz.
  /* 13 */ virtual VYX_API::ReturnStatus GetEntry(std::int32_t index, double* core, double* ref, double* range, std::int32_t* offset);
};

}  // namespace DSPL
