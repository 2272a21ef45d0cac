/*
 * Queues SPI words through SmallChipMap, fetches each answer byte from the read-data register
 * inside one transaction, and joins the two bytes into degrees.
 */
#include "api/hardware/TempMon_DS1722.h"

#include <cstdint>

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void TempMon_DS1722::Initialize() { SmallChipMap::Spi(*m_rf, SmallChipMap::kTempSensorSelect, kConfigurationWord); }

double TempMon_DS1722::ReadTemperature() {
  RFControl::OwnTransaction transaction(*m_rf);
  const unsigned readData = SmallChipMap::Register(*m_rf, RegisterMapWords::kSpiReadData);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kTempSensorSelect, kConfigurationWord);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kTempSensorSelect, kReadLowWord);
  const std::uint32_t lsb = m_rf->readRegister(readData);  // sends the queued words, reopens the transaction
  m_rf->openTransaction();
  SmallChipMap::Spi(*m_rf, SmallChipMap::kTempSensorSelect, kReadHighWord);
  const std::uint32_t msb = m_rf->readRegister(readData);
  // Tested before the masks below, which would turn the failure value into an ordinary byte.
  if (lsb == RFControl::kRegisterReadFailed || msb == RFControl::kRegisterReadFailed) {
    RFC_LOG(LOG_ERROR, "ERROR: TempMon_DS1722::ReadTemperature - read failed, temperature unavailable");
    return kReadFailedDegC;
  }
  const auto whole = static_cast<std::int8_t>(msb & 0xFFu);
  // The high byte is signed whole degrees; the upper four bits of the low byte are sixteenths that
  // add upwards, so 0xE6 and 0x80 give -26 + 8 * 0.0625 = -25.5.
  return whole + ((lsb & 0xFFu) >> 4) * 0.0625;
}

}  // namespace VYX_API
