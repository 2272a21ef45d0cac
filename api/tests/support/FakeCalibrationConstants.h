#pragma once
// Stand-in calibration-table container for tests of the device manager: the
// path gain normalisation it reports is a public member (dB); it holds no
// tables. Not thread-safe.
#include <cstdint>

#include "devices/common/CalibrationBaseConstants.h"

namespace VYX_API::test {

class FakeCalibrationConstants : public CalibrationBaseConstants {
 public:
  explicit FakeCalibrationConstants(DataManagerBase& manager) : CalibrationBaseConstants(manager) {}

  double pathGainNormDb = 0.0;

  ReturnStatus GetCalibConstantFilesVersion(char**, char**, std::int32_t* count) override;
  double GetPathGainNorm() override { return pathGainNormDb; }
};

}  // namespace VYX_API::test
