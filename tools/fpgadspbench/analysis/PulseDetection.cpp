/*
 * Turns a recorded sample file into a text table of pulses by driving the board through registers
 * and two pipes. Run takes its values from the batch texts or, through Ask, from the console, and
 * hands them to Detect, which checks them, sets up the detector and then loops. Each pass sends at
 * most one buffer of input and then collects waiting records, with the same buffer serving both
 * directions. When the input is used up, a zero-padded block is sent and a deadline bounds the
 * wait for the remaining records. The report is closed before the final error checks, so it
 * outlives a failed check.
 */
#include "tools/fpgadspbench/analysis/PulseDetection.h"

#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vyx::fpgabench {

namespace {

constexpr std::uint32_t kPdIdleWord = 0x1EF;
constexpr std::uint32_t kPdRunWord = 0x18E;
constexpr std::uint32_t kPdEndWord = 0xEF;
constexpr std::uint32_t kPdOverflowBit = 1u << 24;
// Input is sent only in multiples of this: a read of 100 bytes sends 96 and leaves 4 for the flush
// block.
constexpr unsigned kPdUnitBytes = 16;
constexpr unsigned kPdMinBuffer = 16384;
// Must be a multiple of kPdUnitBytes and hold the up to 15 leftover bytes, or the length of the
// zero fill would wrap. It must also fit in kPdMinBuffer, since the block is built in the transfer
// buffer.
constexpr unsigned kPdFlushBytes = 128;
constexpr unsigned kPdRecordBytes = 32;
constexpr unsigned kPdDrainWaitMs = 100;

constexpr const char* kPdWindowRange = "Error: %u is out of range. Valid window size is 1, 2, 4, 8 or 16.\n";
constexpr const char* kPdOpenOutput = "Error: Failed to open output file %s\n";

bool pdWindowValid(std::uint32_t w) { return w == 1 || w == 2 || w == 4 || w == 8 || w == 16; }

// A unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct PdFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PdFile = std::unique_ptr<std::FILE, PdFileCloser>;

// A batch text as a decimal number; a text that is not one reads as 0.
double pdNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A text without digits gives 0, which is no valid window size, so Detect refuses it.
std::uint32_t pdUnsigned(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// Little-endian whatever the host's byte order: the loop starts at the highest byte, so 10 27 00
// 00 gives 0x2710, which is 10000.
std::uint64_t pdField(const unsigned char* at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

// One report line per record that has a following record in the block:
// records are 32 bytes apart, the following start time 32 bytes on.
void pdWriteLines(std::FILE* report, const unsigned char* block, unsigned bytes, double rateHz, double scale) {
    const unsigned records = bytes / kPdRecordBytes;
    // Written as r + 1 < records because records - 1 would wrap for an empty block.
    for (unsigned r = 0; r + 1 < records; ++r) {
        // Peak is at byte 0, average at 4, the 8-byte start at 8 and duration at 16; bytes 20 to
        // 31 are not used.
        const unsigned char* rec = block + r * kPdRecordBytes;
        const double peak = static_cast<double>(pdField(rec, 4));
        const double average = static_cast<double>(pdField(rec + 4, 4));
        const double start = static_cast<double>(pdField(rec + 8, 8));
        const double duration = static_cast<double>(pdField(rec + 16, 4));
        const double next = static_cast<double>(pdField(rec + kPdRecordBytes + 8, 8));
        // A peak of 10000 at scale 1e-7 gives 1e-3, over 100 is 1e-5, so -50 + 30 = -20 dB. Start
        // times count from 1: a start of 9 at 1 MHz prints as 8e-06, and a next start of 25 gives
        // an interval of 1.6e-05.
        std::fprintf(report, "%g\t%g\t%g\t%g\t%g\n", static_cast<double>(static_cast<float>(10.0 * std::log10(peak * scale / 100.0) + 30.0)),
                     static_cast<double>(static_cast<float>(10.0 * std::log10(average * scale / 100.0) + 30.0)),
                     static_cast<double>(static_cast<float>((start - 1.0) / rateHz)),
                     static_cast<double>(static_cast<float>(duration / rateHz)),
                     static_cast<double>(static_cast<float>((next - start) / rateHz)));
    }
}

}  // namespace

// For -20 dB and scale 1e-7 the power is 1e-5, times 100 is 1e-3, divided by 1e-14 * 2^32 is about
// 23.28, so the word is 23.
std::uint32_t PdwThresholdWord(double thresholdDb, double scale) {
    return RoundedLow32(std::pow(10.0, (thresholdDb - 30.0) / 10.0) * 100.0 / (scale * scale * 4294967296.0));
}

// Only references to ops and console are kept, so both must outlive this object.
PulseDetection::PulseDetection(BoardOps& ops, BenchConsole& console, Clock clock, std::chrono::milliseconds waitLimit)
    : m_ops(ops), m_console(console), m_out(ops.Out()), m_clock(std::move(clock)), m_waitLimit(waitLimit) {}

std::chrono::steady_clock::time_point PulseDetection::Now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool PulseDetection::Ask(PulseDetectionValues& v) {
    if (!m_console.AskFileName("Input File Name: ", v.input)) return false;
    for (;;) {
        if (!m_console.AskFileName("Output File Name: ", v.output)) return false;
        // Opening for writing proves the path usable but also creates or empties the file; the
        // probe closes at once and Detect opens it again.
        if (PdFile probe{std::fopen(v.output.c_str(), "w")}) break;
        std::fprintf(m_out, kPdOpenOutput, v.output.c_str());
    }
    if (!m_console.AskDouble("Sample Rate (Hz): ", v.sampleRateHz)) return false;
    // The negated test also refuses NaN, which a plain <= 0 would let through.
    while (!(v.sampleRateHz > 0.0)) {
        std::fprintf(m_out, "Error: %f Sample Rate is out of range. Must be greater than 0.\n", v.sampleRateHz);
        if (!m_console.AskDouble("Sample Rate (Hz): ", v.sampleRateHz)) return false;
    }
    if (!m_console.AskDouble("Scale Factor: ", v.scale)) return false;
    while (!(v.scale > 0.0)) {
        std::fprintf(m_out, "Error: %f Scale Factor must be greater than 0.\n", v.scale);
        if (!m_console.AskDouble("Scale Factor: ", v.scale)) return false;
    }
    if (!m_console.AskDouble("Power Threshold (dB): ", v.thresholdDb)) return false;
    // This range is wider than the one Detect accepts: 0.5 dB passes here and is refused there.
    while (v.thresholdDb > 30.0 || v.thresholdDb < -160.0) {
        std::fprintf(m_out, "Error: %f db is out of range. Valid range is 30 dB to -160 dBFS.\n", v.thresholdDb);
        if (!m_console.AskDouble("Power Threshold (dB): ", v.thresholdDb)) return false;
    }
    std::uint64_t window = 0;
    if (!m_console.AskDecimal("Window Size (1, 2, 4, 8, 16): ", window)) return false;
    // The cast keeps the low 32 bits, so 4294967297 would look like 1; the comparison on the full
    // value refuses it.
    while (!pdWindowValid(static_cast<std::uint32_t>(window)) || window > 16) {
        std::fprintf(m_out, kPdWindowRange, static_cast<unsigned>(window));
        if (!m_console.AskDecimal("Window Size (1, 2, 4, 8, 16): ", window)) return false;
    }
    v.window = static_cast<std::uint32_t>(window);
    return true;
}

bool PulseDetection::Run(okFrontPanel_HANDLE device, unsigned bufferLength, const std::string& input,
                         const std::string& output, const std::string& sampleRate, const std::string& scale,
                         const std::string& threshold, const std::string& window, const std::string&,
                         const std::string&) {
    PulseDetectionValues values;
    if (input.empty()) {
        if (!Ask(values)) return false;
    } else {
        // The two spare texts take no part in the run.
        values.input = input;
        values.output = output;
        values.sampleRateHz = pdNumber(sampleRate);
        values.scale = pdNumber(scale);
        values.thresholdDb = pdNumber(threshold);
        values.window = pdUnsigned(window);
    }
    return Detect(device, bufferLength, values);
}

// The buffer, the files, the threshold and the window are checked before the first register write,
// so a refused run leaves the board as it was.
bool PulseDetection::Detect(okFrontPanel_HANDLE device, unsigned bufferLength, const PulseDetectionValues& v) {
    const std::uint32_t thresholdWord = PdwThresholdWord(v.thresholdDb, v.scale);
    if (bufferLength % kPdUnitBytes != 0 || bufferLength < kPdMinBuffer) {
        std::fprintf(m_out, "Error: Invalid buffer size: %u\n", bufferLength);
        return false;
    }
    PdFile in(std::fopen(v.input.c_str(), "rb"));
    if (!in) {
        std::fprintf(m_out, "Error: Failed to open input file %s\n", v.input.c_str());
        return false;
    }
    // Opened before the threshold and window checks, so a run refused by those still leaves an
    // empty report.
    PdFile report(std::fopen(v.output.c_str(), "w"));
    if (!report) {
        std::fprintf(m_out, kPdOpenOutput, v.output.c_str());
        return false;
    }
    if (v.thresholdDb > 0.0 || v.thresholdDb < -60.0) {
        std::fprintf(m_out, "Error: %f dbFS is out of range [-60 dBFS, 0 dBFS].\n", v.thresholdDb);
        return false;
    }
    if (!pdWindowValid(v.window)) {
        std::fprintf(m_out, kPdWindowRange, v.window);
        return false;
    }
    std::vector<unsigned char> buffer(bufferLength);
    // Threshold and window go in before the control words, and REG_RUN is raised last. The first
    // failed write ends the chain.
    if (!m_ops.JobWrite(device, REG_PDW_THRESHOLD, thresholdWord) || !m_ops.JobWrite(device, REG_PDW_WINDOW, v.window) ||
        !m_ops.JobWrite(device, REG_CONTROL, kPdIdleWord) || !m_ops.JobWrite(device, REG_CONTROL, kPdRunWord) ||
        !m_ops.JobWrite(device, REG_RUN, 1))
        return false;
    std::fputs("PEAK_PWR\tAVG_PWR\tSTART_TIME\tDURATION\tPRI\n", report.get());

    // A block read is at most one buffer of whole records.
    const unsigned maxBlock = bufferLength / kPdRecordBytes * kPdRecordBytes;
    bool inputEnded = false;
    // Has no effect until the input ends, when it is set anew.
    auto deadline = Now();
    for (;;) {
        if (!inputEnded) {
            std::uint32_t status = 0;
            if (!m_ops.JobRead(device, REG_STATUS, status)) return false;
            // A full FIFO only skips the sending; the pass still goes on to collect records, so
            // output keeps moving while input waits.
            if ((status & STATUS_MAIN_FIFO_FULL) == 0) {
                const std::size_t n = std::fread(buffer.data(), 1, bufferLength, in.get());
                const auto whole = static_cast<unsigned>(n / kPdUnitBytes * kPdUnitBytes);
                if (whole > 0 && m_ops.WriteUSB(device, PIPE_IN_MAIN, whole, buffer.data(), bufferLength) < 0)
                    return false;
                // A short read marks the end. A file that fills its last buffer exactly needs one
                // more read, which returns 0 bytes and sends only the flush block.
                if (n < bufferLength) {
                    // The input ended: its leftover bytes and zeros flush the detector.
                    const std::size_t left = n - whole;
                    // With fewer than 16 bytes read, whole is 0 and source and destination are the
                    // same, which memmove allows and memcpy does not.
                    std::memmove(buffer.data(), buffer.data() + whole, left);
                    std::memset(buffer.data() + left, 0, kPdFlushBytes - left);
                    if (m_ops.WriteUSB(device, PIPE_IN_MAIN, kPdFlushBytes, buffer.data(), bufferLength) < 0)
                        return false;
                    inputEnded = true;
                    deadline = Now() + m_waitLimit;
                }
            }
        }
        std::uint32_t count = 0;
        if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
        // Cut to whole records and to one buffer: with 19200 bytes waiting and a 16384-byte
        // buffer, this pass takes 16384 and leaves 2816.
        const unsigned block = std::min(count / kPdRecordBytes * kPdRecordBytes, maxBlock);
        if (block > 0) {
            if (m_ops.ReadUSB(device, PIPE_OUT_MAIN, block, buffer.data(), bufferLength) < 0) return false;
            pdWriteLines(report.get(), buffer.data(), block, v.sampleRateHz, v.scale);
            // Renewed with every block, so the limit measures time without records, not the whole
            // drain.
            deadline = Now() + m_waitLimit;
            continue;
        }
        if (!inputEnded) continue;
        std::uint32_t pending = 0;
        if (!m_ops.JobRead(device, REG_INPUT_PENDING, pending)) return false;
        // Records may have arrived after the count above was read, so the count is read again once
        // the input is empty, and once more after a pause. Only two zeros end the loop.
        if (pending == 0) {
            if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
            if (count == 0) {
                m_ops.Sleep(kPdDrainWaitMs);
                if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
                if (count == 0) break;
            }
        }
        if (Now() >= deadline) {
            std::fputs("Error: Timed out waiting for the pulse detector to drain.\n", m_out);
            return false;
        }
    }
    // Closing writes out what is still buffered, so a full disk can show here. release() keeps the
    // unique_ptr from closing the file a second time.
    if (std::fclose(report.release()) != 0) {
        std::fprintf(m_out, "Error: Failed to write output file %s\n", v.output.c_str());
        return false;
    }
    in.reset();
    buffer = {};
    std::uint32_t status = 0;
    // From here on a failure returns with REG_RUN still 1 and the run word still in REG_CONTROL;
    // only a run that passes both checks resets them.
    if (!m_ops.JobRead(device, REG_STATUS, status)) return false;
    if ((status & STATUS_DDR3_FIFO_ERRORS) != 0) {
        std::fprintf(m_out, "Error: DDR3 FIFO OVERFLOW/UNDERFLOW (0x%X)\n", status & STATUS_DDR3_FIFO_ERRORS);
        return false;
    }
    std::uint32_t pdw = 0;
    if (!m_ops.JobRead(device, REG_PDW_STATUS, pdw)) return false;
    if ((pdw & kPdOverflowBit) != 0) {
        std::fputs("Error: PDW Overflow Error\n", m_out);
        return false;
    }
    return m_ops.JobWrite(device, REG_RUN, 0) && m_ops.JobWrite(device, REG_CONTROL, kPdEndWord);
}

}  // namespace vyx::fpgabench
