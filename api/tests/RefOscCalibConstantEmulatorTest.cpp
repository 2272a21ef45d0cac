// The reference-oscillator table of the Bexel/Cazmir series over the real RF
// control, the live USB controller and the emulated instrument: loading an
// accepted table file puts the calibrated code on the reference-oscillator
// DAC's SPI select at once; a refused one sends nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "api/hardware/DAC121S101.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "devices/bexel/calconst/RefOscCalibConstant.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::RefOscCalibConstant;
using Words = std::vector<std::uint32_t>;

class RefOscCalibConstantEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(vyx::os::engineeringRoot());
    StartLog(LOG_ERROR);
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<RFControl>(&calibrated.manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(1);
    ASSERT_NE(dynamic_cast<DAC121S101*>(rf->GetRefOscDAC()), nullptr) << "the DAC of board revision 6";
    select = ChipSelectMaskOf(rf.get(), SmallChipMap::kRefOscDACSelect);
  }
  Words DacWords() { return bench.Firmware().SpiTransfers(select); }

  USBTestBench bench{"bexel:B0000001,pcb=6"};
  std::unique_ptr<cUSBController> usb;
  CalibratedManager calibrated;
  std::unique_ptr<RFControl> rf;
  std::uint16_t select = 0;
  FakeDataManager manager;
};

TEST_F(RefOscCalibConstantEmulatorTest, AcceptedFilePutsTheDacWordOnTheWire) {
  // The file, written by a table of a model without RF control.
  FakeHW offline{manager, nullptr};
  RefOscCalibConstant writer(manager, offline);
  ASSERT_EQ(writer.SetDAC(1234), 0);
  ASSERT_EQ(static_cast<DSPL::iRefOscCalibConstant&>(writer).WriteToDevice(), 0);
  EXPECT_TRUE(DacWords().empty());

  FakeHW hw{manager, rf.get()};
  RefOscCalibConstant table(manager, hw);
  ASSERT_EQ(static_cast<DSPL::iRefOscCalibConstant&>(table).ReadFromDevice(), 0);
  EXPECT_EQ(DacWords(), Words{DAC121S101::SpiWord(1234, 0)});
  EXPECT_EQ(rf->GetRefOscDAC()->GetValue(), 1234u);

  // A refused payload leaves the oscillator as it is.
  const std::uint8_t version1[8] = {1, 0, 0, 0, 0x10, 0x00, 0, 0};
  EXPECT_EQ(table.ParsePayload(version1, 8), 3307);
  EXPECT_EQ(DacWords(), Words{DAC121S101::SpiWord(1234, 0)});
}

}  // namespace
}  // namespace VYX_API::test
