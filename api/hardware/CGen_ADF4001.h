#pragma once
// ADF4001 clock-generator PLL of the Orlin family: locks the internal
// reference oscillator to an external 10 MHz reference. Enabling and
// disabling rewrite the function latch; the external frequency is not
// measured (slots 2 and 4 keep the interface's bodies). The chip select is
// read from the register map on every call.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iCGen.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT CGen_ADF4001 : public iCGen {
 public:
  static constexpr unsigned kFunctionLatchInternal = 0x168196;
  static constexpr unsigned kFunctionLatchExternal = 0x168092;
  static constexpr unsigned kReferenceLatch = 0x100014;
  static constexpr unsigned kNLatch = 0x3801;

  // rf: not owned, not null.
  explicit CGen_ADF4001(RFControl* rf) : m_rf(rf) {}

  void Initialize() override;
  void EnableExternalReference() override;
  void DisableExternalReference() override;
  void WriteLatch(unsigned latchWord) override;
  // The FPGA's shadow of the last word sent for the latch's low byte.
  unsigned ReadLatch(unsigned latchWord) override;
  bool IsExternalReferenceEnabled() override { return m_external; }

 private:
  RFControl* m_rf;
  bool m_external = false;
};

}  // namespace VYX_API
