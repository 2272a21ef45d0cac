/*
 * Encodes a clamped attenuation in quarter-dB steps, sends it over SPI and reports it by mailbox.
 */
#include "api/hardware/IFAttenuator_HMC759LP3E.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void IFAttenuator_HMC759LP3E::SetAttenuation(double db) {
  const double a = SmallChipCodes::ClampPositive(db, kMaxDb);
  // 0.3 dB truncates from -2.2 to -2, so GetAttenuation answers 0.25.
  m_code = SmallChipCodes::InvertedCode(a, 4.0);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kIFAttenuatorSelect, SmallChipCodes::SignExtended(m_code));
  if (m_rf->GetPlatformType() == 1) m_rf->WriteScratchPadU16(kMailboxIFAttenuation, SmallChipCodes::Hundredths(a));
}

}  // namespace VYX_API
