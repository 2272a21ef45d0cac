// The LO1 reference-clock selection of the hardware model on the recording
// RF control: the precedence of FindReferenceFrequency (override, the LO
// override file, architecture, cf = 0, the searches, the working map), the
// apply step's scratch-pad words, slots 16 and 17 and the reference-clock
// override table file.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iLO.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/tests/support/LoOverrideFiles.h"
#include "devices/bexel/RefClockSearch.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::test::FakeDataManager;
using VYXBexel_API::cHWBexel;
using VYXBexel_API::RefClockMap;
using VYXBexel_API::RefClockOverride;
using VYXBexel_API::test::JournalRFControl;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;

// The clock synthesizer: takes a frequency and reports what it settled on
// (a quarter hertz above, so that the read-back is seen to be used).
class ClockSynth : public VYX_API::iLO {
 public:
  // Both arguments are logged before the offset is added, so a test can tell the frequency that
  // was requested (`sets`) from the one reported back. A request for 112 MHz is listed as
  // 112000000 Hz but reads back as 112000000.25 Hz, which a double holds exactly, so tests may
  // compare with EXPECT_EQ.
  void SetLOFreq(double freqHz, bool writeAll) override {
    sets.push_back(freqHz);
    writeAlls.push_back(writeAll);
    m_freqHz = freqHz + 0.25;
  }
  double GetLOFreq() override { return m_freqHz; }
  std::vector<double> sets;
  std::vector<bool> writeAlls;

 private:
  double m_freqHz = 98 * kMHz;
};

// The recording RF control with its scratch-pad double reads listed (the
// re-tune of slot 17 starts by reading the centre frequency back).
class ReadRecordingRF : public JournalRFControl {
 public:
  // The id is noted before the call is passed on, so the value returned is still the one the
  // journal holds, and the order of the list is the order of the reads.
  double ReadScratchPadDouble(unsigned id) override {
    doubleReads.push_back(id);
    return JournalRFControl::ReadScratchPadDouble(id);
  }
  std::vector<unsigned> doubleReads;
};

// The working map is reached through a static accessor and so outlives any one cHWBexel. A test
// that edits it would change the answers of later tests, so the fixture copies it in SetUp and
// puts it back in TearDown.
class RefClockTest : public VYX_API::test::CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    m_savedMap = cHWBexel::WorkingRefClockMap();
    // Architecture and clock synthesizer are set before the hardware model is built on this
    // control. Architecture 1 is the one under which the searches and the apply step act; tests of
    // other architectures change it afterwards.
    rf.loArchitecture = 1;
    rf.lo1ClockSynth = &clock;
    hw = std::make_unique<cHWBexel>(manager, rf);
  }
  void TearDown() override {
    // The model goes first, while the control, the manager and the base fixture's set-up it was
    // built on still exist. Only then are the shared map and the files put back.
    hw.reset();
    cHWBexel::WorkingRefClockMap() = m_savedMap;
    VYX_API::test::ResetLoOverrides();
    // Removing a file that does not exist is not an error here, so tests that wrote no table pass
    // through as well. A table left behind would be picked up by the test that expects none.
    std::filesystem::remove(vyx::os::engineeringFilePath(cHWBexel::kRefOverrideTableFile));
    CalibTableFixture::TearDown();
  }
  static void WriteRefTable(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the helper returns. Truncation discards an earlier table.
    std::ofstream(vyx::os::engineeringFilePath(cHWBexel::kRefOverrideTableFile), std::ios::trunc) << text;
  }

  FakeDataManager manager;
  ReadRecordingRF rf;
  ClockSynth clock;
  std::unique_ptr<cHWBexel> hw;

 private:
  RefClockMap m_savedMap;
};

// Keys are VCO frequencies in MHz, unlike the Hz passed to FindReferenceFrequency. When a key is
// given twice the later entry wins.
RefClockMap MapOf(std::initializer_list<std::pair<double, RefClockOverride>> entries) {
  RefClockMap map;
  for (const auto& [key, value] : entries) map[key] = value;
  return map;
}

