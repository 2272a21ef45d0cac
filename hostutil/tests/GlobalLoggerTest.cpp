/*
 * Tests the shared-memory logger from two sides: through its calls, and by reading or damaging the
 * raw fields of its block. The fixture tests make a logger, act on it and compare masks, counters
 * and the text of the ring. Where a second process matters they fork a child that makes a logger
 * of its own. The tests at the end use the process-wide logger, and one of them runs this program
 * again with a prefix that spoils the log mutex at load time.
 */
#include "hostutil/GlobalLogger.h"

#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "hostutil/tests/ChildTestRun.h"
#include "hostutil/tests/LoggerTestSupport.h"
#include "platform/os/Clock.h"

#include <atomic>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace VYX_API::LogBlock {

namespace {

using GlobalLoggerTest = vyx::test::LoggerTest;

// Has to stand before kStamp, which is built from it: objects of one source file are initialized
// in the order of their definitions.
const std::string kPid = std::to_string(::getpid());
// "[2026-Dec-16 18:55:07.123456]{pid}"
const std::string kStamp = R"(\[\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]\{)" + kPid + R"(\})";

TEST_F(GlobalLoggerTest, NewBlockHasItsLayoutAndDefaults) {
    // Clock readings before and after the construction bracket the anchor time that the new block
    // must hold.
    const std::uint64_t before = vyx::os::wallNowUs();
    auto log = makeLogger();
    EXPECT_EQ(field<std::int32_t>(kInitialised), 1);
    EXPECT_EQ(field<std::uint64_t>(kLogMask), 0x7219u);
    EXPECT_EQ(field<std::uint64_t>(kOptionMask), 1u);
    EXPECT_EQ(field<std::int32_t>(kRingSizeField), 0x9FC000);
    EXPECT_EQ(field<std::uint8_t>(kWrapped), 0);
    EXPECT_EQ(field<std::uint64_t>(kDefaultLogMask), 0x7219u);
    EXPECT_EQ(field<std::uint64_t>(kDefaultOptionMask), 1u);
    EXPECT_EQ(field<std::uint32_t>(kTableVersion), 26u);
    EXPECT_EQ(text(kVersionField, 40), "3.23.0022.0");
    const std::uint64_t anchorWall = field<std::uint64_t>(kAnchorWallUs);
    EXPECT_GE(anchorWall, before);
    EXPECT_LE(anchorWall, vyx::os::wallNowUs());
    EXPECT_LE(field<std::uint64_t>(kAnchorCounterNs), vyx::os::steadyNowNs());

    // Names: log bits at n, option bits at 100 + n, the third set at 200 + n.
    const struct {
        int entry;
        const char* name;
    } names[] = {{0, "LOG_ERROR"},   {48, "LOG_MFCDAC"}, {49, ""}, {63, "LOG_SLEEP"}, {100, "OPT_LOG_DELTA_TIMESTAMPS"},
                 {126, ""},          {163, "OPT_LO1REF_MANUAL_CTRL"}, {224, "LOG_ACQUISITION"}, {226, ""},
                 {236, "LOG_TIMING"}, {263, ""},  {299, ""}};
    // Names sit in fixed slots of 40 bytes, so entry 100 begins 4000 bytes into the table; numbers
    // without a name must have an empty slot.
    for (const auto& n : names) EXPECT_EQ(text(kNameTable + 40 * n.entry, 40), n.name) << n.entry;

    // The default mask has bits above bit 1, so the first line says so, with "[+interval]".
    EXPECT_EQ(field<std::uint32_t>(kLines), 1u);
    EXPECT_EQ(field<std::uint32_t>(kErrorLines), 0u);
    const std::string first = ring(*log);
    EXPECT_TRUE(std::regex_match(first, std::regex(kStamp + R"(\[\+interval\]Logger initialized\n)"))) << first;
    // The ring was empty before this line, so the next write position equals its length.
    EXPECT_EQ(field<std::int32_t>(kWritePos), static_cast<std::int32_t>(first.size()));
    EXPECT_NE(field<std::uint64_t>(kLastLineUs), 0u);
    // A fresh block logs errors and bits 3, 4, 9, 12, 13 and 14 only.
    for (std::uint32_t bit = 0; bit < 64; ++bit)
        EXPECT_EQ(log->isSetCurrentLogMask(1ull << bit), ((0x7219ull >> bit) & 1) != 0) << bit;
}

TEST_F(GlobalLoggerTest, LinesCarryTimeProcessIntervalAndErrorSuffix) {
    auto log = makeLogger();
    // The reset restarts the counters and writes a line of its own, which is why three messages
    // make four lines and a count of 4 below.
    log->resetLog();
    log->logMessage(LOG_MESSAGE, "hello %d", 5);
    log->logMessage(LOG_ERROR | LOG_CAL, "ERROR: bad %s", "thing");
    // Clearing the options turns off the interval field, so the line that follows has its text
    // right behind the process id.
    log->setCurrentOptionMask(0);
    log->logMessage(LOG_MESSAGE, "plain");
    const auto l = lines(ring(*log));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_TRUE(std::regex_match(l[0], std::regex(kStamp + R"(\[\+interval\]Logger reset)"))) << l[0];
    EXPECT_TRUE(std::regex_match(l[1], std::regex(kStamp + R"(\[[ \d]{3}\.\d{3}(ms|s )\]hello 5)"))) << l[1];
    // LOG_ERROR among the mask bits is what brings the version suffix; the LOG_MESSAGE lines have
    // none.
    EXPECT_TRUE(std::regex_match(l[2], std::regex(kStamp + R"(\[.{7}(ms|s )\]ERROR: bad thing, API: 3\.23\.0022\.0)")))
        << l[2];
    EXPECT_TRUE(std::regex_match(l[3], std::regex(kStamp + "plain"))) << l[3];

    std::uint32_t count = 0, errors = 0, version = 0;
    char last[300];
    ASSERT_TRUE(log->getLogStats(&count, &errors, last, sizeof last, &version));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(version, 26u);
    // The stored error line keeps its newline, which the split into lines has taken off.
    EXPECT_EQ(std::string(last), l[2] + "\n");
}

TEST_F(GlobalLoggerTest, LastErrorLineKeepsTheFirst299Characters) {
    auto log = makeLogger();
    const std::string longMessage(1000, 'e');
    log->logMessage(LOG_ERROR, "%s", longMessage.c_str());
    // The field has 300 bytes, 299 characters and the NUL. The time stamp counts towards them, so
    // fewer than 299 characters of the message remain.
    const std::string lastError = text(kLastError, 300);
    EXPECT_EQ(lastError.size(), 299u);
    EXPECT_EQ(lastError, lines(ring(*log)).back().substr(0, 299));
}

TEST_F(GlobalLoggerTest, MessageOf4016CharactersBecomesTheFormattingErrorLine) {
    auto log = makeLogger();
    log->resetLog();
    // These two lengths stand on either side of the limit: 4015 characters are logged, one more is
    // replaced by the error line.
    const std::string fits(4015, 'a'), tooLong(4016, 'b');
    log->logMessage(LOG_MESSAGE, "%s", fits.c_str());
    EXPECT_EQ(field<std::uint32_t>(kErrorLines), 0u);
    // Bits 32 and 3 are set so that both halves of the mask can be told apart in the error line,
    // as 00000001:00000008.
    log->logMessage(0x0000000100000008ull, "%s", tooLong.c_str());
    // A null format must not crash; it is reported like a failed formatting, with rc=-1.
    log->logMessage(LOG_MESSAGE, nullptr);
    const auto l = lines(ring(*log));
    ASSERT_EQ(l.size(), 4u);
    // 4016 characters from the end are the closing bracket of the interval and the 4015 characters
    // of the message.
    EXPECT_EQ(l[1].substr(l[1].size() - 4016), "]" + fits);
    EXPECT_TRUE(std::regex_match(
        l[2], std::regex(kStamp + R"(\[.{7}(ms|s )\]\*\*\* LOG MESSAGE FORMATTING ERROR \(rc=4016, )"
                                  R"(mask=0x00000001:00000008\) \*\*\*, API: 3\.23\.0022\.0)")))
        << l[2];
    EXPECT_NE(l[3].find("(rc=-1, mask=0x00000000:00000008)"), std::string::npos) << l[3];
    // Neither call passed LOG_ERROR; the formatting failures count as error lines by themselves.
    EXPECT_EQ(field<std::uint32_t>(kErrorLines), 2u);
    EXPECT_EQ(field<std::uint32_t>(kLines), 4u);
}

TEST_F(GlobalLoggerTest, LineSplitAcrossTheRingEndContinuesAtItsStart) {
    auto log = makeLogger();
    // Without the interval field the message follows the stamp directly, as the pattern below
    // expects.
    log->setCurrentOptionMask(0);
    const std::string body(3000, 'w');
    std::int32_t before = 0;
    int n = 0;
    // Lines of a little over 3000 bytes fill the ring in roughly 3,400 calls. When the flag
    // changes, before holds the position where the line that wrapped began.
    while (field<std::uint8_t>(kWrapped) == 0) {
        before = field<std::int32_t>(kWritePos);
        log->logMessage(LOG_MESSAGE, "%05d%s", n++, body.c_str());
    }
    const std::int32_t after = field<std::int32_t>(kWritePos);
    // A position of 0 would mean that the line ended exactly at the ring's end and was not split,
    // leaving nothing to test.
    ASSERT_GT(after, 0);
    ASSERT_LT(before, kRingSize);
    const char* ringText = reinterpret_cast<const char*>(block() + kRing);
    // The line is put together from its first part, up to the ring's end, and the rest at the
    // ring's start.
    const std::string split = std::string(ringText + before, ringText + kRingSize) + std::string(ringText, ringText + after);
    EXPECT_TRUE(std::regex_match(split, std::regex(kStamp + R"(\d{5}w{3000}\n)"))) << split.substr(0, 80);
    // The last 3006 characters are the five digits, 3000 fill characters and the newline. The loop
    // has already advanced n, so the line carries n - 1.
    EXPECT_EQ(split.substr(split.size() - 3006, 5), [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%05d", n - 1);
        return std::string(b);
    }());

    // A read-out now begins at the write position, inside a line, and holds the whole ring.
    const std::string all = ring(*log);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kRingSize));
    EXPECT_EQ(all.substr(0, 100), std::string(ringText + after, 100));
    // The newest line comes last in the read-out although its bytes lie at both ends of the ring.
    EXPECT_EQ(all.substr(all.size() - split.size()), split);
}

