#pragma once
// The synthesizers of the emulated Bexel/Cazmir board, read back from the words they
// receive: the frequency each chip is programmed to, as the chip itself would take its
// register fields.  This is the instrument's own reading of the chip layouts; it shares
// nothing with the host's drivers, so that a field the two sides read differently shows
// up as a frequency that differs.
//
// The chip complement follows the PCB revision (LO architecture):
//   revisions 0 to 5 (architecture 0): LO1 an ADF5355 on a fixed 98 MHz reference
//     (the reference the board feeds a synthesizer without a clock synthesizer); LO2 an
//     HMC833.
//   revisions 6 to 8 and 10 to 15 (architecture 1): the LO1 clock synthesizer, an
//     LMX2571 on the 112 MHz reference, feeds the LO1 PLL (ADF4155) that locks the
//     ADF5355's VCO (whose own charge pump is three-stated); LO1 is that VCO through the
//     ADF5355's output stage (doubler or divider); LO2 an HMC833.
//   revision 9 (architecture 2): LO1 an LMX2594 in the FPGA register window 0x3000 (its
//     OSCin 1,120 MHz with the LO1 clock's high-frequency path selected, register 0x36
//     bit 14, else 336 MHz); LO2 an HMC704 parked by the LO2 band switch (0x36 bit 7:
//     set 1.12 GHz, clear 4.48 GHz).
// A tracking generator, where fitted, has a synthesizer of its own on every revision: an
// ADF5355 on the 112 MHz board reference that runs its own loop (its charge pump active),
// read as LO1's ADF5355 is read; its output power is the one register 6 selects.
//
// Words arrive as single SPI transfers (chip-select mask of the SPI engine) or in bulk-SPI
// blocks (the device number of the block header).  Word layouts:
//   ADF5355, ADF4155  32-bit, register number in bits 3:0;
//   LMX2571           24-bit, address in bits 22:16, data in bits 15:0;
//   HMC833, HMC704    register in bits 30:25, data in bits 24:1; the HMC833's VCO
//                     sub-registers arrive through register 5 (sub-register in data bits
//                     6:3, value from data bit 7).
// A chip whose words do not define a frequency (never written, a zero divider, the
// ADF5355's integer pre-selection form with nothing to lock it) is reported as not
// decoded, with the reason.
#include <cstdint>

