// The power-level and high-band module self tests end to end on the emulated
// instrument: each passes on a healthy instrument with the default limits and
// fails with its line on an injected fault (a weak or overdriven internal
// source, a stuck attenuator, a module current out of its limits), and each
// leaves the signal path, the tuning and the calibration mode as it found them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "devices/common/DiagnosticsBase.h"
#include "hostutil/LogMasks.h"
#include "platform/instrument/AlignmentSources.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/SmallChipModels.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

// Both strings describe the same board and nominal calibration and differ only in "mfc", which
// fits the high-band module; tests 21 to 27 need it to give more than "not installed".
constexpr const char* kLevelInstrumentModule = "bexel:B0000001,model=VYXB06A,pcb=6,mfc,cal=nominal";
constexpr const char* kLevelInstrument = "bexel:B0000001,model=VYXB06A,pcb=6,cal=nominal";

// What a test must leave as it found it.
struct LevelPathState {
  // The settings as the instrument decodes them from its registers, so a restored value that never
  // reached the hardware still shows as a difference.
  FrontEndModel::Settings frontEnd;
  std::vector<std::uint16_t> moduleRegisters;  // 0x2800 to 0x282F
  // The raw word is kept beside the decoded settings, so a changed bit that the compared fields do
  // not reflect is noticed too.
  std::uint16_t frontEndRegister = 0;
  // The tuning and the level come from the C interface, the host's side of the same state.
  double centerFreq = 0.0;
  double referenceLevel = 0.0;
};

// Needs a connected instrument, because half of the state is asked of the device manager. A failed
// query is reported but does not stop the snapshot, which then keeps 0.0 for that value.
LevelPathState LevelPathNow(InstrumentFirmware& firmware) {
  LevelPathState s;
  s.frontEnd = firmware.FrontEnd();
  // Pushes 48 words in address order, so index i always stands for register 0x2800 + i; the
  // comparison relies on this.
  for (std::uint16_t r = 0x2800; r < 0x2830; ++r) s.moduleRegisters.push_back(firmware.Registers().Peek(r));
  s.frontEndRegister = firmware.Registers().Peek(FrontEndModel::REG_FRONT_END);
  EXPECT_EQ(CONFIG_GetCenterFreq(&s.centerFreq), noError);
  EXPECT_EQ(CONFIG_GetReferenceLevel(&s.referenceLevel), noError);
  return s;
}

// Takes a second snapshot and compares it with the first. Non-fatal checks are used throughout, so
// one run lists every setting that was not put back. The doubles are compared exactly, since a
// restored setting should be the same value and not a near one.
void ExpectLevelPathAsBefore(const LevelPathState& before, InstrumentFirmware& firmware) {
  const LevelPathState after = LevelPathNow(firmware);
  EXPECT_EQ(after.frontEnd.preamplifier, before.frontEnd.preamplifier);
  EXPECT_EQ(after.frontEnd.pad, before.frontEnd.pad);
  EXPECT_EQ(after.frontEnd.module10dB, before.frontEnd.module10dB);
  EXPECT_EQ(after.frontEnd.modulePath, before.frontEnd.modulePath);
  EXPECT_EQ(after.frontEnd.rfAttenuationDb, before.frontEnd.rfAttenuationDb);
  EXPECT_EQ(after.frontEnd.ifAttenuationDb, before.frontEnd.ifAttenuationDb);
  EXPECT_EQ(after.frontEnd.ifGainDb, before.frontEnd.ifGainDb);
  EXPECT_EQ(after.frontEndRegister, before.frontEndRegister);
  // Turns the index back into its address, for the two exceptions and for the message: index 0x10,
  // for example, is register 0x2810.
  for (std::size_t i = 0; i < before.moduleRegisters.size(); ++i) {
    const std::uint16_t address = static_cast<std::uint16_t>(0x2800 + i);
    // The module's band and step attenuator keep the manager's last high-band tuning
    // (the module tests tune to 10 GHz); they are not in the path below it.
    if (address == FrontEndModel::REG_MODULE_ATTENUATOR || address == FrontEndModel::REG_MODULE_BAND_INDEX) continue;
    EXPECT_EQ(after.moduleRegisters[i], before.moduleRegisters[i]) << "register 0x" << std::hex << address;
  }
  EXPECT_EQ(after.centerFreq, before.centerFreq);
  EXPECT_EQ(after.referenceLevel, before.referenceLevel);
  // These last two checks are absolute and do not look at the earlier snapshot: the caller must
  // start with no alignment source routed and calibration mode off.
  EXPECT_FALSE(AlignmentSources::Routed(firmware.Registers()).has_value()) << "the input is back on the connector";
  EXPECT_FALSE(cDataManager::Current()->GetCalibrationMode());
}

