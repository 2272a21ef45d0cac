// The LMX2594 driver over RF control, the live USB controller and the
// emulated Bexel/Cazmir: a tune inside one register transaction reaches the
// instrument as one write packet (the changed registers of the window
// 0x3000 + n with R0 last, scratch-pad mailboxes 0, 12 and 22, the LO1
// reference and output path switches), and the window reads answer what
// the instrument holds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "api/hardware/LO_LMX2594.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

class LMX2594EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    rf->SetLOArchitecture(2);  // PCB revision 9: LO1 is the LMX2594
    lo = std::make_unique<LO_LMX2594>(rf.get(), kWindowBase);
    rf->openTransaction();
    lo->Initialize(nullptr);
    rf->closeTransaction();
  }

  RegisterFile& Registers() { return bench.Firmware().Registers(); }

  // The (address, data) pairs of every register-write command sent since the wire was cleared.
  std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> WritePackets() {
    std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> packets;
    for (std::size_t i = 0; i < bench.Wire().Count(); ++i) {
      const std::vector<std::uint16_t> w = bench.Wire().Words(i);
      if (w.size() < 4 || (w[2] != 5 && w[2] != 30)) continue;
      std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
      for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) pairs.emplace_back(w[4 + 2 * k], w[5 + 2 * k]);
      packets.push_back(std::move(pairs));
    }
    return packets;
  }

  void Tune(double loHz, double centerHz) {
    rf->openTransaction();
    lo->SetLOFreq(loHz, centerHz, false);
    rf->closeTransaction();
  }

  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
  std::unique_ptr<LO_LMX2594> lo;
};

TEST_F(LMX2594EmulatorTest, TuneLandsInTheRegisterWindowAsOnePacket) {
  for (std::uint8_t r = 0; r < LO_LMX2594::kImageRegisters; ++r) {
    ASSERT_EQ(Registers().Peek(kWindowBase | r), lo->ImageWord(r)) << "Initialize wrote R" << int(r);
  }
  Tune(5.6e9, 1e9);
  std::vector<std::uint32_t> before(LO_LMX2594::kImageRegisters);
  for (std::uint8_t r = 0; r < before.size(); ++r) before[r] = lo->ImageWord(r);

  bench.Wire().Clear();
  Tune(5.55e9, 1e9);
  const auto packets = WritePackets();
  ASSERT_EQ(packets.size(), 1u) << "the tuning leaves as one USB command";
  std::vector<std::pair<std::uint16_t, std::uint16_t>> window, expected;
  for (const auto& [address, data] : packets[0]) {
    if ((address & 0xFF80u) == kWindowBase) window.emplace_back(address, data);
  }
  for (int r = LO_LMX2594::kImageRegisters - 1; r >= 1; --r) {
    if (lo->ImageWord(r) != before[r]) expected.emplace_back(kWindowBase | r, lo->ImageWord(r));
  }
  expected.emplace_back(kWindowBase, lo->ImageWord(0));
  EXPECT_EQ(window, expected);
  EXPECT_EQ(packets[0].back().first, kWindowBase) << "R0 is the packet's last write";
  for (std::uint8_t r = 0; r < LO_LMX2594::kImageRegisters; ++r) {
    EXPECT_EQ(Registers().Peek(kWindowBase | r), lo->ImageWord(r)) << int(r);
  }

  // Mailbox 0 (words 1 to 3 of the LO as a double), 12 (250 kHz units), 22 (10 kHz units).
  const double loHz = 5.55e9;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &loHz, sizeof bits);
  for (unsigned w = 1; w < 4; ++w) EXPECT_EQ(Registers().Peek(0x1000 + w), (bits >> (16 * w)) & 0xFFFF) << w;
  EXPECT_EQ(Registers().Peek(0x1000 | 12), 22200);
  EXPECT_EQ(Registers().Peek(0x1000 | 22), 18666) << "186.666667 MHz";
}

TEST_F(LMX2594EmulatorTest, PathSwitchesFollowTheReferenceAndTheBands) {
  // (The module path switch belongs to the frequency-converter module's
  // accessors; the driver's call of it is covered without the instrument.)
  struct Case {
    double loHz, centerHz;
    bool clockHigh, filtered;
  };
  const Case cases[] = {
      {5.6e9, 1e9, true, true},   // 186.67 MHz from 1,120 MHz, channel divider
      {9e9, 9e9, false, false},   // 168 MHz from 336 MHz, VCO direct
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loHz);
    Tune(c.loHz, c.centerHz);
    EXPECT_EQ(rf->GetLO1ClockInHighFreqPathSelect(), c.clockHigh);
    EXPECT_EQ(rf->GetLO1OutFilteredPathSelect(), c.filtered);
  }
}

TEST_F(LMX2594EmulatorTest, WindowReadsAnswerWhatTheInstrumentHolds) {
  Registers().Poke(kWindowBase | 111, 0x00B7);  // RB_VCO_CAPCTRL
  Registers().Poke(kWindowBase | 72, 0x0123);
  EXPECT_EQ(lo->ReadShadowRegister(111), 0xB7u);
  EXPECT_EQ(lo->GetField(111, 8, 0), 0xB7u);

  Tune(5.6e9, 1e9);
  EXPECT_EQ(lo->ReadShadowRegister(36), lo->ImageWord(36)) << "what the tune wrote";
  EXPECT_EQ(lo->ReadShadowRegister(36), 60u);

  const std::uint8_t regs[] = {200, 0};
  std::uint32_t values[2] = {};
  ASSERT_TRUE(lo->ReadRegisters(regs, values, 2));
  EXPECT_EQ(values[0], 0x0123u) << "200 reads register 72";
  EXPECT_EQ(values[1], lo->ImageWord(0));
}

}  // namespace
}  // namespace VYX_API::test
