// The Bexel/Cazmir hardware model on the recording RF control: construction
// values, the three built-in band plans and their look-ups at every edge, the
// model maximum and the instrument limits, Initialize (qualification LO1
// clock plan, the golden initial-state transaction, the band plan chosen by
// the module), the calibration overrides from a stand-in container and the
// hand-over of the calibration constants to the synthesizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/hw/BandPlansBexel.h"
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/HWBexelBench.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::BandRecord;
using VYX_API::FreqSettings;
using VYX_API::HardwareInfo;
using VYX_API::InstrumentLimits;
using VYX_API::test::FakeDataManager;
using VYXBexel_API::BandPlan;
using VYXBexel_API::BandPlanRows;
using VYXBexel_API::cHWBexel;
using VYXBexel_API::test::Append;
using VYXBexel_API::test::Bench;
using VYX_API::test::FakeConfigFile;
using VYXBexel_API::test::JournalRFControl;
using VYXBexel_API::test::OptionScope;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;


// Copies the rows out of the live table, so a result taken before SetBandTable or Initialize keeps
// its contents when the model's own table changes. A count of 0 gives an empty vector.
std::vector<BandRecord> Table(cHWBexel& hw) {
  std::int32_t count = 0;
  BandRecord* rows = nullptr;
  hw.GetBandTable(&count, &rows);
  return std::vector<BandRecord>(rows, rows + count);
}

// ------------------------------------------------------------ construction

TEST(cHWBexel, ConstructionInstallsTheDefaultPlanAndTheSeriesValuesWithoutHardwareAccess) {
  // Uses Construct rather than Make, so what is checked here is what the constructor alone leaves
  // behind. The empty journal proves that no control call was recorded up to that point.
  Bench bench;
  // With no LO1 object present, a constructor that reached for the synthesizer would have nothing
  // to work on. The line has to come before Construct to have that effect.
  bench.rf.lo1 = nullptr;
  cHWBexel& hw = bench.Construct();
  JournalRFControl& rf = bench.rf;
  EXPECT_TRUE(rf.Journal().empty());
  EXPECT_EQ(Table(hw).size(), 21u);
  EXPECT_EQ(hw.GetRFControl(), &rf);
  EXPECT_EQ(hw.GetSignalPathMode(), 0);
  EXPECT_EQ(hw.GetTuningConstant(), 1e6);
  EXPECT_EQ(hw.GetLFPathCrossoverFreq(), 22 * kMHz);
  EXPECT_TRUE(hw.GetGNSSInstalled());
  const HardwareInfo& info = *hw.GetHardwareInfo();
  EXPECT_EQ(info.PcbRevision, 0);
  EXPECT_FALSE(info.Is3GHzBoard);
  EXPECT_EQ(info.MaxCenterFreq, 3 * kGHz);
  EXPECT_EQ(info.MinCenterFreq, 9e3);
  EXPECT_EQ(info.HighFirstIF, 4.62 * kGHz);
  EXPECT_EQ(info.LowFirstIF, 1.26 * kGHz);
  EXPECT_EQ(info.DigitalIF, 28 * kMHz);
  // The order of the literals is the index order of GainPlanLimits. The loop below runs to
  // kGainPlanLimitCount, so this list must grow with that constant or the loop reads past its end.
  const double limits[] = {-51, 0, -10, -31, 0, -31, 0, -11, 20, 0, 0, -11, 34};
  for (int i = 0; i < VYX_API::kGainPlanLimitCount; ++i) EXPECT_EQ(info.GainPlanLimits[i], limits[i]) << i;
  EXPECT_EQ(info.MaxRefOscDacCode, 1023);
  EXPECT_EQ(info.DefaultRefOscDacCode, 512);
  const VYX_API::TgSettings* tg = hw.GetTgSettings();
  ASSERT_NE(tg, nullptr) << "the live record";
  EXPECT_FALSE(tg->Enabled);
  EXPECT_EQ(tg->BridgePath, VYX_API::TgBridgePath_None);
  EXPECT_EQ(tg->PfdFreq, 56 * kMHz);
  EXPECT_EQ(hw.GetTgFreqResolution(), 500.0);
  EXPECT_TRUE(hw.VnaBands().empty()) << "the VNA band table waits for the calibration constants";
  VYX_API::LevelConstants constants{};
  EXPECT_EQ(hw.GetLevelConstants(&constants), &constants);
  EXPECT_EQ(constants.Values[2], 9.7);
  EXPECT_EQ(constants.Values[9], 1e8);
  // Both working tables are reached without an instance, so they are shared by all models in the
  // process and can be altered by the calibration tests. The comparison demands that the defaults
  // are in place after construction. The clock map is compared by size, the DAC table by content.
  EXPECT_EQ(VYXBexel_API::WorkingMfcLo1VgaDacTable(), VYXBexel_API::DefaultMfcLo1VgaDacTable());
  EXPECT_EQ(cHWBexel::WorkingRefClockMap().size(), VYXBexel_API::BuiltInRefClockMap().size());
}

// The container is sorted by its key, so begin and rbegin give the lowest and highest frequency.
// Look-up by exact double works because keys such as 9200.5 have an exact binary form; a missing
// key would make at() throw and fail the test.
TEST(cHWBexel, TheDefaultMfcDacTableHoldsItsSixtyOneEntries) {
  const auto& table = VYXBexel_API::DefaultMfcLo1VgaDacTable();
  EXPECT_EQ(table.size(), 61u);
  EXPECT_EQ(table.begin()->first, 6060.5);
  EXPECT_EQ(table.at(9200.5), 1010);
  EXPECT_EQ(table.at(10400), 500);
  EXPECT_EQ(table.at(10500), 0);
  EXPECT_EQ(table.rbegin()->first, 11310);
}

// ------------------------------------------------------------ band plans

