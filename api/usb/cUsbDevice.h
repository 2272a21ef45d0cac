#pragma once
// The instrument's USB device as the USB controller sees it: a thin wrapper
// over one kit device object of the USB device kit (libusb or the emulated
// instrument, whichever backend the process uses).  It keeps at most one
// device open and passes the removal notice of that device, and only of that
// device, to the owner.  Called under "QVN_USB_CAPTURE" (the controller's
// commands) and from the producer's thread (data transfers); the removal
// notice arrives on a kit thread.  The operations sit in a fixed order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/common/DeviceExport.h"
#include "platform/usbkit/UsbKitDevice.h"

namespace VYX_API {

class DEVICE_EXPORT cUsbDevice {
 public:
  // Called (on a kit thread) when the open device leaves the bus; it must only
  // touch thread-safe state.
  using RemovalNotice = std::function<void()>;

  // Takes the kit device object, registers for its removal notices and opens
  // the first device on the bus (when there is one).
  cUsbDevice(std::unique_ptr<UsbKitDevice> kit, RemovalNotice onRemoved);
  cUsbDevice(const cUsbDevice&) = delete;
  cUsbDevice& operator=(const cUsbDevice&) = delete;

  /*  0 */ virtual ~cUsbDevice();
  // Handle of the open device; 0 when none is open.
  /*  1 */ virtual UsbKitHandle DeviceHandle() const;
  /*  2 */ virtual int DeviceCount();
  /*  3 */ virtual bool Open(int index);
  /*  4 */ virtual void Close();
  /*  5 */ virtual bool Reset();
  /*  6 */ virtual bool IsOpen() const;
  // The reboot request: vendor request 0x80, value 0, index 0, no data.
  /*  7 */ virtual bool RequestReboot();
  /*  8 */ virtual std::uint16_t VendorId() const;
  /*  9 */ virtual std::uint16_t ProductId() const;
  /* 10 */ virtual std::wstring SerialNumber() const;
  /* 11 */ virtual std::wstring Product() const;
  /* 12 */ virtual bool IsSuperSpeed() const;
  // Endpoints of the open device; null when none is open.
  /* 13 */ virtual UsbKitEndpoint* DataInEndpoint();
  /* 14 */ virtual UsbKitEndpoint* CommandInEndpoint();
  /* 15 */ virtual UsbKitEndpoint* CommandOutEndpoint();
  // Overlapped transfer: queue (null on failure) ...
  /* 16 */ virtual UsbKitTransfer* BeginTransfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t length,
                                                 UsbKitOverlapped* overlapped);
  // ... collect (length: in the buffer's bytes, out the bytes moved) ...
  /* 17 */ virtual bool FinishTransfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t& length,
                                       UsbKitOverlapped* overlapped, UsbKitTransfer* context);
  // Synchronous transfer; length: in the bytes to send or the capacity, out the bytes moved.
  /* 18 */ virtual bool Transfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t& length);
  // ... and wait for an overlapped transfer (false on time-out).
  /* 19 */ virtual bool WaitForTransfer(UsbKitEndpoint* endpoint, UsbKitOverlapped* overlapped, std::uint32_t timeoutMs);
  /* 20 */ virtual void SetTimeOut(UsbKitEndpoint* endpoint, std::uint32_t timeoutMs);
  /* 21 */ virtual std::uint32_t TimeOut(UsbKitEndpoint* endpoint) const;
  /* 22 */ virtual std::uint32_t UsbdStatus(UsbKitEndpoint* endpoint) const;
  /* 23 */ virtual std::uint32_t NtStatus(UsbKitEndpoint* endpoint) const;
  /* 24 */ virtual void Abort(UsbKitEndpoint* endpoint);
  /* 25 */ virtual std::uint32_t LastError(UsbKitEndpoint* endpoint) const;

  // The kit's removal notice for the device with `handle`: passed on when it
  // is the device open here, ignored otherwise.
  void OnRemovalNotice(UsbKitHandle handle);
  // The kit device object; the producer's data endpoint reads through it.
  UsbKitDevice& Kit() { return *m_kit; }

 private:
  void RememberHandle();

  std::unique_ptr<UsbKitDevice> m_kit;
  RemovalNotice m_onRemoved;
  // The open device's handle, kept here so that the notice can be matched
  // without calling into the kit from the kit's own thread.
  std::atomic<UsbKitHandle> m_openHandle{0};
};

}  // namespace VYX_API
