// The ALIGN_ functions of the C interface over the device manager's alignment
// bookkeeping, on the real controller and the emulated instrument with fake
// family objects: the state after a connect, a successful and a failed
// alignment (the board temperature from a fake sensor, the drift limits and
// intervals from the fake calibration), the warm-up and the alignment
// interval on the replaced reference clock, simulation, and the simulated
// temperature ramp of the "/temptest" switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/CommandLineScope.h"

namespace VYX_API::test {
namespace {

// A board sensor that answers the readings a test queues, then its steady value.
class ScriptedBoardSensor : public iTempSense {
 public:
  double ReadTemperature() override {
    if (queued.empty()) return steadyC;
    const double degC = queued.front();
    queued.pop_front();
    return degC;
  }
  double steadyC = 40.0;
  std::deque<double> queued;
};

constexpr std::int64_t kTicksPerSecond100ns = 10000000;

// A Bexel/Cazmir instrument connected with the fake calibration and the scripted sensor.
class AlignmentExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->calibration, nullptr);
    bench.factory->rfControl->tempSensor = &sensor;
    calibration().constants.gainNormTable = &gainNormTable;
  }
  cDataManager& manager() { return *cDataManager::Current(); }
  FakeCalibration& calibration() { return *bench.factory->calibration; }
  // Moves the reference clock on until `seconds` have passed since the calendar time `since`.
  void AdvanceTo(std::int64_t since, std::int64_t seconds) {
    const std::int64_t passed = manager().ReferenceTime().SystemTime100ns() - since;
    const std::int64_t left = seconds * kTicksPerSecond100ns - passed;
    ASSERT_GE(left, 0);
    ASSERT_EQ(left % 10000, 0) << "whole milliseconds";
    bench.clock->AdvanceMs(static_cast<std::uint64_t>(left / 10000));
  }
  bool Needed() {
    bool needed = false;
    EXPECT_EQ(ALIGN_GetAlignmentNeeded(&needed), noError);
    return needed;
  }

  ManagerTestBench bench;
  ScriptedBoardSensor sensor;
  FakeRFPathGainNormTable gainNormTable;
};

TEST_F(AlignmentExports, RightAfterAConnectNothingIsAlignedAndAnAlignmentIsNeeded) {
  bool aligned = true;
  ASSERT_EQ(IsAligned(&aligned), noError);
  EXPECT_FALSE(aligned);
  bool needed = false;
  ASSERT_EQ(ALIGN_GetAlignmentNeeded(&needed), noError);
  EXPECT_TRUE(needed);
  needed = false;
  ASSERT_EQ(IsAlignmentNeeded(&needed), noError);
  EXPECT_TRUE(needed);
  bool exceeded = false;
  ASSERT_EQ(manager().GetTemperatureDriftExceeded(&exceeded), noError);
  EXPECT_TRUE(exceeded) << "never aligned: any temperature has drifted";
}

