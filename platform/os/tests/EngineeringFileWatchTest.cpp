/*
 * Takes a file watch through the life of one real file, then a line splitter through texts in
 * memory. The fixture maps a Windows path to a local file, removes it around each test, and lets
 * the test write it and pin its time. Steps cannot be reordered freely, because what Refresh
 * answers depends on what the one before it saw.
 */
#include "platform/os/EngineeringFileWatch.h"

#include "platform/os/EngineeringDir.h"
#include "platform/os/TextLines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vyx::os::EngineeringFileWatch;
using State = EngineeringFileWatch::State;

constexpr const char* kPath = "c:\\temp\\_pelterra\\watch_test.txt";

class EngineeringFileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = vyx::os::engineeringFilePath(kPath);
        // The tests write the file directly, so its folder must exist, and a leftover file would
        // spoil the first expected Missing.
        std::filesystem::create_directories(std::filesystem::path(m_file).parent_path());
        std::filesystem::remove(m_file);
    }
    void TearDown() override { std::filesystem::remove(m_file); }

    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // SetTime runs; a later flush would move the time again.
    void Write(const std::string& text) { std::ofstream(m_file, std::ios::binary | std::ios::trunc) << text; }
    // Pins the modification time, so that the tests do not depend on the clock's resolution.
    void SetTime(long seconds) {
        // The first entry is the access time, the second the modification time.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_file.c_str(), times, 0), 0);
    }

    std::string m_file;
};

TEST_F(EngineeringFileWatchTest, AnswersChangedOnlyWhenTimeOrContentChanged) {
    EngineeringFileWatch watch(kPath);
    EXPECT_EQ(watch.Refresh(), State::Missing);
    EXPECT_EQ(watch.LastError(), ENOENT);

    Write("a 1\n");
    SetTime(1000);
    EXPECT_EQ(watch.Refresh(), State::Changed);
    EXPECT_EQ(watch.Content(), "a 1\n");
    EXPECT_EQ(watch.ModificationTimeNs(), 1000LL * 1000000000);
    EXPECT_EQ(watch.Refresh(), State::Unchanged);

    SetTime(1001);  // touched: same content, new time
    EXPECT_EQ(watch.Refresh(), State::Changed);
    EXPECT_EQ(watch.Refresh(), State::Unchanged);

    // Both texts are four bytes long and the time goes back to 1001, so neither size nor
    // modification time gives the edit away.
    Write("a 2\n");  // edited within the same time stamp
    SetTime(1001);
    EXPECT_EQ(watch.Refresh(), State::Changed);
    EXPECT_EQ(watch.Content(), "a 2\n");

    std::filesystem::remove(m_file);
    EXPECT_EQ(watch.Refresh(), State::Missing);
    EXPECT_TRUE(watch.Content().empty());
    EXPECT_EQ(watch.ModificationTimeNs(), 0);

    Write("a 2\n");  // back with the content it had: a new file all the same
    SetTime(1001);
    EXPECT_EQ(watch.Refresh(), State::Changed);

    // The file stays as it is here, so Changed can only come from the watch dropping what it
    // remembered.
    watch.Forget();
    EXPECT_EQ(watch.Refresh(), State::Changed);
}

TEST_F(EngineeringFileWatchTest, UnreadableFileKeepsTheLastCopy) {
    // The limit is 8 bytes: "short\n" has 6 and fits, the later text has 18 and gives EFBIG.
    EngineeringFileWatch watch(kPath, 8);
    Write("short\n");
    ASSERT_EQ(watch.Refresh(), State::Changed);

    Write("longer than eight\n");
    EXPECT_EQ(watch.Refresh(), State::Unreadable);
    EXPECT_EQ(watch.LastError(), EFBIG);
    EXPECT_EQ(watch.Content(), "short\n");

    std::filesystem::remove(m_file);
    // Nobody opens the other end for writing, so an ordinary blocking open for reading would hang
    // the test.
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);  // not a regular file: refused, not waited on
    EXPECT_EQ(watch.Refresh(), State::Unreadable);
    EXPECT_EQ(watch.Content(), "short\n");

    std::filesystem::remove(m_file);
    std::filesystem::create_symlink("/etc/hostname", m_file);
    EXPECT_EQ(watch.Refresh(), State::Unreadable) << "links are not followed";
    EXPECT_EQ(watch.Content(), "short\n");
}

TEST(TextLines, SplitsLinesAndCutsLongOnes) {
    const std::string text = "one\r\n\n#c\nabcdefgh\nlast";
    vyx::os::TextLines lines(text);
    struct Expect {
        const char* line;
        bool cut;
    };
    // With a limit of 5, "abcdefgh" comes back as "abcde" with cut set, and its rest "fgh" is
    // dropped, not returned as another line. "\r\n" is stripped whole, and "last" needs no line
    // break.
    const Expect expected[] = {{"one", false}, {"", false}, {"#c", false}, {"abcde", true}, {"last", false}};
    std::string line;
    bool cut = false;
    for (const Expect& e : expected) {
        ASSERT_TRUE(lines.Next(line, 5, &cut));
        EXPECT_EQ(line, e.line);
        EXPECT_EQ(cut, e.cut) << e.line;
    }
    EXPECT_EQ(lines.LineNumber(), 5);
    EXPECT_FALSE(lines.Next(line, 5));

    vyx::os::TextLines trailing("x\n");
    ASSERT_TRUE(trailing.Next(line, 10));
    EXPECT_FALSE(trailing.Next(line, 10)) << "a final line break starts no empty line";
}

}  // namespace
