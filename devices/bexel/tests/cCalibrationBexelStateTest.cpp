// The correction state of the Bexel/Cazmir calibration engine: which
// correction the tuning selects and when its phase correction is on, what a
// state update pushes into an enabled correction (and leaves alone in a
// disabled one), the playback correction under the single-correction flag,
// the broadcasts to all corrections, the routing of the internal calibration
// sources, the warm-up sweep and the re-alignment thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::test {
namespace {

// Shared fixture for the tests below. A test sets up the bench's fake hardware, RF control and
// calibration tables first and then calls Build(). Tables come before Build() because the tests
// rely on an engine that starts without them having its corrections disabled.
class CalibrationBexelStateTest : public CalibrationBexelBench {
 protected:
  // An RF tuning at cf (requested), tuned offsetHz away.
  void TuneRF(double cf, double offsetHz, std::int32_t rfPath, bool swapIQ) {
    // CenterFreq keeps the requested frequency and TunedCenterFreq takes the offset. An offsetHz
    // of -3e3 therefore shows up in the correction as an IF offset of +3e3, requested minus tuned.
    hw.freqSettings.LFPath = false;
    hw.freqSettings.RFPathSelected = rfPath;
    hw.freqSettings.SwapIQ = swapIQ;
    hw.freqSettings.CenterFreq = cf;
    hw.freqSettings.TunedCenterFreq = cf + offsetHz;
  }
  // The RF-control preamp state the LF selection reads.
  void SetRFPreamp(bool on) { rf.PresetAccessor("SetPreampEnable", on ? 1.0 : 0.0); }
  // Identifies a correction by address: 0 to 4 for the engine's own corrections, 5 for the
  // playback one, and -1 for anything else, a null pointer included.
  std::int32_t IndexOf(cCalibrationBexel& cal, VYX_API::ChannelCorrectionBase* c) {
    for (std::int32_t i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i)
      if (c == &cal.GetCorrection(i)) return i;
    return c == &cal.GetPlaybackChannelCorrection() ? 5 : -1;
  }
};

// ---- selection

struct SelectCase {
  const char* name;
  // Chooses between the LF pair (corrections 2 and 3) and the RF pair (corrections 0 and 1).
  bool lfPath;
  // Decides within the LF pair: on gives 2, off gives 3. The RF rows expect the same correction
  // with either value.
  bool rfPreamp;
  // Decides within the RF pair: path 1 gives correction 0 and path 0 gives correction 1. The LF
  // rows expect it to be ignored.
  std::int32_t rfPath;
  // Whether the PRBS normalisation table is written before the engine is built. Phase correction
  // needs it.
  bool prbsValid;
  // The level correction state given to the corrections beforehand. Phase correction needs this as
  // well as the PRBS table, and comes on only for the RF pair.
  bool levelCorrection;
  std::int32_t expectIndex;
  bool expectPhase;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectionTest : public CalibrationBexelStateTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectionTest, TuningChoosesTheCorrectionAndItsPhaseCorrection) {
  const SelectCase& c = GetParam();
  if (c.prbsValid) WriteCombTable<VYXBexel_API::PRBSNormCalibConstant>(9, 43e6);
  hw.freqSettings.LFPath = c.lfPath;
  hw.freqSettings.RFPathSelected = c.rfPath;
  hw.freqSettings.CenterFreq = c.lfPath ? 5e6 : 1e9;
  SetRFPreamp(c.rfPreamp);
  cCalibrationBexel& cal = Build();
  for (std::int32_t i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i) {
    // Set on all five corrections, so the outcome cannot depend on which one the tuning picks.
    cal.GetCorrection(i).SetLevelCorrectionEnable(c.levelCorrection);
    cal.GetCorrection(i).SetPhaseCorrectionEnable(!c.expectPhase);  // so that the choice shows
  }
  // Called directly rather than through UpdateCorrectionState, so only the choice and its phase
  // flag are under test, not the pushing of the tuning.
  cal.SelectChannelCorrection();
  // Fatal on a mismatch, because the next line dereferences the selected pointer.
  ASSERT_EQ(IndexOf(cal, cal.GetChannelCorrection()), c.expectIndex);
  EXPECT_EQ(cal.GetChannelCorrection()->GetPhaseCorrectionEnable(), c.expectPhase);
}

// Both LF rows have the PRBS table and level correction on and still expect phase correction off.
// Among the RF rows, each "Normalised" one has both conditions met, and the others lack one or
// both.
INSTANTIATE_TEST_SUITE_P(
    Paths, SelectionTest,
    ::testing::Values(SelectCase{"LFPreampOn", true, true, 0, true, true, 2, false},
                      SelectCase{"LFPreampOff", true, false, 1, true, true, 3, false},
                      SelectCase{"RFLowIFNormalised", false, false, 1, true, true, 0, true},
                      SelectCase{"RFLowIFWithoutNormalisation", false, false, 1, true, false, 0, false},
                      SelectCase{"RFLowIFWithoutPRBSTable", false, false, 1, false, true, 0, false},
                      SelectCase{"RFHighIFNormalised", false, true, 0, true, true, 1, true},
                      SelectCase{"RFHighIFWithoutNormalisation", false, false, 0, false, false, 1, false}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(CalibrationBexelStateTest, NoCorrectionIsCurrentBeforeTheFirstUpdate) {
  cCalibrationBexel& cal = Build();
  EXPECT_EQ(cal.GetChannelCorrection(), nullptr);
  std::uint8_t enabled = 7;
  // RF path 0 leads to correction 1, as in the high-IF rows above.
  TuneRF(1e9, 0.0, 0, false);
  EXPECT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(cal.GetChannelCorrection(), &cal.GetCorrection(1));
}

// ---- state updates

TEST_F(CalibrationBexelStateTest, UpdatePushesTheTuningIntoAnEnabledCorrection) {
  // Follows one tuning from the hardware settings into correction 1. The IF and RF tables are what
  // make the correction and its flatness part enabled, which the two ASSERT_TRUE lines confirm
  // before anything else is judged.
  WriteIFTable();
  WriteRFTable();
  UseBandPlan(hw, 7.5e9);
  // Requests 2.5 GHz but tunes 3 kHz lower, with I/Q swapped. Offset, orientation and centre
  // frequency then each have a distinct value to be recognised by.
  TuneRF(2.5e9, -3e3, 0, true);
  // This is the gain-settings preamp, which the correction receives as its preamp setting. It is
  // separate from the RF-control preamp state that decides between the LF corrections.
  hw.gainSettings.PreampEnable = true;
  cCalibrationBexel& cal = Build();
  ChannelCorrection& c = cal.GetCorrection(1);
  ASSERT_TRUE(c.GetCorrectionEnable());
  ASSERT_TRUE(c.GetFlatnessCorrectionEnable());
  // Turned on by hand so that the update has something to clear.
  c.SetHDRMode(true);
  // Building the engine may already have logged calls, and the count below must cover the update
  // alone.
  hw.calls.clear();
  std::uint8_t enabled = 0;
  EXPECT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  ASSERT_EQ(cal.GetChannelCorrection(), &c);
  EXPECT_FALSE(c.GetHDRMode());
  EXPECT_DOUBLE_EQ(c.GetIFOffsetFreq(), 3e3);  // requested minus tuned
  EXPECT_EQ(c.GetOrientation(), 0);            // swapped I/Q
  // The correction is centred on the tuned frequency, not on the requested one.
  EXPECT_DOUBLE_EQ(c.GetCenterFreq(), 2.5e9 - 3e3);
  EXPECT_EQ(c.GetPreampSetting(), 1);
  EXPECT_FALSE(c.GetPhaseCorrectionEnable());
  // The band ranges of the centre frequency and of the correction's IF centre.
  EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "GetBandRange"), 2);

  // Without flatness correction the ranges are not looked up.
  c.SetFlatnessCorrectionEnable(false);
  // The I/Q swap is dropped as well, so the orientation going from 0 to 1 proves that the tuning
  // is still pushed when the range lookups are skipped.
  TuneRF(2.5e9, 0.0, 0, false);
  hw.calls.clear();
  EXPECT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(c.GetOrientation(), 1);
  EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "GetBandRange"), 0);
}

