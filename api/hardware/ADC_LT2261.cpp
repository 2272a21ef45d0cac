/*
 * Programs the converter over SPI and reads its registers back in two steps, a read request
 * followed by a fetch from the readback register. SetTestPattern builds on both.
 */
#include "api/hardware/ADC_LT2261.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void ADC_LT2261::WriteRegister(std::uint8_t reg, std::uint8_t value) {
  SmallChipMap::Spi(*m_rf, SmallChipMap::kIFADCSelect, ((reg & 7u) << 8) | value);
}

std::uint8_t ADC_LT2261::ReadRegister(std::uint8_t reg) {
  // The request must go out before the fetch below, which picks up its answer. For register 4 the
  // word is 0x8400.
  SmallChipMap::Spi(*m_rf, SmallChipMap::kIFADCSelect, ((reg & 0xFFu) | 0x80u) << 8);
  const std::uint32_t value = m_rf->readRegister(SmallChipMap::Register(*m_rf, RegisterMapWords::kSpiReadbackLow));
  // A failed read must not pass for a register value (the test-pattern check
  // would take it as success).
  if (value == RFControl::kRegisterReadFailed) {
    RFC_LOG(LOG_ERROR, "ERROR: ADC_LT2261::ReadRegister(%d) - read-back failed, answering 0", reg);
    return 0;
  }
  return static_cast<std::uint8_t>(value & 0xFFu);
}

bool ADC_LT2261::SetTestPattern(unsigned pattern) {
  const std::uint8_t current = ReadRegister(kTestPatternRegister);
  // The mask cuts patterns above 7 to three bits. A current value of 0x01 with pattern 2 gives
  // 0x11.
  const auto value = static_cast<std::uint8_t>((current & ~0x38u) | ((pattern << 3) & 0x38u));
  for (int i = 0; i < kTestPatternTries; ++i) {
    WriteRegister(kTestPatternRegister, value);
    if (ReadRegister(kTestPatternRegister) != 0) return true;
  }
  return false;
}

}  // namespace VYX_API
