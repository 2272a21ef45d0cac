// The Orlin calibration-constants container over the real RF control, the
// live USB controller and the emulated Orlin instrument: with no block
// stored it lists the seven titles; with blocks 1 to 8 stored from the
// golden payloads it loads every table, its error text is empty and each
// table reports the version it read (block 7 stays unread).  On an
// instrument started with the nominal calibration set (cal=nominal) every
// table loads, and the total path gain of the settings the gain plan
// chooses is the emulator's own gain from the input to the ADC, negated.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/OrlinCalibEmulatorFixture.h"
#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"

namespace VYX_API::test {
namespace {

using VYXOrlin_API::CalibrationConstantsOrlin;

class OrlinCalibConstantsEmulatorTest : public OrlinCalibEmulatorFixture {
 protected:
  void SetUp() override {
    OrlinCalibEmulatorFixture::SetUp();
    constants = std::make_unique<CalibrationConstantsOrlin>(calibrated.manager, *hw, *usb);
  }
  std::string ErrorText() { return VYXOrlin_API::test::OrlinErrorText(*constants); }
  std::vector<std::string> Versions() { return VYXOrlin_API::test::OrlinVersionTexts(*constants); }

  std::unique_ptr<CalibrationConstantsOrlin> constants;
};

TEST_F(OrlinCalibConstantsEmulatorTest, WithoutBlocksTheSevenTitlesAreListed) {
  constants->Load(false);
  EXPECT_EQ(ErrorText(), VYXOrlin_API::test::AllOrlinTitles());
  EXPECT_EQ(Versions(), std::vector<std::string>(7, "-1"));
}

TEST_F(OrlinCalibConstantsEmulatorTest, WithTheGoldenBlocksEveryTableLoads) {
  using namespace VYXOrlin_API::test;
  const std::vector<std::uint8_t>* blocks[] = {&kGoldenRefOscV0,  &kGoldenLFPathGain,    &kGoldenIFVGA,
                                               &kGoldenRFAtten,   &kGoldenRFPathGain,    &kGoldenIFChanResp,
                                               &kGoldenGainNorm,  &kGoldenIFChanRespNorm};
  for (int block = 1; block <= 8; ++block) ASSERT_TRUE(bench.Firmware().Blocks().Store(block, *blocks[block - 1]));
  constants->Load(false);
  EXPECT_EQ(ErrorText(), "");
  EXPECT_EQ(Versions(), (std::vector<std::string>{"0", "0", "0", "1", "1", "0", "1"}));
  for (std::int32_t i = 0; i < CalibrationConstantsOrlin::kListedTables; ++i) {
    EXPECT_TRUE(constants->ListedTable(i)->IsLoaded()) << i;
  }
  EXPECT_FALSE(constants->GetRFPathGainNormCalibConstant().IsLoaded()) << "block 7 is not read at load";
  EXPECT_EQ(bench.Firmware().RefOscillator().DacCode(), 530u);
}

class OrlinNominalSetEmulatorTest : public OrlinCalibEmulatorFixture {
 protected:
  OrlinNominalSetEmulatorTest() : OrlinCalibEmulatorFixture("orlin:O0000001,cal=nominal") {}
  void SetUp() override {
    OrlinCalibEmulatorFixture::SetUp();
    constants = std::make_unique<CalibrationConstantsOrlin>(calibrated.manager, *hw, *usb);
  }
  // The tune and the level as the device manager makes them (each inside a
  // register transaction).
  void Settle(double cf, double refLevel) {
    rf->openTransaction();
    ASSERT_EQ(hw->SetCenterFreq(cf, false, -1.0), 0);
    rf->closeTransaction();
    rf->openTransaction();
    ASSERT_EQ(hw->SetReferenceLevel(refLevel), 0);
    rf->closeTransaction();
  }

  std::unique_ptr<CalibrationConstantsOrlin> constants;
};

TEST_F(OrlinNominalSetEmulatorTest, EveryTableLoadsAndThePathGainIsTheModelsGainNegated) {
  constants->Load(false);
  EXPECT_EQ(VYXOrlin_API::test::OrlinErrorText(*constants), "");
  for (const std::string& version : VYXOrlin_API::test::OrlinVersionTexts(*constants)) EXPECT_NE(version, "-1");
  hw->SetCalibrationConstants(constants.get());
  const struct {
    const char* what;
    double cf;
    bool lfPath;
    std::int32_t firstIF;  // 1 IF1 high, 0 IF1 low
  } places[] = {{"1 GHz", 1e9, false, 1}, {"2.2 GHz", 2.2e9, false, 0}, {"10 MHz", 10e6, true, 0}};
  for (const auto& p : places) {
    for (double refLevel : {0.0, -30.0}) {
      SCOPED_TRACE(std::string(p.what) + " at " + std::to_string(refLevel) + " dBm");
      Settle(p.cf, refLevel);
      ASSERT_EQ(hw->GetHWSettings()->LFPath, p.lfPath);
      if (!p.lfPath) {
        ASSERT_EQ(hw->GetHWSettings()->Reserved, p.firstIF);
      }
      EXPECT_NEAR(constants->GetPathGainNorm(), -bench.Firmware().FrontEndGainDb(), 0.01);
    }
  }
}

}  // namespace
}  // namespace VYX_API::test
