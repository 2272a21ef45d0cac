#include "devices/bexel/hw/cDefinitionsBexel.h"

namespace VYXBexel_API {

// 32 bytes of constants behind the virtual table pointer.
static_assert(sizeof(cDefinitionsBexel) == (sizeof(void*) == 8 ? 40 : 36), "the series constants' contract size");

cDefinitionsBexel::cDefinitionsBexel() {
  overTemperatureThreshold = 70.0;
  minFPGAVersion = 0.0;
  minFX3Version = 0.0;
  maxIFPowerTriggerLevel = 33554431;  // 2^25 - 1
  lockQueryMode = 1;
}

const char* cDefinitionsBexel::GetDefaultModelName() { return "VYXB01A"; }

}  // namespace VYXBexel_API
