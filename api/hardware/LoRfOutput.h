#pragma once
// LO1 RF output selection: stored by the device library in the LO1 and LO1-PLL
// drivers and read back unchanged. 0 for bands up to 2.18 GHz, 1 above.

#include <cstdint>

namespace VYX_API {

enum LoRfOutput : std::int32_t {
  LoRfOutput_0 = 0,
  LoRfOutput_1 = 1,
};

}  // namespace VYX_API
