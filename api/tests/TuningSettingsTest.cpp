// The tuning and level settings through the C interface, on the real
// controller and the emulated instrument with fake family objects: what
// reaches the wire for a centre frequency, the LO1 lock failure left pending
// for the next run, the switches that redo the gain plan, the preset, the
// forced rewrite of ResetCachedValues, the record-length limit and the
// external reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "api/consumers/ExternalCorrection.h"
#include "api/hardware/iCGen.h"
#include "api/tests/ManagerTestBench.h"
#include "api/usb/cUSBController.h"

namespace VYX_API::test {
namespace {

// Entries are compared as whole strings, so "SetReferenceLevel" does not count a longer name that
// merely contains it. A name that never occurs gives 0, which the tests use to show that nothing
// was applied.
int CountOf(const std::vector<std::string>& calls, const char* name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// Each test gets a fresh fixture, so its own bench and its own connection. SetUp connects first
// and then empties the call list, because the calls made while connecting would otherwise be
// counted with those of the test. A failed connection is fatal, and gtest then skips the test
// body.
class TuningSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    hw().calls.clear();
  }
  // Dereferences the current manager without a check, so it may be used only while a device is
  // connected, which SetUp has ensured before the body runs.
  cDataManager& Manager() { return *cDataManager::Current(); }
  FakeHW& hw() { return *bench.factory->hw; }
  // Takes a packet count noted earlier as the index of the first packet to look at. Word 2 of a
  // packet is its command, after the sequence number and the byte count. Both write commands
  // count, since either may carry a register write, and the size test keeps w[2] from being read
  // in a shorter packet.
  std::size_t WritePacketsSince(std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
      const auto w = bench.Wire().Words(i);
      if (w.size() > 2 && (w[2] == cUSBController::CMD_WR_REG || w[2] == cUSBController::CMD_WR_REG_OV)) ++n;
    }
    return n;
  }

  ManagerTestBench bench;
};

TEST_F(TuningSettings, TheSameCentreFrequencyTwiceIsWrittenOnce) {
  std::size_t from = bench.Wire().Count();
  ASSERT_EQ(CONFIG_SetCenterFreq(2.4e9), noError);
  // Total and write packets are both 1, so the one packet is the write and the lock check added
  // none of its own.
  EXPECT_EQ(bench.Wire().Count() - from, 1u) << "one packet";
  EXPECT_EQ(WritePacketsSince(from), 1u) << "the tune under its descriptor, in one write packet";
  EXPECT_EQ(CountOf(hw().calls, "SetCenterFreq"), 1);
  EXPECT_EQ(CountOf(hw().calls, "CheckLo1LockStatus"), 1);

  hw().calls.clear();
  from = bench.Wire().Count();
  // The second call uses the export without the prefix. It finds the value set through
  // CONFIG_SetCenterFreq unchanged, so both names must share one stored setting.
  ASSERT_EQ(SetCenterFreq(2.4e9), noError);
  EXPECT_EQ(bench.Wire().Count(), from) << "nothing on the wire";
  EXPECT_TRUE(hw().calls.empty()) << "no tune and no lock check";

  double cf = 0.0, tuned = 0.0, sampledIF = -1.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, 2.4e9);
  // The tuned value is moved 125 Hz away from the client's 2.4 GHz by hand. A getter that merely
  // returned the client's value would then fail.
  hw().freqSettings.TunedCenterFreq = 2.4e9 + 125.0;
  hw().freqSettings.DigitalIFFreq = 28e6;
  ASSERT_EQ(GetTunedCenterFreq(&tuned), noError);
  EXPECT_DOUBLE_EQ(tuned, 2.4e9 + 125.0);
  ASSERT_EQ(GetCenterFrequencyAtSampledIF(&sampledIF), noError);
  EXPECT_DOUBLE_EQ(sampledIF, 28e6);
}

