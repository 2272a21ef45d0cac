/*
 * Takes the mutex for the scope's lifetime, turning a null mutex or a std::exception into an empty
 * lock.
 */
#include "api/usb/UsbCommandScope.h"

#include <exception>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {

UsbCommandScope::UsbCommandScope(GlobalMutex* mutex, const char* label) {
  if (mutex == nullptr) return;
  try {
    // If the construction throws, the optional stays empty, so the scope tests false.
    m_lock.emplace(*mutex, label);
  } catch (const std::exception& e) {
    GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: %s cannot take QVN_USB_CAPTURE (%s)", label, e.what());
    }
  }
}

}  // namespace VYX_API
