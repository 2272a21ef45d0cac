// The self-test framework of the Bexel/Cazmir series over the recording
// stand-ins: the identifiers and their stored results, the report file and
// its header on a fixed clock, the POST at its levels (with a subclass whose
// tests answer chosen statuses), the limit table with its defaults and its
// file, and the self-test acquisition.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/tests/support/FileText.h"
#include "api/tests/support/RecordingConsumer.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::noError;
using VYX_API::test::FakeCalibration;
using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYX_API::test::FakeIQConsumer;
using VYX_API::test::FakeRFControl;
using VYX_API::test::FakeUSBController;
using VYX_API::test::RecordingConsumer;
namespace fs = std::filesystem;

// Tests answer the statuses chosen per identifier (others fall to the
// framework's own), writing a header, a detail line and their result; each
// run notes the sweep steps and the reference-tuning rise the table held.
class ChosenStatusDiagnostics : public cDiagnosticsBexel {
 public:
  using cDiagnosticsBexel::cDiagnosticsBexel;
  using cDiagnosticsBexel::RecordResult;
  using cDiagnosticsBexel::WriteTestHeader;

  // An identifier without an entry goes to the base class's own test operation, which is how the
  // cases marked -1 get the framework's answer.
  std::map<int, std::int32_t> chosen;
  // Covers the POST's tests only. Entries set one by one afterwards override it, so callers choose
  // all first and then the exceptions.
  void ChooseAll(std::int32_t status) {
    for (const int id : kPostTests) chosen[id] = status;
  }
  std::vector<int> ran;
  // One entry for each run, taken while the test runs. The POST changes these limits for its own
  // duration and may put the defaults back at its end, so reading them afterwards would not show
  // what the tests saw.
  std::vector<double> lo1Steps, tgSteps, refRises;

 protected:
  std::int32_t RunTestOperation(int testId) override {
    // Noted before the choice below, so runs that go on to the base class are counted as well.
    ran.push_back(testId);
    double v = 0.0;
    EST_GetTestLimit(8, 2, &v);
    lo1Steps.push_back(v);
    EST_GetTestLimit(10, 2, &v);
    tgSteps.push_back(v);
    EST_GetTestLimit(6, 1, &v);
    refRises.push_back(v);
    const auto found = chosen.find(testId);
    if (found == chosen.end()) return cDiagnosticsBexel::RunTestOperation(testId);
    // Header, detail and result are written in this order, which lets the tests tell from the
    // report which of the three a quiet POST leaves out.
    WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_Chosen");
    ReportLine("detail of test %d", testId);
    RecordResult(testId, found->second, "answer %d", found->second);
    return found->second;
  }
};

// 2024-01-31 14:25:01 and the given microseconds.
cDiagnosticsBexel::ReportTime DiagFixedTime(std::int32_t microseconds) {
  cDiagnosticsBexel::ReportTime t;
  // The year counts from 1900 and the month from 0, so 124 and 0 stand for January 2024.
  t.local.tm_year = 124;
  t.local.tm_mon = 0;
  t.local.tm_mday = 31;
  t.local.tm_hour = 14;
  t.local.tm_min = 25;
  t.local.tm_sec = 1;
  t.microseconds = microseconds;
  return t;
}

// The lines come without their line ends. A file that cannot be opened gives an empty list and no
// error, so callers that need content check for it.
std::vector<std::string> DiagFileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DiagnosticsBexelTest : public VYX_API::test::CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    // Emptied and made again before each test. The fixed clock gives every report the same name,
    // so a leftover from an earlier run could be taken for a new one.
    folder = root / "diag-tests";
    fs::remove_all(folder);
    fs::create_directories(folder);
    manager.usbController = &usb;
    manager.calibration = &calibration;
    manager.serialNumber = "B012345";
    manager.nomenclature = "VYXB03A";
    manager.boardSerial = "PCB0042";
    rf.pcbRevision = 6;
    rf.loArchitecture = 1;
    // The acquisition tests need a known starting state of the correction, because they check that
    // it is switched off and put back.
    calibration.channelCorrection.correctionEnable = true;
  }
  void TearDown() override {
    // The object goes first, so that its report is closed before the folders holding it are
    // removed.
    diag.reset();
    fs::remove_all(folder);
    fs::remove_all(root / "VYX_Diagnostics");
    CalibTableFixture::TearDown();
  }
  // Builds a fresh object from the hardware settings of the moment, so revision, architecture,
  // module and option mask have to be set before the call. A reference from an earlier call is
  // dead afterwards, since the old object is destroyed.
  ChosenStatusDiagnostics& Make() {
    diag = std::make_unique<ChosenStatusDiagnostics>(manager, rf, iq, frames);
    // A fixed clock makes the file names and timestamps in the expectations predictable.
    diag->SetReportClock([] { return DiagFixedTime(123456); });
    return *diag;
  }
  std::vector<std::string> ReportLines() { return DiagFileLines(diag->ReportPath()); }
  // Every limit of identifiers -1 to 30 (reading creates them alike in every object compared).
  static std::vector<double> AllLimits(cDiagnosticsBexel& d) {
    std::vector<double> out;
    // 32 identifiers with 5 limits each make 160 values in a fixed order, so two tables can be
    // compared as plain lists. Identifiers without limits read as zero.
    for (int id = -1; id <= 30; ++id) {
      for (int i = 0; i < 5; ++i) {
        double v = 0.0;
        d.EST_GetTestLimit(id, i, &v);
        out.push_back(v);
      }
    }
    return out;
  }
  fs::path PostFolder() const { return root / "VYX_Diagnostics" / "POST"; }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeUSBController usb;
  FakeHW hw{manager, &rf};
  FakeIQConsumer iq;
  VYX_API::ConsumerSharedState shared;
  RecordingConsumer frames{&shared};
  // The calibration refers to the parts declared above it, and the diagnostics below refer to them
  // too. Being declared last, the diagnostics are also destroyed first.
  FakeCalibration calibration{manager, rf, hw, usb, iq};
  fs::path folder;
  std::unique_ptr<ChosenStatusDiagnostics> diag;
};

