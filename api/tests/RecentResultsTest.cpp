// The recent-results store of the tuning searches: exact-input look-up and
// the oldest entry giving way.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/hardware/RecentResults.h"

namespace {

using Store = VYX_API::RecentResults<2, int, 3>;

TEST(RecentResults, FindsOnlyTheExactInputs) {
  Store store;
  EXPECT_EQ(store.Find({1.5e9, 1.0e9}), nullptr);
  store.Store({1.5e9, 1.0e9}, 7);
  const int* found = store.Find({1.5e9, 1.0e9});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, 7);
  // One ulp away, the other input, or the inputs swapped: another computation.
  EXPECT_EQ(store.Find({std::nextafter(1.5e9, 2e9), 1.0e9}), nullptr);
  EXPECT_EQ(store.Find({1.5e9, 1.1e9}), nullptr);
  EXPECT_EQ(store.Find({1.0e9, 1.5e9}), nullptr);
}

TEST(RecentResults, SignedZeroesDifferAndNaNFindsItsEntry) {
  Store store;
  store.Store({0.0, 1.0}, 1);
  EXPECT_EQ(store.Find({-0.0, 1.0}), nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  store.Store({nan, 1.0}, 2);
  ASSERT_NE(store.Find({nan, 1.0}), nullptr);
  EXPECT_EQ(*store.Find({nan, 1.0}), 2);
}

TEST(RecentResults, OldestGivesWayAndClearForgetsAll) {
  Store store;
  for (int i = 0; i < 4; ++i) store.Store({static_cast<double>(i), 0.0}, i * 10);
  EXPECT_EQ(store.Find({0.0, 0.0}), nullptr);
  for (int i = 1; i < 4; ++i) {
    const int* found = store.Find({static_cast<double>(i), 0.0});
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i * 10);
  }
  store.Clear();
  EXPECT_EQ(store.Find({3.0, 0.0}), nullptr);
}

}  // namespace
