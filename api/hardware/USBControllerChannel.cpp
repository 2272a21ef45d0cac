/*
 * Passes each call unchanged to the controller held by reference, so results and failures are the
 * controller's own and nothing is cached or translated on the way. The controller must outlive the
 * channel. The header only forward-declares cUSBController, so the bodies stay here, where its
 * full definition is included.
 */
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

bool USBControllerChannel::GetVersion(std::uint8_t* major, std::uint8_t* minor) {
  return m_controller.GetVersion(major, minor);
}

bool USBControllerChannel::IsHighBandModel() { return m_controller.IsHighBandModel(); }

bool USBControllerChannel::Set3_3VEn(bool on) { return m_controller.Set3_3VEn(on); }

bool USBControllerChannel::GetLastLockWaitResult() { return m_controller.GetLastLockWaitResult(); }

std::uint16_t USBControllerChannel::GetLastLockWaitMask() { return m_controller.GetLastLockWaitMask(); }

}  // namespace VYX_API
