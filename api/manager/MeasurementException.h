#pragma once
// The log line of an exception caught inside a measurement: called from a
// catch block, it names the exception's text (a DSPLException's message, a
// standard exception's what(), else nothing), the source file and line (the
// DSPLException's own raising place when it has one) and the function.
#include <exception>

#include "api/usb/UsbLog.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

inline void LogMeasurementException(const char* function, const char* file, int line) noexcept {
  const char* text = "";
  const char* where = file;
  int at = line;
  try {
    throw;
  } catch (const DSPL::DSPLException& e) {
    if (e.GetMessage() != nullptr) text = e.GetMessage();
    if (e.GetFileName() != nullptr) {
      where = e.GetFileName();
      at = static_cast<int>(e.GetLineNumber());
    }
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  try {
    VYX_USB_LOG(LOG_ERROR, "ERROR: %s,  File: %s,  Func: %s,  Line: %d", text, where, function, at);
  } catch (...) {
  }
}

}  // namespace VYX_API
