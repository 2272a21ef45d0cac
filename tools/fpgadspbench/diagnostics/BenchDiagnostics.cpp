/*
 * Runs board checks and throughput measurements and prints their results to the stream taken from
 * BoardOps. SPI, pipe and job-register work goes through BoardOps, while the pattern test and the
 * counter report also call okFrontPanel directly. Each speed test stores clock readings in
 * m_startMs and m_stopMs, and PrintTransferRate turns that pair into a duration and a rate. It
 * therefore has to follow the test it reports and be given that test's byte count. The tests
 * signal failure to the caller as -1, the gain functions as false.
 */
#include "tools/fpgadspbench/diagnostics/BenchDiagnostics.h"

#include "platform/os/Clock.h"
#include "tools/fpgadspbench/bench/CountReport.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/playback/TransferBuffer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vyx::fpgabench {

namespace {

// DacTestPattern writes the idle word before the run word, and the idle word again once the result
// has been read.
constexpr std::uint32_t kPatternIdleWord = 0x011001EF;
constexpr std::uint32_t kPatternRunWord = 0x011001A5;
// The eight pattern words go to consecutive registers, 0x25 to 0x2C.
constexpr std::uint32_t kDacPatternFirstRegister = 0x25;
constexpr std::uint32_t kDacCheckerRegister = 1;
constexpr std::uint32_t kDacCheckerOn = 0x80CE;
// Differs from the on value in bit 15 alone and equals the entry for register 1 in kDacInitTable,
// so switching the checker off restores the set-up value.
constexpr std::uint32_t kDacCheckerOff = 0x00CE;
constexpr std::uint32_t kDacPatternResultRegister = 4;
constexpr unsigned kPatternSettleMs = 2000;
constexpr std::uint32_t kDacIGainRegister = 12;
constexpr std::uint32_t kDacQGainRegister = 13;
constexpr std::uint32_t kDacGainMask = 0x7FF;
constexpr std::uint32_t kSpeedTestUnitBytes = 16;
constexpr const char* kDiagWriteFailed = "\nRegister Write Failed.\n";
constexpr const char* kDiagReadFailed = "\nRegister Read Failed.\n";

struct DiagFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct DiagSensorListDeleter {
    void operator()(okDeviceSensorList* list) const { okDeviceSensors_Destruct(list); }
};

}  // namespace

// Keeps a reference to ops, which must outlive this object; the output stream is the one ops
// prints to.
BenchDiagnostics::BenchDiagnostics(BoardOps& ops, ClockMs clock)
    : m_ops(ops), m_out(ops.Out()), m_clock(std::move(clock)) {}

std::uint64_t BenchDiagnostics::Now() const { return m_clock ? m_clock() : vyx::os::processElapsedMs(); }

std::int32_t BenchDiagnostics::DacTestPattern(okFrontPanel_HANDLE device, const std::array<std::uint16_t, 8>& pattern) {
    // The test's DAC accesses report their failures in the plain forms, and
    // their busy waits have the single-register bound.
    BoardStyle style = BoardStyle::Bench();
    style.errorPrefixOnDacWrites = false;
    // The local instance sleeps through m_ops, so a sleep function installed there also governs
    // the SPI busy waits of this test.
    BoardOps spi(style, m_out, [this](unsigned ms) { m_ops.Sleep(ms); });
    const auto write = [&](std::uint32_t address, std::uint32_t value) {
        if (okFrontPanel_WriteRegister(device, address, value) == 0) return true;
        std::fputs(kDiagWriteFailed, m_out);
        return false;
    };
    const auto dacCtrl = [&](bool patternOn) {
        std::uint32_t v = 0;
        if (okFrontPanel_ReadRegister(device, REG_DAC_CTRL, &v) != 0) {
            std::fputs(kDiagReadFailed, m_out);
            return false;
        }
        // Changes the test-pattern bit alone and writes the other bits back as read, so settings
        // such as DAC_CTRL_FIFO_SYNC survive the test.
        return write(REG_DAC_CTRL, patternOn ? v | DAC_CTRL_TEST_PATTERN : v & ~DAC_CTRL_TEST_PATTERN);
    };
    // Packs two neighbouring words with the odd one on top: pair(1) of kBenchTestPattern is 0xB6B6
    // << 16 | 0x7A7A = 0xB6B67A7A.
    const auto pair = [&](int odd) { return std::uint32_t{pattern[odd]} << 16 | pattern[odd - 1]; };

    // The DAC gets the same words as the FPGA registers below, because its checker compares the
    // bus against its own copy.
    for (std::uint32_t i = 0; i < pattern.size(); ++i)
        if (!spi.DacWriteReg(device, kDacPatternFirstRegister + i, pattern[i])) return -1;
    if (!write(REG_PATTERN_01, pair(1)) || !write(REG_PATTERN_23, pair(3)) || !write(REG_PATTERN_45, pair(5)) ||
        !write(REG_PATTERN_67, pair(7)))
        return -1;
    if (!dacCtrl(true)) return -1;
    if (!write(REG_CONTROL, kPatternIdleWord) || !write(REG_CONTROL, kPatternRunWord)) return -1;
    if (!spi.DacWriteReg(device, kDacCheckerRegister, kDacCheckerOn)) return -1;
    if (!write(REG_TRIGGER, 1) || !write(REG_TRIGGER, 0)) return -1;
    // Clears the result register, so that bits left by an earlier run do not show up in this
    // result.
    if (!spi.DacWriteReg(device, kDacPatternResultRegister, 0)) return -1;
    if (!dacCtrl(false)) return -1;
    m_ops.Sleep(kPatternSettleMs);
    std::uint32_t word = 0;
    if (!spi.DacReadReg(device, kDacPatternResultRegister, word)) return -1;
    // Sixteen bits always give a non-negative value, which keeps -1 free as the failure code.
    const auto result = static_cast<std::int32_t>(word & 0xFFFF);
    if (!spi.DacWriteReg(device, kDacCheckerRegister, kDacCheckerOff)) return -1;
    if (!write(REG_CONTROL, kPatternIdleWord)) return -1;
    return result;
}

