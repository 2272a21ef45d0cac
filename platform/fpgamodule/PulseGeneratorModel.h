#pragma once
// The pulse-generator jobs of the simulated design: the records that the
// host streams into the input FIFOs of pipe-ins 0x80 and 0x82 and the sample
// stream the generator makes of each of them.  A job is armed by its run
// word in the control register (the records of a dual job may come before
// the run register rises), runs while the run register is 1 (DAC jobs once
// the trigger has been given too) and ends with an idle word.
//
// The generator moves at the pace of the host's polls: each poll of the
// status, output-count or DAC-count registers takes one record from each
// input FIFO and makes its samples, so that a test's call sequence fixes
// the whole stream.  The samples go to pipe-out 0xA0 (file jobs) or, as a
// byte count, to the DAC (DAC jobs).  Used by SimulatedBoard under its lock.
//
// Records as the generator reads them (little-endian 32-bit words):
//   pulse record, 32 bytes: word 4 the duration in samples, word 5 the
//     phase increment, word 7 bits 15..0 the amplitude (0x8000 = full
//     scale) and bit 16 a negative frequency; the other words are ignored.
//   phase-continuous record, 16 bytes: word 0 the samples, word 1 the phase
//     increment, word 2 the start phase, word 3 bits 15..0 the amplitude
//     and bit 16 "go on from the phase the previous record ended at".
// Each record gives min(samples, kMaxSamplesPerRecord) samples of 4 bytes
// (I then Q, signed 16-bit): I = A cos(phase), Q = A sin(phase), A the
// record's amplitude times the scale register (pulse jobs).
#include <cstdint>
#include <deque>
#include <vector>

namespace vyx::fpga {

class PulseGeneratorModel {
public:
    static constexpr std::uint32_t kMaxSamplesPerRecord = 256;
    static constexpr std::size_t kDefaultFifoBytes = 65536;

    enum class Job { None, PulseToFile, PulseToDac, PhaseContinuousToFile, PhaseContinuousToDac };

    void Reset();
    // Input FIFO size of pipe-in 0x80 or 0x82 in bytes: the full bit shows
    // while at least this many bytes wait.
    void SetFifoBytes(int pipe, std::size_t bytes);

    // Register writes the model follows.
    void ControlWritten(std::uint32_t word);
    void RunWritten(std::uint32_t value);
    void TriggerWritten(std::uint32_t value);
    void ScaleWritten(std::uint32_t value) { m_scale = value; }

    // True when the pipe's bytes are the job's records (they are then kept
    // in the FIFO, not in the plain pipe sink).
    bool TakesPipe(int pipe) const;
    void PipeWritten(int pipe, const unsigned char* data, long length);

    // One poll: one record from each FIFO, if the job runs.
    void Step(std::deque<std::uint8_t>& pipeOut);
    // REG_STATUS bits 2 and 12 of the FIFOs.
    std::uint32_t FullBits() const;
    bool DacBusy() const;
    std::uint64_t DacBytes() const { return m_dacBytes; }
    std::uint32_t IqMax() const { return m_iMax << 16 | m_qMax; }
    Job CurrentJob() const { return m_job; }
    // Every byte the generator made in the current (or last) job, in order.
    const std::vector<std::uint8_t>& Generated() const { return m_generated; }

private:
    void Produce(const std::uint8_t* record, std::deque<std::uint8_t>& pipeOut);
    void Emit(std::uint32_t samples, std::uint32_t increment, std::uint32_t amplitude, bool negative,
              std::deque<std::uint8_t>& pipeOut);
    bool Running() const;
    bool DacJob() const { return m_job == Job::PulseToDac || m_job == Job::PhaseContinuousToDac; }
    std::size_t RecordBytes() const;

    Job m_job = Job::None;
    bool m_run = false;
    bool m_triggered = false;
    std::uint32_t m_scale = 0;
    std::deque<std::uint8_t> m_fifo[2];
    std::size_t m_fifoBytes[2] = {kDefaultFifoBytes, kDefaultFifoBytes};
    std::uint32_t m_phase = 0;
    std::uint64_t m_dacBytes = 0;
    std::uint32_t m_iMax = 0;
    std::uint32_t m_qMax = 0;
    std::vector<std::uint8_t> m_generated;
};

}  // namespace vyx::fpga