TEST_F(CalibrationBexelStateTest, PhaseCorrectionAfterANormalisationReachesTheCorrection) {
  WriteIFTable();
  WriteCombTable<VYXBexel_API::PRBSNormCalibConstant>(9, 43e6);
  // RF path 1 selects correction 0, the one whose level correction is switched on below.
  TuneRF(1.5e9, 0.0, 1, false);
  cCalibrationBexel& cal = Build();
  std::uint8_t enabled = 0;
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  // The PRBS table is there, but level correction is still off, so one of the two conditions is
  // missing.
  EXPECT_FALSE(cal.GetCorrection(0).GetPhaseCorrectionEnable());
  cal.GetCorrection(0).SetLevelCorrectionEnable(true);  // as the PRBS normalisation leaves it
  // The tuning has not changed since the last update. Phase correction is decided again on each
  // update, so a normalisation takes effect without retuning.
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  EXPECT_TRUE(cal.GetCorrection(0).GetPhaseCorrectionEnable());
}

TEST_F(CalibrationBexelStateTest, DisabledCorrectionIsLeftUntouchedAndReportedOff) {
  // The same tuning as in the enabled case, but no tables are written, which leaves correction 1
  // disabled.
  TuneRF(2.5e9, -3e3, 0, true);
  hw.gainSettings.PreampEnable = true;
  cCalibrationBexel& cal = Build();
  ChannelCorrection& c = cal.GetCorrection(1);
  ASSERT_FALSE(c.GetCorrectionEnable());
  // Marker values that differ from what this tuning would push, namely 2.5e9 - 3e3 for the centre
  // and 1 for the preamp, so a stray write would show.
  c.SetCenterFreq(123.0);
  c.SetPreampSetting(0);
  // Neither 0 nor 1, so the 0 read afterwards must have been written by the update.
  std::uint8_t enabled = 9;
  EXPECT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  // A disabled correction still becomes the current one. Only the pushing of settings is skipped.
  EXPECT_EQ(cal.GetChannelCorrection(), &c);
  EXPECT_DOUBLE_EQ(c.GetCenterFreq(), 123.0);
  EXPECT_EQ(c.GetPreampSetting(), 0);
  // The swapped I/Q of this tuning would have made the orientation 0.
  EXPECT_EQ(c.GetOrientation(), 1);
  // A caller that does not want the answer.
  EXPECT_EQ(cal.UpdateCorrectionState(nullptr), 0);
}