#include "platform/instrument/ChipWords.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT SynthesizerDecoder {
 public:
  // Chip-select masks of the SPI engine.
  static constexpr std::uint16_t SELECT_LO1 = 0x0040;        // ADF5355 (LO1)
  static constexpr std::uint16_t SELECT_LO1_PLL = 0x1000;    // ADF4155
  static constexpr std::uint16_t SELECT_LO2 = 0x2000;        // HMC833 or HMC704
  static constexpr std::uint16_t SELECT_LO1_CLOCK = 0x4000;  // LMX2571
  static constexpr std::uint16_t SELECT_TG = 0x0400;         // ADF5355 (tracking generator)
  // Device numbers of bulk-SPI blocks.
  static constexpr std::uint8_t BULK_LO1 = 6;
  static constexpr std::uint8_t BULK_LO1_PLL = 12;
  static constexpr std::uint8_t BULK_LO1_CLOCK = 14;
  static constexpr std::uint8_t BULK_TG = 10;
  // The LMX2594's register window: chip register r is FPGA register 0x3000 | r.
  static constexpr std::uint16_t LMX2594_WINDOW = 0x3000;
  static constexpr std::uint16_t REG_PATH_SWITCHES = 0x36;
  static constexpr std::uint16_t LO1_CLOCK_HIGH_PATH = 0x4000;  // 0x36 bit 14
  static constexpr std::uint16_t LO2_LOW_BAND = 0x0080;         // 0x36 bit 7
  // References.
  static constexpr double BOARD_REFERENCE_HZ = 112e6;
  static constexpr double FIXED_LO1_REFERENCE_HZ = 98e6;

  using Reading = chipwords::Reading;
  // The local oscillators of the receive path.  lo1Pll is the VCO frequency the LO1 PLL
  // locks (architecture 1 only); lo1Clock the LO1 clock synthesizer's output (LO1's
  // reference, architecture 1 only).
  struct LoPlan {
    int architecture = 0;
    Reading lo1;
    Reading lo2;
    Reading lo1Pll;
    Reading lo1Clock;
  };

  explicit SynthesizerDecoder(std::uint8_t pcbRevision);
  static int ArchitectureOf(std::uint8_t pcbRevision);
  int Architecture() const { return m_architecture; }

  // The chips lose their words (power-on).
  void PowerOn();
  // One single SPI transfer to the chips of `chipSelectMask`.
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);
  // One word of a bulk-SPI block for device `device`.
  void OnBulkSpiWord(std::uint8_t device, std::uint32_t word);
  // What the chips are programmed to now.  `registers` holds the LMX2594's window and the
  // board switches.
  LoPlan Plan(const RegisterFile& registers) const;
  // The tracking generator's synthesizer: the frequency at its output.
  Reading TgOutput() const;
  // Whether LO2 is set up so that it cannot lock (architecture 2: the HMC704's reference
  // divider, register 2, set to anything but 2, as its false-lock test does).
  static constexpr std::uint32_t HMC704_REFERENCE_DIVIDER_REGISTER = 2;
  static constexpr std::uint32_t HMC704_REFERENCE_DIVIDER = 2;
  bool Lo2FalseLockSetUp() const;
  // Whether LO1's VCO is programmed outside the range it can lock in (the LMX2594 of
  // architecture 2: 7.5 to 15 GHz), as its false-lock test sets it up.
  static constexpr double LMX2594_VCO_MIN_HZ = 7.5e9;
  static constexpr double LMX2594_VCO_MAX_HZ = 15e9;
  bool Lo1VcoOutOfRange(const RegisterFile& registers) const;
  // The output power (dBm: -4, -1, 2 or 5) its register 6 selects; false while register 6
  // was never written.
  bool TgOutputPowerDbm(double* dbm) const;
  // The VCO read-back an ADF5355's register 10 selects (VCO read field, bits 28:26): 1 the
  // core and band, 3 the bias; 0 while register 10 was never written.
  static constexpr std::uint32_t VCO_READ_CORE_BAND = 1;
  static constexpr std::uint32_t VCO_READ_BIAS = 3;
  std::uint32_t Lo1VcoReadSelect() const;
  std::uint32_t TgVcoReadSelect() const;

 private:
  void OnLo1Word(std::uint32_t word);
  void OnPllWord(std::uint32_t word);
  void OnClockWord(std::uint32_t word);
  void OnLo2Word(std::uint32_t word);
  void OnTgWord(std::uint32_t word);

  Reading Lo1ClockOutput() const;
  // An ADF5355's own N loop on `referenceHz` (chip: "ADF5355" or "TG ADF5355", for the
  // texts): its VCO frequency.
  static Reading Adf5355Vco(const chipwords::RegisterImage<13>& chip, const char* name, double referenceHz);
  // The ADF4155 loop on `referenceHz`: the VCO frequency it locks.
  Reading Adf4155Vco(double referenceHz) const;
  // An ADF5355's output from a VCO frequency through its output stage (register 6).
  static Reading Adf5355Output(const chipwords::RegisterImage<13>& chip, const char* name, const Reading& vco);
  Reading Lmx2594Vco(const RegisterFile& registers) const;
  Reading Lmx2594Output(const RegisterFile& registers) const;
  Reading Hmc833Output() const;
  Reading Hmc704Output(const RegisterFile& registers) const;

  int m_architecture;
  chipwords::RegisterImage<13> m_lo1;     // ADF5355 registers 0 to 12
  chipwords::RegisterImage<13> m_tg;      // the tracking generator's ADF5355
  chipwords::RegisterImage<9> m_pll;      // ADF4155 registers 0 to 8
  chipwords::RegisterImage<64> m_clock;   // LMX2571 registers (data bits 15:0)
  chipwords::RegisterImage<32> m_lo2;     // HMC833 / HMC704 registers (data bits 23:0)
  chipwords::RegisterImage<16> m_lo2Vco;  // HMC833 VCO sub-registers
  bool m_lo2FalseLock = false;
};

}  // namespace VYX_API
