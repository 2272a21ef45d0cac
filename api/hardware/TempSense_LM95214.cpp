/*
 * Serves channel temperatures from raw 16-bit words kept per channel, and reads the chip again
 * once the clock has passed the second of the last good reading. Both public reads go through
 * ReadRaw and DegreesOf, so a failed read never reaches the conversion.
 */
#include "api/hardware/TempSense_LM95214.h"

#include <chrono>

#include "api/hardware/RFControl.h"

namespace VYX_API {

namespace {

std::int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TempSense_LM95214::TempSense_LM95214(RFControl* rf, std::uint16_t base, SecondsClock clock)
    : m_rf(rf), m_base(base), m_clock(clock ? std::move(clock) : SecondsClock(SystemSeconds)) {}

bool TempSense_LM95214::ReadRaw(unsigned channel, std::uint16_t* raw) {
  if (channel >= kChannels) return false;
  const std::int64_t now = m_clock();
  // With <= a clock that was set back still hits the cache until it passes the stored second.
  if (m_cached[channel] && now <= m_readSecond[channel]) {
    *raw = m_raw[channel];
    return true;
  }
  RegisterEntry entries[2] = {{static_cast<std::uint32_t>(m_base | (0x10u + channel)), 0},
                              {static_cast<std::uint32_t>(m_base | (0x20u + channel)), 0}};
  if (!m_rf->readRegisters(entries, 2, true)) return false;
  m_raw[channel] = static_cast<std::uint16_t>(((entries[0].value & 0xFFu) << 8) | (entries[1].value & 0xFFu));
  m_readSecond[channel] = now;
  m_cached[channel] = true;
  *raw = m_raw[channel];
  return true;
}

double TempSense_LM95214::DegreesOf(std::uint16_t raw) {
  // Two's complement by hand: 0xFF00 gives 32512 - 32768 = -256 counts, about -1 °C.
  const double counts = (raw & 0x8000u) == 0 ? raw : static_cast<int>(raw & 0x7FFFu) - 32768;
  return counts * 128.0 / 32767.0;
}

bool TempSense_LM95214::ReadChannelTemperature(unsigned channel, double* degC) {
  std::uint16_t raw = 0;
  if (!ReadRaw(channel, &raw)) return false;
  if (degC != nullptr) *degC = DegreesOf(raw);
  return true;
}

double TempSense_LM95214::ReadTemperature() {
  // Preset because ReadChannelTemperature writes t only on success, which is why its result needs
  // no check.
  double t = kReadFailedDegC;
  ReadChannelTemperature(kBoardChannel, &t);
  return t;
}

}  // namespace VYX_API
