/*
 * Sends DAC codes to the chip through RF control, keeping the last one for readback and
 * re-initialisation.
 */
#include "api/hardware/DAC121S101.h"

#include "api/hardware/RFControl.h"

namespace VYX_API {

DAC121S101::DAC121S101(RFControl* rf, unsigned chipSelectMask, unsigned initialCode)
    : m_rf(rf), m_select(chipSelectMask), m_code(initialCode) {}

// After an earlier SetValue this rewrites that code, not the constructor's, and returns mode to 0.
void DAC121S101::Initialize() { SetValue(m_code, 0); }

void DAC121S101::SetValue(unsigned code, unsigned mode) {
  m_code = code;
  m_mode = mode;
  // For example, code 2048 with mode 1 goes out as 0x1800.
  m_rf->spiWriteRegister(m_select, SpiWord(code, mode));
  if (m_rf->GetPlatformType() == 1 && m_select == kAuxDAC1Select) m_rf->WriteScratchPadU16(kMailboxAuxDAC1, code);
}

}  // namespace VYX_API
