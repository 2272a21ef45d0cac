#pragma once
// Pulse detection, command '1' of the bench program: a recorded sample file
// streamed into the pulse-detector design (pipe-in 0x80) in buffers paced by
// the input FIFO's full bit, the detector set up with a power threshold and
// a window size, and the 32-byte pulse descriptor records it returns on
// pipe-out 0xA0 written as a tab-separated report (peak and average power,
// start time, duration, pulse repetition interval).
//
// The eight texts are the bench program's batch slots; an empty first text
// asks for every value on the console instead.  The run ends when the
// detector's input and output read empty (the output twice, 100 ms apart);
// a detector that never drains ends the run after the wait limit with a
// line and false.
#include "tools/fpgadspbench/bench/BenchConsole.h"
#include "tools/fpgadspbench/board/BoardOps.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vyx::fpgabench {

struct PulseDetectionValues {
    std::string input;
    std::string output;
    double sampleRateHz = 0.0;
    double scale = 0.0;
    double thresholdDb = 0.0;
    std::uint32_t window = 0;
};

// REG_PDW_THRESHOLD for a threshold in dB and the scale factor.
std::uint32_t PdwThresholdWord(double thresholdDb, double scale);

class PulseDetection {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};

    // console: the interactive form's prompts; clock: the drain wait's
    // clock, null for the steady clock.
    PulseDetection(BoardOps& ops, BenchConsole& console, Clock clock = nullptr,
                   std::chrono::milliseconds waitLimit = kDefaultWaitLimit);

    // bufferLength: bytes per transfer, a multiple of 16 of at least 16384.
    bool Run(okFrontPanel_HANDLE device, unsigned bufferLength, const std::string& input, const std::string& output,
             const std::string& sampleRate, const std::string& scale, const std::string& threshold,
             const std::string& window, const std::string& spare1, const std::string& spare2);

    // The run itself with the values gathered.
    bool Detect(okFrontPanel_HANDLE device, unsigned bufferLength, const PulseDetectionValues& values);

private:
    // The interactive prompts; false when the input ended.
    bool Ask(PulseDetectionValues& values);
    std::chrono::steady_clock::time_point Now() const;

    BoardOps& m_ops;
    BenchConsole& m_console;
    std::FILE* m_out;
    Clock m_clock;
    std::chrono::milliseconds m_waitLimit;
};

}  // namespace vyx::fpgabench
