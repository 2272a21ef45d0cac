/*
 * Clamps a requested IF attenuation, stores and sends its inverted code, and gives the mailbox the
 * clamped request.
 */
#include "api/hardware/IFAttenuator_DAT31R5.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void IFAttenuator_DAT31R5::SetAttenuation(double db) {
  RFC_LOG(LOG_CAL_DETAIL, "IF SetAttenuation(%1.2f dB)", db);
  const double a = SmallChipCodes::ClampPositive(db, kMaxDb);
  // 10 dB gives -21, which GetAttenuation turns back into -(-21 + 1) * 0.5 = 10.
  m_code = SmallChipCodes::InvertedCode(a, 2.0);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kIFAttenuatorSelect, SmallChipCodes::SignExtended(m_code));
  if (m_rf->GetPlatformType() == 1) m_rf->WriteScratchPadU16(kMailboxIFAttenuation, SmallChipCodes::Hundredths(a));
}

}  // namespace VYX_API
