// The instrument's registers: aliases, latches, lock bits, capabilities, time stamps and
// profiling stamps, read and written over the command channel.
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

TEST(RegisterFile, SetAndClearAliasesTouchOnlyTheirBits) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x40, 0x00F0}});
  bench.WriteRegs({{0x8040, 0x0003}});  // set bits 0 and 1
  EXPECT_EQ(bench.ReadReg(0x40), 0x00F3);
  bench.WriteRegs({{0x4040, 0x0030}});  // clear bits 4 and 5
  EXPECT_EQ(bench.ReadReg(0x40), 0x00C3);
  EXPECT_EQ(bench.ReadReg(0x8040), 0x00C3) << "an alias reads its register";
}

TEST(RegisterFile, CapabilityAndLockRegistersFollowTheInstrument) {
  struct Case {
    const char* description;
    std::uint16_t large;
    std::uint16_t ov;
  } cases[] = {{"bexel:B1", 1, 1}, {"bexel:B1,large=0,ov=0", 0, 0}, {"bexel:B1,large=1,ov=0", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    EXPECT_EQ(bench.ReadRegs({0x10E8, 0x10F8}), (std::vector<std::uint16_t>{c.large, c.ov}));
    // A locked Bexel/Cazmir instrument: every lock bit set (reference 0, LO1 1, LO2 2,
    // TG 3, LO1 VCO 4, LO1 clock 10), no sticky loss-of-lock flag (5, 6, 7, 11), and
    // the reference sticky flag clear.
    EXPECT_EQ(bench.ReadReg(0x16), 0x041F);
    EXPECT_EQ(bench.ReadReg(0x1B) & 0x0001, 0);
  }
}

TEST(RegisterFile, OrlinLockStatusReadsEveryLockBit) {
  InstrumentTestBench bench("orlin:O1");
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL);
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~0x0002);
  EXPECT_EQ(bench.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL & ~0x0002) << "the value set, as it is";
}

TEST(RegisterFile, BexelStickyFlagsLatchALossOfLockUntilRead) {
  struct Case {
    const char* what;
    std::uint16_t lost;    // lock bits cleared by the fault switch
    std::uint16_t sticky;  // flags raised by it
  } cases[] = {{"LO1", 0x0002, 0x0020}, {"LO2", 0x0004, 0x0040}, {"TG", 0x0008, 0x0080},
               {"LO1 clock", 0x0400, 0x0800}, {"LO1 VCO", 0x0010, 0x0000}, {"all", 0x041F, 0x08E0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstrumentTestBench bench("cazmir:C1");
    ASSERT_TRUE(bench.Open());
    const std::uint16_t locked = InstrumentFirmware::LOCK_BITS;
    bench.Firmware().SetLockStatus(locked & ~c.lost);
    EXPECT_EQ(bench.ReadReg(0x16), (locked & ~c.lost) | c.sticky) << "unlocked, flag raised";
    EXPECT_EQ(bench.ReadReg(0x16), (locked & ~c.lost) | c.sticky) << "still unlocked: the flag stays";
    bench.Firmware().SetLockStatus(locked);
    EXPECT_EQ(bench.ReadReg(0x16), locked | c.sticky) << "locked again: the flag waits for a read";
    EXPECT_EQ(bench.ReadReg(0x16), locked) << "the read cleared it";
  }
  // The reference clock's flag lives in 0x1B and clears the same way.
  InstrumentTestBench bench("bexel:B1");
  ASSERT_TRUE(bench.Open());
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0001);
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  EXPECT_EQ(bench.ReadReg(0x1B) & 0x0001, 1);
  EXPECT_EQ(bench.ReadReg(0x1B) & 0x0001, 0);
  // A wait for lock polls the register: a synthesizer locked again passes it (and its
  // flag is gone afterwards), one still unlocked fails it with its flag.
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0006);  // LO1 and LO2 lost
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0004);  // LO1 back
  Reply wait = bench.WriteRegs({{0x10CD, 500}, {0x10CE, 0x0060}});
  EXPECT_EQ(wait.Status(), 29);
  EXPECT_EQ(wait.Aux(), 0x0040) << "only LO2's flag";
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  EXPECT_EQ(bench.WriteRegs({{0x10CD, 500}, {0x10CE, 0x0060}}).Status(), 0);
  EXPECT_EQ(bench.ReadReg(0x16), InstrumentFirmware::LOCK_BITS);
  // Sticky positions handed to the switch are not lock bits of their own.
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL);
  EXPECT_EQ(bench.ReadReg(0x16), InstrumentFirmware::LOCK_BITS);
}

