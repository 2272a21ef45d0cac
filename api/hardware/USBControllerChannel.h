#pragma once
// The register channel of RFControl over the live (or simulated) USB
// controller: forwards the register packets, the packet limit and the
// connection state to cUSBController, and the controller services that the
// named accessors ask for. RFControl builds one when the controller it is
// handed does not implement IRegisterChannel itself.

#include "api/hardware/IControllerServices.h"
#include "api/hardware/IRegisterChannel.h"

namespace VYX_API {

class cUSBController;

class USBControllerChannel : public IRegisterChannel, public IControllerServices {
 public:
  explicit USBControllerChannel(cUSBController& controller) : m_controller(controller) {}

  bool WriteRegisters(RegisterEntry* pairs, std::int32_t count) override;
  bool ReadRegisters(RegisterEntry* entries, std::int32_t count) override;
  std::int64_t RegistersPerPacket() const override;
  bool IsConnected() override;

  bool GetVersion(std::uint8_t* major, std::uint8_t* minor) override;
  bool IsHighBandModel() override;
  bool Set3_3VEn(bool on) override;
  bool GetLastLockWaitResult() override;
  std::uint16_t GetLastLockWaitMask() override;

 private:
  cUSBController& m_controller;  // not owned
};

}  // namespace VYX_API
