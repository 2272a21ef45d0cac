#pragma once
// The bench program: loads the module library, opens the first module,
// configures the FPGA from the bitfile of the command line, brings the
// design up and runs commands, one per key press (interactive mode) or the
// one named on the command line (batch mode).  Everything the program does
// with the world goes through BenchEnvironment, so that a test runs it with
// scripted input, captured output, a fixed clock and the simulated board.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

namespace vyx::fpgabench {

struct BenchEnvironment {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    // The wall clock of the time lines.
    std::function<std::time_t()> now;
    // Raises the process to real-time scheduling; false when refused.
    std::function<bool()> raisePriority;
    // The board operations' waits; null sleeps for real.
    std::function<void(unsigned ms)> sleep;
    // The speed tests' millisecond clock; null is the process clock.
    std::function<std::uint64_t()> clockMs;

    // The real console, clock, scheduler and sleep.
    static BenchEnvironment Console();
};

// Runs the program; its exit code (0 on every path, as the tools have it).
int RunFpgaDspBench(int argc, const char* const* argv, const BenchEnvironment& env);

}  // namespace vyx::fpgabench
