#pragma once
// The data endpoint of the device that a kit device object holds open.  The endpoint is
// looked up on every call, so a device that was closed meanwhile fails the call cleanly
// (no transfer, "device not connected") instead of leaving a dangling endpoint behind.
#include "api/usb/IDataEndpoint.h"
#include "devices/common/DeviceExport.h"
#include "platform/usbkit/UsbKitDevice.h"

namespace VYX_API {

class DEVICE_EXPORT UsbKitDataEndpoint : public IDataEndpoint {
 public:
  // device: not owned; must outlive this object.
  explicit UsbKitDataEndpoint(UsbKitDevice& device);

  UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                UsbKitOverlapped* overlapped) override;
  bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) override;
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer* context) override;
  void Abort() override;
  std::uint32_t NtStatus() const override;
  std::uint32_t UsbdStatus() const override;
  std::uint32_t LastError() const override;

 private:
  UsbKitEndpoint* Endpoint() const;

  UsbKitDevice& m_device;
};

}  // namespace VYX_API
