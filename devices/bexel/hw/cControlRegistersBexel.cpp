/*
 * Fills the fixed-position word array that readers of the register map index directly. The
 * constructor does all the work in one pass: two alias words, then the register numbers as one
 * block, then the descriptors and values from a list of runs. Position carries the meaning, so a
 * value moved by one word makes readers pick up a neighbour's register or field.
 */
#include "devices/bexel/hw/cControlRegistersBexel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VYXBexel_API {

// Readers reach this table through the exported constructor and a fixed
// allocation size; a change of layout is a change of the contract.
// 4,016 bytes of fields behind the virtual table pointer.
static_assert(sizeof(cControlRegistersBexel) == (sizeof(void*) == 8 ? 4024 : 4020), "the register map's contract size");

namespace {

// A run of consecutive words of the descriptor and value area.
struct Run {
  // Index into m_words of the first value; the rest follow without gaps, so five values from 145
  // fill words 145 to 149.
  int first;
  std::vector<std::int32_t> values;
};

}  // namespace

cControlRegistersBexel::cControlRegistersBexel() {
  m_words[kSetAliasWord] = 0x8000;
  m_words[kClearAliasWord] = 0x4000;
  // Readers find a register by its place in this list and not by its number, so entries must not
  // be sorted, merged or dropped even where they repeat: 0x2800 stands at words 73, 74 and 76.
  const std::int32_t registers[] = {
      0,      1,      2,      4,      5,      6,      7,      0x10,   0x11,   0,      0,      0x12,   0x14,   0x15,
      0x16,   0x17,   0x18,   0x19,   0x1B,   0x20,   0x21,   0x22,   0x23,   0,      0x24,   0x25,   0x26,   0x27,
      0x28,   0x29,   0,      0x30,   0,      0x31,   0,      0x32,   0x33,   0x34,   0x35,   0x36,   0x37,   0x38,
      0x39,   0x3A,   0x3B,   0x40,   0x41,   0x42,   0x43,   0x44,   0x47,   0x4A,   0x4B,   0x4C,   0x4D,   0x4E,
      0x4F,   0x50,   0x51,   0x52,   0x53,   0x54,   0x55,   0x60,   0x61,   0x62,   0x70,   0x71,   0x72,   0x73,
      0x74,   0x2800, 0x2800, 0x2D00, 0x2800, 0x2802, 0x2804, 0x2806, 0x2808, 0x280A, 0x2810, 0x280C, 0x2820, 0x2822,
      0x2824, 0x2826, 0x2828, 0x282A, 0x282C, 0x10E2, 0x10E3, 0x2900, 0x2A00, 0x2B00, 0x2D00};
  // The loop below has a fixed bound, so a list of another length has to stop the build here.
  static_assert(sizeof registers / sizeof registers[0] == 95, "words 2 to 96");
  // Entry 28 holds 0x28 and becomes word 30, which the header names kMfcInterfaceControl.
  for (std::size_t i = 0; i < 95; ++i) m_words[kFirstRegisterWord + i] = registers[i];
  // The descriptor and value area, words 97 to 1003; words not listed stay 0.
  const Run area[] = {
      {97, {0, 0x10, 0, 0, 4, 0, 8, 1, 0, 9, 1, 0, 0xA, 1, 0, 0xC, 2, 0, 0xF, 1, 0, 8, 8, 0}},
      {121, {0, 8, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 9, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {145, {4, 4, 0, 0, 4}},
      {161, {1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 0xB, 1, 0, 0xA, 1, 0, 7}},
      {185, {1, 0, 6, 1, 0, 5, 1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 7}},
      {209, {1, 0, 6, 1, 0, 5, 1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 0}},
      {233, {1, 0, 0xC, 1, 0, 0xB, 1, 0, 0, 0, 0, 0, 0, 0, 0xA, 1, 0, 9, 1, 0, 8, 1, 0, 0xE}},
      {257, {1, 0, 0xD, 1, 0, 6, 1, 0, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 4, 1, 0, 3}},
      {281, {1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 8, 0, 0}},
      {305, {0, 0, 0xF, 1, 0, 0xE, 1, 0, 0xD, 1, 0, 0xC, 1, 0, 8, 3, 0, 0, 8, 0, 0x8000, 0x1280, 7, 1}},
      {329, {0, 6, 1, 0, 5, 1, 0, 0, 0, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 0}},
      {353, {0, 0, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1}},
      {402, {5, 1, 1, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 4, 1, 0, 3, 1, 0}},
      {426, {2, 1, 0, 1, 1, 0, 0, 1, 0, 5, 1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0}},
      {450, {0, 1, 0, 0xB, 1, 0, 0xA, 1, 0, 8, 2, 0, 7, 1, 0, 6, 1, 0, 5, 1, 0, 4, 1, 0}},
      {474, {3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 0xF, 1, 0, 0xE, 1, 0, 0xE, 1, 0, 0xD, 1, 0}},
      {498, {0xC, 1, 0, 0xB, 1, 0, 0xA, 1, 0, 9, 1, 0, 8, 1, 0, 8, 5, 0, 7, 1, 0, 6, 1, 0}},
      {522, {5, 1, 0, 4, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0, 9, 1, 0, 8, 1, 0}},
      {546, {7, 1, 0, 6, 1, 0, 4, 1, 0, 5, 1, 0, 3, 1, 0, 2, 1, 0, 1, 1, 0, 0, 1, 0}},
      {570, {0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 7, 1, 0, 6, 1, 0, 5, 1, 0, 3, 2, 0}},
      // 603, 606, 609: the capture-control register's time-stamp latch (bit
      // 15), frame-id latch (14) and incrementing test data (13).
      {594, {2, 1, 0, 1, 1, 0, 0, 1, 0, 0xF, 1, 0, 0xE, 1, 0, 0xD, 1, 0, 0, 0x10, 0, 0, 8, 0}},
      {618, {0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0, 4, 1, 0, 5, 1, 0, 8, 1, 0, 9, 1, 0}},
      {642, {0xA, 1, 0, 0xB, 1, 0, 1, 2, 0, 0x3000}},
      {791, {0x10, 0, 0xA526, 0, 4, 0, 8, 1, 0, 9, 1, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 1, 0, 1, 1, 0}},
      {815, {2, 1, 0, 3, 1, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0, 4, 1, 0, 5, 1, 0}},
      {839, {6, 1, 0, 7, 1, 0, 5, 3, 0, 8, 1, 0, 7, 5, 0x1FB, 0, 0x1F}},
      {870, {1, 1, 1, 1, 1, 2, 1, 0, 3, 1, 0, 2, 1, 0, 0xF, 7, 4, 2, 0, 3, 1, 0, 1, 2}},
      {894, {1, 6, 2, 0, 1, 2, 8, 2, 0, 1, 2, 0xA, 3, 0, 1, 2, 4, 6, 7, 0, 0x15, 0x26, 0x4A, 8}},
      {918, {3, 0, 0xB, 2, 0, 0xD, 2, 0, 8, 7, 0, 4, 1, 2, 2, 1, 2, 1, 0x54, 0x49, 0x22, 0, 5, 0}},
      {942, {3, 0xC, 0x30, 0xC0, 0x8000, 0, 0x10, 0, 0, 0xA, 0, 3, 0xC, 0x60, 0x180, 0x600, 0x1800, 0x3000, 0xC000, 0x10, 3, 0xC, 0x30, 0xC0}},
      {966, {0x300, 0xC00, 0x3000, 0xC000, 0xA, 6, 0, 3, 0xC, 0x30, 8, 3, 0, 1, 2, 4, 0, 6, 0, 3, 0xC, 0x30, 6, 9}},
      {990, {0, 0xF, 0x30, 0x1C0, 0, 6, 0, 3, 0xC, 0x10, 8, 1, 0, 0}},
  };
  // Runs are cut by storage and not by field, so a descriptor may cross from one to the next: the
  // run at 305 ends with 7, 1 in words 327 and 328, and the flag of that field is the first value
  // of the run at 329.
  for (const Run& run : area) {
    std::size_t position = static_cast<std::size_t>(run.first);
    // Nothing checks the index, so a run has to end by word 1003, as the last one does with 14
    // values from 990. An extra value inside a full run shifts those after it, and an adjoining
    // next run overwrites the surplus.
    for (std::int32_t value : run.values) m_words[position++] = value;
  }
  // Word 1000 is a 16-bit value in the low half of its word.
  m_words[1000] &= 0xFFFF;
}

}  // namespace VYXBexel_API
