/*
 * Runs a sample file through the board's FFT and stores the results as text or binary. Command
 * gathers the settings from the console, builds the window and mask tables and calls Run, which
 * can also be called directly. Run checks its arguments, loads configuration and tables through
 * registers, raises REG_RUN and then alternates between draining output and sending input. Drain
 * moves whole lines only, using the output count its caller read last, so that count has to be
 * refreshed before each call. After the input ends, the loop goes on until the done bit is set or
 * the deadline passes.
 */
#include "tools/fpgadspbench/analysis/StreamingFFT.h"

#include "tools/fpgadspbench/analysis/FftWindows.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"

#include <bit>
#include <memory>

namespace vyx::fpgabench {

namespace {

constexpr std::uint32_t kSfIdleWord = 0x350001EF;
constexpr std::uint32_t kSfRunWord = 0x3500008F;
// Bits 12 and 20, which FftConfigWord leaves clear: its length constant ends below bit 11, the
// length's logarithm sits in bits 16 to 19, and the rest starts at bit 24.
constexpr std::uint32_t kSfLatchBits = 0x00101000;
// A rectangular entry goes out as 0x8000 and then 0x18000. An entry with bit 16 already set would
// make both writes alike.
constexpr std::uint32_t kSfWindowLatch = 0x10000;
// Mask entries must stay below this bit: 100000 goes out as 0x000186A0 and then 0x800186A0.
constexpr std::uint32_t kSfMaskLatch = 0x80000000;
constexpr std::uint32_t kSfDoneBit = 0x1;
// Compared with the whole status word, so one extra or one missing bit fails the run.
constexpr std::uint32_t kSfCleanStatus = 0x100003;
constexpr unsigned kSfUnitBytes = 16;
constexpr unsigned kSfMinBuffer = 16384;
constexpr unsigned kSfDrainWaitMs = 10;
constexpr std::uint32_t kSfMinAverages = 8;
constexpr std::uint32_t kSfMaxAverages = 65536;

struct SfFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using SfFile = std::unique_ptr<std::FILE, SfFileCloser>;

// The default case stands for 2048; callers check the length with FftLengthValid first.
std::uint32_t sfLengthConstant(std::uint32_t length) {
    switch (length) {
    case 128:
        return 0x006A;
    case 256:
        return 0x00AA;
    case 512:
        return 0x01AA;
    case 1024:
        return 0x02AA;
    default:
        return 0x06AA;
    }
}

// Little-endian whatever the host's byte order: A0 86 01 00 gives 100000.
std::uint32_t sfWord(const unsigned char* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

// The text form of whole lines: each line begins with a newline and every
// value is followed by a tab.
void sfWriteText(std::FILE* output, const unsigned char* data, unsigned bytes, std::uint32_t mode,
                 unsigned lineBytes) {
    const unsigned words = lineBytes / 4;
    for (unsigned line = 0; line + lineBytes <= bytes; line += lineBytes) {
        const unsigned char* at = data + line;
        std::fputc('\n', output);
        // One flag per bit, lowest bit first: a line for length 128 is 16 bytes, or 4 words, and
        // prints 128 flags.
        if (mode == 3) {
            for (unsigned w = 0; w < words; ++w)
                for (unsigned b = 0; b < 32; ++b) std::fputs((sfWord(at + 4 * w) >> b & 1) ? "1\t" : "0\t", output);
        } else if (mode == 1) {
            // The top bit of each word is the mask flag and the low 31 bits are the value, so a
            // spectrum takes two rows of text: 0x80000005 prints 1 in the first and 5 in the
            // second.
            for (unsigned w = 0; w < words; ++w) std::fputs((sfWord(at + 4 * w) >> 31) ? "1\t" : "0\t", output);
            std::fputc('\n', output);
            for (unsigned w = 0; w < words; ++w) std::fprintf(output, "%u\t", sfWord(at + 4 * w) & 0x7FFFFFFF);
        } else {
            for (unsigned w = 0; w < words; ++w) std::fprintf(output, "%u\t", sfWord(at + 4 * w));
        }
    }
}

}  // namespace

bool FftLengthValid(std::uint32_t length) {
    return length == 128 || length == 256 || length == 512 || length == 1024 || length == 2048;
}

// Length 1024 with 8 averages in mode 1 gives 0x120A02AA: mode 1 and 3 - 1 = 2 make 0x12, the
// logarithm 10 is 0x0A, and 0x02AA is the length constant. Subtracting 1 lets 65536, whose
// logarithm is 16, fit in four bits as 15; an average count of 1 would wrap.
std::uint32_t FftConfigWord(std::uint32_t length, std::uint32_t averages, std::uint32_t mode) {
    const auto logAverages = static_cast<std::uint32_t>(std::countr_zero(averages));
    const auto logLength = static_cast<std::uint32_t>(std::countr_zero(length));
    return ((mode << 4 | (logAverages - 1)) & 0xFF) << 24 | logLength << 16 | sfLengthConstant(length);
}

// Keeps a reference to ops, which must outlive this object. A null clock means the steady clock.
StreamingFFT::StreamingFFT(BoardOps& ops, Clock clock, std::chrono::milliseconds waitLimit)
    : m_ops(ops), m_out(ops.Out()), m_clock(std::move(clock)), m_waitLimit(waitLimit) {}

std::chrono::steady_clock::time_point StreamingFFT::Now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool StreamingFFT::Drain(okFrontPanel_HANDLE device, unsigned count, unsigned char* buffer, unsigned bufferLength,
                         std::FILE* output, std::uint32_t mode, bool text, unsigned lineBytes) {
    // At most one buffer of whole lines per read; the rest waits for the next.
    const unsigned maxBytes = bufferLength / lineBytes * lineBytes;
    // With 8192-byte lines and a count of 20000, a 16400-byte buffer takes 16384 bytes. The
    // longest line is 8192 bytes and the smallest buffer 16384, so at least two lines always fit.
    const unsigned bytes = std::min(count / lineBytes * lineBytes, maxBytes);
    // Less than a whole line is not an error: it stays on the board until a later count covers the
    // line.
    if (bytes == 0) return true;
    if (m_ops.ReadUSB(device, PIPE_OUT_MAIN, bytes, buffer, bufferLength) < 0) return false;
    if (text) sfWriteText(output, buffer, bytes, mode, lineBytes);
    else std::fwrite(buffer, 1, bytes, output);
    return true;
}

bool StreamingFFT::Run(okFrontPanel_HANDLE device, const char* inputFile, const char* outputFile,
                       unsigned bufferLength, std::uint32_t length, std::uint32_t averages,
                       const std::vector<std::int32_t>& window, std::uint32_t mode, bool text,
                       const std::vector<std::int32_t>& mask) {
    if (!FftLengthValid(length)) {
        std::fprintf(m_out, "Error: Invalid FFT Length: %u\n", length);
        return false;
    }
    // The power-of-two test matters because the config word counts trailing zeros: 24 has three,
    // just like 8, and would be set up as 8.
    if (averages < kSfMinAverages || averages > kSfMaxAverages || !std::has_single_bit(averages)) {
        std::fprintf(m_out, "Error: Invalid FFT Average Value: %u\n", averages);
        return false;
    }
    if (bufferLength % kSfUnitBytes != 0 || bufferLength < kSfMinBuffer) {
        std::fprintf(m_out, "Error: Invalid buffer size: %u\n", bufferLength);
        return false;
    }
    if (mode != 0 && mode != 1 && mode != 3) {
        std::fprintf(m_out, "Error: Invalid Mode Value: %u\n", mode);
        return false;
    }
    // Mode 0 never reads the mask, so its table may then be empty.
    const bool masked = mode != 0;
    // Tables shorter than the length would be read beyond their end.
    if (window.size() < length || (masked && mask.size() < length)) {
        std::fprintf(m_out, "Error: FFT tables shorter than the FFT Length: %u\n", length);
        return false;
    }
    SfFile in(std::fopen(inputFile, "rb"));
    if (!in) {
        std::fprintf(m_out, "Error: Failed to open input file %s\n", inputFile);
        return false;
    }
    // The arguments are checked before this point, so a refused setting neither creates nor
    // empties the output file.
    SfFile output(std::fopen(outputFile, text ? "w" : "wb"));
    if (!output) {
        std::fprintf(m_out, "Error: Failed to open output file %s\n", outputFile);
        return false;
    }
    std::vector<unsigned char> buffer(bufferLength);
    const std::uint32_t config = FftConfigWord(length, averages, mode);
    // The configuration is written plain, with the latch bits and plain again, so the bits go up
    // and come back down around an unchanged value.
    if (!m_ops.JobWrite(device, REG_CONTROL, kSfIdleWord) || !m_ops.JobWrite(device, REG_CONTROL, kSfRunWord) ||
        !m_ops.JobWrite(device, REG_FFT_CONFIG, config) ||
        !m_ops.JobWrite(device, REG_FFT_CONFIG, config | kSfLatchBits) ||
        !m_ops.JobWrite(device, REG_FFT_CONFIG, config))
        return false;
    // Each entry is written plain and then with the latch bit. No index goes along, so the order
    // of the writes is what places an entry.
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto w = static_cast<std::uint32_t>(window[i]);
        if (!m_ops.JobWrite(device, REG_FFT_WINDOW, w) || !m_ops.JobWrite(device, REG_FFT_WINDOW, w | kSfWindowLatch))
            return false;
    }
    if (masked) {
        for (std::uint32_t i = 0; i < length; ++i) {
            const auto m = static_cast<std::uint32_t>(mask[i]);
            if (!m_ops.JobWrite(device, REG_FFT_MASK, m) || !m_ops.JobWrite(device, REG_FFT_MASK, m | kSfMaskLatch))
                return false;
        }
    }
    // Raised only after the configuration and tables are complete.
    if (!m_ops.JobWrite(device, REG_RUN, 1)) return false;
    // Mask-only lines hold one bit per point, the others one 32-bit word: length 1024 gives 128 or
    // 4096 bytes.
    const unsigned lineBytes = mode == 3 ? length / 8 : 4 * length;
    std::uint32_t count = 0;
    // The loop starts with a Drain, so it needs a count before its first pass.
    if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
    bool inputEnded = false;
    auto deadline = Now();
    for (;;) {
        if (!Drain(device, count, buffer.data(), bufferLength, output.get(), mode, text, lineBytes)) return false;
        if (inputEnded) {
            if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
            // As long as whole lines keep coming, the deadline moves on and the status is not
            // looked at. A remainder shorter than a line falls through, so it cannot hold the loop
            // here.
            if (count >= lineBytes) {
                deadline = Now() + m_waitLimit;
                if (!Drain(device, count, buffer.data(), bufferLength, output.get(), mode, text, lineBytes) ||
                    !m_ops.JobRead(device, REG_OUTPUT_COUNT, count))
                    return false;
                continue;
            }
            std::uint32_t status = 0;
            if (!m_ops.JobRead(device, REG_STATUS, status)) return false;
            if ((status & kSfDoneBit) != 0) {
                // Lines can land between the count read above and the done bit, so the count is
                // read again after a short pause and drained before leaving.
                m_ops.Sleep(kSfDrainWaitMs);
                if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count) ||
                    !Drain(device, count, buffer.data(), bufferLength, output.get(), mode, text, lineBytes))
                    return false;
                break;
            }
            if (Now() >= deadline) {
                std::fputs("Error: Timed out waiting for the FFT to finish.\n", m_out);
                return false;
            }
            // Refreshed because the next pass drains by this count first.
            if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
            continue;
        }
        std::uint32_t status = 0;
        if (!m_ops.JobRead(device, REG_STATUS, status)) return false;
        // A full FIFO leaves the file position alone and the same data is tried on a later pass;
        // meanwhile output is still drained.
        if ((status & STATUS_MAIN_FIFO_FULL) == 0) {
            const std::size_t n = std::fread(buffer.data(), 1, bufferLength, in.get());
            // Only whole 16-byte units are sent: of a 100-byte file, 96 bytes go out. No flush
            // block follows.
            const auto whole = static_cast<unsigned>(n / kSfUnitBytes * kSfUnitBytes);
            if (whole > 0 && m_ops.WriteUSB(device, PIPE_IN_MAIN, whole, buffer.data(), bufferLength) < 0)
                return false;
            // A short read, even of 0 bytes, marks the end and starts the wait limit.
            if (n < bufferLength) {
                inputEnded = true;
                deadline = Now() + m_waitLimit;
            }
        }
        if (!m_ops.JobRead(device, REG_OUTPUT_COUNT, count)) return false;
    }
    // Closed before the status checks, so the output stays on disk when one of them fails.
    // release() prevents a second close.
    const bool written = std::fclose(output.release()) == 0;
    in.reset();
    buffer = {};
    if (!written) {
        std::fprintf(m_out, "Error: Failed to write output file %s\n", outputFile);
        return false;
    }
    // Lowered before the checks, so a failed check leaves REG_RUN at 0 but the run word in
    // REG_CONTROL; the idle word is written only after both pass.
    if (!m_ops.JobWrite(device, REG_RUN, 0)) return false;
    std::uint32_t status = 0;
    if (!m_ops.JobRead(device, REG_STATUS, status)) return false;
    if (status != kSfCleanStatus) {
        std::fprintf(m_out, "Error: REG 0x82: 0x%X\n", status);
        return false;
    }
    std::uint32_t fftError = 0;
    if (!m_ops.JobRead(device, REG_FFT_ERROR, fftError)) return false;
    if (fftError != 0) {
        std::fprintf(m_out, "Error: REG 0x86: 0x%X\n", fftError);
        return false;
    }
    return m_ops.JobWrite(device, REG_CONTROL, kSfIdleWord);
}

