// Centre-frequency tuning of the Orlin hardware model on the recording RF
// control: over every row of the three band tables (each boundary and a point
// inside each row) the tuning record and the cached writes, from the initial
// state and walking up each table; the edge cases (the LF/RF boundary of
// table A, centres outside the table, the forced paths, the IQ swap left out
// for one tune, the forced update, the digital IF of the LF path and the
// explicit one), the LO1 lock poll and the band index at the row edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/tests/HWOrlinBench.h"
#include "devices/orlin/tests/StatedBandTables.h"
#include "hostutil/LogMasks.h"

namespace {

using VYX_API::FreqSettings;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::OrlinBench;
using VYXOrlin_API::test::OrlinLogCount;
using VYXOrlin_API::test::OrlinLogText;
using VYXOrlin_API::test::ParseStated;
using VYXOrlin_API::test::StatedRow;
using VYXOrlin_API::test::kStatedTableA;
using VYXOrlin_API::test::kStatedTableB;
using VYXOrlin_API::test::kStatedTableC;
using VYXOrlin_API::test::StartOrlinLog;

constexpr double kTuneTestMHz = 1e6;
constexpr double kIF1HighHz = 2.44e9;

struct PlanCase {
  const char* name;
  std::uint8_t pcb;
  bool legacyPlan;   // slot 83 after Initialize
  double lowIFHz;    // IF1 low of the revision
  const char* rows;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

const PlanCase kTunePlanCases[] = {
    {"TableAOnRevision2", 2, false, 1.25e9, kStatedTableA},
    {"TableBOnRevision3", 3, true, 1.19e9, kStatedTableB},
    {"TableCOnRevision3", 3, false, 1.19e9, kStatedTableC},
};

// A centre and the row it belongs to.
struct StatedTuningProbe {
  double cfHz;
  StatedRow row;
};

// Every row's start (a boundary belongs to the upper row), a point inside
// it, and the last row's end (which still belongs to it).
std::vector<StatedTuningProbe> StatedTuningProbes(const std::vector<StatedRow>& rows) {
  std::vector<StatedTuningProbe> probes;
  for (const StatedRow& r : rows) {
    probes.push_back({r.startMHz * kTuneTestMHz, r});
    probes.push_back({(r.startMHz + r.stopMHz) / 2.0 * kTuneTestMHz, r});
  }
  probes.push_back({rows.back().stopMHz * kTuneTestMHz, rows.back()});
  return probes;
}

std::string Describe(const StatedTuningProbe& p) {
  std::ostringstream text;
  text << p.cfHz / kTuneTestMHz << " MHz (row " << p.row.startMHz << "-" << p.row.stopMHz << ")";
  return text.str();
}

// The LO1 request of a row at cf.
double LO1Request(const StatedRow& r, double cf, double lowIF) {
  const double if1 = r.firstIF != 0 ? kIF1HighHz : lowIF;
  return r.lo1High != 0 ? std::fabs(if1 + cf) : std::fabs(if1 - cf);
}

// The tuning record a tune at cf on row r leaves (LO1 producing its request
// plus the stand-in's offset).
void ExpectTuned(const FreqSettings& fs, const StatedRow& r, double cf, double lowIF) {
  const double if1 = r.firstIF != 0 ? kIF1HighHz : lowIF;
  EXPECT_EQ(fs.LFPath, r.lf != 0);
  EXPECT_EQ(fs.FilterBand, r.band);
  EXPECT_EQ(fs.Reserved, r.firstIF) << "the first-IF path";
  EXPECT_EQ(fs.SecondLOSetting, r.secondLO);
  EXPECT_EQ(fs.LO1HighSide, r.lo1High != 0);
  EXPECT_EQ(fs.SwapIQ, r.swap != 0);
  EXPECT_EQ(fs.RFPathSelected, 0);
  EXPECT_EQ(fs.Lo1RfOuputSelected, 0);
  EXPECT_EQ(fs.IF1Freq, if1);
  EXPECT_EQ(fs.CenterFreq, cf);
  if (r.lf != 0) {
    EXPECT_EQ(fs.LO1Freq, LO1Request(r, cf, lowIF)) << "computed, not programmed";
    EXPECT_EQ(fs.TunedCenterFreq, cf);
    EXPECT_EQ(fs.TuningOffset, 0.0);
    EXPECT_EQ(fs.DigitalIFFreq, cf);
    return;
  }
  const double lo1 = LO1Request(r, cf, lowIF) + OrlinBench::kLO1OffsetHz;
  const double tuned = r.lo1High != 0 ? std::fabs(lo1 - if1) : std::fabs(lo1 + if1);
  EXPECT_EQ(fs.LO1Freq, lo1) << "as the synthesizer produces it";
  EXPECT_DOUBLE_EQ(fs.TunedCenterFreq, tuned);
  EXPECT_DOUBLE_EQ(fs.TuningOffset, tuned - cf);
  EXPECT_DOUBLE_EQ(fs.DigitalIFFreq, 28e6 - (tuned - cf));
}

// What the hardware holds after the last write of each cached path setting.
struct PathCache {
  bool lf = false;
  int band = 1, firstIF = 0, secondLO = 0;
  bool swap = false;
};

std::string CallLine(const char* name, double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %.15g", name, value);
  return text;
}

// The writes a tune on row r at cf makes over the cache, which it then updates.
std::vector<std::string> ExpectedWrites(PathCache& cache, const StatedRow& r, double cf, double lowIF) {
  std::vector<std::string> writes;
  const bool lf = r.lf != 0;
  if (lf != cache.lf) {
    writes.push_back(CallLine("SetLFPathPowerUp", lf));
    writes.push_back(CallLine("SetIFPathSelect", !lf));
    cache.lf = lf;
  }
  if (!lf) {
    if (r.band != cache.band) writes.push_back(CallLine("SetFreqBandSelect", r.band));
    cache.band = r.band;
    writes.push_back(CallLine("LO1.SetLOFreq", LO1Request(r, cf, lowIF)));
    if (r.firstIF != cache.firstIF) writes.push_back(CallLine("SetFirstIFSelect", r.firstIF == 1));
    cache.firstIF = r.firstIF;
    if (r.secondLO != cache.secondLO) writes.push_back(r.secondLO != 0 ? "LO2.SetToHighFreq" : "LO2.SetToLowFreq");
    cache.secondLO = r.secondLO;
  }
  if ((r.swap != 0) != cache.swap) writes.push_back(CallLine("SetDataInv", r.swap != 0));
  cache.swap = r.swap != 0;
  return writes;
}

class OrlinTuningPlan : public ::testing::TestWithParam<PlanCase> {
 protected:
  cHWOrlin& Ready(OrlinBench& bench) {
    cHWOrlin& hw = bench.Initialized();
    if (GetParam().legacyPlan) hw.SelectSpurFixBandPlan();
    return hw;
  }
};

// Each probe on a model fresh from Initialize: the settings of its row and
// the writes from the initial state; the same tune again writes only LO1.
TEST_P(OrlinTuningPlan, EveryRowFromTheInitialState) {
  const PlanCase& c = GetParam();
  for (const StatedTuningProbe& p : StatedTuningProbes(ParseStated(c.rows))) {
    SCOPED_TRACE(Describe(p));
    OrlinBench bench(c.pcb);
    cHWOrlin& hw = Ready(bench);
    FreqSettings looked{};
    ASSERT_EQ(hw.GetCenterFreqSettings(p.cfHz, &looked), 0);
    EXPECT_EQ(looked.FilterBand, p.row.band);
    EXPECT_EQ(looked.LO1Freq, LO1Request(p.row, p.cfHz, c.lowIFHz)) << "the request, before any tune";
    ASSERT_EQ(bench.Tune(p.cfHz), 0);
    ExpectTuned(*hw.GetHWSettings(), p.row, p.cfHz, c.lowIFHz);
    PathCache initial;
    EXPECT_EQ(bench.Calls(), ExpectedWrites(initial, p.row, p.cfHz, c.lowIFHz));
    const std::vector<std::string> all = bench.Calls(true);
    EXPECT_TRUE(all.front() == "{" && all.back() == "}" && std::count(all.begin(), all.end(), "{") == 1)
        << "inside the caller's transaction, none of its own";
    bench.Forget();
    ASSERT_EQ(bench.Tune(p.cfHz), 0);
    const std::vector<std::string> again =
        p.row.lf != 0 ? std::vector<std::string>{}
                      : std::vector<std::string>{CallLine("LO1.SetLOFreq", LO1Request(p.row, p.cfHz, c.lowIFHz))};
    EXPECT_EQ(bench.Calls(), again) << "a re-tune in the band writes only LO1";
  }
}

// Up the table on one model: each tune writes what differs from the hardware.
TEST_P(OrlinTuningPlan, WalkingUpTheTableWritesOnlyWhatChanged) {
  const PlanCase& c = GetParam();
  OrlinBench bench(c.pcb);
  cHWOrlin& hw = Ready(bench);
  PathCache cache;
  for (const StatedTuningProbe& p : StatedTuningProbes(ParseStated(c.rows))) {
    SCOPED_TRACE(Describe(p));
    bench.Forget();
    ASSERT_EQ(bench.Tune(p.cfHz), 0);
    ExpectTuned(*hw.GetHWSettings(), p.row, p.cfHz, c.lowIFHz);
    EXPECT_EQ(bench.Calls(), ExpectedWrites(cache, p.row, p.cfHz, c.lowIFHz));
  }
  // And down again from the top to the LF row.
  bench.Forget();
  ASSERT_EQ(bench.Tune(9e3), 0);
  EXPECT_EQ(bench.Calls(), ExpectedWrites(cache, ParseStated(c.rows).front(), 9e3, c.lowIFHz));
}

INSTANTIATE_TEST_SUITE_P(Plans, OrlinTuningPlan, ::testing::ValuesIn(kTunePlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ edge cases

TEST(cHWOrlinTuning, TableAPutsTwentyOneMegahertzOnTheRFPathAndNineKilohertzOnTheLFPath) {
  OrlinBench bench(2);
  cHWOrlin& hw = bench.Initialized();
  struct Case {
    double cf;
    bool lf;
    std::int32_t band;
    bool swap;
  };
  for (const Case& c : {Case{21e6, false, 1, true}, Case{9e3, true, 1, false}, Case{20.999999e6, true, 1, false}}) {
    FreqSettings fs{};
    ASSERT_EQ(hw.GetCenterFreqSettings(c.cf, &fs), 0) << c.cf;
    EXPECT_EQ(fs.LFPath, c.lf) << c.cf;
    EXPECT_EQ(fs.FilterBand, c.band) << c.cf;
    EXPECT_EQ(fs.SwapIQ, c.swap) << c.cf;
    EXPECT_EQ(fs.LO1Freq, kIF1HighHz + c.cf) << c.cf;
  }
}

TEST(cHWOrlinTuning, ACentreOutsideTheTableIsRefusedWithNothingWrittenOrLogged) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(1e9), 0);
  const FreqSettings before = *hw.GetHWSettings();
  StartOrlinLog(VYX_API::LOG_ERROR);
  for (double cf : {8.1e9 + 1.0, -1.0, std::nan(""), -std::nan("")}) {
    bench.Forget();
    EXPECT_EQ(bench.Tune(cf), 302) << cf;
    EXPECT_EQ(bench.Calls(true), (std::vector<std::string>{"{", "}"})) << cf;
    EXPECT_TRUE(bench.rf.sentWrites.empty()) << cf;
    EXPECT_EQ(std::memcmp(&before, hw.GetHWSettings(), sizeof before), 0) << "the live record is untouched, " << cf;
    FreqSettings fs{};
    EXPECT_EQ(hw.GetCenterFreqSettings(cf, &fs), 302) << cf;
  }
  EXPECT_EQ(OrlinLogText(), "");
  // The edges themselves belong to the table.
  FreqSettings fs{};
  EXPECT_EQ(hw.GetCenterFreqSettings(8.1e9, &fs), 0);
  EXPECT_EQ(hw.GetCenterFreqSettings(0.0, &fs), 0);
}

TEST(cHWOrlinTuning, TheSignalPathModeForcesThePathWithTheRestOfTheRow) {
  struct Case {
    const char* name;
    std::int32_t mode;
    double cf;
    bool lf;
    std::vector<std::string> writes;
    double digitalIF;
  };
  const Case cases[] = {
      // Table A's 700-1700 MHz row on the LF path: filter band 2, IF1 high,
      // LO1 high side in the record, no band or LO written; the row's swap is.
      {"LFAt1GHz", 1, 1e9, true, {"SetLFPathPowerUp 1", "SetIFPathSelect 0", "SetDataInv 1"}, 1e9},
      // The LF row on the RF path: band 1, LO1 above the signal by IF1 high.
      {"RFAt10MHz", 2, 10e6, false, {"LO1.SetLOFreq 2450000000", "SetFirstIFSelect 1", "LO2.SetToHighFreq"},
       28e6 - OrlinBench::kLO1OffsetHz},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrlinBench bench(2);
    cHWOrlin& hw = bench.Initialized();
    hw.SetSignalPathMode(c.mode);
    ASSERT_EQ(bench.Tune(c.cf), 0);
    const FreqSettings& fs = *hw.GetHWSettings();
    EXPECT_EQ(fs.LFPath, c.lf);
    EXPECT_EQ(fs.FilterBand, c.cf > 700e6 ? 2 : 1);
    EXPECT_EQ(fs.Reserved, 1);
    EXPECT_TRUE(fs.LO1HighSide);
    EXPECT_EQ(fs.LO1Freq, c.lf ? kIF1HighHz + c.cf : kIF1HighHz + c.cf + OrlinBench::kLO1OffsetHz);
    EXPECT_EQ(bench.Calls(), c.writes);
    EXPECT_DOUBLE_EQ(hw.GetDigitalIFFreq(), c.digitalIF);
  }
}

TEST(cHWOrlinTuning, LeavingTheSwapOutForOneTuneAndTheNextTuneWritingItAgain) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(1e9, true), 0);
  EXPECT_FALSE(hw.GetHWSettings()->SwapIQ);
  const std::vector<std::string> first = bench.Calls();
  for (const std::string& call : first) EXPECT_EQ(call.rfind("SetDataInv", 0), std::string::npos) << call;
  bench.Forget();
  ASSERT_EQ(bench.Tune(1.1e9), 0);
  EXPECT_TRUE(hw.GetHWSettings()->SwapIQ);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"LO1.SetLOFreq 3540000000", "SetDataInv 1"}));
}

