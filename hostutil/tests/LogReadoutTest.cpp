/*
 * Tests the ways of getting text and counters out of the log: the statistics call, the copy into a
 * caller's buffer, and the dumps to a fixed and to a time-stamped file. Most tests log something,
 * take the full text with ring() and compare the other output with it, while field() reads the log
 * block's own counters and positions. A new logger already holds one line, which the expected line
 * counts include.
 */
#include "hostutil/GlobalLogger.h"

#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "hostutil/tests/LoggerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace VYX_API::LogBlock {
namespace fs = std::filesystem;

namespace {

using LogReadoutTest = vyx::test::LoggerTest;

std::string readFile(const fs::path& p) {
    // Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    // lstat describes a link itself, not its target. The mask drops the file type and keeps the
    // permission bits.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

fs::path engineering() { return vyx::test::PrivateTestPrefix::engineeringDir(); }

TEST_F(LogReadoutTest, StatsCopyIsBoundedByTheCallersBuffer) {
    auto log = makeLogger();
    log->logMessage(LOG_ERROR, "ERROR: %s", "first failure");
    std::uint32_t lines = 0, errors = 0, version = 0;
    const std::string expected = text(kLastError, 300);
    // One byte more than the text, for the terminator. The 'x' filling means the call has to write
    // that zero itself.
    std::vector<char> buf(expected.size() + 1, 'x');
    ASSERT_TRUE(log->getLogStats(&lines, &errors, buf.data(), static_cast<int>(buf.size()), &version));
    EXPECT_EQ(std::string(buf.data()), expected);
    // The logger's opening line plus the error just logged.
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(version, 26u);

    // One byte short: refused, nothing written.
    std::uint32_t l2 = 99, e2 = 99, v2 = 99;
    // Without room for the terminator the call must fail as a whole; the 99s and the 'x' would
    // reveal a partial write.
    std::vector<char> small(expected.size(), 'x');
    EXPECT_FALSE(log->getLogStats(&l2, &e2, small.data(), static_cast<int>(small.size()), &v2));
    EXPECT_EQ(l2, 99u);
    EXPECT_EQ(small[0], 'x');
    EXPECT_FALSE(log->getLogStats(nullptr, &e2, buf.data(), static_cast<int>(buf.size()), &v2));
    EXPECT_FALSE(log->getLogStats(&l2, &e2, buf.data(), -5, &v2));
}

TEST_F(LogReadoutTest, DumpLogDataSizeAndLineStartRules) {
    auto log = makeLogger();
    for (int i = 0; i < 60; ++i) log->logMessage(LOG_MESSAGE, "line %02d of the read-out test", i);
    const std::string all = ring(*log);
    ASSERT_GT(all.size(), 2000u);

    std::vector<char> buf(1200, 'X');
    // 1000 is the smallest size accepted: 999 leaves the buffer alone, and a null buffer is
    // ignored.
    log->dumpLogData(buf.data(), 999);
    EXPECT_EQ(buf[0], 'X');  // untouched
    log->dumpLogData(nullptr, 5000);

    log->dumpLogData(buf.data(), 1000);
    const std::string part(buf.data());
    // Of 1000 bytes one goes to the terminator, leaving 999. The start then moves forward to the
    // next line, at a cost of less than 200 bytes, so 800 to 999 remain.
    EXPECT_LE(part.size(), 999u);
    EXPECT_GT(part.size(), 999u - 200u);
    ASSERT_EQ(all.substr(all.size() - part.size()), part);        // the newest bytes
    EXPECT_EQ(all[all.size() - part.size() - 1], '\n');           // starting at a line start
    EXPECT_EQ(part[0], '[');
    // kDelivered holds the length of the whole log, not of the part that fitted. The ring hasn't
    // wrapped, so reading starts at 0.
    EXPECT_EQ(field<std::int32_t>(kDelivered), static_cast<std::int32_t>(all.size()));
    EXPECT_EQ(field<std::int32_t>(kReadPos), 0);
}

TEST_F(LogReadoutTest, DumpLogDataWithoutANewlineNearTheCutMoves200Bytes) {
    auto log = makeLogger();
    log->resetLog();
    // The last 999 bytes fall inside this one message, so no line start is near the cut. The start
    // then moves on by a fixed 200 bytes, which leaves 799.
    const std::string big(3000, 'z');
    log->logMessage(LOG_MESSAGE, "%s", big.c_str());
    const std::string all = ring(*log);
    std::vector<char> buf(1000);
    log->dumpLogData(buf.data(), 1000);
    const std::string part(buf.data());
    EXPECT_EQ(part.size(), 999u - 200u);
    EXPECT_EQ(all.substr(all.size() - part.size()), part);
}

TEST_F(LogReadoutTest, WrappedReadOutBeginsInsideALine) {
    auto log = makeLogger();
    // Long messages fill the ring in few rounds; the loop stops as soon as kWrapped is set.
    const std::string body(4000, 'r');
    while (field<std::uint8_t>(kWrapped) == 0) log->logMessage(LOG_MESSAGE, "%s", body.c_str());
    const std::int32_t w = field<std::int32_t>(kWritePos);
    const std::string all = ring(*log);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kRingSize));
    // Once wrapped, the next byte to be overwritten is the oldest one, so a full read starts at
    // the write position.
    EXPECT_EQ(field<std::int32_t>(kReadPos), w);
    EXPECT_NE(all[0], '[');  // the oldest bytes are the tail of an overwritten line
    EXPECT_EQ(all.back(), '\n');
}

