// The tracking generator of the Bexel/Cazmir hardware model on the recording
// RF control: the enable sequence (its writes, change-only, the state it
// leaves when switched off), the enable read with and without register
// read-back, the level (clamps, the flatness table's settings, the
// instrument's level word, the change-only level writer), the frequency
// (rounding, the band switches, the synthesizer on either path, the record
// and read-back), the lock check, the bridge and attenuator slots; and the
// VNA band table (its build with and without VCO-core edges, the band look-
// up, the edges in a range, the frequency list, the merged band rows and
// their fall-back), the IF bandwidth, the sweep point and bridge sequence
// and the level limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/iAttenuator.h"
#include "api/hardware/iDAC.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/VnaBandEdges.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/bexel/tests/TuningBench.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "devices/common/HardwareRecords.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace {

using VYX_API::TgBridgePath;
using VYX_API::TgSettings;
using VYXBexel_API::cHWBexel;
using VYXBexel_API::VnaBand;
using VYXBexel_API::test::Has;
using VYXBexel_API::test::HasPrefix;
using VYXBexel_API::test::Journal;
using VYXBexel_API::test::JournalRFControl;
using VYXBexel_API::test::TuningBench;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;

// ------------------------------------------------------------ the bench

// The generator's attenuator and level DAC, journalled by the RF control.
class TgJournalAttenuator : public VYX_API::iAttenuator {
 public:
  explicit TgJournalAttenuator(JournalRFControl& rf) : m_rf(rf) {}
  // The channel goes into the entry's name and the value into its number, so setting -7.5 dB on
  // channel 1 is journalled as "TGAtten.SetAttenuation(ch1) -7.5". The value is also kept for
  // ReadAttenuation.
  void SetAttenuation(double db, std::uint8_t channel) override {
    m_rf.accessorCalls.push_back({"TGAtten.SetAttenuation(ch" + std::to_string(channel) + ")", db});
    reading = db;
  }
  // This overload is journalled under a name without a channel and leaves the reading alone, so a
  // model that called it instead of the channel form would fail the exact journal comparisons.
  void SetAttenuation(double db) override { m_rf.accessorCalls.push_back({"TGAtten.SetAttenuation", db}); }
  // Answers the last value set through the channel overload, whichever channel is asked for, and
  // notes that channel so that a test can check it separately.
  double ReadAttenuation(std::uint8_t channel) override {
    readChannel = channel;
    return reading;
  }
  double reading = 0.0;
  // -1 until the first read, so a test can tell a read of channel 0 from no read at all.
  int readChannel = -1;

 private:
  // Held by reference: the attenuator must not outlive the RF control. In TgBench the control
  // belongs to the base, which is built before this member and destroyed after it.
  JournalRFControl& m_rf;
};

// Stands in for the level DAC. Both overloads journal and keep no state; the mode goes into the
// entry's name, so code 1750 in mode 0 reads "LevelDAC.SetValue(mode 0) 1750".
class TgJournalDac : public VYX_API::iDAC {
 public:
  explicit TgJournalDac(JournalRFControl& rf) : m_rf(rf) {}
  void SetValue(unsigned code, unsigned mode) override {
    m_rf.accessorCalls.push_back({"LevelDAC.SetValue(mode " + std::to_string(mode) + ")", static_cast<double>(code)});
  }
  void SetValue(unsigned code) override { m_rf.accessorCalls.push_back({"LevelDAC.SetValue", static_cast<double>(code)}); }

 private:
  JournalRFControl& m_rf;
};

// A flatness table with nothing but its validity. The settings themselves come from
// TgContainer::GetTgFlatnessGain, so a test can make the table invalid without changing what the
// look-up would answer.
class TgFlatnessTable : public DSPL::iTGFlatnessCalibConstant {
 public:
  // The status is noError even for an invalid table: only the flag tells the model to leave the
  // correction out.
  VYX_API::ReturnStatus GetEnable(bool* enabled) override {
    *enabled = valid;
    return VYX_API::noError;
  }
  bool valid = true;
};

// A TG VCO table of given points (row 0 the cores; bands and biases 0).
class TgVcoTable : public DSPL::iVcoCalibConstant {
 public:
  std::int32_t GetPointCount() override { return static_cast<std::int32_t>(freqs.size()); }
  std::int32_t GetRowCount() override { return 3; }
  // Fills the settings row after row, each as long as the number of points. With two points the
  // cores are at 0 and 1, the bands at 2 and 3, the biases at 4 and 5. The caller must provide
  // three settings and one frequency per point. With a failing status nothing is written, not even
  // the count.
  VYX_API::ReturnStatus GetTable(std::int32_t* n, float* settings, double* f) override {
    if (status != VYX_API::noError) return status;
    *n = static_cast<std::int32_t>(freqs.size());
    for (std::size_t i = 0; i < freqs.size(); ++i) {
      f[i] = freqs[i];
      settings[i] = cores[i];
      settings[freqs.size() + i] = 0.0f;
      settings[2 * freqs.size() + i] = 0.0f;
    }
    return VYX_API::noError;
  }
  std::vector<double> freqs;
  // Must be at least as long as freqs, because GetTable reads one core for each frequency without
  // checking.
  std::vector<float> cores;
  VYX_API::ReturnStatus status = VYX_API::noError;
};

// The calibration constants the generator reads: the flatness table (with
// the three settings its look-up answers) and the TG VCO table.
class TgContainer : public VYX_API::test::FakeCalibrationConstants {
 public:
  explicit TgContainer(VYX_API::DataManagerBase& manager) : FakeCalibrationConstants(manager) {}
  DSPL::iTGFlatnessCalibConstant* GetTGFlatnessConstant() override { return &flatness; }
  DSPL::iVcoCalibConstant* GetTgVcoConstant() override { return vcoTable; }
  // Gives the same three settings for any frequency and level and records what was asked. The
  // tests check the question through that record and the answer through the journalled writes.
  void GetTgFlatnessGain(double frequency, double level, int* outputPower, int* attenuation, int* dacValue) override {
    asked.push_back({frequency, level});
    *outputPower = power;
    *attenuation = att;
    *dacValue = dac;
  }
  TgFlatnessTable flatness;
  // Null unless a test fits a table, which is how the case of a container without a TG VCO table
  // is made.
  DSPL::iVcoCalibConstant* vcoTable = nullptr;
  // Three values that differ from each other, so a setting sent to the wrong device shows up in
  // the journal.
  int power = 5, att = -12, dac = 1750;
  std::vector<std::pair<double, double>> asked;  // (frequency, level)
};

// The tuning bench with a generator fitted: its attenuator, level DAC and
// the manager's calibration object.
struct TgBench : TuningBench {
  // Only the wiring is done here; the model is started by Ready(). The generator is therefore
  // already present when the model starts, and a test that wants none clears tgPresent before it
  // calls Ready().
  explicit TgBench(int architecture = 0) : TuningBench(architecture) {
    rf.tgPresent = true;
    rf.rfAttenuator2 = &attenuator;
    rf.auxDAC1 = &levelDac;
    manager.calibration = &calibration;
  }
  // Ready, with the container handed over.
  cHWBexel& ReadyWithConstants() {
    cHWBexel& hw = Ready();
    // The journal is cleared after the hand-over, so whatever the start-up and the hand-over wrote
    // does not appear in a test's journal.
    hw.SetCalibrationConstants(&container);
    rf.ClearJournal();
    return hw;
  }
  // Ready, with a TG VCO table of these points in the container (not yet read).
  cHWBexel& ReadyWithVcoTable(std::vector<double> freqs, std::vector<float> cores) {
    // The table is stored in the bench and the container only points to it. A test can therefore
    // change the points or cores later, and the next build of the VNA table sees the change.
    vcoTable.freqs = std::move(freqs);
    vcoTable.cores = std::move(cores);
    container.vcoTable = &vcoTable;
    return ReadyWithConstants();
  }
  // Clears the journal first and returns only what the step caused, so a test can compare the
  // whole journal exactly and an empty one means no write. The tests call Ready() or one of its
  // variants before this, as the step works on that model.
  Journal Run(const std::function<void(cHWBexel&)>& step) {
    rf.ClearJournal();
    step(*hw);
    return rf.Journal();
  }

