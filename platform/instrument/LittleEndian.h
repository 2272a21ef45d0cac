#pragma once
// Little-endian stores of the instrument's binary formats (frame footers, flash images).
#include <cstdint>

namespace VYX_API {

class LittleEndian {
 public:
  static void Put16(std::uint8_t* at, std::uint16_t v) { Put(at, v, 2); }
  static void Put32(std::uint8_t* at, std::uint32_t v) { Put(at, v, 4); }
  static void Put64(std::uint8_t* at, std::uint64_t v) { Put(at, v, 8); }

 private:
  static void Put(std::uint8_t* at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

}  // namespace VYX_API
