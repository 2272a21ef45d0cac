#pragma once
// The streaming-FFT job of the simulated design: the configuration word,
// window and mask tables the host loads through registers, the samples it
// streams into pipe-in 0x80 (4 bytes each: I then Q, signed 16-bit
// little-endian) and the averaged power spectra on pipe-out 0xA0.
//
// Loading: REG_FFT_CONFIG takes its word on the write that sets bits 12 and
// 20 (the word without them; it also restarts both table loads);
// REG_FFT_WINDOW takes the next window entry (bits 15..0, 0x8000 = 1.0) on
// each write with bit 16 set, REG_FFT_MASK the next mask entry (bits 30..0)
// on each write with bit 31 set.  Configuration: bits 31..28 the mode (0
// spectra, 1 spectra with mask flags, 3 flags only), bits 27..24 log2 of
// the averages minus 1, bits 23..16 log2 of the length.
//
// Each run of `length` samples is windowed and transformed; bin k's power
// is |X_k / length|^2 in squared sample units, averaged over `averages`
// runs and saturated to 31 bits (32 in mode 0).  A bin's mask flag is set
// when its power is above its mask entry.  Lines: modes 0 and 1 one 32-bit
// word per bin (mode 1: flag in bit 31), mode 3 one bit per bin (bin 0 in
// bit 0 of the first word).  Partial runs at the end of the stream give no
// line.  While the job is armed REG_STATUS shows bits 1 and 20 and
// REG_FFT_ERROR reads 0.  Each poll of the status or output-count
// registers transforms every whole run waiting.  Used by SimulatedBoard
// under its lock.
#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

namespace vyx::fpga {

class FftJobModel {
public:
    static constexpr std::uint32_t kArmedStatusBits = 0x100002;

    void Reset();

    void ControlWritten(std::uint32_t word);
    void RunWritten(std::uint32_t value) { m_run = value == 1; }
    void ConfigWritten(std::uint32_t value);
    void WindowWritten(std::uint32_t value);
    void MaskWritten(std::uint32_t value);

    bool TakesPipe(int pipe) const;
    void PipeWritten(const unsigned char* data, long length);

    void Step(std::deque<std::uint8_t>& pipeOut);
    bool Armed() const { return m_armed; }

    // The loaded tables and configuration (for tests).
    std::uint32_t Config() const { return m_config; }
    const std::vector<std::uint32_t>& WindowTable() const { return m_windowTable; }
    const std::vector<std::uint32_t>& MaskTable() const { return m_maskTable; }

private:
    std::size_t Length() const;
    std::size_t Averages() const;
    unsigned Mode() const { return m_config >> 28; }
    void Spectrum(std::deque<std::uint8_t>& pipeOut);
    void EmitLine(std::deque<std::uint8_t>& pipeOut);

    bool m_armed = false;
    bool m_run = false;
    std::uint32_t m_config = 0;
    std::uint32_t m_lastWindowWord = 0;
    std::uint32_t m_lastMaskWord = 0;
    std::vector<std::uint32_t> m_windowTable;
    std::vector<std::uint32_t> m_maskTable;
    std::deque<std::uint8_t> m_input;
    std::vector<double> m_powerSum;
    std::size_t m_runs = 0;
};

}  // namespace vyx::fpga
