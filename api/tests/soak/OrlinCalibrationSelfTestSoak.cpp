// The Orlin calibration self test's two repeatability tests on the emulated Orlin
// instrument: a hundred gain normalisation measurements and a hundred IF normalisations,
// each written as a hundred rows of text to the engineering folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "api/tests/OrlinSelfTestRig.h"
#include "devices/orlin/CalibrationSelfTestOrlin.h"

namespace VYX_API::test {
namespace {

TEST(OrlinCalibrationSelfTestSoak, TheRepeatabilityTestsWriteAHundredRows) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", true);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  ASSERT_EQ(rig.Run(12), noError);
  ASSERT_EQ(rig.Run(14), noError);
  VYXOrlin_API::IFChanRespNormCalSetup setup;
  rig.engine->Constants().GetIFChanRespNormCalibConstant().GetCalSetup(&setup);
  char name[128];
  std::snprintf(name, sizeof name, VYXOrlin_API::kSelfTestIFLowRepeatFile, setup.Averages);
  const std::string rows = SelfTestFileText(name);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), VYXOrlin_API::kSelfTestRepetitions);
  VYXOrlin_API::GainNormCalSetup gainSetup;
  rig.engine->Constants().GetRFPathGainNormCalibConstant().GetCalSetup(&gainSetup);
  std::snprintf(name, sizeof name, VYXOrlin_API::kSelfTestGainNormSamplesFile, gainSetup.CaptureLength,
                gainSetup.Averages);
  const std::string samples = SelfTestFileText(name);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), '\n'), VYXOrlin_API::kSelfTestRepetitions);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
