#pragma once
// The kit's device object: enumerates the instruments (and FX3 boot loaders) on the bus and
// keeps at most one of them open, with its endpoints.  The host's cUsbDevice and
// cUsbController wrap one each.  Calls on one object come from one thread at a time (the
// host serialises them); transfers on different endpoints may run on different threads.
#include <cstdint>
#include <string>

#include "platform/usbkit/UsbKitEndpoint.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

class UsbKitDevice {
 public:
  virtual ~UsbKitDevice() = default;

  // Enumerates afresh and returns the number of listed devices.
  virtual int DeviceCount() = 0;
  // Opens the device at index (0-based, in enumeration order), closing any open one first.
  virtual bool Open(int index) = 0;
  virtual void Close() = 0;
  // Resets the kit: the open device (if any) is reset and closed, the list enumerated again.
  virtual bool Reset() = 0;
  virtual bool IsOpen() const = 0;
  virtual UsbKitHandle DeviceHandle() const = 0;

  // Identity of the open device (0 and empty texts while none is open).
  virtual std::uint16_t VendorId() const = 0;
  virtual std::uint16_t ProductId() const = 0;
  virtual std::wstring SerialNumber() const = 0;
  virtual std::wstring Product() const = 0;
  virtual bool IsSuperSpeed() const = 0;

  // Endpoints of the open device; null when none is open or the device lacks one.
  virtual UsbKitEndpoint* DataInEndpoint() = 0;
  virtual UsbKitEndpoint* CommandInEndpoint() = 0;
  virtual UsbKitEndpoint* CommandOutEndpoint() = 0;
  virtual UsbKitControlEndpoint* ControlEndpoint() = 0;

  // Removal notice: called with the handle of the open device when it leaves the bus (also
  // when it reboots).  It runs on a kit thread (libusb) or on the thread that caused the
  // removal (emulator), must return quickly and must not create or destroy kit device
  // objects.
  virtual void SetRemovalCallback(UsbKitRemovalCallback callback) = 0;

  // Why the last enumeration, open or reset failed (UsbKitError value and text).
  virtual std::uint32_t LastError() const = 0;
  virtual std::string LastErrorText() const = 0;
};

}  // namespace VYX_API