TEST_F(AlignmentExports, ASuccessfulAlignmentTakesTheBoardTemperatureAndTheDriftFollowsTheLimits) {
  ASSERT_EQ(IQBLK_SetIQRecordLength(2000), noError);
  // The alignment's own acquisitions change the record length on the way.
  calibration().onAlignment = [this] { manager().SetIQRecordLength(122670); };
  sensor.steadyC = 40.0;
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  int length = 0;
  ASSERT_EQ(IQBLK_GetIQRecordLength(&length), noError);
  EXPECT_EQ(length, 2000);
  EXPECT_EQ(gainNormTable.temperatures, std::vector<double>{40.0});
  EXPECT_EQ(manager().LastAlignmentTime(), manager().ReferenceTime().SystemTime100ns());
  bool aligned = false;
  ASSERT_EQ(IsAligned(&aligned), noError);
  EXPECT_TRUE(aligned);

  // Limits +5 / -5 degrees about the 40 degrees of the alignment; a failed
  // first reading (beyond +-1,000) is read once more.
  struct Case {
    const char* name;
    std::deque<double> readings;
    bool exceeded;
  } cases[] = {
      {"46 above", {46.0}, true},         {"44 within", {44.0}, false},
      {"45 at the limit", {45.0}, false}, {"34 below", {34.0}, true},
      {"36 within", {36.0}, false},       {"a failed read, then 46", {-9999.0, 46.0}, true},
      {"a failed read, then 44", {1000.5, 44.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sensor.queued = c.readings;
    sensor.steadyC = 40.0;
    bool exceeded = !c.exceeded;
    ASSERT_EQ(manager().GetTemperatureDriftExceeded(&exceeded), noError);
    EXPECT_EQ(exceeded, c.exceeded);
    // Not warm at the alignment and not warm now: only the drift asks for another.
    sensor.queued = c.readings;
    EXPECT_EQ(Needed(), c.exceeded);
  }
}

TEST_F(AlignmentExports, TheDriftAnswersTheCalibrationsFailureForALimit) {
  sensor.steadyC = 40.0;
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  for (bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    calibration().upperLimitStatus = upper ? 3004 : noError;
    calibration().lowerLimitStatus = upper ? noError : 9901;
    bool exceeded = true;
    EXPECT_EQ(manager().GetTemperatureDriftExceeded(&exceeded), upper ? 3004 : 9901);
    EXPECT_TRUE(exceeded) << "nothing written";
  }
  EXPECT_EQ(manager().GetTemperatureDriftExceeded(nullptr), 302);
}

TEST_F(AlignmentExports, AFailedAlignmentKeepsItsStatusAndLeavesTemperatureAndTime) {
  sensor.steadyC = 40.0;
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  const std::int64_t alignedAt = manager().LastAlignmentTime();
  bench.clock->AdvanceMs(60000);

  constexpr ReturnStatus kEngineFailure = 3013;
  calibration().alignmentStatus = kEngineFailure;
  sensor.steadyC = 60.0;
  EXPECT_EQ(RunAlignment(), kEngineFailure);
  bool aligned = true;
  ASSERT_EQ(IsAligned(&aligned), noError);
  EXPECT_FALSE(aligned);
  EXPECT_TRUE(Needed());
  EXPECT_EQ(gainNormTable.temperatures, std::vector<double>{40.0});
  EXPECT_EQ(manager().LastAlignmentTime(), alignedAt);
  sensor.steadyC = 44.0;
  bool exceeded = true;
  ASSERT_EQ(manager().GetTemperatureDriftExceeded(&exceeded), noError);
  EXPECT_FALSE(exceeded) << "the drift is still measured from 40 degrees";
}

TEST_F(AlignmentExports, WarmUpCountsToTheNearestMinuteFromTheConnect) {
  bool warm = true;
  ASSERT_EQ(ALIGN_GetWarmupStatus(&warm), noError);
  EXPECT_FALSE(warm);
  AdvanceTo(manager().ConnectTime(), 29 * 60 + 29);
  ASSERT_EQ(ALIGN_GetWarmupStatus(&warm), noError);
  EXPECT_FALSE(warm) << "29 min 29 s is 29 minutes";
  AdvanceTo(manager().ConnectTime(), 29 * 60 + 30);
  warm = false;
  ASSERT_EQ(IsWarmedUp(&warm), noError);
  EXPECT_TRUE(warm) << "29 min 30 s is 30 minutes";
  EXPECT_EQ(ALIGN_GetWarmupStatus(nullptr), 302);
}

TEST_F(AlignmentExports, TheIntervalCountsFromTheLastAlignmentTimeSet) {
  const std::int64_t now = manager().ReferenceTime().SystemTime100ns();
  const std::int64_t aligned = now - 60 * kTicksPerSecond100ns;
  ASSERT_EQ(manager().SetLastAlignmentTime(&aligned), noError);
  bool elapsed = true;
  AdvanceTo(aligned, 119 * 60 + 29);
  ASSERT_EQ(manager().GetAlignmentIntervalElapsed(&elapsed), noError);
  EXPECT_FALSE(elapsed);
  AdvanceTo(aligned, 119 * 60 + 30);
  ASSERT_EQ(manager().GetAlignmentIntervalElapsed(&elapsed), noError);
  EXPECT_TRUE(elapsed);
  // A time far in the past or future does not overflow the count.
  for (std::int64_t far : {INT64_MIN, INT64_MAX}) {
    ASSERT_EQ(manager().SetLastAlignmentTime(&far), noError);
    ASSERT_EQ(manager().GetAlignmentIntervalElapsed(&elapsed), noError);
    EXPECT_EQ(elapsed, far == INT64_MIN);
  }
  EXPECT_EQ(manager().SetLastAlignmentTime(nullptr), 302);
}

// Aligned before the warm-up ended, the next alignment is due once the
// warm-up ends; aligned warm, once the interval has passed.
TEST_F(AlignmentExports, TheNeedFollowsTheWarmUpFirstAndTheIntervalOnceAlignedWarm) {
  sensor.steadyC = 40.0;
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  EXPECT_FALSE(Needed());
  AdvanceTo(manager().ConnectTime(), 30 * 60);
  EXPECT_TRUE(Needed()) << "warmed up since the alignment";

  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  EXPECT_FALSE(Needed());
  const std::int64_t alignedAt = manager().LastAlignmentTime();
  AdvanceTo(alignedAt, 119 * 60 + 29);
  EXPECT_FALSE(Needed());
  AdvanceTo(alignedAt, 120 * 60);
  EXPECT_TRUE(Needed());
}

TEST_F(AlignmentExports, TheIntervalsAreTheCalibrations) {
  int minutes = 0;
  ASSERT_EQ(GetMinutesForFirstAlignment(&minutes), noError);
  EXPECT_EQ(minutes, 30);
  ASSERT_EQ(GetMinutesForOtherAlignment(&minutes), noError);
  EXPECT_EQ(minutes, 120);
  calibration().minutesForFirstAlignment = 7;
  ASSERT_EQ(GetMinutesForFirstAlignment(&minutes), noError);
  EXPECT_EQ(minutes, 7);
  EXPECT_EQ(GetMinutesForFirstAlignment(nullptr), 302);
  EXPECT_EQ(GetMinutesForOtherAlignment(nullptr), 302);
}

TEST(AlignmentExportsUnconnected, AnswerNotConnected) {
  ManagerTestBench bench;
  bool flag = false;
  int minutes = 0;
  EXPECT_EQ(ALIGN_RunAlignment(), 101);
  EXPECT_EQ(ALIGN_GetAlignmentNeeded(&flag), 101);
  EXPECT_EQ(ALIGN_GetWarmupStatus(&flag), 101);
  EXPECT_EQ(IsAligned(&flag), 101);
  EXPECT_EQ(GetMinutesForFirstAlignment(&minutes), 101);
  EXPECT_EQ(GetMinutesForOtherAlignment(&minutes), 101);
}

TEST(AlignmentExportsSimulated, DoNotAlignAndNeedNoAlignment) {
  ManagerTestBench bench;
  ASSERT_EQ(SetSimMode(), noError);
  EXPECT_EQ(ALIGN_RunAlignment(), 1207);
  bool needed = true;
  ASSERT_EQ(ALIGN_GetAlignmentNeeded(&needed), noError);
  EXPECT_FALSE(needed);
  bool aligned = true;
  ASSERT_EQ(IsAligned(&aligned), noError);
  EXPECT_FALSE(aligned);
  int minutes = 0;
  EXPECT_EQ(GetMinutesForFirstAlignment(&minutes), 302) << "no calibration";
  EXPECT_EQ(GetMinutesForOtherAlignment(&minutes), 302);
}

// The one test of this process that reads the process-wide ramp.
TEST(AlignmentTemperatureRamp, RisesBy5From40AndStartsOverAt25AfterPassing80) {
  ManagerTestBench bench;
  CommandLineScope commandLine({"/temptest"});
  ASSERT_EQ(SetSimMode(), noError);
  EXPECT_TRUE(cDataManager::Current()->TemperatureTestEnabled());
  std::vector<double> readings;
  for (int i = 0; i < 11; ++i) readings.push_back(GetDeviceTemperature());
  EXPECT_EQ(readings, (std::vector<double>{45.0, 50.0, 55.0, 60.0, 65.0, 70.0, 75.0, 80.0, 85.0, 25.0, 30.0}));
}

TEST(AlignmentCommandLineSwitches, TheLastSelfTestSwitchWinsBeforeTheBypassOption) {
  struct Case {
    std::vector<std::string> switches;
    std::uint64_t options;
    std::int32_t level;  // starting from 1
    bool temperatureTest;
  } cases[] = {
      {{"/POSTHIGH"}, 0, 3, false},
      {{"/posthighx"}, 0, 1, false},
      {{"/postlow", "/posthigh"}, 0, 3, false},
      {{"/posthigh", "/postnone"}, 0, 0, false},
      {{"/postmedium"}, 0, 2, false},
      {{"/PostMed", "-x", "/TempTest"}, 0, 2, true},
      {{"/posthigh"}, OPT_BYPASS_POST, 0, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& s : c.switches) name += s + " ";
    SCOPED_TRACE(name);
    ManagerTestBench bench;
    GLOGGER().setCurrentOptionMask(c.options);
    PostLevel::Set(PostLevel::LOW);
    CommandLineScope commandLine(c.switches);
    ASSERT_EQ(SetSimMode(), noError);
    EXPECT_EQ(PostLevel::Get(), c.level);
    EXPECT_EQ(cDataManager::Current()->TemperatureTestEnabled(), c.temperatureTest);
  }
}

}  // namespace
}  // namespace VYX_API::test
