#pragma once
// The console prompts that gather the arguments of the bench program's
// commands: the file names and scale factor of the pulse-creation and
// playback keys, the batch arguments of single-threaded playback, the DAC
// gains and the counts of the speed tests.
#include "tools/fpgadspbench/bench/BenchCommandLine.h"
#include "tools/fpgadspbench/bench/BenchConsole.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyx::fpgabench {

inline constexpr std::uint32_t kMaxDacGain = 0x7FF;

struct KeyArguments {
    std::vector<std::string> files;  // in the order the key asks for them
    double scale = 0.0;
};

// The file names (and scale factor) that main key '2' to '8' asks for,
// then the line that announces the key's command; false for another key or
// when the input ended.
bool AskKeyArguments(BenchConsole& console, char key, KeyArguments& args);

// "Enter Scale Factor (0.0, 1.0]: ", asked again while the value is not in
// (0, 1].
bool AskScaleFactor(BenchConsole& console, double& scale);

// The DAC I and Q gains, each asked again while above 0x7FF.
bool AskDacIQGain(BenchConsole& console, std::uint32_t& iGain, std::uint32_t& qGain);

struct SpeedTestArguments {
    std::string file;            // 'C'
    std::uint64_t byteCount = 0;  // 'D', 'E'
};

// The prompt of advanced key 'C', 'D' or 'E' and the test's progress line;
// false for another key or when the input ended.
bool AskSpeedTest(BenchConsole& console, char key, SpeedTestArguments& args);

struct PlaybackBatchArguments {
    std::string file;
    std::int64_t startOffset = 0;
    std::int64_t endOffset = 0;  // 0: the end of the file
    std::int32_t repeatCount = 0;
};

// The arguments of key '9' from the batch slots: refused with a line (false)
// when the program runs interactively (no batch arguments) or when an offset
// or the repeat count is not a decimal number of its size.
bool PreparePlaybackBatch(const BenchCommandLine& line, std::FILE* out, PlaybackBatchArguments& args);

}  // namespace vyx::fpgabench
