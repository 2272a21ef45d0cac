#pragma once
// The pulse-detector job of the simulated design: the samples the host
// streams into pipe-in 0x80 (4 bytes each: I then Q, signed 16-bit
// little-endian), a threshold detector over the power of each window of
// REG_PDW_WINDOW samples, and one 32-byte record per pulse on pipe-out
// 0xA0.  The job is armed by its run word in the control register, runs
// while the run register is 1 and ends with another control word.
//
// Detection: the power of a window is the mean of I*I + Q*Q over its
// samples; a pulse starts at the first window whose power is at least
// REG_PDW_THRESHOLD and ends before the first window below it (the host's
// flush block of zeros ends the pulse a stream ends in).  Its record, as
// little-endian fields: 0 peak window power (32 bits), 4 mean window power
// (32 bits), 8 first sample + 1 (64 bits), 16 duration in samples (32
// bits), the rest zero.  Window sizes other than 1, 2, 4, 8 and 16 are
// taken as 1.
//
// Like the pulse generator, the detector moves at the pace of the host's
// polls: each poll of the status, input-pending or output-count registers
// takes every sample waiting in its input.  Used by SimulatedBoard under
// its lock.
#include <cstdint>
#include <deque>
#include <vector>

namespace vyx::fpga {

class PulseDetectorModel {
public:
    static constexpr std::size_t kRecordBytes = 32;

    void Reset();

    void ControlWritten(std::uint32_t word);
    void RunWritten(std::uint32_t value) { m_run = value == 1; }
    void ThresholdWritten(std::uint32_t value) { m_threshold = value; }
    void WindowWritten(std::uint32_t value) { m_window = value; }

    bool TakesPipe(int pipe) const;
    void PipeWritten(const unsigned char* data, long length);

    // One poll: every whole sample waiting is detected on.
    void Step(std::deque<std::uint8_t>& pipeOut);
    // Bytes that wait in the input (REG_INPUT_PENDING).
    std::uint32_t Pending() const { return static_cast<std::uint32_t>(m_input.size()); }
    bool Armed() const { return m_armed; }

private:
    void Window(std::uint64_t power, std::deque<std::uint8_t>& pipeOut);

    bool m_armed = false;
    bool m_run = false;
    std::uint32_t m_threshold = 0;
    std::uint32_t m_window = 1;
    std::deque<std::uint8_t> m_input;
    // The window being summed.
    std::uint64_t m_windowSum = 0;
    std::uint32_t m_windowFill = 0;
    std::uint64_t m_samplesSeen = 0;  // samples of whole windows so far
    // The pulse in progress.
    bool m_inPulse = false;
    std::uint64_t m_pulseStart = 0;
    std::uint32_t m_pulseSamples = 0;
    std::uint64_t m_pulsePowerSum = 0;
    std::uint32_t m_pulseWindows = 0;
    std::uint32_t m_pulsePeak = 0;
};

}  // namespace vyx::fpga
