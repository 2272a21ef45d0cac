/*
 * Tests how Windows-style paths are turned into files below the engineering and ProgramData
 * folders, and which paths and folders are refused. Each test that touches the disk points an
 * environment variable at its own folder below a private test prefix, calls the function and then
 * inspects modes, contents or the folder tree directly. The refusal tests look at the disk as well
 * as at the error number, because a call could report an error after it had already created or
 * emptied something.
 */
#include "platform/os/EngineeringDir.h"

#include "platform/os/ProgramData.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// Uses lstat so that a link would show its own mode and not its target's; the mask keeps the
// permission bits with set-id and sticky, so 0700 means exactly that.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets or, with a null value, removes an environment variable for one scope and puts the earlier
// state back at its end, also when an ASSERT leaves the test early. The name is kept as a pointer
// and must outlive the object; setenv copies the value, so a temporary's c_str() will do.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name) {
        // The old text is copied because the pointer from getenv may not survive the setenv below.
        // The flag tells a variable that was set but empty from one that was not set.
        if (const char* old = std::getenv(name)) saved = old, had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            ::setenv(name, saved.c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::string saved;
    bool had = false;
};

// The drive and a leading "temp" folder are dropped without regard to case, while another first
// folder stays, as in "other/x.txt". "temporary" shows that only a whole path component counts as
// "temp". Empty and "." components vanish.
TEST(EngineeringDir, MapsWindowsPathsBelowTheFolder) {
    const struct {
        const char* windows;
        const char* relative;
    } cases[] = {
        {"c:\\temp\\_pelterra\\qz_qvn_vyx_log_DUMP.txt", "_pelterra/qz_qvn_vyx_log_DUMP.txt"},
        {"c:/temp/VYX_API_LOG_2026-01-02_03_04_05.txt", "VYX_API_LOG_2026-01-02_03_04_05.txt"},
        {"C:\\TEMP\\LOOverrides\\lo1.txt", "LOOverrides/lo1.txt"},
        {"c:\\other\\x.txt", "other/x.txt"},
        {"c:\\temp\\.\\a\\\\b.txt", "a/b.txt"},
        {"temporary\\x", "temporary/x"},
    };
    for (const auto& c : cases) {
        std::string rel;
        EXPECT_EQ(vyx::os::mapEngineeringPath(c.windows, rel), 0) << c.windows;
        EXPECT_EQ(rel, c.relative) << c.windows;
    }
    // Refused are paths that climb with ".." and paths that leave no name once the drive is
    // dropped.
    for (const char* bad : {"c:\\temp\\..\\etc\\passwd", "c:\\", "", "..\\x"}) {
        std::string rel;
        EXPECT_EQ(vyx::os::mapEngineeringPath(bad, rel), EINVAL) << bad;
    }
    EXPECT_EQ(vyx::os::engineeringFilePath("c:\\temp\\a\\b.txt"), vyx::os::engineeringRoot() + "/a/b.txt");
}

// The variable is removed first, as a value from the surrounding environment would hide the
// default.
TEST(EngineeringDir, DefaultFolderIsPerUser) {
    ScopedEnv e("VYX_ENGINEERING_DIR", nullptr);
    EXPECT_EQ(vyx::os::engineeringRoot(), "/tmp/vyx-" + std::to_string(::geteuid()));
}

TEST(EngineeringDir, CreatesFolderAndFilesPrivately) {
    const std::string root = vyx::test::PrivateTestPrefix::engineeringDir() + "/create";
    ScopedEnv e("VYX_ENGINEERING_DIR", root.c_str());
    // With an empty umask nothing filters the requested modes, so the 0700 and 0600 below must
    // come from the code under test. The old mask is put back before the first ASSERT, which could
    // otherwise leave the test with it still cleared.
    const mode_t old = ::umask(0);
    int fd = -1;
    const int rc = vyx::os::openEngineeringFile("c:\\temp\\sub\\f.txt", O_WRONLY | O_CREAT | O_TRUNC, true, fd);
    ::umask(old);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(::write(fd, "ok", 2), 2);
    ::close(fd);
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root + "/sub"), 0700u);
    EXPECT_EQ(modeOf(root + "/sub/f.txt"), 0600u);
    // Without folder creation a missing folder is an error.
    EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\missing\\f.txt", O_RDONLY, false, fd), ENOENT);
}

