// Removal below a folder: whole trees go, links are removed as links and what
// they point at stays, a missing path is no error, ".." is refused.
#include "platform/os/SafeFs.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/os/tests/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
