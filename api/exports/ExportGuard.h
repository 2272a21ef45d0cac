#pragma once
// Runs the body of an exported function so that no exception leaves the
// library: anything thrown is logged under LOG_ERROR with the function's name
// and answered with the given result (3004 "Failed" for status functions).
#include <exception>
#include <utility>

#include "api/manager/ReturnStatus.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

template <class Result, class Body>
Result GuardedExport(const char* name, Result onThrow, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    try {
      VYX_USB_LOG(LOG_ERROR, "ERROR: %s: %s", name, e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      VYX_USB_LOG(LOG_ERROR, "ERROR: %s: unknown exception", name);
    } catch (...) {
    }
  }
  return onThrow;
}

template <class Body>
ReturnStatus GuardedStatus(const char* name, Body&& body) noexcept {
  return GuardedExport<ReturnStatus>(name, errorFailed, std::forward<Body>(body));
}

}  // namespace VYX_API
