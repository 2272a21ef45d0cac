/*
 * Decides from two registers whether a CW source replaces the RF input, keeping no state between
 * calls.
 */
#include "platform/instrument/AlignmentSources.h"

namespace VYX_API {

namespace {

bool SourceBit(std::uint16_t value, std::uint16_t bit) { return ((value >> bit) & 1u) != 0; }

}  // namespace

std::optional<InstrumentSpec::InputTone> AlignmentSources::Routed(const RegisterFile& registers) {
  const std::uint16_t frontEnd = registers.Peek(REG_FRONT_END);
  const std::uint16_t reference = registers.Peek(REG_REFERENCE_CONTROL);
  // With 0x30 at 0x0004, 0x37 at 0x0004 gives 10 MHz and 0x000C gives 112 MHz; 0x0008 gives none,
  // since the 112 MHz select needs the enable too.
  if (SourceBit(frontEnd, SOURCE_DISABLE_BIT) || !SourceBit(frontEnd, SOURCE_SELECT_BIT) ||
      !SourceBit(reference, ENABLE_10MHZ_BIT)) {
    return std::nullopt;
  }
  if (SourceBit(reference, SELECT_112MHZ_BIT)) return InstrumentSpec::InputTone{SOURCE_112MHZ_HZ, SOURCE_112MHZ_DBM};
  return InstrumentSpec::InputTone{SOURCE_10MHZ_HZ, SOURCE_10MHZ_DBM};
}

}  // namespace VYX_API
