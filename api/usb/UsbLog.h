#pragma once
// Log line of the USB layer into the shared log: formatted only when one of
// the mask's bits is set in the current log mask.  The format is checked by
// the compiler at every call site.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

#define VYX_USB_LOG(mask, ...)                                    \
  do {                                                            \
    ::VYX_API::GlobalLogger& vyxUsbLog_ = ::VYX_API::GLOGGER();   \
    if (vyxUsbLog_.isSetCurrentLogMask(mask)) {                   \
      vyxUsbLog_.logMessage((mask), __VA_ARGS__);                 \
    }                                                             \
  } while (0)

// True when the option (engineering switch) is set in the shared log.
#define VYX_USB_OPTION(option) (::VYX_API::GLOGGER().isSetCurrentOptionMask(option))
