// The LMX2571, second-LO and Orlin LO drivers through the real RF control
// and USB controller against the emulated instrument: the LMX2571's bulk
// block of device 14 holding the changed registers and R0, and the HMC833,
// MAX2870 and ADF4360 words as single SPI transfers to their chip selects,
// in the order the drivers send them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/hardware/LO1_MAX2870.h"
#include "api/hardware/LO2_ADF4360.h"
#include "api/hardware/LO2_HMC833LP6GE.h"
#include "api/hardware/LO_LMX2571.h"
#include "api/hardware/LoSelectWords.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// Places the data from bit 1 and the register number from bit 25, so data must stay within 24 bits
// or it would run into the register number. HmcWord(3, 20) gives 0x28 | 0x06000000 = 0x06000028.
std::uint32_t HmcWord(std::uint8_t reg, std::uint32_t data) { return data << 1 | static_cast<std::uint32_t>(reg) << 25; }
// Wraps a VCO subsystem write into register 5: the sub-register goes to bit 3 and its data to bit
// 7, so the sub-register must stay below 16. HmcVcoWord(3, 64) carries 24 | 8192 = 0x2018 as its
// data.
std::uint32_t HmcVcoWord(std::uint8_t reg, std::uint32_t data) { return HmcWord(5, reg << 3 | data << 7); }

// There is no SetUp, because the tests need different instruments: each calls Connect first. The
// recorded words pile up over a whole test, so later checks have to skip or repeat the earlier
// ones.
class SecondLOEmulatorTest : public ::testing::Test {
 protected:
  void Connect(const char* description, int platform, cControlRegisters* map) {
    bench = std::make_unique<USBTestBench>(description);
    usb = bench->MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(platform, map);
    // Bulk SPI is switched on for platform 1 alone. The Orlin test passes 0, and its words must
    // all go out as single transfers.
    rf->EnableBulkSpi(platform == 1);
    StartLog(LOG_ERROR);
  }
  void TearDown() override { GLOGGER().setDefaultLogMask(); }

  // Runs f inside a register transaction whose queued mailboxes are committed.
  template <class F>
  void InTransaction(F f) {
    // The commit has to come after f, which queues the mailbox values, and before the transaction
    // closes; the Mailbox checks in the tests rely on the values having arrived by then.
    rf->openTransaction();
    f();
    rf->CommitScratchPadQueue();
    rf->closeTransaction();
  }
  // Copies the words from index first to the end. The position must not lie beyond the recorded
  // number of words.
  std::vector<std::uint32_t> BulkWordsSince(std::size_t first) {
    const std::vector<std::uint32_t>& all = bench->Firmware().BulkSpiWords();
    return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
  }
  std::vector<std::uint32_t> Transfers(std::uint16_t mask) { return bench->Firmware().SpiTransfers(mask); }
  // Mailboxes are consecutive registers from 0x1000, so mailbox 18 is read at 0x1012.
  std::uint16_t Mailbox(unsigned id) { return bench->Firmware().Registers().Peek(0x1000 + id); }

  // Members are destroyed in reverse order: rf goes before the controller it points to, and the
  // controller before the bench it came from.
  std::unique_ptr<USBTestBench> bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
};

TEST_F(SecondLOEmulatorTest, Lmx2571TunesInOneBulkBlockOfDevice14) {
  Connect("bexel:B0000001", 1, NewBexelRegisterMap());
  const std::uint16_t select = ChipSelectMaskOf(rf.get(), LoSelectWords::kLO1ClockSynthSelectField);
  // 0x4000 is bit 14, the same number that names the device in the bulk header checked below.
  EXPECT_EQ(select, 0x4000);
  LO_LMX2571 lmx(rf.get(), select);
  InTransaction([&] { lmx.Initialize(nullptr); });
  const std::vector<std::uint32_t> all = BulkWordsSince(0);
  ASSERT_EQ(all.size(), 44u) << "every register of the image";
  // The upper 16 bits of a word are the register number. The first word, 0x3CA000, is therefore
  // register 0x3C = 60, and the numbers must fall strictly, so no register is sent twice.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i - 1] >> 16, all[i] >> 16) << "60 down to 0";
  EXPECT_EQ(all.front(), 0x3CA000u);
  EXPECT_EQ(all.back(), 0x000083u) << "R0 last";
  // The header holds the device number in the high byte and the word count in the low byte: 14 and
  // 44 give 0x0E2C.
  EXPECT_EQ(bench->Firmware().Registers().Peek(kBulkHeader), (14 << 8) | 44);
  EXPECT_EQ(Mailbox(RFControl::kMailboxSequencerPauseMs), 20);
  // This mailbox counts in 10 kHz steps, so 11200 stands for 112 MHz.
  EXPECT_EQ(Mailbox(LO_LMX2571::kFrequencyMailbox), 11200);

  InTransaction([&] { lmx.SetLOFreq(80.2e6); });
  // Reading starts at 44 to skip the words of Initialize. A retune sends just the registers that
  // changed, with R0 as the closing word.
  EXPECT_EQ(BulkWordsSince(44), (std::vector<std::uint32_t>{0x06EF81, 0x000083})) << "R6 (dividers 7 and 8), R0";
  EXPECT_EQ(bench->Firmware().Registers().Peek(kBulkHeader), (14 << 8) | 2);
  EXPECT_EQ(Mailbox(LO_LMX2571::kFrequencyMailbox), 8020);
  // The mailbox keeps the requested 80.2 MHz as 8020, while the driver reports the 80 MHz that its
  // settings produce.
  EXPECT_EQ(lmx.GetLOFreq(), 80e6);
  EXPECT_TRUE(Transfers(select).empty()) << "no single SPI transfer";

  InTransaction([&] { lmx.SetOutputPower(12.9); });
  EXPECT_EQ(Transfers(select), std::vector<std::uint32_t>{0x070C44}) << "the power goes out as one word";
  EXPECT_FALSE(LogHas("ERROR"));
}

