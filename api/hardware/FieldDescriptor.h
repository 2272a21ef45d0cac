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

  // (1 << width) - 1 with width taken modulo 32: the largest value of the field (0 for width 0).
  constexpr std::uint32_t AllOnes() const {
    const unsigned w = static_cast<unsigned>(width) % 32u;
    return w == 0u ? 0u : (1u << w) - 1u;
  }
  // AllOnes() << lsb with lsb taken modulo 32.
  constexpr std::uint32_t Mask() const { return AllOnes() << (static_cast<unsigned>(lsb) % 32u); }
};
static_assert(sizeof(FieldDescriptor) == 12, "a field descriptor is three 32-bit words of the map");

}  // namespace VYX_API
