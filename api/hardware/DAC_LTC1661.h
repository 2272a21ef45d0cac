#pragma once
// LTC1661 10-bit SPI DAC: the reference-oscillator DAC of the Orlin family.
// The word loads DAC A and updates its output (control bits 0xF000 of the
// 16-bit word) with the code in bits 2 to 11. The chip select is read from
// the register map on every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iDAC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT DAC_LTC1661 : public iDAC {
 public:
  static constexpr unsigned kInitialCode = 512;

  // rf: not owned, not null.
  explicit DAC_LTC1661(RFControl* rf, unsigned initialCode = 0);

  // Stores and writes mid-scale (512).
  void Initialize() override;
  // The mode is ignored: the chip has one channel wired.
  void SetValue(unsigned code, unsigned mode) override { SetValue(code); }
  void SetValue(unsigned code) override;
  unsigned GetValue() override { return m_code; }

  static std::uint32_t SpiWord(unsigned code) { return ((code | 0xFC00u) << 2) & 0xFFFFu; }

 private:
  RFControl* m_rf;
  unsigned m_code;
};

}  // namespace VYX_API
