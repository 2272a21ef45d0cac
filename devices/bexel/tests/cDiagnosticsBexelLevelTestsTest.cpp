// The power-level and high-band module self tests (identifiers 11 to 27) over
// stand-in chips: the levels come from a model of the stand-in signal path, so
// each gain step reads what the chips were set to.  Each test passes healthy
// and fails with its line on its fault; the edge cases of the too-low check,
// the time-out, the preamplifier limits by board revision, the source paths,
// the module's absence and sensor failure; and what every test puts back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/tests/support/RecordingConsumer.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "hostutil/GlobalLogger.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::test::FakeCalibration;
using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYX_API::test::FakeRFControl;
using VYX_API::test::FakeUSBController;
using VYX_API::test::RecordingConsumer;

// An attenuator chip that keeps what it is set to, unless stuck.
class LvlAttenuator : public VYX_API::iAttenuator {
 public:
  double db = 0.0;
  bool stuck = false;
  // The second argument is dropped and the call forwarded, so a stuck chip ignores both forms of
  // the setter and the two cannot disagree.
  void SetAttenuation(double value, std::uint8_t) override { SetAttenuation(value); }
  void SetAttenuation(double value) override {
    // A stuck chip ignores the write without any error and keeps reading back its old value. The
    // restore after a test is ignored too, so the value from SetUp survives and ExpectPutBack
    // still holds for the stuck cases.
    if (!stuck) db = value;
  }
  double GetAttenuation() override { return db; }
};

class LvlGain : public VYX_API::iGain {
 public:
  double db = 0.0;
  void SetGain(double value) override { db = value; }
  double GetGain() override { return db; }
};

// Answers each read through a replaceable function and records the channel asked for, so a test
// can check both the reported value and which channel was converted.
class LvlMonitor : public VYX_API::iADC {
 public:
  std::function<double(int)> reading = [](int) { return 0.0; };
  std::vector<int> channels;
  double ReadVoltage(int channel) override {
    channels.push_back(channel);
    return reading(channel);
  }
};

class LvlTempSensor : public VYX_API::iTempSense {
 public:
  bool fails = false;
  bool ReadChannelTemperature(unsigned channel, double* degC) override {
    // Only channel 1 answers, so a test that reads another channel fails as if the sensor were
    // broken. On failure the output is left untouched.
    if (fails || channel != 1) return false;
    *degC = 37.4;
    return true;
  }
};

// The calibration engine's source routing, as the tests see it.
class LvlCalibration : public FakeCalibration {
 public:
  using FakeCalibration::FakeCalibration;
  std::vector<std::int32_t> sourcePaths;
  // Each routing is appended, so the front is the first source a run selected and the back is the
  // one in force now. PathLevel reads the back; the checks after a run expect it to be 0.
  ReturnStatus SetCalibrationSourcePath(std::int32_t type) override {
    sourcePaths.push_back(type);
    return VYX_API::noError;
  }
};

class LvlSamples : public VYX_API::IQConsumerInterface {};

// The level of each acquisition from the stand-in path: the routed source
// through the preamplifier, the 20 dB attenuator, the RF and IF attenuators and
// the IF gain.  A hook may replace single readings (by their order in the test).
class LvlDiagnostics : public cDiagnosticsBexel {
 public:
  using cDiagnosticsBexel::cDiagnosticsBexel;
  std::function<double()> model;
  std::function<double(int, double)> replace;  // (acquisition index, modelled level)
  bool overrange = false;
  int acquisitions = 0;
  double EST_readADCPower(int samples, bool* over) override {
    lastSamples = samples;
    double level = model();
    // The hook sees the index before it is incremented, so the first acquisition of a run is 0. It
    // gets the modelled level and may pass it through unchanged, which lets one reading be spoiled
    // while the others stay healthy.
    if (replace) level = replace(acquisitions, level);
    ++acquisitions;
    // The flag is only ever raised here, never cleared, so without a fault the caller keeps the
    // value it started with. The level is still returned as normal, and the failure then has to
    // come from the flag alone.
    if (overrange && over != nullptr) *over = true;
    return level;
  }
  int lastSamples = 0;
};

