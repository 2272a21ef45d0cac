#pragma once
// A named bit field of an FPGA register as the series register map stores it:
// three 32-bit words {least significant bit, width, reserved}. A width of 0
// marks a field the family does not have (mask 0: reads 0, writes change nothing).

#include <cstdint>

namespace VYX_API {

struct FieldDescriptor {
  std::int32_t lsb;
  std::int32_t width;
  std::int32_t reserved;

  // ((1 << width) - 1) << lsb with width and lsb taken modulo 32; width 0 gives 0.
  constexpr std::uint32_t Mask() const {
    const unsigned w = static_cast<unsigned>(width) % 32u;
    const unsigned s = static_cast<unsigned>(lsb) % 32u;
    return w == 0u ? 0u : ((1u << w) - 1u) << s;
  }
};
static_assert(sizeof(FieldDescriptor) == 12, "a field descriptor is three 32-bit words of the map");

}  // namespace VYX_API
