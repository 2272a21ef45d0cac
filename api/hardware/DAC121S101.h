#pragma once
// DAC121S101 12-bit SPI DAC: the reference-oscillator DAC of most
// Bexel/Cazmir boards and auxiliary DAC 1. The SPI word carries the
// power-down mode in bits 12 and 13 and the code in bits 0 to 11. On the
// sequencer platform auxiliary DAC 1 (select 0x200) also reports its code to
// the FPGA through mailbox 24.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iDAC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT DAC121S101 : public iDAC {
 public:
  static constexpr unsigned kAuxDAC1Select = 0x200;
  static constexpr unsigned kMailboxAuxDAC1 = 24;

  // rf: not owned, not null. chipSelectMask: the chip's SPI select bits.
  // initialCode: the code Initialize writes (2000 auxiliary, 2048 reference).
  DAC121S101(RFControl* rf, unsigned chipSelectMask, unsigned initialCode = 0);

  // SetValue(stored code, 0).
  void Initialize() override;
  // mode: the power-down mode bits (0 normal operation).
  void SetValue(unsigned code, unsigned mode) override;
  unsigned GetValue() override { return m_code; }

  static std::uint32_t SpiWord(unsigned code, unsigned mode) { return ((mode << 12) & 0x3FFFu) | (code & 0xFFFu); }

 private:
  RFControl* m_rf;
  unsigned m_select;
  unsigned m_code;
  unsigned m_mode = 0;
};

}  // namespace VYX_API