struct PlanShape {
  BandPlan plan;
  // Counts the 8 low rows shared by the plans plus the high ones, so highBands needs rows - 8
  // entries: 21 - 8 = 13 for Default, 23 - 8 = 15 for Mfc32RevA and 15 - 8 = 7 for Mfc18GHz.
  std::size_t rows;
  std::vector<int> highBands;  // FilterBand of the rows above 7.5 GHz
  // Counted from the first high row, not from row 0. Default has 7, which is table row 15 with
  // filter band 16; Mfc32RevA has 9, which is row 17 with band 31; Mfc18GHz has 7 high rows, so 7
  // means that all of them are swapped.
  std::size_t firstUnswapped;  // first high row with SwapIQ 0 (rows - 8 when none)
  double topMHz;
};

// Walks each plan once: the low rows are compared with the Default plan, the high rows with the
// shape record. The literal checks after the loop anchor the Default low rows themselves, because
// in the loop that plan is compared with its own rows.
TEST(cHWBexelBandPlans, EveryPlanHasItsRowsInOrderWithTheCommonLowRows) {
  const PlanShape shapes[] = {
      {BandPlan::Default, 21, {10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 7, 31800},
      {BandPlan::Mfc32RevA, 23, {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}, 9, 31800},
      {BandPlan::Mfc18GHz, 15, {39, 40, 41, 42, 43, 44, 45}, 7, 18000},
  };
  const auto& base = BandPlanRows(BandPlan::Default);
  for (const PlanShape& shape : shapes) {
    const auto rows = BandPlanRows(shape.plan);
    ASSERT_EQ(rows.size(), shape.rows);
    EXPECT_EQ(rows.back().StopFreq, shape.topMHz * kMHz);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const BandRecord& r = rows[i];
      EXPECT_TRUE(r.LO1HighSide);
      EXPECT_EQ(r.Reserved, 0);
      // Each row must start exactly where the one before it stops. A gap would leave frequencies
      // without a band, and an overlap would make the row depend on the search order.
      if (i > 0) {
        EXPECT_EQ(r.StartFreq, rows[i - 1].StopFreq) << i;
      }
      // memcmp covers the whole record, so a field added to BandRecord is compared here without a
      // change to the test. The continue keeps the low rows away from highBands, where i - 8 would
      // wrap around.
      if (i < 8) {
        EXPECT_EQ(0, std::memcmp(&r, &base[i], sizeof r)) << "row " << i;
        continue;
      }
      const std::size_t h = i - 8;
      EXPECT_FALSE(r.LFPath);
      EXPECT_EQ(r.FilterBand, shape.highBands[h]) << i;
      EXPECT_EQ(r.SecondLOSetting, 1);
      EXPECT_EQ(r.RFPathSelected, 0);
      // Only the first high row, row 8, keeps LO1 output 0; the rows above it use output 1. In the
      // look-up cases below this is the difference between 8 GHz with the full LO1 frequency and 9
      // GHz with half of it.
      EXPECT_EQ(r.Lo1RfOuputSelected, h == 0 ? 0 : 1) << i;
      EXPECT_EQ(r.SwapIQ, h < shape.firstUnswapped) << i;
    }
  }
  // Row 0 is the LF band and ends at 22 MHz, the same value the model reports as its LF path
  // crossover. Row 3 is checked as a row on the low first IF: RFPathSelected 1 with
  // SecondLOSetting 0.
  const BandRecord& lf = base[0];
  EXPECT_TRUE(lf.LFPath);
  EXPECT_EQ(lf.StopFreq, 22 * kMHz);
  EXPECT_FALSE(lf.SwapIQ);
  EXPECT_EQ(base[3].FilterBand, 1);
  EXPECT_EQ(base[3].SecondLOSetting, 0);
  EXPECT_EQ(base[3].RFPathSelected, 1);
  EXPECT_EQ(base[5].Lo1RfOuputSelected, 1);
  EXPECT_EQ(base[4].Lo1RfOuputSelected, 0);
}

// One look-up with its inputs (plan, signal path mode, centre) and the settings expected back. The
// first IF has no field of its own, because the test derives it from rfPath.
struct Lookup {
  const char* what;
  BandPlan plan;
  std::int32_t signalPathMode;
  double cf;
  bool lf;
  int band;
  int secondLO;
  int rfPath;
  bool swapIQ;
  // The expected LO1 frequency in Hz, worked out by hand from the centre and the first IF, so that
  // the test does not repeat the model's formula.
  double lo1;
};

