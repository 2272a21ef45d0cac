#include "api/hardware/USBControllerChannel.h"

#include "api/usb/cUSBController.h"

namespace VYX_API {

bool USBControllerChannel::WriteRegisters(RegisterEntry* pairs, std::int32_t count) {
  return m_controller.WriteRegisters(pairs, count);
}

bool USBControllerChannel::ReadRegisters(RegisterEntry* entries, std::int32_t count) {
  return m_controller.ReadRegisters(entries, count);
}

std::int64_t USBControllerChannel::RegistersPerPacket() const { return m_controller.RegistersPerPacket(); }

bool USBControllerChannel::IsConnected() { return m_controller.IsConnected(); }

}  // namespace VYX_API