TEST_F(LogReadoutTest, DumpToFileWritesTheRingPrivately) {
    auto log = makeLogger();
    log->logMessage(LOG_MESSAGE, "dump me");
    log->dumpLogToFile();
    const fs::path file = engineering() / "_pelterra" / "qz_qvn_vyx_log_DUMP.txt";
    // The ring is read after the dump, so equality also shows that a successful dump adds no line
    // of its own, unlike the time-stamped one.
    EXPECT_EQ(readFile(file), ring(*log));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    // Replaced, not appended.
    log->resetLog();
    // Any bytes left from the first dump would break the equality.
    log->dumpLogToFile();
    EXPECT_EQ(readFile(file), ring(*log));
}

TEST_F(LogReadoutTest, DumpNeverFollowsALinkAndReportsTheFailure) {
    auto log = makeLogger();
    const fs::path folder = engineering() / "_pelterra";
    fs::create_directories(folder);
    const fs::path victim = engineering() / "victim.txt";
    // The temporary stream closes at the end of this statement, so "keep" is on disk before the
    // dump runs.
    std::ofstream(victim) << "keep";
    std::error_code ec;
    // create_symlink fails if the name exists. The error code overload lets a missing file pass
    // without an exception.
    fs::remove(folder / "qz_qvn_vyx_log_DUMP.txt", ec);
    fs::create_symlink(victim, folder / "qz_qvn_vyx_log_DUMP.txt");
    log->dumpLogToFile();
    EXPECT_EQ(readFile(victim), "keep");
    // The failure is reported in the log itself. What follows "API: " is left out of the match.
    const std::string expected =
        "error - unable to open log file for writing: " + (folder / "qz_qvn_vyx_log_DUMP.txt").string() + ", API: ";
    EXPECT_NE(ring(*log).find(expected), std::string::npos);
}

TEST_F(LogReadoutTest, TimestampDumpEndsWithItsOwnAnnouncement) {
    auto log = makeLogger();
    log->dumpLogToTimestampFile();
    std::vector<fs::path> found;
    // The name contains the time of the dump, so the file is found by its prefix and its full
    // pattern checked afterwards.
    for (const auto& e : fs::directory_iterator(engineering()))
        if (e.path().filename().string().rfind("VYX_API_LOG_", 0) == 0) found.push_back(e.path());
    ASSERT_EQ(found.size(), 1u);
    const std::string name = found[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(VYX_API_LOG_\d{4}-\d{2}-\d{2}_\d{2}_\d{2}_\d{2}\.txt)"))) << name;
    const std::string content = readFile(found[0]);
    // The announcement has to be in the log before the text is written out, or it couldn't be the
    // file's last line.
    const std::string tail = "Dump log to " + found[0].string() + "\n";
    ASSERT_GE(content.size(), tail.size());
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
    fs::remove(found[0]);
}

TEST_F(LogReadoutTest, MeasureOverheadLogsBothCosts) {
    auto log = makeLogger();
    log->measureOverhead();
    // Read from the end: the cost of a skipped message, the cost of a written one, then the last
    // measured message, numbered 499999 because counting starts at 0.
    const auto l = lines(ring(*log));
    ASSERT_GE(l.size(), 3u);
    EXPECT_TRUE(std::regex_search(l[l.size() - 2], std::regex(R"(\]Logger overhead - \d+\.\d{3} usec for a LOG message written$)")))
        << l[l.size() - 2];
    EXPECT_TRUE(std::regex_search(l.back(), std::regex(R"(\]Logger overhead - \d+\.\d{3} usec for a LOG message skipped$)")))
        << l.back();
    EXPECT_NE(l[l.size() - 3].find("test overhead 499999"), std::string::npos);
    // 1 opening line, 500000 measured messages and 2 results make 500003; skipped messages don't
    // count as lines.
    EXPECT_EQ(field<std::uint32_t>(kLines), 1u + 500000u + 2u);
}

}  // namespace
}  // namespace VYX_API::LogBlock
