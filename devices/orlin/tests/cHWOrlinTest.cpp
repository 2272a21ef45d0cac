// The Orlin hardware model on the recording RF control: construction without
// hardware access, Initialize (hardware information, tables by PCB revision,
// the configuration file's reset and the two transactions of the initial
// state), the three band tables and the frequency grid against the series'
// stated values, the record layout the tables rely on, every cHW slot's
// answer, the limits and path delays and the settings dump against golden
// text, and the configuration file's entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/SlotTable.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/tests/HWOrlinBench.h"
#include "devices/orlin/tests/StatedBandTables.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace {

using VYX_API::BandRecord;
using VYX_API::FreqGridRecord;
using VYX_API::FreqSettings;
using VYX_API::HardwareInfo;
using VYX_API::InstrumentLimits;
using VYX_API::cHW;
using VYX_API::test::ExpectSlots;
using VYX_API::test::SlotCase;
using VYX_API::test::VtableSlot;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::OrlinBench;
using VYXOrlin_API::test::OrlinFileText;
using VYXOrlin_API::test::OrlinGoldenPath;
using VYXOrlin_API::test::ParseStated;
using VYXOrlin_API::test::StatedRow;
using VYXOrlin_API::test::kStatedTableA;
using VYXOrlin_API::test::kStatedTableB;
using VYXOrlin_API::test::kStatedTableC;

// Turns the MHz figures of the cases and stated tables into the Hz the model works in. Whole MHz
// values multiply to exact doubles (700 becomes exactly 700000000), which is why the tests can
// compare band edges with EXPECT_EQ rather than with a tolerance.
constexpr double kOrlinTestMHz = 1e6;

