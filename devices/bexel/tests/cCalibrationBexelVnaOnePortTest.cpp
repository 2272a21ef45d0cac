// The VNA one-port engine of the Bexel/Cazmir calibration object over the
// recording stand-ins: the reflection measurement (its settle times, record
// lengths, sequencer program and switches in one register transaction, time
// stamps, retries, statuses, spur avoidance and windows), the set-up of a
// power level, the measurement configurations, the point-by-point and swept
// lists, and the slots over the VNA one-port table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iLO.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "devices/bexel/tests/VnaOnePortBench.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/common/HardwareRecords.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::test {
namespace {

using Kit = cCalibrationBexel::VnaCalKit;

// The fixture adds nothing of its own; Build, Settled, Measure, PlaceWindows and ProgramPacket
// come from the bench. A test builds first, then arranges windows, statuses or results, then
// measures and reads what was recorded. The settings in VnaState belong to the class and not to
// one object, and the tests here write them after Build.
class VnaOnePortTest : public VnaOnePortBench {};

// ---- one reflection coefficient

TEST_F(VnaOnePortTest, ARecordOfBothWindowsGivesTheLoadsReflection) {
  Build();
  // Without this the first measurement would wait 10,000 us more, as the settle time test below
  // shows. The record would then cover 13,260 us instead of 3,260 and the length checked below
  // would not match.
  Settled();
  double re = 0.0, im = 0.0;
  ASSERT_EQ(Measure(&re, &im), 0);
  EXPECT_NEAR(re, iq.reflectionGain.real(), 2e-4);
  EXPECT_NEAR(im, iq.reflectionGain.imag(), 2e-4);
  // Default settings: settleUs 1,010, total 3,260 us, N 365,120.
  EXPECT_EQ(manager.iqRecordLength, kVnaDefaultRecord / 2);
  // The wait is bounded at ten seconds, against a record that covers 3.26 ms.
  EXPECT_EQ(manager.waitTimeoutMs, 10000);
  EXPECT_FALSE(manager.running);
  // Exactly one start: a record that holds both windows on the first attempt is not taken again.
  EXPECT_EQ(manager.RunCalls(), std::vector<bool>{false});
}

TEST_F(VnaOnePortTest, TheSequencerProgramAndTheReflectionSwitchesLeaveInOnePacket) {
  Build();
  Settled();
  // Emptied here so that the first three entries of the journal are the measurement's own.
  rf.ClearJournal();
  double re = 0.0, im = 0.0;
  ASSERT_EQ(Measure(&re, &im), 0);
  const std::vector<std::string> whole = rf.Journal();
  // The reference switches open the transaction the program closes.
  ASSERT_GE(whole.size(), 3u);
  // These are the switches of measurement configuration 2. They have to be in the same transaction
  // as the program, so that the path is on the reference before the first marker runs.
  EXPECT_EQ(std::vector<std::string>(whole.begin(), whole.begin() + 3),
            (std::vector<std::string>{"{", "SetTGCrossover 0", "SetTGBridgeSelect 0"}));
  // A single closing brace in the whole journal is what proves one packet; a second would mean
  // that the switches and the program left separately.
  EXPECT_EQ(std::count(whole.begin(), whole.end(), "}"), 1);
  // S 195 carries a wait in microseconds and S 213 the number of a marker. The reference window
  // follows marker 1 and the reflection window marker 2; each wait of 1,010 us is 112,000 samples
  // at 112 per microsecond plus 10 us. Between them come the switches of configuration 3 and 20 us
  // for them to settle. The expected list has no reference switches, which is why the whole
  // journal is checked above.
  EXPECT_EQ(ProgramPacket(), (std::vector<std::string>{
                                 "{", "S 195 0", "S 213 0", "S 195 0", "S 213 1", "S 195 1010",
                                 "SetTGCrossover 0", "SetTGBridgeSelect 2", "SetTGBridgeEnable 1",
                                 "SetInputSwitchSelect 0", "S 195 0", "S 195 20", "S 213 2", "S 195 1010",
                                 "S 213 3", "}"}));
  EXPECT_FALSE(rf.TransactionOpen());
}

// The expected wait depends on the step before, so the order of the rows is part of the test and
// Settled is left out on purpose: the first row needs the state straight after Build. In the last
// row the high range goes from 5 to 7 while the low-band flag stays set, so nothing is waited for.
TEST_F(VnaOnePortTest, TheGeneratorPathDecidesTheExtraSettleTime) {
  Build();
  struct Step {
    bool lowBand;
    std::int32_t highRange;
    std::int32_t delayUs;  // the sequencer's first wait
  };
  // The first measurement after load waits 10 ms more; then only a change
  // of the low-band flag, or of the high range with both flags clear.
  const Step steps[] = {{true, 0, 10000}, {true, 0, 0},  {false, 0, 10000}, {false, 0, 0},
                        {false, 1, 10000}, {true, 5, 10000}, {true, 7, 0}};
  // The loop keeps one object for all steps, since the engine has to remember the generator path
  // of the previous measurement. A Build inside the loop would make each step a first one.
  for (const Step& s : steps) {
    hw.tgSettings.DerivedFromLO1 = s.lowBand;
    hw.tgSettings.Above6800MHz = s.highRange;
    rf.ClearJournal();
    double re = 0.0, im = 0.0;
    ASSERT_EQ(Measure(&re, &im), 0);
    const std::vector<std::string> packet = ProgramPacket();
    // A fatal check, because the index below would run past the end of a shorter packet.
    ASSERT_GE(packet.size(), 2u);
    EXPECT_EQ(packet[1], "S 195 " + std::to_string(s.delayUs)) << s.lowBand << " " << s.highRange;
    // The first wait lies inside the record, so the record must grow by the same time. With 10,000
    // us the total is 13,260 us, or 1,485,120 samples, and the record length is half of that,
    // 742,560; without it the length is 182,560.
    const std::int32_t total = 2 * (1010 + 120) + 1000 + s.delayUs;
    EXPECT_EQ(manager.iqRecordLength, total * 112 / 2);
  }
}

TEST_F(VnaOnePortTest, AShortRecordIsTakenAgainWithTheShortfallAndMore) {
  Build();
  Settled();
  // The reflection window ends at 412,000: 46,881 samples short of the
  // default record, so the next has 146,881 more, odd, rounded up to even.
  PlaceWindows(112000, 300000 - 112000 - kVnaSwitchGap);
  // The manager holds only the latest record length, so the hook notes it each time the stamps are
  // read, once per attempt.
  std::vector<std::int32_t> lengths;
  // A copy of the stamps just placed. Both attempts get the same ones, so only the longer record
  // can make the second succeed.
  const std::vector<std::uint64_t> stamps = usb.inlineTimestamps;
  usb.inlineTimestampSource = [&] {
    lengths.push_back(manager.iqRecordLength);
    return stamps;
  };
  double re = 0.0, im = 0.0;
  ASSERT_EQ(Measure(&re, &im), 0);
  // The lengths are half the sample counts: 365,120 gives 182,560 and 512,002 gives 256,001. The
  // odd count 512,001 could not be halved exactly, hence the rounding up.
  EXPECT_EQ(lengths, (std::vector<std::int32_t>{kVnaDefaultRecord / 2, (kVnaDefaultRecord + 146882) / 2}));
  EXPECT_NEAR(re, iq.reflectionGain.real(), 2e-4);
  EXPECT_NEAR(im, iq.reflectionGain.imag(), 2e-4);
}

TEST_F(VnaOnePortTest, TheTenthShortRecordFails) {
  Build();
  Settled();
  // Windows that always end past the record asked for.
  usb.inlineTimestampSource = [&] {
    // The stamps are derived from the current record length, so marker 2 moves out with every
    // longer record and the retries cannot catch up.
    const std::uint64_t n = 2u * static_cast<std::uint64_t>(manager.iqRecordLength);
    return std::vector<std::uint64_t>{kVnaT0, kVnaT0 + 10, kVnaT0 + n, kVnaT0 + n + 10};
  };
  // Values that no measurement here would give, to show that a failure leaves the caller's output
  // alone.
  double re = 7.0, im = 7.0;
  EXPECT_EQ(Measure(&re, &im), 3004);
  EXPECT_EQ(usb.inlineTimestampReads, 10);
  // The shortfall is the same each time: the window starts at the end of the record, needs 112,000
  // samples, and one more is added, as in the 46,881 of the test above.
  EXPECT_TRUE(LogHas("TOO FEW SAMPLES, needed 112001 more samples -- MAX ATTEMPTED reached (10)"));
  EXPECT_EQ(re, 7.0);
}

// A reflection window that ends too late is worth a longer record, but these placements end in
// 3004 with their own message. In the third case the reference window would start at 300,000 and
// end at 412,000, past the 365,120 samples of the default record, while the reflection window fits
// easily.
TEST_F(VnaOnePortTest, WindowsOutsideTheRecordAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> stamps;
  };
  const Case cases[] = {
      {"marker 1 before the record", {kVnaT0, kVnaT0 - 1, kVnaT0 + 120000, kVnaT0 + 240000}},
      {"marker 2 before the record", {kVnaT0, kVnaT0 + 10, kVnaT0 - 5, kVnaT0 + 240000}},
      // The reflection window fits, the reference window runs past the end.
      {"reference window past the end", {kVnaT0, kVnaT0 + 300000, kVnaT0 + 1000, kVnaT0 + 120000}},
      {"no marker 2", {kVnaT0, kVnaT0 + 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    Settled();
    // The log is shared by all cases; without the reset a message from an earlier case would
    // satisfy the check of a later one.
    VYX_API::GLOGGER().resetLog();
    // The last case hands over two stamps only, so the engine has to check how many it got before
    // it uses marker 2.
    usb.inlineTimestamps = c.stamps;
    double re = 0.0, im = 0.0;
    EXPECT_EQ(Measure(&re, &im), 3004);
    EXPECT_TRUE(LogHas("Improper time placement, VNA acq timestamp: 1000000"));
  }
}

// Bit 0 of the status word gives 9000 and outranks the unlock bits 1 and 3, which give 9001:
// 0x0003 has both kinds and still reports overrange. A failed wait passes on its own code, while a
// wait that succeeds without data becomes 303.
TEST_F(VnaOnePortTest, StatusesOfTheAcquisition) {
  struct Case {
    const char* name;
    std::uint16_t statusWord;
    ReturnStatus waitStatus;
    bool ready;
    ReturnStatus expected;
    const char* logLine;
  };
  const Case cases[] = {
      {"overrange", 0x0001, 0, true, 9000, nullptr},
      {"overrange and unlock", 0x0003, 0, true, 9000, nullptr},
      {"LO unlock", 0x0002, 0, true, 9001, nullptr},
      {"unlock bit 3", 0x0008, 0, true, 9001, nullptr},
      {"bit 11 is not looked at", 0x0800, 0, true, 0, nullptr},
      {"wait failed", 0, 3101, true, 3101, "failed VNA acq"},
      {"not ready", 0, 0, false, 303, "failed VNA acq - data not ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that a status set for one row cannot reach the next.
    Build();
    Settled();
    VYX_API::GLOGGER().resetLog();
    iq.statusWord = c.statusWord;
    manager.waitStatus = c.waitStatus;
    manager.dataReady = c.ready;
    double re = 0.0, im = 0.0;
    EXPECT_EQ(Measure(&re, &im), c.expected);
    if (c.logLine != nullptr) { EXPECT_TRUE(LogHas(c.logLine)); }
  }
}

// The three failures are tried in the order in which a measurement meets them. Each is cleared
// before the next is set, since the earlier one would otherwise end the call first.
TEST_F(VnaOnePortTest, FailuresOfTheStartAndOfTheTimeStampsArePassedOn) {
  Build();
  Settled();
  // The switches and the program are already queued when the start fails, so the transaction has
  // to be closed on this path too, or later register writes would stay in it.
  manager.runStatus = 3104;
  double re = 0.0, im = 0.0;
  EXPECT_EQ(Measure(&re, &im), 3104);
  // Nothing stays queued behind a failed start.
  EXPECT_FALSE(rf.TransactionOpen());
  manager.runStatus = 0;
  usb.inlineTimestampStatus = 3004;
  EXPECT_EQ(Measure(&re, &im), 3004);
  usb.inlineTimestampStatus = 0;
  // The stamps read well again here, so this 302 can only come from the acquisition information.
  iq.acqInfoStatus = 302;
  EXPECT_EQ(Measure(&re, &im), 302);
}

TEST_F(VnaOnePortTest, ASpurNearTheToneLengthensTheWindow) {
  Build();
  Settled();
  // With a known bandwidth of 200 Hz the window covers one period of it: 1/200 s is 5,000 us, and
  // at 112 samples per microsecond that makes 560,000 samples instead of 112,000.
  hw.vnaIFBandwidthKnown = true;
  hw.vnaIFBandwidthHz = 200.0;
  // The windows must be placed for the longer count before the measurement, or the record would
  // not hold the tone where the engine looks for it.
  PlaceWindows(560000);
  rf.ClearJournal();
  double re = 0.0, im = 0.0;
  ASSERT_EQ(Measure(&re, &im), 0);
  EXPECT_EQ(hw.vnaIFBandwidthOffsets, std::vector<double>{1500.0});
  EXPECT_TRUE(LogHas("IBS: ReqFreq = 1000.000000 MHz, offsetIBS = 1500.00 Hz, Nsamples = 560000 (Default: 112000)"));
  // 560,000 samples: a window of 5,000 us.
  const std::vector<std::string> packet = ProgramPacket();
  ASSERT_GE(packet.size(), 6u);
  // Entry 5 is the wait that spans the reference window: 5,000 us plus the usual 10.
  EXPECT_EQ(packet[5], "S 195 5010");
  EXPECT_NEAR(re, iq.reflectionGain.real(), 2e-4);

  // Bypassed: the samples asked for, the hardware model not asked.
  OptionScope bypass(VYX_API::OPT_VNA_BYPASS_IBS_AVOIDANCE);
  // Emptied so that the check below sees only a query made while the bypass is on; the first
  // measurement left its 1,500 here.
  hw.vnaIFBandwidthOffsets.clear();
  VYX_API::GLOGGER().resetLog();
  PlaceWindows(112000);
  rf.ClearJournal();
  ASSERT_EQ(Measure(&re, &im), 0);
  EXPECT_TRUE(hw.vnaIFBandwidthOffsets.empty());
  EXPECT_FALSE(LogHas("IBS:"));
  EXPECT_EQ(ProgramPacket()[5], "S 195 1010");
}

// The mode selects the taper: 0 is none, 1 to 3 are the tapers listed below, and any other value
// is refused.
TEST_F(VnaOnePortTest, WindowModes) {
  cCalibrationBexel& cal = Build();
  struct Case {
    std::int32_t mode;
    DSPL::WindowType type;
  };
  const Case cases[] = {{1, DSPL::BlackmanHarris}, {2, DSPL::Hamming}, {3, DSPL::Hann}};
  for (const Case& c : cases) {
    cCalibrationBexel::VnaState().windowMode = c.mode;
    DSPL::VecReal32 window;
    ASSERT_EQ(cal.CAL_VNA_OnePort_GetWindow(window, 1000), 0);
    // The factory hands over a raw pointer, which the unique_ptr deletes at the end of each turn.
    // The reference coefficients come from the same library, so the comparison can be exact.
    std::unique_ptr<DSPL::Window> expected(DSPL::WindowFactory::MakeWindow(c.type));
    expected->SetParameters(1000);
    DSPL::VecReal32 coefficients(1000);
    expected->GetCoefficients(coefficients);
    EXPECT_TRUE(window == coefficients) << c.mode;
  }
  // Given five elements beforehand, to show that mode 0 empties a window already in use and does
  // not just leave it.
  DSPL::VecReal32 window(5);
  cCalibrationBexel::VnaState().windowMode = 0;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetWindow(window, 1000), 0);
  EXPECT_EQ(window.GetSize(), 0);
  // Another mode keeps the window.
  cCalibrationBexel::VnaState().windowMode = 3;
  // A window of 64 points is made first, and the refused call asks for 1,000. Had it resized or
  // cleared the window before looking at the mode, the copy taken below would differ.
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetWindow(window, 64), 0);
  cCalibrationBexel::VnaState().windowMode = 4;
  const DSPL::VecReal32 kept = window;
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetWindow(window, 1000), 302);
  EXPECT_TRUE(window == kept);
}