void BenchDiagnostics::ReadSensors(okFrontPanel_HANDLE device) {
    // The list is destroyed on every path by its deleter; if it cannot be constructed, nothing is
    // printed.
    std::unique_ptr<okDeviceSensorList, DiagSensorListDeleter> list(okDeviceSensors_Construct());
    if (!list) return;
    okFrontPanel_GetDeviceSensors(device, list.get());
    const int count = okDeviceSensors_GetSensorCount(list.get());
    for (int i = 0; i < count; ++i) {
        const okTDeviceSensor s = okDeviceSensors_GetSensor(list.get(), i);
        std::fprintf(m_out, "\nDescription:\t%s\n", s.description);
        std::fprintf(m_out, "Name:\t%s\n", s.name);
        std::fprintf(m_out, "Value:\t%f\n", s.value);
    }
}

bool BenchDiagnostics::SpeedTestBufferUsable(unsigned bufferLength) const {
    // A buffer below one transfer unit would move nothing and never end.
    if (bufferLength >= kSpeedTestUnitBytes) return true;
    std::fputs("Error: Invalid Parameter\n", m_out);
    return false;
}

std::int64_t BenchDiagnostics::DiskReadSpeedTest(const char* file, unsigned bufferLength) {
    std::unique_ptr<std::FILE, DiagFileCloser> f(std::fopen(file, "rb"));
    if (!f) {
        std::fputs("Error: Input file could not be opened.\n", m_out);
        return -1;
    }
    // With length 0 fread would return 0 at once, and a file with data would be counted as empty.
    if (bufferLength == 0) {
        std::fputs("Error: Invalid Parameter\n", m_out);
        return -1;
    }
    const TransferBuffer buffer(bufferLength);
    // The clock starts after the file is open and the buffer exists, so neither is part of the
    // measured time.
    m_startMs = Now();
    std::int64_t sum = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, bufferLength, f.get());
        sum += static_cast<std::int64_t>(n);
        if (n == 0 || std::feof(f.get()) != 0) break;
    }
    m_stopMs = Now();
    // A read error is no end of the file: the count would be short.
    if (std::ferror(f.get()) != 0) {
        std::fputs("Error: Input file could not be read.\n", m_out);
        return -1;
    }
    return sum;
}

std::int64_t BenchDiagnostics::UsbReadSpeedTest(okFrontPanel_HANDLE device, std::uint64_t byteCount,
                                                unsigned bufferLength) {
    if (!SpeedTestBufferUsable(bufferLength)) return -1;
    std::vector<unsigned char> buffer(bufferLength);
    m_startMs = Now();
    // Rounds down to whole 16-byte units: 100 becomes 96, and 15 becomes 0, which skips the loop.
    std::uint64_t remaining = byteCount / kSpeedTestUnitBytes * kSpeedTestUnitBytes;
    std::int64_t sum = 0;
    while (remaining > 0) {
        // With a 48-byte buffer, 96 bytes go as two chunks of 48; the last chunk is whatever
        // remains.
        const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(remaining, bufferLength));
        if (m_ops.ReadUSB(device, PIPE_OUT_MAIN, chunk, buffer.data(), bufferLength) < 0) {
            m_stopMs = Now();
            return -1;
        }
        sum += chunk;
        remaining -= chunk;
    }
    m_stopMs = Now();
    return sum;
}

