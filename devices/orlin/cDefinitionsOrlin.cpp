#include "devices/orlin/cDefinitionsOrlin.h"

namespace VYXOrlin_API {

// 32 bytes of constants behind the virtual table pointer.
static_assert(sizeof(cDefinitionsOrlin) == (sizeof(void*) == 8 ? 40 : 36), "the series constants' contract size");

cDefinitionsOrlin::cDefinitionsOrlin() {
  overTemperatureThreshold = 70.0;
  minFPGAVersion = 1.0;
  minFX3Version = 1.7;
  maxIFPowerTriggerLevel = 0x1FFFFFF;
  lockQueryMode = 0;
}

const char* cDefinitionsOrlin::GetDefaultModelName() { return "VYXO01"; }

}  // namespace VYXOrlin_API