TEST(cHWOrlinTuning, TheForceFlagWritesEveryCachedSettingOfTheTune) {
  struct Case {
    const char* name;
    double cf;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"RFPath", 1e9,
       {"SetLFPathPowerUp 0", "SetIFPathSelect 1", "SetFreqBandSelect 2", "LO1.SetLOFreq 3440000000",
        "SetFirstIFSelect 1", "LO2.SetToHighFreq", "SetDataInv 1"}},
      {"LFPath", 10e6, {"SetLFPathPowerUp 1", "SetIFPathSelect 0", "SetDataInv 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrlinBench bench(3);
    cHWOrlin& hw = bench.Initialized();
    ASSERT_EQ(bench.Tune(c.cf), 0);
    hw.SetForceSettingsUpdate(true);
    bench.Forget();
    ASSERT_EQ(bench.Tune(c.cf), 0);
    EXPECT_EQ(bench.Calls(), c.writes);
    hw.SetForceSettingsUpdate(false);
    bench.Forget();
    ASSERT_EQ(bench.Tune(c.cf), 0);
    EXPECT_EQ(bench.Calls().size(), c.cf > 22e6 ? 1u : 0u) << "unchanged again without the flag";
  }
}

TEST(cHWOrlinTuning, TheDigitalIFOfTheLFPathAndAnExplicitOne) {
  struct Case {
    const char* name;
    double cf;
    double digitalIF;  // the argument
    double expected;
    double offset;
  };
  const Case cases[] = {
      {"LFPath", 10e6, -1.0, 10e6, 0.0},
      {"LFPathExplicit", 10e6, 12.5e6, 12.5e6, 0.0},
      {"RFPath", 1e9, -1.0, 28e6 - OrlinBench::kLO1OffsetHz, OrlinBench::kLO1OffsetHz},
      {"RFPathExplicit", 1e9, 30e6, 30e6, OrlinBench::kLO1OffsetHz},
      {"RFPathZeroIsNone", 1e9, 0.0, 28e6 - OrlinBench::kLO1OffsetHz, OrlinBench::kLO1OffsetHz},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrlinBench bench(3);
    cHWOrlin& hw = bench.Initialized();
    ASSERT_EQ(bench.Tune(c.cf, false, c.digitalIF), 0);
    EXPECT_DOUBLE_EQ(hw.GetDigitalIFFreq(), c.expected);
    EXPECT_DOUBLE_EQ(hw.GetTuningOffset(), c.offset);
    double tuned = 0.0;
    ASSERT_EQ(hw.GetTunedCenterFreq(&tuned), 0);
    EXPECT_DOUBLE_EQ(tuned, c.cf + c.offset);
  }
}

TEST(cHWOrlinTuning, EveryTuneIsTracedUnderEitherOfItsTwoMasks) {
  struct Case {
    const char* name;
    std::uint64_t mask;
    int lines;
  };
  const char* line = "cHWOrlin::SetCenterFreq(cf = 1000.000000 MHz, donotSwapIQ = 1, DigitalIFFreq = 30000000.000000)";
  for (const Case& c : {Case{"Trace", VYX_API::LOG_TRACE, 1}, Case{"Settings", VYX_API::LOG_SETTINGS, 1},
                        Case{"Neither", VYX_API::LOG_ERROR | VYX_API::LOG_HW, 0}}) {
    SCOPED_TRACE(c.name);
    OrlinBench bench(3);
    bench.Initialized();
    StartOrlinLog(c.mask);
    ASSERT_EQ(bench.Tune(1e9, true, 30e6), 0);
    EXPECT_EQ(OrlinLogCount(line), c.lines);
  }
}

// ------------------------------------------------------------ LO1 lock

class OrlinLockPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.Initialized();
    ASSERT_EQ(bench.Tune(1e9), 0);
    bench.rf.lo1Locked = [this] {
      ++reads;
      return reads >= lockedFromRead;
    };
    StartOrlinLog(VYX_API::LOG_LOLOCK);
  }
  // A clock that moves stepUs on at every reading.
  void TickingClock(std::int64_t stepUs) {
    bench.hw->SetLockPollClock([this, stepUs] { return nowUs += stepUs; });
  }
  int FailureLines() { return OrlinLogCount("ERROR: cHWOrlin::CheckLo1LockStatus LO lock failure."); }

  OrlinBench bench{3};
  int reads = 0;
  int lockedFromRead = 1 << 30;  // never, unless a test says so
  std::int64_t nowUs = 0;
};

