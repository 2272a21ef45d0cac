// The frequency-converter module end to end: RF control on the live USB
// controller against each emulated module variant (detection, kind, board
// revision, FPGA version), a band sequence's module registers as the
// emulated instrument holds them, and the 10 dB relay's stored state.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// Brings up one emulated instrument from its description string. The RF control keeps a raw
// pointer to the controller, so the members are declared bench, controller, RF control and are
// destroyed in the opposite order.
struct ModuleConnection {
  explicit ModuleConnection(const std::string& description) : bench(description) {
    usb = bench.MakeController();
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // connection is recorded and the set-up carries on.
    EXPECT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    // What the family set-up caches before it runs the detection.
    rf->SetPCBRevision(static_cast<std::uint8_t>(rf->QueryPCBRevision()));
  }
  RegisterFile& Registers() { return bench.Firmware().Registers(); }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
};

TEST(RFControlModuleEmulator, DetectionKindAndRevisionOfEachVariant) {
  // The version's minor part counts in thousandths, so mfcfpga=1.17 is expected as 1 + 17/1000 =
  // 1.017, not 1.17.
  const struct {
    const char* description;
    bool present;
    bool is18GHz;
    MfcBoardRevision revision;
    double fpga;
  } cases[] = {
      {"bexel:B0000001", false, false, MfcBoardRevision_Unknown, 0.0},
      {"bexel:B0000001,mfc=18a", true, true, Mfc18BoardRevision_RevA, 2.003},
      {"bexel:B0000001,mfc=18b,pcb=8", true, true, Mfc18BoardRevision_RevB, 2.003},
      {"bexel:B0000001,mfc=32a", true, false, Mfc32BoardRevision_RevA, 2.003},
      {"bexel:B0000001,mfc=32b,mfcfpga=1.17", true, false, Mfc32BoardRevision_RevB, 1.017},
      {"cazmir:C0000001,mfc=32c,pcb=9", true, false, Mfc32BoardRevision_RevC, 2.003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ModuleConnection k(c.description);
    EXPECT_EQ(k.rf->IsMFCInterfacePresent(), c.present);
    // The detection sets the present flag and the kind that the getters below return, so it has to
    // run before them.
    EXPECT_EQ(k.rf->DetectMFCModule(), c.present);
    EXPECT_EQ(k.rf->IsMFCPresent(), c.present);
    EXPECT_EQ(k.rf->IsMFC18GHzModule(), c.is18GHz);
    EXPECT_EQ(k.rf->GetMFCBoardRevision(), c.revision);
    EXPECT_DOUBLE_EQ(k.rf->GetMFCFPGAVersion(), c.fpga);
    // Covers the two enable bits 0x8000 and 0x4000 and the module's answer bit 0x2000, for the
    // instrument without a module too.
    EXPECT_EQ(k.Registers().Peek(0x28) & 0xE000, 0) << "the interface is left disabled";
  }
}

TEST(RFControlModuleEmulator, BandSequenceLeavesTheModuleRegisters) {
  ModuleConnection k("bexel:B0000001,mfc=32c,pcb=8");
  ASSERT_TRUE(k.rf->DetectMFCModule());
  // Called for its effect, not its result: the query leaves the board revision in the RF control,
  // where the band set-up finds it.
  k.rf->GetMFCBoardRevision();
  RegisterFile& r = k.Registers();
  // The band's writes are queued and sent when the transaction closes, so the emulated registers
  // may be checked only after this returns.
  auto band = [&](std::int32_t b) {
    k.rf->openTransaction();
    k.rf->SetFreqBandSelect(b);
    k.rf->closeTransaction();
  };
  band(24);
  EXPECT_EQ(r.Peek(0x2824), 0x0003);
  EXPECT_EQ(r.Peek(0x2826), 0x000C);
  EXPECT_EQ(r.Peek(0x2828), 0x0303);
  EXPECT_EQ(r.Peek(0x282A), 0x000C);
  EXPECT_EQ(r.Peek(0x2820) & 0x0030, 0x0020) << "high band selected";
  EXPECT_EQ(r.Peek(0x34) & 0x0022, 0x0022) << "IF switch 2 and, from PCB revision 8, LO1 to the module";
  EXPECT_TRUE(k.rf->GetMFCHighBandPath());
  band(36);
  EXPECT_EQ(r.Peek(0x2824), 0x0030);
  EXPECT_EQ(r.Peek(0x2826), 0x1800);
  EXPECT_EQ(r.Peek(0x2828), 0x3030);
  EXPECT_EQ(r.Peek(0x282A), 0x000C);
  band(16);
  // Band 16 writes an index to 0x282C instead of path words, so 0x2828 must still hold the value
  // of band 36.
  EXPECT_EQ(r.Peek(0x282C), 7);
  EXPECT_EQ(r.Peek(0x2828), 0x3030) << "an index band leaves the words to the module";
  band(2);
  EXPECT_EQ(r.Peek(0x2820) & 0x0030, 0x0010) << "high band deselected";
  EXPECT_EQ(r.Peek(0x34) & 0x0022, 0);
  // The filter bank is the five-bit field in bits 12:8 of 0x36.
  EXPECT_EQ((r.Peek(0x36) >> 8) & 0x1F, 0x0D) << "band 2's filter bank of PCB revision 5 and later";
  EXPECT_FALSE(k.rf->GetMFCHighBandPath());
}

TEST(RFControlModuleEmulator, RelayStateLivesInTheInstrument) {
  ModuleConnection k("bexel:B0000001,mfc=18b");
  ASSERT_TRUE(k.rf->DetectMFCModule());
  RegisterFile& r = k.Registers();
  r.Poke(0x2820, 0x0F00);
  // Forced, so the coil is pulsed whatever state the instrument has stored. Bits 2:0 are replaced
  // and 0x0F00 stays.
  k.rf->SetMFC10dBEnable(false, true);
  EXPECT_EQ(r.Peek(0x2820), 0x0F04) << "reset coil released, state bit 2 of the 18 GHz module";
  EXPECT_FALSE(k.rf->GetMFC10dBEnable());
  // Not forced, yet it pulses because the stored state is off. On this module bit 2 is clear when
  // the relay state is on.
  k.rf->SetMFC10dBEnable(true, false);
  EXPECT_EQ(r.Peek(0x2820), 0x0F00);
  EXPECT_EQ(r.Peek(0x10E7), 1);
  // Another RF control on the same instrument reads the stored state.
  TestRFControl other(nullptr, k.usb.get());
  other.InstallFamily(1, NewBexelRegisterMap());
  // The module flag belongs to each RF control, and without a detected module the relay getter
  // answers false whatever is stored.
  ASSERT_TRUE(other.DetectMFCModule());
  EXPECT_TRUE(other.GetMFC10dBEnable());
}

}  // namespace
}  // namespace VYX_API::test
