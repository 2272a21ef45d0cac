// RFControl over the live USB controller and the emulated instrument: what
// the register layer sends is what the instrument's register file and SPI
// engine receive (transactions cut at the instrument's packet limit, fields
// through the aliases, bulk SPI blocks, control lines), and a read whose
// command the instrument fails is reported as a failure.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// The register layer, the live controller and the emulated instrument are joined end to end, so
// the tests can compare what was sent with what the firmware holds.
class RFControlEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1);
    // The connect has already sent packets; they are dropped so that Wire().Count() starts at 0
    // for the test's own traffic.
    bench.Wire().Clear();
  }

  RegisterFile& Registers() { return bench.Firmware().Registers(); }

  // Members are destroyed in reverse order, so rf goes before the controller it points to, and the
  // controller before the bench. Keep this order.
  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
};

TEST_F(RFControlEmulatorTest, TransactionIsCutAtTheInstrumentsPacketLimit) {
  ASSERT_EQ(usb->RegistersPerPacket(), 765) << "the emulated Bexel/Cazmir takes large packets";
  rf->openTransaction();
  // The last write, i = 765, puts 0x12FD at 0x04FD. It is the one that no longer fits and waits
  // for the close.
  for (unsigned i = 0; i < 766; ++i) rf->writeRegister(0x0200 + i, 0x1000 + i);
  EXPECT_EQ(bench.Wire().Count(), 1u) << "765 writes went out when the 766th came";
  rf->closeTransaction();
  EXPECT_EQ(bench.Wire().Count(), 2u);
  EXPECT_EQ(Registers().Peek(0x0200), 0x1000);
  EXPECT_EQ(Registers().Peek(0x0200 + 765), 0x1000 + 765);
}

TEST_F(RFControlEmulatorTest, TestRegisterAndFieldsRoundTrip) {
  // One bit at a time, so a lost or swapped bit cannot hide behind another.
  for (unsigned bit = 0; bit < 16; ++bit) {
    rf->WriteTestRegister(1u << bit);
    EXPECT_EQ(rf->ReadTestRegister(), 1u << bit);
  }
  Registers().Poke(0x36, 0xA0A5);
  const FieldDescriptor band{8, 5, 0};
  rf->openTransaction();
  // Five bits from bit 8 give the mask 0x1F00, and 0x13 becomes 0x1300. 0xA0A5 has no bit inside
  // the mask, so the result is 0xB3A5.
  rf->writeRegisterField(0x36, &band, 0x13);
  rf->closeTransaction();
  EXPECT_EQ(Registers().Peek(0x36), 0xB3A5) << "the other bits of the register stay";
  EXPECT_EQ(rf->readRegisterField(0x36, &band), 0x13u);
}

TEST_F(RFControlEmulatorTest, LatchedTimeStampFrameIdAndScratchPadDouble) {
  bench.clock->AdvanceMs(123456789);  // a time stamp wider than 32 bits
  const std::uint64_t ticks = bench.Firmware().SampleTicks();
  ASSERT_GT(ticks, 0xFFFFFFFFull);
  EXPECT_EQ(rf->GetFPGaTimeStamp(), ticks) << "latched, then read lowest word first";
  EXPECT_EQ(rf->GetFrameID(), bench.Firmware().FrameId());
  EXPECT_FALSE(rf->CheckIfBusyGPIF()) << "no frames flow while the instrument is stopped";

  rf->WriteScratchPadDouble(8, 5.8e9);
  double expected = 5.8e9;
  std::uint64_t bits = 0;
  // Copying the bytes gives the bit pattern 0x41F59B4FA0000000 without breaking the aliasing
  // rules. The lowest word comes first: 0x0000 at 0x1008, 0xA000 at 0x1009, 0x9B4F at 0x100A and
  // 0x41F5 at 0x100B.
  std::memcpy(&bits, &expected, sizeof bits);
  for (unsigned w = 0; w < 4; ++w) {
    EXPECT_EQ(Registers().Peek(static_cast<std::uint16_t>(0x1008 + w)), (bits >> (16 * w)) & 0xFFFF) << "word " << w;
  }
}

TEST_F(RFControlEmulatorTest, BulkSpiBlockReachesTheSpiEngine) {
  rf->EnableBulkSpi(true);
  const std::vector<std::uint32_t> words = {0x00200005, 0xABCD1234, 0x00000001};
  rf->openTransaction();
  rf->writeRegister(0x30, 1);
  rf->spiWriteRegisters(7, 0x40, words);
  rf->closeTransaction();
  EXPECT_EQ(bench.Wire().Count(), 1u);
  EXPECT_EQ(bench.Firmware().BulkSpiWords(), words);
  EXPECT_EQ(Registers().Peek(0x30), 1);
  // 0xABCD without its two alias bits is 0x2BCD, the register that would change if the pair were
  // taken for an address and a value.
  EXPECT_EQ(Registers().Peek(0xABCD & 0x3FFF), 0) << "a raw SPI pair is not a register write";
}

TEST_F(RFControlEmulatorTest, ControlLinesSwitchTheModuleBits) {
  const unsigned lines[] = {1059, 1060, 1050};
  const unsigned on[] = {1, 1, 1};
  ASSERT_EQ(rf->SetControlLines(lines, on, 3), noError);
  EXPECT_EQ(Registers().Peek(0x280A) & 0x3, 0x3);
  EXPECT_EQ(Registers().Peek(0x2822) & 0x1, 0) << "line 1050 is active low";
  unsigned states[3] = {};
  ASSERT_EQ(rf->GetControlLines(lines, states, 3), noError);
  EXPECT_EQ(std::vector<unsigned>(states, states + 3), (std::vector<unsigned>{1, 1, 1}));
  const unsigned refused[] = {1060, 1055};
  const unsigned off[] = {0, 0};
  EXPECT_EQ(rf->SetControlLines(refused, off, 2), errorParameter);
  EXPECT_EQ(Registers().Peek(0x280A) & 0x1, 0x1) << "a refused list writes nothing";
}

TEST_F(RFControlEmulatorTest, ReadFailedByTheInstrumentIsNotAValue) {
  Registers().Poke(0x12, 0x1234);
  bench.Instrument().ForceStatus(4, 2, 0, 1);  // the next read-registers reply fails
  EXPECT_EQ(rf->ReadTestRegister(), RFControl::kRegisterReadFailed);
  // The forced failure is used up by one read, and the register keeps its value. It has to be
  // armed again for the control line below.
  EXPECT_EQ(rf->ReadTestRegister(), 0x1234u);
  unsigned state = 0;
  bench.Instrument().ForceStatus(4, 2, 0, 1);
  EXPECT_EQ(rf->GetControlLine(1000, &state), errorFailed);
}

}  // namespace
}  // namespace VYX_API::test