TEST(cHWBexelBandPlans, CenterFrequencySettingsAtTheEdgesAndOnEachPlan) {
  // LO1 is the centre plus the first IF: 7.5 + 1.26 = 8.76 GHz, 8 + 4.62 = 12.62 GHz. On the high
  // rows with LO1 output 1 the sum is halved: (9 + 4.62) / 2 = 6.81 GHz and (18 + 4.62) / 2 =
  // 11.31 GHz. The unswapped high row subtracts the IF instead: (25 - 4.62) / 2 = 10.19 GHz.
  const Lookup cases[] = {
      {"22 MHz is the LF band", BandPlan::Default, 3, 22 * kMHz, true, 0, 1, 0, false, 22e6 + 4.62e9},
      {"22 MHz + 1 Hz is row 1", BandPlan::Default, 3, 22 * kMHz + 1, false, 0, 1, 0, true, 22e6 + 1 + 4.62e9},
      {"0 Hz is the first row", BandPlan::Default, 3, 0.0, true, 0, 1, 0, false, 4.62e9},
      {"7.5 GHz is row 7", BandPlan::Default, 3, 7.5 * kGHz, false, 4, 0, 1, true, 8.76e9},
      {"5 GHz takes the low first IF", BandPlan::Default, 3, 5 * kGHz, false, 2, 0, 1, true, 6.26e9},
      {"25 GHz, row 17, not swapped", BandPlan::Default, 3, 25 * kGHz, false, 18, 1, 0, false, 10.19e9},
      {"8 GHz on the 23-row plan: band 22 not halved", BandPlan::Mfc32RevA, 3, 8 * kGHz, false, 22, 1, 0, true,
       12.62e9},
      {"9 GHz on the 23-row plan: band 23 halved", BandPlan::Mfc32RevA, 3, 9 * kGHz, false, 23, 1, 0, true, 6.81e9},
      {"18 GHz, the top of the 15-row plan", BandPlan::Mfc18GHz, 3, 18 * kGHz, false, 45, 1, 0, true, 11.31e9},
      {"mode 1 forces the LF path at 1 GHz", BandPlan::Default, 1, 1 * kGHz, true, 0, 1, 0, false, 5.62e9},
      {"mode 2 forces the RF path at 10 MHz", BandPlan::Default, 2, 10 * kMHz, false, 0, 1, 0, true, 4.63e9},
      {"mode 2 leaves an RF band alone", BandPlan::Default, 2, 1 * kGHz, false, 0, 1, 0, true, 5.62e9},
  };
  Bench bench;
  cHWBexel& hw = bench.Make();
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = BandPlanRows(c.plan);
    // One model serves all the cases, and both the table and the mode persist in it. Each case
    // therefore sets both, or it would inherit them from the case before.
    hw.SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
    hw.SetSignalPathMode(c.signalPathMode);
    FreqSettings fs{};
    ASSERT_EQ(hw.GetCenterFreqSettings(c.cf, &fs), 0);
    EXPECT_EQ(fs.CenterFreq, c.cf);
    EXPECT_EQ(fs.LFPath, c.lf);
    EXPECT_EQ(fs.FilterBand, c.band);
    EXPECT_EQ(fs.SecondLOSetting, c.secondLO);
    EXPECT_EQ(fs.RFPathSelected, c.rfPath);
    EXPECT_EQ(fs.SwapIQ, c.swapIQ);
    EXPECT_TRUE(fs.LO1HighSide);
    // A selected RF path goes with the low first IF of 1.26 GHz, an unselected one with 4.62 GHz.
    // The LF path also uses 4.62 GHz, as the 0 Hz case shows.
    EXPECT_EQ(fs.IF1Freq, c.rfPath != 0 ? 1.26e9 : 4.62e9);
    // The tolerance of 1 mHz absorbs rounding in the sums and halvings; the remaining fields are
    // copied or chosen and are compared exactly.
    EXPECT_NEAR(fs.LO1Freq, c.lo1, 1e-3);
  }
  EXPECT_TRUE(bench.rf.Journal().empty()) << "a look-up touches no hardware";
}

// Two different refusals: 302 when the table has no row for the frequency and 3004 when there is
// no table at all. The highest stop edge, 31.8 GHz, still belongs to the table, and 1 Hz more does
// not.
TEST(cHWBexelBandPlans, LookupsOutsideTheTableOrWithoutOne) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  FreqSettings fs{};
  // A marker that none of the three plans uses as a filter band, so a write during a refused
  // look-up would show.
  fs.FilterBand = 77;
  EXPECT_EQ(hw.GetCenterFreqSettings(-1.0, &fs), 302);
  EXPECT_EQ(hw.GetCenterFreqSettings(31.8 * kGHz + 1, &fs), 302);
  EXPECT_EQ(fs.FilterBand, 77) << "nothing written on a refusal";
  EXPECT_EQ(hw.GetCenterFreqSettings(31.8 * kGHz, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 21);

  hw.SetBandTable(nullptr, 0);
  EXPECT_EQ(hw.GetCenterFreqSettings(1 * kGHz, &fs), 3004);
  EXPECT_EQ(hw.GetBandIndex(1 * kGHz), -1);
  // The starting values are impossible band edges. GetBandRange must leave both outputs as they
  // are when it finds no row, so a caller has to preset them or check GetBandIndex for -1 first.
  double start = -5, stop = -6;
  hw.GetBandRange(1 * kGHz, &start, &stop);
  EXPECT_EQ(start, -5);
  EXPECT_EQ(stop, -6);
}

// Rows are open at the start and closed at the stop: 22 MHz is row 0 and 22 MHz + 1 Hz is row 1.
// GetBandIndex, GetBandRange and GetCenterFreqSettings have to agree on this, otherwise a tune
// could use one row and report the range of its neighbour.
TEST(cHWBexelBandPlans, BandIndexAndRangeAtEveryEdgeOfTheThreePlans) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  for (BandPlan plan : {BandPlan::Default, BandPlan::Mfc32RevA, BandPlan::Mfc18GHz}) {
    const auto rows = BandPlanRows(plan);
    hw.SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows.size()); ++i) {
      SCOPED_TRACE("plan " + std::to_string(static_cast<int>(plan)) + " row " + std::to_string(i));
      const BandRecord& r = rows[i];
      // The stop edge belongs to the row, the start edge to the row below (row 0 keeps its own).
      EXPECT_EQ(hw.GetBandIndex(r.StopFreq), i);
      EXPECT_EQ(hw.GetBandIndex(r.StartFreq), i == 0 ? 0 : i - 1);
      // One hertz above the start edge is the first whole frequency inside the row. It must give
      // the row itself, for row 0 as well.
      EXPECT_EQ(hw.GetBandIndex(r.StartFreq + 1.0), i);
      double start = 0, stop = 0;
      hw.GetBandRange(r.StopFreq, &start, &stop);
      EXPECT_EQ(start, r.StartFreq);
      EXPECT_EQ(stop, r.StopFreq);
      FreqSettings fs{};
      ASSERT_EQ(hw.GetCenterFreqSettings(r.StopFreq, &fs), 0);
      EXPECT_EQ(fs.FilterBand, r.FilterBand) << "the tuning look-up agrees at the stop edge";
    }
    const double beyond = rows.back().StopFreq + 1.0;
    EXPECT_EQ(hw.GetBandIndex(beyond), -1);
    double start = 1, stop = 2;
    hw.GetBandRange(beyond, &start, &stop);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(stop, 2);
  }
}

