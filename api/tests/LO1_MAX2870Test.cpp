// The Orlin LO1 driver (MAX2870): register words from the Orlin register
// map's field positions, the output divider, MOD, charge-pump band, N and
// FRAC of a tune, rewrites of changed registers only, and the double
// programming between 4.97 and 5.49 GHz.
#include "api/hardware/LO1_MAX2870.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// Each test tunes the driver inside a register transaction and compares the SPI words that reach
// the recording USB controller, along with the fields the driver reads back. SetUp has already
// initialized the chip, so a later tune shows only what changed since the previous one, and the
// order of tunes within a test matters. The expected numbers fit a 28 MHz reference: the VCO is 28
// MHz x (N + FRAC / MOD), and the output is the VCO divided by 2 to the power of the divider code.
constexpr std::uint16_t kLO1Select = 0x4;  // bit 2 of the Orlin map

std::string Lo1Spi(std::uint32_t word) { return SpiEvent("LO1", word); }
// Any select mask other than LO1's becomes "?", so a word sent to another chip cannot pass for one
// of the expected events.
std::string LO1Name(unsigned mask) { return mask == kLO1Select ? "LO1" : "?"; }

// The words Initialize writes (N 142, FRAC 2400, MOD 2800, divider code 1).
constexpr std::uint32_t kR5 = 0x01400005, kR4 = 0x62930384, kR3 = 0x0000000B, kR2 = 0x40013DC2,
                        kR1 = 0x2000D781, kR0 = 0x00474B00;

// The register map has to be installed before Initialize, since the driver writes nothing without
// it. The logged error would then be the only sign.
class LO1_MAX2870Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(0, NewOrlinRegisterMap());
    StartLog(LOG_ERROR);
    Run([&] { lo1.Initialize(nullptr); });
  }
  // The SPI words of f() run inside a register transaction.
  template <class F>
  std::vector<std::string> Run(F f) {
    std::vector<std::string> spi;
    for (const std::string& e : TransactionEvents(usb, rf, LO1Name, f)) {
      // Keeps the SPI words alone and drops the transaction's other events, so the counts in the
      // tests are counts of register writes.
      if (e.rfind("spi", 0) == 0) spi.push_back(e);
    }
    return spi;
  }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  LO1_MAX2870 lo1{&rf};
};

TEST_F(LO1_MAX2870Test, InitializeWritesRegistersFiveDownToZeroAt4GHzVco) {
  // This is the second Initialize after the one in SetUp, and all six words are expected again: it
  // writes every register whether or not it has changed.
  EXPECT_EQ(Run([&] { lo1.Initialize(nullptr); }),
            (std::vector<std::string>{Lo1Spi(kR5), Lo1Spi(kR4), Lo1Spi(kR3), Lo1Spi(kR2), Lo1Spi(kR1), Lo1Spi(kR0)}));
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kN), 142u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kFrac), 2400u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kMod), 2800u);
  EXPECT_NEAR(lo1.GetLOFreq(), 2e9, 1e-3) << "VCO 4 GHz behind divider code 1";
  EXPECT_EQ(lo1.GetLockWaitTime(), 0);
  EXPECT_FALSE(LogHas("ERROR"));
}

TEST_F(LO1_MAX2870Test, OneGigahertzRewritesOnlyTheChangedRegisters) {
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(1e9); }),
            (std::vector<std::string>{Lo1Spi(0x62A30184), Lo1Spi(0x400133C2), Lo1Spi(0x20008071), Lo1Spi(0x00470060)}))
      << "divider 4 and flag 0 (R4), charge pump 9 (R2), MOD 14 (R1), N 142 and FRAC 12 (R0)";
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kDividerCode), 2u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kMod), 14u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kN), 142u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kFrac), 12u);
  EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kChargePump), 9u);
  EXPECT_NEAR(lo1.GetLOFreq(), 1e9, 1e-3);
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(1e9); }), std::vector<std::string>{Lo1Spi(0x00470060)}) << "register 0 always";
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(1.01e9); }).size(), 1u) << "same divider and VCO band";
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(1.1e9); }).size(), 2u) << "VCO 4.4 GHz: another charge-pump band";
}

