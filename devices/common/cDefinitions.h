#pragma once
// The series constants that the shared register layer and the device manager
// read: over-temperature threshold, the oldest FPGA and FX3 firmware the series
// runs with, IF power trigger clamp, lock-query mode and default model name. The series class (cDefinitionsBexel, cDefinitionsOrlin)
// fills the members after the base constructor.

#include <cstdint>

namespace VYX_API {

class cDefinitions {
 public:
  static constexpr std::int32_t kDefaultLockQueryMode = 3;

  cDefinitions();
  /* 0 */ virtual ~cDefinitions();
  // Static text: "Not Set" in the base.
  /* 1 */ virtual const char* GetDefaultModelName();

  double overTemperatureThreshold;   // degrees Celsius
  // Oldest firmware the connect accepts, written as a decimal "major.minor"
  // (1.7: major 1, minor 7); 0.0 accepts every version.
  double minFPGAVersion;
  double minFX3Version;
  std::int32_t maxIFPowerTriggerLevel;
  std::int32_t lockQueryMode;        // 1: lock queries go to the series product object
};

}  // namespace VYX_API
