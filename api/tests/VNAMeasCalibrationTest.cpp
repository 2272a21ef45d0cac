// The VNA engine's hardware hand-over and calibration against the recording
// stand-ins: the hardware configuration of a level, the call lists into and
// out of VNA mode, the start of a calibration (full range and custom list),
// the standards' sweeps from results made with known error terms, the
// points without a valid result, stops from the client and from a callback,
// and the debug plots.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/swept/VNAFrequencyList.h"
#include "api/swept/VNAMeas.h"
#include "api/tests/Eventually.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeJournal.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/RecordingLO.h"
#include "meascore/VnaOnePortCorrection.h"
#include "sigcore/tests/RecordingMatlabServer.h"

namespace VYX_API::test {
namespace {

using CplxD = std::complex<double>;

// The bridge's error terms at f (Hz): directivity, source match and
// reflection tracking, each varying with frequency.
CplxD CalTestE00(double f) { return {0.05 + 0.01 * f / 1e9, -0.02}; }
CplxD CalTestE11(double f) { return {0.1, -0.05 * f / 1e9}; }
// Magnitude 0.9 with the phase of a 0.4 ns delay: at 1 GHz the angle is -0.8 pi, or -144 degrees.
CplxD CalTestE01E10(double f) { return 0.9 * std::polar(1.0, -2.0 * M_PI * f * 0.4e-9); }
// What the bridge reports for a true reflection rc at f.
CplxD CalTestRaw(double f, CplxD rc) { return CalTestE00(f) + CalTestE01E10(f) * rc / (1.0 - CalTestE11(f) * rc); }
// The device under test.
CplxD CalTestDut(double f) { return std::polar(0.4, 1.0 - f / 1e9); }

// Actual reflections of the ideal kit's open, short and load.
const CplxD kCalTestActual[3] = {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.0}};

// What the callbacks saw; the callbacks are plain functions, so the test
// reaches them through this one object.
struct CalCallbackLog {
  // Guards the fields below: the callbacks write them from the measurement worker while the test
  // thread polls the counts.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<std::uint16_t, float>> statuses;
  int completes = 0;
  // The first status callback takes this pointer and clears it, so one sweep asks for one stop
  // however many points follow.
  VNAMeas* stopFromStatus = nullptr;  // stopped from the first status callback
  std::vector<ReturnStatus> stopAnswers;

  // The log is one global object that outlives each fixture, so counts and a leftover stop request
  // have to be cleared before a test or a new pass relies on them.
  void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    statuses.clear();
    completes = 0;
    stopFromStatus = nullptr;
    stopAnswers.clear();
  }
};
CalCallbackLog g_calLog;

void CalTestStatusCallback(std::int32_t zero, std::uint16_t status, float percent) {
  EXPECT_EQ(zero, 0);
  VNAMeas* stop = nullptr;
  {
    // The pointer is taken and cleared in one locked step, and the lock is given up before
    // StopMeasurement() runs. The mutex is not recursive, so holding it across the call would
    // block the later lock for the answer and keep the test thread from reading the log.
    std::lock_guard<std::mutex> guard(g_calLog.lock);
    g_calLog.statuses.emplace_back(status, percent);
    stop = g_calLog.stopFromStatus;
    g_calLog.stopFromStatus = nullptr;
  }
  if (stop != nullptr) {
    const ReturnStatus answer = stop->StopMeasurement();
    std::lock_guard<std::mutex> guard(g_calLog.lock);
    g_calLog.stopAnswers.push_back(answer);
  }
  g_calLog.changed.notify_all();
}

void CalTestCompleteCallback() {
  std::lock_guard<std::mutex> guard(g_calLog.lock);
  ++g_calLog.completes;
  g_calLog.changed.notify_all();
}

// The status callbacks seen so far.
std::size_t CalTestStatusCount() {
  std::lock_guard<std::mutex> guard(g_calLog.lock);
  return g_calLog.statuses.size();
}

// The test thread polls this while the worker may be counting up, hence the lock.
int CalTestCompletes() {
  std::lock_guard<std::mutex> guard(g_calLog.lock);
  return g_calLog.completes;
}

VNACalKitData CalTestIdealKit() {
  VNACalKitData kit{};
  kit.CalKitInfo.shortOffsetZ0Ohm = 50.0;
  kit.CalKitInfo.openOffsetZ0Ohm = 50.0;
  // Marks in the opaque parts of an otherwise zero kit let the memcmp checks notice if those bytes
  // are lost on the way into the record. The two 50 ohm impedances are needed as well: a kit with
  // an open impedance of 0 is refused.
  kit.OpaqueValue[3] = 0x5A;
  kit.OpaqueBlock[700] = 0xA5;
  return kit;
}