TEST_F(TuningSettings, AnUnlockedTuneGives3009AndTheNextRunTunesAgain) {
  // With the flag off the lock checks fail, so the controller makes its first tune and then every
  // one of its kLo1LockRetries repeats before it gives up.
  hw().lo1Locked = false;
  EXPECT_EQ(CONFIG_SetCenterFreq(3e9), cDataManager::kLo1NotLocked);
  EXPECT_EQ(CountOf(hw().calls, "SetCenterFreq"), 1 + cDataManager::kLo1LockRetries);
  double cf = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, 3e9) << "the client's value stays";

  hw().lo1Locked = true;
  // Without this the failed tunes above would be added to the single tune expected from the run.
  hw().calls.clear();
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(CountOf(hw().calls, "SetCenterFreq"), 1) << "still pending: the run tunes";
  EXPECT_EQ(CountOf(hw().calls, "CheckLo1LockStatus"), 1);
  EXPECT_DOUBLE_EQ(hw().freqSettings.CenterFreq, 3e9);

  // The second run is the counter-check: once a tune has locked, the pending mark is gone and a
  // run leaves the frequency alone.
  hw().calls.clear();
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(CountOf(hw().calls, "SetCenterFreq"), 0) << "applied now";
}

TEST_F(TuningSettings, SwitchesThatMoveTheGainPlanReapplyTheLevelAtTheNextRun) {
  // One switch for each row: the call that changes it and the name the fake hardware records for
  // it. The lambdas capture nothing, which is what lets them convert to the plain function
  // pointer.
  struct Case {
    const char* name;
    ReturnStatus (*change)();
    const char* hardwareCall;
  };
  const Case cases[] = {
      {"preamplifier", [] { return CONFIG_SetRFPreampEnable(true); }, "SetPreampEnable"},
      {"manual attenuator", [] { return CONFIG_SetRFAttenuator(10.0); }, "SetRFAttenuator"},
      {"auto attenuation", [] { return CONFIG_SetAutoAttenuationEnable(false); }, "SetAutoAttenuationMode"},
      {"optimisation mode", [] { return SetSignalPathOptimizationMode(2); }, "SetSignalPathOptimizationMode"},
  };
  // The cases share one connection, and a setting made by one case stays for the next. The getters
  // after the loop rely on this: they read the preamplifier, attenuator and mode left behind by
  // the cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The attenuator moves the gain plan only in manual mode; auto mode is switched off from on.
    hw().autoAttenuation = std::string(c.name) != "manual attenuator";
    // A run with nothing changed applies no level.
    ASSERT_EQ(DEVICE_Run(), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    // The first run takes up whatever the connection or the preceding case left pending. Only the
    // second run, counted from an empty list, shows that an unchanged state applies no level.
    hw().calls.clear();
    ASSERT_EQ(DEVICE_Run(), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    ASSERT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 0);

    // The effect comes in two steps. The switch itself reaches the hardware at once, while the
    // reference level that depends on it is only marked and is written by the next run, so the
    // count goes from 0 to 1 across DEVICE_Run.
    ASSERT_EQ(c.change(), noError);
    EXPECT_EQ(CountOf(hw().calls, c.hardwareCall), 1);
    EXPECT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 0) << "nothing applied until the run";
    ASSERT_EQ(DEVICE_Run(), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    EXPECT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 1) << "the run redoes the gain plan";
    // The gain settings used by the run must carry the preamplifier state of that moment, or the
    // plan would be worked out for the wrong path.
    EXPECT_EQ(hw().gainSettings.PreampEnable, hw().preampEnable);

    // The same setting again changes nothing.
    hw().calls.clear();
    ASSERT_EQ(c.change(), noError);
    EXPECT_EQ(CountOf(hw().calls, c.hardwareCall), 0);
  }
  bool on = false;
  ASSERT_EQ(CONFIG_GetRFPreampEnable(&on), noError);
  EXPECT_TRUE(on);
  double dB = 0.0;
  ASSERT_EQ(CONFIG_GetRFAttenuator(&dB), noError);
  EXPECT_DOUBLE_EQ(dB, 10.0) << "manual: the setting";
  hw().autoAttenuation = true;
  // 25 dB differs from the 10 dB set by the client, so the answer shows which of the two the
  // getter took.
  hw().rfAttenuator = 25.0;
  ASSERT_EQ(GetRFAttenuator(&dB), noError);
  EXPECT_DOUBLE_EQ(dB, 25.0) << "auto: what the hardware chose";
  int mode = -1;
  ASSERT_EQ(GetSignalPathOptimizationMode(&mode), noError);
  EXPECT_EQ(mode, 2);
  // 0.5 is exact in float as well as in double, so the widened value can be compared without a
  // tolerance.
  hw().attenuatorStepSize = 0.5f;
  ASSERT_EQ(CONFIG_GetRFAttenuatorStepSize(&dB), noError);
  EXPECT_DOUBLE_EQ(dB, 0.5);
}