TEST_F(VnaOnePortTest, AWindowedMeasurementStillGivesTheReflection) {
  Build();
  Settled();
  cCalibrationBexel::VnaState().windowMode = 1;
  double re = 0.0, im = 0.0;
  DSPL::VecReal32 window;
  // Called on the engine directly, because the window it fills is checked as well. It comes in
  // empty and has to be built to the sample count, 112,000.
  ASSERT_EQ(engine->CAL_VNA_OnePort_MeasureReflectionCoefficient(&re, &im, 112000, window), 0);
  EXPECT_EQ(window.GetSize(), 112000);
  // The same tolerance as without a taper: the taper's own gain must not show in the reflection.
  EXPECT_NEAR(re, iq.reflectionGain.real(), 2e-4);
  EXPECT_NEAR(im, iq.reflectionGain.imag(), 2e-4);
}

// ---- set-up and configurations

TEST_F(VnaOnePortTest, TheSetUpOfALevel) {
  struct Case {
    const char* name;
    std::uint8_t pcbRevision;
    int loArchitecture;
    bool lo1Offset;
    bool vnaSelect;
    std::vector<bool> pllChanges;
  };
  const Case cases[] = {
      {"revision 5", 5, 2, false, false, {}},
      {"revision 6", 6, 2, false, true, {}},
      {"LO architecture 1", 9, 1, false, true, {true}},
      {"LO architecture 1 with the LO1 offset", 9, 1, true, true, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cCalibrationBexel& cal = Build();
    hw.hardwareInfo.PcbRevision = c.pcbRevision;
    rf.loArchitecture = c.loArchitecture;
    // Cleared after Build, so that only calls made by the set-up are compared below.
    pll.changes.clear();
    rf.ClearJournal();
    manager.calls.clear();
    // The option holds for this turn of the loop only; 0 stands for no option.
    OptionScope options(c.lo1Offset ? VYX_API::OPT_VNA_ENABLE_LO1_OFS : 0);
    ASSERT_EQ(cal.CAL_VNA_OnePort_SetupBand(1), 0);
    std::vector<std::string> expected = {"SetTGCrossover 1", "SetTGBridgeSelect 3"};
    if (c.vnaSelect) expected.push_back("SetTGVNASelect 1");
    expected.insert(expected.end(), {"SetBridgeSwitchSelect 1", "SetInputSwitchSelect 0"});
    EXPECT_EQ(rf.Journal(), expected);
    EXPECT_EQ(pll.changes, c.pllChanges);
    // The order is checked along with the names: the generator and the VNA mode come early and the
    // tuning last, after everything that the level sets.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"SetIQRecordLength", "SetIQBandwidth", "SetTgEnable",
                                                       "SetEnableVnaMode", "SetPreampEnable",
                                                       "SetAutoAttenuationMode", "SetRFAttenuator",
                                                       "SetCalibrationMode", "SetReferenceLevel", "SetCenterFreq"}));
  }
  // Level 1's record: reference -44 dBm, source -30 dBm, no auto attenuation, 0 dB.
  EXPECT_EQ(manager.iqRecordLength, 56000);
  // These values are read after the loop and so come from its last case; the level is 1 in every
  // case.
  EXPECT_EQ(manager.iqBandwidth, 40e6);
  EXPECT_EQ(hw.tgOutputLevel, -30.0);
  EXPECT_EQ(manager.referenceLevel, -44.0);
  EXPECT_FALSE(manager.autoAttenuation);
  EXPECT_EQ(manager.rfAttenuator, 0.0);
  EXPECT_TRUE(hw.narrowFilter);
  EXPECT_TRUE(manager.tgEnable);
  const std::vector<std::string> settings = manager.SettingCalls();
  EXPECT_NE(std::find(settings.begin(), settings.end(), "SetEnableVnaMode(1)"), settings.end());
  EXPECT_EQ(manager.centerFreq, 1e9);
}

