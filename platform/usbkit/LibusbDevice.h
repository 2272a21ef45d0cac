#pragma once
// The libusb backend's kit device object.  The instrument's command channel and data stream
// sit on interface 0: the bulk OUT endpoint carries requests, the bulk IN endpoint of the
// same endpoint number carries replies and the other bulk IN endpoint carries frames.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usbkit/LibusbEndpoint.h"
#include "platform/usbkit/UsbKitDevice.h"

struct libusb_device;
struct libusb_device_handle;

namespace VYX_API {

class LibusbBackend;

class LibusbDevice : public UsbKitDevice {
 public:
  explicit LibusbDevice(std::shared_ptr<LibusbBackend> backend);
  ~LibusbDevice() override;

  int DeviceCount() override;
  bool Open(int index) override;
  void Close() override;
  bool Reset() override;
  bool IsOpen() const override;
  UsbKitHandle DeviceHandle() const override;
  std::uint16_t VendorId() const override { return m_vendorId; }
  std::uint16_t ProductId() const override { return m_productId; }
  std::wstring SerialNumber() const override { return m_serial; }
  std::wstring Product() const override { return m_product; }
  bool IsSuperSpeed() const override { return m_superSpeed; }
  UsbKitEndpoint* DataInEndpoint() override { return m_dataIn.get(); }
  UsbKitEndpoint* CommandInEndpoint() override { return m_commandIn.get(); }
  UsbKitEndpoint* CommandOutEndpoint() override { return m_commandOut.get(); }
  UsbKitControlEndpoint* ControlEndpoint() override { return m_control.get(); }
  void SetRemovalCallback(UsbKitRemovalCallback callback) override;
  std::uint32_t LastError() const override { return m_lastError; }
  std::string LastErrorText() const override { return m_lastErrorText; }

  // Removal notice from the backend's event thread.
  void NotifyIfOpen(libusb_device* left);

 private:
  void Fail(std::uint32_t error, std::string text);
  void ReleaseList();
  std::wstring ReadString(std::uint8_t descriptorIndex);
  bool FindEndpoints();

  std::shared_ptr<LibusbBackend> m_backend;
  std::vector<libusb_device*> m_list;
  libusb_device* m_device = nullptr;
  libusb_device_handle* m_handle = nullptr;
  std::uint16_t m_vendorId = 0;
  std::uint16_t m_productId = 0;
  std::wstring m_serial;
  std::wstring m_product;
  bool m_superSpeed = false;
  std::unique_ptr<LibusbEndpoint> m_dataIn;
  std::unique_ptr<LibusbEndpoint> m_commandIn;
  std::unique_ptr<LibusbEndpoint> m_commandOut;
  std::unique_ptr<LibusbEndpoint> m_control;
  // Copies read by the event thread for the removal notice.
  std::atomic<libusb_device*> m_notifyDevice{nullptr};
  std::atomic<UsbKitHandle> m_notifyHandle{0};
  mutable std::mutex m_callbackLock;
  UsbKitRemovalCallback m_removal;
  std::uint32_t m_lastError = 0;
  std::string m_lastErrorText;
};

}  // namespace VYX_API
