/*
 * Tests a named, recursive mutex that works between threads, between objects opened under one name
 * and between processes. Exclusion is measured with counters touched only while the mutex is held,
 * and ownership through LockCount and the exception an unowned Unlock throws. Child processes that
 * end while holding the mutex show that a later Lock still gets it. Where the mutex or its scope
 * guard reports trouble instead of throwing, the tests look for the line in the process log.
 */
#include "hostutil/GlobalMutex.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutexAllocException.h"
#include "hostutil/GlobalMutexNotOwnedException.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/ScopedGlobalMutex.h"
#include "platform/os/tests/ChildProcess.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <atomic>
#include <csignal>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VYX_API {

namespace {

class GlobalMutexTest : public ::testing::Test {
protected:
    void SetUp() override { vyx::test::PrivateTestPrefix::fresh(); }

    // The process's log, where the mutex reports a take-over.
    static std::string processLog() {
        // The vector starts zeroed, so if the dump writes nothing the result is an empty string
        // and a search in it fails cleanly.
        std::vector<char> buf(LogBlock::kBlockSize);
        GlobalLogger::use().dumpLogData(buf.data(), static_cast<int>(buf.size()));
        return std::string(buf.data());
    }
};

using vyx::test::waitChild;

TEST_F(GlobalMutexTest, RecursiveCountAndTheThirdUnlockThrows) {
    GlobalMutex m(L"MTX_COUNT");
    m.Lock();
    m.Lock();
    EXPECT_EQ(m.LockCount(), 2);
    m.Unlock();
    m.Unlock();
    EXPECT_EQ(m.LockCount(), 0);
    // The count stays at 0 rather than dropping to -1, so a surplus Unlock leaves the mutex
    // usable.
    EXPECT_THROW(m.Unlock(), GlobalMutexNotOwnedException);
    EXPECT_EQ(m.LockCount(), 0);
    // Free again: another thread takes it at once.
    std::thread([&] {
        // The mutex is recursive, so locking again on this thread would prove nothing. If it were
        // still held, this Lock would block and the join would hang.
        m.Lock();
        m.Unlock();
    }).join();
}

TEST_F(GlobalMutexTest, UnlockByAThreadThatDoesNotOwnItThrows) {
    GlobalMutex m(L"MTX_OTHER_THREAD");
    m.Lock();
    bool threw = false;
    std::thread([&] {
        // The exception must be caught inside the thread, because one that leaves a thread
        // function ends the process. The plain bool is enough, since join orders the write before
        // the read.
        try {
            m.Unlock();
        } catch (const GlobalMutexNotOwnedException&) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
    EXPECT_EQ(m.LockCount(), 1);
    m.Unlock();
}

TEST_F(GlobalMutexTest, ExcludesAcrossThreadsAndObjects) {
    // Both objects open the same name. Threads 0 and 2 use b, threads 1 and 3 use a, so both
    // sharing one object and sharing only the name are covered.
    GlobalMutex a(L"MTX_THREADS"), b(L"MTX_THREADS");
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            GlobalMutex& m = (t % 2) ? a : b;
            for (int i = 0; i < 5000; ++i) {
                m.Lock();
                m.Lock();  // nested, as the log does
                // fetch_add returns the earlier value: 0 when this thread is alone, 1 or more when
                // another is also between Lock and Unlock.
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                inside.fetch_sub(1);
                m.Unlock();
                m.Unlock();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(GlobalMutexTest, ExcludesAcrossProcesses) {
    struct Shared {
        std::atomic<int> inside;
        std::atomic<int> overlaps;
    };
    // The mapping must be shared and made before the fork. With a private one each process would
    // count in its own copy and no overlap could show.
    void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    Shared* s = new (mem) Shared{};
    auto work = [s](GlobalMutex& m) {
        for (int i = 0; i < 3000; ++i) {
            m.Lock();
            if (s->inside.fetch_add(1) != 0) s->overlaps.fetch_add(1);
            // Giving up the processor inside the section invites the other process to run there,
            // which makes a broken mutex more likely to be noticed.
            std::this_thread::yield();
            s->inside.fetch_sub(1);
            m.Unlock();
        }
    };
    const pid_t child = ::fork();
    // The child opens the name for itself and leaves through _exit, so it doesn't run the rest of
    // the test program or its exit handlers.
    if (child == 0) {
        GlobalMutex m(L"MTX_PROCESSES");
        work(m);
        ::_exit(0);
    }
    GlobalMutex m(L"MTX_PROCESSES");
    work(m);
    // Wait first: until the child has ended it may still add to overlaps.
    EXPECT_EQ(waitChild(child), 0);
    EXPECT_EQ(s->overlaps.load(), 0);
    ::munmap(mem, sizeof(Shared));
}

TEST_F(GlobalMutexTest, WaiterGetsTheMutexWhenItsHolderIsKilledAndLogsIt) {
    GlobalMutex m(L"MTX_KILLED");
    const pid_t child = vyx::test::forkAndHold([] {
        // Static, so the object outlives this lambda; a local one would be destroyed on return,
        // before the child is killed.
        static GlobalMutex c(L"MTX_KILLED");
        c.Lock();
        return true;
    });
    ASSERT_GT(child, 0);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        m.Lock();
        got = true;
        m.Unlock();
    });
    // Gives the waiter time to reach Lock and block there. A slow start can't fail the check
    // below, as got stays false either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    ::kill(child, SIGKILL);
    waiter.join();
    EXPECT_TRUE(got.load());
    // waitChild reports death by a signal as 128 plus its number, so SIGKILL (9) gives 137.
    EXPECT_EQ(waitChild(child), 128 + SIGKILL);
    EXPECT_EQ(m.LockCount(), 0);
    EXPECT_NE(processLog().find("ERROR: GlobalMutex::Lock MTX_KILLED: the previous owner ended holding it, API: "),
              std::string::npos);
}

TEST_F(GlobalMutexTest, HolderThatExitsDoesNotBlockTheNextOne) {
    const pid_t child = ::fork();
    if (child == 0) {
        GlobalMutex c(L"MTX_EXITED");
        c.Lock();
        ::_exit(0);
    }
    // The owner is gone before this process even opens the name, unlike the killed holder above,
    // where a thread was already waiting. The count must start at 1, without the child's lock.
    ASSERT_EQ(waitChild(child), 0);
    GlobalMutex m(L"MTX_EXITED");
    m.Lock();
    EXPECT_EQ(m.LockCount(), 1);
    m.Unlock();
}

TEST_F(GlobalMutexTest, ExceptionsNameThemselves) {
    try {
        GlobalMutex bad(L"not/a/name");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // Caught through the base class to show callers can do so; the pointer cast then gives
        // null, not an exception, if the type differs.
        EXPECT_NE(dynamic_cast<const GlobalMutexAllocException*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "GlobalMutexAllocException");
    }
    const GlobalMutexNotOwnedException e;
    const GlobalMutexNotOwnedException copy = e;
    EXPECT_STREQ(copy.what(), "GlobalMutexNotOwnedException");
}

TEST_F(GlobalMutexTest, ScopedLockHoldsForTheScopeAndKeepsItsLabel) {
    GlobalMutex m(L"MTX_SCOPED");
    // Labels hold up to 63 characters: 63 fit unchanged, 70 are cut to the first 63.
    const std::string label63(63, 'L'), label70(70, 'M');
    {
        ScopedGlobalMutex s(m, label63.c_str());
        EXPECT_EQ(std::string(s.Label()), label63);
        EXPECT_EQ(m.LockCount(), 1);
        ScopedGlobalMutex inner(m, label70.c_str());
        EXPECT_EQ(std::string(inner.Label()), label70.substr(0, 63));
        EXPECT_EQ(m.LockCount(), 2);
        ScopedGlobalMutex unnamed(m, nullptr);
        EXPECT_STREQ(unnamed.Label(), "unnamed");
    }
    EXPECT_EQ(m.LockCount(), 0);
}

TEST_F(GlobalMutexTest, ScopeWhoseLockWasGivenBackReportsInsteadOfEndingTheProcess) {
    GlobalMutex m(L"MTX_UNBALANCED");
    {
        ScopedGlobalMutex s(m, "unbalanced");
        // The guard's destructor now unlocks a mutex nobody holds. An exception leaving a
        // destructor would normally end the process, so the guard has to log instead.
        m.Unlock();
    }
    EXPECT_EQ(m.LockCount(), 0);
    EXPECT_NE(processLog().find("ERROR: ScopedGlobalMutex(unbalanced): the mutex was no longer held at scope end"),
              std::string::npos);
}

}  // namespace
}  // namespace VYX_API
