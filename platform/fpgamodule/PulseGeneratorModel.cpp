/*
 * Makes I/Q sample streams from records the host queues. ControlWritten selects the job, which
 * fixes the record size, the pipes taken and where the samples go. PipeWritten queues raw bytes;
 * each Step takes at most one whole record per FIFO, Produce decodes it and Emit turns it into
 * samples from the shared 32-bit phase. Nothing is made until the run flag is set, and a DAC job
 * also needs a trigger written after arming, because arming clears an earlier one.
 */
#include "platform/fpgamodule/PulseGeneratorModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyx::fpga {

namespace {

// The run words of the four pulse jobs, as the design decodes them.
constexpr std::uint32_t kPgRunPulseToFile = 0x1200018B;
constexpr std::uint32_t kPgRunPulseToDac = 0x12100183;
constexpr std::uint32_t kPgRunPhaseToFile = 0x2400010F;
constexpr std::uint32_t kPgRunPhaseToDac = 0x24100107;
constexpr std::size_t kPgPulseRecordBytes = 32;
constexpr std::size_t kPgPhaseRecordBytes = 16;
constexpr std::uint32_t kPgFlagBit = 0x10000;
constexpr std::uint32_t kPgFullScale = 0x8000;
constexpr std::uint32_t kPgSecondFullBit = 0x1000;
constexpr std::uint32_t kPgMainFullBit = 0x4;

std::uint32_t pgWord(const std::uint8_t* record, int index) {
    std::uint32_t w;
    std::memcpy(&w, record + 4 * index, 4);
    return w;
}

int pgFifoIndex(int pipe) { return pipe == 0x82 ? 1 : 0; }

std::int16_t pgSample(double amplitude, double angle, bool sine, std::uint32_t& largest) {
    const double v = std::round(amplitude * (sine ? std::sin(angle) : std::cos(angle)));
    // Limiting to 32767 on both sides keeps a full-scale amplitude of 0x8000 (32768) inside 16
    // bits and lets the next line negate s without overflow.
    const auto s = static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
    largest = std::max<std::uint32_t>(largest, static_cast<std::uint32_t>(s < 0 ? -s : s));
    return s;
}

}  // namespace

void PulseGeneratorModel::Reset() { *this = PulseGeneratorModel{}; }

void PulseGeneratorModel::SetFifoBytes(int pipe, std::size_t bytes) { m_fifoBytes[pgFifoIndex(pipe)] = bytes; }

void PulseGeneratorModel::ControlWritten(std::uint32_t word) {
    Job job = Job::None;
    if (word == kPgRunPulseToFile) job = Job::PulseToFile;
    if (word == kPgRunPulseToDac) job = Job::PulseToDac;
    if (word == kPgRunPhaseToFile) job = Job::PhaseContinuousToFile;
    if (word == kPgRunPhaseToDac) job = Job::PhaseContinuousToDac;
    // Writing the current run word again changes nothing, so queued records and the trigger
    // survive. The run flag, scale and FIFO sizes are kept even when a new job starts.
    if (job == m_job) return;
    m_job = job;
    if (job == Job::None) return;
    // A new job starts empty; what the last one made stays readable until then.
    m_fifo[0].clear();
    m_fifo[1].clear();
    m_triggered = false;
    m_phase = 0;
    m_dacBytes = 0;
    m_iMax = 0;
    m_qMax = 0;
    m_generated.clear();
}

void PulseGeneratorModel::RunWritten(std::uint32_t value) { m_run = value == 1; }

void PulseGeneratorModel::TriggerWritten(std::uint32_t value) {
    if (value == 1 && DacJob()) m_triggered = true;
}

bool PulseGeneratorModel::TakesPipe(int pipe) const {
    if (m_job == Job::None) return false;
    if (pipe == 0x80) return true;
    return pipe == 0x82 && (m_job == Job::PulseToFile || m_job == Job::PulseToDac);
}

void PulseGeneratorModel::PipeWritten(int pipe, const unsigned char* data, long length) {
    auto& fifo = m_fifo[pgFifoIndex(pipe)];
    fifo.insert(fifo.end(), data, data + length);
}

std::size_t PulseGeneratorModel::RecordBytes() const {
    return (m_job == Job::PhaseContinuousToFile || m_job == Job::PhaseContinuousToDac) ? kPgPhaseRecordBytes
                                                                                       : kPgPulseRecordBytes;
}

