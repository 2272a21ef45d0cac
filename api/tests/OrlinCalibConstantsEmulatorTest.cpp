// The Orlin calibration-constants container over the real RF control, the
// live USB controller and the emulated Orlin instrument: with no block
// stored it lists the seven titles; with blocks 1 to 8 stored from the
// golden payloads it loads every table, its error text is empty and each
// table reports the version it read (block 7 stays unread).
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

}  // namespace
}  // namespace VYX_API::test