  // The members are built in the order of declaration. The calibration object takes fakeHw, usb
  // and iq by reference and so has to stay below them; the RF control and the manager come from
  // the base and exist already.
  TgJournalAttenuator attenuator{rf};
  TgJournalDac levelDac{rf};
  TgContainer container{manager};
  TgVcoTable vcoTable;
  VYX_API::test::FakeUSBController usb;
  VYX_API::test::FakeIQConsumer iq;
  VYX_API::test::FakeHW fakeHw{manager, &rf};
  VYX_API::test::FakeCalibration calibration{manager, rf, fakeHw, usb, iq};
};

// Sets the log mask for a test, starts the log afresh and puts the mask back.
class TgLogScope {
 public:
  // The old mask is read in the initialiser, before the body replaces it. Resetting the log keeps
  // messages of earlier tests, or of an earlier scope in the same test, out of the searches made
  // through Has.
  explicit TgLogScope(std::uint64_t mask) : m_saved(VYX_API::GLOGGER().getCurrentLogMask()) {
    VYX_API::GLOGGER().setCurrentLogMask(mask);
    VYX_API::GLOGGER().resetLog();
  }
  ~TgLogScope() { VYX_API::GLOGGER().setCurrentLogMask(m_saved); }
  // A copy would put the mask back a second time, possibly while the original scope still needs
  // its own mask.
  TgLogScope(const TgLogScope&) = delete;
  TgLogScope& operator=(const TgLogScope&) = delete;
  // Searches the text logged since the scope began. The buffer holds a whole log block and starts
  // zero-filled; the search covers the characters before the first zero byte.
  bool Has(const std::string& text) const {
    std::vector<char> log(VYX_API::LogBlock::kBlockSize);
    VYX_API::GLOGGER().dumpLogData(log.data(), static_cast<int>(log.size()));
    return std::string(log.data()).find(text) != std::string::npos;
  }

 private:
  std::uint64_t m_saved;
};

// ------------------------------------------------------------ switching on and off

TEST(cHWBexelTrackingGenerator, SwitchingOnRunsTheGoldenSequenceOnceAndRetunesWithTheGenerator) {
  for (const int architecture : {0, 1}) {
    SCOPED_TRACE("LO architecture " + std::to_string(architecture));
    TgBench bench(architecture);
    cHWBexel& hw = bench.Ready();
    Journal journal = bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgEnable(true), 0); });
    // The generator on, the LO1 PLL without its offset (architecture 1), the
    // relay pulse word, the synthesizer initialised, the bridge off, its lock
    // detect on; then the 1 GHz re-tune, which sets the generator at
    // |LO1 - 1 GHz| with the level word, and waits for its lock too.
    Journal expected = {"SetTGEnable 1"};
    if (architecture == 1) expected.push_back("PLL.SetFreqOffsetDisable 1");
    VYXBexel_API::test::Append(expected, {"S 214 100", "TG.Initialize 0", "SetTGBridgeEnable 0",
                                          "SetTGBridgeSelect 3", "SetTGLockEn 1", "Q clear"});
    // Has to be an ASSERT: the next line copies the first expected.size() entries and would run
    // past the end of a shorter journal.
    ASSERT_GE(journal.size(), expected.size());
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + static_cast<long>(expected.size())), expected);
    const Journal tgTune = {"SetTGBandHighbandSelect 0", "S 25 0", "TG.SetLOFreq 4.62e+09"};
    // Looks for the three entries directly after one another, so another write between them counts
    // as a failure. The synthesizer setting follows from LO1 at 5.62 GHz: 5.62 - 1 = 4.62 GHz.
    const auto at = std::search(journal.begin(), journal.end(), tgTune.begin(), tgTune.end());
    EXPECT_NE(at, journal.end()) << "the generator follows LO1 in the tune";
    EXPECT_EQ(journal.back(), architecture == 1 ? "S 206 2272" : "S 206 224") << "the TG sticky bit in the mask";
    EXPECT_EQ(bench.tg.CalibrationContext(), &bench.calibration) << "the manager's calibration object";
    if (architecture == 1) {
      EXPECT_EQ(bench.lo1.lastRef, 112 * kMHz) << "LO1 on the fixed reference";
      EXPECT_TRUE(Has(journal, "Q 26 112000000"));
    } else {
      // Changed on purpose: without a clock synthesizer LO1 keeps the board's
      // reference, so its words are not computed for 112 MHz.
      EXPECT_EQ(bench.lo1.lastRef, 98 * kMHz) << "LO1 on the board's reference";
    }
    EXPECT_EQ(bench.rf.ScratchPadDouble(cHWBexel::kTgFreqDouble), 1 * kGHz);
    EXPECT_TRUE(hw.GetTgSettings()->Enabled);
    EXPECT_TRUE(hw.GetTgEnable());

    // The flag already has the value asked for, so the model returns 0 before it reaches any
    // write; the relay pulse and the re-tune are not repeated either.
    journal = bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgEnable(true), 0); });
    EXPECT_TRUE(journal.empty()) << "a second switch-on runs nothing";
  }
}

TEST(cHWBexelTrackingGenerator, SwitchingOffClearsTheGeneratorsStateButLeavesTheTuningAlone) {
  for (const int architecture : {0, 1}) {
    SCOPED_TRACE("LO architecture " + std::to_string(architecture));
    TgBench bench(architecture);
    cHWBexel& hw = bench.Ready();
    // The calls up to the LO output move the settings away from their reset values first;
    // otherwise the zeros checked after the switch-off would prove nothing.
    hw.SetTgEnable(true);
    hw.SetTgFreq(2 * kGHz);
    hw.SetTgOutputLevel(-10.0);
    hw.SetTgBridgeSelect(VYX_API::TgBridgePath_1);
    hw.SetLoRfOutput(1);
    // A copy, not a reference: GetHWSettings() points to the model's own record, and comparing
    // that with itself would hide a change.
    const VYX_API::FreqSettings tuning = *hw.GetHWSettings();
    const Journal journal = bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgEnable(false), 0); });
    Journal expected = {"SetTGEnable 0"};
    if (architecture == 1) expected.push_back("PLL.SetFreqOffsetDisable 0");
    expected.push_back("SetTGLockEn 0");
    EXPECT_EQ(journal, expected) << "no re-tune";
    EXPECT_EQ(hw.GetHWSettings()->CenterFreq, tuning.CenterFreq);
    const TgSettings& tg = *hw.GetTgSettings();
    EXPECT_FALSE(tg.Enabled);
    EXPECT_EQ(tg.RequestedFreq, 0.0);
    EXPECT_EQ(tg.RoundedFreq, 0.0);
    EXPECT_EQ(tg.ActualFreq, 0.0);
    EXPECT_EQ(tg.FreqOffset, 0.0);
    EXPECT_EQ(tg.OutputLevel, 0.0);
    EXPECT_EQ(tg.BridgePath, VYX_API::TgBridgePath_None);
    EXPECT_EQ(tg.IntegerBoundaryOffset, 0.0);
    // Unlike the other numeric fields this one does not go back to 0 but to 56 MHz.
    EXPECT_EQ(tg.PfdFreq, 56 * kMHz);
    EXPECT_EQ(hw.GetLoRfOutput(), 0) << "the VNA mode ends with the generator";
    // The reference override has no getter in this test, so a further tune makes it visible.
    // Architecture 1 shows it in the journalled word, which was 112000000 at switch-on;
    // architecture 0 shows it in the reference that LO1 was given.
    const Journal tune = bench.Tune(2 * kGHz);
    if (architecture == 1) {
      EXPECT_TRUE(Has(tune, "Q 26 0")) << "the reference override is 0 again";
    } else {
      EXPECT_EQ(bench.lo1.lastRef, 98 * kMHz) << "the reference override is 0 again";
    }
    EXPECT_FALSE(HasPrefix(tune, "TG.SetLOFreq")) << "the generator is not tuned";
  }
}

