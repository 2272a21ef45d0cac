#pragma once
// The frequency-converter module of an emulated high-band instrument, as the
// main board's FPGA sees it: the interface handshake of register 0x28 (with
// the interface enabled by bit 15, a pulse of bit 14 is answered in bit 13
// while a module is fitted; disabling the interface clears the answer), the
// identity word 0xA526 at 0x2800, kind (bit 8) and board revision (bits 3:0)
// at 0x2802 and the module FPGA's version at 0x2804. Its control registers
// 0x280A to 0x282C are plain registers of the register file. Without a module
// the identity registers read 0 and the handshake is never answered.
#include <cstdint>

#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EmulatedModule {
 public:
  static constexpr std::uint16_t REG_INTERFACE_CONTROL = 0x28;
  static constexpr std::uint16_t INTERFACE_ENABLE = 0x8000;
  static constexpr std::uint16_t INTERFACE_PULSE = 0x4000;
  static constexpr std::uint16_t INTERFACE_ANSWER = 0x2000;
  static constexpr std::uint16_t REG_IDENTITY = 0x2800;
  static constexpr std::uint16_t REG_BOARD = 0x2802;
  static constexpr std::uint16_t REG_FPGA_VERSION = 0x2804;
  static constexpr std::uint16_t IDENTITY_WORD = 0xA526;
  static constexpr std::uint16_t BOARD_18GHZ = 0x0100;

  explicit EmulatedModule(const InstrumentSpec& spec);

  // The handshake hook on register 0x28 (once per register file).
  void InstallHooks(RegisterFile& registers);
  // The identity registers of the fitted module; the handshake starts unanswered.
  void PowerOn(RegisterFile& registers);
  // Register 0x2802 of the fitted module (0 without one).
  std::uint16_t BoardWord() const;

 private:
  MfcModule m_module;
  std::uint16_t m_fpgaVersion;
  bool m_pulseHigh = false;
  bool m_answer = false;
};

}  // namespace VYX_API
