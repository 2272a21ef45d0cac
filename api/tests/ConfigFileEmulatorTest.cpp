// The hardware configuration file end to end: RFATTEN and IFVGA lines reach
// the emulated instrument as the RF attenuator's and the IF gain block's SPI
// words, through RF control, the chip drivers and the live USB controller.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/ConfigFile.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using Words = std::vector<std::uint32_t>;

class ConfigFileEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    // The family set-up of a connect: the Bexel/Cazmir map, product part and
    // chips (RF attenuator on chip-select bit 3, IF gain block on bit 0).
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InitializeFamily(1);
    hw = std::make_unique<FakeHW>(manager, rf.get());
    file = std::make_unique<ConfigFile>(hw.get(), rf.get());
    hw->SetConfigFile(file.get());
    m_path = vyx::os::engineeringFilePath(file->SettingsPath());
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    StartLog(LOG_ERROR);
  }
  void TearDown() override {
    hw->SetConfigFile(nullptr);
    std::filesystem::remove(m_path);
    std::filesystem::remove(vyx::os::engineeringFilePath(file->DumpPath()));
  }
  Words SpiTo(std::uint16_t mask) { return bench.Firmware().SpiTransfers(mask); }

  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
  FakeDataManager manager;
  std::unique_ptr<FakeHW> hw;
  std::unique_ptr<ConfigFile> file;
  std::string m_path;
};

TEST_F(ConfigFileEmulatorTest, AttenuatorAndGainLinesArriveAsTheirChipsSpiWords) {
  std::ofstream(m_path) << "RFATTEN 6.5\nIFVGA -20\n";
  file->SetEnabled(true);
  // The hardware model reads the file at the end of a tune.
  ASSERT_EQ(hw->SetCenterFreq(1e9, false, -1.0), noError);
  ASSERT_EQ(hw->configReloads, std::vector<bool>{true});
  EXPECT_EQ(SpiTo(0x8), Words{26}) << "6.5 dB in quarter-dB steps";
  EXPECT_EQ(SpiTo(0x1), Words{63}) << "the gain block's lowest gain";

  // The unchanged file sends nothing more at the next level change.
  ASSERT_EQ(hw->SetReferenceLevel(-10.0), noError);
  EXPECT_EQ(SpiTo(0x8).size(), 1u);
  EXPECT_EQ(SpiTo(0x1).size(), 1u);
  EXPECT_FALSE(LogHas("ConfigFile::Reload()"));
}

// The Bexel/Cazmir hardware model asks the file to reload at the end of
// every tune, so a line written between two tunes reaches the instrument.
TEST_F(ConfigFileEmulatorTest, EveryTuneOfTheHardwareModelReadsAChangedFile) {
  std::unique_ptr<cHW> made = NewBexelHW(manager, *rf);
  cHW& model = *made;
  InstrumentLimits limits{};
  model.GetInstrumentLimits(&limits);
  ConfigFile own(&model, rf.get());
  model.SetConfigFile(&own);
  const std::string path = vyx::os::engineeringFilePath(own.SettingsPath());
  own.SetEnabled(true);
  auto tune = [&](double cf) {
    rf->openTransaction();
    EXPECT_EQ(model.SetCenterFreq(cf, false, -1.0), noError);
    rf->closeTransaction();
  };
  std::ofstream(path) << "RFATTEN 6.5\n";
  tune(1e9);
  EXPECT_EQ(SpiTo(0x8), Words{26});
  std::ofstream(path) << "RFATTEN 3\n";
  tune(1.5e9);
  EXPECT_EQ(SpiTo(0x8), (Words{26, 12}));
  tune(1.6e9);
  EXPECT_EQ(SpiTo(0x8).size(), 2u) << "an unchanged file sends nothing";
  model.SetConfigFile(nullptr);
  std::filesystem::remove(path);
  std::filesystem::remove(vyx::os::engineeringFilePath(own.DumpPath()));
}

}  // namespace
}  // namespace VYX_API::test