TEST(RegisterFile, BexelExternalReferenceLocksItsTimeAfterTheSelectOrNever) {
  // Bit 0 of 0x14 selects the external reference; the sticky flag in 0x1B reads 1 while
  // the selected reference is not locked, and once more after a switch-over.
  InstrumentTestBench present("bexel:B1,extref=300");
  ASSERT_TRUE(present.Open());
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 0) << "the internal reference is locked";
  present.WriteRegs({{0x8014, 0x0001}});
  present.clock->AdvanceMs(299);
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 1);
  present.clock->AdvanceMs(1);
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 1) << "locked now, but the loss waits for a read";
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 0);
  present.WriteRegs({{0x8014, 0x0001}});  // no change: no loss
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 0);
  present.WriteRegs({{0x4014, 0x0001}});
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 1) << "the switch back is a loss";
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 0) << "the internal reference locks at once";
  present.WriteRegs({{0x0014, 0x0001}});
  present.clock->AdvanceMs(100);
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 1);
  EXPECT_EQ(present.ReadReg(0x1B) & 0x0001, 1) << "the lock time counts from the newest select";

  InstrumentTestBench absent("bexel:B1");
  ASSERT_TRUE(absent.Open());
  absent.WriteRegs({{0x8014, 0x0001}});
  absent.clock->AdvanceMs(60000);
  EXPECT_EQ(absent.ReadReg(0x1B) & 0x0001, 1);
  EXPECT_EQ(absent.ReadReg(0x1B) & 0x0001, 1) << "no reference connected: never locked";
  absent.WriteRegs({{0x4014, 0x0001}});
  absent.ReadReg(0x1B);
  EXPECT_EQ(absent.ReadReg(0x1B) & 0x0001, 0);
}

TEST(RegisterFile, OrlinExternalReferenceLockBitFollowsTheSelect) {
  // Bit 0 of 0x14 selects the external reference; the reference-clock bit 0 of 0x16
  // then reads set once one is connected and its lock time has passed.
  InstrumentTestBench present("orlin:O1,extref=300");
  ASSERT_TRUE(present.Open());
  EXPECT_EQ(present.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL) << "the internal reference is locked";
  present.WriteRegs({{0x0014, 0x0001}});
  present.clock->AdvanceMs(299);
  EXPECT_EQ(present.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL & ~0x0001);
  EXPECT_EQ(present.ReadReg(0x14), 0x0001) << "the select reads back";
  present.clock->AdvanceMs(1);
  EXPECT_EQ(present.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL);
  present.WriteRegs({{0x0014, 0x0000}});
  present.WriteRegs({{0x0014, 0x0001}});
  EXPECT_EQ(present.ReadReg(0x16) & 0x0001, 0) << "the lock time counts from the newest select";
  // The fault switch's other bits read as they are set.
  present.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~0x0002);
  present.clock->AdvanceMs(300);
  EXPECT_EQ(present.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL & ~0x0002);
  // A lost reference clock stays lost on either reference.
  present.Firmware().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~0x0001);
  EXPECT_EQ(present.ReadReg(0x16) & 0x0001, 0);
  present.WriteRegs({{0x0014, 0x0000}});
  EXPECT_EQ(present.ReadReg(0x16) & 0x0001, 0);

  InstrumentTestBench absent("orlin:O1");
  ASSERT_TRUE(absent.Open());
  absent.WriteRegs({{0x0014, 0x0001}});
  absent.clock->AdvanceMs(60000);
  EXPECT_EQ(absent.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL & ~0x0001) << "none connected: never locked";
  // A wait for the reference's lock fails the same way.
  const Reply wait = absent.WriteRegs({{0x10CD, 500}, {0x10CE, 0x0001}});
  EXPECT_EQ(wait.Status(), 29);
  EXPECT_EQ(wait.Aux(), 0x0001);
  absent.WriteRegs({{0x0014, 0x0000}});
  EXPECT_EQ(absent.ReadReg(0x16), InstrumentFirmware::LOCKED_ALL) << "back on the internal reference";
}