// Only the force flag lets a switch-on through while the generator is on: it
// then takes the switch-off branch of the sequence (the change-only writer
// keeps the value asked for).
TEST(cHWBexelTrackingGenerator, TheForceFlagRunsTheSequenceAgain) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  hw.SetTgEnable(true);
  hw.SetForceSettingsUpdate(true);
  const Journal journal = bench.Run([](cHWBexel& h) { h.SetTgEnable(true); });
  EXPECT_EQ(journal, (Journal{"SetTGEnable 1", "SetTGLockEn 0"}));
  EXPECT_EQ(hw.GetTgSettings()->PfdFreq, 56 * kMHz);
  EXPECT_TRUE(hw.GetTgSettings()->Enabled);
}

struct TgEnableReadCase {
  const char* name;
  bool readback;
  bool fitted;
  bool enabled;      // the record's flag
  bool hardware;     // the enable field as the instrument reads it
  bool answer;
  bool storedAfter;  // Enabled afterwards
};

// Without read-back the answer is "fitted and the record's flag", and the record is left as it
// was. With read-back it is "fitted and the instrument's field", and the record takes over the
// answer: with none fitted, a set flag ends up cleared.
TEST(cHWBexelTrackingGenerator, TheEnableReadTrustsTheInstrumentWhenItReadsBack) {
  const TgEnableReadCase cases[] = {
      {"no read-back, fitted and on", false, true, true, false, true, true},
      {"no read-back, fitted and off", false, true, false, true, false, false},
      {"no read-back, none fitted", false, false, true, true, false, true},
      {"read-back, the field set", true, true, false, true, true, true},
      {"read-back, the field clear", true, true, true, false, false, false},
      {"read-back, none fitted", true, false, true, true, false, false},
  };
  for (const TgEnableReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgBench bench;
    bench.rf.tgPresent = c.fitted;
    cHWBexel& hw = bench.Ready();
    bench.rf.spiReadback = c.readback;
    // In the four rows with a generator fitted, the field and the record's flag are set to
    // opposite values, so the answer shows which of the two was used.
    bench.rf.PresetAccessor("SetTGEnable", c.hardware ? 1.0 : 0.0);
    // Set directly in the record. SetTgEnable would run the whole sequence and write the
    // instrument's field as well, and the two could then not disagree.
    hw.TgState().Enabled = c.enabled;
    EXPECT_EQ(hw.GetTgEnable(), c.answer);
    EXPECT_EQ(hw.GetTgSettings()->Enabled, c.storedAfter);
  }
}

// ------------------------------------------------------------ level

struct TgLevelCase {
  const char* name;
  double asked;
  bool correction;   // level correction on
  bool tableValid;
  double stored;     // OutputLevel
  // The level in hundredths of a dB with its sign turned, as an unsigned 16-bit word: -10 dBm
  // gives 1000, -20.5 gives 2050, -43 gives 4300. A level above 0 turns negative and wraps: 7 dBm
  // gives 64837, which is -699 in 16 bits.
  std::uint16_t word25;
  Journal writes;
};

TEST(cHWBexelTrackingGenerator, TheLevelIsClampedCorrectedByTheFlatnessTableAndReportedInWord25) {
  const Journal corrected = {"TG.SetOutputPower 5", "TGAtten.SetAttenuation(ch1) -12", "LevelDAC.SetValue(mode 0) 1750"};
  // Adds the level word after the three corrected settings. The journals are compared whole, so
  // the order is checked too: power, attenuator, DAC and only then the word.
  auto with = [&corrected](const char* word) {
    Journal j = corrected;
    j.push_back(word);
    return j;
  };
  const TgLevelCase cases[] = {
      {"above 7 dBm", 10.0, true, true, 7.0, 64837, with("S 25 64837")},
      {"an infinite level", std::numeric_limits<double>::infinity(), true, true, 7.0, 64837, with("S 25 64837")},
      {"below -43 dBm", -50.0, true, true, -43.0, 4300, with("S 25 4300")},
      {"within the range", -10.0, true, true, -10.0, 1000, with("S 25 1000")},
      {"an invalid flatness table", -10.0, true, false, -10.0, 1000, {"S 25 1000"}},
      {"level correction off", -20.5, false, true, -20.5, 2050, {"S 25 2050"}},
  };
  for (const TgLevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgBench bench;
    cHWBexel& hw = bench.ReadyWithConstants();
    // 250 Hz is half of the 500 Hz step and rounds up. The look-up further down must therefore be
    // asked at 2,200,000,500 Hz and not at the frequency requested.
    hw.SetTgFreq(2.2e9 + 250);
    hw.SetTgLevelCorrectionEnable(c.correction);
    EXPECT_EQ(hw.GetTgLevelCorrectionEnable(), c.correction);
    bench.container.flatness.valid = c.tableValid;
    // Dropped here so that the list holds only the look-ups of the level call below, not any made
    // while the frequency and the correction were set.
    bench.container.asked.clear();
    const Journal journal = bench.Run([&c](cHWBexel& h) { EXPECT_EQ(h.SetTgOutputLevel(c.asked), 0); });
    EXPECT_EQ(journal, c.writes);
    double level = 0.0;
    EXPECT_EQ(hw.GetTgOutputLevel(&level), 0);
    EXPECT_EQ(level, c.stored);
    EXPECT_EQ(bench.rf.ScratchPadU16(cHWBexel::kTgLevelWord), c.word25);
    // More than one write means the correction was applied. The size is asserted before the entry
    // is read, since indexing an empty list is undefined.
    if (c.writes.size() > 1) {
      ASSERT_EQ(bench.container.asked.size(), 1u);
      EXPECT_EQ(bench.container.asked[0].first, 2.2e9 + 500) << "at the rounded frequency";
      EXPECT_EQ(bench.container.asked[0].second, c.stored) << "the clamped level";
    }
  }
}

TEST(cHWBexelTrackingGenerator, ANaNLevelIsRefusedAndTheLevelStays) {
  TgBench bench;
  cHWBexel& hw = bench.ReadyWithConstants();
  hw.SetTgOutputLevel(-10.0);
  // Both entry points are tried through a member pointer. NaN needs a check of its own, because
  // its comparisons with the limits are false and a clamp made of them would let it through;
  // infinity, by contrast, is clamped to 7 dBm.
  for (auto set : {&cHWBexel::SetTgOutputLevel, &cHWBexel::SetTgOutputLevelInternal}) {
    const Journal journal = bench.Run([set](cHWBexel& h) { EXPECT_EQ((h.*set)(std::nan("")), 302); });
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(hw.GetTgSettings()->OutputLevel, -10.0);
  }
}

