/*
 * Emulates the register side of the converter module: identity words are filled in at power-on,
 * and a write hook answers the interface handshake. The fitted module and its version word are
 * fixed at construction, while the pulse and answer flags carry the handshake from one host write
 * to the next.
 */
#include "platform/instrument/EmulatedModule.h"

namespace VYX_API {

EmulatedModule::EmulatedModule(const InstrumentSpec& spec)
    : m_module(spec.mfcModule),
      m_fpgaVersion(static_cast<std::uint16_t>((spec.mfcFpgaMajor << 8) | spec.mfcFpgaMinor)) {}

std::uint16_t EmulatedModule::BoardWord() const {
  switch (m_module) {
    case MfcModule::Ghz18RevA: return BOARD_18GHZ | 1;
    case MfcModule::Ghz18RevB: return BOARD_18GHZ | 2;
    // Revision A of this kind reads 0, just like no module; the identity word tells the two apart.
    case MfcModule::Ghz32RevA: return 0;
    case MfcModule::Ghz32RevB: return 1;
    case MfcModule::Ghz32RevC: return 2;
    case MfcModule::None: break;
  }
  return 0;
}

void EmulatedModule::InstallHooks(RegisterFile& registers) {
  // The hook keeps this and the register file by reference, so both must outlive its use.
  registers.OnWrite(REG_INTERFACE_CONTROL, [this, &registers](std::uint16_t address, std::uint16_t value) {
    const bool enabled = (value & INTERFACE_ENABLE) != 0;
    const bool pulse = (value & INTERFACE_PULSE) != 0;
    if (!enabled) {
      m_answer = false;
    } else if (m_pulseHigh && !pulse && m_module != MfcModule::None) {
      m_answer = true;  // the module answers the end of the pulse
    }
    m_pulseHigh = enabled && pulse;
    // The answer bit is the module's: a host write never changes it.
    const std::uint16_t others = value & static_cast<std::uint16_t>(~INTERFACE_ANSWER);
    registers.Poke(address, others | (m_answer ? INTERFACE_ANSWER : 0));
  });
}

void EmulatedModule::PowerOn(RegisterFile& registers) {
  m_pulseHigh = false;
  m_answer = false;
  const bool fitted = m_module != MfcModule::None;
  registers.Poke(REG_IDENTITY, fitted ? IDENTITY_WORD : 0);
  registers.Poke(REG_BOARD, BoardWord());
  registers.Poke(REG_FPGA_VERSION, fitted ? m_fpgaVersion : 0);
}

}  // namespace VYX_API