TEST(RegisterFile, FpgaSerialRegistersCarryTheInstrumentsSerial) {
  InstrumentSpec spec = InstrumentSpec::ForKind(InstrumentKind::Bexel);
  spec.fpgaSerial = 0x01FF333322221111ull;
  InstrumentTestBench bench(std::vector<InstrumentSpec>{spec});
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadRegs({0x04, 0x05, 0x06, 0x07}), (std::vector<std::uint16_t>{0x1111, 0x2222, 0x3333, 0x01FF}));
  InstrumentTestBench byDefault("orlin:O1;orlin:O2");
  ASSERT_TRUE(byDefault.Open());
  EXPECT_NE(byDefault.ReadRegs({0x04, 0x05, 0x06, 0x07}), (std::vector<std::uint16_t>{0, 0, 0, 0}));
}

TEST(RegisterFile, SpiEngineLogsEverySingleTransferPerChipSelect) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x22, 0x0005}, {0x23, 0x0020}, {0x20, 0x0040},   // LO1 select
                   {0x22, 0xBEEF}, {0x23, 0x1234}, {0x20, 0x0400},   // tracking-generator select
                   {0x22, 0x0001}, {0x23, 0x0000}, {0x20, 0x0040}});
  bench.WriteRegs({{0x22, 0x0007}, {0x20, 0x8040}});  // a shadow read-back request, no transfer
  EXPECT_EQ(bench.Firmware().SpiTransfers(0x0040), (std::vector<std::uint32_t>{0x00200005, 0x00000001}));
  EXPECT_EQ(bench.Firmware().SpiTransfers(0x0400), (std::vector<std::uint32_t>{0x1234BEEF}));
  EXPECT_TRUE(bench.Firmware().SpiTransfers(0x1000).empty());
  EXPECT_EQ(bench.Firmware().SpiSelectOrder(), (std::vector<std::uint16_t>{0x0040, 0x0400, 0x0040}));
  EXPECT_TRUE(bench.Firmware().BulkSpiWords().empty()) << "single transfers are not bulk words";
}

TEST(RegisterFile, IdentityRegistersCarryTheFpgaVersion) {
  struct Case {
    const char* description;
    std::uint16_t version;
  } cases[] = {{"bexel:B1", 0x037D}, {"orlin:O1", 0x0104}, {"bexel:B1,fpga=2.9", 0x0209}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    EXPECT_EQ(bench.ReadReg(0x02), c.version);
    EXPECT_EQ(bench.ReadReg(0x01) & 0x000F, 3) << "PCB revision";
  }
}

