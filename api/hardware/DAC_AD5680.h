#pragma once
// AD5680 18-bit SPI DAC: the reference-oscillator DAC of the boards with the
// LMX2594 first LO. The code travels in bits 2 to 19 of the SPI word.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iDAC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT DAC_AD5680 : public iDAC {
 public:
  static constexpr unsigned kCodeMask = 0x3FFFF;
  static constexpr unsigned kMidScale = 0x20000;

  // rf: not owned, not null. chipSelectMask: the chip's SPI select bits.
  DAC_AD5680(RFControl* rf, unsigned chipSelectMask, unsigned initialCode = kMidScale);

  // SetValue(stored code, 0).
  void Initialize() override;
  // code: 18 bits used; mode is kept, the chip has none to send.
  void SetValue(unsigned code, unsigned mode) override;
  unsigned GetValue() override { return m_code; }

 private:
  RFControl* m_rf;
  unsigned m_select;
  unsigned m_code;
  unsigned m_mode = 0;
};

}  // namespace VYX_API
