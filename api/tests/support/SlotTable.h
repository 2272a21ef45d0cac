#pragma once
// Test helper: checks a table of (interface slot, name, actual slot) against
// the class's slot count and order. Used by the slot-order tests of every
// interface shared between the libraries.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>

#include "api/tests/support/VtableSlot.h"

namespace VYX_API::test {

struct SlotCase {
  int slot;
  const char* name;
  std::ptrdiff_t actual;
};

// slotCount includes the destructor at slot 0; cases list slots 1.. in order.
inline void ExpectSlots(std::span<const SlotCase> cases, int slotCount) {
  ASSERT_EQ(static_cast<int>(cases.size()), slotCount - 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].slot, static_cast<int>(i) + 1) << "table order at " << cases[i].name;
    EXPECT_EQ(cases[i].actual, cases[i].slot) << cases[i].name;
  }
}

}  // namespace VYX_API::test