TEST_F(TuningSettings, NarrowFilterAndLevelReadBack) {
  bool on = false;
  // The filter is read back once as true and once as false, through both pairs of names, so a
  // getter with a fixed answer cannot pass.
  ASSERT_EQ(CONFIG_SetNarrowFilterEnable(true), noError);
  ASSERT_EQ(CONFIG_GetNarrowFilterEnable(&on), noError);
  EXPECT_TRUE(on);
  ASSERT_EQ(SetNarrowFilterSelect(false), noError);
  ASSERT_EQ(GetNarrowFilterSelect(&on), noError);
  EXPECT_FALSE(on);

  ASSERT_EQ(CONFIG_SetReferenceLevel(-25.0), noError);
  EXPECT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 1);
  EXPECT_DOUBLE_EQ(hw().gainSettings.RefLevel, -25.0);
  // The count stays at 1 after the second export name is called with the same level, so the
  // unprefixed name compares against the same stored level.
  ASSERT_EQ(SetReferenceLevel(-25.0), noError);
  EXPECT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 1) << "unchanged: not written again";
  double dBm = 0.0;
  ASSERT_EQ(CONFIG_GetReferenceLevel(&dBm), noError);
  EXPECT_DOUBLE_EQ(dBm, -25.0);
  double limit = 0.0;
  ASSERT_EQ(CONFIG_GetMaxCenterFreq(&limit), noError);
  EXPECT_DOUBLE_EQ(limit, 6.2e9);
  ASSERT_EQ(GetMinCenterFreq(&limit), noError);
  EXPECT_DOUBLE_EQ(limit, 9e3);
}

TEST_F(TuningSettings, MaxRecordLengthAt56MHzIs126Million) {
  double rate = 0.0;
  // The bandwidth selects the sample rate, and the limit follows from that rate: 40 MHz gives 56
  // MS/s, and 126,000,000 samples at that rate last 2.25 s. The ADC rate checked below is twice
  // the IQ rate, 112 MS/s.
  ASSERT_EQ(Manager().SetIQBandwidth(40e6), noError);
  ASSERT_EQ(Manager().GetIQSampleRate(&rate), noError);
  ASSERT_DOUBLE_EQ(rate, 56e6);
  std::int32_t samples = -1;
  ASSERT_EQ(Manager().GetMaxIQRecordLength(&samples), noError);
  EXPECT_EQ(samples, 126000000);
  double adc = 0.0;
  ASSERT_EQ(Manager().GetADCSampleRate(&adc), noError);
  EXPECT_DOUBLE_EQ(adc, 112e6);
  EXPECT_EQ(Manager().GetMaxIQRecordLength(nullptr), errorParameter);
}

