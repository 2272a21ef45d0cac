// The Orlin self tests over recording stand-ins (FakeRFControl with chip
// fakes, FakeDataManager, FakeIQConsumer with scripted powers and converter
// words), all writing into one journal: the identifiers and their stored
// results, the report lines of every test as golden text, the call order of
// the synthesizer sweep, the level tests and the converter pattern test, the
// pass limits at their edges, the self-test acquisition without data, and
// the report file's name and opening.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/hardware/iVoltSense.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeJournal.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FileText.h"
#include "api/tests/support/RecordingConsumer.h"
#include "devices/orlin/cDiagnosticsOrlin.h"
#include "devices/orlin/tests/HWOrlinBench.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXOrlin_API::test {
namespace {

namespace fs = std::filesystem;
using VYX_API::noError;
using VYX_API::test::FakeJournal;

// Default stream formatting drops trailing zeros and keeps six significant digits, so 1e9 / 1e6 is
// journaled as "1000" and -11.5 as "-11.5". The expected call lists below depend on this form.
std::string DiagNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Adds the synthesizer wait to the journal, so that tests can check where it falls between the
// tuning calls.
class DiagOrlinRF : public VYX_API::test::FakeRFControl {
 public:
  void SynchronizedSleep(unsigned ms) override {
    journal->Add("SynchronizedSleep(" + std::to_string(ms) + ")");
    FakeRFControl::SynchronizedSleep(ms);
  }
};

// Notes each call in the journal before passing it to the fake, which still decides the result. A
// call therefore shows up even when the fake then reports no data.
class DiagOrlinManager : public VYX_API::test::FakeDataManager {
 public:
  // Not owned, and null until the fixture's SetUp points it at the journal. The overrides use it
  // without a check, so it must be set before the first call.
  FakeJournal* events = nullptr;
  using FakeDataManager::SetCenterFreq;
  // Journaled in MHz, passed on in Hz. The using declaration above keeps the base class's
  // overloads of this name visible, which this override would otherwise hide.
  ReturnStatus SetCenterFreq(double cf) override {
    events->Add("SetCenterFreq(" + DiagNumber(cf / 1e6) + ")");
    return FakeDataManager::SetCenterFreq(cf);
  }
  ReturnStatus SetIQRecordLength(std::int32_t n) override {
    events->Add("SetIQRecordLength(" + std::to_string(n) + ")");
    return FakeDataManager::SetIQRecordLength(n);
  }
  ReturnStatus Run(bool prepareOnly) override {
    events->Add(prepareOnly ? "Run(1)" : "Run(0)");
    return FakeDataManager::Run(prepareOnly);
  }
  ReturnStatus WaitForIQDataReady(std::int32_t ms, bool* ready) override {
    events->Add("WaitForIQDataReady(" + std::to_string(ms) + ")");
    return FakeDataManager::WaitForIQDataReady(ms, ready);
  }
  ReturnStatus Stop() override {
    events->Add("Stop");
    return FakeDataManager::Stop();
  }
};

// Records each tuning under the synthesizer's name, since LO1 and LO2 write to the same journal.
class DiagOrlinLO : public VYX_API::iLO {
 public:
  DiagOrlinLO(std::string name, FakeJournal& journal) : m_name(std::move(name)), m_journal(journal) {}
  void SetLOFreq(double hz) override {
    m_journal.Add(m_name + ".SetLOFreq(" + DiagNumber(hz / 1e6) + ")");
    lastHz = hz;
  }
  // In Hz, while the journal shows MHz. The lock functions of the sweep tests read it, which makes
  // the lock state depend on the last frequency set.
  double lastHz = 0.0;

 private:
  std::string m_name;
  FakeJournal& m_journal;
};

// One class serves both gain chips; the name prefix, IFGain or LFGain, tells their entries apart.
class DiagOrlinGain : public VYX_API::iGain {
 public:
  DiagOrlinGain(std::string name, FakeJournal& journal) : m_name(std::move(name)), m_journal(journal) {}
  void SetGain(double db) override { m_journal.Add(m_name + ".SetGain(" + DiagNumber(db) + ")"); }

 private:
  std::string m_name;
  FakeJournal& m_journal;
};

class DiagOrlinAtten : public VYX_API::iAttenuator {
 public:
  explicit DiagOrlinAtten(FakeJournal& journal) : m_journal(journal) {}
  using iAttenuator::SetAttenuation;
  void SetAttenuation(double db) override { m_journal.Add("RFAtten.SetAttenuation(" + DiagNumber(db) + ")"); }

