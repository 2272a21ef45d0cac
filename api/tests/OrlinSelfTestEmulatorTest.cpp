// The Orlin self tests end to end: the connect to the emulated Orlin
// instrument builds them with the device library's constructor on the IQ
// block consumer (real RF control, default Orlin objects).  Every test
// passes on the healthy instrument and fails with its report line under one
// fault; with the data stream stalled the self-test acquisition answers
// -1000 dB and the level tests fail on it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "api/consumers/IQConsumer.h"
#include "api/exports/VYX_API.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FileText.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/common/DiagnosticsBase.h"
#include "devices/orlin/cDiagnosticsOrlin.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/OrlinFrontEndModel.h"
#include "platform/instrument/OrlinVoltageMonitor.h"
#include "platform/instrument/SmallChipModels.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

// A faint tone far from the tests' tunings replaces the built-in IF test
// tone, which would outshine the noise source's "off" readings.
constexpr const char* kOrlinSelfTestInstrument = "orlin:O0000001,cal=nominal,tone=3300000000:-120dBm";
constexpr const char* kOrlinSelfTestReport = "diagnostic_O0000001.txt";

// The report lands in the current folder: each test runs in a fresh one.
class OrlinSelfTestFolder {
 public:
  explicit OrlinSelfTestFolder(const std::string& name) {
    m_previous = fs::current_path();
    m_folder = fs::temp_directory_path() / ("vyx-orlin-selftest-" + std::to_string(::getpid()) + "-" + name);
    std::error_code error;
    fs::remove_all(m_folder, error);
    fs::create_directories(m_folder);
    fs::current_path(m_folder);
  }
  ~OrlinSelfTestFolder() {
    std::error_code error;
    fs::current_path(m_previous, error);
    fs::remove_all(m_folder, error);
  }
  std::string Report() const { return FileText(m_folder / kOrlinSelfTestReport); }

 private:
  fs::path m_previous;
  fs::path m_folder;
};

// The emulated Orlin instrument with the default Orlin objects, the real RF
// control and IQ block consumer; its preamplifier has the 17 dB of a healthy
// unit (the board revision's nominal 14.6 dB is below the test's 15 dB).
// The bus runs on real time, so that frames flow at the live rate whatever
// the machine's load; or (stalled streams only) on the bench's manual clock,
// whose time-outs take no time: the endpoint's waits jump to their deadlines,
// so that a producer waiting while the instrument is stopped soon counts its
// ten time-outs.
struct OrlinSelfTestBench {
  explicit OrlinSelfTestBench(bool manualClock = false)
      : bench(kOrlinSelfTestInstrument, manualClock ? nullptr : std::make_shared<SystemClock>()) {
    bench.factory->realRFControl = true;
    bench.factory->defaultOrlinObjects = true;
    bench.factory->realIQConsumer = true;
    bench.factory->orlinLockPollClock = [this] { return lockClockUs += 1000; };
    OrlinFrontEndModel::LevelConstants levels = OrlinFrontEndModel::LevelConstantsOf(3);
    levels.preampGain = 17.0;
    bench.Firmware().SetOrlinLevelConstants(levels);
  }
  InstrumentFirmware& Firmware() { return bench.Firmware(); }

  ManagerTestBench bench;
  std::int64_t lockClockUs = 0;
};

struct OrlinSelfTestRun {
  int status = -1;
  std::string text;
};

// One test through the C interface's exports.
OrlinSelfTestRun RunOrlinSelfTest(int id) {
  OrlinSelfTestRun run;
  int result = -1;
  const ReturnStatus returned = EST_RunTest(id, &result);
  char text[300] = {};
  EXPECT_EQ(EST_QueryStatus(id, &run.status, text), noError);
  EXPECT_EQ(run.status, result);
  EXPECT_EQ(returned, result == 1 ? 3004 : noError);
  run.text = text;
  return run;
}