TEST_F(OrlinLockPoll, ATimeOutBelowOneMillisecondReadsTheBitOnce) {
  TickingClock(0);
  bool locked = true;
  EXPECT_EQ(bench.hw->CheckLo1LockStatus(&locked, 999), 3009);
  EXPECT_FALSE(locked);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(FailureLines(), 1);
}

TEST_F(OrlinLockPoll, TheBitIsReadUntilLockedOrUntilTheWholeMillisecondsHavePassed) {
  struct Case {
    const char* name;
    std::int32_t timeoutUs;
    int lockedFrom;
    std::int64_t stepUs;
    int reads;
    bool locked;
  };
  const Case cases[] = {
      // 1 ms per reading of the clock: the 20th read sees 20 ms elapsed.
      {"UnlockedFor20ms", 20000, 1 << 30, 1000, 20, false},
      {"LocksAtTheThirdRead", 20000, 3, 1000, 3, true},
      // 20,999 us counts as 20 whole milliseconds.
      {"WholeMilliseconds", 20999, 1 << 30, 1000, 20, false},
      // A clock that stands still: each read counts as one microsecond.
      {"ClockStandingStill", 5000, 1 << 30, 0, 5000, false},
      {"LockedAtOnce", 20000, 1, 1000, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reads = 0;
    lockedFromRead = c.lockedFrom;
    TickingClock(c.stepUs);
    StartOrlinLog(VYX_API::LOG_LOLOCK);
    bool locked = !c.locked;
    EXPECT_EQ(bench.hw->CheckLo1LockStatus(&locked, c.timeoutUs), c.locked ? 0 : 3009);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(FailureLines(), c.locked ? 0 : 1);
  }
}

TEST_F(OrlinLockPoll, OnTheLFPathLO1CountsAsLockedWithoutARead) {
  ASSERT_EQ(bench.Tune(10e6), 0);
  bool locked = false;
  EXPECT_EQ(bench.hw->CheckLo1LockStatus(&locked, 20000), 0);
  EXPECT_TRUE(locked);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(bench.hw->CheckLo1LockStatus(nullptr, 20000), 0);
}

// ------------------------------------------------------------ band index

TEST(cHWOrlinTuning, TheBandIndexAtTheRowEdges) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  struct Case {
    double hz;
    std::int32_t index;
  };
  for (const Case& c : {Case{0.0, 0}, Case{22e6, 1}, Case{1849.999999e6, 2}, Case{1850e6, 3}, Case{7400e6, 12},
                        Case{8099.999e6, 12}, Case{8.1e9, -1}, Case{-1.0, -1}, Case{std::nan(""), -1}}) {
    EXPECT_EQ(hw.GetBandIndex(c.hz), c.index) << c.hz;
  }
  FreqSettings fs{};
  EXPECT_EQ(hw.GetCenterFreqSettings(8.1e9, &fs), 0) << "the last end belongs to the table";
  EXPECT_EQ(fs.FilterBand, 8);
}

}  // namespace