 private:
  FakeJournal& m_journal;
};

// The IF converter's register file; a refusing register keeps its value.
class DiagOrlinADC : public VYX_API::iADC {
 public:
  explicit DiagOrlinADC(FakeJournal& journal) : m_journal(journal) {}
  // Register 4 starts at 0x12, the value the SPI test reports. Its bitwise complement is 0xED,
  // decimal 237, which is the form seen in the journal.
  std::uint8_t registers[8] = {0, 0, 0, 0, 0x12, 0, 0, 0};
  bool refuseWrites = false;
  void WriteRegister(std::uint8_t reg, std::uint8_t value) override {
    // Journaled before the refusal is looked at, so a refused write is still visible to the tests.
    m_journal.Add("ADC.WriteRegister(" + std::to_string(reg) + ", " + std::to_string(value) + ")");
    // The mask keeps the index within the eight registers.
    if (!refuseWrites) registers[reg & 7] = value;
  }
  std::uint8_t ReadRegister(std::uint8_t reg) override { return registers[reg & 7]; }
  // Only records the request. The words that the consumer fake delivers come from
  // DiagOrlinSamples::word and do not change with the pattern.
  bool SetTestPattern(unsigned pattern) override {
    m_journal.Add("ADC.SetTestPattern(" + std::to_string(pattern) + ")");
    return true;
  }

 private:
  FakeJournal& m_journal;
};

class DiagOrlinMonitor : public VYX_API::iVoltSense {
 public:
  // The reports show these pin voltages multiplied by 2.5 for channels 0 and 1 and by 1.15 for
  // channel 2: 2.0 V reads as 5.000 V and 3.3 / 1.15 V as 3.300 V.
  double volts[8] = {2.0, 2.0, 3.3 / 1.15, 0, 0, 0, 0, 0};  // a healthy board's rails at the pins
  double ReadVoltage(unsigned channel) override { return volts[channel & 7]; }
};

class DiagOrlinTemp : public VYX_API::iTempSense {
 public:
  double degC = 25.5;
  double ReadTemperature() override { return degC; }
};

// Scripted powers (one per GetADCPower, in order) and converter words (by
// index, before the scale).
class DiagOrlinSamples : public VYX_API::test::FakeIQConsumer {
 public:
  explicit DiagOrlinSamples(FakeJournal& journal) : m_journal(journal) {}
  // Taken from the front, one per GetADCPower call. A test that measures more often than planned
  // gets -99, and one that measures less often leaves values for the next run.
  std::deque<double> powers;
  std::function<float(int)> word = [](int) { return 0.0f; };
  float lastScale = 0.0f;
  // Records the call and the scale before checking for a capture, so both can be inspected after a
  // failure. Without a valid capture it returns 303 and leaves out untouched.
  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale, std::uint64_t*) override {
    m_journal.Add("GetADCSamples(" + std::to_string(count) + ")");
    lastScale = scale;
    if (!captureValid) return 303;
    out.Resize(count);
    for (int i = 0; i < count; ++i) out[i] = word(i) * scale;
    return noError;
  }
  // Ignores the samples it is given, so powers and converter words can be scripted independently.
  ReturnStatus GetADCPower(double* dBm, const DSPL::VecReal32&) override {
    m_journal.Add("GetADCPower");
    *dBm = powers.empty() ? -99.0 : powers.front();
    // Calling pop_front on an empty deque is undefined, hence the check.
    if (!powers.empty()) powers.pop_front();
    return noError;
  }

 private:
  FakeJournal& m_journal;
};

// Puts the switching of the descriptor check into the common journal, then lets the base class
// keep the state that DescriptorCheck() returns.
class DiagOrlinFrames : public VYX_API::test::RecordingConsumer {
 public:
  DiagOrlinFrames(VYX_API::ConsumerSharedState* shared, FakeJournal& journal)
      : RecordingConsumer(shared), m_journal(journal) {}
  void SetDescriptorCheck(bool on) override {
    m_journal.Add(on ? "SetDescriptorCheck(1)" : "SetDescriptorCheck(0)");
    RecordingConsumer::SetDescriptorCheck(on);
  }

 private:
  FakeJournal& m_journal;
};

// The checkerboard as the converter sends it: 0xAAA8 at even indexes.
float DiagCheckerboard(int i) { return i % 2 == 0 ? static_cast<float>(static_cast<std::int16_t>(0xAAA8)) : 0x5554; }

