/*
 * Gives callers a working kit device object when no bus can be reached, so they meet ordinary
 * failures instead of a null pointer. The backend keeps which backend failed and why; CreateDevice
 * joins the two into one text and hands it to a device that answers every call with a fixed
 * result.
 */
#include "platform/usbkit/UnavailableBackend.h"

#include <utility>

namespace VYX_API {

namespace {

// A kit device object with no bus behind it.
class UnavailableDevice : public UsbKitDevice {
 public:
  explicit UnavailableDevice(std::string reason) : m_reason(std::move(reason)) {}
  int DeviceCount() override { return 0; }
  bool Open(int) override { return false; }
  void Close() override {}
  bool Reset() override { return false; }
  bool IsOpen() const override { return false; }
  UsbKitHandle DeviceHandle() const override { return 0; }
  std::uint16_t VendorId() const override { return 0; }
  std::uint16_t ProductId() const override { return 0; }
  std::wstring SerialNumber() const override { return {}; }
  std::wstring Product() const override { return {}; }
  bool IsSuperSpeed() const override { return false; }
  UsbKitEndpoint* DataInEndpoint() override { return nullptr; }
  UsbKitEndpoint* CommandInEndpoint() override { return nullptr; }
  UsbKitEndpoint* CommandOutEndpoint() override { return nullptr; }
  UsbKitControlEndpoint* ControlEndpoint() override { return nullptr; }
  void SetRemovalCallback(UsbKitRemovalCallback) override {}
  // Fixed from construction, so the error can be read before any DeviceCount or Open call.
  std::uint32_t LastError() const override { return UsbKitError::DEVICE_NOT_CONNECTED; }
  std::string LastErrorText() const override { return m_reason; }

 private:
  std::string m_reason;
};

}  // namespace

UnavailableBackend::UnavailableBackend(std::string name, std::string reason)
    : m_name(std::move(name)), m_reason(std::move(reason)) {}

std::string UnavailableBackend::Name() const { return "unavailable"; }

std::unique_ptr<UsbKitDevice> UnavailableBackend::CreateDevice() {
  // Name "libusb" and reason "no access" give "libusb: no access", while StatusText returns the
  // reason without the prefix.
  return std::make_unique<UnavailableDevice>(m_name + ": " + m_reason);
}

}  // namespace VYX_API