bool StreamingFFT::Command(okFrontPanel_HANDLE device, BenchConsole& console, unsigned bufferLength) {
    std::string input;
    std::string output;
    std::uint64_t length = 0;
    std::uint64_t averages = 0;
    if (!console.AskFileName("\nInput File Name: ", input) || !console.AskFileName("Output File Name: ", output) ||
        !console.AskDecimal("FFT Length {128, 256, 512, 1024, 2048}: ", length) ||
        !console.AskDecimal("FFTs To Average {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, "
                            "65536}: ",
                            averages))
        return false;
    // The range is tested before the cast, since 4294967424 would be cut to 128 and pass. The
    // check is made here as well as in Run because the tables below are sized by this length.
    if (length > 0xFFFFFFFFu || !FftLengthValid(static_cast<std::uint32_t>(length))) {
        std::fprintf(m_out, "Error: Invalid FFT Length: %u\n", static_cast<unsigned>(length));
        return false;
    }
    const auto n = static_cast<std::uint32_t>(length);
    console.Print("FFT Window:\n\t1 - Blackman\n\t2 - Hanning\n\t3 - Hamming\n\t4 - Rectangular\n\t");
    const int windowKey = console.ReadKey();
    if (windowKey == EOF) return false;
    // Key 4 has no case of its own: like any unlisted key, it yields the rectangular table.
    const std::vector<std::int32_t> window = FftWindowTable(static_cast<char>(windowKey), n);
    console.Print("FFT Mode:\n\t1 - Streaming FFT w/o Mask\n\t2 - Streaming FFT w/ Mask\n\t3 - Mask Only\n\t");
    const int modeKey = console.ReadKey();
    if (modeKey == EOF) return false;
    std::uint32_t mode = 2;  // no mode: the run refuses it
    // Menu keys and mode numbers differ: key 2 selects mode 1, while key 3 selects mode 3.
    if (modeKey == '1') mode = 0;
    if (modeKey == '2') mode = 1;
    if (modeKey == '3') mode = 3;
    console.Print("FFT Output File Format:\n\t1 - Text\n\t2 - Binary\n\t");
    const int formatKey = console.ReadKey();
    if (formatKey == EOF) return false;
    // The same limit for every point, built for mode 0 too, where Run ignores it.
    const std::vector<std::int32_t> mask(n, kBenchMaskValue);
    console.Print("FFT In Progress...\n");
    // An average count beyond 32 bits is refused by the run as any other.
    const auto a = static_cast<std::uint32_t>(std::min<std::uint64_t>(averages, 0xFFFFFFFFu));
    // Any format key other than 1 means binary.
    return Run(device, input.c_str(), output.c_str(), bufferLength, n, a, window, mode, formatKey == '1', mask);
}

}  // namespace vyx::fpgabench