TEST_F(GlobalLoggerTest, MappedBitsSetClearAndRefuse) {
    auto log = makeLogger();
    log->setCurrentOptionMask(0);
    // Mapped numbers 0 to 63 stand for log bits and 100 to 163 for option bits, so 100 is option
    // bit 0 and gives the mask value 1.
    log->setMappedLogBit(100);
    EXPECT_EQ(log->getCurrentOptionMask(), 1u);
    EXPECT_TRUE(log->isSetMappedLogBit(100));
    log->setMappedLogBit(163);
    EXPECT_TRUE(log->isSetCurrentOptionMask(OPT_LO1REF_MANUAL_CTRL));
    log->clearMappedLogBit(100);
    EXPECT_EQ(log->getCurrentOptionMask(), OPT_LO1REF_MANUAL_CTRL);
    log->setMappedLogBit(2);
    EXPECT_TRUE(log->isSetCurrentLogMask(LOG_TRACE));
    log->clearMappedLogBit(0);
    EXPECT_FALSE(log->isSetMappedLogBit(0));
    // The refusals below are logged as errors, so the error bit cleared just above has to be on
    // again.
    log->setMappedLogBit(0);

    const std::uint64_t logMask = log->getCurrentLogMask(), optionMask = log->getCurrentOptionMask();
    log->resetLog();
    // 64 and 99 are the ends of the gap between log and option bits; 164 and 200 lie beyond the
    // last option bit.
    log->setMappedLogBit(64);
    log->setMappedLogBit(99);
    log->clearMappedLogBit(164);
    EXPECT_FALSE(log->isSetMappedLogBit(200));
    EXPECT_EQ(log->getCurrentLogMask(), logMask);
    EXPECT_EQ(log->getCurrentOptionMask(), optionMask);
    auto l = lines(ring(*log));
    // The line written by the reset, then one for each of the four refused calls.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_NE(l[1].find("setMappedLogBit(64) invalid parameter, API: "), std::string::npos) << l[1];
    EXPECT_NE(l[2].find("setMappedLogBit(99) invalid parameter"), std::string::npos) << l[2];
    EXPECT_NE(l[3].find("clearMappedLogBit(164) invalid parameter"), std::string::npos) << l[3];
    EXPECT_NE(l[4].find("isSetMappedLogBit(200) invalid parameter"), std::string::npos) << l[4];

    // Without LOG_ERROR the refusals are silent.
    log->setCurrentLogMask(LOG_TRACE);
    const std::uint32_t count = field<std::uint32_t>(kLines);
    log->setMappedLogBit(64);
    EXPECT_FALSE(log->isSetMappedLogBit(99));
    EXPECT_EQ(field<std::uint32_t>(kLines), count);
}