// The generator and VNA mode calls come before any switch is moved, so after either failure the
// journal must still be empty. The tuning comes last, and its status becomes the result of the
// set-up.
TEST_F(VnaOnePortTest, TheSetUpStopsAtAGeneratorOrVnaModeFailure) {
  cCalibrationBexel& cal = Build();
  manager.settingFailures["SetTgEnable"] = 9901;
  rf.ClearJournal();
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetupBand(0), 9901);
  EXPECT_TRUE(rf.Journal().empty());
  // The failure of SetTgEnable must go first: it is called before SetEnableVnaMode and would hide
  // the second one.
  manager.settingFailures.clear();
  manager.settingFailures["SetEnableVnaMode"] = 3004;
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetupBand(0), 3004);
  EXPECT_TRUE(rf.Journal().empty());
  manager.settingFailures.clear();
  manager.centerFreqStatus = 3009;
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetupBand(0), 3009);
}

// Configurations 2 and 3 are the switch settings that a reflection measurement uses for its
// reference and reflection windows, so a change here has to agree with the program packet tested
// above.
TEST_F(VnaOnePortTest, MeasurementConfigurations) {
  cCalibrationBexel& cal = Build();
  struct Case {
    std::int32_t config;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {1, {"SetTGCrossover 1", "SetTGBridgeSelect 1"}},
      {2, {"SetTGCrossover 0", "SetTGBridgeSelect 0"}},
      {3, {"SetTGCrossover 0", "SetTGBridgeSelect 2", "SetTGBridgeEnable 1", "SetInputSwitchSelect 0"}},
  };
  for (const Case& c : cases) {
    rf.ClearJournal();
    EXPECT_EQ(cal.CAL_VNA_OnePort_SetMeasurementConfiguration(c.config), 0);
    EXPECT_EQ(rf.Journal(), c.switches) << c.config;
  }
  // 0: the whole set-up of level 0 (source -10 dBm).
  manager.calls.clear();
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetMeasurementConfiguration(0), 0);
  // Level 0 is recognised by its source level, since level 1 would give -30 dBm.
  EXPECT_EQ(hw.tgOutputLevel, -10.0);
  EXPECT_EQ(manager.CallCount("SetEnableVnaMode"), 1u);
  rf.ClearJournal();
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetMeasurementConfiguration(4), 302);
  EXPECT_TRUE(rf.Journal().empty());
}