TEST(cHWBexelBandPlans, SetBandTableKeepsACopyAndGetBandTableHandsOutTheLiveOne) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  // The two iterators come from two separate calls, so BandPlanRows must hand out the same storage
  // each time; a container returned by value would make this range invalid. The vector is a
  // private copy that the test may alter.
  std::vector<BandRecord> rows(BandPlanRows(BandPlan::Mfc18GHz).begin(), BandPlanRows(BandPlan::Mfc18GHz).end());
  hw.SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
  // Changes the caller's rows after the hand-over. The model must still hold band 45, the last of
  // the bands 39 to 45 in this plan.
  rows[14].FilterBand = 99;
  std::int32_t count = 0;
  BandRecord* live = nullptr;
  hw.GetBandTable(&count, &live);
  ASSERT_EQ(count, 15);
  EXPECT_EQ(live[14].FilterBand, 45);
  // Writes through the pointer from GetBandTable. The next look-up at 17 GHz, in the top row, must
  // return 44, which shows that tuning reads this very table and not a second copy.
  live[14].FilterBand = 44;
  FreqSettings fs{};
  ASSERT_EQ(hw.GetCenterFreqSettings(17 * kGHz, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 44);
}

// The high bands are filter band numbers 10 to 45, both ends included. This matches the plans,
// whose rows above 7.5 GHz start at band 10 and end at 45; the argument is a filter band, not a
// row index.
TEST(cHWBexel, HighBandIndexAndAccessors) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  EXPECT_FALSE(hw.IsHighBandIndex(9));
  EXPECT_TRUE(hw.IsHighBandIndex(10));
  EXPECT_TRUE(hw.IsHighBandIndex(45));
  EXPECT_FALSE(hw.IsHighBandIndex(46));
  EXPECT_TRUE(hw.IsRFPathDeselected()) << "RFPathSelected 0 after construction";
  hw.SetSignalPathMode(2);
  EXPECT_EQ(hw.GetSignalPathMode(), 2);
  // Starts from a value the model would not report, so reading 0.0 afterwards proves that the
  // getter wrote its output.
  double cf = -1;
  EXPECT_EQ(hw.GetCenterFreq(&cf), 0);
  EXPECT_EQ(cf, 0.0);
  EXPECT_EQ(hw.GetTunedCenterFreq(&cf), 0);
  EXPECT_EQ(hw.GetHWSettings()->CenterFreq, 0.0);
}

// ------------------------------------------------------------ limits

struct ModelCase {
  const char* name;
  // When clear, this flag caps the model at 3 GHz before the name is looked at. The two VYXB03A
  // cases show it: 7.5 GHz with the flag set, 3 GHz without.
  bool is3GHzBoardFlag;
  bool mfc;
  // Matters only for names that have no maximum of their own: VYXB05A drops to 13.6 GHz with this
  // module, while VYXB04A keeps 18 GHz and VYXB00P keeps 26.5 GHz.
  bool mfc18;
  double maxGHz;
};

// The cases fix the order of the rules: the board flag first, then the names with their own
// maximum, then the 18 GHz module, and 26.5 GHz for whatever is left. VYXC01B stays at 3 GHz with
// a module fitted because its name is matched before the module counts.
TEST(cHWBexelLimits, ModelMaximumByNameAndHardware) {
  const ModelCase cases[] = {
      {"VYXB01A", true, false, false, 3.0},    // the 3 GHz model name
      {"VYXC01B", true, true, false, 3.0},
      {"VYXB03A", true, false, false, 7.5},
      {"VYXB03A", false, false, false, 3.0},   // board flag clear: 3 GHz whatever the name
      {"VYXB00P", true, true, false, 26.5},
      {"VYXB00P", true, true, true, 26.5},     // before the 18 GHz rule
      {"VYXB00PX", true, true, true, 13.6},    // the whole name must match
      {"VYXB04A", true, true, true, 18.0},
      {"VYXC04B", true, true, true, 18.0},
      {"VYXB05A", true, true, true, 13.6},
      {"VYXC06A", true, true, false, 31.8},
      {"VYXB07A", true, true, false, 26.5},
      {"", true, true, false, 26.5},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.mfc18 ? " 18 GHz module" : c.mfc ? " 32 GHz module" : ""));
    Bench bench;
    // The name and the hardware flags have to be set before Make, because bench.limits is already
    // filled when Make returns.
    bench.manager.nomenclature = c.name;
    bench.rf.is3GHzBoard = c.is3GHzBoardFlag;
    bench.rf.mfcPresent = c.mfc;
    bench.rf.mfc18GHzModule = c.mfc18;
    bench.Make();
    // The same maximum must reach three places: the centre limit, the VNA limit and the hardware
    // information. Code that changes the model rule must keep them equal.
    EXPECT_DOUBLE_EQ(bench.limits.MaxCenterFreq, c.maxGHz * kGHz);
    EXPECT_DOUBLE_EQ(bench.limits.MaxVNAFreq, c.maxGHz * kGHz);
    EXPECT_DOUBLE_EQ(bench.hw->GetHardwareInfo()->MaxCenterFreq, c.maxGHz * kGHz);
  }
}

// The hardware fields get values that differ from those of a freshly constructed model, such as
// revision 9 instead of 0, so a field that is not taken over from the control shows up as a
// mismatch.
TEST(cHWBexelLimits, TheWholeLimitsRecordAndTheHardwareInfo) {
  Bench bench;
  bench.rf.pcbRevision = 9;
  bench.rf.tgPresent = true;
  bench.rf.mfcPresent = true;
  bench.rf.mfc18GHzModule = true;
  bench.rf.loArchitecture = 2;
  bench.manager.nomenclature = "VYXB04A";
  cHWBexel& hw = bench.Make();
  const InstrumentLimits& l = bench.limits;
  EXPECT_EQ(l.MaxIQBandwidth, 40e6);
  EXPECT_EQ(l.MinIQBandwidth, 100.0);
  EXPECT_EQ(l.MaxCenterFreq, 18 * kGHz);
  EXPECT_EQ(l.MinCenterFreq, 9e3);
  EXPECT_EQ(l.ADCSampleRate, 112e6);
  EXPECT_EQ(l.PresetCenterFreq, 1.5e9);
  EXPECT_EQ(l.PresetIQBandwidth, 40e6);
  EXPECT_EQ(l.PresetRefLevel, 0.0);
  EXPECT_EQ(l.PresetIQRecordLength, 1024);
  EXPECT_EQ(l.PresetValue15, 15.0);
  EXPECT_EQ(l.MinVNAFreq, 10e6);
  EXPECT_EQ(l.MaxVNAFreq, 18 * kGHz);
  const HardwareInfo& info = *hw.GetHardwareInfo();
  EXPECT_EQ(info.PcbRevision, 9);
  EXPECT_TRUE(info.Is3GHzBoard);
  EXPECT_TRUE(info.TgPresent);
  EXPECT_TRUE(info.MfcPresent);
  EXPECT_TRUE(info.Mfc18GHzModule);
  EXPECT_EQ(info.LOArchitecture, 2);
  EXPECT_TRUE(hw.Is3GHzBoard());
  EXPECT_TRUE(hw.GetTgInstalled());
  EXPECT_TRUE(hw.GetMFCInstalled());
  EXPECT_TRUE(hw.IsMFC18GHzModule());
}

