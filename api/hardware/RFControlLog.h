#pragma once
// The log line of RF control's sources: tests the mask before the arguments
// are evaluated or formatted.

#include "api/usb/UsbLog.h"

#define RFC_LOG(mask, ...)                                                  \
  do {                                                                      \
    ::VYX_API::GlobalLogger& rfcLogger = ::VYX_API::UsbLogger();            \
    if (rfcLogger.isSetCurrentLogMask(mask)) rfcLogger.logMessage(mask, __VA_ARGS__); \
  } while (0)
