/*
 * Models a voltage that follows a DAC code along a line, holding its former value until the
 * settling time has passed.
 */
#include "platform/instrument/OrlinTuneVoltage.h"

namespace VYX_API {

void OrlinTuneVoltage::SetLine(double voltsPerCode, double meetCode, double meetVolts) {
  m_voltsPerCode = voltsPerCode;
  m_meetCode = meetCode;
  m_meetVolts = meetVolts;
  // Also replaces the held voltage, so a new line takes effect at once, even during settling.
  m_previousVolts = LineVolts(m_code);
}

void OrlinTuneVoltage::OnDacCode(std::uint32_t code, std::uint64_t nowUs) {
  // What the pin held when the write came stays until the voltage has settled.
  m_previousVolts = VoltsAt(nowUs, false);
  m_code = code;
  m_writeUs = nowUs;
}

double OrlinTuneVoltage::VoltsAt(std::uint64_t nowUs, bool externalLocked) const {
  if (externalLocked) return m_meetVolts;
  if (nowUs - m_writeUs < m_settleUs) return m_previousVolts;
  return LineVolts(m_code);
}

// By default code 612 gives 1.5 + 0.002 x 100 = 1.7 V.
double OrlinTuneVoltage::LineVolts(std::uint32_t code) const {
  return m_meetVolts + m_voltsPerCode * (static_cast<double>(code) - m_meetCode);
}

}  // namespace VYX_API
