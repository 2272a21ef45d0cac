// The ADF4155 driver through the real RF control and USB controller against
// the emulated instrument: every tune reaches the SPI engine as one bulk
// block of device 12, holding the changed registers of 8 to 4 and always
// 3 to 0.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/hardware/PLL_ADF4155.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

class PLL_ADF4155EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    rf->EnableBulkSpi(true);
    StartLog(LOG_ERROR);
  }
  void TearDown() override { GLOGGER().setDefaultLogMask(); }

  // The words of the bulk blocks a tune sent.
  std::vector<std::uint32_t> Tune(PLL_ADF4155& pll, double freqHz) {
    const std::size_t before = bench.Firmware().BulkSpiWords().size();
    rf->openTransaction();
    pll.SetLOFreq(freqHz, 1e9, false);
    rf->closeTransaction();
    const std::vector<std::uint32_t>& all = bench.Firmware().BulkSpiWords();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
  RegisterFile& Registers() { return bench.Firmware().Registers(); }

  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
};

TEST_F(PLL_ADF4155EmulatorTest, NearbyTuneSendsOnlyTheChangedUpperRegisters) {
  PLL_ADF4155 pll(rf.get(), kAdf4155Select);
  rf->openTransaction();
  pll.Initialize(nullptr);
  rf->closeTransaction();
  const std::vector<std::uint32_t> all = bench.Firmware().BulkSpiWords();
  ASSERT_EQ(all.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(all[i] & 0xF, 8u - i) << "registers 8 down to 0";
  EXPECT_EQ(all[0], 0x1EA5FE18u) << "phase word and dither";
  EXPECT_EQ(Registers().Peek(kBulkHeader), (12 << 8) | 9) << "device 12, nine words";
  EXPECT_EQ(Registers().Peek(0x1000 + RFControl::kMailboxPauseUs), 5000);
  EXPECT_TRUE(bench.Firmware().SpiTransfers(kAdf4155Select).empty()) << "no single SPI transfer";

  const std::vector<std::uint32_t> nearby = Tune(pll, 5.63e9);
  ASSERT_EQ(nearby.size(), 4u) << "registers 8 to 4 unchanged";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nearby[i] & 0xF, 3u - i);
  EXPECT_EQ(nearby[3], pll.LastWrittenWord(0));
  EXPECT_EQ(Registers().Peek(kBulkHeader), (12 << 8) | 4);

  // The tracking generator's state reaches register 7's lock-detect count.
  rf->openTransaction();
  rf->SetTGEnable(true);
  rf->closeTransaction();
  const std::vector<std::uint32_t> far = Tune(pll, 2e9);
  ASSERT_EQ(far.size(), 7u) << "registers 7, 6 and 4 changed, then 3 to 0";
  EXPECT_EQ(far[0], 0x00000307u);
  EXPECT_EQ(far[1] & 0xF, 6u);
  EXPECT_EQ(far[2] & 0xF, 4u);
  EXPECT_NEAR(pll.GetLOFreq(), 2.00001e9, 2.0) << "the output, 4.00002 GHz VCO divided by 2";
  EXPECT_FALSE(LogHas("ERROR"));
}

}  // namespace
}  // namespace VYX_API::test
