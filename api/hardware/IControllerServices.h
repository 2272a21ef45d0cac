#pragma once
// What the named accessors of RFControl ask of the USB controller beyond the
// register traffic: the controller's firmware version, the high-band model
// flag of the connected instrument, the 3.3 V enable switch and the outcome
// of the last register write that waited for LO lock. RFControl uses this
// interface when the controller implements it, or else the adapter over
// cUSBController (USBControllerChannel); the signatures are cUSBController's.

#include <cstdint>

namespace VYX_API {

class IControllerServices {
 public:
  virtual ~IControllerServices() = default;

  // The USB controller's firmware version; false when it cannot be read.
  virtual bool GetVersion(std::uint8_t* major, std::uint8_t* minor) = 0;
  // True when the connected model is one of the high-band models.
  virtual bool IsHighBandModel() = 0;
  // Switches the instrument's 3.3 V enable; true when the command succeeded.
  virtual bool Set3_3VEn(bool on) = 0;
  // The last wait-for-lock write: locked, and the mask the instrument reported.
  virtual bool GetLastLockWaitResult() = 0;
  virtual std::uint16_t GetLastLockWaitMask() = 0;
};

}  // namespace VYX_API
