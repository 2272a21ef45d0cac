// The named accessors over the live USB controller and the emulated
// instrument: identity, FX3 version and lock state read from what the
// instrument answers, the lock queries following its synthesizers' fault
// switch, the 3.3 V enable reaching its GPIO 22, and a field and an SPI
// word reaching its registers and SPI engine.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "devices/orlin/RFControlOrlin.h"

namespace VYX_API::test {
namespace {

// Members are destroyed in reverse order, so rf goes before the controller whose raw pointer it
// was given, and the controller before the bench that made it. Keep bench first if members are
// added.
struct AccessorConnection {
  AccessorConnection(const std::string& description, int platform) : bench(description) {
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(platform, platform == 1 ? NewBexelRegisterMap() : NewOrlinRegisterMap());
    rf->SetLOArchitecture(1);
    // Waits are noted instead of slept, so the two 5000 ms waits of the 3.3 V test take no time.
    // The callback captures this, so the object must stay at the address where it was built.
    rf->SetMillisecondSleep([this](unsigned ms) { slept.push_back(ms); });
  }
  InstrumentFirmware& Firmware() { return bench.Firmware(); }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
  std::vector<unsigned> slept;
};

TEST(RFControlAccessorEmulator, IdentityVersionAndLockStateOfABexel) {
  AccessorConnection c("bexel:B0000001", 1);
  const InstrumentSpec spec = InstrumentSpec::ForKind(InstrumentKind::Bexel, 1);
  // The expected values come from the emulated register file, so an accessor is compared with what
  // the instrument holds: the low 4 bits of register 0x01 for the revision, bit 8 for the 3 GHz
  // flag.
  EXPECT_EQ(c.rf->GetProjectCode(), c.Firmware().Registers().Peek(0x00));
  EXPECT_EQ(c.rf->QueryPCBRevision(), static_cast<unsigned>(c.Firmware().Registers().Peek(0x01) & 0xF));
  EXPECT_EQ(c.rf->Is3GHzBoard(), (c.Firmware().Registers().Peek(0x01) & 0x100) != 0);
  EXPECT_EQ(c.rf->GetFWMajorRev(), spec.fpgaMajor);
  EXPECT_EQ(c.rf->GetFWMinorRev(), spec.fpgaMinor);
  EXPECT_EQ(c.rf->GetFPGASerial(), spec.fpgaSerial);
  EXPECT_EQ(c.rf->QueryFX3Version(), spec.fx3Major * 100 + spec.fx3Minor);

  EXPECT_TRUE(c.rf->RefClkLocked());
  EXPECT_TRUE(c.rf->TGLocked());
  EXPECT_FALSE(c.rf->RefClkLockedSticky()) << "no loss of the reference since the last read";
  EXPECT_FALSE(c.rf->LO1ClockLockedSticky());
  // 0x0008 is bit 3, the field TGLocked reads. 0x0400 is bit 10, while LO1ClockLockedSticky reads
  // bit 11, so its true answer comes from the instrument noting the loss, not from the cleared bit
  // itself.
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0408);  // TG and LO1 clock unlocked
  EXPECT_FALSE(c.rf->TGLocked());
  EXPECT_TRUE(c.rf->LO1ClockLockedSticky());
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  // This read is also a step of the test: TGLocked and the sticky flag share register 0x16, so it
  // is the one read since the relock on which the next expectation relies.
  EXPECT_TRUE(c.rf->TGLocked());
  EXPECT_FALSE(c.rf->LO1ClockLockedSticky()) << "the flag was read once since the clock relocked";
}

TEST(RFControlAccessorEmulator, OrlinLO1LockFollowsTheInstrument) {
  AccessorConnection c("orlin:O0000001", 0);
  const InstrumentSpec spec = InstrumentSpec::ForKind(InstrumentKind::Orlin, 1);
  EXPECT_EQ(c.rf->QueryFX3Version(), spec.fx3Major * 100 + spec.fx3Minor);
  EXPECT_EQ(c.rf->GetFPGASerial(), spec.fpgaSerial);
  EXPECT_TRUE(c.rf->LO1Locked());
  EXPECT_TRUE(c.rf->LO2Locked());
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~0x0002);
  EXPECT_FALSE(c.rf->LO1Locked()) << "the LO1 lock bit cleared";
  EXPECT_TRUE(c.rf->LO2Locked());
  // The call replaces the whole status, so bit 1 is set again here and bit 2 alone is clear.
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~0x0004);
  EXPECT_FALSE(c.rf->LO1Locked()) << "LO1 lock needs the LO2 bit too";
  EXPECT_FALSE(c.rf->LO2Locked());
}