TEST(cHWBexelLimits, MinimalConnectLeavesTheHardwareInfoZeroAndTheCallersMaximum) {
  // Declared before the bench, so the option is set before the model is built and, by the reverse
  // order of destruction, the scope ends after the bench is gone.
  OptionScope options(VYX_API::OPT_MINIMAL_CONNECT);
  Bench bench;
  bench.rf.pcbRevision = 9;
  bench.rf.tgPresent = true;
  bench.rf.mfcPresent = true;
  bench.rf.loArchitecture = 1;
  cHWBexel& hw = bench.Construct();
  InstrumentLimits limits{};
  // The maximum is an input here. 6.2 GHz is not the maximum of any model in the table above, so
  // finding it again, also as the VNA maximum, proves that the caller's value was kept and no
  // model rule was applied.
  limits.MaxCenterFreq = 6.2 * kGHz;
  hw.GetInstrumentLimits(&limits);
  EXPECT_EQ(limits.MaxCenterFreq, 6.2 * kGHz);
  EXPECT_EQ(limits.MaxVNAFreq, 6.2 * kGHz);
  EXPECT_EQ(limits.MinCenterFreq, 9e3);
  const HardwareInfo& info = *hw.GetHardwareInfo();
  EXPECT_EQ(info.PcbRevision, 0);
  EXPECT_FALSE(info.Is3GHzBoard);
  EXPECT_FALSE(info.TgPresent);
  EXPECT_FALSE(info.MfcPresent);
  EXPECT_FALSE(info.Mfc18GHzModule);
  EXPECT_EQ(info.LOArchitecture, 0);
  // The product information must not be read at all with this option. That is also why the model
  // name cannot influence the maximum.
  EXPECT_EQ(bench.manager.CallCount("GetFlashProductInfoData"), 0u);
}

// ------------------------------------------------------------ Initialize

std::vector<std::string> InitializeJournal(Bench& bench) {
  cHWBexel& hw = bench.Make();
  bench.rf.ClearJournal();
  EXPECT_EQ(hw.Initialize(), 0);
  return bench.rf.Journal();
}

// The writes of the initial state common to every board: the path switches,
// the 20 dB pad and its module path, then (after the ME amplifier on old boards)
// the attenuators and the IF gain at the reset values.
const std::vector<std::string> kPathSwitchWrites = {
    "SetLFPathPowerUp 0",   "SetLFPathEnable 0",          "SetLFAmpEnable 0",
    "SetFreqBandSelect 1",  "SetRFLowPathSelect 1",       "SetLO1RFLowbandSelect 1",
    "SetLO2RFHighbandSelect 0", "SetIF2LowSelect 1",      "SetDataInv 1",
    "SetLO1RfOutput 0",     "SetLO1Clock2Disable 0",      "SetLO1ClockInHighFreqPathSelect 1",
    "Set20dBAttenSelect 0", "SetMFC20dBThruPreampPath 1",
};
// Kept apart from the path switches so that a test for an old board can place the two ME amplifier
// writes between the lists.
const std::vector<std::string> kGainChipWrites = {
    "RFAtten.SetAttenuation(ch0) 0",
    "StepAtten.SetAttenuation 0",
    "IFAtten.SetAttenuation 0",
    "IFGain.SetGain 0",
};

// Compares the complete journal, so an extra, missing or reordered write fails. The braces mark
// the transaction: everything from the first setting to the lock wait must lie inside one pair.
TEST(cHWBexelInitialize, GoldenInitialStateOnLOArchitecture1) {
  Bench bench;
  bench.rf.loArchitecture = 1;
  bench.rf.pcbRevision = 7;
  // 224 samples at the ADC rate of 112 MHz are a path delay of 2 us, the value checked below
  // through PathDelayCorrectionSeconds.
  bench.rf.digitalPathDelaySamples = 224;
  std::vector<std::string> expected = {"{", "S 204 40", "SetLO1ClockBypass 0"};
  Append(expected, kPathSwitchWrites);
  Append(expected, kGainChipWrites);
  // The 1 GHz tune: the reference to LO1, the reference clock moved (its
  // 5 us pause) and its override, the band's filter, the centre, the 100 us
  // pause and the lock mask of LO1, LO2 and the LO1 clock.
  Append(expected, {"Q clear", "SetDisableRefToLO1 0", "S 195 5", "Q 26 0", "SetFreqBandSelect 0", "Q 4 1000000000",
                    "SetDisableRefToLO1 1", "Q commit", "S 195 100", "S 206 2144"});
  expected.push_back("}");
  EXPECT_EQ(InitializeJournal(bench), expected);
  cHWBexel& hw = *bench.hw;
  EXPECT_EQ(hw.GetHWSettings()->LO1ClockFreq, 98 * kMHz);
  EXPECT_DOUBLE_EQ(hw.PathDelayCorrectionSeconds(), 224 / 112e6);
  // Construction leaves the mode at 0 and Initialize moves it to 3, the mode in which the look-up
  // cases above follow the band row.
  EXPECT_EQ(hw.GetSignalPathMode(), 3);
  EXPECT_TRUE(hw.TgLevelCorrectionEnabled());
  EXPECT_EQ(hw.VnaModeFlag(), 0);
}

