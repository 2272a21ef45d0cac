#pragma once
// The status codes that the calibration tables, their files and the
// normalisation cache answer, named once for every file of the tables (the
// texts live behind GetErrorString).
#include "api/manager/ReturnStatus.h"

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

inline constexpr ReturnStatus kAllocationFailed = 301;  // "Memory buffer allocation failed"
inline constexpr ReturnStatus kOpeningFile = 3003;      // "Opening File"
inline constexpr ReturnStatus kFailed = 3004;           // "Failed"
inline constexpr ReturnStatus kCrcError = 3005;
inline constexpr ReturnStatus kDsplError = 3008;
inline constexpr ReturnStatus kFailedToReadFile = 3013;       // "Failed to read file"
inline constexpr ReturnStatus kCWNormFailure = 3202;          // "errorCalCWNormFailure"
inline constexpr ReturnStatus kConfigFileSize = 3306;         // "Cal Config File Size"
inline constexpr ReturnStatus kInvalidFormat = 3307;          // "Invalid Calib Constant File Format"
inline constexpr ReturnStatus kMismatchedSize = 3308;         // "Mismatched Calib Constant Size"
inline constexpr ReturnStatus kConfigInvalid = 3309;          // "Cal Configuration Invalid"
inline constexpr ReturnStatus kInvalidCalibration = 3903;     // "Invalid Calibration"
inline constexpr ReturnStatus kCacheInvalid = 3904;           // "Normalization Cache Invalid"
inline constexpr ReturnStatus kInvalidAlignmentCache = 3905;  // "Invalid Alignment Cache"

}  // namespace VYXBexel_API
