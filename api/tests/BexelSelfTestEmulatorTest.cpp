// The Bexel/Cazmir self tests end to end: the connect to the emulated
// instrument builds them with the device library's constructor on the IQ
// block consumer and runs the POST at the process's level after the priming
// acquisition; its report lands in the engineering folder's
// "VYX_Diagnostics/POST", the connect succeeds whatever the POST found, and
// the disconnect deletes the object.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/FileText.h"
#include "devices/common/DiagnosticsBase.h"
#include "hostutil/LogMasks.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/SmallChipModels.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

// The two instruments differ only in "tg=1", the tracking generator option that the TG LO sweep
// needs; both are PCB revision 6.
constexpr const char* kSelfTestInstrument = "bexel:B0000001,model=VYXB03A,pcb=6,cal=nominal";
constexpr const char* kSelfTestInstrumentTG = "bexel:B0000001,model=VYXB03A,pcb=6,tg=1,cal=nominal";

// Every test that counts POST reports uses this one folder, so each has to delete it before its
// connect.
fs::path SelfTestPostFolder() { return fs::path(vyx::os::engineeringRoot()) / "VYX_Diagnostics" / "POST"; }

// With the error-code form a missing folder gives an empty list and no exception, so a POST that
// wrote nothing shows up as a wrong count in the caller. The order of the paths is not defined.
std::vector<fs::path> SelfTestReports() {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(SelfTestPostFolder(), error)) out.push_back(entry.path());
  return out;
}

