/*
 * Exercises named shared memory against real POSIX objects. The first createOrOpen for a name
 * makes the object and later ones, in this process or a forked one, map the same bytes; created()
 * tells the two apart. The object outlives its handles until unlink removes the name. Other tests
 * cover the mode and owner of the object, an existing one that is too small, and refused
 * arguments.
 */
#include "platform/os/SharedMemory.h"

#include "platform/os/IpcName.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vyx::test::privateName;

TEST(SharedMemory, CreatorAndOpenerShareTheBytes) {
    const std::string name = privateName("Local\\SHM_SHARE");
    vyx::os::SharedMemory a, b;
    ASSERT_EQ(a.createOrOpen(name, 8192), 0);
    EXPECT_TRUE(a.created());
    ASSERT_EQ(b.createOrOpen(name, 8192), 0);
    EXPECT_FALSE(b.created());
    std::memcpy(a.data(), "hello", 6);
    EXPECT_STREQ(static_cast<const char*>(b.data()), "hello");

    // A second process sees them too.
    const pid_t child = ::fork();
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent. _exit skips the test runner's own exit handlers.
    if (child == 0) {
        vyx::os::SharedMemory c;
        const bool ok = c.createOrOpen(name, 8192) == 0 && !c.created() &&
                        std::strcmp(static_cast<const char*>(c.data()), "hello") == 0;
        // Six bytes: five letters and the terminating NUL.
        if (ok) std::memcpy(c.data(), "world", 6);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_STREQ(static_cast<const char*>(a.data()), "world");
}

TEST(SharedMemory, NewObjectIsOwnerOnlyEvenWithAPermissiveUmask) {
    const std::string name = privateName("Local\\SHM_MODE");
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    const mode_t old = ::umask(0);
    vyx::os::SharedMemory a;
    const int rc = a.createOrOpen(name, 4096);
    ::umask(old);
    ASSERT_EQ(rc, 0);
    struct stat st {};
    // Linux shows these objects as files in /dev/shm; the name brings its own slash.
    ASSERT_EQ(::stat(("/dev/shm" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST(SharedMemory, SmallerExistingObjectIsExtendedBeforeMapping) {
    // An opener racing the creator may find the object still empty; touching
    // the mapping must not fault.
    const std::string name = privateName("Local\\SHM_SMALL");
    // A new object has size zero, and touching a mapped page beyond the end of its object raises
    // SIGBUS.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    vyx::os::SharedMemory a;
    ASSERT_EQ(a.createOrOpen(name, 65536), 0);
    EXPECT_FALSE(a.created());
    // Index 65535 is the last byte asked for, so the object must have grown to its full size.
    static_cast<char*>(a.data())[65535] = 1;
    EXPECT_EQ(static_cast<char*>(a.data())[65535], 1);
}

TEST(SharedMemory, CloseKeepsTheObjectAndUnlinkRemovesIt) {
    const std::string name = privateName("Local\\SHM_KEEP");
    {
        // The inner scope destroys this handle before the next one opens the name.
        vyx::os::SharedMemory a;
        ASSERT_EQ(a.createOrOpen(name, 4096), 0);
        static_cast<char*>(a.data())[0] = 42;
    }
    vyx::os::SharedMemory b;
    ASSERT_EQ(b.createOrOpen(name, 4096), 0);
    EXPECT_FALSE(b.created());
    EXPECT_EQ(static_cast<char*>(b.data())[0], 42);
    b.close();
    EXPECT_EQ(vyx::os::SharedMemory::unlink(name), 0);
    // With the name gone, the same call makes a new object.
    ASSERT_EQ(b.createOrOpen(name, 4096), 0);
    EXPECT_TRUE(b.created());
}

TEST(SharedMemory, RefusesBadArguments) {
    vyx::os::SharedMemory a;
    EXPECT_NE(a.createOrOpen("no-slash", 4096), 0);
    // A mapping of zero bytes is not possible.
    EXPECT_NE(a.createOrOpen("/x", 0), 0);
    EXPECT_FALSE(a.isOpen());
}

}  // namespace

namespace {

TEST(SharedMemory, ObjectOwnedByAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another user";
    const std::string name = vyx::test::PrivateTestPrefix::freshName("Local\\SHM_FOREIGN");
    // Permission bits do not stop root and the size already fits, which leaves the foreign owner
    // as the reason for the refusal.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, 12345, 12345), 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ::close(fd);
    vyx::os::SharedMemory a;
    EXPECT_EQ(a.createOrOpen(name, 4096), EACCES);
    EXPECT_FALSE(a.isOpen());
}

}  // namespace