// Copies into a standard vector so that whole lists can be compared, and printed on failure, in
// one expectation.
std::vector<double> CalTestValues(const DSPL::VecReal64& v) {
  std::vector<double> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

class VNAMeasCalibrationTest : public ::testing::Test {
 protected:
  VNAMeasCalibrationTest() {
    StartLog(LOG_ERROR | LOG_VNA | LOG_SETTINGS | LOG_TRACE);
    g_calLog.Reset();
    manager.hw = &hw;
    manager.rfControl = &rf;
    manager.deviceTemperature = 30.0;
    manager.vnaMinHz = 10e6;
    manager.vnaMaxHz = 6.2e9;
    hw.tgFreqResolution = 1e3;
    hw.vnaFreqListEchoes = true;
    rf.loArchitecture = 1;
    rf.lo1Pll = &pll;
    meas.SetCalibrationStatusCallback(CalTestStatusCallback);
    meas.SetCalibrationCompleteCallback(CalTestCompleteCallback);
    // A fixed stamp lets the full-range test compare the record's date, instrument and serial
    // number exactly.
    meas.SetStampSource([] {
      VNACalibrationStamp stamp;
      stamp.calDateTime = 1765000000;
      stamp.nomenclature = "VYXB03A";
      stamp.serialNumber = "B0301234";
      return stamp;
    });
    // Without this link, starting a calibration or measuring a standard answers errorNotSupported.
    meas.LinkManager(&manager);
    // Every result answers the wanted frequency with the raw reflection of
    // the standard on the bridge.
    manager.vnaResponder = [this](double f) {
      // onBridge is read through this when a point is answered, not when the lambda is made, so
      // one responder serves the three standards.
      FakeDataManager::VNAResultScript r;
      r.requestedFreq = f;
      // The generator frequency is 7 Hz off on purpose: such points still have to be stored. The
      // test for a wrong frequency shifts requestedFreq instead.
      r.tgFreq = f + 7.0;
      const CplxD raw = CalTestRaw(f, onBridge);
      r.reflection = {raw.real(), raw.imag()};
      return r;
    };
  }
  ~VNAMeasCalibrationTest() override {
    // The worker must have ended before the members go. cal and requestFreqs are declared after
    // meas and so are destroyed before it, and a sweep still running could touch them.
    meas.JoinMeasurementThread();
    // The option mask belongs to the global logger, so options set by one test would otherwise
    // reach the next.
    GLOGGER().setCurrentOptionMask(0);
  }

  // A custom request over freqs (the array stays with the fixture).
  VNASweepRequest CustomRequest(std::vector<double> freqs, std::int32_t level = 0) {
    // A new request replaces the array behind the earlier ones, so only the latest request may be
    // used. A test that built another in between has to build its own again.
    requestFreqs = std::move(freqs);
    // The last field is the calibration type: 1 takes the custom list, 0 the full range. The 1000
    // Hz IF bandwidth gives the 112000 samples expected in the tests below.
    return VNASweepRequest{level, 1000.0, static_cast<std::int32_t>(requestFreqs.size()), requestFreqs.data(), 1};
  }

  // Measures one standard and waits for its complete callback.
  void MeasureStandard(int standard) {
    // The count is taken before the start, as a quick sweep could complete before a later reading.
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next line.
    const int before = CalTestCompletes();
    // Set before the sweep starts, because the responder reads it for the first point.
    onBridge = kCalTestActual[standard];
    ASSERT_EQ(meas.CalibrateStandard(standard), noError);
    ASSERT_TRUE(Eventually([&] { return CalTestCompletes() == before + 1; })) << "standard " << standard;
  }

  // Measures one standard whose sweep has no complete callback: waits for
  // the last point's status, then joins the worker.
  void MeasureStandardWithoutStore(int standard, std::size_t points) {
    const std::size_t before = CalTestStatusCount();
    onBridge = kCalTestActual[standard];
    ASSERT_EQ(meas.CalibrateStandard(standard), noError);
    // The last status can arrive while the worker is still finishing. Joining it afterwards makes
    // sure that whatever it would store or report has happened before the test checks that nothing
    // was.
    ASSERT_TRUE(Eventually([&] { return CalTestStatusCount() == before + points; }));
    meas.JoinMeasurementThread();
  }

  // The order of declaration matters: hw is built from manager and rf, pll from journal, and meas
  // from matlab.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  FakeJournal journal;
  RecordingLO pll{&journal};
  SigCoreTest::RecordingConnector matlab;
  VNAMeas meas{matlab};
  VNACalibration cal;
  std::vector<double> requestFreqs;
  // True reflection of whatever is connected to the bridge; zero, the load, until a standard is
  // measured.
  CplxD onBridge{0.0, 0.0};
};

TEST_F(VNAMeasCalibrationTest, HardwareConfigurationOfALevel) {
  struct Case {
    std::int32_t level;
    double ifBandwidthHz;
    ReturnStatus status;
    std::int32_t numSamples;
  };
  // The expected counts follow 112,000,000 / IF bandwidth: 1000 Hz gives 112000, 3000 Hz gives
  // 37333 and 700 kHz gives 160. At 0.001 Hz it would be 1.12e11, beyond the int32 limit of about
  // 2.1e9.
  const Case cases[] = {
      {0, 1000.0, noError, 112000},
      {1, 3000.0, noError, 37333},  // 37,333.3 truncated
      {0, 7.0e5, noError, 160},
      {2, 1000.0, errorParameter, 112000},  // no such level
      {0, 0.0, errorParameter, -1},
      {0, -10.0, errorParameter, -1},
      {0, std::nan(""), errorParameter, -1},
      {0, 1e-3, errorParameter, -1},  // more samples than an int32 holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", IF bandwidth " << c.ifBandwidthHz);
    VNASweepRequest req{c.level, c.ifBandwidthHz, 0, nullptr, 0};
    VNAHwConfig out{};
    // The -1 shows whether the count was written. A refused bandwidth leaves it, while the missing
    // level still finds 112000 there, so the count is set before the level's limits fail.
    out.NumSamples = -1;
    ASSERT_EQ(meas.GetHwConfig(req, out), c.status);
    EXPECT_EQ(out.NumSamples, c.numSamples);
    // After an error only the sample count is specified; the level fields below are compared just
    // for the levels that have limits.
    if (c.status != noError) continue;
    const TgLevelLimits& l = hw.tgLevelLimits[c.level];
    EXPECT_EQ(out.IQBandwidth, 40e6);
    EXPECT_EQ(out.RxRefLevel, l.RefLevel);
    EXPECT_EQ(out.SrcPwrLevelIndBm, l.TgOutputLevel);
    EXPECT_EQ(out.AutoRF, l.AutoAttenuation);
    EXPECT_EQ(out.RFAtten, l.RFAttenuation);
    EXPECT_EQ(out.PA, l.PreampEnable);
  }
  hw.tgLevelLimitsStatus = 9901;
  VNASweepRequest req{0, 1000.0, 0, nullptr, 0};
  VNAHwConfig out{};
  EXPECT_EQ(meas.GetHwConfig(req, out), 9901) << "the hardware's error unchanged";
}

TEST_F(VNAMeasCalibrationTest, SetHwConfigurationCallsInOrder) {
  manager.journal = &journal;
  rf.journal = &journal;
  hw.journal = &journal;
  // In order: IQ bandwidth, samples, reference level, source power, automatic attenuation,
  // attenuation and preamplifier. Source power and attenuation are both -10, and the journal tells
  // them apart by the call's name.
  const VNAHwConfig cfg{40e6, 112000, -20.0, -10.0, true, -10.0, false};
  // The call to the first LO's PLL, where there is one, comes between these steps and the tail, so
  // the expected list is put together from three parts.
  const std::vector<std::string> head = {"SetTgEnable(1)",    "SetEnableVnaMode(1)",  "SetTGCrossover(1)",
                                         "SetTgBridgeSelect(3)", "SetTGVNASelect(1)", "SetTgOutputLevel(-10)"};
  const std::vector<std::string> tail = {"SetBridgeSwitchSelect(1)", "SetInputSwitchSelect(0)",
                                         "SetPreampEnable(0)",       "SetAutoAttenuationMode(1)",
                                         "SetRFAttenuator(-10)",     "SetCalibrationMode(0)",
                                         "SetReferenceLevel(-20)",   "SetNarrowFilterSelect(1)"};
  struct Case {
    int loArchitecture;
    std::uint64_t options;
    std::vector<std::string> pll;
  };
  // With LO architecture 1 the PLL's offset is disabled unless the option asks for it, so the
  // argument is the reverse of the option. With architecture 0 the PLL gets no call.
  const Case cases[] = {
      {1, 0, {"SetFreqOffsetDisable(1)"}},
      {1, OPT_VNA_ENABLE_LO1_OFS, {"SetFreqOffsetDisable(0)"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LO architecture " << c.loArchitecture << ", options " << c.options);
    journal.entries.clear();
    rf.loArchitecture = c.loArchitecture;
    GLOGGER().setCurrentOptionMask(c.options);
    ASSERT_EQ(meas.SetHwConfiguration(cfg), noError);
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.pll.begin(), c.pll.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(journal.Events(), expected);
  }
  EXPECT_TRUE(hw.narrowFilter);
  EXPECT_TRUE(LogHas("-cDataManager::SetNarrowFilterSelect(1)"));
  EXPECT_TRUE(LogHas("VNAMeas::SetHwConfiguration() SrcPwrLevelIndBm(-10.00), RxRefLevel(-20.00), AutoRF(true), "
                     "RFAtten(-10.00), PA(false)"));
}

TEST_F(VNAMeasCalibrationTest, SetHwConfigurationReturnsItsFirstFailure) {
  manager.journal = &journal;
  rf.journal = &journal;
  hw.journal = &journal;
  const VNAHwConfig cfg{40e6, 112000, -20.0, -10.0, true, -10.0, false};
  const std::vector<std::string> failing = {"SetTgEnable",     "SetEnableVnaMode",       "SetTgBridgeSelect",
                                            "SetTgOutputLevel", "SetPreampEnable",       "SetAutoAttenuationMode",
                                            "SetRFAttenuator",  "SetReferenceLevel"};
  // A run without failures supplies the reference list. Each failing run must then match its
  // beginning, up to and including the failing call.
  ASSERT_EQ(meas.SetHwConfiguration(cfg), noError);
  const std::vector<std::string> full = journal.Events();
  for (const std::string& name : failing) {
    SCOPED_TRACE(name);
    journal.entries.clear();
    // The assignment replaces the failure of the previous pass, so exactly one step fails at a
    // time.
    manager.settingFailures = {{name, 3009}};
    EXPECT_EQ(meas.SetHwConfiguration(cfg), 3009);
    // Finds the failing step as the first entry that begins with the name and an opening bracket.
    // A name added to failing has to occur in the full run, because the search has no other end.
    std::size_t last = 0;
    while (full[last].rfind(name + "(", 0) != 0) ++last;
    EXPECT_EQ(journal.Events(), std::vector<std::string>(full.begin(), full.begin() + last + 1))
        << "nothing after the failing step";
  }
}

TEST_F(VNAMeasCalibrationTest, RestoreRunsEveryStepWhateverFails) {
  rf.journal = &journal;
  hw.journal = &journal;
  manager.journal = &journal;
  // These seven steps run in each of the three restores below. The state of the generator only
  // decides whether a bridge selection comes before them.
  const std::vector<std::string> restore = {"SetTgEnable(0)",         "SetEnableVnaMode(0)",
                                            "SetTGCrossover(0)",      "SetTGVNASelect(0)",
                                            "SetInputSwitchSelect(1)", "SetNarrowFilterSelect(0)",
                                            "SetFreqOffsetDisable(0)"};
  manager.tgEnable = true;
  meas.RestoreHwConfiguration();
  std::vector<std::string> expected = {"GetTgEnable()", "SetTgBridgeSelect(3)"};
  expected.insert(expected.end(), restore.begin(), restore.end());
  EXPECT_EQ(journal.Events(), expected) << "the bridge goes back to the VNA path while the generator is on";
  EXPECT_TRUE(LogHas("-cDataManager::SetNarrowFilterSelect(0)"));

  journal.entries.clear();
  // The restore above switched the generator off, so it is turned on again to reach the bridge
  // selection. Three steps fail this time, among them the first two of the fixed list, and the
  // journal still has to be complete.
  manager.tgEnable = true;
  manager.settingFailures = {{"SetTgBridgeSelect", 3009}, {"SetTgEnable", 3009}, {"SetEnableVnaMode", 3009}};
  meas.RestoreHwConfiguration();
  EXPECT_EQ(journal.Events(), expected) << "errors are ignored";

  journal.entries.clear();
  manager.settingFailures.clear();
  // With the generator already off the state is read but the bridge is left as it is; the other
  // steps run all the same.
  manager.tgEnable = false;
  meas.RestoreHwConfiguration();
  expected = {"GetTgEnable()"};
  expected.insert(expected.end(), restore.begin(), restore.end());
  EXPECT_EQ(journal.Events(), expected);
}

TEST_F(VNAMeasCalibrationTest, RefusedRequestsAndTheMissingManagerLink) {
  VNASweepRequest req = CustomRequest({1e9, 2e9});
  const VNACalKitData kit = CalTestIdealKit();
  EXPECT_EQ(meas.InitCalibration(nullptr, 3, req, kit), errorParameter);
  // 0 and 4 lie just outside the accepted counts of standards; the tests here start calibrations
  // with 2 and 3.
  EXPECT_EQ(meas.InitCalibration(&cal, 0, req, kit), errorParameter);
  EXPECT_EQ(meas.InitCalibration(&cal, 4, req, kit), errorParameter);
  VNASweepRequest empty = CustomRequest({});
  EXPECT_EQ(meas.InitCalibration(&cal, 3, empty, kit), errorParameter) << "a custom list without points";
  EXPECT_EQ(meas.CalibrateStandard(0), errorParameter) << "no calibration started";

  // The empty request above took over the fixture's array, so the request is built again before it
  // is used.
  req = CustomRequest({1e9, 2e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 2, req, kit), noError);
  // With two standards the valid numbers are 0 and 1, so 2 is the first one too high.
  for (int standard : {-1, 2, 3}) EXPECT_EQ(meas.CalibrateStandard(standard), errorParameter) << standard;
  EXPECT_EQ(manager.VNAStartCalls().size(), 0u) << "no sweep for a refused standard";

  // A calibration that fails to start leaves no standard to measure, not
  // even of the calibration before it.
  struct Failing {
    const char* what;
    std::int32_t level;
    double maxHz;
    double openZ0Ohm;
    std::int32_t calType;
  };
  // In the last case the list would run in 2.5 MHz steps up to 1e30 Hz, about 4e23 points, more
  // than any int32 count can hold.
  const Failing failing[] = {{"a level without limits", 2, 6.2e9, 50.0, 1},
                             {"a kit the model refuses", 0, 6.2e9, 0.0, 1},
                             {"a VNA range too wide for a full-range list", 0, 1e30, 50.0, 0}};
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.what);
    req = CustomRequest({1e9, 2e9});
    // A good start comes first in each pass. The refusal of standard 0 at the end then shows that
    // the failed start also dropped this earlier calibration.
    ASSERT_EQ(meas.InitCalibration(&cal, 2, req, kit), noError);
    // Changed only after the good start, so that the second one alone meets the bad value, and put
    // back at the end of the pass.
    manager.vnaMaxHz = f.maxHz;
    VNACalKitData badKit = kit;
    badKit.CalKitInfo.openOffsetZ0Ohm = f.openZ0Ohm;
    req = CustomRequest({1e9, 2e9}, f.level);
    req.CalType = f.calType;
    EXPECT_EQ(meas.InitCalibration(&cal, 2, req, badKit), errorParameter);
    EXPECT_EQ(meas.CalibrateStandard(0), errorParameter);
    manager.vnaMaxHz = 6.2e9;
  }

  // Stopping and cancelling succeed without a manager because there is nothing to stop, while
  // calls that need the instrument answer errorNotSupported.
  VNAMeas unlinked{matlab};
  VNAHwConfig cfg{};
  EXPECT_EQ(unlinked.InitCalibration(&cal, 3, req, kit), errorNotSupported);
  EXPECT_EQ(unlinked.CalibrateStandard(0), errorNotSupported);
  EXPECT_EQ(unlinked.GetHwConfig(req, cfg), errorNotSupported);
  EXPECT_EQ(unlinked.SetHwConfiguration(cfg), errorNotSupported);
  EXPECT_EQ(unlinked.StopMeasurement(), noError);
  EXPECT_EQ(unlinked.CancelCalibration(), noError);
  EXPECT_FALSE(unlinked.FactoryCalibrationExists(0));
}

TEST_F(VNAMeasCalibrationTest, FullRangeCalibrationRampsFromTheVnaMinimum) {
  // The 36 whole steps give 37 points, the last at 10 + 36 * 2.5 = 100 MHz. The maximum of 102 MHz
  // is not added as a further point.
  manager.vnaMaxHz = 102e6;  // (102 - 10) / 2.5 = 36.8 steps
  // The record is handed over with old contents. The user and the notes have to survive the start,
  // while the type and the measured matrix have to be replaced.
  cal.user = "ann";
  cal.notes = "bench 4";
  cal.calType = 1;
  cal.body.measRe.Resize(3, 4);
  // The request carries a custom list of 20 and 50 MHz, but with type 0 it must not be used: the
  // checks expect the ramp from 10 MHz.
  VNASweepRequest req = CustomRequest({20e6, 50e6}, 1);
  req.CalType = 0;
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  ASSERT_EQ(cal.body.freqs.GetSize(), 37);
  for (int i = 0; i < 37; ++i) EXPECT_DOUBLE_EQ(cal.body.freqs[i], 10e6 + 2.5e6 * i);
  EXPECT_EQ(CalTestValues(meas.GetCalFreqs()), CalTestValues(cal.body.freqs)) << "the list the client reads back";
  // The list handed to the hardware is compared too, so the record, the client's copy and the
  // instrument agree on the frequencies.
  EXPECT_EQ(hw.vnaFreqListRequest, CalTestValues(cal.body.freqs));
  // The record: a new calibration with its identity.
  EXPECT_EQ(cal.calDateTime, 1765000000);
  EXPECT_EQ(cal.nomenclature, "VYXB03A");
  EXPECT_EQ(cal.serialNumber, "B0301234");
  EXPECT_EQ(cal.softwareVersion, VYX_API_VERSION_TEXT);
  EXPECT_EQ(cal.calType, 0);
  EXPECT_EQ(cal.numStandards, 3);
  EXPECT_EQ(cal.srcPowerLevelId, 1);
  EXPECT_EQ(cal.user, "ann");
  EXPECT_EQ(cal.notes, "bench 4");
  EXPECT_EQ(cal.body.measRe.GetRows(), 0) << "nothing of the earlier calibration";
  EXPECT_EQ(cal.body.standards, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(cal.body.temperature, 30.0);
  EXPECT_TRUE(cal.body.temperatureValid);
  const TgLevelLimits& l = hw.tgLevelLimits[1];
  EXPECT_EQ(cal.body.hwConfig.NumSamples, 112000);
  EXPECT_EQ(cal.body.hwConfig.IQBandwidth, 40e6);
  EXPECT_EQ(cal.body.hwConfig.RxRefLevel, l.RefLevel);
  EXPECT_EQ(cal.body.hwConfig.SrcPwrLevelIndBm, l.TgOutputLevel);
  const VNACalKitData kit = CalTestIdealKit();
  // A byte comparison covers the opaque parts of the kit, including the two marks set by
  // CalTestIdealKit().
  EXPECT_EQ(std::memcmp(&cal.body.calKit, &kit, sizeof kit), 0);
  EXPECT_EQ(manager.tgEnable, true) << "the instrument is in VNA mode";
  EXPECT_TRUE(LogHas("Calibration:"));
}

TEST_F(VNAMeasCalibrationTest, CustomCalibrationTakesTheAlignedList) {
  // On the 1 kHz grid the first point is 300 Hz too high and the third 200 Hz too low, so the
  // aligned list cannot equal the asked one.
  VNASweepRequest req = CustomRequest({1.0e9 + 300.0, 1.5e9, 2.0e9 - 200.0, 2.2e9});
  std::vector<double> alignedCopy = requestFreqs;
  // The expected list comes from running the alignment on a separate copy, so this test checks
  // that the calibration uses that result, not the alignment rules themselves.
  VNASweepRequest oracle{0, 1000.0, 4, alignedCopy.data(), 1};
  ASSERT_EQ(AlignFrequencyList(manager, oracle), noError);
  alignedCopy.resize(static_cast<std::size_t>(oracle.NumPoints));
  // If the alignment changed nothing, the comparisons below would also pass for a calibration that
  // skipped it. The check has to come before InitCalibration(), which rewrites the request.
  ASSERT_NE(alignedCopy, std::vector<double>(requestFreqs.begin(), requestFreqs.end()));

  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  EXPECT_EQ(req.NumPoints, oracle.NumPoints) << "the client's request is rewritten";
  EXPECT_EQ(cal.numPoints, oracle.NumPoints);
  EXPECT_EQ(cal.calType, 1);
  EXPECT_EQ(CalTestValues(cal.body.freqs), alignedCopy);
  EXPECT_EQ(CalTestValues(meas.GetCalFreqs()), alignedCopy);
}

TEST_F(VNAMeasCalibrationTest, ThreeStandardsGiveACorrectionThatRecoversTheDevice) {
  // The five points are evenly spaced and on the 1 kHz grid, so alignment leaves them and the
  // sweeps can be compared with the asked list.
  VNASweepRequest req = CustomRequest({1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  // Kept to show afterwards that measuring the standards does not alter the configuration chosen
  // at the start.
  const VNAHwConfig expectedHw = cal.body.hwConfig;
  // Changed after the start, which recorded 30.0, so 31.5 in the record proves that the
  // temperature is read again with the standards.
  manager.deviceTemperature = 31.5;
  for (int standard = 0; standard < 3; ++standard) MeasureStandard(standard);

  const std::vector<FakeDataManager::VNAStartCall> starts = manager.VNAStartCalls();
  ASSERT_EQ(starts.size(), 3u) << "one sweep per standard";
  for (const auto& s : starts) {
    EXPECT_EQ(s.frequencies, requestFreqs);
    EXPECT_EQ(s.a, 112000) << "samples per capture";
    EXPECT_EQ(s.b, 0);
    EXPECT_EQ(s.c, 0);
  }
  const int n = cal.body.freqs.GetSize();
  ASSERT_EQ(n, 5);
  ASSERT_EQ(cal.body.measRe.GetRows(), 3);
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < n; ++k) {
      // The expected value comes from the same function and the same frequency as the answer, so
      // the stored doubles must match exactly. The row number is the number of the standard.
      const CplxD raw = CalTestRaw(cal.body.freqs[k], kCalTestActual[row]);
      EXPECT_EQ(cal.body.measRe[row][k], raw.real()) << row << "," << k;
      EXPECT_EQ(cal.body.measIm[row][k], raw.imag()) << row << "," << k;
    }
  }
  EXPECT_EQ(std::memcmp(&cal.body.hwConfig, &expectedHw, sizeof expectedHw), 0);
  const VNACalKitData kit = CalTestIdealKit();
  EXPECT_EQ(std::memcmp(&cal.body.calKit, &kit, sizeof kit), 0);
  EXPECT_EQ(cal.body.temperature, 31.5) << "the temperature of the last standard";
  EXPECT_EQ(cal.body.standards, (std::vector<std::int32_t>{0, 1, 2}));

  DSPL::VnaOnePortCorrection correction;
  // The correction receives the raw readings of the open, short and load, but not the error terms
  // behind them. It has to work those out from the three rows at each frequency.
  correction.Init(cal.body.freqs, cal.body.measRe, cal.body.measIm, DSPL::MatReal64());
  DSPL::VecCplx64 raw, corrected;
  raw.Resize(n);
  for (int k = 0; k < n; ++k) {
    // The device's reading is distorted by the same bridge terms as the standards, so a right
    // correction gives back the true reflection of magnitude 0.4.
    const CplxD r = CalTestRaw(cal.body.freqs[k], CalTestDut(cal.body.freqs[k]));
    raw[k] = {r.real(), r.imag()};
  }
  correction.ApplyCorrection(corrected, raw, false);
  for (int k = 0; k < n; ++k) {
    const CplxD dut = CalTestDut(cal.body.freqs[k]);
    EXPECT_NEAR(corrected[k].re, dut.real(), 1e-3) << k;
    EXPECT_NEAR(corrected[k].im, dut.imag(), 1e-3) << k;
  }
}

TEST_F(VNAMeasCalibrationTest, StatusAfterEveryPointCarriesTheBitsSoFar) {
  VNASweepRequest req = CustomRequest({1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  // The capture flags add up by OR over the sweep: 0x01 at the second point and 0x04 at the fourth
  // give 0, 1, 1, 5, 5. With five points each status adds 20 percent.
  const std::uint16_t flags[] = {0, 0x01, 0, 0x04, 0};
  int point = 0;
  auto responder = manager.vnaResponder;
  // The lambda holds references to this test's locals, and flags has one entry for each of the
  // five points. It must therefore serve a single sweep, which MeasureStandard() waits for.
  manager.vnaResponder = [&](double f) {
    FakeDataManager::VNAResultScript r = responder(f);
    r.flags = flags[point++];
    return r;
  };
  MeasureStandard(1);
  const std::vector<std::pair<std::uint16_t, float>> expected = {
      {0, 20.0f}, {1, 40.0f}, {1, 60.0f}, {5, 80.0f}, {5, 100.0f}};
  EXPECT_EQ(g_calLog.statuses, expected);
  EXPECT_EQ(cal.body.measRe.GetRows(), 3) << "a point flagged by the capture is stored with its bits reported";
}

TEST_F(VNAMeasCalibrationTest, SweepWithAPointWithoutValidResultIsNotStored) {
  struct Case {
    const char* what;
    ReturnStatus status;
    double frequencyOffset;
    const char* log;
  };
  // The offset turns the third answer, 2000 MHz, into 2002.5 MHz. The failed query keeps the right
  // frequency and returns an error status; both have to set the same status bit.
  const Case cases[] = {
      {"another frequency", noError, 2.5e6,
       "VNAMeas::MeasurerRefCoeff(): Result Frequency of 2002.500000 MHz does not match requested frequency of "
       "2000.000000 MHz"},
      {"a failed result query", 303, 0.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLog(LOG_ERROR);
    g_calLog.Reset();
    // The pass before ended with a stored standard, so a new record is needed for the check that
    // nothing is stored.
    cal = VNACalibration();
    VNASweepRequest req = CustomRequest({1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9});
    ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
    int point = 0;
    auto responder = [this](double f) {
      FakeDataManager::VNAResultScript r;
      r.requestedFreq = f;
      const CplxD raw = CalTestRaw(f, onBridge);
      r.reflection = {raw.real(), raw.imag()};
      return r;
    };
    // Refers to locals of this pass, so it has to be replaced before they end. The plain responder
    // set further down holds only the fixture pointer and may stay.
    manager.vnaResponder = [&](double f) {
      FakeDataManager::VNAResultScript r = responder(f);
      if (point++ == 2) {
        r.status = c.status;
        r.requestedFreq += c.frequencyOffset;
      }
      return r;
    };
    MeasureStandardWithoutStore(0, 5);
    std::vector<std::uint16_t> bits;
    for (const auto& s : g_calLog.statuses) bits.push_back(s.first);
    // The invalid third point sets 0x20 and the bit stays set, but the sweep goes on to the fifth
    // point.
    EXPECT_EQ(bits, (std::vector<std::uint16_t>{0, 0, 0x20, 0x20, 0x20}));
    EXPECT_EQ(g_calLog.completes, 0) << "no complete callback: the client measures the standard again";
    EXPECT_EQ(cal.body.measRe.GetRows(), 0) << "nothing stored in the record";
    if (c.log != nullptr) {
      EXPECT_TRUE(LogHas(c.log));
    }

    // Measured again with every point answered, the standard is stored.
    manager.vnaResponder = responder;
    MeasureStandard(0);
    ASSERT_EQ(cal.body.measRe.GetRows(), 3);
    EXPECT_EQ(cal.body.measRe[0][2], CalTestRaw(2.0e9, kCalTestActual[0]).real());
  }
}

TEST_F(VNAMeasCalibrationTest, StopDuringAStandardStoresNothing) {
  VNASweepRequest req = CustomRequest({1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  // Two points come, then the sweep waits for the third.
  manager.vnaResponder = nullptr;
  // With no responder and waiting switched on, the worker blocks as soon as the queued results are
  // used up, which holds the sweep in the middle for the stop.
  manager.vnaWaitWhenEmpty = true;
  for (double f : {1.0e9, 1.5e9}) {
    FakeDataManager::VNAResultScript r;
    r.requestedFreq = f;
    manager.PushVNAResult(r);
  }
  ASSERT_EQ(meas.CalibrateStandard(0), noError);
  // Waits until the worker is blocked on the third point. Stopping earlier could end the sweep
  // before it had measured anything.
  manager.WaitForVNAResultWaiter();
  EXPECT_EQ(meas.StopMeasurement(), noError);
  EXPECT_EQ(CalTestCompletes(), 0);
  EXPECT_EQ(cal.body.measRe.GetRows(), 0);
  EXPECT_FALSE(manager.tgEnable) << "out of VNA mode";

  // A running standard is stopped (and stores nothing) when the next starts.
  manager.PushVNAResult(FakeDataManager::VNAResultScript{noError, 0, 1.0e9, 1.0e9, {}});
  // One queued result lets this sweep pass its first point and then block, so it is surely still
  // running when the next standard starts.
  ASSERT_EQ(meas.CalibrateStandard(0), noError);
  manager.WaitForVNAResultWaiter();
  // Switched only once the first sweep is waiting, so that the next standard is answered for its
  // five points instead of blocking as well.
  manager.vnaWaitWhenEmpty = false;
  manager.vnaResponder = [this](double f) {
    const CplxD raw = CalTestRaw(f, onBridge);
    return FakeDataManager::VNAResultScript{noError, 0, f, f, {raw.real(), raw.imag()}};
  };
  MeasureStandard(1);
  EXPECT_EQ(CalTestCompletes(), 1) << "only the second standard completed";
  // Storing one standard gives the matrix a row for each of the three, and rows not measured yet
  // hold zeros. The zero in row 0 therefore means that the stopped sweep left nothing.
  ASSERT_EQ(cal.body.measRe.GetRows(), 3);
  EXPECT_EQ(cal.body.measRe[0][0], 0.0) << "the stopped open left no data";
  EXPECT_EQ(cal.body.measRe[1][0], CalTestRaw(1.0e9, kCalTestActual[1]).real());
}

TEST_F(VNAMeasCalibrationTest, StopFromACallbackIsRefusedWithoutDeadlock) {
  VNASweepRequest req = CustomRequest({1.0e9, 2.0e9, 3.0e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  {
    std::lock_guard<std::mutex> guard(g_calLog.lock);
    // The first status callback will call StopMeasurement() on the worker itself. Waiting there
    // for the worker to end would mean waiting for itself, so the call has to return with a
    // refusal.
    g_calLog.stopFromStatus = &meas;
  }
  MeasureStandard(2);
  // One answer is expected although three points report their status, because the callback clears
  // the pointer after its first use.
  EXPECT_EQ(g_calLog.stopAnswers, (std::vector<ReturnStatus>{VNAMeas::kStopFromWorker}));
  EXPECT_EQ(cal.body.measRe.GetRows(), 3) << "the standard went on and was stored";
  EXPECT_TRUE(LogHas("VNAMeas::StopMeasurement() refused: called from the measurement worker"));
}

TEST_F(VNAMeasCalibrationTest, MatlabOptionPlotsEachStandard) {
  VNASweepRequest req = CustomRequest({1.0e9, 2.0e9, 3.0e9});
  ASSERT_EQ(meas.InitCalibration(&cal, 3, req, CalTestIdealKit()), noError);
  MeasureStandard(0);
  EXPECT_TRUE(matlab.server->commands.empty()) << "no plots without the option";

  // Set between two standards of the same calibration, which shows that the option is looked at
  // for each sweep and not just at the start.
  GLOGGER().setCurrentOptionMask(OPT_VNA_MATLAB);
  MeasureStandard(1);
  // The complete callback does not show that the plots have been sent. After the join the command
  // list can no longer grow and can be read without a lock.
  meas.JoinMeasurementThread();
  const std::vector<std::string> expected = {
      "figure(2)",
      "rc = rcRe + 1i*rcIm;",
      "subplot(2,1,1); plot(freqHz/1e6, 20*log10(abs(rc))); grid on;",
      "title('CAL, RC Response: Magnitude');",
      "subplot(2,1,2); plot(freqHz/1e6, angle(rc)*180/pi); grid on;",
      "title('CAL, RC Response: Phase');",
  };
  EXPECT_EQ(matlab.server->commands, expected);
  auto& vars = matlab.server->variables;
  EXPECT_EQ(vars["freqHz"].re, requestFreqs);
  std::vector<double> re, im;
  // The plotted data are the raw readings of the short, before any correction, sent as two real
  // vectors that the script joins into one complex response.
  for (double f : requestFreqs) {
    re.push_back(CalTestRaw(f, kCalTestActual[1]).real());
    im.push_back(CalTestRaw(f, kCalTestActual[1]).imag());
  }
  EXPECT_EQ(vars["rcRe"].re, re);
  EXPECT_EQ(vars["rcIm"].re, im);
}

}  // namespace
}  // namespace VYX_API::test