// Differs from architecture 1 in four ways: no clock bypass write, no reference clock move with
// its pauses, ME amplifier writes for a revision below 6, and the tracking generator switched off
// as the last write inside the transaction.
TEST(cHWBexelInitialize, GoldenInitialStateOnLOArchitecture0BelowRevision6WithATrackingGenerator) {
  Bench bench;
  bench.rf.loArchitecture = 0;
  bench.rf.pcbRevision = 5;
  bench.rf.tgPresent = true;
  std::vector<std::string> expected = {"{", "S 204 40"};
  Append(expected, kPathSwitchWrites);
  Append(expected, {"SetMEAmpEnable 0", "SetMEAmpSelect 1"});
  Append(expected, kGainChipWrites);
  // The 1 GHz tune (the ME amplifier select through its change-only writer,
  // the band's filter, the centre, the lock mask of LO1 and LO2), then the TG off.
  Append(expected, {"Q clear", "SetMEAmpSelect 1", "SetFreqBandSelect 0", "Q 4 1000000000", "SetDisableRefToLO1 1",
                    "Q commit", "S 206 96"});
  Append(expected, {"SetTGEnable 0", "}"});
  EXPECT_EQ(InitializeJournal(bench), expected);
  EXPECT_EQ(bench.hw->GetHWSettings()->LO1ClockFreq, 0.0) << "no LO1 clock synthesizer on architecture 0";
  const VYX_API::GainSettings& g = *bench.hw->GetGainSettings();
  EXPECT_FALSE(g.MEAmpEnable);
  EXPECT_TRUE(g.MEAmpSelect);
}

// Only the absence of the two writes is checked, not the whole journal. Architectures 0 and 1 both
// write the LO1 output, and of the two only architecture 1 writes the clock bypass.
TEST(cHWBexelInitialize, LOArchitecture2WritesNoLO1RfOutput) {
  Bench bench;
  bench.rf.loArchitecture = 2;
  bench.rf.pcbRevision = 9;
  const auto journal = InitializeJournal(bench);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "SetLO1RfOutput 0"), 0);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "SetLO1ClockBypass 0"), 0);
}

