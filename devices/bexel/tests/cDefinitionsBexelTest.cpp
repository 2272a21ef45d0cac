// The Bexel/Cazmir series constants, and the base values they replace.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/bexel/hw/cDefinitionsBexel.h"
#include "devices/common/cDefinitions.h"

namespace {

TEST(BexelDefinitions, SeriesConstants) {
  // Holding the derived object through a base pointer makes each field check read the base's own
  // member, so the series must have written its values there rather than declared a second member
  // of the same name. The model name must likewise come through a virtual call, since the base
  // class answers "Not Set".
  const std::unique_ptr<VYX_API::cDefinitions> definitions = std::make_unique<VYXBexel_API::cDefinitionsBexel>();
  EXPECT_EQ(definitions->overTemperatureThreshold, 70.0);
  EXPECT_EQ(definitions->minFPGAVersion, 0.0);
  EXPECT_EQ(definitions->minFX3Version, 0.0);
  EXPECT_EQ(definitions->maxIFPowerTriggerLevel, 33554431);
  EXPECT_EQ(definitions->lockQueryMode, 1) << "lock queries go to the product object";
  EXPECT_EQ(std::string(definitions->GetDefaultModelName()), "VYXB01A");
}

TEST(BexelDefinitions, BaseValues) {
  const VYX_API::cDefinitions base;
  EXPECT_EQ(base.overTemperatureThreshold, 0.0);
  EXPECT_EQ(base.minFPGAVersion, 0.0);
  EXPECT_EQ(base.minFX3Version, 0.0);
  EXPECT_EQ(base.maxIFPowerTriggerLevel, 0);
  EXPECT_EQ(base.lockQueryMode, 3);
  EXPECT_EQ(std::string(VYX_API::cDefinitions().GetDefaultModelName()), "Not Set");
}

}  // namespace