TEST_F(TuningSettings, PresetRestoresTheDefaultsAndRecordLengthZero) {
  // Every setting is first moved away from its default, otherwise a preset that did nothing would
  // pass the checks below.
  ASSERT_EQ(CONFIG_SetCenterFreq(2e9), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-30.0), noError);
  ASSERT_EQ(Manager().SetIQBandwidth(5e6), noError);
  ASSERT_EQ(Manager().SetIQRecordLength(4096), noError);
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);

  ASSERT_EQ(CONFIG_Preset(), noError);
  // The level and the mode start at -1 because the expected defaults are 0, so a getter that left
  // its argument untouched would be noticed.
  double cf = 0.0, bw = 0.0, dBm = -1.0;
  int mode = -1;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  ASSERT_EQ(Manager().GetIQBandwidth(&bw), noError);
  ASSERT_EQ(CONFIG_GetReferenceLevel(&dBm), noError);
  ASSERT_EQ(TRIG_GetTriggerMode(&mode), noError);
  EXPECT_DOUBLE_EQ(cf, 1.5e9);
  EXPECT_DOUBLE_EQ(bw, 40e6);
  EXPECT_DOUBLE_EQ(dBm, 0.0);
  EXPECT_EQ(Manager().GetIQRecordLength(), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_DOUBLE_EQ(hw().freqSettings.CenterFreq, 1.5e9) << "tuned, not only stored";
  EXPECT_DOUBLE_EQ(hw().gainSettings.RefLevel, 0.0);
  // The forced update must not outlast the preset, since it makes unchanged settings go out again.
  EXPECT_FALSE(hw().forceSettingsUpdate);
  // The measurement keeps the client's frequency and record length too, and these have to follow
  // the preset along with the manager's own values.
  EXPECT_DOUBLE_EQ(Manager().Measurement().ClientCenterFreq(), 1.5e9);
  EXPECT_EQ(Manager().Measurement().ClientIQRecordLength(), 0);
}

TEST_F(TuningSettings, PresetRunsEveryStepAndReportsTheFirstFailure) {
  // A length other than 0 is needed here, so that reading 0 afterwards proves that the
  // record-length step ran.
  ASSERT_EQ(Manager().SetIQRecordLength(4096), noError);
  // The frequency step now fails with the lock error. Preset must keep that code as its result,
  // yet go on with the level and the record length and still switch the forced update off.
  hw().lo1Locked = false;
  EXPECT_EQ(Preset(), cDataManager::kLo1NotLocked);
  EXPECT_EQ(Manager().GetIQRecordLength(), 0) << "the steps after the failure ran";
  EXPECT_GE(CountOf(hw().calls, "SetReferenceLevel"), 1);
  EXPECT_FALSE(hw().forceSettingsUpdate);
}

