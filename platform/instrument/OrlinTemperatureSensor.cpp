/*
 * Answers SPI transfers as the temperature chip would, from a configuration byte and a temperature
 * register. Conversions have no timing of their own: a running converter converts when a read
 * arrives, a shut-down one only on a one-shot write, and reads then return that stored result.
 */
#include "platform/instrument/OrlinTemperatureSensor.h"

#include <algorithm>
#include <cmath>

namespace VYX_API {

namespace {

constexpr std::uint8_t DS1722_SHUTDOWN = 0x01;
constexpr std::uint8_t DS1722_ONE_SHOT = 0x10;
constexpr std::uint8_t DS1722_FIXED_BITS = 0xE0;
constexpr std::uint8_t DS1722_WRITE = 0x80;
constexpr double DS1722_LOWEST_DEG_C = -55.0;
constexpr double DS1722_HIGHEST_DEG_C = 120.0;

}  // namespace

void OrlinTemperatureSensor::PowerOn() {
  m_configuration = POWER_ON_CONFIGURATION;
  m_temperature = 0;
}

void OrlinTemperatureSensor::SetTemperature(double degC) {
  // NaN would pass through the clamp, and converting it to an integer in Convert is undefined.
  if (std::isnan(degC)) return;
  m_degC = std::clamp(degC, DS1722_LOWEST_DEG_C, DS1722_HIGHEST_DEG_C);
}

void OrlinTemperatureSensor::Convert() {
  const unsigned code = (m_configuration >> 1) & 0x7u;
  const unsigned bits = 8u + std::min(code, 4u);
  const double steps = std::floor(m_degC * static_cast<double>(1u << (bits - 8u)));
  // Left-aligns the steps by multiplying, which also serves negative values. At 12 bits -10.3 degC
  // is -164.8 steps, floored to -165, times 16 is -2640, stored as 0xF5B0.
  m_temperature = static_cast<std::uint16_t>(static_cast<int>(steps) * (1 << (16u - bits)));
}

void OrlinTemperatureSensor::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  if (chipSelectMask != SELECT) return;
  const auto address = static_cast<std::uint8_t>(word >> 8);
  const auto data = static_cast<std::uint8_t>(word);
  if ((address & DS1722_WRITE) != 0) {
    if ((address & 0x7Fu) != 0) return;  // the configuration is the only register it writes
    m_configuration = static_cast<std::uint8_t>(DS1722_FIXED_BITS | (data & 0x1Fu));
    if ((m_configuration & DS1722_SHUTDOWN) != 0 && (m_configuration & DS1722_ONE_SHOT) != 0) {
      Convert();
      m_configuration = static_cast<std::uint8_t>(m_configuration & ~DS1722_ONE_SHOT);  // done
    }
    return;
  }
  // Precedes the switch so that the byte returned reflects the present temperature and resolution.
  if ((m_configuration & DS1722_SHUTDOWN) == 0) Convert();
  std::uint8_t value = 0;
  switch (address) {
    case 0x00: value = m_configuration; break;
    case 0x01: value = static_cast<std::uint8_t>(m_temperature & 0xFFu); break;
    case 0x02: value = static_cast<std::uint8_t>(m_temperature >> 8); break;
    default: break;
  }
  m_registers.Poke(REG_SPI_READ_DATA, value);
}

}  // namespace VYX_API