// ---- the slots' arguments

TEST_F(VnaOnePortTest, LevelsAndStandardsOutsideTheirRangesAre302) {
  cCalibrationBexel& cal = Build();
  double values[2] = {1e9, 2e9};
  EXPECT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, values, nullptr), 302);  // no kit
  Kit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  // A valid table is set up first, so that each 302 below comes from the level or standard and not
  // from a table that was never started.
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, values, &kit), 0);
  double* p = nullptr;
  double* q = nullptr;
  double* r = nullptr;
  double* f = nullptr;
  int count = 0;
  bool measured = false;
  VYX_API::VNAHwConfig config{};
  DSPL::VecReal64 freqs, v1, v2, v3;
  DSPL::MatReal64 m1, m2, m3;
  // Forgets the calls made so far; the counts at the end cover the refused calls only.
  manager.calls.clear();
  // The valid levels are 0 and 1, and these are the values just outside. The standard loop below
  // does the same for 0 to 2.
  for (int level : {-1, 2}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(cal.CAL_VNA_OnePort_SetupBand(level), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureBand(level, 0), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_SetStandardData(level, 0, 2, values, values, values), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(level, &freqs, &m1, &m2, &m3), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardData(level, 0, nullptr, &p, &q, &r), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardArrays(level, 0, &count, &f, &p, &q, &r), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetCalInfo(&config, level), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_IsStandardMeasured(&measured, level), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureStandard(level, 0, 2, values), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardVectors(level, 0, freqs, v1, v2, v3), 302);
  }
  for (int standard : {-1, 3}) {
    SCOPED_TRACE(standard);
    EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureBand(0, standard), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_SetStandardData(0, standard, 2, values, values, values), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardData(0, standard, nullptr, &p, &q, &r), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardArrays(0, standard, &count, &f, &p, &q, &r), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureStandard(0, standard, 2, values), 302);
    EXPECT_EQ(cal.CAL_VNA_OnePort_GetStandardVectors(0, standard, freqs, v1, v2, v3), 302);
  }
  // Nothing reached the instrument.
  EXPECT_EQ(manager.CallCount("SetCenterFreq"), 0u);
  EXPECT_EQ(manager.CallCount("SetTgEnable"), 0u);
}

