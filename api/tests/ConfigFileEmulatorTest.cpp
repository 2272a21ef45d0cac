// The hardware configuration file end to end: RFATTEN and IFVGA lines reach
// the emulated instrument as the RF attenuator's and the IF gain block's SPI
// words, through RF control, the chip drivers and the live USB controller.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/ConfigFile.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "devices/bexel/hw/RFControlBexel.h"
#include "platform/os/EngineeringDir.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;
using Words = std::vector<std::uint32_t>;

// RF control with the Bexel/Cazmir RF attenuator and IF gain block on their
// chip selects (RF attenuator bit 3, IF gain bit 0).
class FrontEndRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  void InstallChips() {
    InstallFamily(1, NewBexelRegisterMap());
    InstallProduct(new VYXBexel_API::RFControlBexel(*this));
    m_ifGain = new IFGain_ADL5201(this);
    m_rfAttenuator = new Attenuator_PE43704(this, 0x8);
  }
};

class ConfigFileEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<FrontEndRFControl>(nullptr, usb.get());
    rf->InstallChips();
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
  std::unique_ptr<FrontEndRFControl> rf;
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

}  // namespace