class DiagnosticsBexelLevelTests : public VYX_API::test::CalibTableFixture {
 public:
  void SetUp() override {
    CalibTableFixture::SetUp();
    manager.usbController = &usb;
    manager.calibration = &calibration;
    manager.hw = &hw;
    rf.pcbRevision = 6;
    rf.loArchitecture = 1;
    rf.ifAttenuator = &ifAtten;
    rf.rfAttenuator = &rfAtten;
    rf.ifGain = &ifGain;
    rf.monitorADC[2] = &module3;
    rf.monitorADC[3] = &module4;
    rf.monitorADC[4] = &module5;
    rf.tempSensor2 = &moduleTemp;
    // A path the tests must put back.
    ifAtten.db = 6.5;
    rfAtten.db = 4.25;
    ifGain.db = 3.0;
    rf.PresetAccessor("SetPreampSelect", 1.0);
    manager.centerFreq = 2.4e9;
    manager.referenceLevel = -12.0;
    manager.rfAttenuator = 8.0;
    manager.autoAttenuation = true;
    Make();
  }
  void TearDown() override {
    diag.reset();
    CalibTableFixture::TearDown();
  }
  void Make() {
    diag = std::make_unique<LvlDiagnostics>(manager, rf, samples, frames);
    // The model is evaluated at each acquisition rather than once, so a level reflects the chip
    // settings, the routed source and any injected fault at that moment.
    diag->model = [this] { return PathLevel(); };
  }
  // Adds up the path in dB. With the 112 MHz source at -20 dB, the fixed 30 dB gives 10 dB; a net
  // loss of 18 dB in the attenuators and IF gain then reads -8 dB, and switching in the 20 dB
  // attenuator reads -28 dB. A path other than 1 or 2, or none routed yet, gives a -90 dB source.
  double PathLevel() {
    const std::int32_t path = calibration.sourcePaths.empty() ? 0 : calibration.sourcePaths.back();
    const double source = path == 1 ? source10MHz : path == 2 ? source112MHz : -90.0;
    // The preamplifier counts only when it is both enabled and selected. SetUp leaves it selected
    // but not enabled, so it adds nothing until a test enables it.
    const bool preamp = rf.AccessorValue("SetPreampEnable", 0.0) != 0.0 &&
                        rf.AccessorValue("SetPreampSelect", 0.0) != 0.0;
    const bool pad = rf.AccessorValue("Set20dBAttenSelect", 0.0) != 0.0;
    return source + 30.0 + (preamp ? 25.0 : 0.0) - (pad ? 20.0 : 0.0) - rfAtten.db - ifAtten.db + ifGain.db;
  }
  // Runs one self test and returns its result with its status text. The results seen here are 0
  // for a pass, 1 for a failure and 2 for not applicable; starting both numbers at -1 means a
  // value that was never written matches none of them. The stored status must agree with the
  // result returned by the run.
  std::pair<int, std::string> Run(int testId) {
    // Restarting the count gives the replace hook indices that are relative to this run, even when
    // a test calls Run several times.
    diag->acquisitions = 0;
    int result = -1;
    diag->EST_RunTest(testId, &result);
    int status = -1;
    char text[400] = {};
    diag->EST_QueryStatus(testId, &status, text);
    EXPECT_EQ(status, result);
    return {result, text};
  }
  // The path as SetUp left it, the input on the RF connector and calibration mode off.
  void ExpectPutBack() {
    EXPECT_EQ(ifAtten.db, 6.5);
    EXPECT_EQ(rfAtten.db, 4.25);
    EXPECT_EQ(ifGain.db, 3.0);
    EXPECT_EQ(rf.AccessorValue("SetPreampEnable", 0.0), 0.0);
    EXPECT_EQ(rf.AccessorValue("SetPreampSelect", 0.0), 1.0);
    EXPECT_EQ(rf.AccessorValue("Set20dBAttenSelect", 0.0), 0.0);
    EXPECT_EQ(manager.centerFreq, 2.4e9);
    EXPECT_EQ(manager.referenceLevel, -12.0);
    EXPECT_EQ(manager.rfAttenuator, 8.0);
    EXPECT_TRUE(manager.autoAttenuation);
    EXPECT_FALSE(manager.preampEnable);
    EXPECT_FALSE(manager.calibrationMode);
    // An assertion in a helper returns from the helper only, but that is enough to keep back()
    // from being called on an empty vector. It also means that a run which never touched the
    // source routing fails here.
    ASSERT_FALSE(calibration.sourcePaths.empty());
    EXPECT_EQ(calibration.sourcePaths.back(), 0);
    EXPECT_FALSE(rf.TransactionOpen());
  }
  // Joins the contents of every file in the report folder. The directory order is unspecified, so
  // callers should search for text within a line and not rely on the order of files.
  std::string Report() {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path());
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
  // Must be called before the runs whose report lines are to be checked, since Report reads the
  // folder set here.
  void StartReport() {
    folder = std::filesystem::path(root) / "level-tests";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(diag->EST_StartNewTestSet(folder.c_str()), VYX_API::noError);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeUSBController usb;
  FakeHW hw{manager, &rf};
  LvlSamples samples;
  VYX_API::ConsumerSharedState shared;
  RecordingConsumer frames{&shared};
  LvlCalibration calibration{manager, rf, hw, usb, samples};
  LvlAttenuator ifAtten, rfAtten;
  LvlGain ifGain;
  LvlMonitor module3, module4, module5;
  LvlTempSensor moduleTemp;
  double source10MHz = -17.5;
  double source112MHz = -20.0;
  std::unique_ptr<LvlDiagnostics> diag;
  std::filesystem::path folder;
};

// One self test with its healthy text, a fault to inject into the fixture and the text expected
// with that fault. The fault description is used only to label the output.
struct LvlCase {
  int id;
  const char* pass;
  const char* fault;
  std::function<void(DiagnosticsBexelLevelTests&)> inject;
  const char* failure;
  std::int32_t sourcePath;  // the path the test selects
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LvlCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LvlCase& c, std::ostream* os) { *os << "test " << c.id << ", " << c.fault; }

class DiagnosticsBexelLevelTestFaults : public DiagnosticsBexelLevelTests,
                                        public ::testing::WithParamInterface<LvlCase> {};

// The healthy run comes first and the faulty run follows on the same objects, so the second also
// depends on the first having put everything back.
TEST_P(DiagnosticsBexelLevelTestFaults, PassesHealthyAndFailsWithItsLine) {
  const LvlCase& c = GetParam();
  EXPECT_EQ(Run(c.id), std::make_pair(0, std::string(c.pass)));
  EXPECT_EQ(diag->lastSamples, 261696);
  // A run makes at least two routings: the source it measures and the return to the RF connector.
  ASSERT_GE(calibration.sourcePaths.size(), 2u);
  EXPECT_EQ(calibration.sourcePaths.front(), c.sourcePath);
  ExpectPutBack();

  SCOPED_TRACE(c.fault);
  // Forgets the routings of the healthy run, so that the put-back check after the fault judges the
  // second run alone.
  calibration.sourcePaths.clear();
  c.inject(*this);
  EXPECT_EQ(Run(c.id), std::make_pair(1, std::string(c.failure)));
  ExpectPutBack();
}

// The expected texts follow from PathLevel. Test 11 reads -17.5 + 30 less a net 23.5 dB of loss,
// which is -11 dB, and a source 20 dB lower gives -31 dB. A stuck attenuator makes both readings
// equal, so the gain is 0 dB. In test 19 a weaker source moves both readings together and leaves
// the step at 31.5 dB, but the checked level drops from -8 to -33 dB, so the too-low line is
// reported instead of a gain.
const LvlCase kLvlCases[] = {
    {11, "PASS. 10MHz CW Power: -11.000 dB.", "source 20 dB low",
     [](DiagnosticsBexelLevelTests& t) { t.source10MHz -= 20.0; }, "FAIL. 10MHz CW Power: -31.000 dB.", 1},
    {12, "PASS. 112MHz CW Power: -15.000 dB.", "overrange",
     [](DiagnosticsBexelLevelTests& t) { t.diag->overrange = true; }, "FAIL. ADC Overrange during test.", 2},
    {14, "PASS. Gain: 25.000 dB.", "preamplifier 10 dB short",
     [](DiagnosticsBexelLevelTests& t) {
       // Acquisition 0 is the one with the preamplifier on, and the gain is that reading less the
       // next. Taking 10 dB off it alone turns 25 dB into 15 dB.
       t.diag->replace = [](int i, double level) { return i == 0 ? level - 10.0 : level; };
     },
     "FAIL. Gain: 15.000 dB.", 2},
    {15, "PASS. Gain: -31.750 dB.", "RF attenuator stuck", [](DiagnosticsBexelLevelTests& t) { t.rfAtten.stuck = true; },
     "FAIL. Gain: 0.000 dB.", 2},
    {16, "PASS. Gain: -20.000 dB.", "overrange", [](DiagnosticsBexelLevelTests& t) { t.diag->overrange = true; },
     "FAIL. ADC Overrange during test.", 2},
    {18, "PASS. Gain: -31.750 dB.", "IF attenuator stuck", [](DiagnosticsBexelLevelTests& t) { t.ifAtten.stuck = true; },
     "FAIL. Gain: 0.000 dB.", 2},
    {19, "PASS. Gain: 31.500 dB.", "source 25 dB low", [](DiagnosticsBexelLevelTests& t) { t.source112MHz -= 25.0; },
     "FAIL. Test signal level too low (-33.000 dB). Verify test signal is working properly. ", 2},
};

INSTANTIATE_TEST_SUITE_P(Tests11To19, DiagnosticsBexelLevelTestFaults, ::testing::ValuesIn(kLvlCases));

// The source gives -52 + 30 - 18 = -40 dB. Both readings fall by the same amount, so the step
// would still be -20 dB and within its limits; the failure can come only from the check on the
// absolute level.
TEST_F(DiagnosticsBexelLevelTests, AWeakSourceFailsTheAttenuatorTestOnTheTooLowLine) {
  source112MHz = -52.0;  // -40 dB with the 20 dB attenuator out
  StartReport();
  EXPECT_EQ(Run(16),
            std::make_pair(1, std::string("FAIL. Test signal level too low (-40.000 dB). Verify test signal is working "
                                          "properly. ")));
  EXPECT_NE(Report().find("FAIL. Test signal level too low (-40.000 dB). Verify test signal is working properly. \n"),
            std::string::npos);
  ExpectPutBack();
}

// -1000 dB (no data): a CW test fails on its limits; a gain-step test on the too-low
// line when the missing reading is the one checked, else on its limits.
TEST_F(DiagnosticsBexelLevelTests, AnAcquisitionTimeOutFailsOnTheCheckedReading) {
  // The two gain-step tests subtract in opposite directions. Test 16 takes reading 0 less reading
  // 1, so losing reading 0 gives -1000 - (-8) = -992 dB. Test 19 takes reading 1 less reading 0,
  // so the same loss gives -8 - (-1000) = 992 dB. In both, reading 1 is the one checked for being
  // too low.
  struct Case {
    int id;
    int missing;  // the acquisition that times out
    const char* failure;
  } cases[] = {
      {11, 0, "FAIL. 10MHz CW Power: -1000.000 dB."},
      {16, 1, "FAIL. Test signal level too low (-1000.000 dB). Verify test signal is working properly. "},
      {16, 0, "FAIL. Gain: -992.000 dB."},
      {19, 1, "FAIL. Test signal level too low (-1000.000 dB). Verify test signal is working properly. "},
      {19, 0, "FAIL. Gain: 992.000 dB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    diag->replace = [&c](int i, double level) {
      return i == c.missing ? cDiagnosticsBexel::kNoDataPowerDb : level;
    };
    EXPECT_EQ(Run(c.id), std::make_pair(1, std::string(c.failure)));
    ExpectPutBack();
  }
}

TEST_F(DiagnosticsBexelLevelTests, PreamplifierLimitsFollowTheBoardRevision) {
  struct Case {
    std::uint8_t revision;
    double gain;
    int status;
  } cases[] = {{5, 18.0, 0}, {5, 17.9, 1}, {6, 18.0, 1}, {6, 31.0, 0}, {6, 31.1, 1}, {7, 31.0, 1}, {7, 28.0, 0}};
  // The pairs sit on the edges of the limits, which are inclusive: revision 5 accepts 18.0 but not
  // 17.9, and revision 6 accepts 31.0 but not 31.1. Revision 6 refusing 18.0 and revision 7
  // refusing 31.0 show that each wider limit belongs to one side and not to its neighbour.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "revision " << int(c.revision) << ", gain " << c.gain);
    rf.pcbRevision = c.revision;
    // The model's own 25 dB of preamplifier gain is taken out of the first reading and the case's
    // gain put in, so the difference from the second reading is exactly the gain under test.
    diag->replace = [&c](int i, double level) { return i == 0 ? level - 25.0 + c.gain : level; };
    EXPECT_EQ(Run(14).first, c.status);
    // The table keeps its own limits.
    double lower = 0.0, upper = 0.0;
    // The wider limits apply while the test is judged and are not written to the table, so a
    // caller that asks still gets 22 and 28 dB after each revision.
    diag->EST_GetTestLimit(14, 0, &lower);
    diag->EST_GetTestLimit(14, 1, &upper);
    EXPECT_EQ(lower, 22.0);
    EXPECT_EQ(upper, 28.0);
  }
}

