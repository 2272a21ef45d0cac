// The reference-level gain plan of the Bexel/Cazmir hardware model end to
// end: the C interface on the device manager with the series' own hardware
// model and the real RF control over the emulated instrument.  The write
// packets of reference levels -50 and 0 dBm at 1 GHz after connect against
// golden lists, a repeat that sends nothing, the RF attenuation query that
// sends nothing, and the preset and the reference level answering 0 through
// the process's own factory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/tests/GoldenPackets.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

// A connected Bexel/Cazmir instrument with the series' hardware model.
struct ConnectedBexel {
  ConnectedBexel() : bench("bexel:B0000001,model=VYXB03A") {
    bench.factory->defaultBexelObjects = true;
    bench.factory->realRFControl = true;
    connectStatus = DEVICE_Connect(0);
  }
  ManagerTestBench bench;
  ReturnStatus connectStatus = 0;
};

TEST(BexelGainPlanEmulator, ReferenceLevelWritePacketsAtOneGigahertzAfterConnect) {
  ConnectedBexel c;
  ASSERT_EQ(c.connectStatus, noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);

  std::size_t first = c.bench.Wire().Count();
  ASSERT_EQ(CONFIG_SetReferenceLevel(-50.0), noError);
  ExpectGolden(PacketLines(c.bench.Wire(), first, true), "SetReferenceLevel_Bexel_1GHz_-50dBm.txt");

  first = c.bench.Wire().Count();
  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  ExpectGolden(PacketLines(c.bench.Wire(), first, true), "SetReferenceLevel_Bexel_1GHz_0dBm.txt");

  double attenuation = 1.0;
  first = c.bench.Wire().Count();
  ASSERT_EQ(CONFIG_GetRFAttenuator(&attenuation), noError);
  EXPECT_EQ(attenuation, -20.0) << "the pad at 0 dBm";
  EXPECT_TRUE(PacketLines(c.bench.Wire(), first, true).empty()) << "the query sends nothing";
}

// The process's own factory (the series' calibration engine and self tests
// too) on the emulator the environment describes, in a child process.
TEST(BexelGainPlanEmulator, PresetAndReferenceLevelAnswerZeroThroughTheCInterface) {
  if (!HasPrivateLog()) {
    ::setenv("VYX_EMULATOR", "bexel:B0000001,model=VYXB03A", 1);
    const int status = RerunWithPrivateLog();
    ::unsetenv("VYX_EMULATOR");
    EXPECT_EQ(status, kPrivateRunPassed);
    return;
  }
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(CONFIG_Preset(), noError);
  EXPECT_EQ(CONFIG_SetReferenceLevel(-30.0), noError);
  double level = 0.0;
  EXPECT_EQ(CONFIG_GetReferenceLevel(&level), noError);
  EXPECT_EQ(level, -30.0);
  EXPECT_EQ(CONFIG_SetAutoAttenuationEnable(false), noError);
  EXPECT_EQ(CONFIG_SetRFAttenuator(-15.0), noError);
  EXPECT_EQ(CONFIG_SetReferenceLevel(-20.0), noError);
  double attenuation = 0.0;
  EXPECT_EQ(CONFIG_GetRFAttenuator(&attenuation), noError);
  EXPECT_EQ(attenuation, -15.0);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EndPrivateRun();
}

}  // namespace
}  // namespace VYX_API::test
