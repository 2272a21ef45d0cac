// The ADF4155 LO1 PLL driver: the register words of a tune (pinned from a
// hand calculation), the MOD2 look-up, the bulk write of the changed
// registers, the read-back of the frequency and the override file.

#include "api/hardware/PLL_ADF4155.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/support/LoOverrideFiles.h"

namespace VYX_API::test {
namespace {

// Makes FieldOf public, so the tests can cut a single named field such as kInt or kCPCurrent out
// of a register word and need not compare the whole word.
class PLL : public PLL_ADF4155 {
 public:
  using PLL_ADF4155::PLL_ADF4155;
  using TableDrivenLO::FieldOf;
};

// The words of a bulk queue for registers 8 to 0 of a golden case.
std::vector<std::uint32_t> AllDescending(const std::uint32_t (&w)[9]) {
  // Golden words are indexed by register number, with the address in the low four bits. The driver
  // queues the highest register first and register 0 last, so the order is reversed here.
  return {w[8], w[7], w[6], w[5], w[4], w[3], w[2], w[1], w[0]};
}

// Runs the driver over a real register layer and a USB controller that only records packets. Tests
// compare the bulk queue, the last-written words and the recorded packets, so no emulated
// instrument is needed.
class PLL_ADF4155Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    rf.EnableBulkSpi(true);
    StartLog(LOG_ERROR);
  }
  // The override test writes a file that tunes consult, so it is reset after each test to keep its
  // lines out of the next one.
  void TearDown() override { ResetLoOverrides(); }

  // The vector holds pointers, so a reference returned earlier stays valid when another PLL is
  // added. The twin-driver test needs this.
  PLL& Make() {
    plls.push_back(std::make_unique<PLL>(&rf, kAdf4155Select));
    return *plls.back();
  }
  // One tune in a transaction of its own; the bulk queue it sent.
  std::vector<std::uint32_t> Tune(PLL& pll, double freqHz, bool writeAll = true, double refHz = 112e6,
                                  double centerHz = 0.0) {
    // Earlier packets are dropped so that MailboxWrites sees only this tune. The transaction is
    // closed before the queue is returned, and the queue remains readable until a later tune
    // replaces it.
    usb.ClearPackets();
    rf.openTransaction();
    pll.SetLOFreq(freqHz, centerHz, writeAll, refHz);
    rf.closeTransaction();
    return pll.BulkQueue();
  }

  // Declaration order matters: each PLL points to rf and rf points to usb, so the PLLs must be
  // destroyed first and the controller last.
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  std::vector<std::unique_ptr<PLL>> plls;
};

// The inputs of one tune with the expected VCO frequency, MOD2 and words, where words[r] belongs
// to register r.
struct Adf4155GoldenCase {
  const char* name;
  double freqHz, refHz;
  bool offsetDisabled, tgEnabled;
  double vcoHz, mod2;
  std::uint32_t words[9];
};