TEST_F(DiagnosticsBexelLevelTests, RevisionTenUsesTheLower112MHzSourceLimits) {
  source112MHz = -30.0;  // reads -25 dB
  EXPECT_EQ(Run(12).first, 1);
  rf.pcbRevision = 10;
  // The default limits are loaded again after the revision has changed. The same -25 dB reading
  // that failed at revision 6 then passes.
  diag->EST_SetAllDefaultLimits();
  EXPECT_EQ(Run(12), std::make_pair(0, std::string("PASS. 112MHz CW Power: -25.000 dB.")));
}

// The module with healthy readings: the converter, channel and unit of each sensor.
class DiagnosticsBexelModuleTests : public DiagnosticsBexelLevelTests {
 public:
  void SetUp() override {
    DiagnosticsBexelLevelTests::SetUp();
    rf.mfcPresent = true;
    rf.PresetAccessor("SetMFCHighBandSelect", 1.0);
    // The fixture built the diagnostics object before the module was marked as present, so the
    // default limits are loaded again with the module in place.
    diag->EST_SetAllDefaultLimits();
    // Channel 1 gives the healthy 120 mA only while the module preamplifier is on, and 2 mA
    // otherwise, which is below the 100 mA limit. Test 22 can therefore pass only if it switches
    // the preamplifier on before reading.
    module3.reading = [this](int channel) {
      const bool on = rf.AccessorValue("SetMFCPreampEnable", 0.0) != 0.0;
      return channel == 1 ? (on ? 120.0 : 2.0) : channel == 2 ? 60.0 : channel == 4 ? 35.0 : 0.0;
    };
    module4.reading = [this](int channel) {
      const bool on = rf.AccessorValue("SetMFCPreampEnable", 0.0) != 0.0;
      return channel == 2 && on ? 1.05 : 0.0;
    };
    module5.reading = [](int channel) { return channel == 1 ? 130.0 : channel == 3 ? -60.0 : 0.0; };
  }
  void ExpectModulePutBack() {
    ExpectPutBack();
    EXPECT_EQ(rf.AccessorValue("SetMFCHighBandSelect", -1.0), 1.0);
    EXPECT_EQ(rf.AccessorValue("SetMFCPreampEnable", 0.0), 0.0);
    // The module tests tune to 10 GHz: no internal source.
    EXPECT_EQ(calibration.sourcePaths, std::vector<std::int32_t>{0});
  }
};

