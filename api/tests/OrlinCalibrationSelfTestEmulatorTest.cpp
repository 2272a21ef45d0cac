// The Orlin calibration self test end to end: the device manager on the emulated Orlin
// instrument holding the nominal calibration set, with the real RF control, the real IQ
// block consumer and the default Orlin objects; the tests reached through the engine's
// slot 213.  The destructive tests run here only, against the emulator: the erase of
// every block with a refused one, the product texts with an instrument that cuts one,
// the IF channel response read back with another point count, the reference-level
// settings file, the reference-oscillator search against the emulator's tuning voltage
// on the manual clock, and each of the other tests once (the two repeatability tests
// in a soak test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/OrlinSelfTestRig.h"
#include "devices/common/CalibrationBase.h"
#include "devices/orlin/CalibrationSelfTestOrlin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/calibration/CalibConstantBase.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

constexpr std::uint16_t kEraseBlockCommand = 20;

TEST(OrlinCalibrationSelfTest, NumbersOutsideTheTestsSendNothing) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  const std::size_t before = rig.bench.Wire().Count();
  EXPECT_EQ(rig.Run(0), noError);
  EXPECT_EQ(rig.Run(19), noError);
  EXPECT_EQ(rig.Run(-3), noError);
  EXPECT_EQ(rig.bench.Wire().Count(), before);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibrationSelfTest, EraseGoesOnPastARefusedBlockAndAnswersItsStatus) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  for (int block = 0; block < CalibrationBlocks::BLOCK_COUNT; ++block) {
    ASSERT_TRUE(rig.Blocks().Store(block, std::vector<std::uint8_t>(300, static_cast<std::uint8_t>(block))));
  }
  // Blocks 0 to 4 erase, block 5's erase is refused.
  rig.bench.Instrument().ForceStatus(kEraseBlockCommand, 2, 0, 1, 5);
  EXPECT_EQ(rig.Run(1), 3305);
  for (int block = 0; block < CalibrationBlocks::BLOCK_COUNT; ++block) {
    EXPECT_EQ(rig.Blocks().Contents(block).empty(), block != 5) << "block " << block;
  }
  rig.bench.Instrument().ClearForcedStatus();
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibrationSelfTest, ProductTextsComeBackAndAnInstrumentThatCutsOneFails) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  EXPECT_EQ(rig.Run(2), noError);
  char texts[4][256] = {};
  ASSERT_EQ(cDataManager::Current()->GetFlashProductInfoData(texts[0], texts[1], texts[2], texts[3], 256), noError);
  EXPECT_STREQ(texts[0], "Quvenne VYXO01 Test Module") << "the first pass's texts stay";
  EXPECT_STREQ(texts[2], "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(texts[3], "1234-5678-9012");

  // The instrument keeps only ten characters of the board text (offset 512).
  rig.Blocks().SetStoreRewrite(0, [](std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > 522) bytes[522] = 0;
  });
  EXPECT_EQ(rig.Run(2), errorFailed);
  rig.Blocks().SetStoreRewrite(0, nullptr);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibrationSelfTest, IFChannelResponseWithAnotherPointCountFails) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  EXPECT_EQ(rig.Run(9), noError);
  // The instrument stores nine values per row instead of ten (word 2 of the header).
  rig.Blocks().SetStoreRewrite(6, [](std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > 8) bytes[8] = 9;
  });
  EXPECT_EQ(rig.Run(9), errorFailed);
  rig.Blocks().SetStoreRewrite(6, nullptr);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibrationSelfTest, ReferenceLevelSettingsFileHasALineBlockPerCentre) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  std::filesystem::remove(vyx::os::engineeringFilePath(VYXOrlin_API::kSelfTestRefLevelFile));
  ASSERT_EQ(rig.Run(18), noError);
  std::istringstream text(SelfTestFileText(VYXOrlin_API::kSelfTestRefLevelFile));
  const char* const centres[] = {"CF =  1.000000e+09", "CF =  2.000000e+09", "CF =  3.000000e+09",
                                 "CF =  6.000000e+09", "CF =  2.000000e+07"};
  std::string line;
  for (int c = 0; c < 5; ++c) {
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, centres[c]);
    const int numbers = c == 4 ? 2 : 6;
    for (int level = -40; level <= 30; ++level) {
      ASSERT_TRUE(std::getline(text, line)) << centres[c] << " " << level;
      std::istringstream fields(line);
      std::vector<double> values;
      double v = 0.0;
      while (fields >> v) values.push_back(v);
      ASSERT_EQ(static_cast<int>(values.size()), numbers) << line;
      EXPECT_EQ(values[0], level) << line;
    }
  }
  EXPECT_FALSE(std::getline(text, line)) << "nothing after the last block";
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibrationSelfTest, ReferenceOscillatorSearchFindsTheEmulatorsCodeOnTheManualClock) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal,extref=0", false);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  OrlinTuneVoltage& tune = rig.bench.Firmware().TuneVoltage();
  tune.SetEnabled(true);
  tune.SetLine(0.0025, 641.0, 1.6);
  tune.SetSettleMs(500);
  unsigned code = 0;
  ASSERT_EQ(rig.engine->CalLFPathGainOrlin_Run(&code, 0.0, 0.0), noError);
  EXPECT_EQ(code, 641u);
  EXPECT_EQ(rig.bench.Firmware().RefOscillator().DacCode(), 641u);
  EXPECT_GE(rig.waitedMs, 5000u + 2 * 1000u) << "the waits went through the synchronised sleep";
  // Test 5 stores the code and reads it back from the instrument.
  EXPECT_EQ(rig.Run(5), noError);
  std::int32_t stored = 0;
  ASSERT_EQ(rig.engine->CalRefOsc_GetDAC(&stored), noError);
  EXPECT_EQ(stored, 641);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// The tests that capture run on real time, so that frames flow.
TEST(OrlinCalibrationSelfTest, TheMeasuringAndTableTestsPassOnAHealthyInstrument) {
  OrlinSelfTestRig rig("orlin:O0000001,cal=nominal,extref=0", true);
  ASSERT_NO_FATAL_FAILURE(rig.Connect());
  for (const std::int32_t test : {4, 6, 7, 8, 10, 11, 13, 15, 16, 17}) {
    EXPECT_EQ(rig.Run(test), noError) << "test " << test;
  }
  // Test 3 loads the tables from the engineering folder: the files of the tables
  // the instrument holds now.
  auto& constants = rig.engine->Constants();
  for (std::int32_t block = 1; block <= 8; ++block) {
    const char* file = block == 7 ? "c:\\temp\\qx_rfspGainNormCC.bin" : VYXOrlin_API::CalibConstantBase::DebugFileOf(block);
    ASSERT_EQ(constants.TableOfBlock(block)->SaveToFile(file), noError) << block;
  }
  EXPECT_EQ(rig.Run(3), noError);
  const std::string ifcr = SelfTestFileText(VYXOrlin_API::kSelfTestIFCalibFile);
  EXPECT_EQ(std::count(ifcr.begin(), ifcr.end(), '\n'), 2) << "two references";
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