// Joins the files directly inside the folder in whatever order the file system lists them, so a
// searched line must lie within one file. A missing folder throws, so the folder has to be created
// first.
std::string LevelReportText(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

// One row per fault. The same test number is run twice, first healthy and then with the fault, so
// a row needs only the expectations of the failing run.
struct LevelEmulatorCase {
  int id;
  const char* fault;
  // Changes the emulated instrument for good; nothing takes the fault back, because each case has
  // a bench of its own.
  std::function<void(InstrumentFirmware&)> inject;
  const char* failure;  // the start of the failed result's text
  const char* line;     // a report line of the failure (empty: none)
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, in place of
// the raw bytes of the struct.
void PrintTo(const LevelEmulatorCase& c, std::ostream* os) { *os << "test " << c.id << ", " << c.fault; }

class BexelLevelSelfTestEmulator : public ::testing::TestWithParam<LevelEmulatorCase> {};

// The healthy run comes first, so the later failure can be put down to the injected fault and not
// to the set-up.
TEST_P(BexelLevelSelfTestEmulator, PassesHealthyFailsOnItsFaultAndPutsThePathBack) {
  const LevelEmulatorCase& c = GetParam();
  auto bench = DeviceLibraryBench(kLevelInstrumentModule);
  StartLog(LOG_ERROR);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  InstrumentFirmware& firmware = bench->Firmware();
  // A tuning of the user's own that every test must give back.
  ASSERT_EQ(CONFIG_SetCenterFreq(1.25e9), noError);
  // Together with the 1.25 GHz above, this gives a test that retunes or changes the level
  // something definite to restore.
  ASSERT_EQ(CONFIG_SetReferenceLevel(-7.0), noError);
  // The folder carries the test number, so cases do not read each other's reports. It is emptied
  // first, because an aborted earlier run can leave files behind.
  const fs::path folder = fs::path(vyx::os::engineeringRoot()) / ("level-selftest-" + std::to_string(c.id));
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder);

  // Runs the test once and hands back its status and text. The snapshot is taken inside, just
  // before the run, so in the second run it already includes the effect of the injected fault, and
  // only what the test itself changed counts as a difference.
  auto run = [&](int& status, std::string& text) {
    const LevelPathState before = LevelPathNow(firmware);
    int result = -1;
    // The return value is not looked at here; the result written by the run is instead compared
    // with the status queried afterwards, so the two ways of asking must agree.
    diagnostics->EST_RunTest(c.id, &result);
    char buffer[400] = {};
    diagnostics->EST_QueryStatus(c.id, &status, buffer);
    EXPECT_EQ(status, result);
    text = buffer;
    SCOPED_TRACE(text);
    ExpectLevelPathAsBefore(before, firmware);
  };
  // Starts at -1, which is neither pass (0) nor fail (1), so a status that is never written cannot
  // look like an outcome.
  int status = -1;
  std::string text;
  run(status, text);
  EXPECT_EQ(status, 0) << text;

  c.inject(firmware);
  // Started only after the healthy run, so the report searched below belongs to the failing one.
  ASSERT_EQ(diagnostics->EST_StartNewTestSet(folder.c_str()), noError);
  run(status, text);
  EXPECT_EQ(status, 1) << text;
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test. The rest of the text may vary: "10MHz CW Power: -3" accepts -30.1 as well as -38.6.
  EXPECT_EQ(text.rfind(c.failure, 0), 0u) << text;
  if (*c.line != '\0') {
    const std::string report = LevelReportText(folder);
    // The report is cut to 4000 characters only in the failure message; the search covers all of
    // it.
    EXPECT_NE(report.find(c.line), std::string::npos) << report.substr(0, 4000);
  }
  // The instrument is disconnected before its report folder is deleted. After a fatal failure the
  // folder stays and can be read until the next run clears it.
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  fs::remove_all(folder, error);
}

void LevelSourceOffset(InstrumentFirmware& f, double dB) { f.SetAlignmentSourceOffsetDb(dB); }

// The monitor rows tie raw codes to printed values, so a change of scale or default limit changes
// their texts. On monitor 1, code 100 reads 22.27 mA, about 0.2227 mA a count; the 75 mA limit of
// test 23 thus lies near code 337, and 400 exceeds it. Test 27 reads a negative current, so
// drawing too much gives -89.06 mA, which is below -71 and reported as "too low". In test 15 an
// attenuator stuck at 0 dB leaves no difference between its off and 31.75 dB settings.
const LevelEmulatorCase kLevelEmulatorCases[] = {
    {11, "the 10 MHz source 20 dB low", [](InstrumentFirmware& f) { LevelSourceOffset(f, -20.0); },
     "FAIL. 10MHz CW Power: -3", "Testing power level of 10MHz CW source"},
    {12, "the 112 MHz source overdriving the converter", [](InstrumentFirmware& f) { LevelSourceOffset(f, 40.0); },
     "FAIL. ADC Overrange during test.", "Testing power level of 112MHz CW source"},
    {14, "the source 40 dB low", [](InstrumentFirmware& f) { LevelSourceOffset(f, -40.0); },
     "FAIL. Test signal level too low (", "Testing power difference between Preamp on and off"},
    {15, "the RF attenuator stuck", [](InstrumentFirmware& f) { f.SetStuckRFAttenuatorDb(0.0); },
     "FAIL. Gain: ", "Testing power difference between RF attenuator off and on(31.750000)"},
    {16, "the source 40 dB low", [](InstrumentFirmware& f) { LevelSourceOffset(f, -40.0); },
     "FAIL. Test signal level too low (", "Testing power difference between 20dB attenuator on and off"},
    {18, "the source overdriving the converter", [](InstrumentFirmware& f) { LevelSourceOffset(f, 40.0); },
     "FAIL. ADC Overrange during test.", ""},
    {19, "the source 40 dB low", [](InstrumentFirmware& f) { LevelSourceOffset(f, -40.0); },
     "FAIL. Test signal level too low (", "Testing power difference between IF VGA low(-11.500000) and high(20.000000)"},
    {22, "the module preamplifier drawing too little",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_1, 1, 100); },
     "FAIL. MFC Preamp Current = 22.27 mA.", "MFC Preamp current (22.27 mA) too low, limit is 100.00 mA"},
    {23, "the mid engine amplifier drawing too much",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_1, 2, 400); },
     "FAIL. MFC Mid Engine Amp Current = 89.06 mA.", "too high, limit is 75.00 mA"},
    {24, "the IF amplifier off",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_1, 4, 0); },
     "FAIL. MFC IF Amp Current = 0.00 mA.", "MFC IF amp current (0.00 mA) too low, limit is 28.00 mA"},
    {25, "no LO at the detector",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_2, 2, 100); },
     "FAIL. MFC LO Level Detect = 0.134 V.", "MFC LO output power detector (0.134 V) too low, limit is 0.700 V"},
    {26, "the +3.3 V supply drawing too much",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_3, 1, 600); },
     "FAIL. MFC +3.3V Supply Current = 200.39 mA.", "too high, limit is 155.00 mA"},
    {27, "the -3.3 V supply drawing too much",
     [](InstrumentFirmware& f) { f.SmallChips().SetMonitorRaw(SmallChipModels::MODULE_MONITOR_3, 3, 400); },
     "FAIL. MFC -3.3V Supply Current = -89.06 mA.", "too low, limit is -71.00 mA"},
};

