#include "platform/os/NamedMutex.h"

#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/tests/ChildProcess.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// An object of the earlier layout (a pthread mutex, whose size and fields
// differ between 32-bit and 64-bit builds) is refused, not misread, and left
// as it was; its 64-bit and 32-bit sizes alike.
TEST(NamedMutex, ObjectOfTheEarlierLayoutIsRefused) {
    for (const std::size_t size : {std::size_t{64}, std::size_t{48}}) {
        const std::string name = privateName("MTX_EARLIER");
        vyx::os::SharedMemory shm;
        ASSERT_EQ(shm.createOrOpen(name, size), 0);
        unsigned char* p = static_cast<unsigned char*>(shm.data());
        const std::uint64_t magic = 0x3258544D5859564Eull;  // "NVYXMTX2"
        const std::uint32_t ready = 2;
        std::memcpy(p, &magic, 8);
        std::memcpy(p + 8, &ready, 4);
        std::memset(p + 12, 0x11, size - 12);
        std::vector<unsigned char> before(p, p + size);
        vyx::os::NamedMutex m;
        EXPECT_EQ(m.open(name), EINVAL) << size;
        EXPECT_FALSE(m.isOpen());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), p)) << size;
    }
}

// Windows hands a mutex over when its owning thread ends, not only its process.
TEST(NamedMutex, ThreadThatEndsHoldingItHandsItOver) {
    const std::string name = privateName("MTX_THREAD_END");
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(name), 0);
    std::thread([&] {
        bool abandoned = false;
        ASSERT_EQ(m.lock(abandoned), 0);
        ASSERT_EQ(m.lock(abandoned), 0);
    }).join();
    bool abandoned = false;
    ASSERT_EQ(m.lock(abandoned), 0);
    EXPECT_TRUE(abandoned);
    ASSERT_EQ(m.unlock(), 0);  // the dead owner's nesting went with it: one unlock frees it
    std::thread([&] {
        bool again = true;
        EXPECT_EQ(m.lock(again), 0);
        EXPECT_FALSE(again);
        EXPECT_EQ(m.unlock(), 0);
    }).join();
}

// More waiters than one: each release wakes the next, none sleeps on, and
// what one owner wrote the next one sees.  (One object: the thread
// sanitizer follows the hand-over through one mapping of the word only.)
TEST(NamedMutex, EveryWaiterOfManyGetsItsTurn) {
    vyx::os::NamedMutex m;
    ASSERT_EQ(m.open(privateName("MTX_MANY")), 0);
    constexpr int kThreads = 4, kRounds = 5000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                bool abandoned = false;
                ASSERT_EQ(m.lock(abandoned), 0);
                const long seen = counter;
                if (i % 8 == 0) std::this_thread::yield();
                counter = seen + 1;
                ASSERT_EQ(m.unlock(), 0);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// The mutex joins the thread's robust list beside the C library's robust
// mutexes, taken and given back in any order: a thread that ends holding
// some of either kind hands over exactly those.
TEST(NamedMutex, ThreadEndHandsOverWhatItHeldBesideLibraryRobustMutexes) {
    // The kernel's bits in the lock word (offset 16 of the shared layout).
    constexpr std::uint32_t kFutexWaiters = 0x80000000u, kFutexOwnerDied = 0x40000000u, kFutexTidMask = 0x3FFFFFFFu;
    // Steps: 'A' and 'B' are ours, 'p' and 'q' the library's; '+' takes,
    // '-' gives back.
    const char* const cases[] = {
        "p+ A+ p-",          // ours after a library one that leaves first
        "A+ p+ A-",          // a library one after ours that leaves first
        "A+ p+ B+ p- A-",    // ours on both sides of a library one
        "p+ A+ q+ A-",       // a library one on both sides of ours
        "A+ B+ A-",          // ours out of order
        "A+ p+ B+ q+ B- p-", // a mix left holding one of each
    };
    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        vyx::os::NamedMutex ours[2];
        vyx::os::SharedMemory views[2];  // to read their lock words without waiting on them
        for (int i = 0; i < 2; ++i) {
            const std::string name = privateName(i == 0 ? "MTX_LIST_A" : "MTX_LIST_B");
            ASSERT_EQ(ours[i].open(name), 0);
            ASSERT_EQ(views[i].createOrOpen(name, 64), 0);
        }
        pthread_mutex_t lib[2];
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        for (auto& l : lib) ASSERT_EQ(pthread_mutex_init(&l, &attr), 0);
        pthread_mutexattr_destroy(&attr);

        bool heldOurs[2] = {}, heldLib[2] = {};
        std::thread([&] {
            for (const char* s = steps; *s; ++s) {
                if (*s == ' ') continue;
                const char which = *s++;
                const bool take = *s == '+';
                if (which == 'A' || which == 'B') {
                    const int i = which - 'A';
                    bool abandoned = false;
                    ASSERT_EQ(take ? ours[i].lock(abandoned) : ours[i].unlock(), 0);
                    heldOurs[i] = take;
                } else {
                    const int i = which - 'p';
                    ASSERT_EQ(take ? pthread_mutex_lock(&lib[i]) : pthread_mutex_unlock(&lib[i]), 0);
                    heldLib[i] = take;
                }
            }
        }).join();
        for (int i = 0; i < 2; ++i) {
            // Given back: free; held at the end: freed by the kernel, marked
            // "owner died" (a missed entry would leave the dead thread's id).
            std::uint32_t word = 0;
            std::memcpy(&word, static_cast<unsigned char*>(views[i].data()) + 16, sizeof word);
            EXPECT_EQ(word & ~kFutexWaiters, heldOurs[i] ? kFutexOwnerDied : 0u) << "ours " << i;
            if ((word & kFutexTidMask) == 0) {
                bool abandoned = false;
                ASSERT_EQ(ours[i].lock(abandoned), 0);
                EXPECT_EQ(abandoned, heldOurs[i]) << "ours " << i;
                EXPECT_EQ(ours[i].unlock(), 0);
            }
            // EBUSY: still held by the dead thread, its entry missed.
            const int rc = pthread_mutex_trylock(&lib[i]);
            EXPECT_EQ(rc, heldLib[i] ? EOWNERDEAD : 0) << "library " << i;
            if (rc == EOWNERDEAD) pthread_mutex_consistent(&lib[i]);
            if (rc == 0 || rc == EOWNERDEAD) pthread_mutex_unlock(&lib[i]);
            pthread_mutex_destroy(&lib[i]);
        }
    }
}

}  // namespace
