// The slot helper itself, on a class whose table is known: the destructor
// takes slot 0 and the functions follow in declaration order.

#include <gtest/gtest.h>

#include "api/tests/support/VtableSlot.h"

namespace {

using VYX_API::test::VtableSlot;

class Known {
 public:
  virtual ~Known() = default;
  virtual int First() { return 1; }
  virtual int Second(int) { return 2; }
  virtual int Second(double) { return 3; }
  int NotVirtual() { return 4; }
};

class Derived : public Known {
 public:
  int Second(int) override { return 5; }
  virtual int Third() { return 6; }
};

TEST(VtableSlot, CountsLikeTheInterfaceTables) {
  EXPECT_EQ(VtableSlot(&Known::First), 1);
  EXPECT_EQ(VtableSlot(static_cast<int (Known::*)(int)>(&Known::Second)), 2);
  EXPECT_EQ(VtableSlot(static_cast<int (Known::*)(double)>(&Known::Second)), 3);
  EXPECT_EQ(VtableSlot(static_cast<int (Derived::*)(int)>(&Derived::Second)), 2);  // an override keeps its slot
  EXPECT_EQ(VtableSlot(&Derived::Third), 4);                                         // new functions follow
  EXPECT_EQ(VtableSlot(&Known::NotVirtual), -1);
}

}  // namespace
