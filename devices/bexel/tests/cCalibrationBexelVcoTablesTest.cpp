// The VCO tuning-table derivation of the calibration engine against the
// recording RF control: the candidates tuned per frequency, the register
// transaction of each candidate, the lock failures, the missing synthesizers,
// the LO1 text report, and the table read-out slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/bexel/calconst/VcoCalibConstant.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "meascore/tests/EngineeringFolder.h"
#include "platform/os/EngineeringDir.h"

namespace VYXBexel_API::test {
namespace {

// Prints whole hertz. The journal writes numbers in a short form such as 1e+09, in which
// 3400500001 and 3400500000 would look the same, so frequencies go into the entry's text instead.
std::string VcoHz(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", hz);
  return text;
}

// A synthesizer driver that journals what the derivation asks of it into the
// RF control's journal and answers a VCO setting that follows from the last
// frequency it was tuned to: core = GHz, band = MHz modulo 100, bias 7.
class VcoJournalLO : public VYX_API::iLO {
 public:
  VcoJournalLO(FakeRFControl& rf, std::string name, std::uint16_t lockWaitUs)
      : m_rf(rf), m_name(std::move(name)), m_lockWaitUs(lockWaitUs) {}
  // Kept twice: the list is for comparing the candidates as exact numbers, and the journal entry
  // shows the place of the tune among the register writes.
  void SetLOFreq(double hz, bool writeAll) override {
    tunes.push_back(hz);
    m_last = hz;
    Note(".SetLOFreq " + VcoHz(hz), writeAll ? 1.0 : 0.0);
  }
  void SetRefFrequency(double hz) override { Note(".SetRefFrequency", hz); }
  void SetEnabled(bool on) override { Note(".SetEnabled", on ? 1.0 : 0.0); }
  void ClearVcoTable() override { Note(".ClearVcoTable", 0.0); }
  void RemoveVcoCacheEntry(double hz) override { Note(".RemoveVcoCacheEntry " + VcoHz(hz), 0.0); }
  // This value has to turn up in the register transaction; each synthesizer of the fixture gets a
  // different one, so a mix-up shows.
  std::uint16_t GetLockWaitTime() override { return m_lockWaitUs; }
  void GetVcoSettings(std::uint8_t* core, std::uint8_t* band, std::uint8_t* bias) override {
    // Truncated to whole MHz, so the answer tells which candidate was tuned last. For example
    // 3401499999 Hz gives 3401, hence core 3 and band 1; 7499495000 Hz gives 7499, hence core 7
    // and band 99.
    const auto mhz = static_cast<long long>(m_last / 1e6);
    *core = static_cast<std::uint8_t>(mhz / 1000);
    *band = static_cast<std::uint8_t>(mhz % 100);
    *bias = 7;
  }
  std::vector<double> tunes;