TEST(cHWBexelTrackingGenerator, TheInternalLevelWriterWritesOnlyAChangeAndReportsTheLevelDriven) {
  TgBench bench;
  cHWBexel& hw = bench.ReadyWithConstants();
  hw.SetTgOutputLevel(-10.0);
  // The level in use was set through SetTgOutputLevel, so the internal writer compares against
  // what the public setter left behind.
  EXPECT_TRUE(bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgOutputLevelInternal(-10.0), 0); }).empty())
      << "the level in use writes nothing";
  EXPECT_TRUE(Has(bench.Run([](cHWBexel& h) { h.SetTgOutputLevelInternal(-12.0); }), "S 25 1200"));
  hw.SetForceSettingsUpdate(true);
  EXPECT_TRUE(Has(bench.Run([](cHWBexel& h) { h.SetTgOutputLevelInternal(-12.0); }), "S 25 1200"))
      << "unless the force flag is set";
  hw.SetForceSettingsUpdate(false);

  // Changed on purpose: the level reported is the level driven (7 dBm for a
  // request of 10), not the request itself; the request is kept for the
  // comparison, so asking for 10 again still writes nothing.
  EXPECT_TRUE(Has(bench.Run([](cHWBexel& h) { h.SetTgOutputLevelInternal(10.0); }), "S 25 64837"));
  double level = 0.0;
  hw.GetTgOutputLevel(&level);
  EXPECT_EQ(level, 7.0);
  // The comparison is with the 10 requested and not with the 7 driven; otherwise a caller
  // repeating an out-of-range level would cause the writes each time.
  EXPECT_TRUE(bench.Run([](cHWBexel& h) { h.SetTgOutputLevelInternal(10.0); }).empty());
}

// ------------------------------------------------------------ frequency

struct TgFreqCase {
  const char* name;
  double asked;
  double requested;  // after the clamp
  double rounded;
  bool highBand;
  int upperSource;   // -1: not switched
  // The setting sent to the synthesizer: LO1 minus the output frequency on the low band, the
  // output frequency itself on the high band.
  double synthesizer;
  // The read-back offset changes its sign with the path. For 3.7 GHz the synthesizer is set to
  // 1.92 GHz and reads 1,920,000,007 Hz, and LO1 minus that is 3,699,999,993 Hz. On the high band
  // the 7 Hz is simply added.
  double actual;
};

TEST(cHWBexelTrackingGenerator, TheFrequencyIsRoundedAndTakesTheLO1DifferenceUpTo3Point7GHz) {
  // LO1 reads back 5.62 GHz (the 1 GHz tune); the synthesizer reads back 7 Hz above its setting.
  constexpr double kLo1 = 5.62e9;
  const TgFreqCase cases[] = {
      {"3.7 GHz stays on the LO1 difference", 3.7e9, 3.7e9, 3.7e9, false, -1, kLo1 - 3.7e9, 3.7e9 - 7},
      {"one step above is the high band", 3.7e9 + 500, 3.7e9 + 500, 3.7e9 + 500, true, 0, 3.7e9 + 500,
       3.7e9 + 507},
      {"6.8 GHz from the lower source", 6.8e9, 6.8e9, 6.8e9, true, 0, 6.8e9, 6.8e9 + 7},
      {"above 6.8 GHz the upper source", 6.8e9 + 500, 6.8e9 + 500, 6.8e9 + 500, true, 1, 6.8e9 + 500, 6.8e9 + 507},
      {"a quarter step up rounds up", 1000000250.0, 1000000250.0, 1000000500.0, false, -1, kLo1 - 1000000500.0,
       1000000500.0 - 7},
      {"just below it rounds down", 1000000249.0, 1000000249.0, 1e9, false, -1, kLo1 - 1e9, 1e9 - 7},
      {"above the model's range", 9e9, 7.5e9, 7.5e9, true, 1, 7.5e9, 7.5e9 + 7},
      {"below it", 0.0, 9e3, 9e3, false, -1, kLo1 - 9e3, 9e3 - 7},
  };
  for (const TgFreqCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgBench bench;
    cHWBexel& hw = bench.Ready();
    // These three are set on the fake synthesizer after Ready(), and the record must show them
    // after the tune: the model has to read them back instead of assuming what it set.
    bench.tg.readBackOffset = 7.0;
    bench.tg.pfdHz = 28 * kMHz;
    bench.tg.integerBoundaryOffsetHz = 1234.0;
    const Journal journal = bench.Run([&c](cHWBexel& h) { EXPECT_EQ(h.SetTgFreq(c.asked), 0); });
    Journal expected = {std::string("SetTGBandHighbandSelect ") + (c.highBand ? "1" : "0")};
    // The source switch is written only on the high band. Below it the journal must hold no such
    // entry, which is what the -1 in the table stands for.
    if (c.upperSource >= 0) expected.push_back("SetTGMBHBSourceHighbandSelect " + std::to_string(c.upperSource));
    char synth[64];
    // %g prints six significant digits, so 3,700,000,500 appears as 3.7e+09 and the journal cannot
    // show a 500 Hz error. The exact values are checked through lastCf and the record below.
    std::snprintf(synth, sizeof synth, "TG.SetLOFreq %g", c.synthesizer);
    VYXBexel_API::test::Append(expected, {"S 25 0", synth});
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(bench.tg.lastCf, c.rounded) << "the output frequency goes with it";
    const TgSettings& tg = *hw.GetTgSettings();
    EXPECT_EQ(tg.RequestedFreq, c.requested);
    EXPECT_EQ(tg.RoundedFreq, c.rounded);
    EXPECT_EQ(tg.ActualFreq, c.actual);
    // Measured against the clamped request, not the rounded frequency. A request of 1,000,000,250
    // Hz ends at 1,000,000,493 Hz, so the offset is 243 Hz and not -7.
    EXPECT_EQ(tg.FreqOffset, c.actual - c.requested);
    EXPECT_EQ(tg.DerivedFromLO1, !c.highBand);
    EXPECT_EQ(tg.LO1Freq, kLo1);
    EXPECT_EQ(tg.Above6800MHz, c.upperSource == 1 ? 1 : 0);
    EXPECT_EQ(tg.IntegerBoundaryOffset, 1234.0);
    EXPECT_EQ(tg.PfdFreq, 28 * kMHz);
    EXPECT_EQ(bench.rf.ScratchPadDouble(cHWBexel::kTgFreqDouble), c.rounded);
    double readBack = 0.0;
    EXPECT_EQ(hw.GetTgFreq(&readBack), 0);
    // The getter works from a new read-back of the synthesizer, and on the low band it takes the
    // distance to LO1. For the lowest case, 9 kHz, that gives 8,993 Hz.
    EXPECT_EQ(readBack, c.highBand ? c.synthesizer + 7 : std::fabs(kLo1 - (c.synthesizer + 7)));
    EXPECT_EQ(hw.RoundToTgFreqResolution(c.requested), c.rounded);
  }
}

TEST(cHWBexelTrackingGenerator, OnLOArchitecture1LO1IsReadFromItsPll) {
  TgBench bench(1);
  cHWBexel& hw = bench.Ready();
  // The two possible sources of LO1 are made to differ by far more than a step, so the result
  // shows which of them was read.
  bench.pll.readBackOffset = 100.0;
  bench.lo1.readBackOffset = -3e6;
  hw.SetTgFreq(2 * kGHz);
  EXPECT_EQ(hw.GetTgSettings()->LO1Freq, 5.62e9 + 100);
  // The PLL's 100 Hz is carried into the synthesizer setting: 5,620,000,100 - 2,000,000,000 =
  // 3,620,000,100 Hz. It cancels out when the output frequency is worked out again.
  EXPECT_EQ(bench.tg.GetLOFreq(), 3.62e9 + 100);
  double readBack = 0.0;
  hw.GetTgFreq(&readBack);
  EXPECT_EQ(readBack, 2 * kGHz) << "against the PLL's LO1, not the LO1 object's";
}

