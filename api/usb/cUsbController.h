#pragma once
// The boot-loader enumerator: a second kit device object of its own that
// walks the bus for FX3 boot loaders (vendor 0x04B4, product 0x00F3), which
// are counted but never opened as instruments.  Owned by the USB controller
// and called under "QVN_USB_CAPTURE".  The operations sit in a fixed order.
#include <memory>

#include "devices/common/DeviceExport.h"
#include "platform/usbkit/UsbKitDevice.h"

namespace VYX_API {

class DEVICE_EXPORT cUsbController {
 public:
  explicit cUsbController(std::unique_ptr<UsbKitDevice> kit);
  cUsbController(const cUsbController&) = delete;
  cUsbController& operator=(const cUsbController&) = delete;

  /* 0 */ virtual ~cUsbController();
  // Opens every device in turn, counts the boot loaders, closes.
  /* 1 */ virtual int NumBootLoadersRunning();
  // True at the first boot loader found.
  /* 2 */ virtual bool IsBootLoaderPresent();

 private:
  bool IsBootLoaderAt(int index);

  std::unique_ptr<UsbKitDevice> m_kit;
};

}  // namespace VYX_API