// Without a name generator the cases are numbered by their place in the table, 0 to 12, and not by
// test number; the printed parameter gives the latter.
INSTANTIATE_TEST_SUITE_P(Tests, BexelLevelSelfTestEmulator, ::testing::ValuesIn(kLevelEmulatorCases));

// The module temperature is the second sensor's, as the instrument reads it.
TEST(BexelLevelSelfTestEmulatorModule, TheModuleTemperatureIsTheSecondSensorsFirstRemoteChannel) {
  auto bench = DeviceLibraryBench(kLevelInstrumentModule);
  StartLog(LOG_ERROR);
  // Set before the connect, so the reading is in place before the self tests are built. The high
  // byte 0x23 is 35, the whole degrees, and the low byte adds nothing.
  bench->Firmware().SmallChips().SetTemperatureRaw(SmallChipModels::TEMP_SENSOR_2, 1, 0x2300);  // 35 degC
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  int result = -1;
  EXPECT_EQ(diagnostics->EST_RunTest(21, &result), noError);
  int status = -1;
  char text[400] = {};
  diagnostics->EST_QueryStatus(21, &status, text);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(text, "PASS. MFC Temp = 35.0 degC.");
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// Without the module every sensor test is not applicable, and the level tests still pass.
TEST(BexelLevelSelfTestEmulatorModule, WithoutTheModule) {
  auto bench = DeviceLibraryBench(kLevelInstrument);
  StartLog(LOG_ERROR);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  const fs::path folder = fs::path(vyx::os::engineeringRoot()) / "level-selftest-nomodule";
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder);
  // Started before any test here, so the one folder collects the reports of all of them for the
  // searches at the end.
  ASSERT_EQ(diagnostics->EST_StartNewTestSet(folder.c_str()), noError);
  for (const int id : {11, 12, 14, 15, 16, 18, 19}) {
    SCOPED_TRACE(id);
    const LevelPathState before = LevelPathNow(bench->Firmware());
    int result = -1;
    EXPECT_EQ(diagnostics->EST_RunTest(id, &result), noError);
    EXPECT_EQ(result, 0);
    ExpectLevelPathAsBefore(before, bench->Firmware());
  }
  // All seven numbers, the temperature test included, must take the same way out: the call
  // succeeds and the result is 2, which is neither a pass nor a failure.
  for (int id = 21; id <= 27; ++id) {
    SCOPED_TRACE(id);
    int result = -1;
    EXPECT_EQ(diagnostics->EST_RunTest(id, &result), noError);
    EXPECT_EQ(result, 2);
    int status = -1;
    char text[400] = {};
    diagnostics->EST_QueryStatus(id, &status, text);
    EXPECT_STREQ(text, "MFC hardware not installed");
  }
  const std::string report = LevelReportText(folder);
  EXPECT_NE(report.find("EST_MFC(), MFC not present - returning NA"), std::string::npos) << report;
  // The not-installed text is returned by the status query only; the report has the EST_MFC() line
  // in its place, so finding both there would be a change of behaviour.
  EXPECT_EQ(report.find("MFC hardware not installed"), std::string::npos) << report;
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  fs::remove_all(folder, error);
}

}  // namespace
}  // namespace VYX_API::test
