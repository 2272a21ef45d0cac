// Cached settings: unknown and pending when new, and the changed flag.

#include <gtest/gtest.h>

#include <limits>

#include "api/manager/CachedValue.h"

namespace {

using VYX_API::CachedValue;

// Checks that a CachedValue starts at the lowest value of its type with the changed flag up, and
// that ClearChanged and SetChanged lower and raise that flag.
TEST(CachedValue, NewValueIsLowestAndChanged) {
  CachedValue<double> cf;
  // This is the most negative finite double, not the smallest positive one.
  EXPECT_EQ(cf.value, -1.7976931348623157e308);
  EXPECT_TRUE(cf.IsChanged());
  CachedValue<std::int32_t> n;
  EXPECT_EQ(n.value, std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(n.IsChanged());
}

TEST(CachedValue, ChangedFlagFollowsSetAndClear) {
  CachedValue<double> level;
  level.ClearChanged();
  EXPECT_FALSE(level.IsChanged());
  level.value = -10.0;
  level.SetChanged();
  EXPECT_TRUE(level.IsChanged());
}

}  // namespace
