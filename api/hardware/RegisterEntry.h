#pragma once
// One register of a register read: the caller fills the address, the read
// fills the value (the 16-bit register zero-extended).

#include <cstdint>

namespace VYX_API {

struct RegisterEntry {
  std::uint32_t address;
  std::uint32_t value;
};

}  // namespace VYX_API