TEST_F(DiagnosticsBexelModuleTests, EachSensorPassesHealthyAndFailsOutsideItsLimits) {
  struct Case {
    int id;
    LvlMonitor* converter;
    int channel;
    const char* pass;
    // The value substituted for the fault, which is not below the limit in every row: 80 mA in
    // test 23 and 160 mA in test 26 lie above their upper limits.
    double low;
    const char* failure;
    const char* line;
  } cases[] = {
      {22, &module3, 1, "PASS. MFC Preamp Current = 120.00 mA.", 90.0, "FAIL. MFC Preamp Current = 90.00 mA.",
       "MFC Preamp current (90.00 mA) too low, limit is 100.00 mA"},
      {23, &module3, 2, "PASS. MFC Mid Engine Amp Current = 60.00 mA.", 80.0, "FAIL. MFC Mid Engine Amp Current = 80.00 mA.",
       "MFC mid engine amp current (80.00 mA) too high, limit is 75.00 mA"},
      {24, &module3, 4, "PASS. MFC IF Amp Current = 35.00 mA.", 20.0, "FAIL. MFC IF Amp Current = 20.00 mA.",
       "MFC IF amp current (20.00 mA) too low, limit is 28.00 mA"},
      {25, &module4, 2, "PASS. MFC LO Level Detect = 1.050 V.", 0.5, "FAIL. MFC LO Level Detect = 0.500 V.",
       "MFC LO output power detector (0.500 V) too low, limit is 0.700 V"},
      {26, &module5, 1, "PASS. MFC +3.3V Supply Current = 130.00 mA.", 160.0,
       "FAIL. MFC +3.3V Supply Current = 160.00 mA.", "MFC +3.3V supply current (160.00 mA) too high, limit is 155.00 mA"},
      {27, &module5, 3, "PASS. MFC -3.3V Supply Current = -60.00 mA.", -80.0,
       "FAIL. MFC -3.3V Supply Current = -80.00 mA.", "MFC -3.3V supply current (-80.00 mA) too low, limit is -71.00 mA"},
  };
  StartReport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    calibration.sourcePaths.clear();
    c.converter->channels.clear();
    EXPECT_EQ(Run(c.id), std::make_pair(0, std::string(c.pass)));
    // Comparing the whole list proves that the run made exactly one conversion, on the expected
    // channel.
    EXPECT_EQ(c.converter->channels, std::vector<int>{c.channel});
    ExpectModulePutBack();

    calibration.sourcePaths.clear();
    // The healthy function is copied before it is replaced, and the new one holds that copy by
    // value. Calling the converter's own member from inside it would make it call itself without
    // end.
    const std::function<double(int)> healthy = c.converter->reading;
    const double low = c.low;
    const int channel = c.channel;
    c.converter->reading = [healthy, low, channel](int ch) { return ch == channel ? low : healthy(ch); };
    EXPECT_EQ(Run(c.id), std::make_pair(1, std::string(c.failure)));
    EXPECT_NE(Report().find(c.line), std::string::npos) << c.line;
    ExpectModulePutBack();
    // Converters are shared between rows, for example by tests 22, 23 and 24, so the healthy
    // readings must be back before the next row runs.
    c.converter->reading = healthy;
  }
}

