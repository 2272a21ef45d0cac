// Refused requests of HostUtil's own classes reach the shared log as error
// lines; only a process without a usable log writes them to stderr.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "hostutil/MidasFileHeader.h"
#include "hostutil/tests/ChildTestRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace VYX_API {

namespace {

constexpr const char* kRefusal = "ERROR: MidasHeader::SetSampleInfo: sample rate must be finite and positive";

std::string processRing() {
    std::vector<char> buf(LogBlock::kBlockSize);
    GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
}

// Restores the process log's masks after a test changed them.
class ProgrammingErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedMask = GLOGGER().getCurrentLogMask();
        m_savedOptions = GLOGGER().getCurrentOptionMask();
        GLOGGER().setCurrentOptionMask(0);  // no interval field
    }
    void TearDown() override {
        GLOGGER().setCurrentLogMask(m_savedMask);
        GLOGGER().setCurrentOptionMask(m_savedOptions);
    }
    std::uint64_t m_savedMask = 0;
    std::uint64_t m_savedOptions = 0;
};

TEST_F(ProgrammingErrorTest, RefusalIsAnErrorLineOfTheSharedLogAndNothingOnStderr) {
    GlobalLogger& log = GLOGGER();
    log.setCurrentLogMask(LOG_ERROR);
    log.resetLog();
    testing::internal::CaptureStderr();
    MidasHeader h;
    EXPECT_FALSE(h.SetSampleInfo(0.0, 1.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string ring = processRing();
    EXPECT_NE(ring.find(std::string("}") + kRefusal + ", API: " + GlobalLogger::kVersionText + "\n"),
              std::string::npos)
        << ring;
    std::uint32_t lines = 0, errorLines = 0, version = 0;
    char last[300];
    ASSERT_TRUE(log.getLogStats(&lines, &errorLines, last, sizeof last, &version));
    EXPECT_EQ(errorLines, 1u);
    EXPECT_NE(std::string(last).find(kRefusal), std::string::npos);
}

TEST_F(ProgrammingErrorTest, WithErrorLinesSwitchedOffNothingIsWritten) {
    GlobalLogger& log = GLOGGER();
    log.setCurrentLogMask(LOG_TRACE);
    log.resetLog();
    testing::internal::CaptureStderr();
    MidasHeader h;
    EXPECT_FALSE(h.SetSampleInfo(-1.0, 1.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(processRing().find("MidasHeader::SetSampleInfo"), std::string::npos);
}

// Runs in a child process whose log mutex cannot be created at load, so
// that the shared log is unusable.
TEST(ProgrammingErrorChild, DISABLED_RefuseWithoutLog) {
    if (!std::getenv("VYX_PE_CHILD")) GTEST_SKIP() << "runs only as the child of the test below";
    MidasHeader h;
    EXPECT_FALSE(h.SetSampleInfo(0.0, 1.0));
}

TEST(ProgrammingErrorChild, WithoutAUsableLogTheRefusalGoesToStderr) {
    const vyx::test::ChildTestRun run = vyx::test::runChildTest(
        "ProgrammingErrorChild.DISABLED_RefuseWithoutLog", {{"VYX_IPC_PREFIX", "no-slash"}, {"VYX_PE_CHILD", "1"}});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_NE(run.report.find("[  PASSED  ] 1 test."), std::string::npos) << run.report;
    EXPECT_NE(run.stderrText.find(std::string("\n") + kRefusal + "\n"), std::string::npos) << run.stderrText;
}

}  // namespace
}  // namespace VYX_API
