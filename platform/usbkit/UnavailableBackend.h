#pragma once
// The backend that stands in when no bus can be reached (libusb cannot start, the emulator
// library is missing or its description is wrong): its kit device objects list no device,
// refuse to open and report the reason as their last error.
#include <string>

#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API {

class UnavailableBackend : public UsbKitBackend {
 public:
  // name: the backend that failed ("libusb", "emulator"); reason: why.
  UnavailableBackend(std::string name, std::string reason);

  std::string Name() const override;
  bool IsAvailable() const override { return false; }
  std::string StatusText() const override { return m_reason; }
  std::unique_ptr<UsbKitDevice> CreateDevice() override;

 private:
  std::string m_name;
  std::string m_reason;
};

}  // namespace VYX_API