 private:
  // Writes into the RF control's list, so that synthesizer calls and register writes appear in one
  // common order.
  void Note(const std::string& what, double value) { m_rf.accessorCalls.push_back({m_name + what, value}); }
  FakeRFControl& m_rf;
  std::string m_name;
  std::uint16_t m_lockWaitUs;
  double m_last = 0.0;
};

// Puts the journalling synthesizers behind the RF control and builds the engine over them. The
// sweep limits are public on the engine, so each test narrows them to a few points and then
// compares the tuned frequencies, the journal or the resulting table.
class VcoTables : public CalibrationBexelBench {
 protected:
  // The generator switches of the hardware model, in order.
  std::vector<std::string> TgSwitches() const {
    // Filters out the other calls, so that the on and off switching of the generator can be
    // compared by itself.
    std::vector<std::string> out;
    for (const std::string& c : hw.calls)
      if (c.rfind("SetTgEnable", 0) == 0) out.push_back(c);
    return out;
  }
  void SetUp() override {
    CalibrationBexelBench::SetUp();
    rf.controlRegisters = &map;
    rf.lo1 = &lo1;
    rf.tgLO = &tgLO;
    // Architecture 0 needs no additional PLL; the tests for architecture 1 change this field and
    // attach the PLL themselves.
    hw.hardwareInfo.LOArchitecture = 0;
    // Makes the hardware model add its calls to the RF journal with the prefix "hw.", so the
    // re-tune and the generator switch can be placed among the register writes.
    hw.journalCalls = true;
    Build();
    // Removes anything recorded while building, so a journal compared in a test begins with the
    // derivation.
    rf.ClearJournal();
  }
  std::vector<std::uint8_t> Table(bool tg, std::int32_t capacity = 100) {
    // Three bytes per point. The buffer is filled with 0xEE so that bytes the call does not write
    // can be recognised.
    std::vector<std::uint8_t> bytes(3 * static_cast<std::size_t>(capacity), 0xEE);
    // Goes in as the capacity in points and comes back as the number of points, to which the
    // result is then cut.
    std::int32_t count = capacity;
    const ReturnStatus status =
        tg ? engine->CalTGVco_GetTable(&count, bytes.data()) : engine->CalLO1Vco_GetTable(&count, bytes.data());
    EXPECT_EQ(status, 0);
    bytes.resize(3 * static_cast<std::size_t>(count));
    return bytes;
  }
  std::vector<double> Freqs(DSPL::iVcoCalibConstant& table) {
    std::vector<double> freqs(table.GetPointCount());
    // The table hands out three settings for each frequency, so this buffer must hold three floats
    // per point even though just the frequencies are returned.
    std::vector<float> settings(3 * freqs.size());
    std::int32_t n = 0;
    EXPECT_EQ(table.GetTable(&n, settings.data(), freqs.data()), 0);
    return freqs;
  }
  DSPL::iVcoCalibConstant& Lo1Table() { return *engine->GetConstants().GetLo1VcoConstant(); }
  DSPL::iVcoCalibConstant& TgTable() { return *engine->GetConstants().GetTgVcoConstant(); }

