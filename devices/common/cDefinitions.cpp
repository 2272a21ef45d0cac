/*
 * Sets neutral series constants: zero limits, and lock-query mode 3, which keeps lock queries away
 * from the series product object unless a series class stores 1.
 */
#include "devices/common/cDefinitions.h"

namespace VYX_API {

cDefinitions::cDefinitions()
    : overTemperatureThreshold(0.0),
      minFPGAVersion(0.0),
      minFX3Version(0.0),
      maxIFPowerTriggerLevel(0),
      lockQueryMode(kDefaultLockQueryMode) {}

cDefinitions::~cDefinitions() = default;

const char* cDefinitions::GetDefaultModelName() { return "Not Set"; }

}  // namespace VYX_API
