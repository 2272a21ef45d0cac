#pragma once
// The streaming FFT, key 'F' of the bench program: the design's FFT
// configuration, window table and (for the masked modes) mask table loaded
// through registers, a sample file streamed into pipe-in 0x80 paced by the
// input FIFO's full bit, and the averaged spectra (or mask flags) read from
// pipe-out 0xA0 written to a text or binary file, one line per spectrum.
//
// The drain at the end of the input waits for REG_STATUS bit 0; a design
// that never sets it ends the run after the wait limit with a line and
// false.
#include "tools/fpgadspbench/bench/BenchConsole.h"
#include "tools/fpgadspbench/board/BoardOps.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyx::fpgabench {

enum class FftMode : unsigned { Spectrum = 0, SpectrumWithMask = 1, MaskOnly = 3 };

inline constexpr std::int32_t kBenchMaskValue = 100000;

// True for 128, 256, 512, 1024 and 2048.
bool FftLengthValid(std::uint32_t length);
// REG_FFT_CONFIG for a valid length, averages (a power of two from 8 to
// 65536) and mode.
std::uint32_t FftConfigWord(std::uint32_t length, std::uint32_t averages, std::uint32_t mode);

class StreamingFFT {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};

    explicit StreamingFFT(BoardOps& ops, Clock clock = nullptr,
                          std::chrono::milliseconds waitLimit = kDefaultWaitLimit);

    // window, mask: at least `length` entries (the mask only for modes 1
    // and 3); mode: 0, 1 or 3, anything else is refused.
    bool Run(okFrontPanel_HANDLE device, const char* inputFile, const char* outputFile, unsigned bufferLength,
             std::uint32_t length, std::uint32_t averages, const std::vector<std::int32_t>& window,
             std::uint32_t mode, bool text, const std::vector<std::int32_t>& mask);

    // Key 'F': the prompts, the tables, "FFT In Progress..." and the run;
    // false when the input ended or the run failed.
    bool Command(okFrontPanel_HANDLE device, BenchConsole& console, unsigned bufferLength);

private:
    std::chrono::steady_clock::time_point Now() const;
    // Reads `count` bytes of whole lines and writes them in the output's form.
    bool Drain(okFrontPanel_HANDLE device, unsigned count, unsigned char* buffer, unsigned bufferLength,
               std::FILE* output, std::uint32_t mode, bool text, unsigned lineBytes);

    BoardOps& m_ops;
    std::FILE* m_out;
    Clock m_clock;
    std::chrono::milliseconds m_waitLimit;
};

}  // namespace vyx::fpgabench
