/*
 * Keeps the process id in a shared atomic and the thread id in a per-thread variable, zero meaning
 * not looked up yet. The fork handler is registered before either is filled, so that a child
 * forked later looks both up again.
 */
#include "platform/os/ProcessInfo.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace vyx::os {

namespace {

std::atomic<int> g_pid{0};
thread_local std::int32_t t_tid = 0;

// In a forked child only the forking thread lives on, and both ids changed.
void forgetIds() {
    g_pid.store(0, std::memory_order_relaxed);
    t_tid = 0;
}

bool registerForkHandler() { return ::pthread_atfork(nullptr, nullptr, forgetIds) == 0; }

void ensureForkHandler() { static const bool registered = registerForkHandler(); (void)registered; }

}  // namespace

int processId() {
    ensureForkHandler();
    // Relaxed order suffices: threads that race here store the same id.
    int pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<int>(::getpid());
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

std::int32_t threadId() {
    ensureForkHandler();
    if (t_tid == 0) t_tid = static_cast<std::int32_t>(::gettid());
    return t_tid;
}

uid_t userId() { return ::geteuid(); }

}  // namespace vyx::os