TEST_F(VnaOnePortTest, LimitsAreMinusOneBeforeAnyCommand) {
  cCalibrationBexel& cal = Build();
  int limit = 0;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetLimit(true, &limit), 0);
  EXPECT_EQ(limit, -1);
  // Set back to 0, so that the -1 checked next must have been written by the second call.
  limit = 0;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetLimit(false, &limit), 0);
  EXPECT_EQ(limit, -1);
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetLimit(true, nullptr), 302);
}

// ---- the table

TEST_F(VnaOnePortTest, InitCalDataLogsTheKitAndStartsTheTable) {
  cCalibrationBexel& cal = Build();
  Kit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  const double list[3] = {1e9, 2e9, 3e9};
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 3, list, &kit), 0);
  const std::string log = Log();
  const char* lines[] = {"CAL_VNA_OnePort_InitCalData()", "NumberStandards:  3", "NumberOfFreqs:    3",
                         "Cal Kit Parameters", "   shortOffsetDelay: 42.063", "   shortOffsetZ0:    50.000",
                         "   shortOffsetLoss:  0.700", "   shortL0: 0.000", "   shortL3: 0.000",
                         "   openOffsetDelay:  37.026", "   openOffsetZ0:     50.000", "   openOffsetLoss:   0.700",
                         "   openC0:  99.140", "   openC1:  353.600", "   openC2:  62.230", "   openC3:  0.000"};
  // Each search starts where the line before was found, so the lines must also come in this order.
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  int count = 0;
  double* freqs = nullptr;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetCalFreqs(&count, &freqs), 0);
  ASSERT_EQ(count, 3);
  // Compares the values behind the returned pointer with the caller's list; the count is checked
  // fatally first because it bounds the read.
  EXPECT_EQ(std::vector<double>(freqs, freqs + 3), std::vector<double>(list, list + 3));
  Kit stored{};
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetCalibrationInfo(&stored), 0);
  EXPECT_EQ(stored.openC1, 353.6);
  EXPECT_EQ(stored.shortOffsetDelayPs, 42.063);
  // A null list or counts below 1: the table's 302.
  EXPECT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 0, list, &kit), 302);
  EXPECT_EQ(cal.CAL_VNA_OnePort_InitCalData(0, 3, list, &kit), 302);
  EXPECT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 3, nullptr, &kit), 302);
}

