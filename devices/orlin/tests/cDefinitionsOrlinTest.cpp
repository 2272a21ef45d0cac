// The Orlin series constants as the register layer and the connect read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/common/cDefinitions.h"
#include "devices/orlin/cDefinitionsOrlin.h"

namespace {

// EXPECT_EQ compares these doubles exactly. 1.7 has no exact binary form, so a constant kept as a
// float would not match. The trigger level limit 0x1FFFFFF is 33554431, the largest value of 25
// bits.
TEST(OrlinDefinitions, SeriesConstants) {
  const std::unique_ptr<VYX_API::cDefinitions> definitions = std::make_unique<VYXOrlin_API::cDefinitionsOrlin>();
  EXPECT_EQ(definitions->overTemperatureThreshold, 70.0);
  EXPECT_EQ(definitions->minFPGAVersion, 1.0);
  EXPECT_EQ(definitions->minFX3Version, 1.7);
  EXPECT_EQ(definitions->maxIFPowerTriggerLevel, 0x1FFFFFF);
  EXPECT_EQ(definitions->lockQueryMode, 0) << "lock queries read the lock register, not the product";
  EXPECT_EQ(std::string(definitions->GetDefaultModelName()), "VYXO01");
}

}  // namespace
