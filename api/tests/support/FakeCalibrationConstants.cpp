/*
 * Reports zero calibration constant files and leaves the two char** outputs unwritten.
 */
#include "api/tests/support/FakeCalibrationConstants.h"

namespace VYX_API::test {

ReturnStatus FakeCalibrationConstants::GetCalibConstantFilesVersion(char**, char**, std::int32_t* count) {
  if (count != nullptr) *count = 0;
  return noError;
}

}  // namespace VYX_API::test
