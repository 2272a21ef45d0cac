#pragma once
// The two named inter-process mutexes of the USB bus: "QVN_USB_CAPTURE",
// held around every command of the USB controller (and by the blob store
// around its sequences), and "QVN_USB_CAPTURE_FLASH", held by the flash file
// system and the host cache's folder lookup.  Each is created (or opened)
// on first use in the process and kept until the process ends, so its name
// follows the process's VYX_IPC_PREFIX at that moment.
#include "devices/common/DeviceExport.h"
#include "hostutil/GlobalMutex.h"

namespace VYX_API {

class DEVICE_EXPORT UsbCaptureMutex {
 public:
  // Null when the mutex cannot be created; the failure is logged once and the
  // callers then fail their operation instead of running unserialised.
  static GlobalMutex* Capture();
  static GlobalMutex* CaptureFlash();
};

}  // namespace VYX_API