// The LO detector of every unit is judged on what it reads: a low reading on the unit
// "T0B6KD" fails like on any other.
TEST_F(DiagnosticsBexelModuleTests, EveryUnitsLODetectorIsMeasured) {
  manager.serialNumber = "T0B6KD";
  module4.reading = [](int) { return 0.2; };
  EXPECT_EQ(Run(25), std::make_pair(1, std::string("FAIL. MFC LO Level Detect = 0.200 V.")));
}

TEST_F(DiagnosticsBexelModuleTests, TheEighteenGigahertzModuleReadsItsOwnChannels) {
  rf.mfc18GHzModule = true;
  // The limits depend on the kind of module, so they are loaded after the flag is set. Here 100 mA
  // passes test 23 and 200 mA passes test 26, though the other module's upper limits are 75 and
  // 155 mA.
  diag->EST_SetAllDefaultLimits();
  module3.reading = [](int channel) { return channel == 3 ? 100.0 : 0.0; };
  EXPECT_EQ(Run(23), std::make_pair(0, std::string("PASS. MFC Mid Engine Amp Current = 100.00 mA.")));
  EXPECT_EQ(module3.channels, std::vector<int>{3});
  // The +3.3 V current is read with the module preamplifier on (only on this module).
  module5.reading = [this](int channel) {
    return channel == 1 && rf.AccessorValue("SetMFCPreampEnable", 0.0) != 0.0 ? 200.0 : 0.0;
  };
  EXPECT_EQ(Run(26), std::make_pair(0, std::string("PASS. MFC +3.3V Supply Current = 200.00 mA.")));
  EXPECT_EQ(rf.AccessorValue("SetMFCPreampEnable", 0.0), 0.0);
}