  cControlRegistersBexel map;
  // The last argument is the lock wait time, which the tests find again in register 204: 300 for
  // LO1 and 150 for the tracking synthesizer.
  VcoJournalLO lo1{rf, "LO1", 300};
  VcoJournalLO pll{rf, "PLL", 0};
  VcoJournalLO tgLO{rf, "TG", 150};
};

TEST_F(VcoTables, TheCandidatesOfEachFrequencyStayInsideTheTunableRange) {
  struct Case {
    const char* what;
    bool tg;
    bool mfc;
    double start;
    double stop;  // 0: the engine's own stop
    // In tuning order: the swept frequency itself, then the neighbour below, then the neighbour
    // above. The points list holds the swept frequencies alone, because the neighbours do not
    // become table entries.
    std::vector<double> tuned;
    std::vector<double> points;
  };
  // The LO1 neighbours lie 499,999 Hz away and the TG ones 495,000 Hz, with sweep steps of 1 MHz.
  // At 3.4 GHz the lower one would be 3,399.500001 MHz and is left out. A neighbour may pass the
  // sweep's stop, as 8760499999 does, as long as it is inside the tunable range.
  const std::vector<Case> cases = {
      {"LO1 at 3.4 GHz: the candidate below is skipped", false, false, 3.4e9, 3.4e9, {3.4e9, 3400499999.0}, {3.4e9}},
      {"LO1 one step up: all three", false, false, 3.401e9, 3.401e9,
       {3.401e9, 3400500001.0, 3401499999.0}, {3.401e9}},
      {"LO1 without the module stops at 8,760 MHz", false, false, 8.759e9, 0.0,
       {8.759e9, 8758500001.0, 8759499999.0, 8.76e9, 8759500001.0, 8760499999.0}, {8.759e9, 8.76e9}},
      {"LO1 with the module ends at 13.6 GHz, the candidate above skipped", false, true, 13.6e9, 0.0,
       {13.6e9, 13599500001.0}, {13.6e9}},
      {"TG at exactly 6.8 GHz: no candidate above it", true, false, 6.8e9, 6.8e9, {6.8e9, 6799505000.0}, {6.8e9}},
      {"TG one step up: all three", true, false, 6.801e9, 6.801e9,
       {6.801e9, 6800505000.0, 6801495000.0}, {6.801e9}},
      {"TG ends at 7.5 GHz", true, false, 7.5e9, 0.0, {7.5e9, 7499505000.0, 7500495000.0}, {7.5e9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VcoJournalLO& lo = c.tg ? tgLO : lo1;
    lo.tunes.clear();
    rf.mfcPresent = c.mfc;
    // Back to the engine's own limits, so that a start or stop set by the previous case does not
    // carry over.
    engine->vcoSweepLimits = {};
    if (c.tg) {
      engine->vcoSweepLimits.tgStartHz = c.start;
      if (c.stop > 0.0) engine->vcoSweepLimits.tgStopHz = c.stop;
    } else {
      engine->vcoSweepLimits.lo1StartHz = c.start;
      // Sets both stops, so the case's limit applies whether or not the module is present.
      if (c.stop > 0.0) engine->vcoSweepLimits.lo1StopHz = engine->vcoSweepLimits.lo1StopWithMfcHz = c.stop;
      if (c.stop == 0.0 && !c.mfc) engine->vcoSweepLimits.lo1StopWithMfcHz = 9e9;  // must not be used
    }
    ASSERT_EQ(c.tg ? engine->CAL_TGVCO_DeriveTuningTable() : engine->CAL_LO1VCO_DeriveTuningTable(), 0);
    EXPECT_EQ(lo.tunes, c.tuned);
    // The finished table must list each swept frequency once, however many candidates were tuned
    // for it.
    EXPECT_EQ(Freqs(c.tg ? TgTable() : Lo1Table()), c.points);
  }
}

TEST_F(VcoTables, EachLo1CandidateIsTunedInItsOwnTransactionAndLockChecked) {
  // Equal start and stop give a sweep of a single point, here one whose three candidates are all
  // tunable.
  engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.lo1StopHz = 3.401e9;
  manager.tgEnable = true;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  EXPECT_FALSE(manager.tgEnable) << "the generator is switched off first";
  // The synthesizer's VCO table is cleared once, before the first candidate, and not again for
  // each one.
  std::vector<std::string> want = {"LO1.ClearVcoTable 0"};
  for (const char* c : {"3401000000", "3400500001", "3401499999"}) {
    // The braces mark one transaction: the queue is cleared, the tune is collected and committed,
    // and the lock wait goes to register 204 before 206 is written. The lock check comes after the
    // closing brace, since it can judge the tune only once the transaction is complete.
    Append(want, {"{", "Q clear", "SetDisableRefToLO1 0", "S 195 10", std::string("LO1.SetLOFreq ") + c + " 1",
                  "Q commit", "S 204 300", "S 206 32", "}", "CheckLo1LockStatus 20000"});
  }
  // The sweep leaves LO1 on its last candidate, so the receiver is tuned back to its centre
  // frequency at the end.
  want.push_back("hw.SetCenterFreq 1e+09");
  EXPECT_EQ(rf.Journal(), want);
}

TEST_F(VcoTables, OnArchitectureOneThePllFollowsLo1OnTheBypassedReference) {
  hw.hardwareInfo.LOArchitecture = 1;
  // Architecture 1 cannot run without this pointer; the derivation answers 3004 if it is null.
  rf.lo1Pll = &pll;
  engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.lo1StopHz = 3.4e9;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  // The clock bypass comes first, and both synthesizers then get the same 112 MHz reference before
  // any of them is tuned.
  std::vector<std::string> want = {"SetLO1ClockBypass 1", "LO1.SetRefFrequency 1.12e+08", "PLL.SetRefFrequency 1.12e+08",
                                   "LO1.ClearVcoTable 0"};
  for (const char* c : {"3400000000", "3400499999"}) {
    // Within each transaction the PLL is disabled before LO1 moves and is then tuned to the very
    // same frequency. There are two candidates, as the lower neighbour of 3.4 GHz falls out of the
    // range.
    Append(want, {"{", "Q clear", "SetDisableRefToLO1 0", "S 195 10", "PLL.SetEnabled 0",
                  std::string("LO1.SetLOFreq ") + c + " 1", std::string("PLL.SetLOFreq ") + c + " 1", "Q commit",
                  "S 204 300", "S 206 32", "}", "CheckLo1LockStatus 20000"});
  }
  // The bypass is taken back before the re-tune, so that the centre frequency is set on the normal
  // clock.
  Append(want, {"SetLO1ClockBypass 0", "hw.SetCenterFreq 1e+09"});
  EXPECT_EQ(rf.Journal(), want);
}

TEST_F(VcoTables, EachTgCandidateCarriesTheLockTimeoutAndTheGeneratorEndsOff) {
  engine->vcoSweepLimits.tgStartHz = engine->vcoSweepLimits.tgStopHz = 6.8e9;
  ASSERT_EQ(engine->CAL_TGVCO_DeriveTuningTable(), 0);
  std::vector<std::string> want = {"hw.SetTgEnable 1"};
  for (const char* c : {"6800000000", "6799505000"}) {
    // Unlike LO1, the transaction also writes the lock timeout of 20000 to register 205, and the
    // later lock check uses the same number. Register 206 gets 128 here and 32 for LO1.
    Append(want, {"{", "Q clear", std::string("TG.SetLOFreq ") + c + " 1", "Q commit", "S 205 20000", "S 204 150",
                  "S 206 128", "}", "CheckTgLockStatus 20000"});
  }
  want.push_back("hw.SetTgEnable 0");
  EXPECT_EQ(rf.Journal(), want) << "no re-tune after the TG sweep";

  // A generator already on is not switched on again, and still ends off.
  rf.SetTGEnable(true);
  rf.ClearJournal();
  hw.calls.clear();
  ASSERT_EQ(engine->CAL_TGVCO_DeriveTuningTable(), 0);
  // The single entry is the switch-off at the end: the sweep does not restore the state it found.
  EXPECT_EQ(TgSwitches(), std::vector<std::string>{"SetTgEnable(0)"});
}

TEST_F(VcoTables, AFailedLockDropsTheCacheEntryAndEndsTheAttempt) {
  engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.lo1StopHz = 3.401e9;
  // First attempt: the first neighbour fails; the second attempt locks all.
  hw.lo1LockAnswers = {true, false};
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  // The first attempt stops at the failed neighbour without trying the upper one, and the second
  // starts again from the swept frequency, which gives 2 + 3 tunes.
  EXPECT_EQ(lo1.tunes, (std::vector<double>{3.401e9, 3400500001.0, 3.401e9, 3400500001.0, 3401499999.0}));
  const std::vector<std::string> journal = rf.Journal();
  // Index 21 follows from the journal's layout: one entry for clearing the table plus two
  // candidates of ten entries each fill 0 to 20. The dropped entry has to come next, before the
  // second attempt begins.
  const std::vector<std::string> drops(journal.begin() + 21, journal.begin() + 22);
  EXPECT_EQ(drops, std::vector<std::string>{"LO1.RemoveVcoCacheEntry 3401000000 0"})
      << "the entry of the swept frequency, right after the failed check";
  EXPECT_EQ(Freqs(Lo1Table()), std::vector<double>{3.401e9});
}

TEST_F(VcoTables, FiveFailedAttemptsEndTheSweepWith3009AndLeaveTheTableAlone) {
  for (const bool tg : {false, true}) {
    SCOPED_TRACE(tg ? "TG" : "LO1");
    engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.tgStartHz = 3.7e9;
    engine->vcoSweepLimits.lo1StopHz = engine->vcoSweepLimits.tgStopHz = 3.702e9;
    DSPL::iVcoCalibConstant& table = tg ? TgTable() : Lo1Table();
    // Remembered so that the table can be shown to be unchanged after the failure, whatever it
    // held before.
    const std::vector<double> before = Freqs(table);
    // The first frequency locks, the second never does.
    hw.lo1LockAnswers = {true, true, true};
    hw.tgLockAnswers = {true, true, true};
    // Takes effect after the three listed answers have been used, so each check from the second
    // frequency on fails.
    hw.lo1Locked = hw.tgLocked = false;
    VcoJournalLO& lo = tg ? tgLO : lo1;
    lo.tunes.clear();
    hw.calls.clear();
    rf.ClearJournal();
    EXPECT_EQ(tg ? engine->CAL_TGVCO_DeriveTuningTable() : engine->CAL_LO1VCO_DeriveTuningTable(), 3009);
    // The first frequency needs its three candidates. At the second each attempt fails on the
    // swept frequency itself, so its neighbours are not tuned, and 3.702 GHz is not reached.
    EXPECT_EQ(lo.tunes, (std::vector<double>{3.7e9, 3.7e9 - (tg ? 495000.0 : 499999.0), 3.7e9 + (tg ? 495000.0 : 499999.0),
                                             3.701e9, 3.701e9, 3.701e9, 3.701e9, 3.701e9}))
        << "five attempts at the failing frequency, none at the next";
    // The 3.7 GHz point did lock, yet nothing of it may appear: the table is replaced after a
    // complete sweep, not point by point.
    EXPECT_EQ(Freqs(table), before);
    const std::vector<std::string> journal = rf.Journal();
    // The clean-up also runs on the failure path: the generator is switched off after a TG sweep
    // and the centre frequency is set again after an LO1 sweep.
    if (tg) {
      EXPECT_EQ(TgSwitches(), (std::vector<std::string>{"SetTgEnable(1)", "SetTgEnable(0)"}));
      EXPECT_EQ(journal.back(), "hw.SetTgEnable 0");
    } else {
      EXPECT_EQ(journal.back(), "hw.SetCenterFreq 1e+09");
    }
    // Restores the locked state, so that the second pass of the loop starts from the same
    // conditions as the first.
    hw.lo1Locked = hw.tgLocked = true;
  }
}

TEST_F(VcoTables, AMissingSynthesizerAnswers3004BeforeAnythingChanges) {
  manager.tgEnable = true;
  rf.lo1 = nullptr;
  EXPECT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 3004);
  rf.lo1 = &lo1;
  // LO1 is present again at this point, so the refusal can come just from the PLL that this
  // architecture needs.
  hw.hardwareInfo.LOArchitecture = 1;  // and no PLL
  EXPECT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 3004);
  rf.tgLO = nullptr;
  EXPECT_EQ(engine->CAL_TGVCO_DeriveTuningTable(), 3004);
  EXPECT_TRUE(rf.Journal().empty());
  // A normal LO1 sweep switches the generator off first. That it is still on shows that the
  // synthesizers are checked before that step.
  EXPECT_TRUE(manager.tgEnable);
  EXPECT_TRUE(TgSwitches().empty());
}

TEST_F(VcoTables, TheLo1SweepWritesItsTextReportAndAnUnwritableFolderChangesNothing) {
  // Gives the test its own engineering folder, in which the report is written and later blocked.
  MeasCoreTest::EngineeringFolder folder("vco-");
  engine->vcoSweepLimits.lo1StartHz = 3.4e9;
  engine->vcoSweepLimits.lo1StopHz = 3.401e9;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  std::ifstream in(vyx::os::engineeringFilePath(cCalibrationBexel::kLo1VcoReportPath));
  std::stringstream text;
  text << in.rdbuf();
  // One line per swept frequency, not per candidate. Its settings are read after the upper
  // neighbour: 3,400.499999 MHz gives band 0 and 3,401.499999 MHz gives band 1.
  EXPECT_EQ(text.str(),
            "freq 3.4e+09\tvcoSettings.core 3\tvcoSettings.band 0\tvcoSettings.biasCode 7\n"
            "freq 3.401e+09\tvcoSettings.core 3\tvcoSettings.band 1\tvcoSettings.biasCode 7\n")
      << "the settings of the last candidate tuned (3,401.499999 MHz for the second point)";

  // A second sweep starts the file afresh; with the folder a plain file, the
  // sweep still succeeds and fills the table.
  engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.lo1StopHz = 3.41e9;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  std::ifstream again(vyx::os::engineeringFilePath(cCalibrationBexel::kLo1VcoReportPath));
  std::stringstream second;
  second << again.rdbuf();
  // An exact comparison, so lines left over from the first sweep would fail it. The last
  // candidate, 3,410.499999 MHz, gives band 10.
  EXPECT_EQ(second.str(), "freq 3.41e+09\tvcoSettings.core 3\tvcoSettings.band 10\tvcoSettings.biasCode 7\n");

  std::filesystem::remove_all(folder.Dir() / "_pelterra");
  // The temporary stream is closed at the end of the statement, so a plain file stands in the
  // folder's place before the next sweep tries to open its report.
  std::ofstream(folder.Dir() / "_pelterra") << "not a folder";
  engine->vcoSweepLimits.lo1StartHz = engine->vcoSweepLimits.lo1StopHz = 3.42e9;
  EXPECT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  // The report is a by-product: failing to open it must change neither the status nor the table.
  EXPECT_EQ(Freqs(Lo1Table()), std::vector<double>{3.42e9});
}

TEST_F(VcoTables, GetTableHandsOutTruncatedRowsWithinTheCallersCapacity) {
  const double freqs[4] = {3.4e9, 3.5e9, 3.6e9, 3.7e9};
  // Three rows of four: cores, then bands, then bias codes. The read-out turns this round into
  // three bytes per point and cuts off the fractions, so the first point 1.9, 10.2, 5.0 becomes 1,
  // 10, 5 and the third point's 12.99 becomes 12.
  const float settings[12] = {1.9f, 2.0f, 3.5f, 4.0f, 10.2f, 11.0f, 12.99f, 13.0f, 5.0f, 6.7f, 7.0f, 8.1f};
  for (const bool tg : {false, true}) {
    SCOPED_TRACE(tg ? "TG" : "LO1");
    DSPL::iVcoCalibConstant& table = tg ? TgTable() : Lo1Table();
    ASSERT_EQ(table.SetFreqList(4, freqs), 0);
    ASSERT_EQ(table.SetSettings(4, settings), 0);
    auto get = [&](std::int32_t* count, std::uint8_t* out) {
      return tg ? engine->CalTGVco_GetTable(count, out) : engine->CalLO1Vco_GetTable(count, out);
    };

    std::vector<std::uint8_t> bytes(15, 0xEE);
    // One more than the four points of the table. The count must come back as 4, and the last
    // three of the 15 bytes must keep their 0xEE.
    std::int32_t count = 5;
    ASSERT_EQ(get(&count, bytes.data()), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 10, 5, 2, 11, 6, 3, 12, 7, 4, 13, 8, 0xEE, 0xEE, 0xEE}))
        << "core, band and bias of each point from rows 0, 1 and 2; nothing past the table";

