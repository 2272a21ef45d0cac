#pragma once
// The body of a VNA one-port calibration, shared by the client-visible
// calibration record (VNACalibration) and the engine's calibration data
// (VNAOnePortCalData): the hardware configuration and cal kit it was made
// with, its frequencies, the raw reflection coefficient of each measured
// standard and the device temperature.  The engine copies bodies between
// the two shapes whole.
#include <cstdint>
#include <vector>

#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {

struct DEVICE_EXPORT VNACalBody {
  // Temperature of a body that has none.
  static constexpr double kNoTemperature = -1.0;

  VNACalBody();

  // Emptied: no frequencies, no measurements, no standards, no temperature.
  // The hardware configuration and the cal kit stay.
  void Clear();

  VNAHwConfig hwConfig;
  VNACalKitData calKit;
  DSPL::VecReal64 freqs;   // Hz
  // Raw reflection coefficients [size: standards x freqs]: row r holds the
  // standard standards[r] (rows in index order: 0 open, 1 short, 2 load,
  // as the one-port correction takes them).
  DSPL::MatReal64 measRe;
  DSPL::MatReal64 measIm;
  std::vector<std::int32_t> standards;
  double temperature;      // degrees C; kNoTemperature when unset
  bool temperatureValid;
};

}  // namespace VYX_API