bool PulseGeneratorModel::Running() const { return m_job != Job::None && m_run && (!DacJob() || m_triggered); }

void PulseGeneratorModel::Step(std::deque<std::uint8_t>& pipeOut) {
    if (!Running()) return;
    const std::size_t size = RecordBytes();
    for (int i = 0; i < 2; ++i) {
        auto& fifo = m_fifo[i];
        // A record that has only partly arrived waits for a later poll. FIFO 0 goes first, so its
        // samples precede those of FIFO 1 in the stream.
        if (fifo.size() < size) continue;
        std::uint8_t record[kPgPulseRecordBytes];
        std::copy_n(fifo.begin(), size, record);
        fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(size));
        Produce(record, pipeOut);
    }
}

void PulseGeneratorModel::Produce(const std::uint8_t* record, std::deque<std::uint8_t>& pipeOut) {
    if (RecordBytes() == kPgPhaseRecordBytes) {
        const std::uint32_t w3 = pgWord(record, 3);
        // With the flag clear the record sets its own start phase; with it set, m_phase still
        // holds where the previous Emit stopped.
        if ((w3 & kPgFlagBit) == 0) m_phase = pgWord(record, 2);
        Emit(pgWord(record, 0), pgWord(record, 1), std::min<std::uint32_t>(w3 & 0xFFFF, kPgFullScale), false, pipeOut);
        return;
    }
    const std::uint32_t w7 = pgWord(record, 7);
    const std::uint32_t scale = std::min<std::uint32_t>(m_scale & 0xFFFF, kPgFullScale);
    // The product is formed before the shift and is at most 0x8000 * 0x8000 = 0x40000000, which
    // fits 32 bits. An amplitude of 0x4000 at full scale gives 0x4000, at half scale 0x2000.
    const std::uint32_t amplitude = std::min<std::uint32_t>(w7 & 0xFFFF, kPgFullScale) * scale >> 15;
    m_phase = 0;
    Emit(pgWord(record, 4), pgWord(record, 5), amplitude, (w7 & kPgFlagBit) != 0, pipeOut);
}

void PulseGeneratorModel::Emit(std::uint32_t samples, std::uint32_t increment, std::uint32_t amplitude, bool negative,
                               std::deque<std::uint8_t>& pipeOut) {
    constexpr double kTwoPi = 6.283185307179586;
    const std::uint32_t n = std::min(samples, kMaxSamplesPerRecord);
    for (std::uint32_t k = 0; k < n; ++k) {
        // One turn is 2^32 phase steps, so the unsigned overflow of m_phase is the wrap at a full
        // turn. An increment of 0x40000000 is a quarter turn per sample.
        const double angle = kTwoPi * static_cast<double>(m_phase) / 4294967296.0;
        const std::int16_t i = pgSample(amplitude, angle, false, m_iMax);
        // Negating the angle flips only Q, as the cosine is even; that reverses the rotation while
        // m_phase still counts up.
        const std::int16_t q = pgSample(amplitude, negative ? -angle : angle, true, m_qMax);
        m_phase += increment;
        std::uint8_t bytes[4];
        std::memcpy(bytes, &i, 2);
        std::memcpy(bytes + 2, &q, 2);
        if (DacJob()) {
            m_dacBytes += 4;
        } else {
            pipeOut.insert(pipeOut.end(), bytes, bytes + 4);
        }
        m_generated.insert(m_generated.end(), bytes, bytes + 4);
    }
}

std::uint32_t PulseGeneratorModel::FullBits() const {
    std::uint32_t bits = 0;
    if (m_job == Job::None) return 0;
    if (m_fifo[0].size() >= m_fifoBytes[0]) bits |= kPgMainFullBit;
    if (m_fifo[1].size() >= m_fifoBytes[1]) bits |= kPgSecondFullBit;
    return bits;
}

bool PulseGeneratorModel::DacBusy() const {
    if (!DacJob() || !m_triggered) return false;
    // Less than one whole record left in a FIFO does not count as busy, since Step could not take
    // it.
    return m_fifo[0].size() >= RecordBytes() || m_fifo[1].size() >= RecordBytes();
}

}  // namespace vyx::fpga
