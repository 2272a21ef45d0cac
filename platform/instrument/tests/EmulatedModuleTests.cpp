// The board identity register 0x01 as the description sets it, and the
// frequency-converter module variants: the interface-present bits, the
// handshake of register 0x28, identity, kind, revision and FPGA version.
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

// Register 0x01 is put together from the options: pcb fills bits 3:0 (3 by default), 3ghz sets
// 0x0100 unless it is 0, tg=1 sets 0x0200 and a module sets 0x8400. For cazmir with 18b, pcb=15
// and tg=1 that makes 0x8400 + 0x0200 + 0x0100 + 0x000F = 0x870F. A bare mfc means the 32 GHz
// revision C, and option names and values may be in either case.
TEST(EmulatedModule, DescriptionChoosesTheModuleAndTheBoardIdentity) {
  struct Case {
    const char* description;
    MfcModule module;
    bool mfcFlash;
    std::uint16_t identity;  // register 0x01
  } cases[] = {
      {"bexel:B1", MfcModule::None, false, 0x0103},
      {"bexel:B1,pcb=5,3ghz=0,tg=1", MfcModule::None, false, 0x0205},
      {"bexel:B1,mfc", MfcModule::Ghz32RevC, true, 0x8503},
      {"bexel:B1,MFC=18A,pcb=8", MfcModule::Ghz18RevA, true, 0x8508},
      {"cazmir:C1,mfc=18b,pcb=15,tg=1", MfcModule::Ghz18RevB, true, 0x870F},
      {"bexel:B1,mfc=32a,3ghz=0", MfcModule::Ghz32RevA, true, 0x8403},
      {"bexel:B1,mfc=32b", MfcModule::Ghz32RevB, true, 0x8503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<InstrumentSpec> specs;
    std::string error;
    ASSERT_TRUE(EmulatorConfig::Parse(c.description, specs, error)) << error;
    EXPECT_EQ(specs[0].mfcModule, c.module);
    EXPECT_EQ(specs[0].mfc, c.mfcFlash);
    EXPECT_EQ(specs[0].BoardIdentity(), c.identity);
    // The bench takes the same text, so the identity is checked twice: as computed from the spec
    // and as the host reads it from the register.
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    EXPECT_EQ(bench.ReadReg(0x01), c.identity);
    EXPECT_EQ(bench.Firmware().MfcFlash() != nullptr, c.mfcFlash);
  }
}

// The values sit just outside what is accepted: pcb=15 parses in the test above and 16 does not.
// Unlike mfc, tg needs a value, and mfcfpga needs both a major and a minor number, with 256 too
// large for the minor.
TEST(EmulatedModule, BadModuleAndIdentityOptionsAreRefused) {
  for (const char* description : {"bexel:B1,mfc=24a", "bexel:B1,mfc=", "bexel:B1,pcb=16", "bexel:B1,pcb=x",
                                  "bexel:B1,3ghz=2", "bexel:B1,tg", "bexel:B1,mfcfpga=3", "bexel:B1,mfcfpga=1.256"}) {
    SCOPED_TRACE(description);
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_FALSE(EmulatorConfig::Parse(description, specs, error));
    EXPECT_NE(error.find("option"), std::string::npos) << error;
    EXPECT_TRUE(specs.empty());
  }
}

// Without a module all three registers read 0, so a zero at 0x2800 tells the host that none is
// fitted. The revision field counts differently by kind: A is 1 on the 18 GHz module but 0 on the
// 32 GHz one, so it can only be read together with bit 8.
TEST(EmulatedModule, IdentityKindRevisionAndFpgaVersionOfEachVariant) {
  struct Case {
    const char* description;
    std::uint16_t identity;  // 0x2800
    std::uint16_t board;     // 0x2802: bit 8 the 18 GHz module, bits 3:0 the revision field
    // Major version in the high byte, minor in the low byte: 1.17 gives 0x0111, and 0x0203 is the
    // default, 2.3.
    std::uint16_t fpga;      // 0x2804
  } cases[] = {
      {"bexel:B1", 0, 0, 0},
      {"bexel:B1,mfc=18a", 0xA526, 0x0101, 0x0203},
      {"bexel:B1,mfc=18b,mfcfpga=1.17", 0xA526, 0x0102, 0x0111},
      {"bexel:B1,mfc=32a", 0xA526, 0x0000, 0x0203},
      {"bexel:B1,mfc=32b", 0xA526, 0x0001, 0x0203},
      {"bexel:B1,mfc=32c,mfcfpga=4.0", 0xA526, 0x0002, 0x0400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    EXPECT_EQ(bench.ReadRegs({0x2800, 0x2802, 0x2804}), (std::vector<std::uint16_t>{c.identity, c.board, c.fpga}));
  }
}

// The address carries the kind of write: 0x8028 sets the given bits of register 0x28, 0x4028
// clears them, and plain 0x28 replaces the whole word. In the register 0x8000 enables the
// interface, 0x4000 is the host's pulse and 0x2000 the module's answer, so enabled and answered
// reads 0xA000.
TEST(EmulatedModule, HandshakeAnswersAPulseWhileTheInterfaceIsEnabled) {
  InstrumentTestBench bench("bexel:B1,mfc=18a");
  ASSERT_TRUE(bench.Open());
  // A pulse without the interface enabled goes unanswered.
  bench.WriteRegs({{0x8028, 0x4000}, {0x4028, 0x4000}});
  EXPECT_EQ(bench.ReadReg(0x28) & 0x2000, 0);
  // Enable, pulse: answered at the end of the pulse, not before.
  bench.WriteRegs({{0x8028, 0x8000}, {0x8028, 0x4000}});
  EXPECT_EQ(bench.ReadReg(0x28) & 0x2000, 0);
  bench.WriteRegs({{0x4028, 0x4000}});
  EXPECT_EQ(bench.ReadReg(0x28), 0xA000);
  // The host cannot clear the answer; disabling the interface does.
  bench.WriteRegs({{0x4028, 0x2000}});
  EXPECT_EQ(bench.ReadReg(0x28), 0xA000);
  bench.WriteRegs({{0x4028, 0x8000}});
  EXPECT_EQ(bench.ReadReg(0x28), 0x0000);
  // Other bits of the register stay the host's (the module's start-up words).
  bench.WriteRegs({{0x28, 0x1280}});
  EXPECT_EQ(bench.ReadReg(0x28), 0x1280);
}

TEST(EmulatedModule, NoModuleNeverAnswersAndAResetStartsUnanswered) {
  InstrumentTestBench none("bexel:B1");
  ASSERT_TRUE(none.Open());
  none.WriteRegs({{0x8028, 0x8000}, {0x8028, 0x4000}, {0x4028, 0x4000}});
  // Only the enable bit the host set is left; the answer bit 0x2000 stays clear.
  EXPECT_EQ(none.ReadReg(0x28), 0x8000);

  InstrumentTestBench fitted("bexel:B1,mfc=32b");
  ASSERT_TRUE(fitted.Open());
  fitted.WriteRegs({{0x8028, 0x8000}, {0x8028, 0x4000}, {0x4028, 0x4000}});
  ASSERT_EQ(fitted.ReadReg(0x28), 0xA000);
  // Power-on is called on the firmware directly, so the device stays open and no reboot on the bus
  // is involved.
  fitted.Firmware().PowerOn();
  EXPECT_EQ(fitted.Firmware().Registers().Peek(0x28), 0);
  EXPECT_EQ(fitted.Firmware().Registers().Peek(0x2800), 0xA526) << "the identity survives a power cycle";
}

TEST(EmulatedModule, ControlRegistersHoldWhatTheHostWrites) {
  InstrumentTestBench bench("bexel:B1,mfc=32c");
  ASSERT_TRUE(bench.Open());
  std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
  std::vector<std::uint16_t> addresses;
  // Eighteen registers at even addresses, each given a value made from its own address, so a write
  // that landed in the wrong one would show.
  for (std::uint16_t a = 0x280A; a <= 0x282C; a += 2) {
    writes.emplace_back(a, static_cast<std::uint16_t>(0x1000 + a));
    addresses.push_back(a);
  }
  bench.WriteRegs(writes);
  std::vector<std::uint16_t> expected;
  for (std::uint16_t a : addresses) expected.push_back(static_cast<std::uint16_t>(0x1000 + a));
  EXPECT_EQ(bench.ReadRegs(addresses), expected);
  // Set and clear work here as on register 0x28, in the order listed: 0x3820 with 0x0030 set is
  // 0x3830, and with 0x1000 cleared 0x2830.
  bench.WriteRegs({{0xA820, 0x0030}, {0x6820, 0x1000}});
  EXPECT_EQ(bench.ReadReg(0x2820), ((0x1000 + 0x2820) | 0x0030) & ~0x1000);
}

}  // namespace
}  // namespace VYX_API