// Register 0x00 holds the family's project code; the host's pauses write 0 to it on
// the Orlin family, which must not change what it reads.
TEST(RegisterFile, ProjectCodeNamesTheFamilyAndIgnoresWrites) {
  struct Case {
    const char* description;
    std::uint16_t code;
  } cases[] = {{"bexel:B1", 0x4258}, {"cazmir:C1", 0x4258}, {"orlin:O1", 0x4F52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    EXPECT_EQ(bench.ReadReg(0x00), c.code);
    bench.WriteRegs({{0x00, 0}, {0x8000, 0x00FF}, {0x4000, 0xFFFF}});
    EXPECT_EQ(bench.ReadReg(0x00), c.code);
  }
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Firmware().SetModelIdentity(0x1234);
  EXPECT_EQ(bench.ReadReg(0x00), 0x1234);
  bench.Firmware().PowerOn();
  bench.WriteRegs({{0x00, 0}});
  EXPECT_EQ(bench.ReadReg(0x00), 0x1234) << "kept across a power cycle";
}

TEST(RegisterFile, TimeStampLatchCopiesTheSampleCounter) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.clock->AdvanceUs(1234567);  // 138,271,504 ticks at 112 per microsecond
  bench.WriteRegs({{0x8041, 0x8000}});
  const auto w = bench.ReadRegs({0x4C, 0x4D, 0x4E, 0x4F});
  const std::uint64_t ticks = w[0] | (std::uint64_t{w[1]} << 16) | (std::uint64_t{w[2]} << 32) |
                              (std::uint64_t{w[3]} << 48);
  EXPECT_EQ(ticks, 1234567ull * 112ull);
  EXPECT_EQ(bench.ReadReg(0x41) & 0xC000, 0) << "latch bits clear themselves";
  // Later time does not change the latched copy until the next latch.
  bench.clock->AdvanceUs(10);
  EXPECT_EQ(bench.ReadReg(0x4C), w[0]);
}

TEST(RegisterFile, FrameIdDoesNotAdvanceWhileStopped) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x8041, 0x4000}});
  const auto first = bench.ReadRegs({0x4A, 0x4B});
  bench.clock->AdvanceMs(100);
  bench.WriteRegs({{0x8041, 0x4000}});
  EXPECT_EQ(bench.ReadRegs({0x4A, 0x4B}), first);
}

TEST(RegisterFile, FrameDescriptorReadsBackWhatWasWritten) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x43, 0xFFFF}, {0x2000, 5}, {0x43, 0x0007}});
  EXPECT_EQ(bench.ReadReg(0x43), 0x0007);
}

TEST(RegisterFile, InlineTimeStampsHoldTheArrivalOfTheLastTenPackets) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  for (int i = 1; i <= 3; ++i) {
    bench.clock->AdvanceUs(1000);
    bench.Send(22);
  }
  bench.clock->AdvanceUs(1000);
  std::vector<std::uint16_t> addresses;
  for (std::uint16_t a = 0x1100; a < 0x1128; ++a) addresses.push_back(a);
  const auto w = bench.ReadRegs(addresses);
  auto stamp = [&](int k) {
    return w[4 * k] | (std::uint64_t{w[4 * k + 1]} << 16) | (std::uint64_t{w[4 * k + 2]} << 32) |
           (std::uint64_t{w[4 * k + 3]} << 48);
  };
  EXPECT_EQ(stamp(0), 4000ull * 112) << "the read itself, newest first";
  EXPECT_EQ(stamp(1), 3000ull * 112);
  EXPECT_EQ(stamp(3), 1000ull * 112);
  EXPECT_EQ(stamp(4), 0ull);
}

TEST(RegisterFile, ProfilingStampsCoverEveryItemOfTheLastPacket) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x2000, 1}, {0x2001, 2}, {0x2002, 3}});
  // Registers 0x1200 .. 0x1200 + count + 1: N, then N - 1 stamps of a 48 MHz counter.
  const auto w = bench.ReadRegs({0x1200, 0x1201, 0x1202, 0x1203, 0x1204});
  ASSERT_EQ(w[0], 5);
  for (int k = 2; k < 5; ++k) {
    const double us = static_cast<std::uint16_t>(w[k] - w[k - 1]) * 0.020833332;
    EXPECT_NEAR(us, 1.5, 1e-3) << "item " << k - 2;
  }
  // A read starting at 0x1200 does not overwrite the stamps it reads.
  EXPECT_EQ(bench.ReadReg(0x1200), 5);
}

TEST(RegisterFile, BatteryAndChargerWindows) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadReg(0x2500 + 19) & 0x4000, 0x4000) << "battery present";
  EXPECT_EQ(bench.ReadReg(0x2400 + 0x0D), 87);
}

}  // namespace
}  // namespace VYX_API