TEST(BexelSelfTestEmulator, ConnectRunsTheLowPostIntoTheEngineeringFolder) {
  std::error_code error;
  // Deleted before the connect, so the single report expected below can come only from this
  // connect's POST.
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench(kSelfTestInstrument);
  // The log has to run before the connect, since the POST lines looked for later are written
  // during it.
  StartLog(LOG_ERROR | LOG_CONNECTION);
  // The connect itself runs the POST, so enabling it afterwards would have no effect on this
  // connection.
  ASSERT_EQ(DEVICE_POST_SetEnable(true), noError);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  DiagnosticsBase* diagnostics = manager->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  // The manager must hand out the very object the factory made, not a second one.
  EXPECT_EQ(diagnostics, bench->factory->madeDiagnostics);
  const std::vector<fs::path> reports = SelfTestReports();
  // Fatal on purpose: the lines below index the first report.
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = VYX_API::test::FileText(reports[0]);
  EXPECT_TRUE(diagnostics->EST_GetPOSTSuccess()) << report;
  EXPECT_TRUE(LogHas("POST complete, no error"));

  // Only the start of the name is fixed, the serial number of the emulated instrument and an
  // underscore; what follows may vary.
  EXPECT_EQ(reports[0].filename().string().rfind("B0000001_", 0), 0u) << reports[0];
  EXPECT_EQ(reports[0].extension(), ".txt");

  // Connected: a test runs (its status whatever the instrument gives).
  int result = -1;
  // The return value says whether the call worked and the result says how the test came out. Here
  // the call succeeds while test 13 answers 2, neither pass (0) nor fail (1).
  const ReturnStatus status = diagnostics->EST_RunTest(13, &result);
  EXPECT_EQ(status, noError);
  EXPECT_EQ(result, 2);

  EXPECT_EQ(DEVICE_Disconnect(), noError);
  // After the disconnect there is no current manager, and the manager and diagnostics pointers
  // taken above must not be used any more.
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

// A POST failure is kept apart from the connect's return value: it shows in the success flag, the
// log and the report, while the connect still answers noError and the diagnostics stay usable.
TEST(BexelSelfTestEmulator, AFailedPostLeavesTheConnectSucceedingAndReportsItsOutcome) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench(kSelfTestInstrument);
  StartLog(LOG_ERROR | LOG_CONNECTION);
  // Injected before the connect, because the POST reads the test register during it. With bit 8
  // flipped no value reads back as written, which is why all 34 reads fail.
  bench->Firmware().SetTestRegisterFlip(0x0100);
  ASSERT_EQ(DEVICE_POST_SetEnable(true), noError);
  EXPECT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  EXPECT_FALSE(diagnostics->EST_GetPOSTSuccess());
  EXPECT_TRUE(LogHas("POST completed with errors"));
  const std::vector<fs::path> reports = SelfTestReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(VYX_API::test::FileText(reports[0]).find("FPGA WR/RD       -- FAIL. 0 successful reads, 34 failures.\n"),
            std::string::npos);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// The diagnostics object is made even with the POST off, and its success flag is true although
// nothing was tested, so the flag alone does not prove that a POST ran.
TEST(BexelSelfTestEmulator, WithoutThePostLevelTheConnectMakesNoReport) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench(kSelfTestInstrument);
  StartLog(LOG_ERROR | LOG_CONNECTION);
  ASSERT_EQ(DEVICE_POST_SetEnable(false), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_NE(cDataManager::Current()->GetDiagnostics(), nullptr);
  EXPECT_TRUE(LogHas("Entering POST(mode 0)"));
  EXPECT_TRUE(cDataManager::Current()->GetDiagnostics()->EST_GetPOSTSuccess());
  // The folder was deleted above, so its absence shows that the connect did not even create it.
  EXPECT_FALSE(fs::exists(SelfTestPostFolder()));
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}


// The LO1 and TG LO sweeps of a level-1 POST with the default limits, as the instrument
// saw them: the frequencies its synthesizers were programmed to at each lock wait.
TEST(BexelSelfTestEmulator, LowPostSweepsLO1AndTheTGLOInHundredMegahertzSteps) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  // The instrument with the tracking generator is needed here, or there would be no TG LO to
  // sweep.
  auto bench = DeviceLibraryBench(kSelfTestInstrumentTG);
  StartLog(LOG_ERROR | LOG_CONNECTION);
  ASSERT_EQ(DEVICE_POST_SetEnable(true), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  const std::vector<fs::path> reports = SelfTestReports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = VYX_API::test::FileText(reports[0]);
  EXPECT_TRUE(diagnostics->EST_GetPOSTSuccess()) << report;
  EXPECT_NE(report.find("LO1 Tuning       -- PASS. LO1 POST: Locked between 4620 MHz and 8760 MHz.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("TGLO Tuning      -- PASS. TGLO POST: Locked between 3700 MHz and 7500 MHz.\n"),
            std::string::npos)
      << report;

  // The sweeps' waits name LO1 with the LO1 clock (LO architecture 1), or the TG LO alone.
  std::vector<double> lo1MHz, tgMHz;
  // The masks are compared whole and not bit by bit, so a wait that also names another synthesizer
  // is left out. 0x0402 joins the LO1 clock bit 0x0400 and the LO1 bit 0x0002; 0x0008 is the TG
  // LO. Rounding to whole MHz removes the small offsets of a decoded synthesizer frequency.
  for (const InstrumentFirmware::LockWait& wait : bench->Firmware().LockWaits()) {
    if (wait.mask == 0x0402) lo1MHz.push_back(std::round(wait.lo1Hz / 1e6));
    if (wait.mask == 0x0008) tgMHz.push_back(std::round(wait.tgHz / 1e6));
  }
  std::vector<double> expectedLo1, expectedTg;
  // LO1 takes 42 points, from 4620 to 4620 + 41 * 100 = 8720 MHz; the next, 8820, would pass the
  // 8760 MHz end. The TG LO takes 39 and lands exactly on its end, 3700 + 38 * 100 = 7500 MHz.
  for (int i = 0; i < 42; ++i) expectedLo1.push_back(4620.0 + 100.0 * i);
  for (int i = 0; i < 39; ++i) expectedTg.push_back(3700.0 + 100.0 * i);
  // Comparing whole vectors checks order and number as well: a skipped, repeated or extra wait
  // with the same mask fails the test.
  EXPECT_EQ(lo1MHz, expectedLo1);
  EXPECT_EQ(tgMHz, expectedTg);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// LO architecture 2 (PCB revision 9): LO2 is tuned to 1.12 GHz only, the LO1 clock test is
// not applicable, and the LO1 sweep's false-lock check (on by default there) finds none.
TEST(BexelSelfTestEmulator, ArchitectureTwoPassesItsPost) {
  std::error_code error;
  fs::remove_all(SelfTestPostFolder(), error);
  auto bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,pcb=9,tg=1,cal=nominal");
  StartLog(LOG_ERROR | LOG_CONNECTION);
  ASSERT_EQ(DEVICE_POST_SetEnable(true), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  const std::vector<fs::path> reports = SelfTestReports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = VYX_API::test::FileText(reports[0]);
  EXPECT_TRUE(diagnostics->EST_GetPOSTSuccess()) << report;
  // A test that does not apply to the board is still reported as PASS inside the POST, which is
  // why the overall success flag can be true here.
  EXPECT_NE(report.find("LO1 Clock Tuning -- PASS. LO1 Clock POST: Test not applicable for this version of HW.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("LO2 Tuning       -- PASS. LO2 POST: Locked to all frequencies.\n"), std::string::npos)
      << report;
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// Each test through the connected instrument's self tests: it passes on the healthy
// emulated instrument and fails with its line on the matching fault, and leaves the
// instrument as it found it.
struct SelfTestEmulatorFaultCase {
  int id;
  const char* fault;
  // Applied to the connected instrument after the healthy run and never undone; the fault ends
  // with the case's own bench.
  std::function<void(InstrumentFirmware&)> inject;
  const char* failure;    // the start of the failed result's text
  const char* errorLine;  // a line of the report (empty: none)
};

// Printed by GoogleTest for a failing case; the fault text tells the two cases of test 3 apart.
void PrintTo(const SelfTestEmulatorFaultCase& c, std::ostream* os) { *os << "test " << c.id << ", " << c.fault; }

class BexelSelfTestEmulatorFaults : public ::testing::TestWithParam<SelfTestEmulatorFaultCase> {};

// Runs the test healthy, injects the fault, then runs it again with a report folder. Both runs
// must leave the instrument's settings as they were, so a test that gives up early on a fault has
// to clean up too.
TEST_P(BexelSelfTestEmulatorFaults, PassesHealthyAndFailsWithItsLine) {
  const SelfTestEmulatorFaultCase& c = GetParam();
  auto bench = DeviceLibraryBench(kSelfTestInstrumentTG);
  StartLog(LOG_ERROR);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  // Test 3 has two cases that share this folder, so it is emptied before use and removed at the
  // end.
  const fs::path folder = fs::path(vyx::os::engineeringRoot()) / ("selftest-" + std::to_string(c.id));
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder);
  InstrumentFirmware& firmware = bench->Firmware();
  // The sweeps in the POST's 100 MHz steps.
  diagnostics->EST_SetTestLimit(8, 2, 1e8);
  diagnostics->EST_SetTestLimit(10, 2, 1e8);
  // Both values are taken once, after the connect and before the first run, so the healthy and the
  // faulty run are held to the same starting point.
  const std::uint16_t inversion = firmware.Registers().Peek(0x40) & 0x0001;
  const std::uint32_t dac = firmware.RefOscillator().DacCode();

  // Runs the test, checks that the queried status equals the result, then reads the registers and
  // chips directly to see that the test data, spectrum-independent settings and synthesizer power
  // are back.
  auto run = [&](int& status, std::string& text) {
    int result = -1;
    diagnostics->EST_RunTest(c.id, &result);
    char buffer[300] = {};
    diagnostics->EST_QueryStatus(c.id, &status, buffer);
    EXPECT_EQ(status, result);
    text = buffer;
    SCOPED_TRACE(text);
    // What the test changed is back.
    const std::uint16_t capture = firmware.Registers().Peek(InstrumentFirmware::REG_CAPTURE_CONTROL);
    EXPECT_EQ(capture & InstrumentFirmware::INCREMENTING_DATA, 0u);
    EXPECT_EQ(firmware.SmallChips().IfAdcTestPattern(), 0u);
    EXPECT_EQ(firmware.Registers().Peek(0x40) & 0x0001, inversion);
    EXPECT_EQ(firmware.RefOscillator().DacCode(), dac);
    const std::uint16_t converter = firmware.Registers().Peek(InstrumentFirmware::REG_CONVERTER_CONTROL);
    // Both bits must be set, so a test that switches a synthesizer off has to switch it on again
    // before it returns.
    EXPECT_EQ(converter & (InstrumentFirmware::LO1_SYNTH_ON | InstrumentFirmware::LO2_ON),
              InstrumentFirmware::LO1_SYNTH_ON | InstrumentFirmware::LO2_ON);
    if (c.id == 10) {
      EXPECT_EQ(firmware.Registers().Peek(0x35) & 0x0001, 0u) << "the TG is off";
    }
  };
  int status = -1;
  std::string text;
  run(status, text);
  EXPECT_EQ(status, 0) << text;

  c.inject(firmware);
  // The report folder is chosen only now, so the lines searched below come from the failing run
  // and not from the healthy one.
  ASSERT_EQ(diagnostics->EST_StartNewTestSet(folder.c_str()), noError);
  run(status, text);
  EXPECT_EQ(status, 1) << text;
  // A starts-with check, since the texts of some cases go on with measured values, such as the one
  // that begins "FAIL. Vdd = ".
  EXPECT_EQ(text.rfind(c.failure, 0), 0u) << text;
  if (*c.errorLine != '\0') {
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder)) all += VYX_API::test::FileText(entry.path());
    EXPECT_NE(all.find(c.errorLine), std::string::npos) << all.substr(0, 4000);
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  fs::remove_all(folder, error);
}

const SelfTestEmulatorFaultCase kSelfTestEmulatorFaultCases[] = {
    {0, "read-back bit 4 flipped", [](InstrumentFirmware& f) { f.SetTestRegisterFlip(0x0010); },
     "FAIL. 0 successful reads, 34 failures.", "Wrote 0x0001, Read 0x0011"},
    {1, "supply low",
     [](InstrumentFirmware& f) {
       // The low code goes into both monitor windows, so the supply reads low whichever of the two
       // is used.
       for (std::uint16_t window : {SmallChipModels::MONITOR_ADC_1, SmallChipModels::MONITOR_ADC_2}) {
         f.SmallChips().SetMonitorRaw(window, 9, 400);
       }
     },
     "FAIL. Vdd = ", ""},
    {3, "one bad word", [](InstrumentFirmware& f) { f.Frames().SetCountFaults({5000, -1, 5}); },
     "FAIL. 100 frames, 1 error(s), 0 on frame boundaries.", "Samp#: 5000"},
    {3, "a gap at a frame boundary", [](InstrumentFirmware& f) { f.Frames().SetCountFaults({-1, 3, 5}); },
     "FAIL. 100 frames, 1 error(s), 1 on frame boundaries.", "Samp#:    0"},
    {4, "register 4 refuses writes",
     [](InstrumentFirmware& f) { f.SmallChips().SetIfAdcWriteRefused(SmallChipModels::IF_ADC_PATTERN_REGISTER, true); },
     "FAIL. Wrote 0x", "READBACK MISMATCH"},
    {5, "the test pattern does not take",
     [](InstrumentFirmware& f) { f.SmallChips().SetIfAdcWriteRefused(SmallChipModels::IF_ADC_PATTERN_REGISTER, true); },
     "FAIL. adcData[0],adcData[1] = ", ""},
    {6, "the tune voltage barely moves", [](InstrumentFirmware& f) { f.SetTuneVoltsPerCode(1e-7); },
     "FAIL. Reference lock: 1, Tune voltage difference: ", ""},
    {7, "LO1 clock unlocked at 98 MHz", [](InstrumentFirmware& f) { f.AddUnlockedRange(0x0400, 97.9e6, 98.1e6); },
     "FAIL. LO1 Clock POST: One or more frequencies failed to lock.", "LO1 Clock failed to lock to 98.000 MHz"},
    {8, "LO1 unlocked about 5 GHz", [](InstrumentFirmware& f) { f.AddUnlockedRange(0x0002, 4.95e9, 5.05e9); },
     "FAIL. LO1 POST: Failed 1 times between 4620 MHz and 8760 MHz.", "LO1 POST: Failed to lock LO1 to 5020 MHz"},
    {9, "LO2 unlocked", [](InstrumentFirmware& f) { f.SetLockStatus(f.LockStatus() & ~0x0004); },
     "FAIL. LO2 POST: One or more frequencies failed to lock.", "LO2 POST: Failed to lock LO2 to 1120 MHz"},
    {10, "TG LO unlocked about 4.1 GHz", [](InstrumentFirmware& f) { f.AddUnlockedRange(0x0008, 4.05e9, 4.15e9); },
     "FAIL. TGLO POST: Failed 1 times between 3700 MHz and 7500 MHz.", "TGLO POST: Lock Failure at 4100 MHz"},
};

// The cases are named by their index, 0 to 10. A name made from the test number alone would occur
// twice because of test 3, and GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Tests, BexelSelfTestEmulatorFaults, ::testing::ValuesIn(kSelfTestEmulatorFaultCases));

}  // namespace
}  // namespace VYX_API::test
