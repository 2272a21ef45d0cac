/*
 * Asks RF control for its register map on each call, keeping nothing, and narrows the descriptor's
 * mask to 16 bits.
 */
#include "api/hardware/LoSelectWords.h"

#include "api/hardware/RFControl.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

std::uint16_t ChipSelectMaskOf(RFControl* rf, int position) {
  cControlRegisters* map = rf != nullptr ? rf->GetControlRegisters() : nullptr;
  return map != nullptr ? static_cast<std::uint16_t>(map->BitFieldMask(position)) : std::uint16_t{0};
}

}  // namespace VYX_API
