#pragma once
// What the controller's command sources share: the conversion of command
// words to their little-endian bytes and back, and the sizes of the
// calibration-configuration blocks and flash pages.
#include <bit>
#include <cstdint>
#include <cstring>

#include "api/manager/ReturnStatus.h"

namespace VYX_API::usbwords {

inline constexpr std::int32_t kBlockCount = 20;
inline constexpr std::int32_t kPageBytes = 256;
inline constexpr std::int32_t kPageWords = 128;
inline constexpr std::uint32_t kMaxBlockBytes = 10000000;

inline constexpr ReturnStatus kCrcError = 3005;
inline constexpr ReturnStatus kFlashModeFailed = 3006;
inline constexpr ReturnStatus kRunModeFailed = 3007;
inline constexpr ReturnStatus kEraseFailed = 3305;
inline constexpr ReturnStatus kFlashWriteFailure = 3418;
inline constexpr ReturnStatus kFlashReadFailure = 3419;

// 16-bit words to their little-endian bytes and back (count words).
inline void WordsToBytes(const std::uint16_t* words, std::int32_t count, std::uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, words, static_cast<std::size_t>(count) * 2);
  } else {
    for (std::int32_t i = 0; i < count; ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFFu);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
  }
}

inline void BytesToWords(const std::uint8_t* bytes, std::int32_t count, std::uint16_t* words) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words, bytes, static_cast<std::size_t>(count) * 2);
  } else {
    for (std::int32_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
}

}  // namespace VYX_API::usbwords