// Ten significant digits are the shared text form of the slot answers and the golden files.
// Frequencies below 10 GHz stay plain integers, so 1000001250 shows its last digits, while
// rounding noise beyond the tenth digit of a delay such as 7.024964286e-07 disappears. A different
// precision would change the expected strings and the golden text together.
std::string OrlinNum(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Copies the rows out through the interface, so a result stays usable after the model's table is
// replaced. A null row pointer gives an empty vector, which lets the tests check "no table" and
// "no rows" in the same way.
std::vector<BandRecord> BandRows(cHW& hw) {
  std::int32_t count = 0;
  BandRecord* rows = nullptr;
  hw.GetBandTable(&count, &rows);
  return rows != nullptr ? std::vector<BandRecord>(rows, rows + count) : std::vector<BandRecord>{};
}

// The same copying read for the frequency grid; the answer of slot 23 also counts its rows through
// this function.
std::vector<FreqGridRecord> GridRows(cHW& hw) {
  std::int32_t count = 0;
  FreqGridRecord* rows = nullptr;
  hw.GetFreqGridTable(&count, &rows);
  return rows != nullptr ? std::vector<FreqGridRecord>(rows, rows + count) : std::vector<FreqGridRecord>{};
}

// ------------------------------------------------------------ construction and Initialize

TEST(cHWOrlin, ConstructionHoldsTheSeriesValuesAndTouchesNoHardware) {
  OrlinBench bench;
  cHWOrlin& hw = *bench.hw;
  // Checked before the test calls anything on the model, so a call recorded here could come from
  // construction alone.
  EXPECT_TRUE(bench.rf.accessorCalls.empty());
  EXPECT_TRUE(bench.rf.sentWrites.empty());
  EXPECT_EQ(hw.GetRFControl(), &bench.rf);
  // Exactly representable in binary, hence the exact comparison. The same 25.75 samples reappear
  // in the path delays: at the 112 MHz ADC rate they last 229.9107143 ns, the difference between
  // the answers of slots 79 and 81.
  EXPECT_EQ(hw.DigitalPathDelaySamples(), 25.75);
  EXPECT_EQ(hw.GetLFPathCrossoverFreq(), 22e6);
  EXPECT_FALSE(hw.ForceSettingsUpdate());
  EXPECT_TRUE(BandRows(hw).empty());
  EXPECT_TRUE(GridRows(hw).empty());
  FreqSettings fs{};
  EXPECT_EQ(hw.GetCenterFreqSettings(1e9, &fs), 302) << "no band table before Initialize";
  // -1 means that no band was found; after Initialize on revision 3 the same frequency answers 2
  // (slot 69).
  EXPECT_EQ(hw.GetBandIndex(1e9), -1);
}

// What one PCB revision must give after Initialize. Revisions 2 and 3 lie on either side of the
// early-board boundary, where the low first IF, the band table and the nominal path gain change
// together; revision 7 is the first for which IsPCBRevisionAbove6 must be true.
struct InitCase {
  // Also becomes the suffix of the generated test name, so it must be unique and hold only
  // characters googletest accepts there, with no spaces or dashes.
  const char* name;
  std::uint8_t pcb;
  double lowFirstIF;
  std::size_t bandRows;
  double secondRowStopMHz;  // 700 in every table; the first row tells A (21) from C (22)
  double firstRowStopMHz;
  double nominalPathGain;   // level constant 0 of the revision
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InitCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class OrlinInitialize : public ::testing::TestWithParam<InitCase> {};

TEST_P(OrlinInitialize, FillsTheHardwareInformationAndTheTablesOfTheRevision) {
  const InitCase& c = GetParam();
  // The revision is handed to the bench at construction, because Initialize picks the tables and
  // the revision-dependent values from it.
  OrlinBench bench(c.pcb);
  cHWOrlin& hw = bench.Initialized();
  EXPECT_EQ(hw.GetSignalPathMode(), 3);
  const HardwareInfo& info = *hw.GetHardwareInfo();
  EXPECT_EQ(info.PcbRevision, c.pcb);
  EXPECT_FALSE(info.Is3GHzBoard);
  EXPECT_FALSE(info.TgPresent);
  EXPECT_FALSE(info.MfcPresent);
  EXPECT_FALSE(info.Mfc18GHzModule);
  EXPECT_EQ(info.LOArchitecture, 0);
  // Both stay 0 for these revisions. The tunable range, 9 kHz to 6.2 GHz, is answered by
  // GetInstrumentLimits, so code that needs the range must not read it from this record.
  EXPECT_EQ(info.MaxCenterFreq, 0.0);
  EXPECT_EQ(info.MinCenterFreq, 0.0);
  EXPECT_EQ(info.LowFirstIF, c.lowFirstIF);
  EXPECT_EQ(info.HighFirstIF, 2.44e9);
  EXPECT_EQ(info.DigitalIF, 28e6);
  // The named places, and 0 in every other.
  const double limits[VYX_API::kGainPlanLimitCount] = {0, 31.5, 0, 0, 0, 0, 0, -11.5, 20.0, 0, 0, -11.0, 34.0};
  // Going through the whole array also catches a value written to a wrong place, since places
  // without a stated limit must hold 0.
  for (int i = 0; i < VYX_API::kGainPlanLimitCount; ++i) EXPECT_EQ(info.GainPlanLimits[i], limits[i]) << i;
  // Ties the named indices to the array above: 31.5 occurs there only at place 1 and 34.0 only at
  // place 12, so renumbering either constant fails here.
  EXPECT_EQ(info.GainPlanLimits[cHWOrlin::kRFAttenMaxLimit], 31.5);
  EXPECT_EQ(info.GainPlanLimits[cHWOrlin::kLFVGAMaxLimit], 34.0);
  // 1023 is the largest ten-bit code and 512 the middle of its 1024 steps, so the default leaves
  // nearly equal room for adjustment both ways.
  EXPECT_EQ(info.MaxRefOscDacCode, 1023);
  EXPECT_EQ(info.DefaultRefOscDacCode, 512);
  EXPECT_EQ(hw.GetCalibrationBoardFlag(), 1);
  EXPECT_EQ(hw.IsEarlyPCBRevision(), c.pcb == 1 || c.pcb == 2);
  EXPECT_EQ(hw.IsPCBRevisionAbove6(), c.pcb > 6);

  const std::vector<BandRecord> rows = BandRows(hw);
  // Has to be an ASSERT: the next lines index the first two rows, and a short or empty table would
  // be read out of bounds if the test went on.
  ASSERT_EQ(rows.size(), c.bandRows);
  EXPECT_EQ(rows[0].StopFreq, c.firstRowStopMHz * kOrlinTestMHz);
  EXPECT_EQ(rows[1].StopFreq, c.secondRowStopMHz * kOrlinTestMHz);
  EXPECT_EQ(GridRows(hw).size(), 157u);
  VYX_API::LevelConstants constants{};
  // The function fills the caller's record and also returns its address, so both ways of using the
  // result must refer to the same object.
  EXPECT_EQ(hw.GetLevelConstants(&constants), &constants);
  EXPECT_EQ(constants.Values[cHWOrlin::kNominalPathGain], c.nominalPathGain);
  // One Initialize must reset the configuration file exactly once. The ASSERT also guards the
  // access to the first entry below.
  ASSERT_EQ(bench.config.resets.size(), 1u);
  EXPECT_FALSE(bench.config.resets[0]) << "the file reads itself again at the next reload";
}

// Four revisions but two outcomes: 1 and 2 share one set of values, 3 and 7 the other. A new
// revision needs its own row here, and its name feeds the lambda that labels the test.
INSTANTIATE_TEST_SUITE_P(Revisions, OrlinInitialize,
                         ::testing::Values(InitCase{"Revision1", 1, 1.25e9, 19, 700, 21, -8.5},
                                           InitCase{"Revision2", 2, 1.25e9, 19, 700, 21, -8.5},
                                           InitCase{"Revision3", 3, 1.19e9, 13, 700, 22, -5.3},
                                           InitCase{"Revision7", 7, 1.19e9, 13, 700, 22, -5.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(cHWOrlin, InitializeWritesTheInitialStateInTwoTransactions) {
  OrlinBench bench(2);
  // Attached before Initialize, because Initialize itself resets the configuration file.
  bench.hw->SetConfigFile(&bench.config);
  ASSERT_EQ(bench.hw->Initialize(), 0);
  // The comparison covers order as well as content. The signal path is set up in the first
  // transaction and the gain stages in the second; moving a write across the braces, or swapping
  // two of them, fails the test even when the final hardware state would be the same.
  const std::vector<std::string> expected = {
      "{", "SetLFPathPowerUp 0", "SetIFPathSelect 1", "SetFreqBandSelect 1", "SetFirstIFSelect 0",
      "LO2.SetToLowFreq", "SetDataInv 0", "}",
      "{", "SetPreampSelect 0", "SetMEAmpSelect 0", "Set20dBAttenEnable 1", "}"};
  // With true the list also holds the braces that mark where a transaction opens and closes, so
  // the grouping is checked and not just the writes.
  EXPECT_EQ(bench.Calls(true), expected);
  // Catches a begin without its matching end, which would leave later writes inside the
  // transaction of the initial state.
  EXPECT_FALSE(bench.rf.TransactionOpen());
  const FreqSettings& fs = *bench.hw->GetHWSettings();
  // The live settings must agree with what was just written: SetFreqBandSelect 1 with FilterBand
  // 1, SetFirstIFSelect 0 with Reserved 0, LO2.SetToLowFreq with SecondLOSetting 0 and SetDataInv
  // 0 with SwapIQ false. If record and hardware disagreed, later code reading the record would
  // start from a false state.
  EXPECT_FALSE(fs.LFPath);
  EXPECT_EQ(fs.FilterBand, 1);
  EXPECT_EQ(fs.Reserved, 0);
  EXPECT_EQ(fs.SecondLOSetting, 0);
  EXPECT_FALSE(fs.SwapIQ);
  const VYX_API::GainSettings& g = *bench.hw->GetGainSettings();
  // The gain record mirrors the second transaction in the same way: both amplifier selects were
  // written as 0 and the attenuator enable as 1.
  EXPECT_FALSE(g.PreampEnable);
  EXPECT_FALSE(g.MEAmpEnable);
  EXPECT_TRUE(g.RF20dBAttenSetting) << "the 20 dB input attenuator starts in the path";
}

// ------------------------------------------------------------ tables

struct TableCase {
  const char* name;
  std::uint8_t pcb;
  // Needed because the revision alone cannot reach table B: revision 3 comes out of Initialize
  // with table C and gets B once SelectSpurFixBandPlan has been called.
  bool legacyPlan;  // slot 83 after Initialize
  const char* stated;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// Revision 2 starts with the 19 rows of A and revision 3 with the 13 rows of C; the second case
// switches revision 3 over to the 16 rows of B. The stated text is kept apart from the model's own
// tables, so a changed row has to be changed in both places.
const TableCase kOrlinTableCases[] = {
    {"TableA", 2, false, kStatedTableA},
    {"TableB", 3, true, kStatedTableB},
    {"TableC", 3, false, kStatedTableC},
};

class OrlinBandTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(OrlinBandTables, HoldTheStatedRowsInTheSharedLayout) {
  const TableCase& c = GetParam();
  OrlinBench bench(c.pcb);
  cHWOrlin& hw = bench.Initialized();
  // Must come before the rows are read below, since the switch replaces the table that
  // GetBandTable hands out.
  if (c.legacyPlan) hw.SelectSpurFixBandPlan();
  const std::vector<StatedRow> stated = ParseStated(c.stated);
  const std::vector<BandRecord> rows = BandRows(hw);
  // An ASSERT, because the loop uses one index for both lists and would run past the shorter one
  // if their lengths differed.
  ASSERT_EQ(rows.size(), stated.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StatedRow& s = stated[i];
    const BandRecord& r = rows[i];
    // Adds the table and the row number to each failure inside the loop; otherwise a failed field
    // comparison would not say which row it belongs to.
    SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(i));
    EXPECT_EQ(r.StartFreq, s.startMHz * kOrlinTestMHz);
    EXPECT_EQ(r.StopFreq, s.stopMHz * kOrlinTestMHz);
    EXPECT_EQ(r.LFPath, s.lf != 0);
    EXPECT_EQ(r.FilterBand, s.band);
    // In this model the field named Reserved carries the first-IF selection: 0 takes the low first
    // IF and 1 the high one, as the path delay test below also uses it. It must not be treated as
    // spare space.
    EXPECT_EQ(r.Reserved, s.firstIF) << "the first-IF path";
    EXPECT_EQ(r.SecondLOSetting, s.secondLO);
    EXPECT_EQ(r.Lo1RfOuputSelected, 1) << "the word that is 1 in every row";
    EXPECT_EQ(r.RFPathSelected, 0);
    EXPECT_EQ(r.LO1HighSide, s.lo1High != 0);
    EXPECT_EQ(r.SwapIQ, s.swap != 0);
    // GetBandRecord must give the same row as the table at the same index. Comparing the first and
    // the last field of the record is enough to notice a wrong row or a copy that stops early.
    const BandRecord copy = hw.GetBandRecord(static_cast<std::int32_t>(i));
    EXPECT_EQ(copy.StartFreq, r.StartFreq);
    EXPECT_EQ(copy.SwapIQ, r.SwapIQ);
  }
  // An index outside the table is answered with a record whose StopFreq is 0 instead of an access
  // out of bounds. Both ends are tried: -1, and the row count itself, which for table C is 13
  // while its last valid index is 12.
  EXPECT_EQ(hw.GetBandRecord(-1).StopFreq, 0.0);
  EXPECT_EQ(hw.GetBandRecord(static_cast<std::int32_t>(rows.size())).StopFreq, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Plans, OrlinBandTables, ::testing::ValuesIn(kOrlinTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(cHWOrlinBandTables, SlotsEightyThreeAndEightyFourSwitchThePlanAndSetBandTableCopies) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  // Goes to the 16-row plan and back to the 13-row one, so the second switch has a real change to
  // undo.
  hw.SelectSpurFixBandPlan();
  EXPECT_EQ(BandRows(hw).size(), 16u);
  hw.SelectDefaultBandPlan();
  EXPECT_EQ(BandRows(hw).size(), 13u);
  // Filled by position, in the field order of BandRecord: 0 to 5 GHz, not the LF path, filter band
  // 3, high first IF, second LO setting 1, the constant 1 and 0, then LO1 high side and swapped
  // IQ. Inserting a field in the record would silently shift these values.
  BandRecord one[1] = {{0, 5e9, false, 3, 1, 1, 1, 0, true, true}};
  hw.SetBandTable(one, 1);
  // Changed after the call on purpose: a model that kept the caller's pointer would now show 7
  // instead of 3.
  one[0].FilterBand = 7;
  ASSERT_EQ(BandRows(hw).size(), 1u);
  EXPECT_EQ(BandRows(hw)[0].FilterBand, 3) << "a copy of the rows";
  // A null pointer empties the table even though the count says 4, so the count must not be
  // trusted before the pointer is checked. The case after it is the reverse, a valid pointer with
  // count 0, and empties the table too.
  hw.SetBandTable(nullptr, 4);
  EXPECT_TRUE(BandRows(hw).empty());
  hw.SetBandTable(one, 0);
  EXPECT_TRUE(BandRows(hw).empty());
  FreqSettings fs{};
  EXPECT_EQ(hw.GetCenterFreqSettings(1e9, &fs), 302) << "no table, no settings";
  // The grid is stored apart from the band table, so it can be replaced while the band table is
  // empty. Row 0 stays zero and row 1 gets a frequency, which shows that rows beyond the first are
  // copied.
  FreqGridRecord grid[2] = {};
  grid[1].Frequency = 40e6;
  hw.SetFreqGridTable(grid, 2);
  ASSERT_EQ(GridRows(hw).size(), 2u);
  EXPECT_EQ(GridRows(hw)[1].Frequency, 40e6);
}

// The rows the Orlin tables are stored in and read from (calibration data
// keeps band rows too): the shared records' fields at the series' offsets.
TEST(cHWOrlinRecords, TheSharedRecordsHaveTheOffsetsOfTheSeriesRows) {
  struct Offset {
    const char* field;
    std::size_t actual, expected;
  };
  // The gaps come from alignment: the one-byte LFPath at 16 is followed by three bytes of padding
  // before FilterBand at 20, and the two flags at 40 and 41 by six bytes that round the record up
  // to 48. In the grid record eight doubles from offset 16 end at 80. Using offsetof also relies
  // on both records staying standard-layout types.
  const Offset offsets[] = {
      {"StartFreq", offsetof(BandRecord, StartFreq), 0},
      {"StopFreq (the series' EndFreq)", offsetof(BandRecord, StopFreq), 8},
      {"LFPath", offsetof(BandRecord, LFPath), 16},
      {"FilterBand", offsetof(BandRecord, FilterBand), 20},
      {"Reserved (FirstIFPath)", offsetof(BandRecord, Reserved), 24},
      {"SecondLOSetting", offsetof(BandRecord, SecondLOSetting), 28},
      {"Lo1RfOuputSelected (1 in every row)", offsetof(BandRecord, Lo1RfOuputSelected), 32},
      {"RFPathSelected (0 in every row)", offsetof(BandRecord, RFPathSelected), 36},
      {"LO1HighSide", offsetof(BandRecord, LO1HighSide), 40},
      {"SwapIQ", offsetof(BandRecord, SwapIQ), 41},
      {"sizeof BandRecord", sizeof(BandRecord), 48},
      {"FreqGridRecord StartFreq", offsetof(FreqGridRecord, Frequency), 0},
      {"FreqGridRecord FilterBand", offsetof(FreqGridRecord, Value), 8},
      {"FreqGridRecord IF1Freq", offsetof(FreqGridRecord, Values), 16},
      {"sizeof FreqGridRecord", sizeof(FreqGridRecord), 80},
  };
  // EXPECT in a loop reports each field that moved, so one run shows the whole shift after a
  // change to a record.
  for (const Offset& o : offsets) EXPECT_EQ(o.actual, o.expected) << o.field;
}

// ------------------------------------------------------------ the frequency grid

TEST(cHWOrlinFreqGrid, RowsFollowTheStatedValues) {
  OrlinBench bench(3);
  const std::vector<FreqGridRecord> rows = GridRows(bench.Initialized());
  ASSERT_EQ(rows.size(), 157u);
  using G = cHWOrlin;
  // Row 0: the LF row.
  EXPECT_EQ(rows[0].Frequency, 20e6);
  EXPECT_EQ(rows[0].Value, 0);
  // In the LF row the first-IF place holds 20 MHz and the only other value is the 20 dB loss of
  // the attenuator; losses, gains and errors of the RF path are 0.
  const double lfRow[8] = {20e6, 0, 20, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[0].Values[k], lfRow[k]) << "row 0 value " << k;
  // Row 1 from 20 MHz on the values of the 40 MHz row.
  EXPECT_EQ(rows[1].Frequency, 20e6);
  // Rows 0 and 1 share the frequency 20 MHz, so frequency alone does not identify a row; the
  // filter band in Value separates the LF row (0) from the first RF row (1).
  EXPECT_EQ(rows[1].Value, 1);
  // In index order: first IF, input path loss, 20 dB loss, preamp gain, an error of 0, ME
  // amplifier gain, IF path loss delta and another error of 0. Row 1 repeats the 40 MHz values
  // rather than extending the straight lines down to 20 MHz.
  const double firstRfRow[8] = {2.442e9, 0.1, 20, -0.01, 0, 12.5, 2.0, 0};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(rows[1].Values[k], firstRfRow[k]) << "row 1 value " << k;
    EXPECT_EQ(rows[2].Values[k], firstRfRow[k]) << "row 2 value " << k;
  }
  // Rows 2..156: 40 MHz steps to 6.2 GHz.
  for (std::size_t i = 2; i < rows.size(); ++i) {
    // The index is shifted by one because two rows come before the 40 MHz steps are counted: row 2
    // gives 1 x 40 MHz and row 156 gives 155 x 40 MHz = 6.2 GHz.
    EXPECT_EQ(rows[i].Frequency, static_cast<double>(i - 1) * 40e6) << i;
    EXPECT_EQ(rows[i].Values[G::kGridTwentyDbLoss], 20.0) << i;
    EXPECT_EQ(rows[i].Values[G::kGridRFAttenError], 0.0) << i;
    // Starts at row 3 because row 2 holds the same values as row 1, and a strict comparison
    // between those two would fail.
    if (i > 2) {
      EXPECT_GT(rows[i].Values[G::kGridInputPathLoss], rows[i - 1].Values[G::kGridInputPathLoss]) << i;
      EXPECT_LT(rows[i].Values[G::kGridPreampGain], rows[i - 1].Values[G::kGridPreampGain]) << i;
    }
  }
  EXPECT_EQ(rows[156].Frequency, 6.2e9);
  EXPECT_EQ(rows[156].Values[G::kGridInputPathLoss], 15.0);
  EXPECT_EQ(rows[156].Values[G::kGridPreampGain], -1.0);
  // Halfway (3.12 GHz) the two straight lines are halfway.
  ASSERT_EQ(rows[79].Frequency, 3.12e9);
  // The loss runs from 0.1 at 40 MHz to 15 at 6.2 GHz, so its middle is (0.1 + 15) / 2 = 7.55; the
  // preamp gain gives (-0.01 - 1) / 2 = -0.505. Interpolated values carry rounding, hence the tiny
  // tolerance where the end points are compared exactly.
  EXPECT_NEAR(rows[79].Values[G::kGridInputPathLoss], 7.55, 1e-12);
  EXPECT_NEAR(rows[79].Values[G::kGridPreampGain], -0.505, 1e-12);

  // Band switch points, IF1-low stretches and the ME amplifier by frequency.
  struct Probe {
    // Must be a multiple of 40 and at least 40, since the row index is computed from it by
    // division.
    double mhz;
    std::int32_t band;
    bool lowIF;
    double meAmpGain;  // NaN: anywhere on the falling line
  };
  // NaN marks a probe without an exact gain. It compares unequal even to itself, so the loop below
  // has to test it with std::isnan and not with ==.
  const double line = std::nan("");
  // Mostly pairs of neighbouring grid rows around a change. The 700 MHz band edge, for example,
  // falls between two grid points, so 680 must still be band 1 and 720 already band 2; 2400 and
  // 2440 enclose the start of a low-IF stretch inside band 3. An edge moved by one grid step
  // therefore fails on one side.
  const Probe probes[] = {
      {680, 1, false, line},   {720, 2, false, line},   {1800, 2, false, line},  {1840, 3, false, line},
      {2400, 3, false, line},  {2440, 3, true, line},   {2680, 3, true, line},   {2720, 4, false, line},
      {2960, 4, false, line},  {3000, 4, true, line},   {3680, 4, true, line},   {3720, 5, false, line},
      {3760, 5, false, line},  {3800, 5, true, line},   {4600, 5, true, line},   {4640, 6, true, line},
      {4880, 6, true, line},   {4920, 6, false, line},  {5600, 6, false, line},  {5640, 7, false, line},
      {40, 1, false, 12.5},    {6000, 7, false, 8.52},  {6040, 7, false, 11.3},  {6200, 7, false, 11.3},
  };
  for (const Probe& p : probes) {
    // For example 680 / 40 + 1 = 18, and row 18 lies at 17 x 40 = 680 MHz. The ASSERT after it
    // confirms the row before its values are judged.
    const std::size_t i = static_cast<std::size_t>(p.mhz / 40.0) + 1;
    ASSERT_EQ(rows[i].Frequency, p.mhz * kOrlinTestMHz);
    EXPECT_EQ(rows[i].Value, p.band) << p.mhz;
    // The grid has first-IF values of its own. On this revision the hardware information says 1.19
    // GHz and 2.44 GHz, while the grid holds 1.25 GHz and 2.442 GHz, so neither may be derived
    // from the other.
    EXPECT_EQ(rows[i].Values[G::kGridIF1Freq], p.lowIF ? 1.25e9 : 2.442e9) << p.mhz;
    EXPECT_EQ(rows[i].Values[G::kGridIFGainError], p.lowIF ? 2.0 : 0.0) << p.mhz;
    // The delta grows by 0.1 per filter band, from 2.0 in band 1 to 2.6 in band 7. Multiples of
    // 0.1 are not exact in binary, so this comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(rows[i].Values[G::kGridIFPathLossDelta], 2.0 + 0.1 * (p.band - 1)) << p.mhz;
    if (!std::isnan(p.meAmpGain)) {
      EXPECT_EQ(rows[i].Values[G::kGridMEAmpGain], p.meAmpGain) << p.mhz;
    } else {
      // The gain falls from 12.5 at 40 MHz to 8.52 at 6 GHz, then stands at 11.3 in the 6.04 and
      // 6.2 GHz probes. Probes on the falling part are only required to lie strictly between its
      // two ends.
      EXPECT_LT(rows[i].Values[G::kGridMEAmpGain], 12.5) << p.mhz;
      EXPECT_GT(rows[i].Values[G::kGridMEAmpGain], 8.52) << p.mhz;
    }
  }
}

// ------------------------------------------------------------ every slot's answer

// Each slot called through the interface on a model initialised on PCB
// revision 3 and tuned to 1 GHz (filter band 2, IF1 high, LO1 1,250 Hz above
// its request), its answer as text.
struct SlotAnswer {
  int slot;
  const char* name;
  // Taken from the member function pointer through VtableSlot, independently of the number written
  // in slot. Inserting or reordering virtual functions makes the two differ, which matters to
  // callers that rely on the slot order.
  std::ptrdiff_t actual;
  // Gets the interface for the call under test and the bench for what the interface cannot show,
  // such as the RF fake's records or accessors of the concrete class.
  std::function<std::string(cHW&, OrlinBench&)> answer;
  const char* expected;
};

std::string SlotStatus(VYX_API::ReturnStatus s) { return std::to_string(s); }
std::string SlotFlag(bool b) { return b ? "1" : "0"; }

TEST(cHWOrlinSlots, EverySlotAnswersAsTheSeriesDoes) {
  using namespace VYX_API;
  // The static_cast picks one overload, as for the two SetLO1Freq functions in slots 6 and 7, and
  // pins the signature: a changed parameter or return type stops the build here. The expected
  // strings describe revision 3 tuned to 1 GHz and change if the common setup in the loop does.
  const SlotAnswer answers[] = {
      {1, "Initialize", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::Initialize)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.Initialize()); }, "0"},
      {2, "LoadCalibrationOverrides", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::LoadCalibrationOverrides)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.LoadCalibrationOverrides()); }, "9901"},
      {3, "SetCalibrationConstants", VtableSlot(static_cast<void (cHW::*)(CalibrationBaseConstants*)>(&cHW::SetCalibrationConstants)),
       [](cHW& hw, OrlinBench& b) {
         test::FakeCalibrationConstants container(b.manager);
         hw.SetCalibrationConstants(&container);
         // Compared by address: the model must hold the very container it was given, not a copy of
         // it.
         return SlotFlag(b.hw->CalibrationConstants() == &container);
       }, "1"},
      {4, "GetInstrumentLimits", VtableSlot(static_cast<void (cHW::*)(InstrumentLimits*)>(&cHW::GetInstrumentLimits)),
       [](cHW& hw, OrlinBench&) {
         InstrumentLimits l{};
         // The two VNA fields get marker values first. They come back as 7 and 8 at the end of the
         // answer, which shows that this model leaves them as the caller set them.
         l.MinVNAFreq = 7;
         l.MaxVNAFreq = 8;
         hw.GetInstrumentLimits(&l);
         return OrlinNum(l.MaxIQBandwidth) + " " + OrlinNum(l.MinIQBandwidth) + " " + OrlinNum(l.MaxCenterFreq) + " " +
                OrlinNum(l.MinCenterFreq) + " " + OrlinNum(l.ADCSampleRate) + " " + OrlinNum(l.PresetCenterFreq) + " " +
                OrlinNum(l.PresetIQBandwidth) + " " + OrlinNum(l.PresetRefLevel) + " " + std::to_string(l.PresetIQRecordLength) +
                " " + OrlinNum(l.PresetValue15) + " " + OrlinNum(l.MinVNAFreq) + " " + OrlinNum(l.MaxVNAFreq);
       }, "40000000 100 6200000000 9000 112000000 1500000000 40000000 0 1024 15 7 8"},
      {5, "SetCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, bool, double)>(&cHW::SetCenterFreq)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetCenterFreq(1.1e9, false, -1.0)); }, "0"},
      {6, "SetLO1Freq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetLO1Freq)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetLO1Freq(3e9)); }, "9901"},
      {7, "SetLO1Freq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, double, bool)>(&cHW::SetLO1Freq)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetLO1Freq(3e9, 1e9, false)); }, "9901"},
      {8, "CheckLo1LockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo1LockStatus)),
       [](cHW& hw, OrlinBench& b) {
         // The lock state is scripted on the RF fake, because this slot asks the hardware. Slots 9
         // and 10 need no script: they set the flag to true and return 9901.
         b.rf.lo1Locked = [] { return true; };
         bool locked = false;
         const ReturnStatus s = hw.CheckLo1LockStatus(&locked, 20000);
         return SlotFlag(locked) + " " + SlotStatus(s);
       }, "1 0"},
      {9, "CheckLo2LockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo2LockStatus)),
       [](cHW& hw, OrlinBench&) {
         bool locked = false;
         const ReturnStatus s = hw.CheckLo2LockStatus(&locked, 20000);
         return SlotFlag(locked) + " " + SlotStatus(s);
       }, "1 9901"},
      {10, "CheckLo1ClockLockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo1ClockLockStatus)),
       [](cHW& hw, OrlinBench&) {
         bool locked = false;
         const ReturnStatus s = hw.CheckLo1ClockLockStatus(&locked, 20000);
         return SlotFlag(locked) + " " + SlotStatus(s);
       }, "1 9901"},
      {11, "SetReferenceLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetReferenceLevel)),
       [](cHW& hw, OrlinBench&) {
         const ReturnStatus s = hw.SetReferenceLevel(-10.0);
         return SlotStatus(s) + " " + OrlinNum(hw.GetGainSettings()->RefLevel);
       }, "0 -10"},
      {12, "GetCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetCenterFreq)),
       [](cHW& hw, OrlinBench&) {
         double cf = 0.0;
         const ReturnStatus s = hw.GetCenterFreq(&cf);
         // The second call passes no place for the result and must be refused with status 302
         // rather than write through the null pointer.
         return OrlinNum(cf) + " " + SlotStatus(s) + " " + SlotStatus(hw.GetCenterFreq(nullptr));
       }, "1000000000 0 302"},
      {13, "GetTunedCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTunedCenterFreq)),
       [](cHW& hw, OrlinBench&) {
         // The tuned value includes LO1's rounding: 1,000,000,000 + 1,250 Hz. Slot 15 gives the
         // 1,250 alone, and slot 18 takes it off the digital IF, 28,000,000 - 1,250 = 27,998,750,
         // so the three answers must move together.
         double cf = 0.0;
         const ReturnStatus s = hw.GetTunedCenterFreq(&cf);
         return OrlinNum(cf) + " " + SlotStatus(s) + " " + SlotStatus(hw.GetTunedCenterFreq(nullptr));
       }, "1000001250 0 302"},
      {14, "GetTuningConstant", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTuningConstant)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetTuningConstant()); }, "0"},
      {15, "GetTuningOffset", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTuningOffset)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetTuningOffset()); }, "1250"},
      {16, "GetReferenceFrequencyOverride", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetReferenceFrequencyOverride)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetReferenceFrequencyOverride()); }, "0"},
      {17, "SetReferenceFrequencyOverride", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetReferenceFrequencyOverride)),
       [](cHW& hw, OrlinBench&) {
         // The value set differs from the expected answer on purpose: reading 0 afterwards shows
         // that the setter changes nothing in this model. Several setters below are checked in the
         // same way, among them the preamp, the narrow filter and the RF attenuator.
         hw.SetReferenceFrequencyOverride(10e6);
         return OrlinNum(hw.GetReferenceFrequencyOverride());
       }, "0"},
      {18, "GetDigitalIFFreq", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetDigitalIFFreq)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetDigitalIFFreq()); }, "27998750"},
      {19, "GetLFPathCrossoverFreq", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetLFPathCrossoverFreq)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetLFPathCrossoverFreq()); }, "22000000"},
      {20, "GetLFPathSelected", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetLFPathSelected)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetLFPathSelected()); }, "0"},
      {21, "GetFreqGridTable", VtableSlot(static_cast<void (cHW::*)(std::int32_t*, FreqGridRecord**)>(&cHW::GetFreqGridTable)),
       [](cHW& hw, OrlinBench&) {
         std::int32_t count = 0;
         FreqGridRecord* rows = nullptr;
         hw.GetFreqGridTable(&count, &rows);
         // Row 2 is the 40 MHz row, the first one after the two rows at 20 MHz. The -1 stands in
         // for a null table, so a missing grid gives a readable mismatch instead of a crash.
         return std::to_string(count) + " " + OrlinNum(rows != nullptr ? rows[2].Frequency : -1.0);
       }, "157 40000000"},
      {22, "GetBandTable", VtableSlot(static_cast<void (cHW::*)(std::int32_t*, BandRecord**)>(&cHW::GetBandTable)),
       [](cHW& hw, OrlinBench&) {
         std::int32_t count = 0;
         BandRecord* rows = nullptr;
         hw.GetBandTable(&count, &rows);
         return std::to_string(count) + " " + OrlinNum(rows != nullptr ? rows[0].StopFreq : -1.0);
       }, "13 22000000"},
      {23, "SetFreqGridTable", VtableSlot(static_cast<void (cHW::*)(const FreqGridRecord*, std::int32_t)>(&cHW::SetFreqGridTable)),
       [](cHW& hw, OrlinBench&) {
         const FreqGridRecord rows[3] = {};
         hw.SetFreqGridTable(rows, 3);
         return std::to_string(GridRows(hw).size());
       }, "3"},
      {24, "SetBandTable", VtableSlot(static_cast<void (cHW::*)(const BandRecord*, std::int32_t)>(&cHW::SetBandTable)),
       [](cHW& hw, OrlinBench&) {
         const BandRecord rows[2] = {};
         hw.SetBandTable(rows, 2);
         return std::to_string(BandRows(hw).size());
       }, "2"},
      {25, "GetCenterFreqSettings", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, FreqSettings*)>(&cHW::GetCenterFreqSettings)),
       [](cHW& hw, OrlinBench&) {
         FreqSettings fs{};
         // Looks up another frequency than the tuned one: 5 GHz lies in filter band 6. The
         // settings go to the caller's record, and a null record is refused with 302.
         const ReturnStatus s = hw.GetCenterFreqSettings(5e9, &fs);
         return SlotStatus(s) + " band " + std::to_string(fs.FilterBand) + " " + SlotStatus(hw.GetCenterFreqSettings(5e9, nullptr));
       }, "0 band 6 302"},
      {26, "SetSignalPathMode", VtableSlot(static_cast<void (cHW::*)(std::int32_t)>(&cHW::SetSignalPathMode)),
       [](cHW& hw, OrlinBench&) {
         hw.SetSignalPathMode(1);
         return std::to_string(hw.GetSignalPathMode());
       }, "1"},
      {27, "GetSignalPathMode", VtableSlot(static_cast<std::int32_t (cHW::*)()>(&cHW::GetSignalPathMode)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetSignalPathMode()); }, "3"},
      {28, "SetFrameDescriptor", VtableSlot(static_cast<void (cHW::*)(std::uint16_t)>(&cHW::SetFrameDescriptor)),
       [](cHW& hw, OrlinBench& b) {
         // The largest 16-bit value must reach the RF control unchanged as 65535, which would
         // reveal a narrowing or sign conversion on the way. An empty record gives "none", so
         // back() is not called on an empty list.
         hw.SetFrameDescriptor(0xFFFF);
         return b.rf.frameDescriptors.empty() ? std::string("none") : std::to_string(b.rf.frameDescriptors.back());
       }, "65535"},
      {29, "IsRFPathDeselected", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::IsRFPathDeselected)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.IsRFPathDeselected()); }, "1"},
      {30, "SetLoRfOutput", VtableSlot(static_cast<void (cHW::*)(std::uint8_t)>(&cHW::SetLoRfOutput)),
       [](cHW& hw, OrlinBench&) {
         hw.SetLoRfOutput(1);
         return std::to_string(hw.GetLoRfOutput());
       }, "0"},
      {31, "GetLoRfOutput", VtableSlot(static_cast<std::uint8_t (cHW::*)()>(&cHW::GetLoRfOutput)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetLoRfOutput()); }, "0"},
      {32, "InitVNAFreqTable", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::InitVNAFreqTable)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.InitVNAFreqTable()); }, "9901"},
      {33, "IsHighBandIndex", VtableSlot(static_cast<bool (cHW::*)(std::int32_t)>(&cHW::IsHighBandIndex)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.IsHighBandIndex(10)); }, "0"},
      {34, "SetSweepTuningMode", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetSweepTuningMode)),
       [](cHW& hw, OrlinBench&) {
         // Here false is the telling value, because the mode already reads 1 (slot 35); setting
         // true would prove nothing.
         hw.SetSweepTuningMode(false);
         return SlotFlag(hw.GetSweepTuningMode());
       }, "1"},
      {35, "GetSweepTuningMode", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetSweepTuningMode)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetSweepTuningMode()); }, "1"},
      {36, "GetPreampEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetPreampEnable)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetPreampEnable()); }, "0"},
      {37, "SetPreampEnable", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetPreampEnable)),
       [](cHW& hw, OrlinBench&) {
         hw.SetPreampEnable(true);
         return SlotFlag(hw.GetPreampEnable());
       }, "0"},
      {38, "GetNarrowFilterSelect", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetNarrowFilterSelect)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetNarrowFilterSelect()); }, "0"},
      {39, "SetNarrowFilterSelect", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetNarrowFilterSelect)),
       [](cHW& hw, OrlinBench&) {
         hw.SetNarrowFilterSelect(true);
         return SlotFlag(hw.GetNarrowFilterSelect());
       }, "0"},
      {40, "GetAttenuatorStepSize", VtableSlot(static_cast<float (cHW::*)()>(&cHW::GetAttenuatorStepSize)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetAttenuatorStepSize()); }, "1"},
      {41, "GetRFAttenuator", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetRFAttenuator)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetRFAttenuator()); }, "0"},
      {42, "GetRFAttenuatorSetting", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetRFAttenuatorSetting)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetRFAttenuatorSetting()); }, "0"},
      {43, "SetRFAttenuator", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetRFAttenuator)),
       [](cHW& hw, OrlinBench&) {
         hw.SetRFAttenuator(-10.0);
         return OrlinNum(hw.GetRFAttenuatorSetting());
       }, "0"},
      {44, "GetAutoAttenuationMode", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetAutoAttenuationMode)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetAutoAttenuationMode()); }, "0"},
      {45, "SetAutoAttenuationMode", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetAutoAttenuationMode)),
       [](cHW& hw, OrlinBench&) {
         hw.SetAutoAttenuationMode(true);
         return SlotFlag(hw.GetAutoAttenuationMode());
       }, "0"},
      {46, "GetSignalPathOptimizationMode", VtableSlot(static_cast<std::int32_t (cHW::*)()>(&cHW::GetSignalPathOptimizationMode)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetSignalPathOptimizationMode()); }, "0"},
      {47, "SetSignalPathOptimizationMode", VtableSlot(static_cast<void (cHW::*)(std::int32_t)>(&cHW::SetSignalPathOptimizationMode)),
       [](cHW& hw, OrlinBench&) {
         hw.SetSignalPathOptimizationMode(1);
         return std::to_string(hw.GetSignalPathOptimizationMode());
       }, "0"},
      {48, "SetTgEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool)>(&cHW::SetTgEnable)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgEnable(true)); }, "9901"},
      {49, "GetTgEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgEnable)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetTgEnable()); }, "0"},
      {50, "GetTgSettings", VtableSlot(static_cast<const TgSettings* (cHW::*)()>(&cHW::GetTgSettings)),
       [](cHW& hw, OrlinBench&) { return std::string(hw.GetTgSettings() == nullptr ? "null" : "record"); }, "null"},
      {51, "SetTgOutputLevelInternal", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgOutputLevelInternal)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgOutputLevelInternal(-10.0)); }, "9901"},
      {52, "SetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgOutputLevel)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgOutputLevel(-10.0)); }, "9901"},
      {53, "GetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgOutputLevel)),
       [](cHW& hw, OrlinBench&) {
         double level = 0.0;
         return SlotStatus(hw.GetTgOutputLevel(&level));
       }, "9901"},
      {54, "SetTgFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgFreq)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgFreq(1e9)); }, "9901"},
      {55, "GetTgFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgFreq)),
       [](cHW& hw, OrlinBench&) {
         double hz = 0.0;
         return SlotStatus(hw.GetTgFreq(&hz));
       }, "9901"},
      {56, "GetTgFreqResolution", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTgFreqResolution)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetTgFreqResolution()); }, "0"},
      {57, "SetTgFreqResolution", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetTgFreqResolution)),
       [](cHW& hw, OrlinBench&) {
         hw.SetTgFreqResolution(500.0);
         return OrlinNum(hw.GetTgFreqResolution());
       }, "0"},
      {58, "CheckTgLockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckTgLockStatus)),
       [](cHW& hw, OrlinBench&) {
         // Starts false and must stay false, unlike slots 9 and 10, which report a lock along with
         // the same 9901.
         bool locked = false;
         const ReturnStatus s = hw.CheckTgLockStatus(&locked, 20000);
         return SlotFlag(locked) + " " + SlotStatus(s);
       }, "0 9901"},
      {59, "GetTgAttenuator", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgAttenuator)),
       [](cHW& hw, OrlinBench&) {
         double db = 0.0;
         return SlotStatus(hw.GetTgAttenuator(&db));
       }, "9901"},
      {60, "SetTgAttenuator", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgAttenuator)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgAttenuator(10.0)); }, "9901"},
      {61, "GetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*)>(&cHW::GetTgBridgeEnable)),
       [](cHW& hw, OrlinBench&) {
         bool on = false;
         return SlotStatus(hw.GetTgBridgeEnable(&on));
       }, "9901"},
      {62, "SetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool)>(&cHW::SetTgBridgeEnable)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgBridgeEnable(true)); }, "9901"},
      {63, "SetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath)>(&cHW::SetTgBridgeSelect)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgBridgeSelect(TgBridgePath_0)); }, "9901"},
      {64, "GetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath*)>(&cHW::GetTgBridgeSelect)),
       [](cHW& hw, OrlinBench&) {
         TgBridgePath path = TgBridgePath_None;
         return SlotStatus(hw.GetTgBridgeSelect(&path));
       }, "9901"},
      {65, "SetTgLevelCorrectionEnable", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetTgLevelCorrectionEnable)),
       [](cHW& hw, OrlinBench&) {
         hw.SetTgLevelCorrectionEnable(true);
         return SlotFlag(hw.GetTgLevelCorrectionEnable());
       }, "0"},
      {66, "GetTgLevelCorrectionEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgLevelCorrectionEnable)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetTgLevelCorrectionEnable()); }, "0"},
      {67, "GetRFControl", VtableSlot(static_cast<RFControlBase* (cHW::*)()>(&cHW::GetRFControl)),
       [](cHW& hw, OrlinBench& b) { return SlotFlag(hw.GetRFControl() == &b.rf); }, "1"},
      {68, "GetHWSettings", VtableSlot(static_cast<const FreqSettings* (cHW::*)()>(&cHW::GetHWSettings)),
       [](cHW& hw, OrlinBench&) {
         // The pointer is fetched before the tune and read after it. It must stay the same address
         // and show the new 2 GHz, so callers may keep it instead of asking again, but a kept
         // pointer is no snapshot of older settings.
         const FreqSettings* live = hw.GetHWSettings();
         hw.SetCenterFreq(2e9, false, -1.0);
         return SlotFlag(live == hw.GetHWSettings()) + " " + OrlinNum(live->CenterFreq);
       }, "1 2000000000"},
      {69, "GetBandIndex", VtableSlot(static_cast<std::int32_t (cHW::*)(double)>(&cHW::GetBandIndex)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetBandIndex(1e9)); }, "2"},
      {70, "GetBandRange", VtableSlot(static_cast<void (cHW::*)(double, double*, double*)>(&cHW::GetBandRange)),
       [](cHW& hw, OrlinBench&) {
         // Start values that no frequency can have; both come back as -1, so the function leaves
         // its outputs alone even for a frequency inside a band.
         double start = -1.0, stop = -1.0;
         hw.GetBandRange(1e9, &start, &stop);
         return OrlinNum(start) + " " + OrlinNum(stop);
       }, "-1 -1"},
      {71, "GetGainSettings", VtableSlot(static_cast<const GainSettings* (cHW::*)()>(&cHW::GetGainSettings)),
       [](cHW& hw, OrlinBench&) {
         const GainSettings* g = hw.GetGainSettings();
         // Three flags without separators: "100" is the attenuator in the path with both
         // amplifiers off. That is the state Initialize wrote, so the tune to 1 GHz has not
         // changed it.
         return SlotFlag(g->RF20dBAttenSetting) + SlotFlag(g->PreampEnable) + SlotFlag(g->MEAmpEnable);
       }, "100"},
      {72, "GetLevelConstants", VtableSlot(static_cast<LevelConstants* (cHW::*)(LevelConstants*)>(&cHW::GetLevelConstants)),
       [](cHW& hw, OrlinBench&) {
         LevelConstants c{};
         const LevelConstants* out = hw.GetLevelConstants(&c);
         // The leading 1 says that the returned pointer is the caller's record; the ten constants
         // follow in index order, beginning with the nominal path gain of -5.3.
         std::string text = SlotFlag(out == &c);
         for (double v : c.Values) text += " " + OrlinNum(v);
         return text;
       }, "1 -5.3 -15 9.7 -14.6 12.4 14.6 0 5.3 -10.7 100000000"},
      {73, "GetHardwareInfo", VtableSlot(static_cast<const HardwareInfo* (cHW::*)()>(&cHW::GetHardwareInfo)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetHardwareInfo()->PcbRevision); }, "3"},
      {74, "Is3GHzBoard", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::Is3GHzBoard)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.Is3GHzBoard()); }, "0"},
      {75, "GetTgInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgInstalled)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetTgInstalled()); }, "0"},
      {76, "GetMFCInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetMFCInstalled)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetMFCInstalled()); }, "0"},
      {77, "IsMFC18GHzModule", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::IsMFC18GHzModule)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.IsMFC18GHzModule()); }, "0"},
      {78, "GetGNSSInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetGNSSInstalled)),
       [](cHW& hw, OrlinBench&) { return SlotFlag(hw.GetGNSSInstalled()); }, "0"},
      {79, "GetPathDelay", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelay)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetPathDelay(nullptr)); }, "5.708e-07"},
      {80, "GetPathDelayWithOffset", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelayWithOffset)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetPathDelayWithOffset(nullptr)); }, "7.024964286e-07"},
      {81, "GetPathDelayCorrected", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelayCorrected)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetPathDelayCorrected(nullptr)); }, "8.007107143e-07"},
      {82, "GetTriggerPathDelay", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetTriggerPathDelay)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.GetTriggerPathDelay(nullptr)); }, "6.107107143e-07"},
      {83, "SelectSpurFixBandPlan", VtableSlot(static_cast<void (cHW::*)()>(&cHW::SelectSpurFixBandPlan)),
       [](cHW& hw, OrlinBench&) {
         hw.SelectSpurFixBandPlan();
         return std::to_string(BandRows(hw).size());
       }, "16"},
      {84, "SelectDefaultBandPlan", VtableSlot(static_cast<void (cHW::*)()>(&cHW::SelectDefaultBandPlan)),
       [](cHW& hw, OrlinBench&) {
         // Leaves the default plan first. Revision 3 already starts with 13 rows, so without this
         // call the expected 13 would appear even if slot 84 did nothing.
         hw.SelectSpurFixBandPlan();
         hw.SelectDefaultBandPlan();
         return std::to_string(BandRows(hw).size());
       }, "13"},
      {85, "GetVNAFreqBandRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(DSPL::MatReal64&, DSPL::VecReal64&)>(&cHW::GetVNAFreqBandRange)),
       [](cHW& hw, OrlinBench&) {
         DSPL::MatReal64 edges;
         DSPL::VecReal64 freqs;
         return SlotStatus(hw.GetVNAFreqBandRange(edges, freqs));
       }, "9901"},
      {86, "ValidateVNAFreqBandRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(DSPL::MatReal64&)>(&cHW::ValidateVNAFreqBandRange)),
       [](cHW& hw, OrlinBench&) {
         DSPL::MatReal64 bands;
         return SlotStatus(hw.ValidateVNAFreqBandRange(bands));
       }, "9901"},
      {87, "GetVNABandIndex", VtableSlot(static_cast<std::int32_t (cHW::*)(double)>(&cHW::GetVNABandIndex)),
       [](cHW& hw, OrlinBench&) { return std::to_string(hw.GetVNABandIndex(1e9)); }, "-1"},
      {88, "SetForceSettingsUpdate", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetForceSettingsUpdate)),
       [](cHW& hw, OrlinBench& b) {
         hw.SetForceSettingsUpdate(true);
         // Read back through the concrete model, which offers ForceSettingsUpdate for the flag
         // that the interface call set.
         return SlotFlag(b.hw->ForceSettingsUpdate());
       }, "1"},
      {89, "SetTgSweepPoint", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, TgBridgePath)>(&cHW::SetTgSweepPoint)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgSweepPoint(1e9, TgBridgePath_None)); }, "9901"},
      {90, "SetTgBridgeSequence", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath)>(&cHW::SetTgBridgeSequence)),
       [](cHW& hw, OrlinBench&) { return SlotStatus(hw.SetTgBridgeSequence(TgBridgePath_0)); }, "9901"},
      {91, "GetTgLevelLimits", VtableSlot(static_cast<ReturnStatus (cHW::*)(std::int32_t, TgLevelLimits*)>(&cHW::GetTgLevelLimits)),
       [](cHW& hw, OrlinBench&) {
         TgLevelLimits limits{};
         return SlotStatus(hw.GetTgLevelLimits(0, &limits));
       }, "9901"},
      {92, "GetVNAIFBandwidth", VtableSlot(static_cast<bool (cHW::*)(double, double*)>(&cHW::GetVNAIFBandwidth)),
       [](cHW& hw, OrlinBench&) {
         // A marker value: the function answers false and leaves the -5 in place, so a caller has
         // to check the result before using the bandwidth.
         double ifbw = -5.0;
         const bool ok = hw.GetVNAIFBandwidth(1e3, &ifbw);
         return SlotFlag(ok) + " " + OrlinNum(ifbw);
       }, "0 -5"},
      {93, "GetVNAFreqList", VtableSlot(static_cast<ReturnStatus (cHW::*)(std::int32_t, double*, DSPL::VecReal64&)>(&cHW::GetVNAFreqList)),
       [](cHW& hw, OrlinBench&) {
         double f = 1e9;
         DSPL::VecReal64 out;
         return SlotStatus(hw.GetVNAFreqList(1, &f, out));
       }, "9901"},
      {94, "GetVNABandEdgesInRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, double, DSPL::VecReal64&)>(&cHW::GetVNABandEdgesInRange)),
       [](cHW& hw, OrlinBench&) {
         DSPL::VecReal64 edges;
         return SlotStatus(hw.GetVNABandEdgesInRange(1e9, 2e9, edges));
       }, "9901"},
      {95, "RoundToTgFreqResolution", VtableSlot(static_cast<double (cHW::*)(double)>(&cHW::RoundToTgFreqResolution)),
       [](cHW& hw, OrlinBench&) { return OrlinNum(hw.RoundToTgFreqResolution(1e9)); }, "-1"},
  };
  std::vector<SlotCase> order;
  for (const SlotAnswer& a : answers) order.push_back({a.slot, a.name, a.actual});
  // The slot order is checked before any answer, because a call through the interface means little
  // if the functions are not in the expected places.
  ExpectSlots(order, cHW::kSlotCount);
  for (const SlotAnswer& a : answers) {
    // A fresh model per slot, since many answers change it: slot 24, for instance, leaves two zero
    // rows as the band table and slot 26 another path mode. Sharing one bench would make the
    // results depend on the order of the list.
    OrlinBench bench(3);
    bench.Initialized();
    ASSERT_EQ(bench.Tune(1e9), 0);
    cHW& hw = *bench.hw;
    EXPECT_EQ(a.answer(hw, bench), a.expected) << "slot " << a.slot << " " << a.name;
  }
}

