#pragma once
// The operations on the XEM7350 design that the bench program and the
// board-control library share: the SPI bridge and its register access, the
// block transfers split into power-of-two blocks, and the bring-up (FPGA
// configuration, DDR3, DAC and clock-generator tables, clock calibration,
// DAC FIFO synchronisation, DAC output enable).  Each operation reports its
// failures on the console stream it was given and returns false or -1.
//
// The two callers differ only in details that BoardStyle selects: the DDR3
// reset words, the message forms of DAC writes, the device lines of
// InitializeFPGA, the lines of a failed transfer and a trace line before
// each block write.
#include "platform/fpgamodule/FpgaModuleApi.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace vyx::fpgabench {

struct BoardStyle {
    std::uint32_t ddr3ResetWord;    // REG_CONTROL pulse of each DDR3 try ...
    std::uint32_t ddr3IdleWord;     // ... and the word after it
    bool errorPrefixOnDacWrites;    // "Error: " forms of DacWriteReg and InitializeDAC
    bool productNameInDeviceLines;  // "Found a device: %s" and "FrontPanel support is enabled."
    bool transferFailureDetail;     // block size, count (and index) after a failed transfer
    bool traceBlockWrites;          // a line with pipe, block size, bytes, first byte before each write

    static BoardStyle Bench();
    static BoardStyle BoardControl();
};

// One transfer of a split block transfer.
struct BlockTransferPart {
    unsigned blockSize;
    unsigned count;   // bytes of this transfer, a multiple of blockSize
    unsigned offset;  // into the caller's buffer
};

// The transfers of `length` bytes (a non-zero multiple of 16): the largest
// block of at most 16384 bytes first, then each smaller power of two the
// remainder holds.
std::vector<BlockTransferPart> SplitBlockTransfer(unsigned length);

class BoardOps {
public:
    // The waits (100 ms each) go through `sleep`; null sleeps for real.
    using SleepFn = std::function<void(unsigned ms)>;

    BoardOps(const BoardStyle& style, std::FILE* out, SleepFn sleep = nullptr);

    bool InitializeFPGA(okFrontPanel_HANDLE device, const char* bitfile, const char* serial);
    bool InitializeMemory(okFrontPanel_HANDLE device);
    bool InitializeDAC(okFrontPanel_HANDLE device);
    bool InitializeClkGen(okFrontPanel_HANDLE device);
    bool CalClkGen(okFrontPanel_HANDLE device);
    bool DacFifoSync(okFrontPanel_HANDLE device);
    bool DacOutputEnable(okFrontPanel_HANDLE device);
    bool DacOutputDisable(okFrontPanel_HANDLE device);

    bool DacWriteReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t data);
    bool ClkGenWriteReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t data);
    // data: the whole REG_SPI_READ word.
    bool DacReadReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& data);
    bool ClkGenReadReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& data);
    // Print "0x%X\t: 0x%X" per register; stop at the first failure.
    void DacReadRegAll(okFrontPanel_HANDLE device);
    void ClkGenReadRegAll(okFrontPanel_HANDLE device);

    // Bytes moved, 0 for length 0, or -1 (length not a multiple of 16,
    // beyond bufferLength or above INT_MAX, or a failed transfer).
    int ReadUSB(okFrontPanel_HANDLE device, int pipe, unsigned length, unsigned char* buffer,
                unsigned bufferLength);
    int WriteUSB(okFrontPanel_HANDLE device, int pipe, unsigned length, const unsigned char* buffer,
                 unsigned bufferLength);

    // A job's register access: "Error: Register Write Failed." or "Error:
    // Register Read Failed." on the console and false when the call fails.
    bool JobWrite(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value);
    bool JobRead(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value);

    std::FILE* Out() const { return m_out; }
    void Sleep(unsigned ms) const;

    // The three failure lines of an SPI operation.
    struct SpiMessages {
        const char* writeFailed;
        const char* readFailed;
        const char* busyTimeout;
    };

private:
    bool SpiTransfer(okFrontPanel_HANDLE device, std::uint32_t command, std::uint32_t word, std::uint32_t* readBack,
                     const SpiMessages& messages);
    void ReadRegAll(okFrontPanel_HANDLE device, std::uint32_t command, std::uint32_t last);
    int BlockTransfer(okFrontPanel_HANDLE device, int pipe, unsigned length, unsigned char* readBuffer,
                      const unsigned char* writeBuffer, unsigned bufferLength);
    const SpiMessages& DacWriteMessages() const;

    BoardStyle m_style;
    std::FILE* m_out;
    SleepFn m_sleep;
};

}  // namespace vyx::fpgabench
