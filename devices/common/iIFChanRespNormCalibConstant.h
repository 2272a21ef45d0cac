#pragma once
// The IF channel-response normalisation table of the Orlin series: two
// reference responses of the IF channel measured with the internal
// normalisation source, with the tuning of each.  Reached through slot 13 of
// the calibration-constants container; the factory calibration stores the
// references and the alignment hands them to the IF normalisation
// corrections.  No Bexel/Cazmir table implements it.
// The rules every table interface keeps: CalibrationTableInterfaces.h.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {

class iIFChanRespNormCalibConstant {
 public:
  static constexpr int kSlotCount = 12;

  /*  0 */ virtual ~iIFChanRespNormCalibConstant() = 0;
  // rows references of cols values each.  The default does nothing.
  /*  1 */ virtual void InitCalibData(std::int32_t rows, std::int32_t cols);
  // values: levels in dB, one per frequency start_Hz + k x step_Hz.
  /*  2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t row, const VecReal32& values, double centre_Hz, double start_Hz, double step_Hz, double tuningOffset_Hz, bool lo1HighSide);
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3();
  // freqs and values: new[]-allocated, released by the caller.
  /*  4 */ virtual VYX_API::ReturnStatus GetCalibData(std::int32_t row, std::int32_t* count, double** freqs, float** values);
  /*  5 */ virtual VYX_API::ReturnStatus Reserved5();
  /*  6 */ virtual VYX_API::ReturnStatus Reserved6();
  /*  7 */ virtual bool ReservedFalse();
  /*  8 */ virtual VYX_API::ReturnStatus ReadFromDevice();
  /*  9 */ virtual VYX_API::ReturnStatus WriteToDevice();
  /* 10 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path);
  /* 11 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path);
};

}  // namespace DSPL