// With the single-correction flag set, the playback correction replaces the one chosen by the
// tuning and takes its data from the playback record instead of the hardware settings. It still
// has to be enabled before it is fed.
TEST_F(CalibrationBexelStateTest, SingleCorrectionFeedsThePlaybackCorrectionFromItsRecord) {
  WriteIFTable();
  TuneRF(1e9, 0.0, 1, false);  // a tuning that would pick correction 0
  cCalibrationBexel& cal = Build();
  // A reference to the engine's own record, so later edits to its fields are seen by the next
  // update without being handed over again.
  VYX_API::PlaybackCorrectionTable& record = *cal.GetPlaybackCorrectionTable();
  const float freqs[3] = {18e6, 28e6, 38e6};
  const float ampl[3] = {0.5f, 0.0f, -0.5f};
  const float phase[3] = {10.0f, 0.0f, -10.0f};
  record.frequencyTable.Resize(3);
  record.amplitudeTable.Resize(3);
  record.phaseTable.Resize(3);
  for (int i = 0; i < 3; ++i) {
    record.frequencyTable[i] = freqs[i];
    record.amplitudeTable[i] = ampl[i];
    record.phaseTable[i] = phase[i];
  }
  record.rfCorrection = false;  // an IF correction about the 28 MHz IF centre
  // Offset and frequency differ from the tuning above (0 and 1e9), so the checks below can tell
  // which source was used.
  record.ifOffsetHz = 2e6;
  record.frequencyHz = 998e6;
  cal.SetUseSingleCorrection(true);
  ChannelCorrection& playback = cal.GetPlaybackChannelCorrection();

  // Not enabled yet: current, but not fed.
  std::uint8_t enabled = 9;
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(cal.GetChannelCorrection(), &playback);
  EXPECT_FALSE(playback.UsesEqualizationData());

  playback.SetCorrectionEnable(true);
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(cal.GetChannelCorrection(), &playback);
  EXPECT_TRUE(playback.UsesEqualizationData());
  // An rfCorrection of false gives RF mode, and true gives LF mode further down.
  EXPECT_EQ(playback.GetMode(), ChannelCorrection::kModeRF);
  const ChannelCorrection::Response& table = playback.GetEqualizationTable();
  ASSERT_EQ(table.grid.GetSize(), 3);
  // The recorded span of 18 to 38 MHz is laid out about the 28 MHz centre, so the grid starts at
  // -10 MHz.
  EXPECT_DOUBLE_EQ(table.grid[0], -10e6);
  EXPECT_DOUBLE_EQ(table.ampl[0], -0.5);
  EXPECT_DOUBLE_EQ(playback.GetIFOffsetFreq(), 2e6);
  EXPECT_DOUBLE_EQ(playback.GetCenterFreq(), 998e6);
  // The correction the tuning names was not touched.
  EXPECT_DOUBLE_EQ(cal.GetCorrection(0).GetCenterFreq(), 0.0);

  // A correction recorded on the LF path lies over absolute frequencies.
  record.rfCorrection = true;
  // Only the flag in the record has changed. The update rebuilds the table from the record, and in
  // LF mode the grid keeps 18 MHz as its first point.
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(playback.GetMode(), ChannelCorrection::kModeLF);
  EXPECT_DOUBLE_EQ(playback.GetEqualizationTable().grid[0], 18e6);

  // Clearing the flag gives the choice back to the tuning, where RF path 1 means correction 0.
  cal.SetUseSingleCorrection(false);
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(cal.GetChannelCorrection(), &cal.GetCorrection(0));
}