std::int64_t BenchDiagnostics::UsbWriteSpeedTest(okFrontPanel_HANDLE device, std::uint64_t byteCount,
                                                 unsigned bufferLength) {
    if (!SpeedTestBufferUsable(bufferLength)) return -1;
    std::vector<unsigned char> buffer(bufferLength);
    // The run register is raised before the clock starts and lowered after it stops, so these
    // register writes are not timed.
    if (!m_ops.JobWrite(device, REG_RUN, 1)) return -1;
    m_startMs = Now();
    std::uint64_t remaining = byteCount / kSpeedTestUnitBytes * kSpeedTestUnitBytes;
    std::int64_t sum = 0;
    while (remaining > 0) {
        const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(remaining, bufferLength));
        const int moved = m_ops.WriteUSB(device, PIPE_IN_MAIN, chunk, buffer.data(), bufferLength);
        if (moved < 0) {
            m_stopMs = Now();
            // Lowers the run register after a failed transfer too; the result of this write is not
            // needed, as the test already returns -1.
            m_ops.JobWrite(device, REG_RUN, 0);
            return -1;
        }
        // The sum takes the count WriteUSB reports, while the loop advances by the chunk
        // requested, so the number of calls depends on byteCount and bufferLength alone.
        sum += moved;
        remaining -= chunk;
    }
    m_stopMs = Now();
    if (!m_ops.JobWrite(device, REG_RUN, 0)) return -1;
    return sum;
}

bool BenchDiagnostics::SetDacIQGain(okFrontPanel_HANDLE device, std::uint32_t iGain, std::uint32_t qGain) {
    return m_ops.DacWriteReg(device, kDacIGainRegister, iGain) && m_ops.DacWriteReg(device, kDacQGainRegister, qGain);
}

bool BenchDiagnostics::GetDacIQGain(okFrontPanel_HANDLE device, std::uint32_t& iGain, std::uint32_t& qGain) {
    std::uint32_t word = 0;
    if (!m_ops.DacReadReg(device, kDacIGainRegister, word)) return false;
    // Register bits above the 11-bit gain are dropped, so 0xFC01 reads as 0x401. iGain is already
    // set if the Q read then fails.
    iGain = word & kDacGainMask;
    if (!m_ops.DacReadReg(device, kDacQGainRegister, word)) return false;
    qGain = word & kDacGainMask;
    return true;
}

void BenchDiagnostics::PrintTransferRate(std::uint64_t bytes) const {
    const double elapsedMs = static_cast<double>(m_stopMs - m_startMs);
    // Whole MiB count, the remainder is dropped: 10 MiB and 5 bytes in 2500 ms print 10 * 1000 /
    // 2500 = 4.00 MB/s.
    const double mebibytes = static_cast<double>(bytes >> 20);
    std::fprintf(m_out, "Duration: %.3f seconds -- %.2f MB/s\n", elapsedMs / 1000.0, mebibytes * 1000.0 / elapsedMs);
}

int BenchDiagnostics::PrintUsbCounters(okFrontPanel_HANDLE device) {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    std::uint32_t rateWord = 0;
    // The high register is read twice: the first reading supplies the top bits of the count, the
    // second, taken after the low word, supplies the rate.
    if (okFrontPanel_ReadRegister(device, REG_USB_BYTES_HI, &hi) != 0 ||
        okFrontPanel_ReadRegister(device, REG_USB_BYTES_LO, &lo) != 0 ||
        okFrontPanel_ReadRegister(device, REG_USB_BYTES_HI, &rateWord) != 0) {
        std::fputs("Register Read Failed\n", m_out);
        return -1;
    }
    // The low byte of the high register is bits 39..32 of the count, and its upper half is the
    // rate. With hi and rateWord 0x01A40001 and lo 0x10, the count is 0x100000010 and the rate
    // 420.
    const std::uint64_t count = std::uint64_t{hi & 0xFF} << 32 | lo;
    ReportByteCount(m_out, "USB Bytes Transferred: ", count);
    std::fprintf(m_out, "USB Data Rate:         %u MBps\n", rateWord >> 16);
    return 0;
}

}  // namespace vyx::fpgabench
