/*
 * Computes a 16-bit checksum one byte at a time, using a 256-entry table built at compile time.
 */
#include "api/usb/BlockCrc16.h"

#include <array>

namespace VYX_API {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // Eight shifts fold one byte into its remainder: i = 1 goes 0xA001, 0xF001, 0xD801 and so on
    // to 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

// Zero length returns 0 without reading data.
std::uint16_t BlockCrc16::Compute(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFFu]);
  }
  return crc;
}

}  // namespace VYX_API