// ---- broadcasts

TEST_F(CalibrationBexelStateTest, InvalidationReachesTheFiveCorrectionsButNotThePlaybackOne) {
  WriteIFTable();
  WriteLFTable();
  cCalibrationBexel& cal = Build();
  ChannelCorrection& playback = cal.GetPlaybackChannelCorrection();
  // The playback correction is given correction 1's response so that it can go through the same
  // update steps as the others.
  playback.SetIFChannelResponse(ChannelCorrection::kModeRF, cal.GetCorrection(1).GetTableFreqs(),
                                cal.GetCorrection(1).GetTableAmpl(), kIFCentre[0], 0.0);
  // Corrections 0 to 3 followed by the playback one, so index 4 in this list is the playback
  // correction and not the engine's correction 4.
  std::vector<ChannelCorrection*> all = {&cal.GetCorrection(0), &cal.GetCorrection(1), &cal.GetCorrection(2),
                                         &cal.GetCorrection(3), &playback};
  for (ChannelCorrection* c : all) {
    c->SetCenterFreq(c->GetMode() == ChannelCorrection::kModeLF ? 5e6 : 2e9);
    bool changed = false;
    ASSERT_EQ(c->UpdateResponse(changed), 0);
    // The first call takes up the new centre frequency. The second must report no change, which
    // sets the baseline for detecting the invalidation.
    ASSERT_EQ(c->UpdateResponse(changed), 0);
    ASSERT_FALSE(changed);
  }
  EXPECT_EQ(cal.UpdateAllChannelCorrections(), 0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool changed = false;
    ASSERT_EQ(all[i]->UpdateResponse(changed), 0);
    // Indices 0 to 3 must recompute after the broadcast, while index 4, the playback correction,
    // must stay settled.
    EXPECT_EQ(changed, i < 4) << i;
  }
}

