/*
 * Gets a supply voltage from two identical write-and-read rounds on the SPI bus, of which only the
 * second answer is checked and scaled.
 */
#include "api/hardware/VoltMon_AD7888.h"

#include <cstdint>

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

double VoltMon_AD7888::ReadVoltage(unsigned channel) {
  const unsigned readData = SmallChipMap::Register(*m_rf, RegisterMapWords::kSpiReadData);
  // Channel 3 gives 3 * 2048 + 1024 = 7168, and so does channel 11.
  const unsigned word = ControlWord(channel);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kVoltageMonitorSelect, word);
  m_rf->readRegister(readData);  // the previous conversion
  SmallChipMap::Spi(*m_rf, SmallChipMap::kVoltageMonitorSelect, word);
  const std::uint32_t value = m_rf->readRegister(readData);
  if (value == RFControl::kRegisterReadFailed) {
    RFC_LOG(LOG_ERROR, "ERROR: VoltMon_AD7888::ReadVoltage(%u) - read failed, answering 0 V", channel);
    return 0.0;
  }
  // 2048 counts are half of full scale, 1.5 V.
  return value * kFullScaleV / 4096.0;
}

}  // namespace VYX_API