// In the first row 5620.02 MHz / 56 MHz is 100.3575. INT 100 is 0x64, placed above the address
// digit in word 0. FRAC1 is the whole part of 0.3575 x 2^24, 5997854 or 0x5B851E, placed likewise
// in word 1. The 2 GHz and 8 GHz rows share one VCO frequency and differ only in register 6, which
// selects divider or doubler.
const Adf4155GoldenCase kAdf4155Golden[] = {
    {"5.62 GHz on 112 MHz: PFD 56 MHz, MOD2 112, VCO offset 20 kHz", 5.62e9, 112e6, false, false, 5.62002e9, 112,
     {0x00100640, 0x05B851E1, 0x00000702, 0x00000283, 0x3200C984, 0x02000005, 0x0001E006, 0x00000007, 0x1EA5FE18}},
    {"5.62 GHz with the offset disabled", 5.62e9, 112e6, true, false, 5.62e9, 112,
     {0x00100640, 0x05B6DB61, 0x00000702, 0x00000303, 0x3200C984, 0x02000005, 0x0001E006, 0x00000007, 0x1EA5FE18}},
    {"2 GHz: VCO 4 GHz, divider 2^1, prescaler 4/5, CP code 1", 2e9, 112e6, false, false, 4.00002e9, 112,
     {0x00000470, 0x06DCE431, 0x00000702, 0x00000103, 0x3200C584, 0x02000005, 0x0022C006, 0x00000007, 0x1EA5FE18}},
    {"8 GHz: doubler, VCO 4 GHz", 8e9, 112e6, false, false, 4.00002e9, 112,
     {0x00000470, 0x06DCE431, 0x00000702, 0x00000103, 0x3200C584, 0x02000005, 0x0002C006, 0x00000007, 0x1EA5FE18}},
    {"54 MHz: divider 2^6", 54e6, 112e6, false, false, 3.45602e9, 112,
     {0x000003D0, 0x0B6F2D51, 0x00000702, 0x00000203, 0x3200C584, 0x02000005, 0x00C32006, 0x00000007, 0x1EA5FE18}},
    {"140 MHz reference: PFD 70 MHz, MOD2 140", 5.62e9, 140e6, false, false, 5.62002e9, 140,
     {0x00100500, 0x049374B1, 0x000008C2, 0x00000363, 0x3200C984, 0x02000005, 0x00026006, 0x00000007, 0x1EA5FE18}},
    {"tracking generator on: lock-detect count 3", 5.62e9, 112e6, false, true, 5.62002e9, 112,
     {0x00100640, 0x05B851E1, 0x00000702, 0x00000283, 0x3200C984, 0x02000005, 0x0001E006, 0x00000307, 0x1EA5FE18}},
    {"112,000,001 Hz reference: no MOD2 row, 56", 5.62e9, 112000001.0, false, false, 5.62002e9, 56,
     {0x00100640, 0x05B850F1, 0x00000382, 0x00000133, 0x3200C984, 0x02000005, 0x0001E006, 0x00000007, 0x1EA5FE18}},
};

TEST_F(PLL_ADF4155Test, GoldenRegisterWords) {
  for (const Adf4155GoldenCase& c : kAdf4155Golden) {
    SCOPED_TRACE(c.name);
    // A new driver per row keeps the words and settings of one case out of the next.
    PLL& pll = Make();
    rf.openTransaction();
    // The tracking generator state belongs to the shared RF control, not to the PLL, so it must be
    // set for every row, off as well as on.
    rf.SetTGEnable(c.tgEnabled);
    rf.closeTransaction();
    // The setter returns whether the offset is now in use, which is the opposite of its argument.
    EXPECT_EQ(pll.SetFreqOffsetDisable(c.offsetDisabled), !c.offsetDisabled);
    EXPECT_EQ(pll.GetFreqOffsetDisable(), c.offsetDisabled);
    EXPECT_EQ(Tune(pll, c.freqHz, true, c.refHz), AllDescending(c.words));
    EXPECT_EQ(pll.CurrentVcoFreq(), c.vcoHz);
    EXPECT_EQ(pll.CurrentMod2(), c.mod2);
    for (std::uint8_t r = 0; r < 9; ++r) EXPECT_EQ(pll.LastWrittenWord(r), c.words[r]) << "register " << int{r};
  }
}

