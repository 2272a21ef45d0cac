#pragma once
// The six pulse-creation commands of the bench program: a descriptor file
// (or two, for the dual commands, the second on pipe-in 0x82) or a
// phase-continuous file streamed to the pulse-generator design in batches
// of one buffer, paced by the input FIFOs' full bits, with the generated
// samples either read back into a file until the output count stays the
// same, or played by the DAC until it is no longer busy.
//
// Each command puts REG_CONTROL in its job's words, raises REG_RUN, and
// returns both to idle at its end; a failure on the way prints its line,
// closes the files and returns false, leaving the job's run words in place
// (the next job writes its own first).  The DAC commands' waits on the FIFO
// and busy bits give up, with a line and false, when the DAC byte count has
// not moved for the wait limit.
#include "tools/fpgadspbench/board/BoardOps.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace vyx::fpgabench {

class DescriptorStream;

class PulseCreation {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};

    // clock: the DAC waits' clock; null is the steady clock.
    explicit PulseCreation(BoardOps& ops, Clock clock = nullptr,
                           std::chrono::milliseconds waitLimit = kDefaultWaitLimit);

    // iMax, qMax: REG_IQ_MAX bits 31..16 and 15..0.
    bool PulseCreationToFile(okFrontPanel_HANDLE device, const char* inputFile, const char* outputFile,
                             unsigned bufferLength, double scale, std::uint32_t& iMax, std::uint32_t& qMax);
    bool PulseCreationDualToFile(okFrontPanel_HANDLE device, const char* inputFile1, const char* inputFile2,
                                 const char* outputFile, unsigned bufferLength1, unsigned bufferLength2, double scale,
                                 std::uint32_t& iMax, std::uint32_t& qMax);
    bool PulseCreationPhaseContinuousToFile(okFrontPanel_HANDLE device, const char* inputFile, const char* outputFile,
                                            unsigned bufferLength, std::uint64_t& fileBytes);
    // The scale's range is the caller's to check.
    bool PulseCreationToDac(okFrontPanel_HANDLE device, const char* inputFile, unsigned bufferLength, double scale,
                            std::uint64_t& dacBytes, std::uint32_t& iMax, std::uint32_t& qMax);
    bool PulseCreationDualToDac(okFrontPanel_HANDLE device, const char* inputFile1, unsigned bufferLength1,
                                const char* inputFile2, unsigned bufferLength2, double scale, std::uint64_t& dacBytes,
                                std::uint32_t& iMax, std::uint32_t& qMax);
    bool PulseCreationPhaseContinuousToDac(okFrontPanel_HANDLE device, const char* inputFile, unsigned bufferLength,
                                           std::uint64_t& dacBytes);

private:
    class DrainWatch;

    std::chrono::steady_clock::time_point Now() const;

    bool Write(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value);
    bool Read(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value);
    bool StartJob(okFrontPanel_HANDLE device, std::uint32_t idleWord, std::uint32_t runWord, bool raiseRun);
    bool ReadIqMax(okFrontPanel_HANDLE device, std::uint32_t& iMax, std::uint32_t& qMax);
    bool ReadDacBytes(okFrontPanel_HANDLE device, std::uint64_t& dacBytes);
    bool Trigger(okFrontPanel_HANDLE device);
    // Reads REG_STATUS until `bit` is clear.
    bool WaitStatusClear(okFrontPanel_HANDLE device, std::uint32_t bit);
    bool WaitDacIdle(okFrontPanel_HANDLE device);
    // The output file's last part: N bytes of a read padded to a whole
    // number of 16-byte units (16 more for a multiple of 16).
    bool ReadFinalOutput(okFrontPanel_HANDLE device, unsigned outputCount, unsigned char* buffer,
                         unsigned bufferLength, std::FILE* output, const char* outputName);
    bool ReadOutputBlock(okFrontPanel_HANDLE device, unsigned char* buffer, unsigned bufferLength, std::FILE* output,
                         const char* outputName);
    bool Append(std::FILE* output, const unsigned char* data, unsigned length, const char* outputName);
    bool StreamPulsesToFile(okFrontPanel_HANDLE device, DescriptorStream* second, DescriptorStream& first,
                            std::uint32_t clock1, std::uint32_t clock2, unsigned char* buffer1, unsigned length1,
                            unsigned char* buffer2, unsigned length2, std::int32_t p1, std::int32_t p2,
                            std::FILE* output, const char* outputName);

    BoardOps& m_ops;
    std::FILE* m_out;
    Clock m_clock;
    std::chrono::milliseconds m_waitLimit;
};

}  // namespace vyx::fpgabench
