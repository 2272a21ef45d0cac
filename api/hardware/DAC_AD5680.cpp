/*
 * Keeps an 18-bit code and sends it over RF control's SPI shifted left by two: mid-scale 0x20000
 * leaves as the word 0x80000.
 */
#include "api/hardware/DAC_AD5680.h"

#include "api/hardware/RFControl.h"

namespace VYX_API {

DAC_AD5680::DAC_AD5680(RFControl* rf, unsigned chipSelectMask, unsigned initialCode)
    : m_rf(rf), m_select(chipSelectMask), m_code(initialCode & kCodeMask) {}

void DAC_AD5680::Initialize() { SetValue(m_code, 0); }

void DAC_AD5680::SetValue(unsigned code, unsigned mode) {
  m_mode = mode;
  m_code = code & kCodeMask;
  m_rf->spiWriteRegister(m_select, m_code << 2);
}

}  // namespace VYX_API