TEST_F(TuningSettings, ResetCachedValuesRewritesUnchangedSettingsUnderForcedUpdate) {
  // These are the same two values that are passed to ResetCachedValues below. Set beforehand, they
  // count as unchanged, and an ordinary set would write nothing.
  ASSERT_EQ(CONFIG_SetCenterFreq(1.5e9), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  hw().calls.clear();
  hw().forcedWrites = 0;
  const std::size_t from = bench.Wire().Count();
  ASSERT_EQ(Manager().ResetCachedValues(1.5e9, 0.0), noError);
  EXPECT_EQ(CountOf(hw().calls, "SetCenterFreq"), 1);
  EXPECT_EQ(CountOf(hw().calls, "SetReferenceLevel"), 1);
  // One forced write for the frequency and one for the level make 2. A count of 1 would mean that
  // forcing had ended after the first setting or started after it.
  EXPECT_EQ(hw().forcedWrites, 2) << "both written while forced";
  EXPECT_FALSE(hw().forceSettingsUpdate) << "forced update off again";
  EXPECT_EQ(WritePacketsSince(from), 2u) << "each under its own descriptor";
}

// Stands in for the clock generator and answers the reference query with the frequency given at
// construction. The test uses a negative value for a generator that finds no reference.
class FixedClockGenerator : public iCGen {
 public:
  explicit FixedClockGenerator(double hz) : m_hz(hz) {}
  double GetExternalReferenceFreq() override { return m_hz; }

 private:
  double m_hz;
};

TEST_F(TuningSettings, ExternalReferenceFrequencyOr3010WithoutOne) {
  double hz = 0.0;
  EXPECT_EQ(CONFIG_GetExternalRefFrequency(&hz), cDataManager::kExternalReferenceNotEnabled)
      << "no clock generator to measure it";
  FixedClockGenerator none(-1.0), tenMHz(10e6);
  // The control is handed a plain pointer to a local object. Both a missing generator and one that
  // answers -1 must give the same status, so clients need to handle only one case.
  bench.factory->rfControl->clockGenerator = &none;
  EXPECT_EQ(GetExternalRefFrequency(&hz), cDataManager::kExternalReferenceNotEnabled);
  bench.factory->rfControl->clockGenerator = &tenMHz;
  ASSERT_EQ(CONFIG_GetExternalRefFrequency(&hz), noError);
  EXPECT_DOUBLE_EQ(hz, 10e6);
  // The generators are locals of this test, while the bench belongs to the fixture and lives
  // longer. The pointer is cleared so that it does not dangle during teardown.
  bench.factory->rfControl->clockGenerator = nullptr;
}

TEST_F(TuningSettings, InputAndReferenceOutputGoToRFControl) {
  std::size_t from = bench.Wire().Count();
  ASSERT_EQ(CONFIG_SetRFInputEnable(true), noError);
  EXPECT_EQ(bench.Wire().Count(), from) << "enabled already: nothing written";
  bool on = true;
  ASSERT_EQ(SetInputEnable(false), noError);
  ASSERT_EQ(CONFIG_GetRFInputEnable(&on), noError);
  // The getter is compared with the state held by the RF control itself, which shows that it
  // reports that state and not a separate copy.
  EXPECT_EQ(on, bench.factory->rfControl->GetInputEnable());
  ASSERT_EQ(SetInternalReferenceOut(true), noError);
  ASSERT_EQ(GetInternalReferenceOut(&on), noError);
  EXPECT_EQ(on, bench.factory->rfControl->GetInternalReferenceOut());
}

// Uses its own bench instead of the fixture, because the first half needs a state in which no
// device has been connected yet.
TEST(TuningSettingsExports, NeedAConnectionAndRefuseNullResults) {
  ManagerTestBench bench;
  double d = 0.0;
  EXPECT_EQ(CONFIG_SetCenterFreq(1e9), errorNotConnected);
  EXPECT_EQ(CONFIG_GetCenterFreq(&d), errorNotConnected);
  EXPECT_EQ(CONFIG_Preset(), errorNotConnected);
  EXPECT_EQ(SetCenterFreqInternal(1e9), errorNotConnected);
  EXPECT_EQ(CONFIG_SetRFPreampEnable(true), errorNotConnected);
  EXPECT_EQ(GetTunedCenterFreq(&d), errorNotConnected);
  EXPECT_EQ(SetExternalGainIndB(3.0), errorNotConnected);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The connection is made first, so the refusals can only concern the null pointer. A braced list
  // is evaluated from left to right, so the index in a failure message names the getter: 4 is
  // GetTunedCenterFreq.
  const ReturnStatus nulls[] = {
      CONFIG_GetCenterFreq(nullptr),       CONFIG_GetReferenceLevel(nullptr),
      CONFIG_GetMaxCenterFreq(nullptr),    CONFIG_GetMinCenterFreq(nullptr),
      GetTunedCenterFreq(nullptr),         GetCenterFrequencyAtSampledIF(nullptr),
      CONFIG_GetRFAttenuator(nullptr),     CONFIG_GetRFAttenuatorStepSize(nullptr),
      CONFIG_GetAutoAttenuationEnable(nullptr), CONFIG_GetRFPreampEnable(nullptr),
      CONFIG_GetRFInputEnable(nullptr),    CONFIG_GetNarrowFilterEnable(nullptr),
      GetSignalPathOptimizationMode(nullptr), CONFIG_GetExternalRefFrequency(nullptr),
      GetInternalReferenceOut(nullptr),
  };
  for (std::size_t k = 0; k < std::size(nulls); ++k) EXPECT_EQ(nulls[k], errorParameter) << "getter " << k;
}

TEST(TuningSettingsExports, ExternalGainReachesTheChannelCorrections) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // A negative value with a fraction shows that neither the sign nor the decimals are lost on the
  // way to the calibration.
  ASSERT_EQ(SetExternalGainIndB(-6.5), noError);
  EXPECT_EQ(bench.factory->calibration->externalGainCalls, 1);
  EXPECT_DOUBLE_EQ(bench.factory->calibration->externalGainDb, -6.5);
}

