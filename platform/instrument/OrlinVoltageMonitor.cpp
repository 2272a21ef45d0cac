/*
 * Turns settable pin voltages into 12-bit codes, answered one transfer late: each transfer returns
 * the channel chosen by the one before and stores its own choice. Reading a channel thus takes two
 * transfers.
 */
#include "platform/instrument/OrlinVoltageMonitor.h"

#include <algorithm>
#include <cmath>

namespace VYX_API {

namespace {

constexpr double ORLIN_MONITOR_FACTORY_PIN_V = 1.5;

double OrlinRailDivider(unsigned channel) {
  return channel == OrlinVoltageMonitor::CHANNEL_3V3 ? OrlinVoltageMonitor::DIVIDER_3V3
                                                     : OrlinVoltageMonitor::DIVIDER_5V;
}

}  // namespace

OrlinVoltageMonitor::OrlinVoltageMonitor(RegisterFile& registers) : m_registers(registers) {
  SetRailVolts(CHANNEL_USB_5V, 5.0);
  SetRailVolts(CHANNEL_5V, 5.0);
  SetRailVolts(CHANNEL_3V3, 3.3);
  SetPinVolts(CHANNEL_FACTORY, ORLIN_MONITOR_FACTORY_PIN_V);
}

void OrlinVoltageMonitor::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  if (chipSelectMask != SELECT) return;
  // The chip clocks out the previous conversion while it takes the next control word.
  const std::uint16_t answer = m_pendingChannel < 0 ? 0 : Code(static_cast<unsigned>(m_pendingChannel));
  // The code is computed at this transfer, so a pin voltage changed since the request is already
  // in the answer.
  m_registers.Poke(REG_SPI_READ_DATA, answer);
  m_pendingChannel = static_cast<int>((word >> 11) & 7u);
}

void OrlinVoltageMonitor::SetPinVolts(unsigned channel, double volts) {
  if (channel < CHANNELS) m_pinVolts[channel] = volts;
}

double OrlinVoltageMonitor::PinVolts(unsigned channel) const { return channel < CHANNELS ? m_pinVolts[channel] : 0.0; }

void OrlinVoltageMonitor::SetRailVolts(unsigned channel, double volts) {
  if (channel <= CHANNEL_3V3) SetPinVolts(channel, volts / OrlinRailDivider(channel));
}

std::uint16_t OrlinVoltageMonitor::Code(unsigned channel) const {
  // A 5 V rail stands at the pin as 2.0 V: 2.0 / 3.0 x 4096 = 2730.7, code 2731.
  const double codes = std::round(PinVolts(channel) / FULL_SCALE_V * FULL_SCALE_CODES);
  // The negated comparison also catches NaN, which must not reach the integer cast.
  if (!(codes > 0.0)) return 0;  // below the range, or no number
  // Full scale itself computes to 4096, one above the largest 12-bit code, and is held at 4095.
  return static_cast<std::uint16_t>(std::clamp(codes, 0.0, static_cast<double>(FULL_SCALE_CODES - 1)));
}

}  // namespace VYX_API
