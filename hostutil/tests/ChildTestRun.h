#pragma once
// Test support: runs one test of this test program again in a child process
// (usually a DISABLED_ one that only runs there), with extra environment
// variables set before the libraries load, and collects what it wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/os/tests/ChildProcess.h"

namespace vyx::test {

struct ChildTestRun {
    int exitCode = -1;   // the child's exit code, 128 + signal, or -1
    std::string stderrText;
    std::string report;  // the child's standard output (the test report)
};

// filter: the --gtest_filter of the one test; env: variables set in the child.
inline ChildTestRun runChildTest(const char* filter,
                                 std::initializer_list<std::pair<const char*, const char*>> env) {
    ChildTestRun run;
    int err[2];
    if (::pipe(err) != 0) return run;
    const std::string out =
        (std::filesystem::temp_directory_path() / ("vyx-child-" + std::to_string(::getpid()))).string();
    const std::string filterArg = std::string("--gtest_filter=") + filter;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        ::close(err[1]);
        if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
        for (const auto& [name, value] : env) ::setenv(name, value, 1);
        ::execl("/proc/self/exe", "child-test", filterArg.c_str(), "--gtest_also_run_disabled_tests",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    char buf[512];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) run.stderrText.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    run.exitCode = child > 0 ? waitChild(child) : -1;
    std::ifstream childOut(out);
    run.report.assign(std::istreambuf_iterator<char>(childOut), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    return run;
}

}  // namespace vyx::test
