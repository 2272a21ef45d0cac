#include "platform/fpgamodule/PlaybackMemoryModel.h"

#include <algorithm>

namespace vyx::fpga {

namespace {
// The playback job's run word as the design decodes it, and the word of the
// design's middle revision (without bit 8) that the board-control library
// writes.
constexpr std::uint32_t kPbRunWord = 0x031001A7;
constexpr std::uint32_t kPbMiddleRevisionRunWord = 0x031000A7;
}  // namespace

void PlaybackMemoryModel::Reset() { *this = PlaybackMemoryModel{}; }

void PlaybackMemoryModel::ControlWritten(std::uint32_t word) {
    const bool arm = word == kPbRunWord || word == kPbMiddleRevisionRunWord;
    if (arm == m_armed) return;
    m_armed = arm;
    m_fill = 0;
    m_triggered = false;
    if (!arm) return;
    // A new job starts empty; the last job's counts stay readable until then.
    m_peakFill = 0;
    m_fillAtTrigger = 0;
    m_dacBytes = 0;
    m_usbBytes = 0;
}

void PlaybackMemoryModel::TriggerWritten(std::uint32_t value) {
    if (value != 1 || !m_armed || m_triggered) return;
    m_triggered = true;
    m_fillAtTrigger = m_fill;
}

void PlaybackMemoryModel::Drain(std::uint64_t bytes) {
    const std::uint64_t moved = std::min(bytes, m_fill);
    m_fill -= moved;
    m_dacBytes += moved;
}

void PlaybackMemoryModel::Step() {
    if (!m_triggered) return;
    Drain(m_drainPerStep == 0 ? m_fill : m_drainPerStep);
}

bool PlaybackMemoryModel::PipeWritten(std::uint64_t length) {
    if (m_triggered) {
        Step();
        // The transfer waits while the DAC plays out the room it needs.
        if (m_fill + length > kFifoBytes) Drain(m_fill + length - kFifoBytes);
    }
    if (m_fill + length > kFifoBytes) return false;
    m_fill += length;
    m_usbBytes += length;
    m_peakFill = std::max(m_peakFill, m_fill);
    return true;
}

}  // namespace vyx::fpga