TEST_F(CalibrationBexelStateTest, ExternalGainReachesTheFiveCorrections) {
  cCalibrationBexel& cal = Build();
  EXPECT_EQ(cal.SetAllChannelCorrectionsExternalGain(-6.0), 0);
  for (std::int32_t i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i)
    EXPECT_DOUBLE_EQ(cal.GetCorrection(i).GetExternalGain().gainDb, -6.0) << i;
  // The playback correction is outside this broadcast too and keeps a gain of 0 dB.
  EXPECT_DOUBLE_EQ(cal.GetPlaybackChannelCorrection().GetExternalGain().gainDb, 0.0);
}

TEST_F(CalibrationBexelStateTest, PreampSettingFollowsTheGainSettings) {
  // Built before the settings change, which shows that the preamp setting is read at the time of
  // the call and not captured at construction.
  cCalibrationBexel& cal = Build();
  hw.gainSettings.PreampEnable = false;
  EXPECT_EQ(cal.GetPreampSetting(), 0);
  hw.gainSettings.PreampEnable = true;
  EXPECT_EQ(cal.GetPreampSetting(), 1);
}

// ---- calibration sources

struct RouteCase {
  // The argument to SetCalibrationSourcePath. Types 0 to 5 each have a routing of their own,
  // except that values outside this range get the routing of type 0.
  std::int32_t type;
  int values[10];  // in write order
};