TEST(cHWBexelTrackingGenerator, TheResolutionSetsTheRoundingAndRefusesWhatIsNoStep) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  EXPECT_EQ(hw.GetTgFreqResolution(), 500.0);
  hw.SetTgFreqResolution(1000.0);
  EXPECT_EQ(hw.GetTgFreqResolution(), 1000.0);
  // At 1 kHz the value is 1000000.499 steps and goes down; the next line is exactly half a step
  // and goes up.
  EXPECT_EQ(hw.RoundToTgFreqResolution(1000000499.0), 1e9);
  EXPECT_EQ(hw.RoundToTgFreqResolution(1000000500.0), 1000001000.0);
  // A refused resolution leaves the last good one in place. Zero or NaN taken as the step would
  // make the rounding divide by it and spoil each later frequency.
  for (const double bad : {0.0, -500.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    hw.SetTgFreqResolution(bad);
    EXPECT_EQ(hw.GetTgFreqResolution(), 1000.0) << bad;
  }
  EXPECT_EQ(hw.SetTgFreq(std::nan("")), 302);
  // No frequency had been set before, so the 0 shows that the refused call did not touch the
  // record.
  EXPECT_EQ(hw.GetTgSettings()->RequestedFreq, 0.0);
}

// ------------------------------------------------------------ lock

TEST(cHWBexelTrackingGenerator, ALockKeepsTheVcoSettingAndALossDropsItAndReadsBack) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  hw.SetTgFreq(2 * kGHz);
  TgLogScope log(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL);
  bool locked = false;
  Journal journal = bench.Run([&locked](cHWBexel& h) { EXPECT_EQ(h.CheckTgLockStatus(&locked, 20000), 0); });
  EXPECT_TRUE(locked);
  // The cache key is the synthesizer's frequency, 5.62 - 2 = 3.62 GHz, and not the 2 GHz output.
  EXPECT_EQ(journal, (Journal{"TG.CacheVcoSettings 3.62e+09"}));
  EXPECT_TRUE(log.Has("Entered cHWBexel::CheckTgLockStatus() - timeoutUsec = 20000 us"));
  // Must be checked before the failing call below: the log is not restarted in between, and the
  // second call writes this very text.
  EXPECT_FALSE(log.Has("lock failure"));

  // Makes the lock wait of the fake fail. The entry stored by the first call is then the one that
  // has to disappear.
  bench.rf.lastLockWaitResult = false;
  journal = bench.Run([&locked](cHWBexel& h) { EXPECT_EQ(h.CheckTgLockStatus(&locked, 20000), 0); });
  EXPECT_FALSE(locked) << "a lock failure is no status";
  EXPECT_EQ(journal, (Journal{"TG.RemoveVcoCacheEntry 3.62e+09", "TG.ReadbackVcoSettings 0"})) << "and no re-tune";
  EXPECT_FALSE(bench.tg.IsVcoCached(3.62e9));
  EXPECT_TRUE(log.Has("ERROR: VYXBexelHw::CheckTgLockStatus lock failure (3620.000000 MHz)"));
}

// ------------------------------------------------------------ bridge and attenuator

TEST(cHWBexelTrackingGenerator, BridgePath3SwitchesTheBridgeOffAndAnyOtherOn) {
  struct Case {
    int path;
    Journal writes;
  };
  const Case cases[] = {
      {0, {"SetTGBridgeSelect 0", "SetTGBridgeEnable 1"}},
      {1, {"SetTGBridgeSelect 1", "SetTGBridgeEnable 1"}},
      {2, {"SetTGBridgeSelect 2", "SetTGBridgeEnable 1"}},
      {3, {"SetTGBridgeSelect 3", "SetTGBridgeEnable 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TgBench bench;
    cHWBexel& hw = bench.Ready();
    // Moves off path 3 first, so that selecting it is a change; the change-only writer would have
    // nothing to write if the path were already in use.
    if (c.path == 3) hw.SetTgBridgeSelect(VYX_API::TgBridgePath_2);
    const auto path = static_cast<TgBridgePath>(c.path);
    EXPECT_EQ(bench.Run([path](cHWBexel& h) { EXPECT_EQ(h.SetTgBridgeSelect(path), 0); }), c.writes);
    EXPECT_EQ(hw.GetTgSettings()->BridgePath, c.path);
    EXPECT_TRUE(bench.Run([path](cHWBexel& h) { h.SetTgBridgeSelect(path); }).empty()) << "change-only";
    TgBridgePath read = VYX_API::TgBridgePath_None;
    EXPECT_EQ(hw.GetTgBridgeSelect(&read), 0);
    EXPECT_EQ(read, path) << "read from the hardware";
    // Starts as the opposite of the expected answer, so a getter that returned 0 without filling
    // it in would be noticed.
    bool on = c.path == 3;
    EXPECT_EQ(hw.GetTgBridgeEnable(&on), 0);
    EXPECT_EQ(on, c.path != 3);
  }
}

TEST(cHWBexelTrackingGenerator, ABridgePathTheBridgeDoesNotHaveIsRefused) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  // The values just outside the range 0 to 3 on either side. The path must be checked before the
  // first write, as not even the select entry may appear.
  for (const int path : {-1, 4}) {
    const auto bad = static_cast<TgBridgePath>(path);
    EXPECT_TRUE(bench.Run([bad](cHWBexel& h) { EXPECT_EQ(h.SetTgBridgeSelect(bad), 302); }).empty());
    EXPECT_EQ(hw.GetTgSettings()->BridgePath, VYX_API::TgBridgePath_None);
  }
}

TEST(cHWBexelTrackingGenerator, TheAttenuatorIsTheSecondRFAttenuatorOnChannel1) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  EXPECT_EQ(bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgAttenuator(-7.5), 0); }),
            (Journal{"TGAtten.SetAttenuation(ch1) -7.5"}));
  double db = 0.0;
  EXPECT_EQ(hw.GetTgAttenuator(&db), 0);
  EXPECT_EQ(db, 7.5) << "its magnitude";
  EXPECT_EQ(bench.attenuator.readChannel, 1);
  EXPECT_TRUE(bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgAttenuator(std::nan("")), 302); }).empty());
}

// ------------------------------------------------------------ the VNA band table

struct VnaTablePoint {
  double hz;
  // In the tables below, 2 marks the points at 3.7 and 6.8 GHz, where the generator changes its
  // band or source, 3 marks a VCO-core edge and 1 marks the remaining points.
  int origin;
};

// Flattens the bands into the start of the first and the end of each, so n bands give n + 1
// points. An empty table gives no points; front() must not be called on it.
std::vector<VnaTablePoint> VnaTablePoints(cHWBexel& hw) {
  std::vector<VnaTablePoint> points;
  const std::vector<VnaBand>& bands = hw.VnaBands();
  if (!bands.empty()) points.push_back({bands.front().start.freqHz, bands.front().start.origin});
  for (std::size_t b = 0; b < bands.size(); ++b) {
    // The flat list leaves out the start of the later bands, so it is compared here with the end
    // before it; a gap or overlap would otherwise go unseen.
    if (b > 0) { EXPECT_EQ(bands[b].start.freqHz, bands[b - 1].stop.freqHz) << "consecutive bands share their edge"; }
    points.push_back({bands[b].stop.freqHz, bands[b].stop.origin});
  }
  return points;
}