TEST(RFControlAccessorEmulator, OrlinProductPowerUpSwitchesTheInstrumentsFields) {
  AccessorConnection c("orlin:O0000001", 0);
  auto* product = new VYXOrlin_API::RFControlOrlin(*c.rf);
  c.rf->InstallProduct(product);
  product->InitializeProduct();
  RegisterFile& r = c.Firmware().Registers();
  EXPECT_EQ(r.Peek(0x12) & 0x0001, 0x0001) << "5 V enable";
  // The mask picks bits 0, 4 and 6. Power-up leaves 0x0050 because bit 0 must end clear to switch
  // the attenuator on.
  EXPECT_EQ(r.Peek(0x30) & 0x0051, 0x0050) << "preamplifier and ME amplifier on, 20 dB attenuator (active low) on";
  // Unlike the masks around it, 0x000F includes a bit that power-up does not drive: bit 2 must
  // still read 0, giving 8 + 2 + 1 = 0x000B.
  EXPECT_EQ(r.Peek(0x34) & 0x000F, 0x000B) << "first mixer, LO1 output and power on, first IF select left alone";
  EXPECT_EQ(r.Peek(0x35) & 0x0017, 0x0017) << "IF path select and enable, LO2, second mixer";
  EXPECT_EQ(r.Peek(0x15) & 0x0007, 0x0007) << "the three lock detects";
  EXPECT_TRUE(c.rf->Get5VEn());
  EXPECT_TRUE(c.rf->Get20dBAttenEnable());
  EXPECT_TRUE(c.rf->GetLO2Enable());
}

// The power-up's field writes leave in this order as set (0x8000) and clear (0x4000)
// alias writes.  The band selection (register 0x33) is RF control's own band-map write
// and is left out here.
TEST(RFControlAccessorEmulator, OrlinProductPowerUpIsTheGoldenListOfAliasWrites) {
  AccessorConnection c("orlin:O0000001", 0);
  auto* product = new VYXOrlin_API::RFControlOrlin(*c.rf);
  c.rf->InstallProduct(product);
  // Counting after the connection and the installation keeps their packets out of the list.
  const std::size_t from = c.bench.Wire().Count();
  product->InitializeProduct();
  std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
  for (std::size_t i = from; i < c.bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> w = c.bench.Wire().Words(i);
    // As decoded here, word 2 is the command, word 3 the number of entries, and address and value
    // pairs start at word 4. The second loop bound stops at the packet's end if the count claims
    // more pairs than it holds.
    if (w.size() < 5 || (w[2] != cUSBController::CMD_WR_REG && w[2] != cUSBController::CMD_WR_REG_OV)) continue;
    for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) {
      // The mask strips both alias bits, so 0x8033 and 0x4033 are both recognised as register
      // 0x33.
      if ((w[4 + 2 * k] & 0x3FFF) != 0x33) writes.emplace_back(w[4 + 2 * k], w[5 + 2 * k]);
    }
  }
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {0x8012, 0x0001}, {0x8035, 0x0010}, {0x4030, 0x0001}, {0x8030, 0x0010}, {0x8030, 0x0040},
      {0x8034, 0x0001}, {0x8034, 0x0002}, {0x8034, 0x0008},
      {0x8035, 0x0002}, {0x8035, 0x0001}, {0x8035, 0x0004}, {0x8015, 0x0004}, {0x8015, 0x0002},
      {0x8015, 0x0001}};
  EXPECT_EQ(writes, expected);
}

TEST(RFControlAccessorEmulator, ThreeVoltEnableReachesGpio22) {
  AccessorConnection c("bexel:B0000001", 1);
  // Starting from 0 shows that the 1 read below comes from the setter.
  ASSERT_EQ(c.Firmware().Gpio22(), 0);
  c.rf->Set3_3VEn(true);
  EXPECT_EQ(c.Firmware().Gpio22(), 1);
  EXPECT_TRUE(c.rf->Get3_3VEn());
  c.rf->Set3_3VEn(false);
  EXPECT_EQ(c.Firmware().Gpio22(), 0);
  EXPECT_EQ(c.slept, (std::vector<unsigned>{5000, 5000}));
}

TEST(RFControlAccessorEmulator, FieldsSpiWordsAndTheLastLockWaitReachTheInstrument) {
  AccessorConnection c("bexel:B0000001", 1);
  c.rf->SetTGEnable(true);
  c.rf->SetTGBridgeSelect(2);
  // The enable is bit 0 and the bridge select a 2-bit field at bit 8, so 1 + (2 << 8) = 0x0201.
  // The whole register is compared, so a stray bit fails too.
  EXPECT_EQ(c.Firmware().Registers().Peek(0x35), 0x0201);
  EXPECT_EQ(c.rf->GetTGBridgeSelect(), 2u);

  c.rf->spiWriteRegister(0x0040, 0x00200005);
  c.rf->spiWriteRegister(0x0400, 0x12345678);
  // The two words went out under different first arguments, so a word sent to the wrong one would
  // show in both lists.
  EXPECT_EQ(c.Firmware().SpiTransfers(0x0040), (std::vector<std::uint32_t>{0x00200005}));
  EXPECT_EQ(c.Firmware().SpiTransfers(0x0400), (std::vector<std::uint32_t>{0x12345678}));

  // A wait for the LO1 and LO2 sticky flags to read clear.
  const auto waitForLock = [&] {
    c.rf->openTransaction();
    c.rf->WriteScratchPadU16(205, 500);
    c.rf->WriteScratchPadU16(206, 0x0060);
    c.rf->closeTransaction();
  };
  waitForLock();
  EXPECT_TRUE(c.rf->GetLastLockWaitResult());
  // With lock bit 1 gone, the wait for flags 0x0060 fails and the mask reports 0x0020, the LO1
  // flag without the LO2 one.
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0002);
  waitForLock();
  EXPECT_FALSE(c.rf->GetLastLockWaitResult());
  EXPECT_EQ(c.rf->GetLastLockWaitMask(), 0x0020);
}

}  // namespace
}  // namespace VYX_API::test
