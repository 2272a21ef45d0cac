#include "api/hardware/DAC_AD5322.h"

#include "api/hardware/RFControl.h"

namespace VYX_API {

DAC_AD5322::DAC_AD5322(RFControl* rf, std::uint16_t registerAddress) : m_rf(rf), m_register(registerAddress) {}

void DAC_AD5322::Initialize() { SetValue(m_code, 0); }

unsigned DAC_AD5322::RegisterWord(unsigned code, unsigned channel) {
  unsigned channelBits = 0;
  if (channel >= 1 && channel <= 3) channelBits = channel << 12;
  return channelBits | (code & kCodeMask) | kLoadBit;
}

void DAC_AD5322::SetValue(unsigned code, unsigned channel) {
  m_code = code;
  m_channel = channel;
  if (m_rf->IsMFCPresent()) m_rf->writeRegister(m_register, RegisterWord(code, channel));
}

void DAC_AD5322::SetValue(unsigned code) { SetValue(code, 0); }

unsigned DAC_AD5322::GetValue() {
  if (!m_rf->IsMFCPresent()) {
    m_code = 0;
    return 0;
  }
  const std::uint32_t value = m_rf->readRegister(m_register);
  // The register layer has logged the failure; a fabricated full-scale code
  // must not replace the one last set (Initialize would write it out).
  if (value == RFControl::kRegisterReadFailed) return m_code;
  m_code = value & kCodeMask;
  return m_code;
}

}  // namespace VYX_API
