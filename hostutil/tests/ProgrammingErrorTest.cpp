// Refused requests of HostUtil's own classes reach the shared log as error
// lines; only a process without a usable log writes them to stderr.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "hostutil/MidasFileHeader.h"
#include "platform/os/tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace VYX_API;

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
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const std::string out =
        (std::filesystem::temp_directory_path() / ("vyx-pe-child-" + std::to_string(::getpid()))).string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        ::close(err[1]);
        if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
        ::setenv("VYX_IPC_PREFIX", "no-slash", 1);
        ::setenv("VYX_PE_CHILD", "1", 1);
        ::execl("/proc/self/exe", "HostUtil_tests", "--gtest_filter=ProgrammingErrorChild.DISABLED_RefuseWithoutLog",
                "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    EXPECT_EQ(vyx::test::waitChild(child), 0) << text;
    std::ifstream childOut(out);
    const std::string report((std::istreambuf_iterator<char>(childOut)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    EXPECT_NE(report.find("[  PASSED  ] 1 test."), std::string::npos) << report;
    EXPECT_NE(text.find(std::string("\n") + kRefusal + "\n"), std::string::npos) << text;
}

}  // namespace
