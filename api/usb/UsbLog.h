#pragma once
// Log line of the USB layer into the shared log: formatted only when one of
// the mask's bits is set in the current log mask.  The format is checked by
// the compiler at every call site.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {
// The process's logger, fetched once: it is never destroyed.
inline GlobalLogger& UsbLogger() {
  static GlobalLogger& logger = GLOGGER();
  return logger;
}
// The mask tests of the per-word and per-register paths: a load of the mask
// word and a test while the bits are clear (processLogMaskSet), no call.
[[gnu::always_inline]] inline bool UsbLogMaskSet(std::uint64_t mask) { return processLogMaskSet(mask); }
[[gnu::always_inline]] inline bool UsbOptionSet(std::uint64_t option) { return processOptionMaskSet(option); }
}  // namespace VYX_API

#define VYX_USB_LOG(mask, ...)                                      \
  do {                                                              \
    if (::VYX_API::UsbLogMaskSet(mask)) {                           \
      ::VYX_API::UsbLogger().logMessage((mask), __VA_ARGS__);       \
    }                                                               \
  } while (0)

// True when the option (engineering switch) is set in the shared log.
#define VYX_USB_OPTION(option) (::VYX_API::UsbOptionSet(option))