TEST_F(GlobalLoggerTest, DescriptionsOfMappedBits) {
    auto log = makeLogger();
    char buf[64];
    // The fill character shows that a refused call leaves the buffer untouched; 63 bytes are one
    // too few.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_FALSE(log->getMappedLogDescription(0, buf, 63));
    EXPECT_EQ(buf[0], 'X');
    EXPECT_FALSE(log->getMappedLogDescription(0, nullptr, 64));
    const struct {
        std::uint32_t bit;
        const char* name;
    } cases[] = {{0, "LOG_ERROR"}, {163, "OPT_LO1REF_MANUAL_CTRL"}, {224, "LOG_ACQUISITION"}, {49, ""},
                 {126, ""},        {226, ""},  {263, ""},  {300, "3.23.0022.0"}, {5000, "3.23.0022.0"}};
    // Bits without a name answer true with an empty text, and numbers from 300 on answer with the
    // version text instead of being refused.
    for (const auto& c : cases) {
        ASSERT_TRUE(log->getMappedLogDescription(c.bit, buf, sizeof buf)) << c.bit;
        EXPECT_STREQ(buf, c.name) << c.bit;
    }
}

TEST_F(GlobalLoggerTest, MaskTestsAndDefaults) {
    auto log = makeLogger();
    // An empty mask has no bit in common with the mask in force, so the answer is no even though
    // several bits are on.
    EXPECT_FALSE(log->isSetCurrentLogMask(0));
    log->setCurrentLogMask(LOG_ERROR | LOG_STRONGBOX);
    // LOG_INFO_ALL shares no bit with LOG_ERROR or LOG_STRONGBOX but does include LOG_SLEEP, as
    // the next check of it shows.
    EXPECT_FALSE(log->isSetCurrentLogMask(LOG_INFO_ALL));
    EXPECT_TRUE(log->isSetCurrentLogMask(LOG_STRONGBOX));
    log->setCurrentLogMask(LOG_SLEEP);
    EXPECT_TRUE(log->isSetCurrentLogMask(LOG_INFO_ALL));
    log->setCurrentOptionMask(OPT_BYPASS_POST);
    // One common bit is enough: the test asks whether some of the given bits are set, not whether
    // all are.
    EXPECT_TRUE(log->isSetCurrentOptionMask(OPT_BYPASS_POST | OPT_USE_LO_OVERRIDES));
    EXPECT_FALSE(log->isSetCurrentOptionMask(OPT_USE_LO_OVERRIDES));

    // A change written by another process is seen by the lock-free tests.
    setField<std::uint64_t>(kLogMask, LOG_CAL);
    EXPECT_TRUE(log->isSetCurrentLogMask(LOG_CAL));
    EXPECT_FALSE(log->isSetCurrentLogMask(LOG_SLEEP));

    // In spite of its name this call puts the option mask back to its default as well.
    log->setDefaultLogMask();
    EXPECT_EQ(log->getCurrentLogMask(), 0x7219u);
    EXPECT_EQ(log->getCurrentOptionMask(), 1u);
}