TEST_F(SecondLOEmulatorTest, Hmc833WordsReachItsChipSelect) {
  Connect("bexel:B0000001", 1, NewBexelRegisterMap());
  LO2_HMC833LP6GE lo2(rf.get());
  InTransaction([&] { lo2.Initialize(nullptr); });
  // Initialize writes the plain registers first and then tunes: the last four entries have the
  // same registers in the same order as the later SetLOFreq.
  const std::vector<std::uint32_t> init = {
      HmcWord(1, 0x2),      HmcWord(2, 1),        HmcWord(3, 0x19),     HmcWord(4, 0),     HmcWord(5, 0),
      HmcWord(6, 0x303CA),  HmcWord(7, 0x4D),     HmcWord(8, 0xC1BEFF), HmcWord(9, 0x196C), HmcWord(10, 0x4046),
      HmcWord(11, 0xF8061), HmcWord(12, 0),       HmcWord(15, 0x81),    HmcVcoWord(3, 64), HmcVcoWord(2, 193),
      HmcVcoWord(0, 0),     HmcWord(3, 20)};
  EXPECT_EQ(Transfers(0x2000), init) << "bit 13 of the Bexel/Cazmir map";
  // This mailbox counts in 100 kHz steps, unlike that of the LMX2571: 44800 is 4.48 GHz, and the
  // 1.12 GHz below becomes 11200. In 10 kHz steps neither value would fit into 16 bits.
  EXPECT_EQ(Mailbox(18), 44800);

  InTransaction([&] { lo2.SetLOFreq(1.12e9); });
  std::vector<std::uint32_t> expected = init;
  for (std::uint32_t w : {HmcVcoWord(3, 81), HmcVcoWord(2, 130), HmcVcoWord(0, 0), HmcWord(3, 20)}) {
    expected.push_back(w);
  }
  // The transfer list still contains the initial words, so the expectation is the first list with
  // the four tuning words appended.
  EXPECT_EQ(Transfers(0x2000), expected);
  EXPECT_EQ(Mailbox(18), 11200);
  EXPECT_EQ(lo2.GetLOFreq(), 1.12e9);
  // Bulk SPI is enabled for this platform, yet this driver must not use it.
  EXPECT_TRUE(bench->Firmware().BulkSpiWords().empty());
}

TEST_F(SecondLOEmulatorTest, OrlinLO1AndLO2WordsReachTheirChipSelects) {
  Connect("orlin:O0000001", 0, NewOrlinRegisterMap());
  LO1_MAX2870 lo1(rf.get());
  LO2_ADF4360 lo2(rf.get());
  InTransaction([&] {
    lo1.Initialize(nullptr);
    lo1.SetLOFreq(1e9);
  });
  // The low three bits of each word are its register number: 0x01400005 ends in 5 and 0x62930384
  // in 4, which makes the order visible in the values.
  EXPECT_EQ(Transfers(0x4), (std::vector<std::uint32_t>{0x01400005, 0x62930384, 0x0000000B, 0x40013DC2, 0x2000D781,
                                                        0x00474B00, 0x62A30184, 0x400133C2, 0x20008071, 0x00470060}))
      << "registers 5 to 0, then the tune's R4, R2, R1 and R0";
  EXPECT_NEAR(lo1.GetLOFreq(), 1e9, 1e-3);
  InTransaction([&] { lo1.SetLOFreq(5.2e9); });
  const std::vector<std::uint32_t> words = Transfers(0x4);
  // Ten words from the first transaction plus five from this one. The last two must be equal,
  // because R0 is repeated unchanged after the sleep.
  ASSERT_EQ(words.size(), 15u) << "R4, R2, R1, R0 and R0 again after the synchronised sleep";
  EXPECT_EQ(words[13], words[14]);
  EXPECT_EQ(words[14], lo1.RegisterWord(0));

  InTransaction([&] { lo2.Initialize(nullptr); });
  // The low two bits select the latch: 0x240071 ends in 01 (R counter), 0x0B5120 in 00 (control)
  // and 0x00471E in 10 (N counter).
  EXPECT_EQ(Transfers(0x8), (std::vector<std::uint32_t>{0x240071, 0x0B5120, 0x00471E}))
      << "revision 0: the early R-counter latch, then 2.3 GHz";
  EXPECT_TRUE(bench->Firmware().BulkSpiWords().empty()) << "no bulk SPI on this family";
  EXPECT_FALSE(LogHas("ERROR"));
}

}  // namespace
}  // namespace VYX_API::test
