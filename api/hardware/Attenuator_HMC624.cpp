/*
 * Turns a dB request into the inverted step code, kept for the getter and sent over SPI: 1.5 dB
 * gives -4.
 */
#include "api/hardware/Attenuator_HMC624.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void Attenuator_HMC624::SetAttenuation(double db) {
  m_code = SmallChipCodes::InvertedCode(SmallChipCodes::ClampPositive(db, kMaxDb), 2.0);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kRFAttenuatorSelect, SmallChipCodes::SignExtended(m_code));
}

}  // namespace VYX_API
