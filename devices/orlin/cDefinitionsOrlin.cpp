#include "devices/orlin/cDefinitionsOrlin.h"

namespace VYXOrlin_API {

static_assert(sizeof(cDefinitionsOrlin) == 40, "the series constants are 40 bytes");

cDefinitionsOrlin::cDefinitionsOrlin() {
  overTemperatureThreshold = 70.0;
  minFPGAVersion = 1.0;
  minFX3Version = 1.7;
  maxIFPowerTriggerLevel = 0x1FFFFFF;
  lockQueryMode = 0;
}

const char* cDefinitionsOrlin::GetDefaultModelName() { return "VYXO01"; }

}  // namespace VYXOrlin_API