// A re-tune may take the words of a recent tune with the same inputs: one
// PLL tunes with that store, a twin takes the same steps with every tune
// computed afresh (LOG_ADF4155_DETAIL on); each step must send the same
// words and leave the same state, whichever input changed.
TEST_F(PLL_ADF4155Test, RecentTuningBlocksGiveTheWordsOfAFreshComputation) {
  struct Step {
    const char* name;
    double freqHz, refHz;
    bool offsetDisabled, tgEnabled;
  };
  // The order is the point: inputs change and then return to earlier values, so a stored tune that
  // ignored the reference, the offset switch or the tracking generator would give stale words. The
  // last two steps repeat one input to reach the store with a reference that has no MOD2 row.
  const Step steps[] = {
      {"first frequency", 5.62e9, 112e6, false, false},
      {"second frequency", 5.63e9, 112e6, false, false},
      {"first again", 5.62e9, 112e6, false, false},
      {"second again", 5.63e9, 112e6, false, false},
      {"another reference", 5.62e9, 140e6, false, false},
      {"the first inputs after the reference", 5.62e9, 112e6, false, false},
      {"the VCO offset disabled", 5.62e9, 112e6, true, false},
      {"the offset allowed again", 5.62e9, 112e6, false, false},
      {"the tracking generator on", 5.62e9, 112e6, false, true},
      {"and off", 5.62e9, 112e6, false, false},
      {"a reference without a MOD2 row", 5.62e9, 112000001.0, false, false},
      {"the same again", 5.62e9, 112000001.0, false, false},
  };
  PLL& kept = Make();
  PLL& fresh = Make();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    rf.openTransaction();
    rf.SetTGEnable(step.tgEnabled);
    rf.closeTransaction();
    kept.SetFreqOffsetDisable(step.offsetDisabled);
    fresh.SetFreqOffsetDisable(step.offsetDisabled);
    StartLog(LOG_ERROR);
    // Without writeAll the queue depends on what each driver wrote before, so equal queues also
    // show that both kept the same history of last-written words.
    const std::vector<std::uint32_t> keptWords = Tune(kept, step.freqHz, false, step.refHz);
    // The log has to be read here, because the mask is changed and the log started anew for the
    // twin.
    const bool keptLogged = LogHas("No Mod2 value found");
    // The detail mask forces a fresh computation and must be on for the twin only. It is taken off
    // again right after its tune.
    StartLog(LOG_ERROR | LOG_ADF4155_DETAIL);
    const std::vector<std::uint32_t> freshWords = Tune(fresh, step.freqHz, false, step.refHz);
    StartLog(LOG_ERROR);
    EXPECT_EQ(keptWords, freshWords);
    for (std::uint8_t r = 0; r < 9; ++r) EXPECT_EQ(kept.LastWrittenWord(r), fresh.LastWrittenWord(r)) << int{r};
    EXPECT_EQ(kept.CurrentVcoFreq(), fresh.CurrentVcoFreq());
    EXPECT_EQ(kept.CurrentMod2(), fresh.CurrentMod2());
    EXPECT_EQ(kept.GetLOFreq(), fresh.GetLOFreq());
    // The last step can take its words from the store, yet the message must still appear.
    EXPECT_EQ(keptLogged, step.refHz == 112000001.0) << "a missing MOD2 row is logged at every tune";
  }
}

TEST_F(PLL_ADF4155Test, Mod2TableLookUp) {
  PLL& pll = Make();
  EXPECT_EQ(pll.ComputeMOD2(112e6, 2, 5620000000u), 112.0) << "p 96, g gcd(5376, 96) = 96";
  // An offset of 0.001 Hz on either side still finds the 112 MHz row. The 1 Hz offset further down
  // does not, and falls back to 56 with a logged message.
  EXPECT_NEAR(pll.ComputeMOD2(112000000.001, 2, 5620000000u), 112.0, 1e-6) << "within 0.002 Hz above the key";
  EXPECT_NEAR(pll.ComputeMOD2(111999999.999, 2, 5620000000u), 112.0, 1e-6) << "within 0.002 Hz below the key";
  EXPECT_EQ(pll.ComputeMOD2(112e6, 3, 5620000000u), 224.0) << "p 144, g 48";
  EXPECT_NEAR(pll.ComputeMOD2(280e6 / 3.0, 2, 5620000000u), 280.0, 1e-6) << "the 280/3 MHz row: p 96, g 32";
  EXPECT_EQ(pll.ComputeMOD2(140e6, 3, 5000000000u), 280.0) << "p 96, g 32";
  // This has to stand before the 112.000001 MHz look-up, which logs that very message.
  EXPECT_FALSE(LogHas("No Mod2 value found"));
  EXPECT_EQ(pll.ComputeMOD2(112000001.0, 2, 5620000000u), 56.0);
  EXPECT_TRUE(LogHas("PLL_ADF4155::ComputeMOD2() - No Mod2 value found for a Ref Freq of 112.000001 MHz with "
                     "divider of 2"));
}

TEST_F(PLL_ADF4155Test, InitializeWritesEveryRegisterAt5_62GHzThenPauses) {
  StartLog(LOG_HW);
  PLL& pll = Make();
  // Output 1 is chosen first so that finding output 0 afterwards proves that Initialize set it.
  pll.SetLoRfOutput(LoRfOutput_1);
  usb.ClearPackets();
  rf.openTransaction();
  pll.Initialize(nullptr);
  rf.closeTransaction();
  EXPECT_EQ(pll.GetLoRfOutput(), LoRfOutput_0);
  // Initialize tunes with the inputs of the first golden row, 5.62 GHz on 112 MHz with the VCO
  // offset, so its nine words must be the same.
  EXPECT_EQ(pll.BulkQueue(), AllDescending(kAdf4155Golden[0].words));
  // Comparing the whole list also shows that the pause is written exactly once.
  EXPECT_EQ(MailboxWrites(usb, RFControl::kMailboxPauseUs), std::vector<std::uint16_t>{5000});
  EXPECT_TRUE(LogHas("Entered PLL_ADF4155::Initialize() - freq=5620.000000 MHz, writeAllRegs=1)"));
  EXPECT_TRUE(LogHas("Entered PLL_ADF4155::SetLOFreq(freq=5620.000000 MHz, writeAllRegs=1)"));
}

