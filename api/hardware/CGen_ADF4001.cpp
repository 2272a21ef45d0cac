/*
 * Programs the clock generator with whole latch words over SPI; switching the reference source
 * rewrites the function latch alone, leaving the reference and N latches from Initialize in place.
 */
#include "api/hardware/CGen_ADF4001.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"

namespace VYX_API {

void CGen_ADF4001::Initialize() {
  WriteLatch(kFunctionLatchInternal);
  WriteLatch(kReferenceLatch);
  WriteLatch(kNLatch);
  m_external = false;
}

void CGen_ADF4001::EnableExternalReference() {
  m_external = true;
  WriteLatch(kFunctionLatchExternal);
}

void CGen_ADF4001::DisableExternalReference() {
  m_external = false;
  WriteLatch(kFunctionLatchInternal);
}

void CGen_ADF4001::WriteLatch(unsigned latchWord) {
  SmallChipMap::Spi(*m_rf, SmallChipMap::kClockGeneratorSelect, latchWord);
}

unsigned CGen_ADF4001::ReadLatch(unsigned latchWord) {
  // Internal and external function latches have different low bytes, 0x96 and 0x92.
  return SmallChipMap::Shadow(*m_rf, SmallChipMap::kClockGeneratorSelect, latchWord & 0xFFu);
}

}  // namespace VYX_API