// Same keys with the same clocks and ranges.
bool SameMap(const RefClockMap& a, const RefClockMap& b) {
  // Comparing sizes first keeps `j` from running past the end of `b` in the loop, which tests only
  // `i`. The doubles are compared exactly, which suits copies of the same table.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.refFreqMHz != j->second.refFreqMHz ||
        i->second.rangeMHz != j->second.rangeMHz)
      return false;
  }
  return true;
}

RefClockOverride Ref(double refMHz, double rangeMHz) {
  RefClockOverride v;
  v.refFreqMHz = refMHz;
  v.rangeMHz = rangeMHz;
  return v;
}

// One call of FindReferenceFrequency under architecture 1. The expected value is compared exactly,
// so a clock that comes from the map is written as MHz times kMHz, while a candidate of the
// searches is written directly in Hz.
struct SearchCase {
  const char* what;
  double lo1Hz;
  double cfHz;
  bool builtInMap;  // else an empty working map: the searches alone decide
  double expectedHz;
};

// Both searches work in halves of the clock. For 98 MHz the step is 49 MHz: 3944.01 = 80 * 49 +
// 24.01, and 24.01 / 49 gives the fraction 0.49. For cf 528 MHz the nearest multiple of 56 MHz is
// 504 (24 away) and of 70 MHz is 560 (32 away), so 140 MHz wins over 112 MHz.
const SearchCase kSearchCases[] = {
    {"cf 0", 5 * kGHz, 0.0, true, 112e6},
    {"cf 0, nothing searched", 3401 * kMHz, 0.0, true, 112e6},
    {"VCO on a built-in key: the search alone picks 117.6 MHz", 3401 * kMHz, 2141 * kMHz, false, 117.6e6},
    {"VCO on a built-in key: the map's 123.2 MHz replaces it", 3401 * kMHz, 2141 * kMHz, true, 123.2 * kMHz},
    {"0.5 MHz from every key keeps the secondary search's choice", 4001.5 * kMHz, 1 * kGHz, true, 128.8e6},
    {"13.602 GHz: VCO 6801 MHz lies above the last key (6790, range 0)", 13.602 * kGHz, 3 * kGHz, true, 98e6},
    {"cf at 2.2 GHz: the first dividing candidate (123.2 and 117.6 do not divide)", 4480 * kMHz, 2.2 * kGHz, false,
     112e6},
    {"cf below 2.2 GHz: 140 MHz lies 32 MHz from a harmonic, 112 MHz only 24", 4480 * kMHz, 528 * kMHz, false,
     140e6},
    {"fraction 0.49 of 98 MHz is bad: 88 MHz", 3944.01 * kMHz, 2.5 * kGHz, false, 88e6},
    {"fraction 0.015 of 98 MHz is bad: 80.5 MHz", 3920.735 * kMHz, 2.5 * kGHz, false, 80.5e6},
    {"fraction 0.9874 of 98 MHz is bad: 88 MHz", 3968.3826 * kMHz, 2.5 * kGHz, false, 88e6},
    {"fraction 0.3 of 98 MHz is accepted", 3934.7 * kMHz, 2.5 * kGHz, false, 98e6},
};

TEST_F(RefClockTest, ArchitectureOneCaseTable) {
  for (const SearchCase& c : kSearchCases) {
    SCOPED_TRACE(c.what);
    // The map is set afresh for every row because it is shared state: rows with and without the
    // built-in entries alternate, and one row's choice must not reach the next.
    cHWBexel::WorkingRefClockMap() = c.builtInMap ? VYXBexel_API::BuiltInRefClockMap() : RefClockMap();
    EXPECT_EQ(hw->FindReferenceFrequency(c.lo1Hz, c.cfHz), c.expectedHz);
  }
}