// Wires all fakes to one journal and runs each test in a directory of its own, because the report
// file lands in the current directory.
class DiagnosticsOrlinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    // Process id and test name together keep test processes that run at the same time out of each
    // other's folders.
    folder = fs::temp_directory_path() / ("vyx-orlin-diag-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted earlier run with the same process id may have left, since tests
    // compare the whole report or expect an empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    manager.events = &journal;
    manager.serialNumber = "O012345";
    rf.journal = &journal;
    rf.lo1 = &lo1;
    rf.lo2 = &lo2;
    rf.ifGain = &ifGain;
    rf.lfGain = &lfGain;
    rf.rfAttenuator = &atten;
    rf.ifADC = &adc;
    rf.voltageMonitor = &monitor;
    rf.tempSensor = &temp;
    // Both synthesizers lock by default; the sweep tests replace these functions to make single
    // points fail.
    rf.lo1Locked = [] { return true; };
    rf.lo2Locked = [] { return true; };
    // With this default the pattern test passes. The even word 0xAAA8 is -21848 as a signed 16-bit
    // value and the odd word 0x5554 is 21844.
    samples.word = DiagCheckerboard;
    diag = std::make_unique<cDiagnosticsOrlin>(manager, rf, samples, frames);
    // Replaces the real wait by a journal entry, so the 200 ms pauses cost no time and their place
    // in the order can be checked.
    diag->SetSleep([this](unsigned ms) { journal.Add("Sleep(" + std::to_string(ms) + ")"); });
  }
  void TearDown() override {
    diag.reset();
    // Leaves the folder before deleting it, so that the process does not stay in a removed
    // directory.
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  std::string Report() const { return VYX_API::test::FileText(folder / "diagnostic_O012345.txt"); }
  // Runs a test: its result, the answer of EST_RunTest and the stored text.
  struct Outcome {
    // The starting values differ from the results the tests expect, so an output that was never
    // written does not pass for a success.
    int result = -1;
    ReturnStatus returned = -99;
    int status = -1;
    std::string text;
  };
  Outcome Run(int id) {
    Outcome o;
    o.returned = diag->EST_RunTest(id, &o.result);
    char text[300];
    // Filled with 'x' so that the terminator in the result must come from EST_QueryStatus and not
    // from a zeroed buffer.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(diag->EST_QueryStatus(id, &o.status, text), noError);
    o.text = text;
    return o;
  }

  fs::path previous, folder;
  // Declared before the fakes that hold a reference to it. Members are built in this order and
  // destroyed in reverse, so the journal outlives them; shared stands before frames for the same
  // reason.
  FakeJournal journal;
  DiagOrlinManager manager;
  DiagOrlinRF rf;
  DiagOrlinLO lo1{"LO1", journal}, lo2{"LO2", journal};
  DiagOrlinGain ifGain{"IFGain", journal}, lfGain{"LFGain", journal};
  DiagOrlinAtten atten{journal};
  DiagOrlinADC adc{journal};
  DiagOrlinMonitor monitor;
  DiagOrlinTemp temp;
  DiagOrlinSamples samples{journal};
  VYX_API::ConsumerSharedState shared;
  DiagOrlinFrames frames{&shared, journal};
  std::unique_ptr<cDiagnosticsOrlin> diag;
};

// ------------------------------------------------------------ identifiers and slots

TEST_F(DiagnosticsOrlinTest, AnIdentifierWithoutATestIsNotApplicableAndWritesAnEmptyLine) {
  // Identifier 6 has no test: the result is 2, but the call itself still returns noError. The
  // report gets a bare line end without a status.
  const Outcome o = Run(6);
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(o.returned, noError);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.text, "Not Implemented");
  EXPECT_EQ(Report(), "\n");
  EXPECT_TRUE(journal.entries.empty()) << "no hardware touched";

  // A test that never ran reads as passed with an empty text.
  int status = -1;
  char text[300];
  std::memset(text, 'x', sizeof text);
  // Identifier 7 was not run here, so its slot still has its starting content, status 0 and an
  // empty string.
  EXPECT_EQ(diag->EST_QueryStatus(7, &status, text), noError);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(text, "");
}

TEST_F(DiagnosticsOrlinTest, NamesAreTheOrlinTablesPaddedTo16) {
  // Two letters and 14 blanks make the fixed width of 16 that the other names also have.
  const std::string na = "NA" + std::string(14, ' ');
  const std::vector<std::pair<int, std::string>> names = {
      {-1, na}, {0, na}, {1, "Supply Voltage  "}, {2, "Temp. Sensor    "}, {3, na}, {4, "SPI             "},
      {5, "ADC Data        "}, {6, na}, {7, na}, {8, "LO1 Tuning      "}, {9, "LO2 Tuning      "},
      {10, na}, {11, na}, {12, na}, {13, "Noise Source    "}, {14, "Preamp          "},
      {15, "RF Attenuator   "}, {16, na}, {17, "ME Amp          "}, {18, na}, {19, "IF VGA          "},
      {20, "LF VGA          "}, {21, na}, {27, na}, {28, na}};
  // The list includes identifiers without a test and some outside the table, such as -1 and 28;
  // all of them must answer "NA".
  for (const auto& [id, name] : names) EXPECT_EQ(std::string(diag->EST_GetTestName(id)), name) << id;
}

