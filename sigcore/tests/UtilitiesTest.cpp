// Path and time helpers: the relative-to-absolute table under Linux rules
// (the program's own file comes from /proc/self/exe), the buffer bounds
// and the calendar text of the local time.
#include "sigcore/utils/Utilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

using DSPL::Utilities;

namespace {

// The folder that is "depth" folders above the program's own folder.
std::string FolderAbove(int depth) {
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    for (int i = 0; i < depth; ++i) folder = folder.parent_path();
    return folder.string();
}

std::string Joined(const std::string& folder, const std::string& rest) {
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

std::string Absolute(const char* path) {
    char* p = Utilities::GetAbsolutePath(path);
    EXPECT_NE(p, nullptr);
    const std::string s = p ? p : "";
    std::free(p);
    return s;
}

TEST(Utilities, AbsolutePathTable) {
    const struct {
        const char* path;
        int climb;         // folders above the folder above the program's; -1: absolute
        const char* rest;  // what follows that folder
    } table[] = {
        {"data/x.bin", 0, "data/x.bin"},
        {"data\\x.bin", 0, "data/x.bin"},
        {"..\\data/x.bin", 1, "data/x.bin"},
        {"../data/x.bin", 1, "data/x.bin"},
        {"../..\\y", 2, "y"},
        {"./a/../b", 0, "./a/../b"},  // only leading climbs are taken
        {"C:/x", 0, "C:/x"},          // a drive letter means nothing here
        {"x", 0, "x"},
        {"", 0, ""},
        {"/abs/x.bin", -1, "/abs/x.bin"},
        {"\\abs\\x.bin", -1, "/abs/x.bin"},
        {"/", -1, "/"},
    };
    for (const auto& row : table) {
        const std::string want = row.climb < 0 ? row.rest : Joined(FolderAbove(row.climb), row.rest);
        EXPECT_EQ(Absolute(row.path), want) << row.path;
        char out[Utilities::PATH_BUFFER_CHARS];
        EXPECT_EQ(Utilities::GetAbsolutePathExt(row.path, out), out);
        EXPECT_EQ(std::string(out), want) << row.path;
    }
}

TEST(Utilities, ClimbingStopsAtTheRoot) {
    std::string path;
    for (int i = 0; i < 64; ++i) path += "../";
    path += "top.txt";
    EXPECT_EQ(Absolute(path.c_str()), "/top.txt");
}

TEST(Utilities, PathBuffersAreBounded) {
    // Fits exactly: 259 characters and the NUL.
    const std::string fits = "/" + std::string(258, 'a');
    char out[Utilities::PATH_BUFFER_CHARS];
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(std::string(Utilities::GetAbsolutePathExt(fits.c_str(), out)), fits);
    // One more: the caller's buffer gets an empty text, never a cut path;
    // the heap form has no limit.
    const std::string tooLong = fits + "b";
    EXPECT_STREQ(Utilities::GetAbsolutePathExt(tooLong.c_str(), out), "");
    EXPECT_EQ(Absolute(tooLong.c_str()), tooLong);

    EXPECT_EQ(Utilities::GetAbsolutePath(nullptr), nullptr);
    EXPECT_STREQ(Utilities::GetAbsolutePathExt(nullptr, out), "");
}

TEST(Utilities, NullBufferMeansTheLibraryBuffer) {
    char* first = Utilities::GetAbsolutePathExt("/one", nullptr);
    EXPECT_STREQ(first, "/one");
    char* second = Utilities::GetAbsolutePathExt("/two", nullptr);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "/two");
    char* t1 = Utilities::TimeStamp(static_cast<char*>(nullptr));
    EXPECT_EQ(Utilities::TimeStamp(static_cast<char*>(nullptr)), t1);
    EXPECT_EQ(std::strlen(t1), 24u);
}

// The text must be the C library's calendar form of the local time at
// some moment of the call.
TEST(Utilities, TimeStampIsTheCalendarFormOfTheLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        char out[Utilities::TIME_BUFFER_CHARS];
        EXPECT_EQ(Utilities::TimeStamp(out), out);
        const std::time_t after = std::time(nullptr);
        if (before != after) continue;  // a second boundary in between: again
        std::tm local{};
        ASSERT_NE(localtime_r(&before, &local), nullptr);
        char want[64];
        ASSERT_NE(asctime_r(&local, want), nullptr);
        want[24] = '\0';  // without its line end
        EXPECT_STREQ(out, want);
        EXPECT_EQ(std::strlen(out), 24u);
        return;
    }
    FAIL() << "no call inside one second";
}

// A given second: the C library's calendar form of its local time, single-digit
// days of the month padded with a space as the library pads them.
TEST(Utilities, TimeStampAtIsTheCalendarFormOfTheGivenSecond) {
    for (const std::int64_t seconds : {std::int64_t{0}, std::int64_t{1717600000}, std::int64_t{1735689599},
                                       std::int64_t{4102444800}}) {
        SCOPED_TRACE(seconds);
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        char want[64];
        ASSERT_NE(asctime_r(&local, want), nullptr);
        want[24] = '\0';
        char out[Utilities::TIME_BUFFER_CHARS];
        EXPECT_EQ(Utilities::TimeStampAt(seconds, out), out);
        EXPECT_STREQ(out, want);
    }
}

TEST(Utilities, TimeStampToAFileAddsALineEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Utilities::TimeStamp(file);
    std::rewind(file);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_EQ(std::strlen(line), 25u);
    EXPECT_EQ(line[24], '\n');
    Utilities::TimeStamp(static_cast<std::FILE*>(nullptr));  // nothing to write to: no effect, no crash
}

TEST(Utilities, DebugOutputWritesNothing) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Utilities::PrintToOutputDebugWindow("%s %d", "text", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