void ExpectVnaPoints(cHWBexel& hw, const std::vector<VnaTablePoint>& expected) {
  const std::vector<VnaTablePoint> points = VnaTablePoints(hw);
  // An ASSERT in a helper leaves only the helper, so the calling test goes on. It is needed here
  // because the loop reads both lists with the same index.
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].hz, expected[i].hz) << i;
    EXPECT_EQ(points[i].origin, expected[i].origin) << i;
  }
}

// The points of the table without VCO-core edges.
const std::vector<VnaTablePoint> kVnaFixedPoints = {
    {9999999.0, 1},   {22499999.0, 1},  {2180499999.0, 1}, {3.7e9, 2},       {4000499999.0, 1}, {4900499999.0, 1},
    {5540499999.0, 1}, {5800499999.0, 1}, {6750499999.0, 1}, {6.8e9, 2},       {7.5e9, 1}};

// Works on its own copy, so the shared list of fixed points stays unchanged. Sorting by frequency
// lets the added points be given in any order.
std::vector<VnaTablePoint> VnaPointsWith(std::vector<VnaTablePoint> points, std::initializer_list<VnaTablePoint> more) {
  points.insert(points.end(), more);
  std::sort(points.begin(), points.end(), [](const VnaTablePoint& a, const VnaTablePoint& b) { return a.hz < b.hz; });
  return points;
}

TEST(cHWBexelVnaTable, BeforeAnyBuildThereAreNoBandsAndNoEdges) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  DSPL::MatReal64 rows;
  DSPL::VecReal64 freqs;
  // Ready() alone does not build the table. The two row functions report this as 3004, whereas the
  // look-up answers -1 and the edge and list calls still succeed, with no edges to add.
  EXPECT_EQ(hw.GetVNAFreqBandRange(rows, freqs), 3004);
  EXPECT_EQ(hw.ValidateVNAFreqBandRange(rows), 3004);
  EXPECT_EQ(hw.GetVNABandIndex(1 * kGHz), -1);
  DSPL::VecReal64 edges;
  EXPECT_EQ(hw.GetVNABandEdgesInRange(0.0, 10 * kGHz, edges), 0);
  EXPECT_EQ(edges.GetSize(), 0);
  double list[2] = {1 * kGHz, 5 * kGHz};
  DSPL::VecReal64 out;
  EXPECT_EQ(hw.GetVNAFreqList(2, list, out), 0);
  ASSERT_EQ(out.GetSize(), 2);
  EXPECT_EQ(out[0], 1 * kGHz);
  EXPECT_EQ(out[1], 5 * kGHz);
}

TEST(cHWBexelVnaTable, WithoutATgVcoTableTheTableHoldsTheTenFixedBands) {
  struct Case {
    const char* name;
    bool constants;
    VYX_API::ReturnStatus tableStatus;  // 0: no table in the container
    VYX_API::ReturnStatus status;
  };
  const Case cases[] = {{"no calibration constants", false, 0, 302},
                        {"no TG VCO table", true, 0, 302},
                        {"an unreadable table", true, 3307, 3307}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgBench bench;
    cHWBexel& hw = bench.Ready();
    bench.vcoTable.freqs = {4e9, 5e9};
    bench.vcoTable.cores = {1, 2};
    bench.vcoTable.status = c.tableStatus;
    // The fake table has points in all three cases but is only attached for a failing status. This
    // separates a table that is not there, 302, from one whose own error code, 3307, must be
    // passed on unchanged.
    if (c.tableStatus != 0) bench.container.vcoTable = &bench.vcoTable;
    if (c.constants) hw.SetCalibrationConstants(&bench.container);
    TgLogScope log(VYX_API::LOG_ERROR);
    // The build is reached through the calibration load here. A failure is returned and logged,
    // yet the fixed bands are built all the same, so the model can still be used without the core
    // edges.
    EXPECT_EQ(hw.LoadCalibrationOverrides(), c.status);
    EXPECT_TRUE(log.Has("HWBexel::InitVNAFreqTable() error retrieving VNA core band edges."));
    ExpectVnaPoints(hw, kVnaFixedPoints);
    EXPECT_EQ(hw.VnaBands().size(), 10u);
  }
}

TEST(cHWBexelVnaTable, TheVcoCoreEdgesCutTheTableWhereTheyAreNotNextToAnotherPoint) {
  TgBench bench;
  // The core changes after 4.2 GHz and after 5.2 GHz (frequencies rounded to
  // the 500 Hz grid), and after 3,700,000,400 Hz: 500 Hz from the band
  // switch, too close to it; the point below 10 MHz is no edge.
  cHWBexel& hw = bench.ReadyWithVcoTable({5e6, 8e6, 3.5e9, 3700000400.0, 3.8e9, 4200000200.0, 4.5e9, 5.2e9, 5.3e9},
                                         {0, 1, 1, 1, 2, 2, 3, 3, 4});
  TgLogScope log(VYX_API::LOG_ERROR);
  // The core also changes after 5 MHz, which lies below the table. 3,700,000,400 rounds to
  // 3,700,000,500 and is dropped, while 4,200,000,200 rounds to 4,200,000,000 and stays. Two added
  // points make 13 in all, or 12 bands.
  EXPECT_EQ(hw.InitVNAFreqTable(), 0);
  EXPECT_FALSE(log.Has("error retrieving"));
  ExpectVnaPoints(hw, VnaPointsWith(kVnaFixedPoints, {{4200000000.0, 3}, {5.2e9, 3}}));

  // A second build replaces the first.
  bench.vcoTable.cores = {0, 1, 1, 1, 1, 1, 1, 1, 1};
  // With these cores the only change left is after 5 MHz, which is no edge. The two cuts of the
  // first build must therefore be gone.
  EXPECT_EQ(hw.InitVNAFreqTable(), 0);
  ExpectVnaPoints(hw, kVnaFixedPoints);
}

TEST(cHWBexelVnaTable, TheBandIndexTakesTheFirstBandFromItsStartAndEachEndInside) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  // The status is left unchecked: without calibration constants the call returns 302 but still
  // builds the ten fixed bands, which are all this test needs.
  hw.InitVNAFreqTable();
  // The look-up takes the first band whose end is not below the frequency. Band 2 ends at 3.7 GHz,
  // so 3.7 GHz is in band 2 and 1 Hz more is in band 3. A frequency below the table gets band 0;
  // one above it, or NaN, gets -1.
  const std::pair<double, int> cases[] = {{0.0, 0},         {9999999.0, 0}, {22499999.0, 0}, {22.5 * kMHz, 1},
                                          {3.7e9, 2},       {3.7e9 + 1, 3}, {7.5e9, 9},      {7.5e9 + 1, -1},
                                          {std::nan(""), -1}};
  for (const auto& [hz, band] : cases) EXPECT_EQ(hw.GetVNABandIndex(hz), band) << hz;
}