struct OrlinSelfTestFaultCase {
  int id;
  const char* fault;
  std::function<void(InstrumentFirmware&)> inject;
  const char* failedLine;  // the start of the report line under the fault
};

void PrintTo(const OrlinSelfTestFaultCase& c, std::ostream* os) { *os << "test " << c.id << ", " << c.fault; }

class OrlinSelfTestEmulatorFaults : public ::testing::TestWithParam<OrlinSelfTestFaultCase> {};

TEST_P(OrlinSelfTestEmulatorFaults, PassesHealthyAndFailsWithItsLine) {
  const OrlinSelfTestFaultCase& c = GetParam();
  OrlinSelfTestFolder folder("faults-" + std::to_string(c.id));
  OrlinSelfTestBench t;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  EXPECT_EQ(diagnostics, t.bench.factory->madeDiagnostics);

  const OrlinSelfTestRun healthy = RunOrlinSelfTest(c.id);
  EXPECT_EQ(healthy.status, 0) << healthy.text;
  c.inject(t.Firmware());
  const OrlinSelfTestRun failed = RunOrlinSelfTest(c.id);
  EXPECT_EQ(failed.status, 1) << failed.text;

  const std::string report = folder.Report();
  const std::size_t second = report.find('\n') + 1;
  ASSERT_NE(second, 0u) << report;
  EXPECT_EQ(report.rfind(", Status: PASS, ", 0), 0u) << report;
  EXPECT_EQ(report.substr(second).rfind(c.failedLine, 0), 0u) << report;
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

void OrlinStuck(InstrumentFirmware& f, OrlinFrontEndModel::Element e) { f.SetOrlinElementStuck(e, true); }

const OrlinSelfTestFaultCase kOrlinSelfTestFaultCases[] = {
    {1, "the 5 V rail at 4.4 V",
     [](InstrumentFirmware& f) { f.VoltageMonitor().SetRailVolts(OrlinVoltageMonitor::CHANNEL_5V, 4.4); },
     ", Status: FAIL, PS3.3V = 3.300 V, PS5.0V = 4.400 V, PSUSB5.0V = 5.001 V\n"},
    {2, "60 degC", [](InstrumentFirmware& f) { f.TemperatureSensor().SetTemperature(60.0); },
     ", Status: FAIL, Temp = 60.000 degC\n"},
    {4, "register 4 refuses its complement",
     [](InstrumentFirmware& f) { f.SmallChips().SetIfAdcWriteRefused(SmallChipModels::IF_ADC_PATTERN_REGISTER, true); },
     ", Status: FAIL, Write=0xff, Read=0x00\n"},
    {5, "a wrong test pattern", [](InstrumentFirmware& f) { f.SetTestPatternFlip(0x0100); },
     ", Status: FAIL, F: adcData[0] = 0xffffaba8\n"},
    {8, "LO1 unlocked above 5.75 GHz", [](InstrumentFirmware& f) { f.SetOrlinLockFaultAbove(0x0002, 5.75e9); },
     ", Status: FAIL, (1500) MHz-P, (2000) MHz-P, (2500) MHz-P, (3000) MHz-P, (3500) MHz-P, (4000) MHz-P, "
     "(4500) MHz-P, (5000) MHz-P, (5500) MHz-P, (6000) MHz-F, \n"},
    {9, "LO2 unlocked above 2 GHz", [](InstrumentFirmware& f) { f.SetOrlinLockFaultAbove(0x0004, 2e9); },
     ", Status: FAIL, (1050) MHz-P, (2300) MHz-F, \n"},
    {13, "the noise source dead", [](InstrumentFirmware& f) { f.SetOrlinNoiseSourceDead(true); },
     ", Status: FAIL, Power(Noise on) - Power(Noise off) = "},
    {14, "the preamplifier stuck", [](InstrumentFirmware& f) { OrlinStuck(f, OrlinFrontEndModel::Element::Preamp); },
     ", Status: FAIL, Power(Preamp on) - Power(Preamp off) = "},
    {15, "the RF attenuator stuck",
     [](InstrumentFirmware& f) { OrlinStuck(f, OrlinFrontEndModel::Element::RFAttenuator); },
     ", Status: FAIL, Power(0.00) - Power(10.00) = "},
    {17, "the ME amplifier stuck", [](InstrumentFirmware& f) { OrlinStuck(f, OrlinFrontEndModel::Element::MEAmp); },
     ", Status: FAIL, Power(ME Amp on) - Power(ME Amp off) = "},
    {19, "the IF gain stuck", [](InstrumentFirmware& f) { OrlinStuck(f, OrlinFrontEndModel::Element::IFGain); },
     ", Status: FAIL, Power(-11.50) - Power(20.00) = "},
    {20, "the LF gain stuck", [](InstrumentFirmware& f) { OrlinStuck(f, OrlinFrontEndModel::Element::LFGain); },
     ", Status: FAIL, Power(-25.00) - Power(34.00) = "},
};

INSTANTIATE_TEST_SUITE_P(Tests, OrlinSelfTestEmulatorFaults, ::testing::ValuesIn(kOrlinSelfTestFaultCases));

// The default factory builds the series' self tests on the IQ block
// consumer, and none without it or for another family; a manager whose IQ
// slot holds another consumer has none.
TEST(OrlinSelfTestFactory, TheOrlinSelfTestsComeOnlyWithTheIQBlockConsumer) {
  FakeDataManager manager;
  FakeRFControl rf;
  ConsumerSharedState shared;
  IQConsumer iq(&shared);
  DeviceLayerFactory factory;
  std::unique_ptr<DiagnosticsBase> orlin(factory.CreateDiagnostics(cUSBController::FAMILY_ORLIN, manager, rf, &iq));
  EXPECT_NE(dynamic_cast<VYXOrlin_API::cDiagnosticsOrlin*>(orlin.get()), nullptr);
  std::unique_ptr<DiagnosticsBase> bexel(factory.CreateDiagnostics(cUSBController::FAMILY_BEXEL, manager, rf, &iq));
  EXPECT_NE(dynamic_cast<VYXBexel_API::cDiagnosticsBexel*>(bexel.get()), nullptr);
  EXPECT_EQ(factory.CreateDiagnostics(cUSBController::FAMILY_ORLIN, manager, rf, nullptr), nullptr);
  EXPECT_EQ(factory.CreateDiagnostics(3, manager, rf, &iq), nullptr);

  ManagerTestBench bench(kOrlinSelfTestInstrument);
  bench.factory->realRFControl = true;
  bench.factory->defaultOrlinObjects = true;  // a recording consumer in the IQ slot
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(cDataManager::Current()->GetDiagnostics(), nullptr);
  int result = -1;
  EXPECT_NE(EST_RunTest(1, &result), noError);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// A stalled stream: the acquisition has no data within its 10 s and answers
// -1000 dB, so a level test fails on it instead of measuring an old block.
TEST(OrlinSelfTestEmulator, AStalledStreamAnswersNoPowerAndFailsTheLevelTests) {
  OrlinSelfTestFolder folder("stalled");
  OrlinSelfTestBench t(true);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);

  t.bench.Instrument(0).StallData(true);
  bool overrange = true;
  EXPECT_EQ(diagnostics->EST_readADCPower(81780, &overrange), -1000.0);
  EXPECT_FALSE(overrange);
  for (const int id : {14, 19}) {
    const OrlinSelfTestRun run = RunOrlinSelfTest(id);
    EXPECT_EQ(run.status, 1) << run.text;
    EXPECT_NE(run.text.find("= 0.00 dB. Pass = "), std::string::npos) << run.text;
  }
  const std::string report = folder.Report();
  EXPECT_NE(report.find(", Details: powerOn = -1000.000000 dB, powerOff = -1000.000000 dB\n"), std::string::npos)
      << report;
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