// Links are tried in three places: as the root folder, as the file itself and as a folder on the
// way to it. Each must give ELOOP.
TEST(EngineeringDir, NeverFollowsLinks) {
    const std::string base = vyx::test::PrivateTestPrefix::engineeringDir() + "/links";
    fs::create_directories(base + "/real");
    const std::string target = base + "/real/target.txt";
    std::ofstream(target) << "secret";
    int fd = -1;

    // The folder itself is a link.
    fs::create_directory_symlink(base + "/real", base + "/rootlink");
    {
        ScopedEnv e("VYX_ENGINEERING_DIR", (base + "/rootlink").c_str());
        EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\x.txt", O_WRONLY | O_CREAT, true, fd), ELOOP);
    }
    // A file or a folder inside it is a link.
    const std::string root = base + "/root";
    ScopedEnv e("VYX_ENGINEERING_DIR", root.c_str());
    // This open also creates the root folder, which has to exist before the links can be placed in
    // it.
    ASSERT_EQ(vyx::os::openEngineeringFile("c:\\temp\\first.txt", O_WRONLY | O_CREAT, true, fd), 0);
    ::close(fd);
    fs::create_symlink(target, root + "/file.txt");
    fs::create_directory_symlink(base + "/real", root + "/dir");
    // O_TRUNC makes a followed link visible: the target would be emptied and the content check at
    // the end would fail.
    EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\file.txt", O_WRONLY | O_TRUNC, false, fd), ELOOP);
    EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\dir\\target.txt", O_WRONLY | O_TRUNC, false, fd), ELOOP);
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "secret");
}

// The folder belongs to the right user, so its mode of 0777 is the only reason left for the
// refusal. chmod is used because the umask would limit the mode at creation.
TEST(EngineeringDir, RefusesAFolderOpenToOthers) {
    const std::string root = vyx::test::PrivateTestPrefix::engineeringDir() + "/open";
    fs::create_directories(root);
    ::chmod(root.c_str(), 0777);
    ScopedEnv e("VYX_ENGINEERING_DIR", root.c_str());
    int fd = -1;
    EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\x.txt", O_WRONLY | O_CREAT, true, fd), EACCES);
}

// The mode is a correct 0700 here, which leaves the foreign owner as the only reason for EACCES.
// Root could write to the folder anyway, so the refusal has to come from a check in the code and
// not from the system's permissions.
TEST(EngineeringDir, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    const std::string root = vyx::test::PrivateTestPrefix::engineeringDir() + "/foreign";
    fs::create_directories(root);
    ::chmod(root.c_str(), 0700);
    ASSERT_EQ(::chown(root.c_str(), 12345, 12345), 0);
    ScopedEnv e("VYX_ENGINEERING_DIR", root.c_str());
    int fd = -1;
    EXPECT_EQ(vyx::os::openEngineeringFile("c:\\temp\\x.txt", O_WRONLY | O_CREAT, true, fd), EACCES);
    // The refusal must come before the file is created, not after.
    EXPECT_FALSE(fs::exists(root + "/x.txt"));
}

// Paths whose text passes for a name below the folder but which the system
// calls would read as a shorter one (a NUL ends the name there): "..", "a".
const std::string kNulWindowsPaths[] = {
    "c:\\temp\\..\0\\x.txt"s, "..\0/..\0/outside/kept.txt"s, "sub\\a\0b.txt"s, "\0"s,
};