TEST_F(DiagnosticsOrlinTest, PostLimitsAndTestSetsAreNotImplemented) {
  EXPECT_EQ(diag->EST_RunPOST(3), -1);
  // Success is reported although EST_RunPOST has just returned -1, so the two answers have to be
  // read separately.
  EXPECT_TRUE(diag->EST_GetPOSTSuccess());
  EXPECT_EQ(diag->EST_StartNewTestSet(folder.c_str()), -1);
  EXPECT_EQ(diag->EST_LoadTestLimits(folder.c_str()), -1);
  diag->EST_SetTestLimit(1, 0, 7.0);
  // A marker value. Neither the 7.0 passed to EST_SetTestLimit nor a default may replace it.
  double value = 42.0;
  diag->EST_GetTestLimit(1, 0, &value);
  EXPECT_EQ(value, 42.0) << "left unwritten";
  diag->EST_SaveTestLimits(folder.c_str());
  EXPECT_TRUE(journal.entries.empty()) << "no test ran";
  EXPECT_TRUE(fs::is_empty(folder)) << "no report, no limits file";
}

// A text of 400 characters is stored whole and read back cut to 299.
class LongTextDiagnostics : public cDiagnosticsOrlin {
 public:
  using cDiagnosticsOrlin::cDiagnosticsOrlin;

 protected:
  // Stands in for the test body of every identifier, so only the storing and reading back of the
  // text is exercised. kTestFail must come out as result 1 and return code 3004.
  std::int32_t RunTestOperation(int, std::ostringstream& text) override {
    text << std::string(400, 'a');
    return kTestFail;
  }
};

TEST_F(DiagnosticsOrlinTest, AQueriedTextIsCutTo299Characters) {
  LongTextDiagnostics longText(manager, rf, samples, frames);
  int result = -1;
  EXPECT_EQ(longText.EST_RunTest(3, &result), 3004);
  EXPECT_EQ(result, 1);
  // One character more than the query needs: 299 characters at 0 to 298, the terminator at 299 and
  // a guard at 300 that must stay 'x'.
  char text[301];
  std::memset(text, 'x', sizeof text);
  int status = -1;
  EXPECT_EQ(longText.EST_QueryStatus(3, &status, text), noError);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::string(text), std::string(299, 'a'));
  EXPECT_EQ(text[300], 'x') << "nothing written past the terminator";
}

// ------------------------------------------------------------ every test's report line

TEST_F(DiagnosticsOrlinTest, EveryTestsReportLineAndStoredText) {
  // Consumed in the order the tests run. The on/off tests take two values each, so test 13 gives
  // -20 - (-45) = 25 dB. The VGA tests take two per gain setting: in test 19 the low gain reads
  // -50 and the high gain -18, a difference of 32 dB.
  samples.powers = {-20, -45,            // 13
                    -20, -37,            // 14
                    -20, -30.5,          // 15
                    -20, -32.25,         // 17
                    -50, -50, -18, -18,  // 19
                    -60, -60, -5, -5};   // 20
  struct Expected {
    int id;
    const char* text;     // stored
    const char* details;  // in the report only
  };
  // Golden text in which every blank counts: test 20 has two blanks before its limit of 10.00,
  // test 19 only one. The 0xffffaaa8 in test 5 is the negative word 0xAAA8 widened to 32 bits.
  const Expected expected[] = {
      {1, "PS3.3V = 3.300 V, PS5.0V = 5.000 V, PSUSB5.0V = 5.000 V", ""},
      {2, "Temp = 25.500 degC", ""},
      {4, "Write=0x12, Read=0x12", ""},
      {5,
       "adcData[0] = 0xffffaaa8, adcData[1] = 0x5554, adcData[8177] = 0x5554, adcData[8178] = 0xffffaaa8, "
       "adcData[8179] = 0x5554",
       ""},
      {8,
       "(1500) MHz-P, (2000) MHz-P, (2500) MHz-P, (3000) MHz-P, (3500) MHz-P, (4000) MHz-P, (4500) MHz-P, "
       "(5000) MHz-P, (5500) MHz-P, (6000) MHz-P, ",
       ""},
      {9, "(1050) MHz-P, (2300) MHz-P, ", ""},
      {13, "Power(Noise on) - Power(Noise off) = 25.00 dB. Pass = 20.00 dB",
       ", Details: powerOn = -20.000000 dB, powerOff = -45.000000 dB"},
      {14, "Power(Preamp on) - Power(Preamp off) = 17.00 dB. Pass = 15.00 dB",
       ", Details: powerOn = -20.000000 dB, powerOff = -37.000000 dB"},
      {15, "Power(0.00) - Power(10.00) = 10.50 dB. Pass = 8.00 dB",
       ", Details: powerOn = -20.000000 dB, powerOff = -30.500000 dB"},
      {17, "Power(ME Amp on) - Power(ME Amp off) = 12.25 dB. Pass = 10.00 dB",
       ", Details: powerOn = -20.000000 dB, powerOff = -32.250000 dB"},
      {19, "Power(-11.50) - Power(20.00) = 32.00 dB. Pass = 10.00 dB",
       ", Details: power at -11.500000 = -50.000000 dB, 20.000000 = -18.000000 dB"},
      {20, "Power(-25.00) - Power(34.00) = 55.00 dB. Pass =  10.00 dB",
       ", Details: power at -25.000000 = -60.000000 dB, 34.000000 = -5.000000 dB"},
  };
  std::string report;
  for (const Expected& e : expected) {
    const Outcome o = Run(e.id);
    EXPECT_EQ(o.result, 0) << e.id;
    EXPECT_EQ(o.returned, noError) << e.id;
    EXPECT_EQ(o.text, e.text) << e.id;
    // The details go only into the report, after the text that is stored for EST_QueryStatus.
    report += std::string(", Status: PASS, ") + e.text + e.details + "\n";
  }
  EXPECT_EQ(Report(), report);
  // An empty queue shows that the tests together made exactly as many power measurements as were
  // scripted.
  EXPECT_TRUE(samples.powers.empty());
  // The synthesizers were left tuned, the converter back on normal data.
  EXPECT_EQ(lo2.lastHz, 2.3e9);
  EXPECT_TRUE(frames.DescriptorCheck());
}