TEST(cHWBexelInitialize, DebugFilesOptionCreatesTheEngineeringFolder) {
  // The folder lies on the real file system, so it is removed before the first run and after the
  // last. The overload with an error code does not throw when the folder is missing.
  const std::filesystem::path folder = std::filesystem::path(vyx::os::engineeringRoot()) / "_pelterra";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  {
    Bench bench;
    ASSERT_EQ(bench.Make().Initialize(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "only with the option";
  }
  OptionScope options(VYX_API::OPT_DEBUG_FILES);
  Bench bench;
  ASSERT_EQ(bench.Make().Initialize(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove_all(folder, ec);
}

struct QualCase {
  const char* what;
  int pcbRevision;
  const char* serial;
  // The status that the serial number read returns. A failing status must win over the text: the
  // 3801 case delivers the matching serial and still expects no writes.
  VYX_API::ReturnStatus serialStatus;
  std::uint64_t options;
  // The journal entries expected ahead of the opening brace; empty when the unit gets no
  // qualification plan.
  std::vector<std::string> writes;
};

// A revision of 11 or above or the qualification serial selects the qualification plan. The option
// forces a plan on other units, and its last write ends in 0xE02 instead of 0xE01. On a unit that
// already qualifies the option changes nothing, as the revision 12 case shows.
TEST(cHWBexelInitialize, QualificationLO1ClockPlan) {
  const std::vector<std::string> qual = {"W 0x26 0x601", "W 0x26 0xC02", "W 0x26 0xE01"};
  const std::vector<std::string> forced = {"W 0x26 0x601", "W 0x26 0xC02", "W 0x26 0xE02"};
  const QualCase cases[] = {
      {"revision 11", 11, "B012345", 0, 0, qual},
      {"revision 10", 10, "B012345", 0, 0, {}},
      {"the qualification serial", 9, "T0CLX8", 0, 0, qual},
      {"the serial unreadable", 9, "T0CLX8", 3801, 0, {}},
      {"forced by the option", 9, "B012345", 0, VYX_API::OPT_FORCE_QUAL_LO1_CLOCK, forced},
      {"the option on a qualified unit", 12, "B012345", 0, VYX_API::OPT_FORCE_QUAL_LO1_CLOCK, qual},
      {"none", 3, "B012345", 0, 0, {}},
  };
  for (const QualCase& c : cases) {
    SCOPED_TRACE(c.what);
    OptionScope options(c.options);
    Bench bench;
    bench.rf.loArchitecture = 1;
    bench.rf.pcbRevision = static_cast<std::uint8_t>(c.pcbRevision);
    bench.manager.serialNumber = c.serial;
    bench.manager.identityStatus = c.serialStatus;
    std::vector<std::string> journal = InitializeJournal(bench);
    std::vector<std::string> before;
    // Collects the entries up to the start of the transaction. The clock plan has to be written
    // before the initial state, so writes that slipped inside the braces would be missing from
    // this list and fail the comparison.
    for (const std::string& entry : journal) {
      if (entry == "{") break;
      before.push_back(entry);
    }
    EXPECT_EQ(before, c.writes);
  }
}

struct PlanChoice {
  bool mfc;
  VYX_API::MfcBoardRevision revision;
  std::size_t rows;
};

// Only three module revisions bring their own plan: 23 rows for one and 15 for two. Other
// revisions get the 21 default rows, and so does a unit without a module, even if a revision is
// reported for it.
TEST(cHWBexelInitialize, TheBandPlanFollowsTheModuleRevision) {
  const PlanChoice cases[] = {
      {true, VYX_API::Mfc32BoardRevision_RevA, 23},  {true, VYX_API::Mfc18BoardRevision_RevA, 15},
      {true, VYX_API::Mfc18BoardRevision_RevB, 15},  {true, VYX_API::Mfc32BoardRevision_RevB, 21},
      {true, VYX_API::MfcBoardRevision_Unknown, 21}, {false, VYX_API::Mfc32BoardRevision_RevA, 21},
  };
  for (const PlanChoice& c : cases) {
    SCOPED_TRACE(std::to_string(c.mfc) + " revision " + std::to_string(static_cast<int>(c.revision)));
    Bench bench;
    bench.rf.mfcPresent = c.mfc;
    bench.rf.mfcBoardRevision = c.revision;
    bench.rf.loArchitecture = 1;
    cHWBexel& hw = bench.Make();
    // Table returns a copy, so the rows passed to SetBandTable do not alias the table being
    // replaced. Cutting it to 3 rows makes a result of 21 meaningful: Initialize must have
    // installed the default plan again and not merely left it alone.
    const auto before = Table(hw);
    hw.SetBandTable(before.data(), 3);  // a configuration-file table is replaced too
    ASSERT_EQ(hw.Initialize(), 0);
    EXPECT_EQ(Table(hw).size(), c.rows);
  }
}

// The reset does not assume a value for the module's 10 dB attenuator but reads the state back:
// the accessor is preset to 1, and the gain record must say true while the other settings go to
// their reset values.
TEST(cHWBexelInitialize, TheGainStateResetTakesTheModuleAttenuatorFromTheHardware) {
  Bench bench;
  bench.rf.mfcPresent = true;
  bench.rf.mfcBoardRevision = VYX_API::Mfc32BoardRevision_RevC;
  bench.rf.PresetAccessor("SetMFC10dBEnable", 1.0);
  cHWBexel& hw = bench.Make();
  ASSERT_EQ(hw.Initialize(), 0);
  const VYX_API::GainSettings& g = *hw.GetGainSettings();
  EXPECT_TRUE(g.MFC10dBAttenSetting);
  EXPECT_EQ(g.RF1dBAttenSetting, 0.0);
  EXPECT_FALSE(g.PreampEnable);
  EXPECT_FALSE(g.RF20dBAttenSetting);
}

// The hardware configuration file's FILTERBAND entry overrides the band
// row's filter, and the gain-state reset of Initialize resets the file's record.

TEST(cHWBexelConfigFile, FilterBandEntryOverridesTheRowAndInitializeResetsTheFile) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  FakeConfigFile file;
  // The model keeps the pointer and reads the file at each look-up, so the changes made to the
  // settings further down take effect without another SetConfigFile. The caller owns the file and
  // must detach it or keep it alive.
  hw.SetConfigFile(&file);
  FreqSettings fs{};
  file.settings.FilterBand = 9;
  ASSERT_EQ(hw.GetCenterFreqSettings(5 * kGHz, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 2) << "an entry without its set flag is absent";
  file.settings.FilterBandSet = true;
  ASSERT_EQ(hw.GetCenterFreqSettings(5 * kGHz, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 9);
  EXPECT_EQ(fs.IF1Freq, 1.26e9) << "only the filter changes";

  ASSERT_EQ(hw.Initialize(), 0);
  // The fake records the argument of each reset, so this checks both that Initialize resets the
  // file exactly once and with which flag.
  ASSERT_EQ(file.resets.size(), 1u);
  EXPECT_FALSE(file.resets[0]) << "the reset leaves the record unloaded, so the next Reload reads the file";
  hw.SetConfigFile(nullptr);
  ASSERT_EQ(hw.GetCenterFreqSettings(5 * kGHz, &fs), 0);
  EXPECT_EQ(fs.FilterBand, 2) << "without a file every entry is absent";
}

// ------------------------------------------------------------ calibration

class FakeVcoOverrides : public DSPL::iLo1VcoFreqOverrideCalibConstant {
 public:
  // One row of the override table. core becomes the key of the working map, ref and range its
  // refFreqMHz and rangeMHz, and offset lands in reserved[0]. refused makes GetEntry fail for this
  // row alone.
  struct Entry {
    double core, ref, range;
    std::int32_t offset;
    bool refused;
  };
  std::vector<Entry> entries;
  bool supported = true;
  bool IsSupported() override { return supported; }
  std::int32_t GetCount() override { return static_cast<std::int32_t>(entries.size()); }
  VYX_API::ReturnStatus GetEntry(std::int32_t i, double* core, double* ref, double* range, std::int32_t* offset) override {
    // The range check comes first, so a bad index never reaches the vector. On a refusal the
    // outputs stay untouched, and the caller has to go by the status.
    if (i < 0 || i >= GetCount() || entries[i].refused) return VYX_API::errorParameter;
    *core = entries[i].core;
    *ref = entries[i].ref;
    *range = entries[i].range;
    *offset = entries[i].offset;
    return VYX_API::noError;
  }
};

class FakeDacTable : public DSPL::iLo1MFCVgaDacSetting {
 public:
  struct Entry {
    double mhz;
    std::uint16_t code;
    bool refused;
  };
  std::vector<Entry> entries;
  // Plays the part of the table's valid flag. When it is false the model must ignore the rows,
  // even if GetCount reports some.
  bool enabled = true;
  bool GetEnable() override { return enabled; }
  std::int32_t GetCount() override { return static_cast<std::int32_t>(entries.size()); }
  VYX_API::ReturnStatus GetEntry(std::int32_t i, double* mhz, std::uint16_t* code) override {
    if (i < 0 || i >= GetCount() || entries[i].refused) return VYX_API::errorParameter;
    *mhz = entries[i].mhz;
    *code = entries[i].code;
    return VYX_API::noError;
  }
};

// Puts the two scriptable tables into an otherwise standard fake container. The getters return
// addresses of its own members, so the pointers are good for as long as the container exists.
class FakeContainer : public VYX_API::test::FakeCalibrationConstants {
 public:
  explicit FakeContainer(VYX_API::DataManagerBase& manager) : FakeCalibrationConstants(manager) {}
  FakeVcoOverrides overrides;
  FakeDacTable dac;
  DSPL::iLo1VcoFreqOverrideCalibConstant* GetLo1VcoFreqOverrideConstant() override { return &overrides; }
  DSPL::iLo1MFCVgaDacSetting* GetLo1MFCVgaDacSetting() override { return &dac; }
};

// The container must reach LO1 and the tracking generator's LO once each, while the LO1 clock
// synthesizer gets nothing. The model stores the pointer as it is, and passing null clears it.
TEST(cHWBexelCalibration, SetCalibrationConstantsHandsTheContainerToLO1AndTheTrackingGenerator) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  FakeContainer container(bench.manager);
  hw.SetCalibrationConstants(&container);
  EXPECT_EQ(hw.CalibrationConstants(), &container);
  ASSERT_EQ(bench.lo1.loadedFrom.size(), 1u);
  EXPECT_EQ(bench.lo1.loadedFrom[0], &container);
  ASSERT_EQ(bench.tgLO.loadedFrom.size(), 1u);
  EXPECT_EQ(bench.tgLO.loadedFrom[0], &container);
  EXPECT_TRUE(bench.lo1Clock.loadedFrom.empty());

  bench.rf.lo1 = nullptr;
  bench.rf.tgLO = nullptr;
  hw.SetCalibrationConstants(nullptr);  // absent synthesizers are skipped
  EXPECT_EQ(hw.CalibrationConstants(), nullptr);
}

TEST(cHWBexelCalibration, VcoOverridesReplaceTheWorkingMapOnlyWhenTheTableHoldsEntries) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  const std::size_t builtIn = VYXBexel_API::BuiltInRefClockMap().size();
  ASSERT_GT(builtIn, 0u);

  // The status is the VNA band table's: without a TG VCO table it has no core edges (302).
  EXPECT_EQ(hw.LoadCalibrationOverrides(), 302) << "without a container only the VNA table is set up";
  EXPECT_EQ(hw.VnaBands().size(), 10u);

  FakeContainer container(bench.manager);
  hw.SetCalibrationConstants(&container);
  EXPECT_EQ(hw.LoadCalibrationOverrides(), 302);
  EXPECT_EQ(cHWBexel::WorkingRefClockMap().size(), builtIn) << "an empty override table keeps the working map";

  // The table holds an entry on purpose. With an empty one, the unchanged size could not tell a
  // skipped table from one that was read.
  container.overrides.supported = false;
  container.overrides.entries = {{5000.0, 100.0, 1.0, 0, false}};
  hw.LoadCalibrationOverrides();
  EXPECT_EQ(cHWBexel::WorkingRefClockMap().size(), builtIn) << "an unsupported table is not read";

  container.overrides.supported = true;
  container.overrides.entries = {{4000.5, 98.0, 0.5, 12, false}, {5000.0, 84.0, 1.0, -3, false},
                                 {6000.25, 112.0, 0.0, 0, false}};
  hw.LoadCalibrationOverrides();
  // A reference to the shared working map, not a copy. The size checks after the next load and
  // after Initialize see the new contents without fetching the map again.
  const auto& map = cHWBexel::WorkingRefClockMap();
  // The loaded entries replace the map and are not merged into it: three entries in the table
  // leave exactly three, with none of the built-in ones.
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(4000.5).refFreqMHz, 98.0);
  EXPECT_EQ(map.at(4000.5).rangeMHz, 0.5);
  EXPECT_EQ(map.at(4000.5).reserved[0], 12);
  EXPECT_EQ(map.at(5000.0).refFreqMHz, 84.0);
  EXPECT_EQ(map.at(5000.0).reserved[0], -3);
  EXPECT_EQ(map.at(6000.25).refFreqMHz, 112.0);

  // The map is rebuilt on each load. The entry at 5000 was present after the previous call, so its
  // absence now shows that old entries do not survive a refusal.
  container.overrides.entries[1].refused = true;
  hw.LoadCalibrationOverrides();
  EXPECT_EQ(map.size(), 2u) << "a refused entry is skipped";
  EXPECT_EQ(map.count(5000.0), 0u);

  // Initialize discards loaded overrides even though the container is still set, so
  // LoadCalibrationOverrides has to run after Initialize for them to last.
  ASSERT_EQ(hw.Initialize(), 0);
  EXPECT_EQ(map.size(), builtIn) << "Initialize copies the built-in map again";
}

// Both passes offer the same table, and only the RevB board takes it. The working table then holds
// exactly the readable rows: 8000 is refused and left out, and no default row remains.
TEST(cHWBexelCalibration, TheDacTableIsReplacedOnlyForModuleRevision11) {
  for (VYX_API::MfcBoardRevision revision : {VYX_API::Mfc18BoardRevision_RevA, VYX_API::Mfc18BoardRevision_RevB}) {
    SCOPED_TRACE(static_cast<int>(revision));
    Bench bench;
    bench.rf.mfcPresent = true;
    bench.rf.mfc18GHzModule = true;
    bench.rf.mfcBoardRevision = revision;
    cHWBexel& hw = bench.Make();
    FakeContainer container(bench.manager);
    container.dac.entries = {{7000.0, 1111, false}, {8000.0, 2222, true}, {9000.0, 3333, false}};
    hw.SetCalibrationConstants(&container);
    hw.LoadCalibrationOverrides();
    const auto& table = VYXBexel_API::WorkingMfcLo1VgaDacTable();
    if (revision == VYX_API::Mfc18BoardRevision_RevB) {
      const VYXBexel_API::MfcLo1VgaDacTable expected = {{7000.0, 1111}, {9000.0, 3333}};
      EXPECT_EQ(table, expected);
    } else {
      EXPECT_EQ(table, VYXBexel_API::DefaultMfcLo1VgaDacTable());
    }
  }
  // A table that is not valid leaves the working copy alone.
  Bench bench;
  bench.rf.mfcPresent = true;
  bench.rf.mfcBoardRevision = VYX_API::Mfc18BoardRevision_RevB;
  cHWBexel& hw = bench.Make();
  FakeContainer container(bench.manager);
  container.dac.enabled = false;
  container.dac.entries = {{7000.0, 1111, false}};
  hw.SetCalibrationConstants(&container);
  hw.LoadCalibrationOverrides();
  // The RevB pass above left two entries in the shared working table. Equality with the default
  // therefore shows that the table was restored since then, besides showing that the disabled one
  // was not loaded.
  EXPECT_EQ(VYXBexel_API::WorkingMfcLo1VgaDacTable(), VYXBexel_API::DefaultMfcLo1VgaDacTable());
}

}  // namespace