// ------------------------------------------------------------ running one test

TEST_F(DiagnosticsBexelTest, RunTestAnswersAndRecordsPerCase) {
  // No test answers 77, so finding it afterwards proves that the result was not written.
  constexpr int kUnwritten = 77;
  struct Case {
    const char* what;
    int id;
    bool connected;
    int chosen;  // -1: the framework's own answer
    VYX_API::ReturnStatus returned;
    int result;  // kUnwritten: left as it was
    int queryStatus;
    const char* queryText;
    const char* reportText;  // the report's whole content
  } cases[] = {
      {"another series' test", 13, true, -1, noError, 2, 2, " ", ""},
      {"outside the table", 40, true, -1, noError, 2, 2, " ", ""},
      {"passing", 1, true, 0, noError, 0, 0, "PASS. answer 0", nullptr},
      {"failing", 4, true, 1, VYX_API::errorFailed, 1, 1, "FAIL. answer 1", nullptr},
      {"not applicable", 10, true, 2, noError, 2, 2, "answer 2", nullptr},
      {"no connection", 3, false, 0, VYX_API::errorNotConnected, kUnwritten, 1, "FAIL. No Connection",
       "FAIL. No Connection\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager.usbController = c.connected ? &usb : nullptr;
    ChosenStatusDiagnostics& d = Make();
    // With -1 no entry is made, and the framework answers by itself. The two such cases give
    // status 2, a single space as text and an empty report.
    if (c.chosen >= 0) d.chosen[c.id] = c.chosen;
    ASSERT_EQ(d.EST_StartNewTestSet(folder.c_str()), noError);
    int result = kUnwritten;
    EXPECT_EQ(d.EST_RunTest(c.id, &result), c.returned);
    EXPECT_EQ(result, c.result);
    // Without a connection the test operation must not be reached at all; in every other case it
    // is.
    EXPECT_EQ(d.ran.empty(), !c.connected);
    int status = -1;
    // Filled beforehand, so a query that writes nothing would be noticed.
    char text[300] = "junk";
    EXPECT_EQ(d.EST_QueryStatus(c.id, &status, text), noError);
    EXPECT_EQ(status, c.queryStatus);
    EXPECT_STREQ(text, c.queryText);
    const std::string report = VYX_API::test::FileText(d.ReportPath());
    if (c.reportText != nullptr) {
      EXPECT_EQ(report, c.reportText);
    } else {
      // A test's own header and lines come first, its result line last.
      const std::vector<std::string> lines = ReportLines();
      // Guards the calls of front and back below, which are undefined on an empty list.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), std::string(79, '-'));
      EXPECT_NE(report.find("detail of test"), std::string::npos);
      if (c.queryStatus == 2) {
        EXPECT_NE(lines.back(), c.queryText) << "a not-applicable result stays out of the report";
      } else {
        EXPECT_EQ(lines.back(), c.queryText);
      }
    }
    // The next case writes a report of the same name, so the old one has to go first.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  EXPECT_NE(Log().find("EST_RunTest testid: 3, no USB connection"), std::string::npos);
}

TEST_F(DiagnosticsBexelTest, QueryStatusOfATestNeverRunIsPassWithNoTextAndLongTextsAreCut) {
  ChosenStatusDiagnostics& d = Make();
  int status = -1;
  char text[300] = "junk";
  EXPECT_EQ(d.EST_QueryStatus(5, &status, text), noError);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(text, "");

  // A message of 400 characters: the stored line is cut to 329, the query to 299.
  const std::string longMessage(400, 'x');
  d.RecordResult(5, 1, "%s", longMessage.c_str());
  // Larger than the 300 characters a caller's buffer holds, and filled with a mark, so that a
  // write past the limit can be seen without damaging anything.
  char wide[400];
  std::memset(wide, '#', sizeof wide);
  EXPECT_EQ(d.EST_QueryStatus(5, &status, wide), noError);
  EXPECT_EQ(status, 1);
  // The prefix takes 6 characters and 293 of the message follow, together 299; the terminating
  // zero is character 300.
  EXPECT_EQ(std::string(wide), "FAIL. " + std::string(293, 'x'));
  // The first position after those 300 still holds the mark, so nothing was written beyond them.
  EXPECT_EQ(wide[300], '#');

  // Each pointer is checked by itself: one null pointer is enough for a parameter error, even when
  // the other is good.
  EXPECT_EQ(d.EST_QueryStatus(5, nullptr, text), VYX_API::errorParameter);
  EXPECT_EQ(d.EST_QueryStatus(5, &status, nullptr), VYX_API::errorParameter);
  EXPECT_EQ(d.EST_RunTest(5, nullptr), VYX_API::errorParameter);
}

TEST_F(DiagnosticsBexelTest, TestNamesArePaddedToSixteenAndOthersAreNA) {
  ChosenStatusDiagnostics& d = Make();
  // The expectations include the padding blanks. Identifiers below, above and in the gaps of the
  // table all give NA, which is the one name that is not padded.
  const std::map<int, std::string> expected = {
      {-1, "NA"}, {0, "FPGA WR/RD      "}, {8, "LO1 Tuning      "}, {10, "TGLO Tuning     "},
      {13, "NA"}, {17, "NA"},             {20, "NA"},               {21, "MFC Temp. Sensor"},
      {27, "MFC -3.3V Curr. "},           {28, "NA"},               {40, "NA"}};
  for (const auto& [id, name] : expected) EXPECT_EQ(std::string(d.EST_GetTestName(id)), name) << id;
  for (int id = 0; id < cDiagnosticsBexel::kTestIdCount; ++id) {
    const std::string name = d.EST_GetTestName(id);
    if (name != "NA") {
      EXPECT_EQ(name.size(), 16u) << id;
    }
  }
}

// ------------------------------------------------------------ report file

TEST_F(DiagnosticsBexelTest, ReportFileNameAndHeaderAreGolden) {
  // The fraction has six digits when it is there: 7 microseconds become .000007. At zero it is
  // left out with its point, both in the file name and in the timestamp.
  struct Case {
    std::int32_t microseconds;
    const char* fileName;
    const char* timestamp;
  } cases[] = {
      {123456, "B012345_20240131T142501.123456.txt", "| Timestamp: 2024-Jan-31 14:25:01.123456"},
      {0, "B012345_20240131T142501.txt", "| Timestamp: 2024-Jan-31 14:25:01"},
      {7, "B012345_20240131T142501.000007.txt", "| Timestamp: 2024-Jan-31 14:25:01.000007"},
  };
  for (const Case& c : cases) {
    ChosenStatusDiagnostics& d = Make();
    const std::int32_t us = c.microseconds;
    // Set before the test set is started, because that call takes the time for the file name. The
    // value is captured by copy.
    d.SetReportClock([us] { return DiagFixedTime(us); });
    ASSERT_EQ(d.EST_StartNewTestSet(folder.c_str()), noError);
    EXPECT_EQ(d.ReportPath(), (folder / c.fileName).string());
    d.WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_FPGARegTest");
    const std::vector<std::string> expected = {std::string(79, '-'),
                                               std::string(44, '='),
                                               "| Test: VYXBexel_API::cDiagnosticsBexel::EST_FPGARegTest",
                                               c.timestamp,
                                               "| Nomenclature: VYXB03A",
                                               "| Unit: B012345",
                                               "| Board: PCB0042",
                                               "| API: 3.23.0022.0",
                                               "| FX3: 1.2",
                                               "| FPGA: 3.120",
                                               "| Temperature: 40.00",
                                               std::string(44, '=')};
    // The whole file is compared, so the header must be all it holds: starting the test set writes
    // no line of its own.
    EXPECT_EQ(DiagFileLines(d.ReportPath()), expected);
  }
}

TEST_F(DiagnosticsBexelTest, StartNewTestSetChecksAndMakesOneFolderLevel) {
  ChosenStatusDiagnostics& d = Make();
  // Missing, with its parent there: made, the report opened, 3703.
  const fs::path made = folder / "new";
  // The status tells that the folder was not there, but the call has done its work all the same:
  // the checks below find the folder and an open report.
  EXPECT_EQ(d.EST_StartNewTestSet(made.c_str()), cDiagnosticsBexel::kStatusPathMissing);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_TRUE(d.ReportOpen());
  EXPECT_TRUE(fs::exists(d.ReportPath()));
  EXPECT_EQ(fs::path(d.ReportPath()).parent_path(), made);
  EXPECT_NE(Log().find("Starting Diagnostics"), std::string::npos);

  // Missing with a missing parent: not made, the report before kept.
  const std::string before = d.ReportPath();
  const fs::path deep = folder / "a" / "b";
  EXPECT_EQ(d.EST_StartNewTestSet(deep.c_str()), cDiagnosticsBexel::kStatusCannotOpenLog);
  // Not even the first of the two levels may be left behind by the refused call.
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_TRUE(d.ReportOpen());
  EXPECT_EQ(d.ReportPath(), before);

  // A file in place of the folder: no report can open in it.
  const fs::path file = folder / "plain.txt";
  std::ofstream(file) << "x";
  EXPECT_EQ(d.EST_StartNewTestSet(file.c_str()), cDiagnosticsBexel::kStatusCannotOpenLog);
  // Unlike the case of the lacking parent, the earlier report is closed here: the path itself
  // exists, and the failure comes when the file is opened.
  EXPECT_FALSE(d.ReportOpen());

  // A serial number that would climb out of the folder stays one name in it.
  manager.serialNumber = "../B0/x";
  EXPECT_EQ(d.EST_StartNewTestSet(folder.c_str()), noError);
  // Each dot and slash of the serial number becomes one underscore, so "../B0/x" turns into
  // "___B0_x". The dots of the time part and the extension stay.
  EXPECT_EQ(d.ReportPath(), (folder / "___B0_x_20240131T142501.123456.txt").string());
}

// ------------------------------------------------------------ POST

TEST_F(DiagnosticsBexelTest, PostIsSkippedOnEarlyBoardsAndEngineeringSetUps) {
  // Revision 5 is skipped without any option. Revisions 6 and 9 are skipped only because of the
  // option given with them, one option in each case.
  struct Case {
    std::uint8_t pcb;
    std::uint64_t options;
  } cases[] = {{5, 0}, {6, VYX_API::OPT_USE_EXTERNAL_LO1}, {9, VYX_API::OPT_FORCE_LO1_MFC_EN},
               {6, VYX_API::OPT_FORCE_MFC_IF_SW2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pcb));
    ChosenStatusDiagnostics& d = Make();
    d.ChooseAll(0);
    d.chosen[0] = 1;
    // A failed POST comes first, so the success flag is false beforehand. Only then does the later
    // check show that skipping the POST sets it to true.
    ASSERT_EQ(d.EST_RunPOST(2), cDiagnosticsBexel::kStatusPostFailed);
    ASSERT_FALSE(d.EST_GetPOSTSuccess());
    d.ran.clear();
    rf.pcbRevision = c.pcb;
    VYX_API::GLOGGER().setCurrentOptionMask(c.options);
    VYX_API::GLOGGER().resetLog();
    EXPECT_EQ(d.EST_RunPOST(1), noError);
    EXPECT_TRUE(d.EST_GetPOSTSuccess());
    EXPECT_TRUE(d.ran.empty());
    // A skipped POST is silent, unlike one at level 0, which still logs its start and end.
    EXPECT_EQ(Log().find("POST"), std::string::npos);
    // The logger is shared by all the objects, so the options would carry over into the next
    // case's first POST and make it skip.
    VYX_API::GLOGGER().setCurrentOptionMask(0);
    rf.pcbRevision = 6;
  }
}

TEST_F(DiagnosticsBexelTest, LevelZeroPostLogsAndRunsNothing) {
  ChosenStatusDiagnostics& d = Make();
  d.ChooseAll(2);
  d.chosen[3] = 1;
  // As in the skip test, a failure first makes the success flag false, so the level 0 run has
  // something to change.
  ASSERT_EQ(d.EST_RunPOST(3), cDiagnosticsBexel::kStatusPostFailed);
  d.ran.clear();
  VYX_API::GLOGGER().resetLog();
  EXPECT_EQ(d.EST_RunPOST(0), noError);
  EXPECT_TRUE(d.EST_GetPOSTSuccess());
  EXPECT_TRUE(d.ran.empty());
  const std::string log = Log();
  const auto entry = log.find("Entering POST(mode 0)");
  const auto done = log.find("POST complete, no error");
  ASSERT_NE(entry, std::string::npos);
  ASSERT_NE(done, std::string::npos);
  // Finding both lines is not enough; the entry has to come before the completion.
  EXPECT_LT(entry, done);
}

TEST_F(DiagnosticsBexelTest, LowPostWritesOnlyResultLinesAndRestoresTheDefaults) {
  ChosenStatusDiagnostics& d = Make();
  // Taken before any limit is changed, for comparison with the table after the POST.
  const std::vector<double> defaults = AllLimits(d);
  d.ChooseAll(0);
  d.chosen[2] = 2;   // not applicable: no line
  d.chosen[14] = 2;  // not applicable either: no line
  d.EST_SetTestLimit(8, 0, 1.5e9);  // discarded by the POST
  // A report left by an earlier POST goes with its folder.
  fs::create_directories(PostFolder());
  // Shows that the folder is cleared before the new report is made, so old reports do not pile up
  // there.
  std::ofstream(PostFolder() / "stale.txt") << "old";

  EXPECT_EQ(d.EST_RunPOST(1), noError);
  EXPECT_TRUE(d.EST_GetPOSTSuccess());
  // The same tests in the same order, each once. One that answers not applicable does not end the
  // run.
  EXPECT_EQ(d.ran, std::vector<int>(std::begin(cDiagnosticsBexel::kPostTests), std::end(cDiagnosticsBexel::kPostTests)));
  // The low level widens both sweep steps to 100 MHz and sets the reference-tuning rise to zero,
  // which makes that test judge by the lock alone and leave the DAC where it is.
  for (const double step : d.lo1Steps) EXPECT_EQ(step, 1e8);
  for (const double step : d.tgSteps) EXPECT_EQ(step, 1e8);
  for (const double rise : d.refRises) EXPECT_EQ(rise, 0.0);
  // Both the POST's own steps and the 1.5 GHz set above are gone, so limits set by a caller do not
  // outlive a POST at this level.
  EXPECT_EQ(AllLimits(d), defaults);
  EXPECT_FALSE(d.ReportOpen());

  EXPECT_FALSE(fs::exists(PostFolder() / "stale.txt"));
  EXPECT_EQ(fs::path(d.ReportPath()).parent_path(), PostFolder());
  std::vector<std::string> expected;
  for (const int id : cDiagnosticsBexel::kPostTests) {
    if (id == 2 || id == 14) continue;
    // In the quiet report the test's name stands before the result, since there is no header to
    // tell which test a line belongs to.
    expected.push_back(std::string(d.EST_GetTestName(id)) + " -- PASS. answer 0");
  }
  EXPECT_EQ(DiagFileLines(d.ReportPath()), expected);

  // The quiet flag ends with the POST: a test run afterwards writes its header again.
  ASSERT_EQ(d.EST_StartNewTestSet(folder.c_str()), noError);
  int r = -1;
  // The result is not compared here; the run serves only to fill the new report.
  d.EST_RunTest(1, &r);
  EXPECT_EQ(ReportLines().back(), "PASS. answer 0");
  EXPECT_EQ(ReportLines().front(), std::string(79, '-'));
}

TEST_F(DiagnosticsBexelTest, HighPostStepsAndKeepsItsSteps) {
  struct Case {
    bool module;
    double lo1Step;
  } cases[] = {{false, 1e6}, {true, 5e5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // Set before the object is made, because the module halves the default LO1 step from 1 MHz to
    // 500 kHz.
    rf.mfcPresent = c.module;
    ChosenStatusDiagnostics& d = Make();
    d.ChooseAll(2);
    // Steps that differ from the defaults, so the checks below can tell that the POST does not
    // take over what the caller had set.
    d.EST_SetTestLimit(8, 2, 2e6);
    d.EST_SetTestLimit(10, 2, 3e6);
    EXPECT_EQ(d.EST_RunPOST(3), noError);
    ASSERT_FALSE(d.lo1Steps.empty());
    for (const double step : d.lo1Steps) EXPECT_EQ(step, c.lo1Step);
    for (const double step : d.tgSteps) EXPECT_EQ(step, 1e6);
    double kept = 0.0;
    d.EST_GetTestLimit(8, 2, &kept);
    // Read after the POST: at this level the table still holds the step the tests ran with.
    EXPECT_EQ(kept, c.lo1Step);
    d.EST_GetTestLimit(10, 2, &kept);
    EXPECT_EQ(kept, 1e6);
  }
}

TEST_F(DiagnosticsBexelTest, MediumPostStepsTenMegahertzAndOneFailureFailsThePost) {
  ChosenStatusDiagnostics& d = Make();
  const std::vector<double> defaults = AllLimits(d);
  d.ChooseAll(0);
  d.chosen[9] = 1;
  VYX_API::GLOGGER().resetLog();
  EXPECT_EQ(d.EST_RunPOST(2), cDiagnosticsBexel::kStatusPostFailed);
  EXPECT_FALSE(d.EST_GetPOSTSuccess());
  // The failure of test 9 does not end the POST. All the tests run, and the outcome is settled
  // afterwards.
  EXPECT_EQ(d.ran.size(), static_cast<std::size_t>(cDiagnosticsBexel::kPostTestCount));
  for (const double step : d.lo1Steps) EXPECT_EQ(step, 1e7);
  EXPECT_EQ(AllLimits(d), defaults);
  EXPECT_NE(Log().find("POST completed with errors"), std::string::npos);
  // Not quiet: headers and details are in the report, the failed result among them.
  const std::string report = VYX_API::test::FileText(d.ReportPath());
  // The detail line directly before the result shows that level 2 writes the tests' own lines,
  // which level 1 leaves out.
  EXPECT_NE(report.find("detail of test 9\nFAIL. answer 1\n"), std::string::npos);

  // Without a connection every test counts as failed.
  d.chosen[9] = 0;
  manager.usbController = nullptr;
  EXPECT_EQ(d.EST_RunPOST(1), cDiagnosticsBexel::kStatusPostFailed);
  manager.usbController = &usb;
  EXPECT_EQ(d.EST_RunPOST(1), noError);
  // The same object passes once the connection is back, so a failed POST leaves nothing behind
  // that would fail the next one.
  EXPECT_TRUE(d.EST_GetPOSTSuccess());
}

// ------------------------------------------------------------ limits

TEST_F(DiagnosticsBexelTest, DefaultLimitsFollowArchitectureRevisionAndModule) {
  struct Case {
    const char* what;
    int architecture;
    std::uint8_t pcb;
    bool module;
    bool module18GHz;
    // The key is the test identifier and the limit's index. Only limits that tell the variants
    // apart, or must stay untouched, are listed.
    std::map<std::pair<int, int>, double> expected;
  } cases[] = {
      {"architecture 1, revision 6",
       1,
       6,
       false,
       false,
       {{{6, 0}, 4095.0}, {{6, 1}, 0.1}, {{6, 2}, 250.0}, {{8, 0}, 4.62e9}, {{8, 1}, 8.76e9}, {{8, 2}, 1e6},
        {{8, 3}, 7.0}, {{8, 4}, 9.0}, {{12, 0}, -22.0}, {{12, 1}, -8.0}, {{22, 0}, 100.0}, {{27, 1}, -47.0},
        {{1, 0}, 3.1}, {{1, 1}, 3.4}, {{3, 0}, 100.0}, {{19, 1}, 34.7}, {{3, 4}, 5.0}}},
      {"architecture 2", 2, 9, false, false,
       {{{6, 0}, 262143.0}, {{6, 1}, 0.5}, {{6, 2}, 250.0}, {{8, 3}, 1.0}, {{8, 4}, 9.0}, {{12, 0}, -22.0}}},
      {"revision 10", 1, 10, false, false, {{{12, 0}, -29.0}, {{12, 1}, -15.0}, {{11, 0}, -15.0}}},
      {"18 GHz module", 1, 6, true, true,
       {{{8, 1}, 13.59e9}, {{8, 2}, 5e5}, {{22, 0}, 49.0}, {{22, 1}, 75.0}, {{23, 0}, 80.0}, {{23, 1}, 122.0},
        {{24, 0}, 26.0}, {{24, 1}, 40.0}, {{25, 0}, 0.59}, {{25, 1}, 1.06}, {{26, 0}, 150.0}, {{26, 1}, 226.0},
        {{27, 0}, -122.0}, {{27, 1}, -82.0}}},
      {"32 GHz module", 1, 6, true, false,
       {{{8, 0}, 4.62e9}, {{8, 1}, 13.59e9}, {{8, 2}, 5e5}, {{22, 0}, 100.0}, {{22, 1}, 152.0}, {{23, 0}, 49.0},
        {{23, 1}, 75.0}, {{24, 0}, 28.0}, {{24, 1}, 42.0}, {{25, 0}, 0.7}, {{25, 1}, 1.3}, {{26, 0}, 103.0},
        {{26, 1}, 155.0}, {{27, 0}, -71.0}, {{27, 1}, -47.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rf.loArchitecture = c.architecture;
    rf.pcbRevision = c.pcb;
    rf.mfcPresent = c.module;
    rf.mfc18GHzModule = c.module18GHz;
    ChosenStatusDiagnostics& d = Make();
    // Indexes the defaults do not name keep what they hold.
    d.EST_SetTestLimit(8, 3, 7.0);
    // Architecture 2 names limit 3 of test 8 in its defaults and turns the 7 into 1; the other
    // variants leave it. Limit 4 stays at 9 in each case that lists it.
    d.EST_SetTestLimit(8, 4, 9.0);
    d.EST_SetTestLimit(3, 4, 5.0);
    // A value no default has, so finding 4095 or 262143 afterwards proves that the call wrote it
    // again.
    d.EST_SetTestLimit(6, 0, -1.0);
    d.EST_SetAllDefaultLimits();
    for (const auto& [key, value] : c.expected) {
      // A value no limit has, so a read that leaves the variable alone fails the comparison.
      double v = -12345.0;
      d.EST_GetTestLimit(key.first, key.second, &v);
      EXPECT_EQ(v, value) << key.first << "[" << key.second << "]";
    }
  }
}

TEST_F(DiagnosticsBexelTest, LimitIndexOutsideTheTableAndNaNAreIgnoredAndLogged) {
  ChosenStatusDiagnostics& d = Make();
  const std::vector<double> before = AllLimits(d);
  // Index 5 is the first past the end and -1 the last before the start. The whole table is
  // compared afterwards, so a write that landed in a neighbouring limit would show.
  d.EST_SetTestLimit(8, 5, 1.0);
  d.EST_SetTestLimit(8, -1, 1.0);
  d.EST_SetTestLimit(8, 2, std::nan(""));
  EXPECT_EQ(AllLimits(d), before);
  double v = 42.0;
  d.EST_GetTestLimit(8, 7, &v);
  // An ignored read leaves the caller's variable as it was and does not set it to zero.
  EXPECT_EQ(v, 42.0);
  const std::string log = Log();
  EXPECT_NE(log.find("EST_SetTestLimit(testid: 8, index: 5): index outside 0 to 4, ignored"), std::string::npos);
  EXPECT_NE(log.find("EST_GetTestLimit(testid: 8, index: 7): index outside 0 to 4, ignored"), std::string::npos);
  EXPECT_NE(log.find("EST_SetTestLimit(testid: 8, index: 2): not a number, ignored"), std::string::npos);
}

TEST_F(DiagnosticsBexelTest, SavedLimitsAreGoldenAndLoadBack) {
  ChosenStatusDiagnostics& d = Make();
  // Numbers of six significant digits, as many as the file keeps, so they come back unchanged. A
  // limit with more digits would be rounded by saving.
  d.EST_SetTestLimit(5, 4, 1.23457e-05);
  d.EST_SetTestLimit(30, 0, -98765.4);
  double unused = 0.0;
  d.EST_GetTestLimit(-3, 0, &unused);  // read only: it still enters the table
  d.EST_SaveTestLimits(folder.c_str());
  // Rows are sorted by identifier, negative ones first. Identifiers such as 0, 4 and 7, which
  // nothing has set or read, get no row, while -3 has one only because it was read.
  const std::string golden =
      "-3,0,0,0,0,0\n"
      "1,3.1,3.4,0,0,0\n"
      "2,-10,60,0,0,0\n"
      "3,100,0,0,0,0\n"
      "5,0,0,0,0,1.23457e-05\n"
      "6,4095,0.1,250,0,0\n"
      "8,4.62e+09,8.76e+09,1e+06,0,0\n"
      "10,3.7e+09,7.5e+09,1e+06,0,0\n"
      "11,-15,-10,0,0,0\n"
      "12,-22,-8,0,0,0\n"
      "13,10,0,0,0,0\n"
      "14,22,28,0,0,0\n"
      "15,-34,-29,0,0,0\n"
      "16,-22,-18,0,0,0\n"
      "17,12,0,0,0,0\n"
      "18,-34,-29,0,0,0\n"
      "19,30,34.7,0,0,0\n"
      "22,100,152,0,0,0\n"
      "23,49,75,0,0,0\n"
      "24,28,42,0,0,0\n"
      "25,0.7,1.3,0,0,0\n"
      "26,103,155,0,0,0\n"
      "27,-71,-47,0,0,0\n"
      "30,-98765.4,0,0,0,0\n";
  EXPECT_EQ(VYX_API::test::FileText(folder / "EST_Limits.csv"), golden);
  // Taken only after saving: reading every limit enters its identifier into the table and would
  // add rows to the file.
  const std::vector<double> saved = AllLimits(d);

  // Another object with every limit changed reads them all back.
  rf.loArchitecture = 2;
  // Other hardware gives the second object other defaults. None of them may show through once the
  // file is loaded.
  rf.mfcPresent = true;
  ChosenStatusDiagnostics other(manager, rf, iq, frames);
  for (int id = -3; id <= 30; ++id) {
    // 777 occurs nowhere in the file, so a limit that loading skips can be recognised.
    for (int i = 0; i < 5; ++i) other.EST_SetTestLimit(id, i, 777.0);
  }
  EXPECT_EQ(other.EST_LoadTestLimits(folder.c_str()), noError);
  // Identifiers the file does not hold keep their values.
  for (int id : {-1, 0, 4}) {
    double v = 0.0;
    other.EST_GetTestLimit(id, 0, &v);
    EXPECT_EQ(v, 777.0) << id;
    // Set to zero because the saved list holds zero for identifiers the file does not name;
    // otherwise the comparison of whole tables below would fail on them.
    for (int i = 0; i < 5; ++i) other.EST_SetTestLimit(id, i, 0.0);
  }
  for (int id : {7, 9, 20, 21, 28, 29}) {
    // The remaining identifiers without a row, zeroed for the same reason.
    for (int i = 0; i < 5; ++i) other.EST_SetTestLimit(id, i, 0.0);
  }
  EXPECT_EQ(AllLimits(other), saved);
  EXPECT_NE(Log().find("*** Loaded POST limit override file: " + (folder / "EST_Limits.csv").string()),
            std::string::npos);
}

TEST_F(DiagnosticsBexelTest, LimitsFileStatusesAndShortLines) {
  ChosenStatusDiagnostics& d = Make();
  EXPECT_EQ(d.EST_LoadTestLimits(folder.c_str()), cDiagnosticsBexel::kStatusCannotOpenLimits);
  EXPECT_EQ(d.EST_LoadTestLimits((folder / "missing").c_str()), cDiagnosticsBexel::kStatusPathMissing);
  std::ofstream(folder / "file") << "x";
  // The path exists but is a file, which has its own status apart from a lacking folder and from a
  // folder without the limits file.
  EXPECT_EQ(d.EST_LoadTestLimits((folder / "file").c_str()), cDiagnosticsBexel::kStatusNotADirectory);
  // Saving into a folder that is missing makes nothing.
  d.EST_SaveTestLimits((folder / "missing").c_str());
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // Five lines: a short one with a carriage return, an empty one, one of blanks, one without an
  // identifier, and one with a bad field and two fields too many.
  std::ofstream(folder / "EST_Limits.csv") << "7,1.5,2.5\r\n\n  \nxx,1,2,3,4,5\n9,1,oops,3,4,5,6,7\n";
  // Values the file must leave alone: test 7's limit 2 lies past the end of its short line, and
  // test 9's limit 1 stands where the file has a word.
  d.EST_SetTestLimit(7, 2, 8.0);
  d.EST_SetTestLimit(9, 1, 6.0);
  VYX_API::GLOGGER().resetLog();
  EXPECT_EQ(d.EST_LoadTestLimits(folder.c_str()), noError);
  // The bad field keeps its place, so the 3 after it still goes to limit 2 and the 5 to limit 4.
  // The surplus 6 and 7 are dropped.
  const std::vector<std::pair<std::pair<int, int>, double>> expected = {
      {{7, 0}, 1.5}, {{7, 1}, 2.5}, {{7, 2}, 8.0}, {{9, 0}, 1.0}, {{9, 1}, 6.0}, {{9, 2}, 3.0}, {{9, 4}, 5.0}};
  for (const auto& [key, value] : expected) {
    double v = 0.0;
    d.EST_GetTestLimit(key.first, key.second, &v);
    EXPECT_EQ(v, value) << key.first << "[" << key.second << "]";
  }
  const std::string log = Log();
  EXPECT_NE(log.find("line 1: 3 of 6 fields, the missing limits kept"), std::string::npos);
  EXPECT_NE(log.find("line 4: no test identifier, line skipped"), std::string::npos);
  EXPECT_NE(log.find("line 5: limit 1 is not a number, kept"), std::string::npos);
  // Blank lines are passed over without a message, but they are counted: the lines after them are
  // reported as 4 and 5.
  EXPECT_EQ(log.find("line 2"), std::string::npos);
  EXPECT_EQ(log.find("line 3"), std::string::npos);
}

TEST_F(DiagnosticsBexelTest, ConstructionLoadsTheEngineeringLimitsFileOnlyWhenAllowed) {
  const fs::path engineering = root / "VYX_Diagnostics";
  fs::create_directories(engineering);
  std::ofstream(engineering / "EST_Limits.csv") << "1,2.9,3.6,0,0,0\n";
  for (const bool allowed : {false, true}) {
    // Set before the object is made, since the file is read during construction.
    VYX_API::GLOGGER().setCurrentOptionMask(allowed ? VYX_API::OPT_ALLOW_POST_LIMITS_FILE : 0);
    ChosenStatusDiagnostics& d = Make();
    double upper = 0.0;
    d.EST_GetTestLimit(1, 1, &upper);
    // 3.4 is the built-in upper limit of test 1 and 3.6 the one in the file, so the value tells
    // which of the two was used.
    EXPECT_EQ(upper, allowed ? 3.6 : 3.4);
  }
}

// ------------------------------------------------------------ self-test acquisition

// The messages shown in place of message boxes: their lines on standard error
// (the device library's own platform layer writes them there).
std::vector<std::string> AcqShownMessages(const std::string& stderrText) {
  // One entry for each line, so a message that was not expected makes the list longer and fails
  // the comparison.
  std::vector<std::string> out;
  std::istringstream lines(stderrText);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

TEST_F(DiagnosticsBexelTest, ReadADCPowerPerCase) {
  constexpr int kSamples = 8192;
  constexpr double kToneDbm = -23.4;
  struct Case {
    const char* what;
    bool ready;
    std::uint16_t status;
    bool enabledBefore;
    std::uint64_t options;
    // -1000 is also what the function returns when no data arrive. No real level comes near it, so
    // it serves as the mark for that case.
    double level;  // -1000: no data
    bool overrange;
    const char* logged;
    std::vector<std::string> messages;
  } cases[] = {
      {"tone", true, 0, true, 0, kToneDbm, false, "Self test acquisition, samples: 8192, level: -23.", {}},
      {"time-out", false, 0, true, 0, -1000.0, false,
       "EST_readADCPower(), WaitForIQDataReady not ready, returning power=-1000", {}},
      {"overrange", true, 1, false, 0, kToneDbm, true, "ERROR - ADC overrange during diagnostics, # acq samples: 8192",
       {}},
      {"overrange, paused", true, 1, true,
       VYX_API::OPT_PAUSE_ADC_OVERRANGE | VYX_API::OPT_PAUSE_DIAGS_ON_EACH_ACQ, kToneDbm, true,
       "ADC Overrange detected in diagnostics.", {"Error: ADC Overrange detected in diagnostics."}},
      {"paused on each", false, 0, false, VYX_API::OPT_PAUSE_DIAGS_ON_EACH_ACQ, -1000.0, false,
       "Self test acquisition, paused", {"Message: Self test acquisition, paused"}},
  };
  // The level is turned into the peak voltage of the tone, which the generator below uses as the
  // length of its complex samples.
  const double amplitude = DSPL::UnitConversion::dBm2PeakVolt(kToneDbm);
  manager.iqData = [amplitude](DSPL::VecCplx32& out, std::int32_t length) {
    // A complex tone between two bins of the 8,192-point spectrum.
    constexpr double kCyclesPerSample = 1234.37 / 8192.0;
    out.Resize(length);
    for (std::int32_t n = 0; n < length; ++n) {
      // The tone makes 1234.37 cycles in 8192 samples, so its power spreads over several bins.
      // Reading only the highest bin would give too low a level; the result has to stay within 0.1
      // dB.
      const double phase = 2.0 * M_PI * kCyclesPerSample * n;
      out[n] = DSPL::Cplx32(static_cast<float>(amplitude * std::cos(phase)),
                            static_cast<float>(amplitude * std::sin(phase)));
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChosenStatusDiagnostics& d = Make();
    manager.dataReady = c.ready;
    manager.iqHeader.acqStatus = c.status;
    // The calls and the recorded correction writes are emptied for each case, because the counts
    // below are exact.
    manager.calls.clear();
    calibration.channelCorrection.correctionEnable = c.enabledBefore;
    calibration.channelCorrection.correctionEnableWrites.clear();
    calibration.channelCorrectionSelections = 0;
    VYX_API::GLOGGER().setCurrentOptionMask(c.options);
    VYX_API::GLOGGER().resetLog();

    bool overrange = false;
    ::testing::internal::CaptureStderr();
    const double level = d.EST_readADCPower(kSamples, &overrange);
    const std::vector<std::string> shown = AcqShownMessages(::testing::internal::GetCapturedStderr());
    if (c.level == -1000.0) {
      EXPECT_EQ(level, -1000.0);
    } else {
      EXPECT_NEAR(level, c.level, 0.1);
    }
    EXPECT_EQ(overrange, c.overrange);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(shown, c.messages);
    EXPECT_EQ(manager.iqRecordLength, kSamples);
    EXPECT_EQ(manager.waitTimeoutMs, 5000);
    // The acquisition is stopped once in every case, the time-out included, while the data are
    // fetched only if they are ready.
    EXPECT_EQ(manager.CallCount("Stop"), 1u);
    EXPECT_EQ(manager.CallCount("GetIQData"), c.ready ? 1u : 0u);
    EXPECT_EQ(calibration.channelCorrectionSelections, 1);
    // Two writes in each case: off for the acquisition, then back to the earlier state. When the
    // correction was off before, the second write is made all the same and is false again.
    EXPECT_EQ(calibration.channelCorrection.correctionEnableWrites, (std::vector<bool>{false, c.enabledBefore}));
    EXPECT_EQ(calibration.channelCorrection.correctionEnable, c.enabledBefore);
    EXPECT_FALSE(rf.TransactionOpen());

    // The flag is the caller's to clear: a clean acquisition leaves it set.
    overrange = true;
    manager.iqHeader.acqStatus = 0;
    d.EST_readADCPower(kSamples, &overrange);
    // The function only ever sets the flag. A caller that makes several acquisitions can therefore
    // pass the same variable each time and look at it once at the end.
    EXPECT_TRUE(overrange);
  }
  // The last case leaves a pause option set in the shared logger, which is cleared here for
  // whatever runs next.
  VYX_API::GLOGGER().setCurrentOptionMask(0);
}

}  // namespace
}  // namespace VYXBexel_API::test