TEST_F(DiagnosticsBexelModuleTests, TheModuleTemperature) {
  EXPECT_EQ(Run(21), std::make_pair(0, std::string("PASS. MFC Temp = 37.4 degC.")));
  ExpectModulePutBack();
  calibration.sourcePaths.clear();
  moduleTemp.fails = true;
  // Empties the log so that the message found below can only come from the failing run.
  VYX_API::GLOGGER().resetLog();
  EXPECT_EQ(Run(21), std::make_pair(1, std::string("FAIL. Failed to read sensor.")));
  EXPECT_NE(Log().find("Failed to read MFC temperature sensor 1"), std::string::npos);
  ExpectModulePutBack();
}

// A module preamplifier that was on stays on.
TEST_F(DiagnosticsBexelModuleTests, APreamplifierThatWasOnStaysOn) {
  // Test 22 needs the preamplifier on in any case, so the run must restore the state it found
  // rather than simply switch it off at the end.
  rf.PresetAccessor("SetMFCPreampEnable", 1.0);
  EXPECT_EQ(Run(22).first, 0);
  EXPECT_EQ(rf.AccessorValue("SetMFCPreampEnable", 0.0), 1.0);
}

// This uses the plain level fixture, which does not mark the module as present. The tests return
// before any source is routed, so there is nothing to put back. The report gets the trace line but
// not the status text, which is available only through the status query.
TEST_F(DiagnosticsBexelLevelTests, WithoutTheModuleTheSensorTestsAreNotApplicable) {
  StartReport();
  for (int id = 21; id <= 27; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Run(id), std::make_pair(2, std::string("MFC hardware not installed")));
  }
  const std::string report = Report();
  EXPECT_NE(report.find("VYXBexel_API::cDiagnosticsBexel::EST_MFC"), std::string::npos);
  EXPECT_NE(report.find("EST_MFC(), MFC not present - returning NA"), std::string::npos);
  EXPECT_EQ(report.find("MFC hardware not installed"), std::string::npos) << report;
  EXPECT_TRUE(calibration.sourcePaths.empty());
}

