#pragma once
// The synthesizers of the emulated Orlin board, read back from the words they receive on
// the SPI engine: the frequency each chip is programmed to, as the chip itself takes its
// register fields.  This is the instrument's own reading of the chips' layouts; it shares
// nothing with the host's drivers, so that a field the two sides read differently shows
// up as a frequency that differs.
//
// LO1, a MAX2870 on chip select 0x4, on the board's 112 MHz reference.  32-bit words, the
// register number in bits 2:0 (registers 0 to 5):
//   R0  INT 31 (integer mode), N 30:15, FRAC 14:3
//   R1  M (the fractional modulus) 14:3
//   R2  DBR 25 (reference doubler), RDIV2 24 (reference halved), R 23:14, SHDN 5,
//       TRI 4 (charge pump three-stated), RST 3 (counters held in reset)
//   R4  FB 23 (N counter fed by the VCO itself, else by the divided output), DIVA 22:20
//       (output divider 2^DIVA), BDIV 9 (output B from the VCO itself, else divided),
//       RFB_EN 8 (output B on)
//   fPFD = 112 MHz x (1 + DBR) / (R x (1 + RDIV2)); the VCO (3 to 6 GHz) at
//   (N + FRAC / M) x fPFD (N alone in integer mode), times 2^DIVA with the divided
//   feedback.  LO1 is output B, the one the board takes to the first mixer.
// LO2, an ADF4360 on chip select 0x8, on the 112 MHz reference.  24-bit latches, the
// control bits 1:0 naming the latch:
//   0 control latch   prescaler P 23:22 (8/9, 16/17, 32/33), PD1 20 (power-down),
//                     CP three-state 9, counter reset 4
//   1 R counter latch R 15:2
//   2 N counter latch divide-by-2 select 23 (the prescaler fed by the halved output),
//                     divide-by-2 22 (the output halved), B 20:8 (3 or more), A 6:2
//                     (at most B)
//   the VCO (2,050 to 2,450 MHz) at (P x B + A) x 112 MHz / R, doubled with the
//   divide-by-2 select; the output halved with divide-by-2.
// A word set that defines no frequency (a latch or register never written, a zero
// divider, a chip powered down or not locking, a VCO outside its range) is reported as
// not decoded, with the reason.
#include <cstdint>

#include "platform/instrument/ChipWords.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/SynthesizerDecoder.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinSynthesizerDecoder {
 public:
  static constexpr std::uint16_t SELECT_LO1 = 0x0004;  // MAX2870
  static constexpr std::uint16_t SELECT_LO2 = 0x0008;  // ADF4360
  static constexpr double REFERENCE_HZ = 112e6;

  using Reading = SynthesizerDecoder::Reading;
  // The local oscillators of the receive path.
  struct LoPlan {
    Reading lo1;
    Reading lo2;
  };

  // The chips lose their words (power-on).
  void PowerOn();
  // One single SPI transfer to the chips of `chipSelectMask`.
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);
  // What the chips are programmed to now.
  LoPlan Plan() const;

 private:
  Reading Max2870Output() const;
  Reading Adf4360Output() const;

  chipwords::RegisterImage<6> m_lo1;  // MAX2870 registers 0 to 5
  chipwords::RegisterImage<3> m_lo2;  // ADF4360 control, R and N latches
};

}  // namespace VYX_API
