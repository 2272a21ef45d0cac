#pragma once
// The checks of the board and of the host link behind the bench program's
// advanced menu: the DAC's LVDS bus test with a fixed pattern, the module's
// sensors, the read rates of a disk file and of both pipe directions, the
// DAC's I and Q gains, and the USB transfer counters of the design.
//
// The speed tests keep one pair of start and stop readings of a
// millisecond clock (each test overwrites it, also when it fails), which
// PrintTransferRate reports.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "tools/fpgadspbench/board/BoardOps.h"

#include <array>
#include <cstdint>
#include <functional>

namespace vyx::fpgabench {

// The words the bench program tests the bus with (words 0 to 7).
inline constexpr std::array<std::uint16_t, 8> kBenchTestPattern = {0x7A7A, 0xB6B6, 0xEAEA, 0x4545,
                                                                   0x1A1A, 0x1616, 0xAAAA, 0xC6C6};

class BenchDiagnostics {
public:
    // Milliseconds of the process clock.
    using ClockMs = std::function<std::uint64_t()>;

    // clock: null is the process clock.
    explicit BenchDiagnostics(BoardOps& ops, ClockMs clock = nullptr);

    // The low 16 bits of DAC register 4 after the test (a set bit marks a
    // faulty line), or -1 after a failed register call or an SPI bridge
    // that stays busy.
    std::int32_t DacTestPattern(okFrontPanel_HANDLE device, const std::array<std::uint16_t, 8>& pattern);
    void ReadSensors(okFrontPanel_HANDLE device);
    // Bytes read or moved, or -1.
    std::int64_t DiskReadSpeedTest(const char* file, unsigned bufferLength);
    std::int64_t UsbReadSpeedTest(okFrontPanel_HANDLE device, std::uint64_t byteCount, unsigned bufferLength);
    std::int64_t UsbWriteSpeedTest(okFrontPanel_HANDLE device, std::uint64_t byteCount, unsigned bufferLength);
    // Gains of 11 bits in DAC registers 12 (I) and 13 (Q).
    bool SetDacIQGain(okFrontPanel_HANDLE device, std::uint32_t iGain, std::uint32_t qGain);
    bool GetDacIQGain(okFrontPanel_HANDLE device, std::uint32_t& iGain, std::uint32_t& qGain);
    // The duration and rate of the last speed test moving `bytes`.
    void PrintTransferRate(std::uint64_t bytes) const;
    // The design's USB byte count and data rate; 0, or -1 after a failed read.
    int PrintUsbCounters(okFrontPanel_HANDLE device);

private:
    std::uint64_t Now() const;
    bool SpeedTestBufferUsable(unsigned bufferLength) const;

    BoardOps& m_ops;
    std::FILE* m_out;
    ClockMs m_clock;
    std::uint64_t m_startMs = 0;
    std::uint64_t m_stopMs = 0;
};

}  // namespace vyx::fpgabench
