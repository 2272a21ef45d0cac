#pragma once
// The emulated backend's kit device object: enumerates the attached instruments of an
// EmulatedBus, opens one and exposes its four endpoints.
#include <memory>
#include <mutex>
#include <string>

#include "platform/instrument/EmulatedEndpoint.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/usbkit/UsbKitDevice.h"

namespace VYX_API {

class EmulatedBus;
class EmulatedInstrument;

class EMULATOR_EXPORT EmulatedDevice : public UsbKitDevice {
 public:
  explicit EmulatedDevice(std::shared_ptr<EmulatedBus> bus);
  ~EmulatedDevice() override;

  int DeviceCount() override;
  bool Open(int index) override;
  void Close() override;
  bool Reset() override;
  bool IsOpen() const override;
  UsbKitHandle DeviceHandle() const override;
  std::uint16_t VendorId() const override;
  std::uint16_t ProductId() const override;
  std::wstring SerialNumber() const override;
  std::wstring Product() const override;
  bool IsSuperSpeed() const override;
  UsbKitEndpoint* DataInEndpoint() override;
  UsbKitEndpoint* CommandInEndpoint() override;
  UsbKitEndpoint* CommandOutEndpoint() override;
  UsbKitControlEndpoint* ControlEndpoint() override;
  void SetRemovalCallback(UsbKitRemovalCallback callback) override;
  std::uint32_t LastError() const override;
  std::string LastErrorText() const override;

  // --- for the endpoints and the bus ---
  EmulatedBus& Bus() { return *m_bus; }
  // The open instrument while it is still the one that was opened (not removed or rebooted
  // since); null otherwise.  Bus lock held.
  EmulatedInstrument* ConnectedLocked();
  void NotifyIfHolding(EmulatedInstrument& instrument);

 private:
  void CloseLocked();
  void Fail(std::uint32_t error, std::string text);

  std::shared_ptr<EmulatedBus> m_bus;
  std::shared_ptr<EmulatedInstrument> m_open;
  std::uint64_t m_generation = 0;
  UsbKitHandle m_handle = 0;
  std::unique_ptr<EmulatedEndpoint> m_dataIn;
  std::unique_ptr<EmulatedEndpoint> m_commandIn;
  std::unique_ptr<EmulatedEndpoint> m_commandOut;
  std::unique_ptr<EmulatedEndpoint> m_control;
  std::mutex m_callbackLock;
  UsbKitRemovalCallback m_removal;
  std::uint32_t m_lastError = 0;
  std::string m_lastErrorText;
};

}  // namespace VYX_API