// Follows one table through its states. Setting data marks the level as measured, writing makes
// the error terms available, a new InitCalData takes that validity away, and reading back restores
// it. Asking for error terms in between gives 3309.
TEST_F(VnaOnePortTest, StandardDataReachTheErrorTermsOnlyOnceWritten) {
  cCalibrationBexel& cal = Build();
  Kit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  const double list[2] = {1e9, 2e9};
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, list, &kit), 0);
  double re[3][2] = {{0.9, 0.8}, {-0.9, -0.8}, {0.01, 0.02}};
  double im[3][2] = {{0.1, 0.2}, {-0.1, -0.2}, {0.001, 0.002}};
  double temps[2] = {40.0, 41.0};
  // All three standards go to level 0 and none to level 1, which therefore stays unmeasured and
  // returns 3309 even after the write.
  for (int s = 0; s < 3; ++s) ASSERT_EQ(cal.CAL_VNA_OnePort_SetStandardData(0, s, 2, re[s], im[s], temps), 0);
  // Another count: 302 and nothing changed.
  double other[3] = {5.0, 5.0, 5.0};
  // The table was started with two frequencies, so three points cannot be matched to it. The old
  // values read back below show that the count is checked before anything is copied.
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetStandardData(0, 1, 3, other, other, other), 302);
  double *pr = nullptr, *pi = nullptr, *pt = nullptr;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardData(0, 1, nullptr, &pr, &pi, &pt), 0);
  EXPECT_EQ(pr[0], -0.9);
  EXPECT_EQ(pi[1], -0.2);
  EXPECT_EQ(pt[1], 41.0);

  bool measured = false;
  ASSERT_EQ(cal.CAL_VNA_OnePort_IsStandardMeasured(&measured, 0), 0);
  EXPECT_TRUE(measured);
  ASSERT_EQ(cal.CAL_VNA_OnePort_IsStandardMeasured(&measured, 1), 0);
  EXPECT_FALSE(measured);
  // Measured, but the table is not valid until written.
  DSPL::VecReal64 freqs;
  DSPL::MatReal64 mr, mi, mt;
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &mr, &mi, &mt), 3309);
  ASSERT_EQ(cal.CAL_VNA_OnePort_WriteToDevice(), 0);
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &mr, &mi, &mt), 0);
  EXPECT_EQ(freqs[1], 2e9);
  // Rows are standards and columns are frequencies: row 2, column 1 is the third standard at 2
  // GHz.
  EXPECT_EQ(mr[2][1], 0.02);
  EXPECT_EQ(mi[0][0], 0.1);
  EXPECT_EQ(mt[1][0], 40.0);
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(1, &freqs, &mr, &mi, &mt), 3309);

  // A new calibration on the same list keeps the measured flag, not the validity.
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, list, &kit), 0);
  ASSERT_EQ(cal.CAL_VNA_OnePort_IsStandardMeasured(&measured, 0), 0);
  EXPECT_TRUE(measured);
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &mr, &mi, &mt), 3309);
  // Read back from the flash: valid again, with the data written.
  ASSERT_EQ(cal.CAL_VNA_OnePort_ReadFromDevice(), 0);
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetErrorTerms(0, &freqs, &mr, &mi, &mt), 0);
  EXPECT_EQ(mr[1][1], -0.8);

  int count = 0;
  double* f = nullptr;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardArrays(0, 2, &count, &f, &pr, &pi, &pt), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(f[0], 1e9);
  EXPECT_EQ(pr[1], 0.02);
  DSPL::VecReal64 vf, vr, vi, vt;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardVectors(0, 0, vf, vr, vi, vt), 0);
  EXPECT_EQ(vr[1], 0.8);
  EXPECT_EQ(vt[0], 40.0);
}