TEST(cHWBexelVnaTable, TheEdgesInARangeLieOneStepInsideEachBand) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  hw.InitVNAFreqTable();
  DSPL::VecReal64 edges;
  // Around the band (2,180.499999 MHz, 3.7 GHz]: the band before ends on
  // the grid below its shifted end, this one starts 1 Hz up onto the grid
  // and ends on its edge, which is on the grid; the next starts a step up.
  EXPECT_EQ(hw.GetVNABandEdgesInRange(2.18e9, 3.701e9, edges), 0);
  const std::vector<double> expected = {2180499500.0, 2180500000.0, 3.7e9, 3700000500.0};
  ASSERT_EQ(edges.GetSize(), static_cast<int>(expected.size()));
  for (int i = 0; i < edges.GetSize(); ++i) EXPECT_EQ(edges[i], expected[static_cast<std::size_t>(i)]) << i;
  // The start of a range is outside it, its stop inside for ends only.
  EXPECT_EQ(hw.GetVNABandEdgesInRange(2180500000.0, 3.7e9, edges), 0);
  ASSERT_EQ(edges.GetSize(), 1);
  EXPECT_EQ(edges[0], 3.7e9);
  // Here the stop equals the first frequency of the next band. A band start on the stop is left
  // out, so only 3.7 GHz remains.
  EXPECT_EQ(hw.GetVNABandEdgesInRange(3.6e9, 3700000500.0, edges), 0);
  ASSERT_EQ(edges.GetSize(), 1);
  EXPECT_EQ(edges[0], 3.7e9);
}

TEST(cHWBexelVnaTable, TheFrequencyListTakesTheEdgesBetweenItsValuesOnce) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  hw.InitVNAFreqTable();
  struct Case {
    const char* name;
    std::vector<double> freqs;
    std::vector<double> list;
  };
  // In the second case 2,180,500,000 Hz and 3.7 GHz are both given values and edges, and each must
  // appear once. Only 2,180,499,500 and 3,700,000,500 Hz are added, which turns four values into
  // six.
  const Case cases[] = {
      {"one value", {1 * kGHz}, {1 * kGHz}},
      {"values on the edges",
       {1 * kGHz, 2180500000.0, 3.7e9, 3.75e9},
       {1 * kGHz, 2180499500.0, 2180500000.0, 3.7e9, 3700000500.0, 3.75e9}},
      {"values between them",
       {3.6e9, 4.5e9, 4.6e9},
       {3.6e9, 3.7e9, 3700000500.0, 4000499500.0, 4000500000.0, 4.5e9, 4.6e9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the case table is const and the model is handed a pointer to writable
    // values.
    std::vector<double> freqs = c.freqs;
    DSPL::VecReal64 out;
    EXPECT_EQ(hw.GetVNAFreqList(static_cast<std::int32_t>(freqs.size()), freqs.data(), out), 0);
    ASSERT_EQ(out.GetSize(), static_cast<int>(c.list.size()));
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_EQ(out[i], c.list[static_cast<std::size_t>(i)]) << i;
  }
  DSPL::VecReal64 untouched;
  untouched.Resize(1);
  untouched[0] = 42.0;
  // A count of 0 succeeds, even with a null pointer, and must leave the caller's vector as it is,
  // hence the 42 put there beforehand. A null pointer with a count above 0 is refused.
  EXPECT_EQ(hw.GetVNAFreqList(0, nullptr, untouched), 0);
  ASSERT_EQ(untouched.GetSize(), 1);
  EXPECT_EQ(untouched[0], 42.0);
  EXPECT_EQ(hw.GetVNAFreqList(2, nullptr, untouched), 302);
}

// The rows of GetVNAFreqBandRange as (start, end) pairs.
std::vector<std::pair<double, double>> VnaRows(const DSPL::MatReal64& m) {
  std::vector<std::pair<double, double>> rows;
  EXPECT_EQ(m.GetCols(), 2);
  for (int r = 0; r < m.GetRows(); ++r) rows.push_back({m[r][0], m[r][1]});
  return rows;
}

// The bands in the same shape as VnaRows, so that both can be compared directly; the origins are
// left out because the rows do not carry them.
std::vector<std::pair<double, double>> VnaBandsOf(cHWBexel& hw) {
  std::vector<std::pair<double, double>> rows;
  for (const VnaBand& b : hw.VnaBands()) rows.push_back({b.start.freqHz, b.stop.freqHz});
  return rows;
}

TEST(cHWBexelVnaTable, ACoreEdgeTheCallerStraddlesMergesItsTwoBands) {
  TgBench bench;
  // The cores change after 4.2 and after 5.2 GHz, so two of the ten fixed bands are cut and twelve
  // result.
  cHWBexel& hw = bench.ReadyWithVcoTable({3.5e9, 4.2e9, 4.5e9, 5.2e9, 5.3e9}, {1, 1, 2, 2, 3});
  ASSERT_EQ(hw.InitVNAFreqTable(), 0);
  const auto all = VnaBandsOf(hw);
  ASSERT_EQ(all.size(), 12u);

  DSPL::MatReal64 rows;
  // This call takes no frequencies, so there is no pair that could merge bands and it must give
  // the complete table.
  ASSERT_EQ(hw.ValidateVNAFreqBandRange(rows), 0);
  EXPECT_EQ(VnaRows(rows), all);

  struct Case {
    const char* name;
    std::vector<double> freqs;
    double removed;  // 0: none
  };
  // Two bands merge when a value lies exactly on a core edge and the next is at most one 500 Hz
  // step above it. A distance of 250 Hz merges and 501 does not. 4.2 GHz - 1 and + 499 are 500 Hz
  // apart, but the first is not on the edge. Fixed edges do not merge.
  const Case cases[] = {
      {"a pair one step apart at 4.2 GHz", {3.9e9, 4.2e9, 4.2e9 + 500, 4.8e9}, 4.2e9},
      {"a pair at 5.2 GHz", {5.2e9, 5.2e9 + 250}, 5.2e9},
      {"a pair more than a step apart", {4.2e9, 4.2e9 + 501}, 0.0},
      {"a pair whose first point is not the edge", {4.2e9 - 1, 4.2e9 + 499}, 0.0},
      {"a pair at a fixed edge", {3.7e9, 3.7e9 + 500}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DSPL::VecReal64 freqs;
    freqs.Import(c.freqs.data(), static_cast<int>(c.freqs.size()));
    ASSERT_EQ(hw.GetVNAFreqBandRange(rows, freqs), 0);
    std::vector<std::pair<double, double>> expected;
    for (std::size_t b = 0; b < all.size(); ++b) {
      // Builds the expected rows by joining the band that ends at the removed edge with the one
      // after it. For 4.2 GHz the new row runs from 4,000,499,999 to 4,900,499,999 Hz. A removed
      // value of 0 matches no band end, so all twelve rows stay.
      if (b + 1 < all.size() && all[b].second == c.removed) {
        expected.push_back({all[b].first, all[b + 1].second});
        // The next band has just been joined to this one and must not be listed again.
        ++b;
      } else {
        expected.push_back(all[b]);
      }
    }
    EXPECT_EQ(VnaRows(rows), expected);
  }
}

TEST(cHWBexelVnaTable, ARemovedLastEdgeFallsBackToTheFullTableAndAnEdgeNotInTheTableRemovesNothing) {
  TgBench bench;
  // Core changes after 7.5 GHz and after 3,700,000,400 Hz: both next to a
  // point the table has, so neither cuts it.
  cHWBexel& hw = bench.ReadyWithVcoTable({3.6e9, 3700000400.0, 3.9e9, 7.5e9, 7.6e9}, {1, 1, 2, 2, 3});
  // The build succeeds although neither edge ends up in the table: 3,700,000,400 rounds to one
  // step above the 3.7 GHz point, and 7.5 GHz is the last point itself.
  ASSERT_EQ(hw.InitVNAFreqTable(), 0);
  ExpectVnaPoints(hw, kVnaFixedPoints);
  const auto all = VnaBandsOf(hw);

  {
    // The last end point is the edge: nothing after it to merge with.
    TgLogScope log(VYX_API::LOG_ERROR);
    DSPL::VecReal64 freqs;
    // The first value is on the core edge and the second one step above it, so this counts as a
    // pair to merge. The call still returns 0, with the full rows, and the fall-back shows only in
    // the log.
    const double pair[2] = {7.5e9, 7.5e9 + 500};
    freqs.Import(pair, 2);
    DSPL::MatReal64 rows;
    ASSERT_EQ(hw.GetVNAFreqBandRange(rows, freqs), 0);
    EXPECT_EQ(VnaRows(rows), all);
    EXPECT_TRUE(log.Has(
        "HWBexel::GetVNAFreqBandRange() : Failed to build VNA band edge table with VCO bands removed"));
  }
  {
    // An edge the table does not hold takes no band away (without this the
    // last band would go missing from the rows).
    TgLogScope log(VYX_API::LOG_ERROR);
    DSPL::VecReal64 freqs;
    // The pair starts at 3,700,000,500 Hz, where the dropped edge lies after rounding, and is one
    // step wide. It meets the conditions for a merge, but no band ends there.
    const double pair[2] = {3700000500.0, 3700001000.0};
    freqs.Import(pair, 2);
    DSPL::MatReal64 rows;
    ASSERT_EQ(hw.GetVNAFreqBandRange(rows, freqs), 0);
    EXPECT_EQ(VnaRows(rows), all);
    // The second scope restarted the log, so the message from the block above cannot be found here
    // by mistake.
    EXPECT_FALSE(log.Has("Failed to build"));
  }
}

// ------------------------------------------------------------ sweep points, bandwidth, levels

TEST(cHWBexelVnaTable, TheIFBandwidthFollowsTheStep) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  struct Case {
    double step;
    double bw;
    bool ok;
  };
  // The size of the step decides, not its sign, and each upper limit is included: above 250 up to
  // 1000 Hz gives 100, up to 2000 gives 200, up to 10000 gives 1000. A step of 250 or less, above
  // 10000 or NaN is refused.
  const Case cases[] = {{200, -1, false},  {250, -1, false},   {251, 100, true},     {1000, 100, true},
                        {1500, 200, true}, {-1500, 200, true}, {2000, 200, true},    {2001, 1000, true},
                        {10000, 1000, true}, {10001, -1, false}, {20000, -1, false}, {std::nan(""), -1, false}};
  for (const Case& c : cases) {
    // Starts at 0 so that the -1 of a refused step is seen to be written by the call.
    double bw = 0.0;
    EXPECT_EQ(hw.GetVNAIFBandwidth(c.step, &bw), c.ok) << c.step;
    EXPECT_EQ(bw, c.bw) << c.step;
  }
}

TEST(cHWBexelVnaTable, TheBridgeSequenceRunsInItsOrder) {
  TgBench bench;
  bench.Ready();
  const Journal journal =
      bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgBridgeSequence(VYX_API::TgBridgePath_1), 0); });
  // The first enable comes with the path selection, which writes select and enable together; the
  // second is the sequence's own step. The input switch comes last.
  EXPECT_EQ(journal, (Journal{"SetTGCrossover 0", "SetTGBridgeSelect 1", "SetTGBridgeEnable 1", "SetTGBridgeEnable 1",
                              "SetInputSwitchSelect 0"}));
  const Journal refused =
      bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgBridgeSequence(static_cast<TgBridgePath>(5)), 302); });
  // The path is only checked when the bridge is selected, so the crossover has been written by
  // then and is not put back. The enable and the input switch are not reached.
  EXPECT_EQ(refused, (Journal{"SetTGCrossover 0"})) << "it stops at the first failure";
}