TEST_F(GlobalLoggerTest, OpenerOfAnOlderTableRefreshesNamesAndDefaultsButKeepsMasks) {
    auto first = makeLogger();
    // Both masks get values that differ from the defaults, so that a refresh which overwrote them
    // would be noticed at the end.
    first->setCurrentLogMask(0x5);
    first->setCurrentOptionMask(OPT_DEBUG_FILES);
    setField<std::uint64_t>(kDefaultLogMask, 0x1);
    setField<std::uint64_t>(kDefaultOptionMask, 0x0);
    std::memcpy(block() + kNameTable, "CHANGED\0", 8);
    // Slot 50 has no name in the current table, so this text shows whether a refresh also empties
    // unused slots.
    std::memcpy(block() + kNameTable + 40 * 50, "STALE\0", 6);
    std::memcpy(block() + kVersionField, "1.0\0", 4);

    // Version 26: a second opener changes nothing.
    first.reset();
    auto second = makeLogger();
    EXPECT_EQ(text(kNameTable, 40), "CHANGED");
    EXPECT_EQ(field<std::uint64_t>(kDefaultLogMask), 0x1u);
    EXPECT_EQ(text(kVersionField, 40), "1.0");

    // Version 25, found by another process: names, version text and defaults
    // are rewritten, the masks in force stay.
    setField<std::uint32_t>(kTableVersion, 25);
    second.reset();
    const pid_t child = ::fork();
    // The child leaves through _exit, which skips the exit handlers and test reporting it
    // inherited, and hands its verdict over in the exit code.
    if (child == 0) {
        VYX_API::GlobalLogger other;
        ::_exit(other.getCurrentLogMask() == 0x5u ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(field<std::uint32_t>(kTableVersion), 26u);
    EXPECT_EQ(text(kNameTable, 40), "LOG_ERROR");
    EXPECT_EQ(text(kNameTable + 40 * 50, 40), "");
    EXPECT_EQ(text(kVersionField, 40), "3.23.0022.0");
    EXPECT_EQ(field<std::uint64_t>(kDefaultLogMask), 0x7219u);
    EXPECT_EQ(field<std::uint64_t>(kDefaultOptionMask), 1u);
    EXPECT_EQ(field<std::uint64_t>(kLogMask), 0x5u);
    EXPECT_EQ(field<std::uint64_t>(kOptionMask), OPT_DEBUG_FILES);
}

TEST_F(GlobalLoggerTest, BlockLeftHalfMadeIsSetUpAgain) {
    // A creator that ended before setting the block up leaves initialised = 0.
    std::memset(block(), 0, 64);
    // The cleared flag makes the constructor treat the block as new, although the block already
    // exists.
    auto log = makeLogger();
    EXPECT_EQ(field<std::int32_t>(kInitialised), 1);
    EXPECT_EQ(field<std::int32_t>(kRingSizeField), kRingSize);
    EXPECT_EQ(field<std::uint64_t>(kLogMask), 0x7219u);
    // A single line means that the set-up started the ring again and wrote its own first message.
    EXPECT_EQ(lines(ring(*log)).size(), 1u);
}

TEST_F(GlobalLoggerTest, DamagedRingFieldsNeverSendWritesOutsideTheRing) {
    auto log = makeLogger();
    // This position lies far outside the ring but below the damaged size set next, so a check
    // against the stored size alone would accept it.
    setField<std::int32_t>(kWritePos, 0x7FFFFFF0);
    setField<std::int32_t>(kRingSizeField, 0x7FFFFFFF);
    log->logMessage(LOG_MESSAGE, "after damage");
    EXPECT_EQ(field<std::int32_t>(kRingSizeField), kRingSize);
    const auto l = lines(ring(*log));
    // The unusable position is dropped and the ring starts over, so the read-out holds just the
    // new message and no longer the initial line.
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find("after damage"), std::string::npos);
    setField<std::int32_t>(kWritePos, -7);
    log->logMessage(LOG_MESSAGE, "negative");
    // A negative position is treated the same way, and the previous message is gone too.
    EXPECT_EQ(lines(ring(*log)).size(), 1u);
}

TEST_F(GlobalLoggerTest, ThreadsWriteWholeLines) {
    auto log = makeLogger();
    log->resetLog();
    constexpr int kThreads = 4, kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                if (log->isSetCurrentLogMask(LOG_MESSAGE)) log->logMessage(LOG_MESSAGE, "t%d i%d", t, i);
        });
    // The threads must have ended before the ring is read, or the counts below would be taken
    // while lines are still arriving.
    for (auto& th : threads) th.join();
    const auto l = lines(ring(*log));
    // One line from the reset plus 4 times 2000 messages makes 8001.
    ASSERT_EQ(l.size(), 1u + kThreads * kPerThread);
    EXPECT_EQ(field<std::uint32_t>(kLines), 1u + kThreads * kPerThread);
    // The interval is matched loosely, with a minus sign allowed, because the order and spacing of
    // lines from several threads is not fixed.
    const std::regex shape(kStamp + R"(\[[- .\d]+(ms|s )\]t(\d) i(\d+))");
    std::set<std::string> seen;
    for (std::size_t i = 1; i < l.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l[i], m, shape)) << l[i];
        // The insertion fails for a thread and index seen before; with the line count checked
        // above, this shows that no message was lost or stored twice.
        EXPECT_TRUE(seen.insert(m[2].str() + "/" + m[3].str()).second);
    }
}