// ------------------------------------------------------------ golden text

TEST(cHWOrlinGolden, TheLimitsAndThePathDelaysOfEachPath) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  InstrumentLimits l{};
  hw.GetInstrumentLimits(&l);
  std::string text;
  // One "label value" line per call; the golden file has to match this form to the character,
  // including the leading blank of the delay labels and the final newline.
  const auto line = [&text](const char* label, double value) { text += std::string(label) + " " + OrlinNum(value) + "\n"; };
  line("MaxIQBandwidth", l.MaxIQBandwidth);
  line("MinIQBandwidth", l.MinIQBandwidth);
  line("MaxCenterFreq", l.MaxCenterFreq);
  line("MinCenterFreq", l.MinCenterFreq);
  line("ADCSampleRate", l.ADCSampleRate);
  line("PresetCenterFreq", l.PresetCenterFreq);
  line("PresetIQBandwidth", l.PresetIQBandwidth);
  line("PresetRefLevel", l.PresetRefLevel);
  line("PresetIQRecordLength", l.PresetIQRecordLength);
  line("PresetValue15", l.PresetValue15);
  struct Path {
    const char* name;
    bool lf;
    std::int32_t firstIF;
  };
  for (const Path& p : {Path{"LF", true, 1}, Path{"IF1low", false, 0}, Path{"IF1high", false, 1}}) {
    // A fresh zeroed record for each path, with just the LF flag and the first-IF selection filled
    // in. Differences between the three blocks of the golden text therefore come from these two
    // fields.
    FreqSettings fs{};
    fs.LFPath = p.lf;
    fs.Reserved = p.firstIF;
    text += std::string(p.name) + "\n";
    line(" GetPathDelay", hw.GetPathDelay(&fs));
    // With slot 79's 570.8 ns as an example, the corrected delay adds 25.75 samples at 112 MHz and
    // gives 800.7107143 ns. The delay with offset is 11 samples less, 702.4964286 ns, and the
    // trigger delay is 190 ns less than the corrected one, 610.7107143 ns.
    line(" GetPathDelayWithOffset", hw.GetPathDelayWithOffset(&fs));
    line(" GetPathDelayCorrected", hw.GetPathDelayCorrected(&fs));
    line(" GetTriggerPathDelay", hw.GetTriggerPathDelay(&fs));
  }
  EXPECT_EQ(text, OrlinFileText(OrlinGoldenPath("LimitsAndPathDelays.txt")));
}

