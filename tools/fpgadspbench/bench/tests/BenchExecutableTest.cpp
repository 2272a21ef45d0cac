// The program itself as a process: its exit code and output with its console
// on a pipe, against the simulated board of the module library.
#include "platform/os/tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program beside the test executables: <build>/tools/fpgadspbench/FpgaDspBench.
std::string benchExecutable() {
    // The link leads to the running test binary, so the path found does not depend on the
    // directory the tests are started from. The program must have been built into the same build
    // tree.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "tools" / "fpgadspbench" / "FpgaDspBench").string();
}

// Runs the program with `args`, `input` on its standard input; its output
// and exit code.
int runBench(const std::vector<std::string>& args, const std::string& input, std::string& output) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return -1;
    const std::string exe = benchExecutable();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // execv wants an array of char* closed by a null pointer. The strings are not copied: exe
        // and args keep them and outlive the call.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the parent's copied stdio buffers unflushed,
        // so test output is not written twice.
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The whole script goes out before anything is read back, which suits scripts of a few bytes.
    // Closing the write end afterwards gives the program its end of input.
    [[maybe_unused]] const ssize_t sent = ::write(toChild[1], input.data(), input.size());
    ::close(toChild[1]);
    char buf[4096];
    output.clear();
    // read returns 0 once no write end is open. The parent closed its own copy of fromChild[1]
    // above; with it open this loop would not end.
    for (ssize_t n; (n = ::read(fromChild[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
    ::close(fromChild[0]);
    // Waiting comes after the output is drained, so the child cannot hang on a full pipe.
    return vyx::test::waitChild(child);
}

TEST(BenchExecutable, WithoutArgumentsItPrintsTheUsageAndExitsWithZero) {
    ASSERT_TRUE(std::filesystem::exists(benchExecutable())) << benchExecutable();
    std::string out;
    EXPECT_EQ(runBench({}, "", out), 0);
    // The first line is the current time and differs from run to run, so the comparison starts at
    // its line break.
    const std::size_t firstLine = out.find('\n');
    ASSERT_NE(firstLine, std::string::npos);
    EXPECT_EQ(out.substr(firstLine),
              "\n\n\nUsage: " + benchExecutable() + " bitfile\n   bitfile   - Configuration file to download.\n");
}

TEST(BenchExecutable, APipedKeyScriptRunsAndEnds) {
    std::string out;
    EXPECT_EQ(runBench({"top.bit"}, "R 81\nX\n", out), 0);
    EXPECT_NE(out.find("DLL loaded. Built: "), std::string::npos) << out;
    EXPECT_NE(out.find("FPGA Version: "), std::string::npos) << out;
    EXPECT_NE(out.find("\nRead Addr: 0xRead Data: 0x"), std::string::npos) << out;
    const std::size_t firstStart = out.find("Start Time: ");
    const std::size_t lastEnd = out.rfind("End Time: ");
    ASSERT_NE(firstStart, std::string::npos);
    ASSERT_NE(lastEnd, std::string::npos);
    EXPECT_LT(firstStart, lastEnd);
}

}  // namespace
