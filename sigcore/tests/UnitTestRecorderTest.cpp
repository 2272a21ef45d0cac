// The self-check recorder: its exact lines on standard output and in
// "DSPLUnitTestRelease.log" of the current folder.  Each test runs in a
// private current folder.
#include "sigcore/utils/UnitTestRecorder.h"
#include "sigcore/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

using DSPL::UnitTestRecorder;
using SigCoreTest::ReadText;
using SigCoreTest::ScratchFolder;

namespace {

// Drives the recorder with a handful of records per test and compares the exact text it prints and
// logs. The fixture enters a scratch folder before each test body and returns to the earlier one
// afterwards, so the relative log name always resolves inside the scratch folder. Recorder calls
// run inside the capture helper, which hands back the printed text, while the log is read from
// disk. Both pass through the stamp mask where they carry a time, since that part changes from run
// to run.
constexpr const char* LOG = "DSPLUnitTestRelease.log";

// Replaces every "time,  date" stamp ("%H:%M:%S %p,  %B %d %Y %z") by "<T>".
std::string MaskStamps(const std::string& text) {
    // The two spaces after the comma are part of the form: "09:05:07 AM,  March 04 2024 +0100"
    // becomes "<T>". A stamp in any other form stays in the text and makes the comparison fail.
    static const std::regex stamp(R"(\d\d:\d\d:\d\d [AP]M,  [A-Z][a-z]+ \d\d \d{4} [+-]\d{4})");
    return std::regex_replace(text, stamp, "<T>");
}

class Recorder : public testing::Test {
protected:
    void SetUp() override {
        // Saved before the switch, because TearDown needs it to go back. The scratch folder member
        // is destroyed after TearDown, when the process has already left it.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    // Runs f and gives what it printed on standard output.
    template <typename F>
    static std::string Stdout(F f) {
        // GoogleTest allows one capture of standard output at a time, so calls to this helper must
        // not be nested.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    ScratchFolder m_folder;
    std::filesystem::path m_previous;
};

TEST_F(Recorder, PassFailPassRunWithSummary) {
    UnitTestRecorder r;
    const std::string out = Stdout([&] {
        EXPECT_TRUE(r.AddTestRecord("Alpha", "first", true));
        EXPECT_TRUE(r.AddTestRecord("Beta", "second", false));
        EXPECT_TRUE(r.AddTestRecord("Gamma", "third", true));
        r.DisplaySummary();
    });
    EXPECT_EQ(r.GetNumberOfRecords(), 3);
    // The part common to both outputs. Numbering starts at 0, so the second of three records is "#
    // 1." in the run and again in the failure list.
    const std::string records =
        "DSPL UnitTest started at <T>"
        "\n#  0.   SUCCESS  :Alpha :first"
        "\n#  1. **FAILURE**:Beta :second"
        "\n#  2.   SUCCESS  :Gamma :third"
        "\n==============================="
        "\n 1 out of Tests 3 FAILED\n"
        "\nFailure Test cases----------------------"
        "\n#  1. **FAILURE**:Beta :second"
        "\n\n";
    // The console has a space before the line end that precedes "Finished"; the log has none.
    EXPECT_EQ(MaskStamps(out), records + " \n Finished at <T>\n\n");
    EXPECT_EQ(MaskStamps(ReadText(LOG)), records + "\n Finished at <T>\n\n");
}

TEST_F(Recorder, AllPassedSummaryAndBriefSummary) {
    UnitTestRecorder r;
    const std::string out = Stdout([&] {
        r.AddTestRecord("A", "", true);
        r.AddTestRecord("B", "info", true);
        r.DisplayBriefSummary();
    });
    // An empty info text still leaves its colon, as in ":A :". The ruler is one "=" longer than in
    // the failure case, and the brief form has no finish stamp, so console and log agree exactly.
    const std::string want =
        "DSPL UnitTest started at <T>"
        "\n#  0.   SUCCESS  :A :"
        "\n#  1.   SUCCESS  :B :info"
        "\n================================"
        "\n Total Tests 2, ALL PASSED\n";
    EXPECT_EQ(MaskStamps(out), want);
    EXPECT_EQ(MaskStamps(ReadText(LOG)), want);
}

TEST_F(Recorder, BriefSummaryLeavesOutTheFailureList) {
    UnitTestRecorder r;
    Stdout([&] {
        r.AddTestRecord("A", "x", false);
        r.DisplayBriefSummary();
    });
    EXPECT_EQ(MaskStamps(ReadText(LOG)),
              "DSPL UnitTest started at <T>\n#  0. **FAILURE**:A :x"
              "\n===============================\n 1 out of Tests 1 FAILED\n");
}

TEST_F(Recorder, FirstRecordStartsANewLogUnlessAppending) {
    {
        // The temporary stream closes at the end of this statement, so the old text is on disk
        // before the recorder opens the log.
        std::ofstream(LOG) << "older run\n";
        UnitTestRecorder r;
        Stdout([&] { r.AddTestRecord("N", "i", true); });
        // Read while the recorder is still alive: a record must have reached the file by the time
        // AddTestRecord returns.
        EXPECT_EQ(MaskStamps(ReadText(LOG)), "DSPL UnitTest started at <T>\n#  0.   SUCCESS  :N :i");
    }
    {
        std::ofstream(LOG) << "older run\n";
        UnitTestRecorder r;
        // Set before the first record, since that is the call that either replaces or extends the
        // log.
        r.SetLogFileAppendOption(true);
        Stdout([&] { r.AddTestRecord("N", "i", true); });
        EXPECT_EQ(MaskStamps(ReadText(LOG)), "older run\nDSPL UnitTest started at <T>\n#  0.   SUCCESS  :N :i");
    }
}

TEST_F(Recorder, TextsAreCutTo200Characters) {
    const std::string longName(250, 'n');
    const std::string longInfo(250, 'i');
    UnitTestRecorder r;
    const std::string out = Stdout([&] { r.AddTestRecord(longName.c_str(), longInfo.c_str(), true); });
    // Name and info are cut separately: each loses 50 of its 250 characters, and the separators do
    // not count.
    EXPECT_EQ(MaskStamps(out), "DSPL UnitTest started at <T>\n#  0.   SUCCESS  :" + std::string(200, 'n') + " :" +
                                   std::string(200, 'i'));
}

TEST_F(Recorder, DumpWritesEveryRecordAgainThenTheSummary) {
    UnitTestRecorder r;
    // Captured apart from the dump, so that the text checked below holds the dump alone.
    Stdout([&] {
        r.AddTestRecord("A", "a", true);
        r.AddTestRecord("B", "b", false);
    });
    const std::string out = Stdout([&] { r.Dump(); });
    const std::string tail =
        "\n#  0.   SUCCESS  :A :a"
        "\n#  1. **FAILURE**:B :b"
        "\n===============================\n 1 out of Tests 2 FAILED\n"
        "\nFailure Test cases----------------------"
        "\n#  1. **FAILURE**:B :b"
        "\n\n";
    EXPECT_EQ(MaskStamps(out), "\n\n---------Unit Test Result Dump----------------------" + tail + " \n Finished at <T>\n\n");
}

TEST_F(Recorder, CopiesAreDeep) {
    UnitTestRecorder r;
    Stdout([&] { r.AddTestRecord("A", "a", false); });
    // Copied after one record, so both start with "A"; adding "B" to the copy must leave the
    // original at 1 while the copy reaches 2.
    UnitTestRecorder copy(r);
    Stdout([&] { copy.AddTestRecord("B", "b", true); });
    EXPECT_EQ(r.GetNumberOfRecords(), 1);
    EXPECT_EQ(copy.GetNumberOfRecords(), 2);
    // The original's failure list holds its own record only.
    const std::string out = Stdout([&] { r.DumpFailure(); });
    EXPECT_EQ(out, "\nFailure Test cases----------------------\n#  0. **FAILURE**:A :a\n\n");
}

TEST_F(Recorder, TimeStampFormsAndBounds) {
    UnitTestRecorder r;
    char time[64] = "x";
    char date[64] = "y";
    r.GetTimeStamp(time, date, sizeof time);
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d:\d\d [AP]M)"))) << time;
    EXPECT_TRUE(std::regex_match(date, std::regex(R"([A-Z][a-z]+ \d\d \d{4} [+-]\d{4})"))) << date;
    // Texts that do not fit are left empty, never cut or overrun.
    char small[6] = "abcde";
    char smallDate[6] = "abcde";
    // One size serves both buffers. Six bytes hold five characters and the NUL, while a time such
    // as "09:05:07 AM" needs twelve bytes.
    r.GetTimeStamp(small, smallDate, sizeof small);
    EXPECT_STREQ(small, "");
    EXPECT_STREQ(smallDate, "");
    // A string copy, because comparing the array with itself would show no change.
    const std::string before = time;
    r.GetTimeStamp(time, date, 0);  // no room at all: nothing written
    EXPECT_EQ(before, time);
}

TEST_F(Recorder, UnopenableLogEndsTheProcess) {
    std::filesystem::create_directory(LOG);  // a folder where the log should be
    UnitTestRecorder r;
    // The statement runs in a child process, so its exit does not end the test run. The empty
    // pattern accepts any error output; only exit code 1 is required.
    EXPECT_EXIT(r.AddTestRecord("A", "a", true), testing::ExitedWithCode(1), "");
}

}  // namespace