class OrlinSettingsDump : public ::testing::Test {
 protected:
  void SetUp() override {
    path = vyx::os::engineeringFilePath(cHWOrlin::kSettingsDumpFile);
    // Must precede the removal below, which works on this path. A fatal failure in SetUp also
    // keeps googletest from running the test body with an empty path.
    ASSERT_FALSE(path.empty());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Clears what an earlier run may have left, since the first test checks that no dump exists.
    // remove_all is used because the second test puts a folder at this path, and the error_code
    // form keeps an already missing file from throwing.
    std::filesystem::remove_all(path, ec);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // Set in SetUp from the name the model itself uses for its dump, so the tests look where the
  // model writes.
  std::string path;
};

TEST_F(OrlinSettingsDump, TheSwitchOfTheConfigurationFileWritesTheLiveRecordsAfterATune) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(1e9), 0);
  // The tune before this line ran without the switch, so a file found here would have been written
  // unasked.
  EXPECT_FALSE(std::filesystem::exists(path)) << "no dump without the switch";
  // The gain plan fills this record; here the test does, to show each field's place.
  auto& g = *const_cast<VYX_API::GainSettings*>(hw.GetGainSettings());
  // The four numbers all differ, so two fields swapped in the dump show up against the golden
  // text. They must survive the next tune, which writes the dump.
  g.RefLevel = -12.5;
  g.PreampEnable = true;
  g.MEAmpEnable = true;
  g.RF1dBAttenSetting = 7.5;
  g.IFVGASetting = -3.0;
  g.Reserved2 = 21.0;
  bench.config.settings.DumpSettings = true;
  // Tunes to the same 1 GHz as before: the dump does not depend on a change of frequency.
  ASSERT_EQ(bench.Tune(1e9), 0);
  EXPECT_EQ(OrlinFileText(path), OrlinFileText(OrlinGoldenPath("SettingsDump.txt")));
}