TEST_F(GlobalLoggerTest, ProcessesShareLinesAndMasks) {
    auto log = makeLogger();
    const pid_t child = ::fork();
    if (child == 0) {
        VYX_API::GlobalLogger other;
        other.logMessage(LOG_MESSAGE, "from the child");
        other.setCurrentLogMask(LOG_TRACE);
        ::_exit(other.getCurrentLogMask() == LOG_TRACE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent made no call to change its mask: the child's setting replaced the whole mask in
    // the shared block, including the error bit.
    EXPECT_TRUE(log->isSetCurrentLogMask(LOG_TRACE));
    EXPECT_FALSE(log->isSetCurrentLogMask(LOG_ERROR));
    // The braces hold the process id of the writer, so the line must carry the child's number and
    // not the parent's.
    EXPECT_NE(ring(*log).find("{" + std::to_string(child) + "}["), std::string::npos);
    EXPECT_NE(ring(*log).find("from the child\n"), std::string::npos);
}

TEST_F(GlobalLoggerTest, UnmappableBlockFailsEveryCallCleanlyAndTellsOnce) {
    ::setenv("VYX_IPC_PREFIX", "no-slash", 1);  // no name can be made: the mapping fails
    // Capturing has to begin before the first logger is made, since the construction already tries
    // to map the block.
    testing::internal::CaptureStderr();
    auto log = makeLogger();
    auto again = makeLogger();
    log->logMessage(LOG_ERROR, "retried, fails again");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "VYX Logging error: Invalid argument\n");  // shown once per process

    // Standard error is no longer captured here; what follows checks the answers of the calls.
    log->logMessage(LOG_ERROR, "goes nowhere");
    log->setCurrentLogMask(~0ull);
    EXPECT_FALSE(log->isSetCurrentLogMask(~0ull));
    EXPECT_EQ(log->getCurrentLogMask(), 0u);
    EXPECT_EQ(log->getCurrentOptionMask(), 0u);
    EXPECT_FALSE(log->isSetMappedLogBit(0));
    char buf[1000] = "x";
    EXPECT_FALSE(log->getMappedLogDescription(0, buf, 64));
    std::uint32_t a = 7, b = 7, c = 7;
    EXPECT_FALSE(log->getLogStats(&a, &b, buf, sizeof buf, &c));
    // A refused statistics call leaves the caller's variables as they were.
    EXPECT_EQ(a, 7u);
    std::memset(buf, 'x', sizeof buf);
    log->dumpLogData(buf, sizeof buf);
    // The dump, in contrast, does write to the buffer: it leaves an empty text, so the caller can
    // print it without a block.
    EXPECT_EQ(buf[0], '\0');
    // The unusable prefix would otherwise stay in the environment for tests that run later in this
    // process.
    vyx::test::PrivateTestPrefix::fresh();
}

}  // namespace