// Untraced, a search repeated soon after answers from the recent results:
// the same answers, and the working map still consulted on every call.
TEST_F(RefClockTest, RepeatedSearchesAnswerAsTheFirst) {
  // With tracing off, recent results may be reused. The table suits this check because two
  // neighbouring rows ask for the same 3401 and 2141 MHz with different maps: a stored final
  // answer would give 117.6 MHz again where the map now demands 123.2 MHz.
  VYX_API::GLOGGER().setCurrentLogMask(0);
  for (int pass = 0; pass < 2; ++pass) {
    for (const SearchCase& c : kSearchCases) {
      SCOPED_TRACE(c.what);
      cHWBexel::WorkingRefClockMap() = c.builtInMap ? VYXBexel_API::BuiltInRefClockMap() : RefClockMap();
      EXPECT_EQ(hw->FindReferenceFrequency(c.lo1Hz, c.cfHz), c.expectedHz) << "pass " << pass;
      EXPECT_EQ(hw->FindReferenceFrequency(c.lo1Hz, c.cfHz), c.expectedHz) << "pass " << pass << ", again";
    }
  }
  // Traced again, a repeated search logs its progress in full.
  VYX_API::GLOGGER().setCurrentLogMask(~0ull);
  // Emptying the log here means that the line looked for below can only come from the one call
  // that follows, although the same search has already run several times.
  VYX_API::GLOGGER().resetLog();
  cHWBexel::WorkingRefClockMap().clear();
  EXPECT_EQ(hw->FindReferenceFrequency(3944.01 * kMHz, 2.5 * kGHz), 88e6);
  EXPECT_NE(Log().find("Final Fractional Ref freq: 88.000 MHz"), std::string::npos);
}

TEST_F(RefClockTest, TheCandidatesAreExactDoubles) {
  cHWBexel::WorkingRefClockMap().clear();
  // 4480 MHz is 96 halves of 280/3 MHz, the candidate lying farthest from cf 117 MHz.
  EXPECT_EQ(hw->FindReferenceFrequency(4480 * kMHz, 117 * kMHz), 280e6 / 3);
  // 93.333 MHz is 93333000 Hz, about 333 Hz below the exact third used by the search, so the exact
  // comparison shows which of the two sources answered. The VCO equals the key, so a range of 0 is
  // enough to match.
  cHWBexel::WorkingRefClockMap() = MapOf({{4000.0, Ref(93.333, 0.0)}});
  EXPECT_EQ(hw->FindReferenceFrequency(4000 * kMHz, 3 * kGHz), 93.333 * kMHz) << "the map keeps its rounded thirds";
  EXPECT_EQ(VYXBexel_API::RefClockSearch::kIntegerMultipleCandidatesHz[7], 280e6 / 3);
}

TEST_F(RefClockTest, BadFractionsAreLogged) {
  cHWBexel::WorkingRefClockMap().clear();
  // The result is left unused, as the case table covers it; this call is made for the log lines,
  // which follow the integer search failing, 98 MHz being rejected and 88 MHz being accepted.
  hw->FindReferenceFrequency(3944.01 * kMHz, 2.5 * kGHz);
  const std::string log = Log();
  EXPECT_NE(log.find("FindReferenceFrequency: CF=2500.000000 MHz, LO=3944.010000 MHz, VCO=3944.010000 MHz"),
            std::string::npos);
  EXPECT_NE(log.find("No Integer Multiple Ref freq found"), std::string::npos);
  EXPECT_NE(log.find("FindReferenceFrequency: Search for preferred fractional Ref Freq..."), std::string::npos);
  EXPECT_NE(log.find("Avoiding bad fraction of 0.490: VCO: 3944.010000 MHz, Ref Freq: 98.000 MHz"),
            std::string::npos);
  EXPECT_NE(log.find("Final Fractional Ref freq: 88.000 MHz"), std::string::npos);
}

TEST_F(RefClockTest, AboveTheLastKeyOnlyTheEntryBeforeMayMatch) {
  // 6801 MHz: the entry at or above (6810) is 9 MHz away with range 0; the one
  // before (6790) matches when its range reaches 11 MHz.
  struct Case {
    double rangeMHz;
    double expectedHz;
  };
  // 13.602 GHz is halved to a VCO of 6801 MHz, and 6801 - 6790 = 11. A range of exactly 11
  // therefore matches, so the limit is inclusive, while 10.999 falls short and leaves the 98 MHz
  // found by the search.
  for (const Case c : {Case{11.0, 77 * kMHz}, Case{10.999, 98 * kMHz}}) {
    SCOPED_TRACE(c.rangeMHz);
    cHWBexel::WorkingRefClockMap() = MapOf({{6790.0, Ref(77.0, c.rangeMHz)}, {6810.0, Ref(70.0, 0.0)}});
    EXPECT_EQ(hw->FindReferenceFrequency(13.602 * kGHz, 3 * kGHz), c.expectedHz);
  }
  EXPECT_NE(Log().find("Matched LMX override, LO1: 6801.000000 MHz(doubled), Ref freq: 77.000 MHz"),
            std::string::npos);
}

