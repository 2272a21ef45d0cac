#include "platform/os/NamedMutex.h"

#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/tests/ChildProcess.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using vyx::test::privateName;
using vyx::test::waitChild;

TEST(NamedMutex, RecursiveForItsOwnerAndUnlockByOthersRefused) {
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(privateName("MTX_REC")), 0);
    bool abandoned = true;
    ASSERT_EQ(m.lock(abandoned), 0);
    EXPECT_FALSE(abandoned);
    ASSERT_EQ(m.lock(abandoned), 0);
    int otherRc = 0;
    std::thread([&] { otherRc = m.unlock(); }).join();
    EXPECT_EQ(otherRc, EPERM);
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.unlock(), EPERM);
}

TEST(NamedMutex, TwoObjectsOfOneNameExcludeEachOtherAcrossThreads) {
    const std::string name = privateName("MTX_THREADS");
    vyx::os::NamedMutex a, b;
    ASSERT_EQ(a.open(name), 0);
    ASSERT_EQ(b.open(name), 0);
    std::atomic<int> inside{0}, overlaps{0};
    auto work = [&](vyx::os::NamedMutex& m) {
        for (int i = 0; i < 20000; ++i) {
            bool abandoned = false;
            ASSERT_EQ(m.lock(abandoned), 0);
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            inside.fetch_sub(1);
            ASSERT_EQ(m.unlock(), 0);
        }
    };
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(NamedMutex, HolderThatEndsIsTakenOverAndReported) {
    const std::string name = privateName("MTX_DEAD");
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(name), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        vyx::os::NamedMutex c;
        bool abandoned = false;
        if (c.open(name) != 0 || c.lock(abandoned) != 0) ::_exit(1);
        ::_exit(0);  // ends holding it
    }
    ASSERT_EQ(waitChild(child), 0);
    bool abandoned = false;
    ASSERT_EQ(m.lock(abandoned), 0);
    EXPECT_TRUE(abandoned);
    ASSERT_EQ(m.unlock(), 0);
    // Consistent again: the next lock is an ordinary one.
    ASSERT_EQ(m.lock(abandoned), 0);
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(m.unlock(), 0);
}

TEST(NamedMutex, WaiterGetsTheMutexWhenItsHolderIsKilled) {
    const std::string name = privateName("MTX_KILL");
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(name), 0);
    const pid_t child = vyx::test::forkAndHold([&name] {
        static vyx::os::NamedMutex c;
        bool abandoned = false;
        return c.open(name) == 0 && c.lock(abandoned) == 0;
    });
    ASSERT_GT(child, 0);
    std::atomic<bool> got{false};
    bool abandoned = false;
    int rc = -1;
    std::thread waiter([&] {
        rc = m.lock(abandoned);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());  // still held by the child
    ::kill(child, SIGKILL);
    waiter.join();
    EXPECT_EQ(waitChild(child), 128 + SIGKILL);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(abandoned);
    std::thread([&] { EXPECT_EQ(m.unlock(), EPERM); }).join();  // owned by the waiter thread, which has ended
}

TEST(NamedMutex, ObjectThatIsNotAMutexIsRefused) {
    const std::string name = privateName("MTX_OTHER");
    vyx::os::SharedMemory shm;
    ASSERT_EQ(shm.createOrOpen(name, 4096), 0);
    std::memset(shm.data(), 0x5A, 4096);
    vyx::os::NamedMutex m;
    EXPECT_EQ(m.open(name), EINVAL);
    EXPECT_FALSE(m.isOpen());
}

TEST(NamedMutex, InitialiserThatDiedHalfWayIsReplaced) {
    // State "being initialised" by a process that no longer exists.
    const std::string name = privateName("MTX_HALF");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(waitChild(gone), 0);
    {
        vyx::os::SharedMemory shm;
        ASSERT_EQ(shm.createOrOpen(name, 4096), 0);
        unsigned char* p = static_cast<unsigned char*>(shm.data());
        const std::uint32_t state = 1;
        const std::int32_t pid = gone;
        std::memcpy(p + 8, &state, 4);
        std::memcpy(p + 12, &pid, 4);
    }
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(name), 0);
    bool abandoned = true;
    ASSERT_EQ(m.lock(abandoned), 0);
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(m.unlock(), 0);
}

}  // namespace