TEST_F(LO1_MAX2870Test, DividerModChargePumpNAndFracAcrossTheRange) {
  struct Case {
    double freqHz;
    // MOD is 56 divided by the output divider, so the output step stays 0.5 MHz: with code 3, 28
    // MHz / 7 = 4 MHz at the VCO, divided by 8.
    std::uint32_t dividerCode, mod, fundamental, chargePump, n, frac;
    // Differs from freqHz where the request is limited to 450 MHz to 6 GHz, or rounded to the 0.5
    // MHz step.
    double readHz;
  };
  // For 2.9 GHz the divider is 2 and the VCO runs at 5.8 GHz: 5800 / 28 = 207 + 4/28. For 3.02386
  // GHz the fraction is 55.72 of 56, which rounds to 56; the tune has to carry that into N, giving
  // 108 and 0.
  const Case cases[] = {
      {6e9, 0, 56, 1, 14, 214, 16, 6e9},         {7e9, 0, 56, 1, 14, 214, 16, 6e9},
      {3e9, 0, 56, 1, 7, 107, 8, 3e9},           {2.9e9, 1, 28, 0, 14, 207, 4, 2.9e9},
      {750e6, 2, 14, 0, 7, 107, 2, 750e6},       {700e6, 3, 7, 0, 13, 200, 0, 700e6},
      {400e6, 3, 7, 0, 8, 128, 4, 450e6},        {5.3e9, 0, 56, 1, 13, 189, 16, 5.3e9},
      {3.02386e9, 0, 56, 1, 7, 108, 0, 3.024e9},  // FRAC would round up to MOD: N + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freqHz);
    Run([&] { lo1.SetLOFreq(c.freqHz); });
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kDividerCode), c.dividerCode);
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kMod), c.mod);
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kFundamental), c.fundamental);
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kChargePump), c.chargePump);
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kN), c.n);
    EXPECT_EQ(lo1.FieldValue(LO1_MAX2870::kFrac), c.frac);
    // FRAC equal to MOD would be a whole step of N, so the carry has to have happened before the
    // register is written.
    EXPECT_LT(lo1.FieldValue(LO1_MAX2870::kFrac), lo1.FieldValue(LO1_MAX2870::kMod));
    EXPECT_NEAR(lo1.GetLOFreq(), c.readHz, 1.0);
    const std::uint32_t r0 = lo1.RegisterWord(0);
    EXPECT_EQ(r0 & 0x7, 0u);
    EXPECT_EQ((r0 >> 15) & 0xFFFF, c.n) << "N at bit 15";
    EXPECT_EQ((r0 >> 3) & 0xFFF, c.frac) << "FRAC at bit 3";
    EXPECT_EQ(r0 >> 31, 0u) << "integer mode off";
    EXPECT_EQ((lo1.RegisterWord(2) >> 6) & 1u, 1u);
  }
}

TEST_F(LO1_MAX2870Test, Between4_97And5_49GHzTheTuneIsProgrammedTwice) {
  // Coming from Initialize, the divider code, charge pump and MOD all change, so R4, R2 and R1
  // precede R0.
  const std::vector<std::string> twice = Run([&] { lo1.SetLOFreq(5.2e9); });
  ASSERT_EQ(twice.size(), 5u) << "R4, R2, R1, R0, then R0 again after the 1 ms sleep";
  EXPECT_EQ(twice[3], twice[4]);
  EXPECT_EQ(twice[3], Lo1Spi(lo1.RegisterWord(0)));
  // The sleep sends what was queued and waits on the instrument (register reads) before the second programming.
  const std::vector<RecordingUSBController::Packet> packets = usb.Packets();
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(packets.front().kind, RecordingUSBController::Kind::Write);
  EXPECT_EQ(packets.front().items.size(), 12u) << "R4, R2, R1 and R0, three register writes each";
  EXPECT_EQ(packets[1].kind, RecordingUSBController::Kind::Read);
  EXPECT_EQ(packets.back().kind, RecordingUSBController::Kind::Write);
  EXPECT_EQ(packets.back().items.size(), 3u) << "R0 alone";
  // From here on the counts build on the tune before. Divider and MOD stay the same, so only R2
  // can join R0, and it does when the charge-pump band changes.
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(4.97e9); }).size(), 2u) << "the lower end counts: R0 twice (same band)";
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(5.49e9); }).size(), 3u) << "the upper end counts: R2 (VCO band), R0 twice";
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(5.5e9); }).size(), 1u) << "above: once, R0 only (same band)";
  // Two words again, but not a repeated R0: coming down from 5.5 GHz changes the charge-pump band,
  // so these are R2 and a single R0.
  EXPECT_EQ(Run([&] { lo1.SetLOFreq(4.96e9); }).size(), 2u) << "below: once";
}

TEST_F(LO1_MAX2870Test, WithoutARegisterMapNothingIsWritten) {
  TestRFControl bare{nullptr, &usb};
  LO1_MAX2870 orphan{&bare};
  // The bare control shares the USB recorder with the fixture, whose SetUp has already sent
  // packets; they must go before the count means anything.
  usb.ClearPackets();
  orphan.Initialize(nullptr);
  EXPECT_EQ(usb.PacketCount(), 0u);
  // Register 5 is the first one Initialize writes, so the error already names the first attempt.
  EXPECT_TRUE(LogHas("ERROR: LO1_MAX2870 - no register map, register 5 not written"));
}

}  // namespace
}  // namespace VYX_API::test