// The manager's level settings around a test: the set-up switches the preamplifier and
// auto attenuation off with no RF attenuation (the module's 10 dB attenuator counting
// as -10 dB), and the restore gives back the saved values, in that order, and ends
// calibration mode.
TEST_F(DiagnosticsBexelLevelTests, TheManagersSettingsAroundATest) {
  // The first four calls are the set-up and the last five the restore, with the values from SetUp:
  // reference level -12, auto attenuation on and RF attenuation 8. Comparing the full list fixes
  // the order as well as the values.
  const std::vector<std::string> cw = {"SetPreampEnable(0)",      "SetAutoAttenuationMode(0)", "SetRFAttenuator(0)",
                                       "SetCalibrationMode(1)",   "SetReferenceLevel(-12)",    "SetPreampEnable(0)",
                                       "SetAutoAttenuationMode(1)", "SetRFAttenuator(8)",      "SetCalibrationMode(0)"};
  Run(11);
  EXPECT_EQ(manager.SettingCalls(), cw);
}

TEST_F(DiagnosticsBexelModuleTests, TheModulesTenDecibelAttenuatorCountsAsRFAttenuation) {
  rf.PresetAccessor("SetMFC10dBEnable", 1.0);
  Run(24);
  const std::vector<std::string> calls = manager.SettingCalls();
  ASSERT_GE(calls.size(), 3u);
  // The third call is the RF attenuation of the set-up, as in the sequence above, where it is 0
  // without the module's attenuator. The size check before it keeps the index and back() within
  // the list.
  EXPECT_EQ(calls[2], "SetRFAttenuator(-10)");
  EXPECT_EQ(calls.back(), "SetCalibrationMode(0)");
}

}  // namespace
}  // namespace VYXBexel_API::test