TEST_F(RefClockTest, OtherArchitecturesGiveTheDefault) {
  for (int architecture : {0, 2}) {
    SCOPED_TRACE(architecture);
    rf.loArchitecture = architecture;
    // Under architecture 1 this LO would get 112 MHz for cf 0, so 98 MHz below shows that the rule
    // was passed over and not merely that it agreed.
    EXPECT_EQ(hw->FindReferenceFrequency(4480 * kMHz, 3 * kGHz), 98 * kMHz);
    EXPECT_EQ(hw->FindReferenceFrequency(4480 * kMHz, 0.0), 98 * kMHz) << "cf 0 is an architecture-1 rule";
  }
}

TEST_F(RefClockTest, TheLoOverrideFileComesBeforeTheArchitecture) {
  // Architecture 0 alone would answer 98 MHz, so any other result must come from the file.
  rf.loArchitecture = 0;
  // Both conditions hold for 4480 MHz and fail for 3900 MHz. The lines differ in their second
  // number and in their clock, so a result of 90 MHz would reveal that the wrong line had been
  // used.
  VYX_API::test::WriteLoOverrides(
      "SA > 4000 2571 RefFrequency 100000000\n"
      "SA > 4000 2594 RefFrequency 90000000\n");
  EXPECT_EQ(hw->FindReferenceFrequency(4480 * kMHz, 3 * kGHz), 100 * kMHz);
  EXPECT_EQ(hw->FindReferenceFrequency(3900 * kMHz, 3 * kGHz), 98 * kMHz) << "the condition does not hold";
  // The file is still in place and has just been used, so the fall back to 98 MHz shows that the
  // option is consulted on this call too.
  VYX_API::GLOGGER().setCurrentOptionMask(0);
  EXPECT_EQ(hw->FindReferenceFrequency(4480 * kMHz, 3 * kGHz), 98 * kMHz) << "read only with the option";
}

TEST_F(RefClockTest, TheOverrideWinsAndRetunesTwice) {
  // The centre frequency is stored first, since setting the override re-tunes at once and reads it
  // back.
  rf.WriteScratchPadDouble(cHWBexel::kCenterFreqDouble, 1.5 * kGHz);
  hw->SetReferenceFrequencyOverride(100 * kMHz);
  EXPECT_EQ(hw->FindReferenceFrequency(3401 * kMHz, 2141 * kMHz), 100 * kMHz);
  EXPECT_EQ(hw->FindReferenceFrequency(3401 * kMHz, 0.0), 100 * kMHz) << "before every other rule";
  EXPECT_NE(Log().find("Overriding reference frequency to 100.000 MHz"), std::string::npos);
  // Zero means no override; it is not taken as a frequency.
  hw->SetReferenceFrequencyOverride(0.0);
  EXPECT_EQ(hw->FindReferenceFrequency(3401 * kMHz, 2141 * kMHz), 123.2 * kMHz) << "the map again";
  // The whole list is compared, so it also shows that the searches between the two changes read no
  // scratch-pad double: they use the override the model already holds.
  EXPECT_EQ(rf.doubleReads, (std::vector<unsigned>{cHWBexel::kCenterFreqDouble, cHWBexel::kCenterFreqDouble}))
      << "each change tunes to the centre frequency the instrument holds";
}

TEST_F(RefClockTest, Slot16ReadsTheOverrideBackFromTheInstrument) {
  rf.WriteScratchPadDouble(cHWBexel::kRefFreqOverrideDouble, 96 * kMHz);
  // The getter does more than report: it takes the value over into the model.
  // SetReferenceFrequencyOverride is never called here, yet the next search returns 96 MHz instead
  // of the 112 MHz that cf 0 would give.
  EXPECT_EQ(hw->GetReferenceFrequencyOverride(), 96 * kMHz);
  EXPECT_EQ(hw->FindReferenceFrequency(3401 * kMHz, 0.0), 96 * kMHz);
}

