#pragma once
// Test helper: the position of a virtual member function in its class's table
// of virtual functions, counted the way the interface tables count it (the
// destructor is slot 0 and takes one position).
//
// On the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its entry in the table (8 bytes per entry on a 64-bit
// target) and the virtual destructor takes two entries (complete and deleting),
// so entry e of a function declared after the destructor is interface slot e - 1.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VYX_API::test {

template <class Pmf>
std::ptrdiff_t VtableSlot(Pmf pmf) {
  static_assert(sizeof(Pmf) == 2 * sizeof(std::uintptr_t), "Itanium member-function pointer expected");
  std::uintptr_t raw = 0;
  std::memcpy(&raw, &pmf, sizeof raw);
  if ((raw & 1u) == 0u) return -1;  // not a virtual function
  const std::ptrdiff_t entry = static_cast<std::ptrdiff_t>((raw - 1u) / sizeof(void*));
  return entry - 1;  // the destructor's second entry
}

}  // namespace VYX_API::test
