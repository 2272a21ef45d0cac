/*
 * Hands out two named mutexes, each built by Create on the first call of its accessor and shared
 * by later callers.
 */
#include "api/usb/UsbCaptureMutex.h"

#include <exception>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {

namespace {

GlobalMutex* Create(const wchar_t* name, const char* narrowName) {
  try {
    return new GlobalMutex(name);  // kept until the process ends
  } catch (const std::exception& e) {
    GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: the named mutex %s cannot be created (%s)", narrowName, e.what());
    }
    return nullptr;
  }
}

}  // namespace

GlobalMutex* UsbCaptureMutex::Capture() {
  // The static is initialised once even when first calls race, and a null stays too: a failed
  // creation is not retried.
  static GlobalMutex* const mutex = Create(L"QVN_USB_CAPTURE", "QVN_USB_CAPTURE");
  return mutex;
}

GlobalMutex* UsbCaptureMutex::CaptureFlash() {
  static GlobalMutex* const mutex = Create(L"QVN_USB_CAPTURE_FLASH", "QVN_USB_CAPTURE_FLASH");
  return mutex;
}

}  // namespace VYX_API
