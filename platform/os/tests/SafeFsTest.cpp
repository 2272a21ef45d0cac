// Removal below a folder: whole trees go, links are removed as links and what
// they point at stays, a missing path is no error, ".." is refused; and no
// helper below a folder takes a component with a NUL in it, which the system
// calls would read as a shorter name (".." among them).
#include "platform/os/SafeFs.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <gtest/gtest.h>
#include <set>

#include "platform/os/tests/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct RemovalBench {
    RemovalBench() {
        fs::create_directories(base.Path() / "root/a/b");
        fs::create_directories(base.Path() / "outside/kept");
        base.Write("root/a/b/file", "x");
        base.Write("root/a/top", "y");
        base.Write("outside/kept/precious", "z");
        fs::create_directory_symlink(base.Path() / "outside", base.Path() / "root/a/link");
        fd = ::open((base.Path() / "root").c_str(), O_RDONLY | O_DIRECTORY);
    }
    ~RemovalBench() { ::close(fd); }
    vyx::test::ScratchFolder base;
    int fd = -1;
};

TEST(SafeFs, RemoveBelowTakesTheTreeButNotWhatLinksPointAt) {
    RemovalBench bench;
    std::size_t removed = 0;
    EXPECT_EQ(vyx::os::removeBelow(bench.fd, "a", removed), 0);
    EXPECT_EQ(removed, 5u) << "a, a/b, a/b/file, a/top and the link itself";
    EXPECT_FALSE(fs::exists(bench.base.Path() / "root/a"));
    EXPECT_TRUE(fs::exists(bench.base.Path() / "outside/kept/precious"));

    removed = 0;
    EXPECT_EQ(vyx::os::removeBelow(bench.fd, "a", removed), 0) << "gone already";
    EXPECT_EQ(removed, 0u);
    EXPECT_NE(vyx::os::removeBelow(bench.fd, "../outside", removed), 0);
    EXPECT_TRUE(fs::exists(bench.base.Path() / "outside/kept/precious"));
}

TEST(SafeFs, RemoveBelowDoesNotWalkThroughALink) {
    RemovalBench bench;
    std::size_t removed = 0;
    EXPECT_NE(vyx::os::removeBelow(bench.fd, "a/link/kept", removed), 0);
    EXPECT_EQ(removed, 0u);
    EXPECT_TRUE(fs::exists(bench.base.Path() / "outside/kept/precious"));
}

TEST(SafeFs, RemoveBelowWithAnEmptyPathEmptiesTheFolder) {
    RemovalBench bench;
    std::size_t removed = 0;
    EXPECT_EQ(vyx::os::removeBelow(bench.fd, "", removed), 0);
    EXPECT_EQ(removed, 5u);
    EXPECT_TRUE(fs::is_empty(bench.base.Path() / "root"));
    EXPECT_TRUE(fs::exists(bench.base.Path() / "outside/kept/precious"));
}

// Relative paths whose text passes for a name below the folder but which the
// system calls would read as a shorter one, ".." or "a", since a NUL ends
// the name there.
const std::string kNulRelativePaths[] = {
    "..\0"s, "..\0/outside/kept/precious"s, "a/..\0/..\0/outside"s, "a\\..\0"s, "a\0b"s, "\0"s,
};

// The names in one folder.
std::set<std::string> NamesInFolder(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(SafeFs, ComponentsWithANulAreRefusedByEveryHelper) {
    for (const std::string& path : kNulRelativePaths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        RemovalBench bench;
        std::string norm;
        EXPECT_EQ(vyx::os::normaliseRelativePath(path, norm), EINVAL);
        int fd = -1;
        EXPECT_EQ(vyx::os::openBelow(bench.fd, path, O_RDONLY, false, fd), EINVAL);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(vyx::os::openBelow(bench.fd, path, O_WRONLY | O_CREAT, true, fd), EINVAL);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(vyx::os::makeFoldersBelow(bench.fd, path), EINVAL);
        std::size_t removed = 0;
        EXPECT_EQ(vyx::os::removeBelow(bench.fd, path, removed), EINVAL);
        EXPECT_EQ(removed, 0u);

        EXPECT_TRUE(fs::exists(bench.base.Path() / "outside/kept/precious"));
        EXPECT_TRUE(fs::exists(bench.base.Path() / "root/a/b/file"));
        EXPECT_EQ(NamesInFolder(bench.base.Path()), (std::set<std::string>{"outside", "root"}))
            << "nothing above the folder";
        EXPECT_EQ(NamesInFolder(bench.base.Path() / "root"), std::set<std::string>{"a"});
        EXPECT_EQ(NamesInFolder(bench.base.Path() / "root/a"), (std::set<std::string>{"b", "link", "top"}));
    }
    std::string norm;
    EXPECT_EQ(vyx::os::normaliseRelativePath("a\\b\x01 c/\xC3\xBC", norm), 0) << "other bytes are names";
    EXPECT_EQ(norm, "a/b\x01 c/\xC3\xBC");
    int root = -1;
    EXPECT_EQ(vyx::os::openOwnedFolder("/tmp\0/x"s, root), EINVAL);
    EXPECT_EQ(root, -1);
}

}  // namespace
