#include "devices/bexel/hw/cDefinitionsBexel.h"

namespace VYXBexel_API {

static_assert(sizeof(cDefinitionsBexel) == 40, "the series constants are 40 bytes");

cDefinitionsBexel::cDefinitionsBexel() {
  overTemperatureThreshold = 70.0;
  minFPGAVersion = 0.0;
  minFX3Version = 0.0;
  maxIFPowerTriggerLevel = 33554431;  // 2^25 - 1
  lockQueryMode = 1;
}

const char* cDefinitionsBexel::GetDefaultModelName() { return "VYXB01A"; }

}  // namespace VYXBexel_API