// A root folder with a file beside it, for the refusals below.
struct NulBench {
    // The file in "outside" is what a path climbing out of the root would reach, and "root/sub/a"
    // is what "sub\a", cut at its NUL, would name.
    explicit NulBench(const char* name) : base(vyx::test::PrivateTestPrefix::engineeringDir() + "/" + name) {
        fs::create_directories(base + "/root/sub");
        fs::create_directories(base + "/outside");
        std::ofstream(base + "/outside/kept.txt") << "kept";
        std::ofstream(base + "/root/sub/a") << "a";
        // Owner-only mode, since a root open to others is refused with EACCES and would hide the
        // EINVAL that the tests look for.
        fs::permissions(base + "/root", fs::perms::owner_all);
    }
    ~NulBench() { fs::remove_all(base); }
    // Everything below base, as relative paths.
    std::vector<std::string> Tree() const {
        std::vector<std::string> paths;
        for (const auto& e : fs::recursive_directory_iterator(base)) paths.push_back(fs::relative(e.path(), base));
        // Directory iteration has no fixed order, so the list is sorted to compare with
        // kNulBenchTree, which must be kept in the same string order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::string base;
};

const std::vector<std::string> kNulBenchTree = {"outside", "outside/kept.txt", "root", "root/sub", "root/sub/a"};

// Goes through the mapping, the path text and the opening in turn, since each must refuse such a
// path itself.
TEST(EngineeringDir, APathWithANulNamesNothing) {
    NulBench bench("nul-engineering");
    ScopedEnv e("VYX_ENGINEERING_DIR", (bench.base + "/root").c_str());
    for (const std::string& path : kNulWindowsPaths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        // A marker value shows that a refused path leaves the output string alone.
        std::string rel = "unchanged";
        EXPECT_EQ(vyx::os::mapEngineeringPath(path, rel), EINVAL);
        EXPECT_EQ(rel, "unchanged");
        EXPECT_EQ(vyx::os::engineeringFilePath(path), "");
        int fd = -1;
        EXPECT_EQ(vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC, true, fd), EINVAL);
        // The descriptor keeps its starting value, so a caller cannot mistake a refused open for
        // an open file.
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(vyx::os::openEngineeringFile(path, O_RDONLY, false, fd), EINVAL);
        // Compared after every path, so a file created or lost is reported with the path that
        // caused it.
        EXPECT_EQ(bench.Tree(), kNulBenchTree);
    }
}

// The same paths against the ProgramData functions, where creating a folder and removing a file
// could also change the tree.
TEST(ProgramData, APathWithANulNamesNothing) {
    NulBench bench("nul-programdata");
    ScopedEnv e("VYX_PROGRAMDATA", (bench.base + "/root").c_str());
    for (const std::string& path : kNulWindowsPaths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        int fd = -1;
        EXPECT_EQ(vyx::os::openProgramDataFile(path, O_WRONLY | O_CREAT | O_TRUNC, true, fd), EINVAL);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(vyx::os::makeProgramDataFolder(path), EINVAL);
        EXPECT_EQ(vyx::os::removeProgramDataFile(path), EINVAL);
        EXPECT_EQ(bench.Tree(), kNulBenchTree);
    }
}

// The variables are removed one by one, so each expectation shows the next in rank:
// VYX_PROGRAMDATA, then XDG_DATA_HOME, then HOME with "/.local/share" added. The guards saved the
// earlier values when constructed, so the unsetenv calls in between do not disturb the restoring.
TEST(ProgramData, RootFollowsTheVariablesInOrder) {
    ScopedEnv a("VYX_PROGRAMDATA", "/pd");
    ScopedEnv b("XDG_DATA_HOME", "/xdg");
    ScopedEnv c("HOME", "/home/someone");
    EXPECT_EQ(vyx::os::programDataRoot(), "/pd");
    ::unsetenv("VYX_PROGRAMDATA");
    EXPECT_EQ(vyx::os::programDataRoot(), "/xdg");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(vyx::os::programDataRoot(), "/home/someone/.local/share");
}

TEST(ProgramData, FoldersAndFilesArePrivate) {
    const std::string root = vyx::test::PrivateTestPrefix::engineeringDir() + "/programdata";
    ScopedEnv e("VYX_PROGRAMDATA", root.c_str());
    const mode_t old = ::umask(0);
    const int made = vyx::os::makeProgramDataFolder("Quvenne\\VYX\\USB\\CalibrationCache");
    int fd = -1;
    // Folder creation is off here, so the open works only if makeProgramDataFolder has made the
    // whole chain. The folder was named with backslashes and the file with slashes; both must lead
    // to the same place.
    const int opened = vyx::os::openProgramDataFile("Quvenne/VYX/USB/CalibrationCache/MRU.bin",
                                                    O_WRONLY | O_CREAT, false, fd);
    ::umask(old);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(opened, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(root + "/Quvenne/VYX/USB/CalibrationCache"), 0700u);
    EXPECT_EQ(modeOf(root + "/Quvenne/VYX/USB/CalibrationCache/MRU.bin"), 0600u);
    // One step down and two up would end beside the root.
    EXPECT_EQ(vyx::os::makeProgramDataFolder("a/../../b"), EINVAL);
}

}  // namespace