TEST_F(DiagnosticsOrlinTest, FailedLinesOfTheChipTests) {
  monitor.volts[2] = 2.5;  // 2.875 V on the 3.3 V rail
  temp.degC = -10.5;
  adc.refuseWrites = true;
  // A constant word breaks the pattern at index 0, so the text stops after that first word.
  samples.word = [](int) { return 0x1234; };
  const std::vector<std::pair<int, std::string>> failed = {
      {1, "PS3.3V = 2.875 V, PS5.0V = 5.000 V, PSUSB5.0V = 5.000 V"},
      {2, "Temp = -10.500 degC"},
      {4, "Write=0xed, Read=0x12"},
      {5, "F: adcData[0] = 0x1234"}};
  std::string report;
  for (const auto& [id, text] : failed) {
    const Outcome o = Run(id);
    EXPECT_EQ(o.result, 1) << id;
    EXPECT_EQ(o.returned, 3004) << id;
    EXPECT_EQ(o.text, text);
    report += ", Status: FAIL, " + text + "\n";
  }
  EXPECT_EQ(Report(), report);
  // The register that did not take the complement is not written again.
  std::vector<std::string> writes;
  for (const std::string& e : journal.Events()) {
    if (e.rfind("ADC.WriteRegister", 0) == 0) writes.push_back(e);
  }
  // 237 is 0xED, the complement of 0x12. A single write means that the test ends at the failed
  // read-back, without writing the old value again.
  EXPECT_EQ(writes, std::vector<std::string>{"ADC.WriteRegister(4, 237)"});
}

TEST_F(DiagnosticsOrlinTest, SupplyAndTemperatureLimitsAreInclusive) {
  struct Case {
    int id;
    std::function<void()> set;
    int result;
  };
  // The values lie on or just past the limits. After scaling, 4.5 V and 5.5 V pass and 5.52 V
  // fails on the 5 V rails, 2.97 V passes and 3.64 V fails on the 3.3 V rail, and -10 and 55
  // degrees pass while 55.01 fails.
  const Case cases[] = {
      {1, [this] { monitor.volts[0] = 4.5 / 2.5; }, 0},   {1, [this] { monitor.volts[1] = 5.5 / 2.5; }, 0},
      {1, [this] { monitor.volts[1] = 5.52 / 2.5; }, 1},  {1, [this] { monitor.volts[2] = 2.97 / 1.15; }, 0},
      {1, [this] { monitor.volts[2] = 3.64 / 1.15; }, 1}, {2, [this] { temp.degC = 55.0; }, 0},
      {2, [this] { temp.degC = -10.0; }, 0},              {2, [this] { temp.degC = 55.01; }, 1},
  };
  for (const Case& c : cases) {
    // Back to healthy readings first, so that each case departs from them in one value only.
    monitor = DiagOrlinMonitor();
    temp = DiagOrlinTemp();
    c.set();
    // The message is evaluated only on a mismatch, so the second run happens only then.
    EXPECT_EQ(Run(c.id).result, c.result) << Run(c.id).text;
  }
}

