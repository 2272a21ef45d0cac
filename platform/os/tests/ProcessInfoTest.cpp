/*
 * Compares the process and thread ids with the system's own, before and after a fork, and across
 * threads.
 */
#include "platform/os/ProcessInfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(ProcessInfo, IdsAreRenewedInAForkedChild) {
    // Asked for before the fork, so that a remembered id would be stale in the child, which
    // reports through its exit status.
    const int pid = vyx::os::processId();
    const std::int32_t tid = vyx::os::threadId();
    EXPECT_EQ(pid, ::getpid());
    EXPECT_EQ(tid, ::gettid());
    const pid_t child = ::fork();
    if (child == 0) {
        const bool fresh = vyx::os::processId() == ::getpid() && vyx::os::threadId() == ::gettid() &&
                           vyx::os::processId() != pid;
        ::_exit(fresh ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::int32_t other = 0;
    std::thread([&] { other = vyx::os::threadId(); }).join();
    EXPECT_NE(other, tid);
}

}  // namespace
