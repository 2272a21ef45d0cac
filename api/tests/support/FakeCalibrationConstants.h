#pragma once
// Stand-in calibration-table container for tests of the device manager: the
// path gain normalisation it reports is a public member (dB); it holds no
// tables but the RF-path gain normalisation table a test hands it. Not
// thread-safe.
#include <cstdint>
#include <vector>

#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"

namespace VYX_API::test {

// An RF-path gain normalisation table that records the temperatures it is given.
class FakeRFPathGainNormTable : public DSPL::iRFPathGainNormCalibConstant {
 public:
  std::vector<double> temperatures;  // degrees Celsius, in call order
  void SetCurrentTemperature(double degC) override { temperatures.push_back(degC); }
};

class FakeCalibrationConstants : public CalibrationBaseConstants {
 public:
  explicit FakeCalibrationConstants(DataManagerBase& manager) : CalibrationBaseConstants(manager) {}

  double pathGainNormDb = 0.0;
  // Answered by GetRFPathGainNormConstant (borrowed; null: no table, as the base answers).
  DSPL::iRFPathGainNormCalibConstant* gainNormTable = nullptr;

  ReturnStatus GetCalibConstantFilesVersion(char**, char**, std::int32_t* count) override;
  double GetPathGainNorm() override { return pathGainNormDb; }
  DSPL::iRFPathGainNormCalibConstant* GetRFPathGainNormConstant() override { return gainNormTable; }
};

}  // namespace VYX_API::test