TEST(cHWBexelVnaTable, ASweepPointTunesAndThenSetsTheBridgeUnlessTheTuneFails) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  Journal journal = bench.Run([](cHWBexel& h) { EXPECT_EQ(h.SetTgSweepPoint(2 * kGHz, VYX_API::TgBridgePath_0), 0); });
  EXPECT_EQ(hw.GetHWSettings()->CenterFreq, 2 * kGHz);
  // Keeps the iterator end() - 5 below inside the journal. The bridge sequence has to be the last
  // five entries, after everything the tune wrote.
  ASSERT_GE(journal.size(), 5u);
  EXPECT_EQ(Journal(journal.end() - 5, journal.end()),
            (Journal{"SetTGCrossover 0", "SetTGBridgeSelect 0", "SetTGBridgeEnable 1", "SetTGBridgeEnable 1",
                     "SetInputSwitchSelect 0"}));

  // Outside what the instrument tunes: a band table that stops at 3 GHz.
  VYX_API::BandRecord* rows = nullptr;
  std::int32_t count = 0;
  hw.GetBandTable(&count, &rows);
  std::vector<VYX_API::BandRecord> lower;
  // Copies the leading rows up to the first that stops above 3 GHz. The shortened table makes 5
  // GHz untunable, although the model would normally reach it.
  for (std::int32_t i = 0; i < count && rows[i].StopFreq <= 3 * kGHz; ++i) lower.push_back(rows[i]);
  hw.SetBandTable(lower.data(), static_cast<std::int32_t>(lower.size()));
  // Either frequency must make the tune fail with 302 before the crossover, the first write of the
  // bridge sequence. A bridge switched over for a point that was never tuned would leave the two
  // out of step.
  for (const double hz : {5 * kGHz, std::nan("")}) {
    SCOPED_TRACE(hz);
    journal = bench.Run([hz](cHWBexel& h) { EXPECT_EQ(h.SetTgSweepPoint(hz, VYX_API::TgBridgePath_1), 302); });
    EXPECT_FALSE(HasPrefix(journal, "SetTGBridge"));
    EXPECT_FALSE(HasPrefix(journal, "SetTGCrossover"));
    // Still path 0 from the successful point above, although path 1 was asked for.
    EXPECT_EQ(hw.GetTgSettings()->BridgePath, VYX_API::TgBridgePath_0);
  }
}

TEST(cHWBexelVnaTable, TheLevelLimitsOfTheTwoModes) {
  TgBench bench;
  cHWBexel& hw = bench.Ready();
  VYX_API::TgLevelLimits l{};
  ASSERT_EQ(hw.GetTgLevelLimits(0, &l), 0);
  EXPECT_EQ(l.RefLevel, -20.0);
  EXPECT_EQ(l.TgOutputLevel, -10.0);
  EXPECT_TRUE(l.AutoAttenuation);
  EXPECT_EQ(l.RFAttenuation, -10.0);
  EXPECT_FALSE(l.PreampEnable);
  // The same record is used again, so each field must be written anew. Auto attenuation, for
  // example, has to go from true back to false and the attenuation from -10 to 0.
  ASSERT_EQ(hw.GetTgLevelLimits(1, &l), 0);
  EXPECT_EQ(l.RefLevel, -44.0);
  EXPECT_EQ(l.TgOutputLevel, -30.0);
  EXPECT_FALSE(l.AutoAttenuation);
  EXPECT_EQ(l.RFAttenuation, 0.0);
  EXPECT_FALSE(l.PreampEnable);
  for (const int mode : {2, -1}) {
    // Filled with values that differ from both modes in the numeric fields, and with the
    // preamplifier on, which neither mode sets. A mode just outside 0 and 1 must be refused
    // without changing any of the five fields.
    VYX_API::TgLevelLimits kept{1.0, 2.0, true, 3.0, true};
    EXPECT_EQ(hw.GetTgLevelLimits(mode, &kept), 302);
    EXPECT_EQ(kept.RefLevel, 1.0);
    EXPECT_EQ(kept.TgOutputLevel, 2.0);
    EXPECT_TRUE(kept.AutoAttenuation);
    EXPECT_EQ(kept.RFAttenuation, 3.0);
    EXPECT_TRUE(kept.PreampEnable);
  }
}

}  // namespace
