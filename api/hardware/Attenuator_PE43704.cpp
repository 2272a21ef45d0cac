/*
 * Converts a dB request to quarter-dB steps, sends it over SPI and, on platform type 1, reports it
 * through a mailbox.
 */
#include "api/hardware/Attenuator_PE43704.h"

#include <algorithm>
#include <cmath>

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void Attenuator_PE43704::SetAttenuation(double db, std::uint8_t extra) {
  const double a = std::min(std::fabs(SmallChipCodes::FiniteDb(db)), kMaxDb);
  // 10.3 dB gives 41.2, cut to code 41, which reads back as 10.25; the mailbox value comes from
  // the uncut 10.3.
  m_code = static_cast<std::uint8_t>(static_cast<int>(4.0 * a) & 0x7F);
  m_rf->spiWriteRegister(m_select, (static_cast<std::uint32_t>(extra) << 8) | m_code);
  if (m_rf->GetPlatformType() != 1) return;
  if (m_select == kFirstSelect) m_rf->WriteScratchPadU16(kMailboxFirst, SmallChipCodes::Hundredths(a));
  if (m_select == kSecondSelect) m_rf->WriteScratchPadU16(kMailboxSecond, SmallChipCodes::Hundredths(a));
}

}  // namespace VYX_API