// ------------------------------------------------------------ call orders

TEST_F(DiagnosticsOrlinTest, AnLO1FailingOnlyAt6GHzFailsItsLastEntry) {
  // Locked for each point up to 5500 MHz and unlocked at 6000. The 750 MHz parking frequency also
  // counts as locked, so a lock state read before the final tuning would wrongly show "P" for the
  // last point.
  rf.lo1Locked = [this] { return lo1.lastHz < 5.9e9; };
  const Outcome o = Run(8);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.returned, 3004);
  EXPECT_EQ(o.text,
            "(1500) MHz-P, (2000) MHz-P, (2500) MHz-P, (3000) MHz-P, (3500) MHz-P, (4000) MHz-P, (4500) MHz-P, "
            "(5000) MHz-P, (5500) MHz-P, (6000) MHz-F, ");
  EXPECT_EQ(Report(), ", Status: FAIL, " + o.text + "\n");
  // Each point: powered down, parked at 750 MHz, powered up, tuned, 10 ms.
  std::vector<std::string> expected;
  // Ten points from 1500 to 6000 MHz with five calls each, 50 entries in all.
  for (int mhz = 1500; mhz <= 6000; mhz += 500) {
    for (const std::string& e : {std::string("SetLO1Power(0)"), std::string("LO1.SetLOFreq(750)"),
                                 std::string("SetLO1Power(1)"), "LO1.SetLOFreq(" + std::to_string(mhz) + ")",
                                 std::string("SynchronizedSleep(10)")}) {
      expected.push_back(e);
    }
  }
  EXPECT_EQ(journal.Events(), expected);
}

TEST_F(DiagnosticsOrlinTest, LO2SweepsItsTwoPointsWithItsEnable) {
  // 1050 MHz lies below the 2 GHz threshold and locks, 2300 MHz does not. One failed point is
  // enough to fail the whole sweep.
  rf.lo2Locked = [this] { return lo2.lastHz < 2e9; };
  const Outcome o = Run(9);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.text, "(1050) MHz-P, (2300) MHz-F, ");
  const std::vector<std::string> expected = {"SetLO2Enable(0)",  "LO2.SetLOFreq(750)", "SetLO2Enable(1)",
                                             "LO2.SetLOFreq(1050)", "SynchronizedSleep(10)", "SetLO2Enable(0)",
                                             "LO2.SetLOFreq(750)", "SetLO2Enable(1)",    "LO2.SetLOFreq(2300)",
                                             "SynchronizedSleep(10)"};
  EXPECT_EQ(journal.Events(), expected);
}

TEST_F(DiagnosticsOrlinTest, ALevelTestSetsThePathMeasuresTwiceAndSwitchesOnlyTheSourceOff) {
  samples.powers = {-20, -37};
  ASSERT_EQ(Run(14).result, 0);
  // The calls of one acquisition. The power is computed after Stop, from samples that were already
  // fetched.
  const std::vector<std::string> measure = {"SetCenterFreq(1000)", "SetIQRecordLength(81780)", "Run(0)", "Sleep(200)",
                                            "WaitForIQDataReady(10000)", "GetADCSamples(81780)", "Stop",
                                            "GetADCPower"};
  // Tunes to 10 MHz and then to 1000 MHz, and sets up the complete path with the preamplifier on
  // before anything is measured.
  std::vector<std::string> expected = {"SetCenterFreq(10)",      "SetCenterFreq(1000)",   "SetNrmSourceSelect(1)",
                                       "SetNrmSourceEnable(1)",  "Set20dBAttenEnable(1)", "RFAtten.SetAttenuation(0)",
                                       "SetMEAmpEnable(1)",      "SetMEAmpSelect(1)",     "IFGain.SetGain(20)",
                                       "SetPreampEnable(1)",     "SetPreampSelect(1)"};
  // First measurement with the preamplifier on, at -20 dB; after the switch-off the same sequence
  // runs again and gets -37 dB. The difference of 17 dB passes the 15 dB limit.
  expected.insert(expected.end(), measure.begin(), measure.end());
  expected.push_back("SetPreampEnable(0)");
  expected.push_back("SetPreampSelect(0)");
  expected.insert(expected.end(), measure.begin(), measure.end());
  // Only the noise source is switched off at the end. The attenuator, the ME amplifier and the IF
  // gain keep the settings of the test.
  expected.push_back("SetNrmSourceSelect(0)");
  expected.push_back("SetNrmSourceEnable(0)");
  EXPECT_EQ(journal.Events(), expected);
  // This scale maps the converter word 32767 to 1.0. The pattern test uses 1.0 instead, because it
  // compares raw words.
  EXPECT_EQ(samples.lastScale, 1.0f / 32767.0f);
}

