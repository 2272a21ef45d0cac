#pragma once
// Test support for tests across processes: start a child that runs a step
// and then either ends or stays until killed, and collect how it ended.
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vyx::test {

// How the child ended: its exit code, or 128 + the signal that ended it; -1 on error.
inline int waitChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks a child that runs step (true: it worked) and then waits to be
// killed; returns once the step is done, with the child's id (-1 when the
// step failed or no child could be started).
inline pid_t forkAndHold(const std::function<bool()>& step) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const char ok = step() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 'n';
    const bool got = child > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (child > 0 && (!got || ok != 'y')) {
        ::kill(child, SIGKILL);
        waitChild(child);
        return -1;
    }
    return child;
}

}  // namespace vyx::test
