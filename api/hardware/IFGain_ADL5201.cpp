/*
 * Converts a clamped IF gain into a code that falls as gain rises, then sends and reports it.
 */
#include "api/hardware/IFGain_ADL5201.h"

#include <algorithm>

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void IFGain_ADL5201::SetGain(double db) {
  RFC_LOG(LOG_CAL_DETAIL, "IF SetGain(%1.2f dB)", db);
  const double g = std::clamp(SmallChipCodes::FiniteDb(db), kMinDb, kMaxDb);
  // Truncation moves off-grid gains up: 0.3 dB gives 39.4, hence 39, read back as 0.5 dB.
  m_code = static_cast<int>(40.0 - 2.0 * g);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kIFGainSelect, static_cast<std::uint32_t>(m_code));
  if (m_rf->GetPlatformType() == 1) m_rf->WriteScratchPadU16(kMailboxIFGain, SmallChipCodes::Hundredths(g + 100.0));
}

}  // namespace VYX_API