TEST_F(CalibrationBexelStateTest, SourceRoutingWritesTheTenFieldsInOrder) {
  // Names in the order of the writes, parallel to RouteCase::values. Reordering one list without
  // the other would pair values with the wrong fields.
  const char* fields[10] = {"SetNorm125MHzSelect", "SetNorm10MHzEnable",   "SetNormPRBSReset",
                            "SetNrmSourceEnable",  "SetNrmSourceSelect",   "SetBridgeSwitchSelect",
                            "SetPRBSEnable",       "SetPRBSHiResEnable",   "SetPRBSOutputDisable",
                            "SetInputSwitchSelect"};
  const RouteCase normal = {0, {0, 0, 1, 0, 0, 1, 0, 0, 1, 1}};
  const RouteCase cases[] = {
      normal,
      {1, {0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
      {2, {1, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
      {3, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
      {4, {0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
      {5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
      {6, {0, 0, 1, 0, 0, 1, 0, 0, 1, 1}},
      {-1, {0, 0, 1, 0, 0, 1, 0, 0, 1, 1}},
  };
  cCalibrationBexel& cal = Build();
  for (const RouteCase& c : cases) {
    // Drops the writes made by Build() or by the previous case, so the journal holds exactly one
    // routing.
    rf.ClearJournal();
    EXPECT_EQ(cal.SetCalibrationSourcePath(c.type), 0);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(Entry(fields[i], c.values[i]));
    // Compares the whole journal, so a missing, extra or reordered write fails as well as a wrong
    // value. Types 1 and 2, for instance, differ only in the first entry, SetNorm125MHzSelect.
    EXPECT_EQ(rf.Journal(), expected) << "type " << c.type;
  }
}

// ---- warm-up and thresholds

TEST_F(CalibrationBexelStateTest, WarmupStartsAndStopsTheSweep) {
  // Through the slot table, as the interface library calls it.
  VYX_API::CalibrationBase& cal = Build();
  // Starts as true so that the false read below must come from the getter.
  bool on = true;
  // The warm-up flag is shared by the whole process, so it is put into a known state before
  // anything is checked.
  EXPECT_EQ(cal.Set_CAL_Warmup(false), 0);
  EXPECT_EQ(cal.Get_CAL_Warmup(&on), 0);
  EXPECT_FALSE(on);
  manager.calls.clear();
  EXPECT_EQ(cal.Set_CAL_Warmup(true), 0);
  // The order matters here: the sweep parameters are set before the sweep is run.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"SetTgSweepParams", "TgSweepRun"}));
  EXPECT_EQ(manager.tgSweepStart, 1e9);
  EXPECT_EQ(manager.tgSweepStop, 6e9);
  EXPECT_EQ(manager.tgSweepPoints, 1000);
  EXPECT_EQ(manager.tgSweepMode, 1);
  EXPECT_EQ(cal.Get_CAL_Warmup(&on), 0);
  EXPECT_TRUE(on);
  {
    // The flag is the process's, not the engine's.
    cCalibrationBexel other(manager, rf, hw, usb, iq);
    // Through the slot table (the volatile read keeps the compiler from
    // binding the call to the non-exported member).
    VYX_API::CalibrationBase* volatile otherBase = &other;
    // Starts as false, so the true read through the second engine can only come from the shared
    // flag.
    bool seen = false;
    EXPECT_EQ(otherBase->Get_CAL_Warmup(&seen), 0);
    EXPECT_TRUE(seen);
  }
  manager.calls.clear();
  EXPECT_EQ(cal.Set_CAL_Warmup(false), 0);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"TgSweepStop"}));
  EXPECT_EQ(cal.Get_CAL_Warmup(&on), 0);
  EXPECT_FALSE(on);
  // A null result pointer is answered with error 302.
  EXPECT_EQ(cal.Get_CAL_Warmup(nullptr), 302);
}

TEST_F(CalibrationBexelStateTest, ReAlignmentThresholds) {
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& base = cal;
  double upper = 0, lower = 0;
  std::int32_t first = 0, other = 0;
  EXPECT_EQ(base.GetAlignTempLimitUpper(&upper), 0);
  EXPECT_EQ(base.GetAlignTempLimitLower(&lower), 0);
  EXPECT_EQ(base.GetMinutesForFirstAlignment(&first), 0);
  EXPECT_EQ(base.GetMinutesForOtherAlignment(&other), 0);
  EXPECT_EQ(upper, 3.0);
  // The lower limit is a positive number like the upper one, not -3.0.
  EXPECT_EQ(lower, 3.0);
  EXPECT_EQ(first, 30);
  EXPECT_EQ(other, 120);
  // Each of the four getters rejects a null pointer with 302, the same code as the warm-up getter.
  EXPECT_EQ(base.GetAlignTempLimitUpper(nullptr), 302);
  EXPECT_EQ(base.GetAlignTempLimitLower(nullptr), 302);
  EXPECT_EQ(base.GetMinutesForFirstAlignment(nullptr), 302);
  EXPECT_EQ(base.GetMinutesForOtherAlignment(nullptr), 302);
}

// ---- the normalisation cache

DSPL::VecReal64 Vec(std::initializer_list<double> values) {
  // Sized up front because the loop fills the elements by index.
  DSPL::VecReal64 out(static_cast<int>(values.size()));
  int i = 0;
  for (double v : values) out[i++] = v;
  return out;
}

// A ProgramData root of the test's own: the cache is one file per host, and
// test processes run side by side.
class CalibrationBexelCacheTest : public CalibrationBexelStateTest {
 protected:
  void SetUp() override {
    CalibrationBexelStateTest::SetUp();
    // Must exist before a test builds an engine that reads or writes the cache, so that the cache
    // file lands under this root.
    m_root = std::make_unique<VYX_API::test::ScopedProgramDataRoot>("engine-cache");
    manager.serialNumber = "B01A23456789CDE";
    manager.answerAlignment = true;
    manager.warmupDone = true;
    // The cache is refused while the PRBS normalisation table is not valid.
    WriteCombTable<VYXBexel_API::PRBSNormCalibConstant>(9, 43e6);
  }
  void TearDown() override {
    // Teardown runs in reverse: the engine goes first, while the root its cache lives under is
    // still there, and the base fixture goes last.
    engine.reset();
    m_root.reset();
    CalibrationBexelStateTest::TearDown();
  }
  // An alignment's results written into the cache by an engine of its own.
  void WriteCache() {
    cCalibrationBexel& cal = Build();
    // Only IF normalisation 0 is filled. The three value vectors match the three-point frequency
    // grid in length.
    ASSERT_TRUE(cal.GetIFNormCorrection(0).SetPrbsNormData(Vec({-5e6, 0.0, 5e6}), Vec({0.125, -0.25, 0.5}),
                                                           Vec({0.01, -0.02, 0.03}), Vec({1e-3, 2e-3, -3e-3})));
    ASSERT_EQ(cal.GetHDRNormCorrection().SetHdrNormData(Vec({21.5e6, 24.25e6}), Vec({-50.5, -51.0}), Vec({1.1, 0.4})),
              0);
    ASSERT_EQ(cal.GetNormalizationCache().WriteCache(cal.GetConstants(), cal.GetIFNormCorrection(0),
                                                     cal.GetHDRNormCorrection(), manager, 40.0),
              0);
    // Destroys the writing engine, so whatever the test's next Build() shows as restored can only
    // have come from the file.
    engine.reset();
  }
  // Whether any correction has its HDR correction on.
  static std::vector<bool> HdrEnables(cCalibrationBexel& cal) {
    // One entry for each correction in index order, so a test can check at once which one is on
    // and that the others are off.
    std::vector<bool> out;
    for (std::int32_t i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i)
      out.push_back(cal.GetCorrection(i).GetHDREnable());
    return out;
  }

 private:
  std::unique_ptr<VYX_API::test::ScopedProgramDataRoot> m_root;
};

TEST_F(CalibrationBexelCacheTest, ARestoredAlignmentSwitchesOnTheHdrCorrection) {
  WriteCache();
  cCalibrationBexel& cal = Build();
  ChannelCorrection& hdr = cal.GetCorrection(cCalibrationBexel::kCorrectionHDR);
  // The new engine starts with the HDR correction off and no normalisation data, so the checks
  // after loading measure the restore alone.
  ASSERT_FALSE(hdr.GetCorrectionEnable());
  ASSERT_FALSE(cal.GetIFNormCorrection(0).HasNormData());

  VYX_API::CalibrationBase& base = cal;
  base.LoadNormalizationCache();
  // The manager is told 0 when the restored alignment is good. The tests below expect -1 when
  // nothing is reported and 3905 when the alignment is too old.
  EXPECT_EQ(manager.alignmentNeeded, 0);
  EXPECT_TRUE(cal.GetIFNormCorrection(0).HasNormData());
  // The cache was written from IF normalisation 0, and the restore leaves normalisation 1 empty.
  EXPECT_FALSE(cal.GetIFNormCorrection(1).HasNormData());
  EXPECT_TRUE(cal.GetHDRNormCorrection().IsValid());
  EXPECT_TRUE(hdr.GetCorrectionEnable());
  // The HDR correction is the last of the five and the only one to be switched on.
  EXPECT_EQ(HdrEnables(cal), (std::vector<bool>{false, false, false, false, true}));
}

// No WriteCache() here, so the test's own root holds no cache file and loading has to leave the
// engine as it was built.
TEST_F(CalibrationBexelCacheTest, WithoutACacheNothingIsSwitchedOn) {
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& base = cal;
  base.LoadNormalizationCache();
  EXPECT_EQ(manager.alignmentNeeded, -1);  // no file: the manager is not told
  EXPECT_FALSE(cal.GetHDRNormCorrection().IsValid());
  EXPECT_FALSE(cal.GetCorrection(cCalibrationBexel::kCorrectionHDR).GetCorrectionEnable());
  EXPECT_EQ(HdrEnables(cal), std::vector<bool>(5, false));
}

TEST_F(CalibrationBexelCacheTest, AnAlignmentThatWantsRepeatingSwitchesNothingOn) {
  WriteCache();
  // Restored, but too long ago: 3905.
  manager.alignmentIntervalElapsed = true;
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& base = cal;
  base.LoadNormalizationCache();
  EXPECT_EQ(manager.alignmentNeeded, 3905);
  // The data is restored even though the alignment is out of date. What the elapsed interval holds
  // back is switching on the HDR correction.
  EXPECT_TRUE(cal.GetHDRNormCorrection().IsValid());
  EXPECT_FALSE(cal.GetCorrection(cCalibrationBexel::kCorrectionHDR).GetCorrectionEnable());
  EXPECT_EQ(HdrEnables(cal), std::vector<bool>(5, false));
}

}  // namespace
}  // namespace VYXBexel_API::test
