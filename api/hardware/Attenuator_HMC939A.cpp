/*
 * Drives the module's attenuator level and remembers the last one written.
 */
#include "api/hardware/Attenuator_HMC939A.h"

#include <algorithm>
#include <cmath>

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void Attenuator_HMC939A::SetAttenuation(double db) {
  const auto level = static_cast<std::uint8_t>(std::min(std::fabs(SmallChipCodes::FiniteDb(db)), kMaxDb));
  // A request of -3.7 dB becomes level 3, so 3.2 dB after it returns here without a write.
  if (level == m_level) return;
  if (m_rf->IsMFCPresent()) {
    m_rf->SetMFCRFAttenuatorLevel(level);
    m_level = level;
  } else {
    m_level = 0;
  }
}

double Attenuator_HMC939A::GetAttenuation() { return m_rf->IsMFCPresent() ? m_rf->GetMFCRFAttenuatorLevel() : 0.0; }

}  // namespace VYX_API