TEST(TuningSettingsExports, CorrectionTablesReachTheExternalCorrectionAndTheNextRun) {
  ManagerTestBench bench;
  const double freqs[] = {100e6, 1e9, 3e9};
  const double gains[] = {-1.0, -2.5, -4.0};
  // The fields are the enable switch, the number of points and the two arrays. The descriptor only
  // points at the arrays, so they have to stay alive for the call.
  const ExternalCorrectionTableDescriptor cable{true, 3, freqs, gains};
  const ExternalCorrectionTableDescriptor off{false, 0, nullptr, nullptr};
  EXPECT_EQ(SetExternalCorrectionTables(&cable, &off, &off), errorNotConnected);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  FakeCalibration& calibration = *bench.factory->calibration;
  // Connecting may already have updated the corrections, so the check counts from here and expects
  // exactly one more.
  const int updates = calibration.channelCorrectionUpdates;
  ASSERT_EQ(SetExternalCorrectionTables(&cable, &off, &off), noError);
  EXPECT_EQ(calibration.channelCorrectionUpdates, updates + 1) << "the channel corrections are recomputed";
  ExternalCorrection* table = cDataManager::Current()->GetExternalCorrection();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsTableEnabled(0));
  EXPECT_FALSE(table->IsTableEnabled(1));
  double gain = 0.0;
  // 1 GHz is the second point of the table, so its gain comes back without interpolation, and no
  // other enabled table adds to it.
  ASSERT_EQ(table->GetCorrectionAt(&gain, 1e9), noError);
  EXPECT_DOUBLE_EQ(gain, -2.5);

  // A table that cannot be used changes nothing.
  const double backwards[] = {3e9, 1e9};
  const ExternalCorrectionTableDescriptor bad{true, 2, backwards, gains};
  // The frequencies of the second table fall from 3 GHz to 1 GHz, which is refused. The first
  // argument would switch table 0 off, so finding that table still enabled below proves that the
  // three tables are checked before any of them is applied.
  EXPECT_EQ(SetExternalCorrectionTables(&off, &bad, &off), errorParameter);
  EXPECT_EQ(SetExternalCorrectionTables(nullptr, &off, &off), errorParameter);
  EXPECT_TRUE(table->IsTableEnabled(0));

  ASSERT_EQ(DEVICE_PrepareForRun(), noError);
  // Compares addresses, not contents: the channel correction must hold the very object that the
  // manager returned.
  EXPECT_EQ(calibration.channelCorrection.correctionTable.get(), table) << "handed to the channel correction";
}

TEST(TuningSettingsExports, QueryStatusAnswersZeroWithOrWithoutAManager) {
  ManagerTestBench bench;
  // Unlike the settings above, these two calls are expected to succeed without a connection, so
  // they are made once before connecting and once after.
  EXPECT_EQ(POST_QueryStatus(), noError);
  EXPECT_EQ(SetExternalCorrections(), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(POST_QueryStatus(), noError);
  EXPECT_EQ(SetExternalCorrections(), noError);
}

}  // namespace
}  // namespace VYX_API::test
