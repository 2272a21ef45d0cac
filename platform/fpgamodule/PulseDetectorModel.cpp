/*
 * Detects pulses in streamed I/Q samples and queues one record for each finished pulse.
 * PipeWritten stores raw bytes; Step cuts them into 4-byte samples, averages their power over a
 * window and hands each full window to Window, which opens, extends or closes the pulse in
 * progress. A record reaches the pipe-out queue when a window falls below the threshold. An
 * incomplete sample or window stays in the members until later polls complete it.
 */
#include "platform/fpgamodule/PulseDetectorModel.h"

#include <algorithm>
#include <cstring>

namespace vyx::fpga {

namespace {

// The run word of the detection job, as the design decodes it.
constexpr std::uint32_t kPdRunWord = 0x18E;
constexpr int kPdInputPipe = 0x80;
constexpr std::size_t kPdSampleBytes = 4;

std::uint32_t pdWindowSize(std::uint32_t w) { return (w == 1 || w == 2 || w == 4 || w == 8 || w == 16) ? w : 1; }

void pdPut(std::deque<std::uint8_t>& to, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void PulseDetectorModel::Reset() { *this = PulseDetectorModel{}; }

void PulseDetectorModel::ControlWritten(std::uint32_t word) {
    const bool armed = word == kPdRunWord;
    if (armed == m_armed) return;
    m_armed = armed;
    if (!armed) return;
    // A new job starts with an empty input and no pulse.
    const std::uint32_t threshold = m_threshold;
    const std::uint32_t window = m_window;
    const bool run = m_run;
    // Reset also clears the threshold, window and run flag, so values the host wrote before the
    // run word are carried across it.
    Reset();
    m_armed = true;
    m_threshold = threshold;
    m_window = window;
    m_run = run;
}

bool PulseDetectorModel::TakesPipe(int pipe) const { return m_armed && pipe == kPdInputPipe; }

void PulseDetectorModel::PipeWritten(const unsigned char* data, long length) {
    if (length > 0) m_input.insert(m_input.end(), data, data + length);
}

void PulseDetectorModel::Step(std::deque<std::uint8_t>& pipeOut) {
    if (!m_armed || !m_run) return;
    const std::uint32_t window = pdWindowSize(m_window);
    while (m_input.size() >= kPdSampleBytes) {
        std::uint8_t s[kPdSampleBytes];
        std::copy_n(m_input.begin(), kPdSampleBytes, s);
        m_input.erase(m_input.begin(), m_input.begin() + kPdSampleBytes);
        std::int16_t i = 0;
        std::int16_t q = 0;
        std::memcpy(&i, s, 2);
        std::memcpy(&q, s + 2, 2);
        m_windowSum += static_cast<std::uint64_t>(std::int64_t{i} * i + std::int64_t{q} * q);
        if (++m_windowFill < window) continue;
        const std::uint64_t power = m_windowSum / window;
        m_windowSum = 0;
        m_windowFill = 0;
        Window(power, pipeOut);
        // Counted after the call, so inside Window m_samplesSeen is still the index of the
        // window's first sample: with windows of 4, the third one starts at 8.
        m_samplesSeen += window;
    }
}

void PulseDetectorModel::Window(std::uint64_t power, std::deque<std::uint8_t>& pipeOut) {
    const std::uint32_t window = pdWindowSize(m_window);
    const auto p = static_cast<std::uint32_t>(std::min<std::uint64_t>(power, 0xFFFFFFFFu));
    // The test for p > 0 keeps silence from opening a pulse while the threshold is 0.
    if (p >= m_threshold && p > 0) {
        if (!m_inPulse) {
            m_inPulse = true;
            m_pulseStart = m_samplesSeen;
            m_pulseSamples = 0;
            m_pulsePowerSum = 0;
            m_pulseWindows = 0;
            m_pulsePeak = 0;
        }
        m_pulseSamples += window;
        m_pulsePowerSum += p;
        ++m_pulseWindows;
        m_pulsePeak = std::max(m_pulsePeak, p);
        return;
    }
    if (!m_inPulse) return;
    m_inPulse = false;
    pdPut(pipeOut, m_pulsePeak, 4);
    // The divisor is at least 1, since the window that opens a pulse is counted at once.
    pdPut(pipeOut, m_pulsePowerSum / m_pulseWindows, 4);
    pdPut(pipeOut, m_pulseStart + 1, 8);
    pdPut(pipeOut, m_pulseSamples, 4);
    pdPut(pipeOut, 0, 4);
    pdPut(pipeOut, 0, 8);
}

}  // namespace vyx::fpga
