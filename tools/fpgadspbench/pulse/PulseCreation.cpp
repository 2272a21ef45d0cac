/*
 * Runs pulse jobs on the FPGA by moving records from text files through one buffer per input into
 * the USB pipes, and by polling registers to decide when to send, read back or stop. The commands
 * share a shape: open files, write the scale if there is one, position the DescriptorStream,
 * StartJob, stream, then read results and lower REG_RUN. File commands alternate between feeding
 * and draining in one loop, while DAC commands call Trigger once the first batch is in and bound
 * their waits with DrainWatch. A parse result above 0 asks for another batch, 0 ends that input
 * and a negative one ends the command.
 */
#include "tools/fpgadspbench/pulse/PulseCreation.h"

#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/pulse/DescriptorStream.h"
#include "tools/fpgadspbench/pulse/PulseFileParser.h"
#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <memory>
#include <vector>

namespace vyx::fpgabench {

namespace {

// REG_CONTROL words of the four jobs.
constexpr std::uint32_t kFileIdleWord = 0x120001EF;
// Each run word goes with the idle word before it: StartJob writes the pair in that order, and a
// command that succeeds ends on the same idle word.
constexpr std::uint32_t kFileRunWord = 0x1200018B;
constexpr std::uint32_t kDacIdleWord = 0x121001EF;
constexpr std::uint32_t kDacRunWord = 0x12100183;
constexpr std::uint32_t kPhaseFileIdleWord = 0x240001EF;
constexpr std::uint32_t kPhaseFileRunWord = 0x2400010F;
constexpr std::uint32_t kPhaseDacIdleWord = 0x241001EF;
constexpr std::uint32_t kPhaseDacRunWord = 0x24100107;

// Lies in REG_DAC_BYTES_HI just above the eight count bits, so ReadDacBytes has to mask it off.
constexpr std::uint32_t kDacBusyBit = 0x100;
constexpr std::uint32_t kOutputUnitBytes = 16;

// Ignores the result of fclose, which is enough for inputs and for early returns; an output that
// matters goes through closePulseOutput.
struct PulseFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PulseFile = std::unique_ptr<std::FILE, PulseFileCloser>;

// The file, or null after the failure line `format` (one %s: the name).
PulseFile openPulseFile(std::FILE* console, const char* name, const char* mode, const char* format) {
    PulseFile f(std::fopen(name, mode));
    if (!f) std::fprintf(console, format, name);
    return f;
}

// Closing the output is its last write: a failure there loses samples.
bool closePulseOutput(std::FILE* console, PulseFile output, const char* name) {
    // release() gives up ownership first, so the deleter cannot close the same file a second time,
    // whatever fclose returns.
    if (std::fclose(output.release()) == 0) return true;
    std::fprintf(console, "Error: Failed to write output file %s\n", name);
    return false;
}

constexpr const char* kOpenInput1 = "Error: Failed to open input file #1%s\n";
constexpr const char* kOpenInput2 = "Error: Failed to open input file #2%s\n";
constexpr const char* kOpenInput = "Error: Failed to open input file %s\n";
constexpr const char* kOpenOutput = "Error: Failed to open output file %s\n";

// The file commands' own range check (the DAC commands leave it to the caller).
bool pulseScaleChecked(std::FILE* console, double scale) {
    // Written as a test for the good range so that NaN, which fails both comparisons, is refused
    // too.
    if (scale > 0.0 && scale <= 1.0) return true;
    std::fprintf(console, "Error: Scale Factor %f is out of range. Valid range is (0.0, 1.0].\n", scale);
    return false;
}

// The leading comment lines and the sample clock of a descriptor file; a
// clock that cannot be read leaves the stream failed, so no pulse follows.
std::uint32_t readDescriptorHead(DescriptorStream& stream) {
    // The order is fixed by the file's layout: the clock is the first number after the comments,
    // and the pulses are read from where this leaves the stream.
    stream.SkipCommentLines();
    std::uint32_t clock = 0;
    stream.ReadUnsigned(clock);
    return clock;
}

}  // namespace

// The limit on a DAC command's back-to-back waits: the wait goes on while
// the DAC byte count moves (a long pulse keeps the FIFO full for as long as
// it plays) and gives up once it has stood still for the wait limit.
class PulseCreation::DrainWatch {
public:
    // The time allowance starts at construction, so a watch is made right before the wait it
    // guards.
    DrainWatch(PulseCreation& owner, okFrontPanel_HANDLE device, const char* message)
        : m_owner(owner), m_device(device), m_message(message) {
        Progress();
    }
    // Also called from outside when a batch has been sent, which counts as progress even if the
    // DAC byte count has not moved.
    void Progress() { m_deadline = m_owner.Now() + m_owner.m_waitLimit; }
    // False (with its line) once the wait should end.
    bool Alive() {
        // The register is read only once the deadline has passed, so most polls cost no extra
        // transfer. The first reading just sets the mark: with a limit of 10 s and a count that
        // never moves, the reading at 10 s is stored, the deadline becomes 20 s, and the wait ends
        // there.
        if (m_owner.Now() < m_deadline) return true;
        std::uint32_t lo = 0;
        if (!m_owner.Read(m_device, REG_DAC_BYTES_LO, lo)) return false;
        if (!m_seen || lo != m_lastLo) {
            m_seen = true;
            m_lastLo = lo;
            Progress();
            return true;
        }
        std::fputs(m_message, m_owner.m_out);
        return false;
    }

private:
    // A reference, so a watch must not outlive the PulseCreation that made it; the commands keep
    // theirs on the stack.
    PulseCreation& m_owner;
    okFrontPanel_HANDLE m_device;
    const char* m_message;
    std::chrono::steady_clock::time_point m_deadline;
    // Tells "no reading yet" apart from a reading of 0, so a count still at 0 on the first look is
    // not taken for a standstill.
    bool m_seen = false;
    std::uint32_t m_lastLo = 0;
};

namespace {
constexpr const char* kFifoTimeout = "Error: Timed out waiting for the FPGA to accept more pulses.\n";
constexpr const char* kDacTimeout = "Error: Timed out waiting for the DAC to finish.\n";
}  // namespace

// Keeps a reference to ops and the console it returns at this moment, so ops must outlive this
// object.
PulseCreation::PulseCreation(BoardOps& ops, Clock clock, std::chrono::milliseconds waitLimit)
    : m_ops(ops), m_out(ops.Out()), m_clock(std::move(clock)), m_waitLimit(waitLimit) {}

std::chrono::steady_clock::time_point PulseCreation::Now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// Callers return false on a false result without adding a line, so any message about a register
// failure is left to JobWrite; Read and JobRead work the same way.
bool PulseCreation::Write(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value) {
    return m_ops.JobWrite(device, address, value);
}

bool PulseCreation::Read(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value) {
    return m_ops.JobRead(device, address, value);
}

// The idle word comes first because a failed command leaves its run word behind. The && chain
// stops at the first failed write, so REG_RUN is not raised on a half-set control register.
// raiseRun is false for the dual file command, which raises REG_RUN itself after filling both
// FIFOs.
bool PulseCreation::StartJob(okFrontPanel_HANDLE device, std::uint32_t idleWord, std::uint32_t runWord,
                             bool raiseRun) {
    return Write(device, REG_CONTROL, idleWord) && Write(device, REG_CONTROL, runWord) &&
           (!raiseRun || Write(device, REG_RUN, 1));
}

// A word of 0x12345678 gives iMax 0x1234 and qMax 0x5678. Callers read it before they lower
// REG_RUN; on failure both outputs keep their old values.
bool PulseCreation::ReadIqMax(okFrontPanel_HANDLE device, std::uint32_t& iMax, std::uint32_t& qMax) {
    std::uint32_t v = 0;
    if (!Read(device, REG_IQ_MAX, v)) return false;
    iMax = v >> 16;
    qMax = v & 0xFFFF;
    return true;
}

// Joins a 40-bit count from two registers: hi 0x103 and lo 0x10 give 0x300000010, the 0x100 being
// the busy bit. The two reads are not one step, so callers wait until the DAC is idle and the
// count has stopped moving between them.
bool PulseCreation::ReadDacBytes(okFrontPanel_HANDLE device, std::uint64_t& dacBytes) {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    if (!Read(device, REG_DAC_BYTES_HI, hi) || !Read(device, REG_DAC_BYTES_LO, lo)) return false;
    dacBytes = (static_cast<std::uint64_t>(hi & 0xFF) << 32) | lo;
    return true;
}

// Ends with the register back at 0, so that the next call changes it from 0 to 1 again.
bool PulseCreation::Trigger(okFrontPanel_HANDLE device) {
    return Write(device, REG_TRIGGER, 1) && Write(device, REG_TRIGGER, 0);
}

// The bit is tested before the watch, so a bit that is already clear returns without a look at the
// clock. Each call makes its own watch and so starts with a full allowance.
bool PulseCreation::WaitStatusClear(okFrontPanel_HANDLE device, std::uint32_t bit) {
    DrainWatch watch(*this, device, kFifoTimeout);
    for (;;) {
        std::uint32_t status = 0;
        if (!Read(device, REG_STATUS, status)) return false;
        if ((status & bit) == 0) return true;
        if (!watch.Alive()) return false;
    }
}

// Meant for after the last batch: an idle DAC ends the wait even if the caller still had pulses to
// send.
bool PulseCreation::WaitDacIdle(okFrontPanel_HANDLE device) {
    DrainWatch watch(*this, device, kDacTimeout);
    for (;;) {
        std::uint32_t hi = 0;
        if (!Read(device, REG_DAC_BYTES_HI, hi)) return false;
        if ((hi & kDacBusyBit) == 0) return true;
        if (!watch.Alive()) return false;
    }
}

// A length of 0 succeeds without a write. fwrite is buffered, so success here does not yet mean
// the bytes are on disk; closePulseOutput catches what fails later.
bool PulseCreation::Append(std::FILE* output, const unsigned char* data, unsigned length, const char* outputName) {
    if (length == 0 || std::fwrite(data, 1, length, output) == length) return true;
    std::fprintf(m_out, "Error: Failed to write output file %s\n", outputName);
    return false;
}

// Reads a full buffer, so callers first check that REG_OUTPUT_COUNT is at least bufferLength.
bool PulseCreation::ReadOutputBlock(okFrontPanel_HANDLE device, unsigned char* buffer, unsigned bufferLength,
                                    std::FILE* output, const char* outputName) {
    if (m_ops.ReadUSB(device, PIPE_OUT_MAIN, bufferLength, buffer, bufferLength) < 0) return false;
    return Append(output, buffer, bufferLength, outputName);
}

bool PulseCreation::ReadFinalOutput(okFrontPanel_HANDLE device, unsigned outputCount, unsigned char* buffer,
                                    unsigned bufferLength, std::FILE* output, const char* outputName) {
    // N < bufferLength here, so the padded length fits a buffer whose
    // length is a multiple of 16; ReadUSB refuses any other.
    const unsigned padded = outputCount - outputCount % kOutputUnitBytes + kOutputUnitBytes;
    if (m_ops.ReadUSB(device, PIPE_OUT_MAIN, padded, buffer, bufferLength) < 0) return false;
    return Append(output, buffer, outputCount, outputName);
}

// Expects a started job with REG_RUN raised. p1 and p2 are the last parse results, and a null
// second leaves clock2, buffer2, length2 and p2 unused. buffer1 holds both the first file's
// batches and the samples read back, so its content does not last from one step to the next.
bool PulseCreation::StreamPulsesToFile(okFrontPanel_HANDLE device, DescriptorStream* second, DescriptorStream& first,
                                       std::uint32_t clock1, std::uint32_t clock2, unsigned char* buffer1,
                                       unsigned length1, unsigned char* buffer2, unsigned length2, std::int32_t p1,
                                       std::int32_t p2, std::FILE* output, const char* outputName) {
    for (;;) {
        std::uint32_t status = 0;
        if (p1 > 0) {
            if (!Read(device, REG_STATUS, status)) return false;
            // A full FIFO is passed over rather than waited for, because waiting would also stop
            // the output reads below. Input and output have to take turns.
            if ((status & STATUS_MAIN_FIFO_FULL) == 0) {
                p1 = ParsePulseFile(m_ops, device, first, buffer1, length1, PIPE_IN_MAIN, clock1);
                if (p1 < 0) return false;
            }
        }
        if (second != nullptr && p2 > 0) {
            if (!Read(device, REG_STATUS, status)) return false;
            if ((status & STATUS_SECOND_FIFO_FULL) == 0) {
                p2 = ParsePulseFile(m_ops, device, *second, buffer2, length2, PIPE_IN_SECOND, clock2);
                if (p2 < 0) return false;
            }
        }
        std::uint32_t count = 0;
        if (!Read(device, REG_OUTPUT_COUNT, count)) return false;
        // Goes round again after each block, so the inputs are fed between reads. With length1 at
        // 1024 and 2500 bytes of output, two blocks of 1024 are read here and the last 452 by
        // ReadFinalOutput.
        if (count >= length1) {
            if (!ReadOutputBlock(device, buffer1, length1, output, outputName)) return false;
            continue;
        }
        // The output is complete only once no file has pulses left to send.
        if (p1 != 0 || (second != nullptr && p2 != 0)) continue;
        // Two equal readings in a row are taken as the end. 300 followed by 340 means samples are
        // still arriving, so another round follows.
        std::uint32_t again = 0;
        if (!Read(device, REG_OUTPUT_COUNT, again)) return false;
        if (again != count) continue;
        return ReadFinalOutput(device, count, buffer1, length1, output, outputName);
    }
}

bool PulseCreation::PulseCreationToFile(okFrontPanel_HANDLE device, const char* inputFile, const char* outputFile,
                                        unsigned bufferLength, double scale, std::uint32_t& iMax,
                                        std::uint32_t& qMax) {
    std::vector<unsigned char> buffer(bufferLength);
    PulseFile input = openPulseFile(m_out, inputFile, "r", kOpenInput1);
    if (!input) return false;
    PulseFile output = openPulseFile(m_out, outputFile, "wb", kOpenOutput);
    if (!output) return false;
    if (!pulseScaleChecked(m_out, scale)) return false;
    // The scale is in place before StartJob sets the run word. The second argument of ScaleWord is
    // true in the dual commands and false in the single ones.
    if (!Write(device, REG_SCALE, ScaleWord(scale, false))) return false;
    DescriptorStream stream(input.get());
    const std::uint32_t clock = readDescriptorHead(stream);
    if (!StartJob(device, kFileIdleWord, kFileRunWord, true)) return false;
    // The 1 passed as p1 stands for "not read yet" and makes the loop parse the first batch
    // itself. A file with no pulses therefore prints no line here, unlike in the other descriptor
    // commands.
    if (!StreamPulsesToFile(device, nullptr, stream, clock, 0, buffer.data(), bufferLength, nullptr, 0, 1, 0,
                            output.get(), outputFile))
        return false;
    // The stream still holds the raw FILE pointer, so it must not be read from here on.
    input.reset();
    if (!closePulseOutput(m_out, std::move(output), outputFile)) return false;
    if (!ReadIqMax(device, iMax, qMax) || !Write(device, REG_RUN, 0)) return false;
    // This command's last write reports its failure without the prefix.
    if (okFrontPanel_WriteRegister(device, REG_CONTROL, kFileIdleWord) != 0) {
        std::fputs("Register Write Failed.\n", m_out);
        return false;
    }
    return true;
}

bool PulseCreation::PulseCreationDualToFile(okFrontPanel_HANDLE device, const char* inputFile1,
                                            const char* inputFile2, const char* outputFile, unsigned bufferLength1,
                                            unsigned bufferLength2, double scale, std::uint32_t& iMax,
                                            std::uint32_t& qMax) {
    std::vector<unsigned char> buffer1(bufferLength1);
    std::vector<unsigned char> buffer2(bufferLength2);
    PulseFile input1 = openPulseFile(m_out, inputFile1, "r", kOpenInput1);
    if (!input1) return false;
    PulseFile input2 = openPulseFile(m_out, inputFile2, "r", kOpenInput2);
    if (!input2) return false;
    PulseFile output = openPulseFile(m_out, outputFile, "wb", kOpenOutput);
    if (!output) return false;
    if (!pulseScaleChecked(m_out, scale)) return false;
    if (!Write(device, REG_SCALE, ScaleWord(scale, true))) return false;
    DescriptorStream stream1(input1.get());
    const std::uint32_t clock1 = readDescriptorHead(stream1);
    DescriptorStream stream2(input2.get());
    const std::uint32_t clock2 = readDescriptorHead(stream2);
    // REG_RUN stays down here, so that both FIFOs hold their first batch before the design runs.
    if (!StartJob(device, kFileIdleWord, kFileRunWord, false)) return false;
    const std::int32_t p1 = ParsePulseFile(m_ops, device, stream1, buffer1.data(), bufferLength1, PIPE_IN_MAIN, clock1);
    if (p1 < 0) return false;
    const std::int32_t p2 =
        ParsePulseFile(m_ops, device, stream2, buffer2.data(), bufferLength2, PIPE_IN_SECOND, clock2);
    // Both files must supply pulses. A negative p2 also ends up here and returns without a line,
    // while two empty files print both lines.
    if (p1 < 1 || p2 < 1) {
        if (p1 == 0) std::fputs("Error: Input File #1 Contains 0 Pulses.\n", m_out);
        if (p2 == 0) std::fputs("Error: Input File #2 Contains 0 Pulses.\n", m_out);
        return false;
    }
    if (!Write(device, REG_RUN, 1)) return false;
    // p1 and p2 carry over from the first batches, so a file that is already used up is not parsed
    // again.
    if (!StreamPulsesToFile(device, &stream2, stream1, clock1, clock2, buffer1.data(), bufferLength1, buffer2.data(),
                            bufferLength2, p1, p2, output.get(), outputFile))
        return false;
    input1.reset();
    input2.reset();
    if (!closePulseOutput(m_out, std::move(output), outputFile)) return false;
    // The maxima are read while REG_RUN is still up, and REG_CONTROL goes idle last.
    return ReadIqMax(device, iMax, qMax) && Write(device, REG_RUN, 0) && Write(device, REG_CONTROL, kFileIdleWord);
}

bool PulseCreation::PulseCreationToDac(okFrontPanel_HANDLE device, const char* inputFile, unsigned bufferLength,
                                       double scale, std::uint64_t& dacBytes, std::uint32_t& iMax,
                                       std::uint32_t& qMax) {
    std::vector<unsigned char> buffer(bufferLength);
    PulseFile input = openPulseFile(m_out, inputFile, "r", kOpenInput);
    if (!input) return false;
    if (!Write(device, REG_SCALE, ScaleWord(scale, false))) return false;
    DescriptorStream stream(input.get());
    const std::uint32_t clock = readDescriptorHead(stream);
    if (!StartJob(device, kDacIdleWord, kDacRunWord, true)) return false;
    std::int32_t p = ParsePulseFile(m_ops, device, stream, buffer.data(), bufferLength, PIPE_IN_MAIN, clock);
    if (p == 0) std::fputs("Error: File Contains 0 Pulses.\n", m_out);
    // The trigger follows the first batch, so the DAC has pulses waiting when it starts. A
    // negative p returns here as well, without the empty-file line.
    if (p <= 0 || !Trigger(device)) return false;
    while (p > 0) {
        // With one input and nothing to read back, the command can simply block until there is
        // room. Every batch gets a fresh wait limit this way.
        if (!WaitStatusClear(device, STATUS_MAIN_FIFO_FULL)) return false;
        p = ParsePulseFile(m_ops, device, stream, buffer.data(), bufferLength, PIPE_IN_MAIN, clock);
    }
    input.reset();
    if (p < 0) return false;
    // The order matters: the byte count is read only after the DAC has gone idle, and both results
    // before REG_RUN is lowered.
    return WaitDacIdle(device) && ReadDacBytes(device, dacBytes) && ReadIqMax(device, iMax, qMax) &&
           Write(device, REG_RUN, 0) && Write(device, REG_CONTROL, kDacIdleWord);
}

bool PulseCreation::PulseCreationDualToDac(okFrontPanel_HANDLE device, const char* inputFile1, unsigned bufferLength1,
                                           const char* inputFile2, unsigned bufferLength2, double scale,
                                           std::uint64_t& dacBytes, std::uint32_t& iMax, std::uint32_t& qMax) {
    std::vector<unsigned char> buffer1(bufferLength1);
    std::vector<unsigned char> buffer2(bufferLength2);
    PulseFile input1 = openPulseFile(m_out, inputFile1, "r", kOpenInput1);
    if (!input1) return false;
    PulseFile input2 = openPulseFile(m_out, inputFile2, "r", kOpenInput2);
    if (!input2) return false;
    if (!Write(device, REG_SCALE, ScaleWord(scale, true))) return false;
    DescriptorStream stream1(input1.get());
    const std::uint32_t clock1 = readDescriptorHead(stream1);
    DescriptorStream stream2(input2.get());
    const std::uint32_t clock2 = readDescriptorHead(stream2);
    if (!StartJob(device, kDacIdleWord, kDacRunWord, true)) return false;
    std::int32_t p1 = ParsePulseFile(m_ops, device, stream1, buffer1.data(), bufferLength1, PIPE_IN_MAIN, clock1);
    if (p1 < 0) return false;
    std::int32_t p2 = ParsePulseFile(m_ops, device, stream2, buffer2.data(), bufferLength2, PIPE_IN_SECOND, clock2);
    if (p1 < 1 || p2 < 1) {
        if (p1 == 0) std::fputs("Error: File #1 Contains 0 Pulses.\n", m_out);
        if (p2 == 0) std::fputs("Error: File #2 Contains 0 Pulses.\n", m_out);
        return false;
    }
    // Triggered only once both FIFOs have a batch, so neither input starts out empty.
    if (!Trigger(device)) return false;
    // One watch covers both inputs and the final drain. WaitStatusClear is not used here because
    // blocking on one full FIFO would leave the other without pulses.
    DrainWatch watch(*this, device, kDacTimeout);
    for (;;) {
        std::uint32_t status = 0;
        if (p1 > 0) {
            if (!Read(device, REG_STATUS, status)) return false;
            if ((status & STATUS_MAIN_FIFO_FULL) == 0) {
                p1 = ParsePulseFile(m_ops, device, stream1, buffer1.data(), bufferLength1, PIPE_IN_MAIN, clock1);
                if (p1 < 0) return false;
                // Restarts the limit, so time spent parsing and sending is not held against the
                // DAC.
                watch.Progress();
            }
        }
        if (p2 > 0) {
            if (!Read(device, REG_STATUS, status)) return false;
            if ((status & STATUS_SECOND_FIFO_FULL) == 0) {
                p2 = ParsePulseFile(m_ops, device, stream2, buffer2.data(), bufferLength2, PIPE_IN_SECOND, clock2);
                if (p2 < 0) return false;
                watch.Progress();
            }
        }
        // The busy bit is read after both feeds, so it reflects the DAC after this round's
        // batches.
        std::uint32_t hi = 0;
        if (!Read(device, REG_DAC_BYTES_HI, hi)) return false;
        // A DAC that runs dry between batches does not end the job while a
        // file still has pulses.
        if ((hi & kDacBusyBit) == 0 && p1 <= 0 && p2 <= 0) break;
        // Reached while the DAC plays or a file has pulses left; it ends the job when no batch can
        // be sent and the byte count stands still.
        if (!watch.Alive()) return false;
    }
    input1.reset();
    input2.reset();
    return ReadDacBytes(device, dacBytes) && ReadIqMax(device, iMax, qMax) && Write(device, REG_RUN, 0) &&
           Write(device, REG_CONTROL, kDacIdleWord);
}

bool PulseCreation::PulseCreationPhaseContinuousToFile(okFrontPanel_HANDLE device, const char* inputFile,
                                                       const char* outputFile, unsigned bufferLength,
                                                       std::uint64_t& fileBytes) {
    // Set before any check, so a refused call reports 0. After a later failure it holds the bytes
    // appended up to then.
    fileBytes = 0;
    // A buffer smaller than one record would make capacity 0, and a batch of 0 is read below as
    // the end of the file.
    if (bufferLength < PhaseContinuousRecord::kBytes) {
        std::fputs("Error: Invalid Parameter\n", m_out);
        return false;
    }
    std::vector<unsigned char> buffer(bufferLength);
    PulseFile input = openPulseFile(m_out, inputFile, "r", kOpenInput);
    if (!input) return false;
    PulseFile output = openPulseFile(m_out, outputFile, "wb", kOpenOutput);
    if (!output) return false;
    DescriptorStream stream(input.get());
    stream.SkipCommentLines();
    if (!StartJob(device, kPhaseFileIdleWord, kPhaseFileRunWord, true)) return false;
    std::uint32_t status = 0;
    if (!Read(device, REG_STATUS, status)) return false;
    // Rounds down to whole records: a buffer of two and a half records carries two per batch.
    const unsigned capacity = bufferLength / PhaseContinuousRecord::kBytes;
    // Starts at 1 so that a FIFO that is full on the first look, before anything has been parsed,
    // does not pass for the end of the file.
    unsigned batch = 1;
    for (;;) {
        if ((status & STATUS_MAIN_FIFO_FULL) == 0) {
            batch = ReadPhaseContinuousBatch(stream, buffer.data(), capacity);
            if (m_ops.WriteUSB(device, PIPE_IN_MAIN, batch * PhaseContinuousRecord::kBytes, buffer.data(),
                               bufferLength) < 0)
                return false;
        }
        std::uint32_t count = 0;
        if (!Read(device, REG_OUTPUT_COUNT, count)) return false;
        if (count >= bufferLength) {
            if (!ReadOutputBlock(device, buffer.data(), bufferLength, output.get(), outputFile)) return false;
            fileBytes += bufferLength;
            // The FIFO test at the top uses the status from the round before, so each way back to
            // it has to refresh the value first.
            if (!Read(device, REG_STATUS, status)) return false;
            continue;
        }
        // The end test of StreamPulsesToFile: the file is used up and the count is the same twice
        // running.
        if (batch == 0) {
            std::uint32_t again = 0;
            if (!Read(device, REG_OUTPUT_COUNT, again)) return false;
            if (again == count) {
                if (!ReadFinalOutput(device, count, buffer.data(), bufferLength, output.get(), outputFile))
                    return false;
                // Adds the real count, not the padded length: 1024 + 1024 + 452 gives 2500, the
                // size of the file.
                fileBytes += count;
                break;
            }
        }
        if (!Read(device, REG_STATUS, status)) return false;
    }
    input.reset();
    if (!closePulseOutput(m_out, std::move(output), outputFile)) return false;
    return Write(device, REG_RUN, 0) && Write(device, REG_CONTROL, kPhaseFileIdleWord);
}

bool PulseCreation::PulseCreationPhaseContinuousToDac(okFrontPanel_HANDLE device, const char* inputFile,
                                                      unsigned bufferLength, std::uint64_t& dacBytes) {
    if (bufferLength < PhaseContinuousRecord::kBytes) {
        std::fputs("Error: Invalid Parameter\n", m_out);
        return false;
    }
    std::vector<unsigned char> buffer(bufferLength);
    PulseFile input = openPulseFile(m_out, inputFile, "r", kOpenInput);
    if (!input) return false;
    DescriptorStream stream(input.get());
    stream.SkipCommentLines();
    if (!StartJob(device, kPhaseDacIdleWord, kPhaseDacRunWord, true)) return false;
    const unsigned capacity = bufferLength / PhaseContinuousRecord::kBytes;
    // Makes Trigger run once, after the first batch has been written.
    bool first = true;
    DrainWatch watch(*this, device, kDacTimeout);
    for (;;) {
        const unsigned batch = ReadPhaseContinuousBatch(stream, buffer.data(), capacity);
        if (batch > 0) {
            if (m_ops.WriteUSB(device, PIPE_IN_MAIN, batch * PhaseContinuousRecord::kBytes, buffer.data(),
                               bufferLength) < 0)
                return false;
            watch.Progress();
        }
        if (first && !Trigger(device)) return false;
        first = false;
        std::uint32_t hi = 0;
        if (!Read(device, REG_DAC_BYTES_HI, hi)) return false;
        if ((hi & kDacBusyBit) != 0) {
            // Two limits work together here. WaitStatusClear bounds the wait for a full FIFO; once
            // the records are used up and the FIFO has room it returns at once, and the outer
            // watch ends the job if the DAC stays busy without moving its count.
            if (!WaitStatusClear(device, STATUS_MAIN_FIFO_FULL) || !watch.Alive()) return false;
            continue;
        }
        // A DAC that runs dry between batches does not end the job while
        // the file still has records.
        if (batch == 0) break;
    }
    input.reset();
    // dacBytes is set only here, so a command that fails earlier leaves the caller's value as it
    // was.
    return ReadDacBytes(device, dacBytes) && Write(device, REG_RUN, 0) && Write(device, REG_CONTROL, kPhaseDacIdleWord);
}

}  // namespace vyx::fpgabench