// The first argument of SetPowerLevel is the source level and the second the reference level. Only
// level 0 takes them; level 1 keeps its -30 dBm.
TEST_F(VnaOnePortTest, CalInfoOfALevel) {
  cCalibrationBexel& cal = Build();
  ASSERT_EQ(cal.CAL_VNA_OnePort_SetPowerLevel(-15.0, -25.0), 0);
  VYX_API::VNAHwConfig config{};
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetCalInfo(&config, 0), 0);
  EXPECT_EQ(config.IQBandwidth, 40e6);
  EXPECT_EQ(config.NumSamples, 112000);
  EXPECT_EQ(config.SrcPwrLevelIndBm, -15.0);
  EXPECT_EQ(config.RxRefLevel, -25.0);
  EXPECT_TRUE(config.AutoRF);
  EXPECT_EQ(config.RFAtten, -10.0);
  EXPECT_FALSE(config.PA);
  // The set-up ran with the new levels.
  EXPECT_EQ(hw.tgOutputLevel, -15.0);
  EXPECT_EQ(manager.referenceLevel, -25.0);
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetCalInfo(&config, 1), 0);
  EXPECT_EQ(config.SrcPwrLevelIndBm, -30.0);
  EXPECT_EQ(cal.CAL_VNA_OnePort_GetCalInfo(nullptr, 0), 302);
  // A NaN is refused before anything is stored, so the -15 dBm set earlier is still there
  // afterwards.
  EXPECT_EQ(cal.CAL_VNA_OnePort_SetPowerLevel(std::nan(""), -25.0), 302);
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetCalInfo(&config, 0), 0);
  EXPECT_EQ(config.SrcPwrLevelIndBm, -15.0);
}

// ---- lists

TEST_F(VnaOnePortTest, AListStopsAtItsFirstFailure) {
  cCalibrationBexel& cal = Build();
  Settled();
  int reads = 0;
  const std::vector<std::uint64_t> good = usb.inlineTimestamps;
  usb.inlineTimestampSource = [&] {
    ++reads;
    // The second point gets a marker 1 that lies one sample before the record, which the engine
    // refuses with 3004. The other reads get the normal stamps.
    return reads == 2 ? std::vector<std::uint64_t>{kVnaT0, kVnaT0 - 1, kVnaT0 - 1, kVnaT0} : good;
  };
  manager.deviceTemperature = 43.5;
  const double list[3] = {1e9, 2e9, 3e9};
  // The nines mark elements that were not written: the failed point and the ones after it must
  // keep them, while the first point is already filled in.
  double re[3] = {9, 9, 9}, im[3] = {9, 9, 9}, temps[3] = {9, 9, 9};
  EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureList(3, list, re, im, temps), 3004);
  EXPECT_NEAR(re[0], iq.reflectionGain.real(), 2e-4);
  EXPECT_EQ(temps[0], 43.5);
  EXPECT_EQ(temps[1], 9.0);
  EXPECT_EQ(re[2], 9.0);
  const auto tunes = manager.CenterFreqCalls();
  // Two tunings mean that the third frequency was never approached.
  ASSERT_EQ(tunes.size(), 2u);
  EXPECT_EQ(tunes[1].frequency, 2e9);
  EXPECT_EQ(tunes[1].digitalIF, -1.0);
}

TEST_F(VnaOnePortTest, ASweptListAlwaysStopsTheAcquisitions) {
  cCalibrationBexel& cal = Build();
  // Different from each other on purpose: 300 and 2 are looked for separately in the recorded
  // start, so a swap of the two would be noticed.
  cCalibrationBexel::VnaState().settleDelayUs = 300;
  cCalibrationBexel::VnaState().windowMode = 2;
  const double list[3] = {1e9, 2e9, 3e9};
  double re[3] = {9, 9, 9}, im[3] = {9, 9, 9}, temps[3] = {9, 9, 9};
  // The first point succeeds and the second fails, so the third result is never needed. The stop
  // must still follow, or the sweep would be left running for the next user.
  VnaResults({{0, 0.5, 0.25}, {3014, 0.0, 0.0}});
  EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureListSwept(3, list, re, im, temps), 3014);
  EXPECT_EQ(manager.VNAStopCalls(), 1);
  const auto starts = manager.VNAStartCalls();
  // One start carries the whole list, unlike the point-by-point list, which tunes for each
  // frequency.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].frequencies, std::vector<double>(list, list + 3));
  EXPECT_EQ(starts[0].a, 112000);
  EXPECT_EQ(starts[0].b, 300);
  EXPECT_EQ(starts[0].c, 2);
  EXPECT_EQ(re[0], 0.5);
  EXPECT_EQ(im[0], 0.25);
  EXPECT_EQ(temps[0], manager.deviceTemperature);
  EXPECT_EQ(re[1], 9.0);

  VnaResults({{0, 0.1, 0.2}, {0, 0.3, 0.4}, {0, 0.5, 0.6}});
  EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureListSwept(3, list, re, im, temps), 0);
  // The count includes the stop of the failed sweep above.
  EXPECT_EQ(manager.VNAStopCalls(), 2);
  EXPECT_EQ(im[2], 0.6);
}

