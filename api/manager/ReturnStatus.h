#pragma once
// The one status vocabulary of the device layer: every exported function, the
// device manager, the consumers, the USB controller and the device-family
// interfaces answer a ReturnStatus (0 success, anything else a failure) and
// pass it upward unchanged.

#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

using ReturnStatus = std::int32_t;

// The codes that cut across families and that the shared interfaces answer
// themselves; the full table with every text lives behind GetErrorString.
inline constexpr ReturnStatus noError = 0;
inline constexpr ReturnStatus errorNotImplemented = -1;
inline constexpr ReturnStatus errorNotConnected = 101;
inline constexpr ReturnStatus errorParameter = 302;
inline constexpr ReturnStatus errorDataNotReady = 303;
inline constexpr ReturnStatus errorFailed = 3004;
inline constexpr ReturnStatus errorNotSupported = 9901;

// Text of a status code: a static, zero-terminated string owned by the library
// (the same pointer on every call). A code outside the table answers
// "no error message implemented!" and, with LOG_ERROR set, logs
// "*** ERRROR ReturnStatus <code> (no text message)" (the only time it takes a
// lock: the log's). Needs no device manager and may be called from any thread
// at any time.
DEVICE_EXPORT const char* GetErrorString(ReturnStatus code);

// Text answered for a code outside the table.
inline constexpr const char* kUnknownStatusText = "no error message implemented!";

}  // namespace VYX_API
