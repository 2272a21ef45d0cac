/*
 * Converts unsigned integers to and from byte sequences by shifting, so the result does not depend
 * on the host's byte order and the address needs no alignment.
 */
#pragma once
// Little-endian stores of the instrument's binary formats (frame footers, flash images).
#include <cstdint>

namespace VYX_API {

class LittleEndian {
 public:
  static void Put16(std::uint8_t* at, std::uint16_t v) { Put(at, v, 2); }
  static void Put32(std::uint8_t* at, std::uint32_t v) { Put(at, v, 4); }
  static void Put64(std::uint8_t* at, std::uint64_t v) { Put(at, v, 8); }
  static std::uint32_t Get32(const std::uint8_t* at) { return static_cast<std::uint32_t>(Get(at, 4)); }
  static std::uint64_t Get64(const std::uint8_t* at) { return Get(at, 8); }
  static std::uint64_t Get(const std::uint8_t* at, int bytes) {
    std::uint64_t v = 0;
    // Starts at the highest address so that at[0] ends in the low bits: bytes 34 12 give 0x12,
    // then 0x1234.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
    return v;
  }

 private:
  static void Put(std::uint8_t* at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

}  // namespace VYX_API
