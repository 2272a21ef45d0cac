#pragma once
// Log line of the USB layer into the shared log: formatted only when one of
// the mask's bits is set in the current log mask.  The format is checked by
// the compiler at every call site.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {
// The process's logger, fetched once: it is never destroyed, and the mask
// tests in the per-word and per-register paths stay a load and a test.
inline GlobalLogger& UsbLogger() {
  static GlobalLogger& logger = GLOGGER();
  return logger;
}
}  // namespace VYX_API

#define VYX_USB_LOG(mask, ...)                                    \
  do {                                                            \
    ::VYX_API::GlobalLogger& vyxUsbLog_ = ::VYX_API::UsbLogger(); \
    if (vyxUsbLog_.isSetCurrentLogMask(mask)) {                   \
      vyxUsbLog_.logMessage((mask), __VA_ARGS__);                 \
    }                                                             \
  } while (0)

// True when the option (engineering switch) is set in the shared log.
#define VYX_USB_OPTION(option) (::VYX_API::UsbLogger().isSetCurrentOptionMask(option))