TEST_F(RefClockTest, TheApplyStepReprogramsOnlyBeyondATenthOfAHertz) {
  struct Case {
    const char* what;
    double clockHz;   // LO1ClockFreq before
    double refHz;
    bool reprogram;
  };
  // The 0.1 Hz row sits just inside the limit: near 112 MHz doubles are about 1.5e-8 Hz apart, so
  // the sum is stored slightly low and the difference comes out as about 0.099999994 Hz.
  const Case cases[] = {
      {"a change", 98 * kMHz, 112 * kMHz, true},
      {"0.1 Hz is no change", 112 * kMHz, 112 * kMHz + 0.1, false},
      {"the same clock", 112 * kMHz, 112 * kMHz, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // (Setting the override re-tunes, which applies a clock of its own first.)
    hw->SetReferenceFrequencyOverride(0.0);
    // The records are emptied after the override is set, not before, because that call's own
    // re-tune writes scratch-pad words and programs the clock.
    rf.scratchPadWrites.clear();
    clock.sets.clear();
    clock.writeAlls.clear();
    // The settings are exposed read-only, so the cast is what lets the test plant the clock the
    // step compares against.
    const_cast<VYX_API::FreqSettings*>(hw->GetHWSettings())->LO1ClockFreq = c.clockHz;
    double ref = c.refHz;
    hw->ApplyReferenceClock(&ref, true);
    // The override word is queued by the step, so the queue is committed before the writes are
    // counted.
    rf.CommitScratchPadQueue();
    if (c.reprogram) {
      // ASSERT rather than EXPECT, since the lines below index the first element and must not run
      // on an empty list.
      ASSERT_EQ(clock.sets.size(), 1u);
      EXPECT_EQ(clock.sets[0], c.refHz);
      EXPECT_TRUE(clock.writeAlls[0]);
      EXPECT_EQ(ref, c.refHz + 0.25) << "what the synthesizer took";
      EXPECT_EQ(hw->GetHWSettings()->LO1ClockFreq, c.refHz + 0.25);
    } else {
      EXPECT_TRUE(clock.sets.empty());
      EXPECT_EQ(ref, c.refHz);
      EXPECT_EQ(hw->GetHWSettings()->LO1ClockFreq, c.clockHz);
    }
    ASSERT_EQ(rf.scratchPadWrites.size(), 2u);
    const auto& pause = rf.scratchPadWrites[0];
    EXPECT_EQ(pause.id, 195u);
    EXPECT_FALSE(pause.isDouble);
    // Word 195 is written in either case and only its value differs: 5 when the clock was
    // reprogrammed, 1 when it was left alone.
    EXPECT_EQ(pause.value, c.reprogram ? 5.0 : 1.0);
    const auto& overrideWrite = rf.scratchPadWrites[1];
    EXPECT_EQ(overrideWrite.id, 26u);
    EXPECT_TRUE(overrideWrite.isDouble);
    EXPECT_TRUE(overrideWrite.queued);
    EXPECT_EQ(overrideWrite.value, 0.0);
  }
}

TEST_F(RefClockTest, TheApplyStepQueuesTheOverrideAndDoesNothingOffArchitectureOne) {
  hw->SetReferenceFrequencyOverride(100 * kMHz);
  double ref = 100 * kMHz;
  hw->ApplyReferenceClock(&ref, false);
  rf.CommitScratchPadQueue();
  // The writes of the re-tune made by SetReferenceFrequencyOverride are still in the list, so only
  // the last entry is examined.
  ASSERT_FALSE(rf.scratchPadWrites.empty());
  EXPECT_EQ(rf.scratchPadWrites.back().id, 26u);
  EXPECT_EQ(rf.scratchPadWrites.back().value, 100 * kMHz);

  rf.loArchitecture = 0;
  rf.scratchPadWrites.clear();
  clock.sets.clear();
  // 70 MHz is far from the clock in use and would be programmed under architecture 1, so the empty
  // lists below are not due to an unchanged clock.
  ref = 70 * kMHz;
  hw->ApplyReferenceClock(&ref, false);
  // Committing first makes sure that an entry waiting in the queue would show up in the list.
  rf.CommitScratchPadQueue();
  EXPECT_TRUE(rf.scratchPadWrites.empty());
  EXPECT_TRUE(clock.sets.empty());
}

// ------------------------------------------------------------ override table file

TEST_F(RefClockTest, TheOverrideTableReplacesEntriesUntilANumberDoesNotConvert) {
  // Starting from an empty map shows that the reader begins with the built-in entries: the size
  // checked below is theirs plus two.
  cHWBexel::WorkingRefClockMap().clear();
  // A line whose second field is no number, or whose third is missing, is passed over and reading
  // goes on, as the 4300 entry after them shows. The 400 nines exceed the range of a double and
  // end the parsing, so 6000 is not reached. Tabs, leading blanks, trailing words and a carriage
  // return do no harm.
  WriteRefTable(
      "# VCO ref range\n"
      "3401 70 0\n"
      "  4002.5\t88.25 0.5 trailing words\n"
      "4100 abc 1\n"
      "4200 96\n"
      "4300 92 1.25\r\n"
      "5000 " + std::string(400, '9') + " 0\n"
      "6000 80 0\n");
  // The return value is true although parsing stopped early; the three entries taken before that
  // point stay in force.
  EXPECT_TRUE(hw->ReadRefOverrideFile());
  const RefClockMap& map = cHWBexel::WorkingRefClockMap();
  EXPECT_EQ(map.size(), VYXBexel_API::BuiltInRefClockMap().size() + 2) << "3401 replaced, 4002.5 and 4300 added";
  EXPECT_EQ(map.at(3401.0).refFreqMHz, 70.0);
  EXPECT_EQ(map.at(4002.5).refFreqMHz, 88.25);
  EXPECT_EQ(map.at(4002.5).rangeMHz, 0.5) << "the third number keeps its fraction";
  EXPECT_EQ(map.at(4300.0).rangeMHz, 1.25);
  EXPECT_EQ(map.count(4100.0), 0u);
  EXPECT_EQ(map.count(4200.0), 0u);
  EXPECT_EQ(map.count(6000.0), 0u) << "parsing ended at the number that does not convert";
  // Its key is only 0.75 MHz from the replaced 3401, so this also shows that replacement goes by
  // the exact key and not by nearness.
  EXPECT_EQ(map.at(3401.75).refFreqMHz, 92.0) << "built-in entries stay";
  const std::string log = Log();
  EXPECT_NE(log.find("cHWBexel::ReadRefOverrideFile() - Found reference frequency override file "
                     "c:\\temp\\_pelterra\\refOverrideTable.txt. Parsing overrides..."),
            std::string::npos);
  EXPECT_NE(log.find("Finished parsing reference frequency override file. 3 entries parsed successfully."),
            std::string::npos);
  // 4002.9 lies 0.4 MHz from the key 4002.5, within its range of 0.5. A range cut to a whole
  // number would be 0 and would miss it.
  EXPECT_EQ(hw->FindReferenceFrequency(4002.9 * kMHz, 3 * kGHz), 88.25 * kMHz) << "inside the new entry's range";
}

TEST_F(RefClockTest, AnAbsentOverrideTableKeepsTheBuiltInCopy) {
  // A map unlike the built-in one is planted first, so that the check below can tell a restored
  // map from one that was left untouched.
  cHWBexel::WorkingRefClockMap() = MapOf({{4000.0, Ref(70.0, 0.0)}});
  EXPECT_FALSE(hw->ReadRefOverrideFile());
  EXPECT_TRUE(SameMap(cHWBexel::WorkingRefClockMap(), VYXBexel_API::BuiltInRefClockMap()));
}

TEST_F(RefClockTest, InitializeReadsTheOverrideTableOnlyWithTheOption) {
  WriteRefTable("3401 70 0\n");
  // The table is already on disk for this first call, so the built-in 123.2 MHz comes from the
  // option being off and not from a missing file. The second call differs in nothing but the
  // option mask.
  hw->Initialize();
  EXPECT_EQ(cHWBexel::WorkingRefClockMap().at(3401.0).refFreqMHz, 123.2);
  VYX_API::GLOGGER().setCurrentOptionMask(VYX_API::OPT_USE_LO_OVERRIDES);
  hw->Initialize();
  EXPECT_EQ(cHWBexel::WorkingRefClockMap().at(3401.0).refFreqMHz, 70.0);
}

}  // namespace