TEST_F(PLL_ADF4155Test, LaterTunesQueueOnlyTheChangedUpperRegisters) {
  PLL& pll = Make();
  Tune(pll, 5.62e9);
  // 5630.02 MHz / 56 MHz is about 100.54: INT stays 100 and only the fraction moves. Registers 3
  // to 0 are queued regardless, so register 0 is the fourth word.
  const std::vector<std::uint32_t> near = Tune(pll, 5.63e9, false);
  ASSERT_EQ(near.size(), 4u) << "registers 8 to 4 unchanged";
  EXPECT_EQ(near[3], pll.LastWrittenWord(0));
  EXPECT_EQ(pll.FieldOf(PLL::kInt, near[3]), 100u);
  const std::vector<std::uint32_t> far = Tune(pll, 2e9, false);
  const std::uint32_t* w = kAdf4155Golden[2].words;
  // From 5.63 GHz to 2 GHz register 6 takes the new divider and register 4 a charge pump code of 1
  // instead of 2. Registers 8, 7 and 5 keep their words and are left out.
  EXPECT_EQ(far, (std::vector<std::uint32_t>{w[6], w[4], w[3], w[2], w[1], w[0]})) << "divider and CP code changed";
  EXPECT_EQ(Tune(pll, 2e9, true), AllDescending(kAdf4155Golden[2].words)) << "writeAll sends everything";
}

TEST_F(PLL_ADF4155Test, ReadBackAppliesDividerAndDoubler) {
  PLL& pll = Make();
  Tune(pll, 5.62e9, true, 112e6, 1.001e9);
  EXPECT_EQ(pll.GetPfdFreq(), 56e6);
  EXPECT_EQ(pll.GetIntegerBoundaryOffset(), 7e6) << "1,001 MHz is 7 MHz below 18 x 56 MHz";
  EXPECT_NEAR(pll.GetLOFreq(), 5.62002e9, 2.0) << "the VCO with its offset";
  // The output frequency, not the VCO's: LO1 is read back from here.
  Tune(pll, 2e9);
  // The 20 kHz offset is added at the VCO, and the divider by two leaves 10 kHz of it at the
  // output.
  EXPECT_NEAR(pll.GetLOFreq(), 2.00001e9, 2.0);
  pll.SetFreqOffsetDisable(true);
  Tune(pll, 2e9);
  EXPECT_NEAR(pll.GetLOFreq(), 2e9, 2.0);
  // The offset is still disabled from the step above, so the VCO runs at exactly 4 GHz and the
  // doubler gives 8 GHz without an added shift.
  Tune(pll, 8e9);
  EXPECT_TRUE(pll.Doubled());
  EXPECT_EQ(pll.CurrentVcoFreq(), 4e9);
  EXPECT_NEAR(pll.GetLOFreq(), 8e9, 2.0);
  EXPECT_EQ(pll.GetLockWaitTime(), 100);
}

// The read-back is rounded to whole hertz, halves away from zero: with a
// PFD of 2^23 Hz every FRAC1 step is half a hertz.
TEST(PLL_ADF4155ReadBack, RoundsToWholeHertzWithHalvesUp) {
  struct Case {
    std::uint32_t frac1;
    double expectedHz;
  };
  const Case cases[] = {
      {0, 838860800.0},  // 2^23 Hz x INT 100, exact
      {1, 838860801.0},  // .5 up
      {2, 838860801.0},  // exact
      {3, 838860802.0},  // 1.5 up
      {0xFFFFFF, 847249408.0},  // 8388607.5 up
  };
  for (const Case& c : cases) {
    // The driver has no RF control here, so the registers are filled by hand instead of by a tune.
    PLL pll(nullptr, kAdf4155Select);
    pll.SetRefFrequency(8388608.0);
    // INT 100 and FRAC1 stand above the address digit, and bit 15 of register 4 sets the R counter
    // to 1, which makes the PFD equal to the reference. Registers 2 and 3 hold only their
    // addresses, so the second fraction adds nothing.
    const std::uint32_t words[5] = {0u | (100u << 4), 1u | (c.frac1 << 4), 2u, 3u, 4u | (1u << 15)};
    for (std::uint8_t r = 0; r < 5; ++r) {
      pll.SetShadowRegister(r, words[r]);
      // Setting the shadow is not enough: the read-back works from the last-written words, so each
      // one has to be written too.
      pll.WriteRegister(r);
    }
    EXPECT_EQ(pll.GetLOFreq(), c.expectedHz) << "FRAC1 " << c.frac1;
  }
}

