#pragma once
// The series register map: one flat table of 1,004 signed 32-bit words read by
// position. Words 0 and 1 are the set and clear aliases, words 2 to 96 register
// numbers, and from word 97 on field descriptors of three words
// {lsb, width, flag} interleaved with a few single value words. The positions
// are a contract between every reader and every series' table; the base sets
// every word to 0 so that a position a series does not use reads 0.

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/hardware/FieldDescriptor.h"

namespace VYX_API {

class cControlRegisters {
 public:
  static constexpr int kWordCount = 1004;
  static constexpr int kSetAliasWord = 0;
  static constexpr int kClearAliasWord = 1;
  static constexpr int kFirstRegisterWord = 2;
  static constexpr int kLastRegisterWord = 96;
  static constexpr int kFirstFieldWord = 97;

  cControlRegisters();
  /* 0 */ virtual ~cControlRegisters();

  // The word at a position; positions outside the table read 0.
  // Inline: RF control reads a position or two for every named write.
  std::int32_t Word(int position) const {
    if (position < 0 || position >= kWordCount) return 0;
    return m_words[static_cast<std::size_t>(position)];
  }

  // The three words at a descriptor position as a field descriptor; a position
  // whose descriptor would leave the table reads as an absent field (width 0).
  FieldDescriptor Field(int position) const {
    if (position < 0 || position > kWordCount - 3) return FieldDescriptor{0, 0, 0};
    const auto p = static_cast<std::size_t>(position);
    return FieldDescriptor{m_words[p], m_words[p + 1], m_words[p + 2]};
  }

  // (1 << width) - 1 shifted to lsb: the mask of the descriptor at a position.
  std::uint32_t BitFieldMask(int position) const { return Field(position).Mask(); }

 protected:
  std::array<std::int32_t, kWordCount> m_words;
};

}  // namespace VYX_API
