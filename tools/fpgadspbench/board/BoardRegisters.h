#pragma once
// The register map of the FPGA pulse/pattern-generator design on the
// XEM7350 module, its block pipes, the SPI bridge commands and the SPI words
// of the DAC and the clock generator behind the bridge, and the bring-up
// tables.  Defined once here for the bench program and the board-control
// library.
#include <array>
#include <cstdint>

namespace vyx::fpgabench {

// Registers written (0x00-0x7F are writable from the console).
inline constexpr std::uint32_t REG_CONTROL = 0x00;        // job control word
inline constexpr std::uint32_t REG_PDW_THRESHOLD = 0x01;  // pulse-detection power threshold
inline constexpr std::uint32_t REG_PDW_WINDOW = 0x02;     // pulse-detection window 1, 2, 4, 8, 16
inline constexpr std::uint32_t REG_SCALE = 0x03;          // pulse-creation scale, 1.0 = 0x8000
inline constexpr std::uint32_t REG_TRIGGER = 0x04;        // DAC trigger
inline constexpr std::uint32_t REG_DAC_CTRL = 0x05;       // DAC interface control, read-modify-written
inline constexpr std::uint32_t REG_RUN = 0x06;            // 1 while a job runs
inline constexpr std::uint32_t REG_PATTERN_01 = 0x07;     // test pattern words 1 (31..16) and 0 (15..0)
inline constexpr std::uint32_t REG_PATTERN_23 = 0x08;
inline constexpr std::uint32_t REG_SPI_DATA = 0x09;       // SPI bridge: the word to shift out
inline constexpr std::uint32_t REG_SPI_CMD = 0x0A;        // SPI bridge: command, plus SPI_GO to start
inline constexpr std::uint32_t REG_PATTERN_45 = 0x0B;
inline constexpr std::uint32_t REG_PATTERN_67 = 0x0C;
inline constexpr std::uint32_t REG_FFT_CONFIG = 0x0D;
inline constexpr std::uint32_t REG_FFT_WINDOW = 0x0E;
inline constexpr std::uint32_t REG_FFT_MASK = 0x0F;
inline constexpr std::uint32_t kLastWritableRegister = 0x7F;

// Registers read (0x00-0xFF are readable from the console).
inline constexpr std::uint32_t REG_FPGA_VERSION = 0x81;
inline constexpr std::uint32_t REG_STATUS = 0x82;
inline constexpr std::uint32_t REG_INPUT_PENDING = 0x83;
inline constexpr std::uint32_t REG_OUTPUT_COUNT = 0x84;
inline constexpr std::uint32_t REG_PDW_STATUS = 0x85;
inline constexpr std::uint32_t REG_FFT_ERROR = 0x86;
inline constexpr std::uint32_t REG_DAC_BYTES_LO = 0x8B;
inline constexpr std::uint32_t REG_DAC_BYTES_HI = 0x8C;  // bits 7..0: count bits 39..32; bit 8: busy
inline constexpr std::uint32_t REG_USB_BYTES_LO = 0x8D;
inline constexpr std::uint32_t REG_USB_BYTES_HI = 0x8E;
inline constexpr std::uint32_t REG_SPI_READ = 0x90;
inline constexpr std::uint32_t REG_SPI_STATUS = 0x91;
inline constexpr std::uint32_t REG_IQ_MAX = 0x92;
inline constexpr std::uint32_t kLastReadableRegister = 0xFF;

// REG_STATUS bits.
inline constexpr std::uint32_t STATUS_DDR3_READY = 0x1;
inline constexpr std::uint32_t STATUS_MAIN_FIFO_FULL = 0x4;      // pipe-in 0x80
inline constexpr std::uint32_t STATUS_SECOND_FIFO_FULL = 0x1000;  // pipe-in 0x82
inline constexpr std::uint32_t STATUS_DDR3_FIFO_ERRORS = 0xF01F8;
// REG_DAC_CTRL bits.
inline constexpr std::uint32_t DAC_CTRL_FIFO_SYNC = 0x100;
inline constexpr std::uint32_t DAC_CTRL_TEST_PATTERN = 0x400;
inline constexpr std::uint32_t REG_SPI_STATUS_BUSY = 0x1;

// Block pipes.
inline constexpr int PIPE_IN_MAIN = 0x80;
inline constexpr int PIPE_IN_PLAYBACK = 0x81;
inline constexpr int PIPE_IN_SECOND = 0x82;
inline constexpr int PIPE_OUT_MAIN = 0xA0;

// SPI bridge commands (REG_SPI_CMD).
inline constexpr std::uint32_t SPI_DAC_READ = 0;
inline constexpr std::uint32_t SPI_CLKGEN_READ = 1;
inline constexpr std::uint32_t SPI_DAC_WRITE = 2;
inline constexpr std::uint32_t SPI_CLKGEN_WRITE = 3;
inline constexpr std::uint32_t SPI_GO = 0x10;

// DAC: 7-bit register address, 16-bit registers; bit 31 marks a read.
constexpr std::uint32_t dacWriteWord(std::uint32_t address, std::uint32_t data) {
    return (address & 0x7F) << 24 | (data & 0xFFFF) << 8;
}
constexpr std::uint32_t dacReadWord(std::uint32_t address) { return (0x80 | address) << 24; }

// Clock generator: 4-bit register address in the low bits, 28-bit data;
// a read sends the address in bits 7..4 with the read code 0xE.
constexpr std::uint32_t clkGenWriteWord(std::uint32_t address, std::uint32_t data) {
    return data << 4 | (address & 0xF);
}
constexpr std::uint32_t clkGenReadWord(std::uint32_t address) { return (address & 0xF) << 4 | 0xE; }

inline constexpr std::uint32_t kLastDacRegister = 0x30;
inline constexpr std::uint32_t kDacVersionRegister = 0x7F;  // read only
inline constexpr std::uint32_t kLastClkGenWritable = 7;
inline constexpr std::uint32_t kLastClkGenReadable = 8;     // register 8 is read only
inline constexpr std::uint32_t kDacFifoStatusRegister = 5;
inline constexpr std::uint32_t kDacFifoErrorMask = 0x3800;  // DAC register 5, bits 13..11
inline constexpr std::uint32_t kDacOutputRegister = 3;

struct DacTableEntry {
    std::uint8_t address;
    std::uint16_t value;
};

// The DAC set-up, in ascending register order (0x06 and 0x21 are not written).
inline constexpr std::array<DacTableEntry, 47> kDacInitTable = {{
    {0x00, 0x089C}, {0x01, 0x00CE}, {0x02, 0x8000}, {0x03, 0x0000}, {0x04, 0x0000}, {0x05, 0x0000},
    {0x07, 0xFFFF}, {0x08, 0x0000}, {0x09, 0x8000}, {0x0A, 0x0000}, {0x0B, 0x0000}, {0x0C, 0x0400},
    {0x0D, 0x0400}, {0x0E, 0x0400}, {0x0F, 0x0400}, {0x10, 0x3000}, {0x11, 0x0000}, {0x12, 0x0000},
    {0x13, 0x0000}, {0x14, 0x0000}, {0x15, 0x0000}, {0x16, 0x0000}, {0x17, 0x0000}, {0x18, 0x280F},
    {0x19, 0x0840}, {0x1A, 0x0020}, {0x1B, 0x0800}, {0x1C, 0x0000}, {0x1D, 0x0000}, {0x1E, 0x1111},
    {0x1F, 0x1180}, {0x20, 0x2201}, {0x22, 0x1B1F}, {0x23, 0x001F}, {0x24, 0x1C00}, {0x25, 0x0000},
    {0x26, 0x0000}, {0x27, 0x0000}, {0x28, 0x0000}, {0x29, 0x0000}, {0x2A, 0x0000}, {0x2B, 0x0000},
    {0x2C, 0x0000}, {0x2D, 0x0000}, {0x2E, 0x0000}, {0x2F, 0x0000}, {0x30, 0x0000},
}};

// The 56 MHz clock set-up: whole SPI words, register address in bits 3..0.
inline constexpr std::array<std::uint32_t, 8> kClkGenInitWords = {
    0x40400300, 0x40400321, 0x81400302, 0xC10C0303, 0x40400304, 0x28101E85, 0x84CF3D66, 0x3D1D7BF7,
};

// Clock calibration: register 6 first with data bit 22 clear, then set.
inline constexpr std::uint32_t kClkGenCalRegister = 6;
inline constexpr std::uint32_t kClkGenCalStart = 0x080CF3D6;
inline constexpr std::uint32_t kClkGenCalRun = 0x084CF3D6;

// Bring-up waits and bounds.
inline constexpr unsigned kSpiBusyPollMs = 100;
inline constexpr int kSpiBusyReads = 16;
inline constexpr unsigned kDdr3PollMs = 100;
inline constexpr int kDdr3Tries = 16;
inline constexpr int kFifoSyncAttempts = 16;
inline constexpr unsigned kDeviceInfoSize = 268;

// The buffer the bench program hands to every transfer command, and the
// smaller one of the dual pulse commands' second file.
inline constexpr unsigned kBenchBufferLength = 0x800000;
inline constexpr unsigned kSecondPulseBufferLength = 2048;

// Block transfers: block sizes are powers of two from 16 to 16384 bytes.
inline constexpr unsigned kMinBlockBytes = 16;
inline constexpr unsigned kMaxBlockShift = 14;

}  // namespace vyx::fpgabench