    std::vector<std::uint8_t> small(9, 0xEE);
    // Room for three points while the table has four. The call refuses instead of handing out a
    // part, and neither the buffer nor the count is changed.
    count = 3;
    EXPECT_EQ(get(&count, small.data()), 302) << "a capacity below the table's points";
    EXPECT_EQ(small, std::vector<std::uint8_t>(9, 0xEE));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(get(&count, nullptr), 302);
    EXPECT_EQ(get(nullptr, bytes.data()), 302);
  }
}

TEST_F(VcoTables, ADerivedTableIsStoredAndReloadedFromFlash) {
  engine->vcoSweepLimits.lo1StartHz = 3.4e9;
  engine->vcoSweepLimits.lo1StopHz = 3.402e9;
  // Only the start is set; the stop stays at the engine's own 7.5 GHz, which leaves the two points
  // 7.499 and 7.5 GHz.
  engine->vcoSweepLimits.tgStartHz = 7.499e9;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  ASSERT_EQ(engine->CAL_TGVCO_DeriveTuningTable(), 0);
  const std::vector<std::uint8_t> lo1Derived = Table(false);
  const std::vector<std::uint8_t> tgDerived = Table(true);
  EXPECT_EQ(lo1Derived, (std::vector<std::uint8_t>{3, 0, 7, 3, 1, 7, 3, 2, 7}));
  // The last candidate of 7.499 GHz is 7,499.495 MHz, giving core 7 and band 99; that of 7.5 GHz
  // is 7,500.495 MHz, giving core 7 and band 0.
  EXPECT_EQ(tgDerived, (std::vector<std::uint8_t>{7, 99, 7, 7, 0, 7}));
  ASSERT_EQ(engine->CalLO1Vco_WriteToDevice(), 0);
  ASSERT_EQ(engine->CalTGVco_WriteToDevice(), 0);

  // Changed in memory, then reloaded.
  const double one = 1e9;
  // A list of one point at 1 GHz differs from the derived tables in length and content, so the
  // comparison below can pass only if the stored copy was really loaded.
  Lo1Table().SetFreqList(1, &one);
  TgTable().SetFreqList(1, &one);
  ASSERT_EQ(engine->CalLO1Vco_ReadFromDevice(), 0);
  ASSERT_EQ(engine->CalTGVco_ReadFromDevice(), 0);
  EXPECT_EQ(Table(false), lo1Derived);
  EXPECT_EQ(Table(true), tgDerived);
  // Table() returns just the settings, so the frequencies are compared separately to show that
  // they were stored too.
  EXPECT_EQ(Freqs(TgTable()), (std::vector<double>{7.499e9, 7.5e9}));
}

}  // namespace
}  // namespace VYXBexel_API::test