namespace {

// Runs in a child process started with a prefix that makes the log mutex
// impossible to create when the library is loaded.
TEST(GlobalLoggerLoad, DISABLED_ChildWithoutLogMutex) {
    // The variable is set by the parent test, so running the disabled tests by hand skips this one
    // instead of failing it.
    if (!std::getenv("VYX_LOAD_CHILD")) GTEST_SKIP() << "runs only as the child of the test below";
    GlobalLogger& log = GLOGGER();
    log.logMessage(LOG_ERROR, "ERROR: nowhere to go");
    log.setCurrentLogMask(~0ull);
    EXPECT_EQ(log.getCurrentLogMask(), 0u);
    EXPECT_FALSE(log.isSetCurrentLogMask(~0ull));
    EXPECT_FALSE(processLogMaskSet(~0ull)) << "without a block the tests of the log macros answer no";
    EXPECT_FALSE(processOptionMaskSet(~0ull));
    std::uint32_t a = 0, b = 0, c = 0;
    char buf[1000];
    EXPECT_FALSE(log.getLogStats(&a, &b, buf, sizeof buf, &c));
    std::memset(buf, 'x', sizeof buf);
    log.dumpLogData(buf, sizeof buf);
    EXPECT_EQ(buf[0], '\0');
    // Nothing is compared here: the call passes by returning without a block to read.
    log.dumpLogToFile();
}

// The tests of the log macros read the process logger's masks from its block.
TEST(GlobalLoggerProcessMasks, AnswerWhatTheProcessLoggersMasksHold) {
    GlobalLogger& log = GLOGGER();
    // This logger outlives the test, so its masks are saved here and put back after the loop.
    const std::uint64_t savedLog = log.getCurrentLogMask();
    const std::uint64_t savedOptions = log.getCurrentOptionMask();
    struct Case {
        std::uint64_t logMask, optionMask, tested;
        bool logSet, optionSet;
    };
    // Each tested value is put to both functions. The fourth row has a matching option mask and an
    // empty log mask, so reading the wrong one of the two would show.
    const Case cases[] = {
        {0, 0, ~0ull, false, false},
        {LOG_ERROR | LOG_LO_DETAIL, 0, LOG_LO_DETAIL, true, false},
        {LOG_ERROR, 0, LOG_LO_DETAIL | LOG_HW, false, false},
        {0, OPT_USE_LO_OVERRIDES, OPT_USE_LO_OVERRIDES, false, true},
        {~0ull, OPT_BYPASS_POST, OPT_USE_LO_OVERRIDES, true, false},
    };
    for (const Case& c : cases) {
        log.setCurrentLogMask(c.logMask);
        log.setCurrentOptionMask(c.optionMask);
        EXPECT_EQ(processLogMaskSet(c.tested), c.logSet) << std::hex << c.logMask << " " << c.tested;
        EXPECT_EQ(processOptionMaskSet(c.tested), c.optionSet) << std::hex << c.optionMask << " " << c.tested;
    }
    log.setCurrentLogMask(savedLog);
    log.setCurrentOptionMask(savedOptions);
}

TEST(GlobalLoggerLoad, LogMutexFailureAtLoadIsReportedOnceAndLoggingFailsCleanly) {
    // The mutex is created while the library loads, too early for a test in this process to change
    // the prefix, so a new process gets it in its environment.
    const vyx::test::ChildTestRun run = vyx::test::runChildTest(
        "GlobalLoggerLoad.DISABLED_ChildWithoutLogMutex", {{"VYX_IPC_PREFIX", "no-slash"}, {"VYX_LOAD_CHILD", "1"}});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    // The exit code would also be 0 if the child test had been skipped or the filter had matched
    // nothing, so the report must name one passed test.
    EXPECT_NE(run.report.find("[  PASSED  ] 1 test."), std::string::npos) << run.report;
    // The whole error output is compared, so a second report or an extra line from the failing
    // calls breaks the test.
    EXPECT_EQ(run.stderrText,
              "HostUtil: the log mutex QVN_VYX_LOG_MUTEX cannot be created (GlobalMutexAllocException); logging is off\n");
}

}  // namespace
}  // namespace VYX_API::LogBlock