TEST_F(PLL_ADF4155Test, FrequencyReadBackReadsTheShadowsAndLogsTheReadsOnlyWhenAsked) {
  PLL& pll = Make();
  Tune(pll, 2e9);
  usb.ClearPackets();
  const double plain = pll.GetLOFreq();
  EXPECT_NEAR(plain, 2.00001e9, 2.0);
  EXPECT_EQ(usb.PacketCount(), 0u) << "read-back off: the last-written words";
  EXPECT_FALSE(LogHas("Read cached"));

  // The same number, each field read logged as before.
  StartLog(LOG_LO_DETAIL);
  // The logged path must compute exactly the same value as the quiet one, hence the comparison
  // without a tolerance.
  EXPECT_EQ(pll.GetLOFreq(), plain);
  EXPECT_TRUE(LogHas("Read cached ADF4155 reg 4, 0x"));
  EXPECT_TRUE(LogHas("Read cached ADF4155 reg 0, 0x"));
  StartLog(LOG_ERROR);

  // Read-back on: the shadows are read, and their words (all zeros here) count.
  rf.EnableSpiReadback(true);
  usb.SetReadHook([](std::uint32_t) -> std::uint16_t { return 0; });
  usb.ClearPackets();
  EXPECT_EQ(pll.GetLOFreq(), 0.0) << "a zero R counter read back: no PFD, no frequency";
  // The packets show that the words came over the bus and not from the last-written ones, which
  // would have given about 2 GHz.
  EXPECT_GT(usb.PacketCount(), 0u);
}

TEST_F(PLL_ADF4155Test, ChargePumpThreeStateWritesRegisterFourUntilTheNextTune) {
  PLL& pll = Make();
  Tune(pll, 5.62e9);
  rf.openTransaction();
  pll.SetChargePumpThreeState(true);
  rf.closeTransaction();
  // The three-state field is bit 5 of register 4; the other bits keep the values of the tune.
  EXPECT_EQ(pll.LastWrittenWord(4), kAdf4155Golden[0].words[4] | 1u << 5);
  EXPECT_EQ(pll.BulkQueue(), AllDescending(kAdf4155Golden[0].words)) << "a single word, not a bulk block";
  // Frequency and settings are unchanged, but the last-written register 4 has bit 5 set and the
  // rebuilt word does not. It counts as changed and goes out ahead of registers 3 to 0, five words
  // in all.
  const std::vector<std::uint32_t> next = Tune(pll, 5.62e9, false);
  ASSERT_EQ(next.size(), 5u);
  EXPECT_EQ(next[0], kAdf4155Golden[0].words[4]) << "the tune rebuilds register 4 with the field 0";
}