TEST_F(DiagnosticsOrlinTest, TheVGATestsStepTheirChipLowThenHighFromTheirTuning) {
  struct Case {
    int id;
    std::vector<std::string> start;
    std::string low, high, centre;
  };
  const Case cases[] = {
      {19, {"SetCenterFreq(2000)", "SetCenterFreq(1000)"}, "IFGain.SetGain(-11.5)", "IFGain.SetGain(20)",
       "SetCenterFreq(1000)"},
      {20, {"SetCenterFreq(10)"}, "LFGain.SetGain(-25)", "LFGain.SetGain(34)", "SetCenterFreq(10)"},
  };
  for (const Case& c : cases) {
    // Both cases run in one fixture, so the first one's calls must be dropped before the second.
    journal.entries.clear();
    // Two readings of -40 dB at the low gain and two of -20 dB at the high gain: a 20 dB step,
    // well above the 10 dB limit.
    samples.powers = {-40, -40, -20, -20};
    ASSERT_EQ(Run(c.id).result, 0);
    std::vector<std::string> expected = c.start;
    for (const char* e : {"SetNrmSourceSelect(1)", "SetNrmSourceEnable(1)", "Set20dBAttenEnable(1)",
                          "RFAtten.SetAttenuation(0)", "SetMEAmpEnable(1)", "SetMEAmpSelect(1)", "SetPreampEnable(1)",
                          "SetPreampSelect(1)"}) {
      expected.push_back(e);
    }
    // Each gain is followed by two tunings, one for each of the two acquisitions made at that
    // gain.
    for (const std::string& gain : {c.low, c.high}) {
      expected.push_back(gain);
      expected.push_back(c.centre);
      expected.push_back(c.centre);
    }
    expected.push_back("SetNrmSourceSelect(0)");
    expected.push_back("SetNrmSourceEnable(0)");
    std::vector<std::string> seen;
    // Keeps entries that begin with "Set" or contain ".Set", except the record length. The center
    // frequency calls of the acquisitions therefore stay in the list, while Run, Sleep and Stop
    // drop out.
    for (const std::string& e : journal.Events()) {
      // The settings (the acquisitions' own calls left out).
      if ((e.rfind("Set", 0) == 0 && e.rfind("SetIQRecordLength", 0) != 0) || e.find(".Set") != std::string::npos) {
        seen.push_back(e);
      }
    }
    EXPECT_EQ(seen, expected) << c.id;
  }
}

// Exactly 10.00 dB: the IF chip passes (at least the limit), the LF chip fails (more than it).
TEST_F(DiagnosticsOrlinTest, AVGADifferenceOfExactlyTenPassesTheIFAndFailsTheLF) {
  const std::pair<int, int> cases[] = {{19, 0}, {20, 1}};
  for (const auto& [id, result] : cases) {
    // -30 - (-40) is exactly 10 in binary floating point too, so rounding does not blur the edge
    // between the two comparisons.
    samples.powers = {-40, -40, -30, -30};
    const Outcome o = Run(id);
    EXPECT_EQ(o.result, result) << o.text;
    // Stops before the limit's number, because the two texts have different spacing there.
    EXPECT_NE(o.text.find(") = 10.00 dB. Pass ="), std::string::npos) << o.text;
  }
}

TEST_F(DiagnosticsOrlinTest, ElementStepLimitsAreReachedInclusively) {
  const std::pair<int, double> limits[] = {{13, 20.0}, {14, 15.0}, {15, 8.0}, {17, 10.0}};
  for (const auto& [id, limitDb] : limits) {
    // Values for two runs. With the 20 dB limit the first run sees -10 and -30, a step of exactly
    // 20, and passes; the second sees -10 and -29.99, a step of 19.99, and fails.
    samples.powers = {-10.0, -10.0 - limitDb, -10.0, -10.0 - limitDb + 0.01};
    EXPECT_EQ(Run(id).result, 0) << id;
    EXPECT_EQ(Run(id).result, 1) << id;
  }
}