TEST_F(OrlinSettingsDump, AFileThatCannotBeOpenedIsPassedOver) {
  // Opening a directory for writing as a file fails, which produces the error without touching
  // permissions.
  std::filesystem::create_directories(path);  // a folder where the file would be
  OrlinBench bench(3);
  bench.Initialized();
  bench.config.settings.DumpSettings = true;
  // The dump is a diagnostic extra, so its failure must not reach the caller: the tune still
  // succeeds, the live record holds the new frequency and the folder is left in place.
  EXPECT_EQ(bench.Tune(1e9), 0);
  EXPECT_EQ(bench.hw->GetHWSettings()->CenterFreq, 1e9);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// ------------------------------------------------------------ the configuration file

TEST(cHWOrlinConfigFile, EveryTuneReloadsTheFileAndItsFilterBandEntryReplacesTheRows) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  // Sets the value but not yet its flag, so the first tune must ignore it and keep filter band 2
  // from the table.
  bench.config.settings.FilterBand = 5;
  ASSERT_EQ(bench.Tune(1e9), 0);
  // Exactly 1 after the first tune, so Initialize has not counted as a reload.
  EXPECT_EQ(bench.config.reloads, 1);
  EXPECT_EQ(hw.GetHWSettings()->FilterBand, 2) << "an entry without its flag is absent";
  bench.config.settings.FilterBandSet = true;
  // Drops the calls recorded so far, so the list compared below holds just those of the second
  // tune.
  bench.Forget();
  ASSERT_EQ(bench.Tune(1e9), 0);
  EXPECT_EQ(bench.config.reloads, 2);
  EXPECT_EQ(hw.GetHWSettings()->FilterBand, 5);
  // The entry replaces the filter band and nothing else of the row: LO1 is still 1 GHz + the 2.44
  // GHz high first IF = 3.44 GHz. Nothing is written for the parts of the path that stayed as they
  // were.
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"SetFreqBandSelect 5", "LO1.SetLOFreq 3440000000"}));
  FreqSettings fs{};
  // A lookup applies the entry as well: 5 GHz would be band 6 by the table. It uses the settings
  // as last read, so an edited file takes effect at the next tune and not at a lookup.
  ASSERT_EQ(hw.GetCenterFreqSettings(5e9, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 5);
  EXPECT_EQ(bench.config.reloads, 2) << "only a tune asks the file to read itself again";
  // Null detaches the file, and the lookup falls back to the table row at once, without another
  // tune.
  hw.SetConfigFile(nullptr);
  ASSERT_EQ(hw.GetCenterFreqSettings(5e9, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 6) << "without a file every entry is absent";
}

}  // namespace
