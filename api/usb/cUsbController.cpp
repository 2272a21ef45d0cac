/*
 * Scans the bus through its own kit object, opening devices by index and comparing their vendor
 * and product ids; both public scans close the kit object before returning.
 */
#include "api/usb/cUsbController.h"

#include <utility>

#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

cUsbController::cUsbController(std::unique_ptr<UsbKitDevice> kit) : m_kit(std::move(kit)) {}

cUsbController::~cUsbController() { m_kit->Close(); }

// Leaves the device open whether or not it matches, so the caller closes after its scan. The ids
// are read only once Open succeeds.
bool cUsbController::IsBootLoaderAt(int index) {
  return m_kit->Open(index) && m_kit->VendorId() == USB_VID_FX3 && m_kit->ProductId() == USB_PID_FX3_BOOT;
}

int cUsbController::NumBootLoadersRunning() {
  int count = 0;
  const int devices = m_kit->DeviceCount();
  for (int i = 0; i < devices; ++i) {
    if (IsBootLoaderAt(i)) ++count;
  }
  m_kit->Close();
  return count;
}

bool cUsbController::IsBootLoaderPresent() {
  const int devices = m_kit->DeviceCount();
  bool found = false;
  for (int i = 0; i < devices && !found; ++i) found = IsBootLoaderAt(i);
  m_kit->Close();
  return found;
}

}  // namespace VYX_API