TEST_F(DiagnosticsOrlinTest, ThePatternTestSwitchesThePatternAndTheDescriptorCheckAroundItsCaptures) {
  ASSERT_EQ(Run(5).result, 0);
  // Two captures of different lengths with a single Stop after the second. The pattern goes on
  // before the descriptor check goes off, and both are restored in the same order at the end.
  const std::vector<std::string> expected = {
      "ADC.SetTestPattern(5)",     "SetDescriptorCheck(0)",     "SetIQRecordLength(81780)",
      "Run(0)",                    "WaitForIQDataReady(10000)", "GetADCSamples(81780)",
      "SetIQRecordLength(16356)",  "Run(0)",                    "WaitForIQDataReady(10000)",
      "GetADCSamples(16356)",      "Stop",                      "ADC.SetTestPattern(0)",
      "SetDescriptorCheck(1)"};
  EXPECT_EQ(journal.Events(), expected);
  // Scale 1 leaves the converter words unchanged, so they can be compared with the pattern
  // directly.
  EXPECT_EQ(samples.lastScale, 1.0f);

  // No data: a time-out, and the converter and the check back all the same.
  journal.entries.clear();
  // Makes both waits report no data. The second capture is still tried and no samples are fetched,
  // but Stop and the two restoring calls must follow as they do after a good run.
  manager.dataReady = false;
  const Outcome o = Run(5);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.text, "F: Timeout");
  const std::vector<std::string> timedOut = {
      "ADC.SetTestPattern(5)", "SetDescriptorCheck(0)",    "SetIQRecordLength(81780)",  "Run(0)",
      "WaitForIQDataReady(10000)", "SetIQRecordLength(16356)", "Run(0)", "WaitForIQDataReady(10000)",
      "Stop",                  "ADC.SetTestPattern(0)",    "SetDescriptorCheck(1)"};
  EXPECT_EQ(journal.Events(), timedOut);
}

// ------------------------------------------------------------ self-test acquisition

TEST_F(DiagnosticsOrlinTest, AnAcquisitionWithoutDataAnswersNoPowerInsteadOfAnOldCapture) {
  samples.powers = {-33.0};
  // Preset to true, so that the false checked below must have been written by the call.
  bool overrange = true;
  EXPECT_EQ(diag->EST_readADCPower(81780, &overrange), -33.0);
  EXPECT_FALSE(overrange);

  StartOrlinLog(VYX_API::LOG_ERROR);
  journal.entries.clear();
  manager.dataReady = false;  // the consumer still holds the capture above
  // A power is available but must not be used: the answer is -1000, and the expected calls contain
  // neither GetADCSamples nor GetADCPower.
  samples.powers = {-33.0};
  overrange = true;
  EXPECT_EQ(diag->EST_readADCPower(81780, &overrange), -1000.0);
  EXPECT_FALSE(overrange);
  const std::vector<std::string> expected = {"SetIQRecordLength(81780)", "Run(0)", "Sleep(200)",
                                             "WaitForIQDataReady(10000)", "Stop"};
  EXPECT_EQ(journal.Events(), expected);
  EXPECT_EQ(OrlinLogCount("EST_readADCPower(), no data within 10000 ms, returning power=-1000"), 1);
}

// ------------------------------------------------------------ the report file

TEST_F(DiagnosticsOrlinTest, ASerialThatIsNoPlainFileNameGivesNoReport) {
  StartOrlinLog(VYX_API::LOG_ERROR);
  // Path separators of either kind and a blank rule a serial number out; the name returned is then
  // empty.
  for (const char* serial : {"../O1", "O1/x", "O 1", "O1\\x"}) {
    manager.serialNumber = serial;
    EXPECT_EQ(diag->ReportFileName(), "") << serial;
    EXPECT_EQ(Run(1).result, 0) << "the test runs all the same";
  }
  EXPECT_TRUE(fs::is_empty(folder));
  // Logged once although four serial numbers were refused and a test was run with each.
  EXPECT_EQ(OrlinLogCount("the serial number is no file name"), 1);
  // Letters, digits, hyphen, underscore and a dot inside the name are accepted and appear
  // unchanged in the file name.
  manager.serialNumber = "O-1_2.3";
  EXPECT_EQ(diag->ReportFileName(), "diagnostic_O-1_2.3.txt");
}

TEST_F(DiagnosticsOrlinTest, TheReportIsNotWrittenThroughALink) {
  // The link has the very name the report would take, and its target already has content, so any
  // write through it would show.
  const fs::path target = folder / "elsewhere.txt";
  { std::ofstream(target) << "kept\n"; }
  fs::create_symlink(target, folder / "diagnostic_O012345.txt");
  // The test's own result does not depend on whether the report could be written.
  EXPECT_EQ(Run(2).result, 0);
  EXPECT_EQ(VYX_API::test::FileText(target), "kept\n");
  // The link must also still be there, so it was not replaced by a regular report file.
  EXPECT_TRUE(fs::is_symlink(folder / "diagnostic_O012345.txt"));
}

}  // namespace
}  // namespace VYXOrlin_API::test
