#include "api/tests/support/BexelTestRegisterMap.h"

#include <cstddef>
#include <cstdint>

namespace VYX_API::test {

namespace {

// Writes the descriptor {lsb, width, flag 0} at position.
void SetField(std::int32_t* words, int position, std::int32_t lsb, std::int32_t width) {
  words[position] = lsb;
  words[position + 1] = width;
  words[position + 2] = 0;
}

}  // namespace

BexelTestRegisterMap::BexelTestRegisterMap() {
  m_words[0] = 0x8000;
  m_words[1] = 0x4000;
  const std::int32_t registers[] = {
      0,      1,      2,      4,      5,      6,      7,      0x10,   0x11,   0,      0,      0x12,   0x14,   0x15,
      0x16,   0x17,   0x18,   0x19,   0x1B,   0x20,   0x21,   0x22,   0x23,   0,      0x24,   0x25,   0x26,   0x27,
      0x28,   0x29,   0,      0x30,   0,      0x31,   0,      0x32,   0x33,   0x34,   0x35,   0x36,   0x37,   0x38,
      0x39,   0x3A,   0x3B,   0x40,   0x41,   0x42,   0x43,   0x44,   0x47,   0x4A,   0x4B,   0x4C,   0x4D,   0x4E,
      0x4F,   0x50,   0x51,   0x52,   0x53,   0x54,   0x55,   0x60,   0x61,   0x62,   0x70,   0x71,   0x72,   0x73,
      0x74,   0x2800, 0x2800, 0x2D00, 0x2800, 0x2802, 0x2804, 0x2806, 0x2808, 0x280A, 0x2810, 0x280C, 0x2820, 0x2822,
      0x2824, 0x2826, 0x2828, 0x282A, 0x282C, 0x10E2, 0x10E3, 0x2900, 0x2A00, 0x2B00, 0x2D00};
  static_assert(sizeof registers / sizeof registers[0] == 95, "words 2 to 96");
  for (std::size_t i = 0; i < 95; ++i) m_words[2 + i] = registers[i];
  std::int32_t* words = m_words.data();
  // Trigger control 0x40: trigger mode bit 6, IF-power computation bit 5,
  // transition bits 3-4, source bit 2.
  SetField(words, 585, 6, 1);
  SetField(words, 588, 5, 1);
  SetField(words, 591, 3, 2);
  SetField(words, 594, 2, 1);
  // Capture control 0x41: time-stamp latch bit 15, frame-id latch bit 14.
  SetField(words, 603, 15, 1);
  SetField(words, 606, 14, 1);
  // Frame descriptor 0x43, all 16 bits.
  SetField(words, 612, 0, 16);
}

}  // namespace VYX_API::test
