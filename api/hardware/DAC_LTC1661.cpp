/*
 * Remembers the reference DAC code and writes it over SPI; Initialize replaces the constructor's
 * code with 512, which leaves as the word 0xF800.
 */
#include "api/hardware/DAC_LTC1661.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

DAC_LTC1661::DAC_LTC1661(RFControl* rf, unsigned initialCode) : m_rf(rf), m_code(initialCode) {}

void DAC_LTC1661::Initialize() {
  m_code = kInitialCode;
  SetValue(kInitialCode);
}

void DAC_LTC1661::SetValue(unsigned code) {
  m_code = code;
  SmallChipMap::Spi(*m_rf, SmallChipMap::kRefOscDACSelect, SpiWord(code));
}

}  // namespace VYX_API