TEST_F(PLL_ADF4155Test, OverrideFileLinesReachTheTune) {
  StartLog(LOG_INFO_ALL | LOG_ERROR);
  // The TG line and the 5355 line come last on purpose. Later lines win, so either would replace
  // the charge pump code 9 if mode or device were ignored.
  WriteLoOverrides(
      "SA > 5000 4155 RDivByTwo 0\n"  // PFD 112 MHz: N 50 is below 75, R goes to 2
      "SA > 5000 4155 RCounter 1\n"
      "SA > 5000 4155 FreqOffset 5000\n"
      "SA > 5000 4155 Mod2 77\n"
      "SA > 5000 4155 Mod2ForOddFreq 99\n"  // the 1 MHz grid is even: never applies
      "SA > 5000 4155 Frac1 1234\n"
      "SA > 5000 4155 Prescaler 0\n"
      "SA > 5000 4155 CPCurrent 9\n"
      "SA > 5000 4155 BusyWait 300\n"
      "SA > 5000 4155 LockWait 1500\n"
      "TG > 5000 4155 CPCurrent 3\n"
      "SA > 5000 5355 CPCurrent 1\n");
  PLL& pll = Make();
  Tune(pll, 5.62e9);
  // FreqOffset is in Hz and replaces the usual 20 kHz: 5.62 GHz + 5 kHz.
  EXPECT_EQ(pll.CurrentVcoFreq(), 5.620005e9);
  EXPECT_EQ(pll.FieldOf(PLL::kRDivByTwo, pll.LastWrittenWord(4)), 0u);
  EXPECT_EQ(pll.FieldOf(PLL::kInt, pll.LastWrittenWord(0)), 100u) << "R 2: 5.620005 GHz / 56 MHz";
  // The field pass writes the file's RCounter line over the searched R.
  EXPECT_EQ(pll.FieldOf(PLL::kRCounter, pll.LastWrittenWord(4)), 1u);
  EXPECT_EQ(pll.FieldOf(PLL::kCPCurrent, pll.LastWrittenWord(4)), 9u);
  // At INT 100 the computed prescaler bit is 1, as bit 20 of word 0 in the first golden row, so
  // the 0 comes from the file.
  EXPECT_EQ(pll.FieldOf(PLL::kPrescaler, pll.LastWrittenWord(0)), 0u);
  EXPECT_EQ(pll.FieldOf(PLL::kMod2, pll.LastWrittenWord(2)), 77u);
  EXPECT_EQ(pll.FieldOf(PLL::kFrac1, pll.LastWrittenWord(1)), 1234u);
  // The PFD is read back from the R counter as written, 1, and not from the 2 with which INT was
  // computed.
  EXPECT_EQ(pll.GetPfdFreq(), 112e6);
  EXPECT_EQ(pll.GetLockWaitTime(), 1500);
  // BusyWait becomes the pause sent through the mailbox, while LockWait is only reported by
  // GetLockWaitTime.
  EXPECT_EQ(MailboxWrites(usb, RFControl::kMailboxPauseUs), std::vector<std::uint16_t>{300});
  EXPECT_TRUE(LogHas("LO override PFD: mode SA, device 4155, freq 5620.000000 MHz, refDivider 0, rCounter 1"));
  EXPECT_TRUE(LogHas("Applying LO override Prescaler: mode SA, device 4155, freq 5620.000000 MHz, value: 0"));
  EXPECT_TRUE(LogHas("Applying LO override Mod2: mode SA, device 4155, freq 5620.000000 MHz, value: 77"));
  EXPECT_FALSE(LogHas("Applying LO override Mod2ForOddFreq"));

  WriteLoOverrides("SA < 6000 4155 RefFrequency 140000000\n");
  Tune(pll, 5.0e9);  // below the last LO: the file is read again
  EXPECT_EQ(pll.GetRefFrequency(), 140e6);
  // N 71.4 on 70 MHz is below 75: R 2 and MOD2 again with divider 3.
  EXPECT_EQ(pll.GetPfdFreq(), 35e6);
  EXPECT_EQ(pll.CurrentMod2(), 280.0);
  // The LockWait line went with the old file, so the default applies again.
  EXPECT_EQ(pll.GetLockWaitTime(), 100);

  WriteLoOverrides("SA < 6000 4155 RefFrequency 0\n");
  Tune(pll, 4.0e9, true, 112e6);
  EXPECT_EQ(pll.GetRefFrequency(), 112e6) << "a reference of 0 Hz would divide by zero";
  EXPECT_TRUE(LogHas("ERROR: PLL_ADF4155::SetLOFreq - RefFrequency override 0 Hz ignored"));

  GLOGGER().setCurrentOptionMask(0);
  WriteLoOverrides("SA > 5000 4155 CPCurrent 9\n");
  // The mask is cleared again after the write, so the tune runs without the option whatever the
  // helper did to it.
  GLOGGER().setCurrentOptionMask(0);
  Tune(pll, 5.62e9);
  // Code 2 is the computed one for this frequency, as in the first golden row; the file's line
  // would have given 9.
  EXPECT_EQ(pll.FieldOf(PLL::kCPCurrent, pll.LastWrittenWord(4)), 2u) << "without the option the file is not read";
}

}  // namespace
}  // namespace VYX_API::test
