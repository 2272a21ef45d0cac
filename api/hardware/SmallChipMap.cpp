/*
 * Turns map positions into chip-select masks and register numbers, then runs SPI writes and shadow
 * reads through RF control. Spi and Shadow both resolve their mask through Select on each call, so
 * nothing is cached here.
 */
#include "api/hardware/SmallChipMap.h"

#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

unsigned SmallChipMap::Select(RFControl& rf, int position) { return ChipSelectMaskOf(&rf, position); }

unsigned SmallChipMap::Register(RFControl& rf, int position) {
  const cControlRegisters* map = rf.GetControlRegisters();
  // Tested first because Word must not be called through a null map.
  return map != nullptr ? static_cast<unsigned>(map->Word(position)) : 0u;
}

void SmallChipMap::Spi(RFControl& rf, int position, std::uint32_t word) { rf.spiWriteRegister(Select(rf, position), word); }

std::uint32_t SmallChipMap::Shadow(RFControl& rf, int position, unsigned subaddress) {
  return rf.readbackSPIShadowRegister(Select(rf, position), subaddress);
}

}  // namespace VYX_API