TEST_F(VnaOnePortTest, MeasureBandStoresTheSweptStandard) {
  cCalibrationBexel& cal = Build();
  Kit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  const double list[2] = {1e9, 1.5e9};
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, list, &kit), 0);
  VnaResults({{0, -0.95, 0.05}, {0, -0.9, 0.1}});
  ASSERT_EQ(cal.CAL_VNA_OnePort_MeasureBand(1, 1), 0);
  int count = 0;
  double *f = nullptr, *pr = nullptr, *pi = nullptr, *pt = nullptr;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardArrays(1, 1, &count, &f, &pr, &pi, &pt), 0);
  EXPECT_EQ(pr[1], -0.9);
  EXPECT_EQ(pi[0], 0.05);
  bool measured = false;
  // One standard is enough to mark the level as measured; the other two were not touched.
  ASSERT_EQ(cal.CAL_VNA_OnePort_IsStandardMeasured(&measured, 1), 0);
  EXPECT_TRUE(measured);
  EXPECT_EQ(hw.tgOutputLevel, -30.0);  // level 1 was set up
  // A failing point stores nothing.
  double known[2] = {0.03, 0.04};
  ASSERT_EQ(cal.CAL_VNA_OnePort_SetStandardData(1, 2, 2, known, known, known), 0);
  // The first point succeeds with 0.2 and the second fails. The results must be collected
  // completely before they are stored, or the 0.03 below would already be overwritten.
  VnaResults({{0, 0.2, 0.2}, {3004, 0, 0}});
  EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureBand(1, 2), 3004);
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardArrays(1, 2, &count, &f, &pr, &pi, &pt), 0);
  EXPECT_EQ(pr[0], 0.03);
}

TEST_F(VnaOnePortTest, MeasureStandardMeasuresPointByPointAndStores) {
  cCalibrationBexel& cal = Build();
  Settled();
  rf.loArchitecture = 1;
  Kit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  const double list[2] = {1e9, 2e9};
  ASSERT_EQ(cal.CAL_VNA_OnePort_InitCalData(3, 2, list, &kit), 0);
  ASSERT_EQ(cal.CAL_VNA_OnePort_MeasureStandard(0, 2, 2, list), 0);
  // One PLL change for two points: the set-up runs once per standard and not once per frequency.
  EXPECT_EQ(pll.changes, std::vector<bool>{true});
  double *pr = nullptr, *pi = nullptr, *pt = nullptr;
  ASSERT_EQ(cal.CAL_VNA_OnePort_GetStandardData(0, 2, nullptr, &pr, &pi, &pt), 0);
  EXPECT_NEAR(pr[1], iq.reflectionGain.real(), 2e-4);
  EXPECT_NEAR(pi[1], iq.reflectionGain.imag(), 2e-4);
  EXPECT_EQ(pt[0], manager.deviceTemperature);
}

TEST_F(VnaOnePortTest, MeasureDUTLeavesTheSettleDelayAtTwoMilliseconds) {
  cCalibrationBexel& cal = Build();
  Settled();
  double re = 0.0, im = 0.0;
  rf.ClearJournal();
  ASSERT_EQ(cal.CAL_VNA_OnePort_MeasureDUT(&re, &im), 0);
  EXPECT_EQ(cCalibrationBexel::VnaState().settleDelayUs, 2000);
  EXPECT_EQ(ProgramPacket()[1], "S 195 2000");
  // The settle delay takes the place of the first wait and lengthens the record: 2,260 + 1,000 +
  // 2,000 is 5,260 us, which gives 294,560.
  EXPECT_EQ(manager.iqRecordLength, (2 * (1010 + 120) + 1000 + 2000) * 112 / 2);
  EXPECT_NEAR(re, iq.reflectionGain.real(), 2e-4);
  EXPECT_NEAR(im, iq.reflectionGain.imag(), 2e-4);
  // It stays for the next measurements.
  rf.ClearJournal();
  ASSERT_EQ(Measure(&re, &im), 0);
  EXPECT_EQ(ProgramPacket()[1], "S 195 2000");
  // A missing output pointer is refused with 302.
  EXPECT_EQ(cal.CAL_VNA_OnePort_MeasureDUT(nullptr, &im), 302);
}

// Worked by hand: (1 + 2i)(3 + 4i) / 25 = (-5 + 10i) / 25, that is -0.2 + 0.4i. The negative
// imaginary part of the divisor would reveal a missing conjugate.
TEST(VnaOnePortMath, ComplexDivide) {
  DSPL::Cplx64 num{};
  num.re = 1.0;
  num.im = 2.0;
  DSPL::Cplx64 den{};
  den.re = 3.0;
  den.im = -4.0;
  const DSPL::Cplx64 q = cCalibrationBexel::ComplexDivide(num, den);
  const std::complex<double> expected = std::complex<double>(1.0, 2.0) / std::complex<double>(3.0, -4.0);
  EXPECT_DOUBLE_EQ(q.re, expected.real());
  EXPECT_DOUBLE_EQ(q.im, expected.imag());
}

}  // namespace
}  // namespace VYXBexel_API::test
