/*
 * Drives the XEM7350 board over FrontPanel: register writes and reads, commands to the DAC and
 * clock generator through an SPI bridge, and bulk data through block pipes. The single-register
 * calls, the init tables, the register listings and the DAC FIFO synchronisation all end in
 * SpiTransfer, which prints the failure line, so its callers just pass false on. ReadUSB and
 * WriteUSB share BlockTransfer, which walks the plan made by SplitBlockTransfer. InitializeFPGA
 * opens and configures the device, so it has to succeed before the other operations have a design
 * to talk to. The BoardStyle given at construction selects reset words and console texts.
 */
#include "tools/fpgadspbench/board/BoardOps.h"

#include "tools/fpgadspbench/board/BoardRegisters.h"

#include <chrono>
#include <limits>
#include <thread>

namespace vyx::fpgabench {

namespace {

// The fields are positional: write failure, read failure, busy time-out.
constexpr BoardOps::SpiMessages kPlainSpiMessages{"\nRegister Write Failed.\n", "\nRegister Read Failed.\n",
                                                  "\nSPI busy timeout.\n"};
constexpr BoardOps::SpiMessages kErrorSpiMessages{"Error: Register Write Failed.\n",
                                                  "Error: Register Read Failed.\n", "Error: SPI busy timeout.\n"};
// InitializeMemory and DacFifoSync print these board texts for direct register accesses in either
// style; errorPrefixOnDacWrites does not reach them.
constexpr const char* kBoardWriteFailed = "\nRegister Write Failed.\n";
constexpr unsigned kMaxTransferBytes = static_cast<unsigned>(std::numeric_limits<int>::max());
constexpr const char* kBoardReadFailed = "\nRegister Read Failed.\n";

}  // namespace

// Positional values in the field order of BoardStyle. The reset and idle words differ in bit 4
// alone (0x1FF against 0x1EF), so writing one after the other pulses that single bit low.
BoardStyle BoardStyle::Bench() { return {0x1FF, 0x1EF, true, false, true, false}; }

// The same bit 4 pulse as Bench, but with bit 8 clear in both words.
BoardStyle BoardStyle::BoardControl() { return {0xFF, 0xEF, false, true, false, true}; }

// Precondition: length is a multiple of 16. A tail below 16 bytes gets no part, so 20 would yield
// one part of 16 bytes. Zero yields an empty list.
std::vector<BlockTransferPart> SplitBlockTransfer(unsigned length) {
    std::vector<BlockTransferPart> parts;
    // Ends as the position of the highest set bit of length, capped at kMaxBlockShift: 848 gives
    // 9, a first block of 512.
    unsigned shift = 0;
    while (shift < kMaxBlockShift && (length >> (shift + 1)) != 0) ++shift;
    unsigned remaining = length;
    unsigned offset = 0;
    // The test sees k before the decrement, so the body runs from k = shift down to k = 4, the
    // 16-byte block. For 848 the parts are 512 at 0, 256 at 512, 64 at 768 and 16 at 832; 128 is
    // skipped because only 80 bytes remain by then.
    for (unsigned k = shift + 1; k-- > 4 && remaining != 0;) {
        const unsigned block = 1u << k;
        // The largest multiple of block that fits. Above the cap one part carries several blocks:
        // 50000 bytes start with a part of 49152, three blocks of 16384.
        const unsigned part = remaining - remaining % block;
        if (part > 0) parts.push_back({block, part, offset});
        offset += part;
        remaining %= block;
    }
    return parts;
}

// The stream is borrowed: it must outlive this object, and nothing here closes it.
BoardOps::BoardOps(const BoardStyle& style, std::FILE* out, SleepFn sleep)
    : m_style(style), m_out(out), m_sleep(std::move(sleep)) {}

void BoardOps::Sleep(unsigned ms) const {
    if (m_sleep) m_sleep(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const BoardOps::SpiMessages& BoardOps::DacWriteMessages() const {
    return m_style.errorPrefixOnDacWrites ? kErrorSpiMessages : kPlainSpiMessages;
}

// Runs one SPI command. Command and data word are in place before the command is written again
// with SPI_GO, which starts the transfer. readBack is null for writes; for reads it receives the
// result word.
bool BoardOps::SpiTransfer(okFrontPanel_HANDLE device, std::uint32_t command, std::uint32_t word,
                           std::uint32_t* readBack, const SpiMessages& messages) {
    if (okFrontPanel_WriteRegister(device, REG_SPI_CMD, command) != 0 ||
        okFrontPanel_WriteRegister(device, REG_SPI_DATA, word) != 0 ||
        okFrontPanel_WriteRegister(device, REG_SPI_CMD, command | SPI_GO) != 0) {
        std::fputs(messages.writeFailed, m_out);
        return false;
    }
    // Every busy read is followed by a wait; a bridge still busy at the
    // last read has had its last wait too.
    bool idle = false;
    // A bridge that is idle at the first read costs no wait; one that stays busy costs
    // kSpiBusyReads waits of kSpiBusyPollMs each before the time-out line.
    for (int read = 0; read < kSpiBusyReads && !idle; ++read) {
        std::uint32_t status = 0;
        if (okFrontPanel_ReadRegister(device, REG_SPI_STATUS, &status) != 0) {
            std::fputs(messages.readFailed, m_out);
            return false;
        }
        idle = (status & REG_SPI_STATUS_BUSY) == 0;
        if (!idle) Sleep(kSpiBusyPollMs);
    }
    if (!idle) {
        std::fputs(messages.busyTimeout, m_out);
        return false;
    }
    // Fetched after the busy bit has cleared, since the result of a running command is not yet
    // complete.
    if (readBack != nullptr && okFrontPanel_ReadRegister(device, REG_SPI_READ, readBack) != 0) {
        std::fputs(messages.readFailed, m_out);
        return false;
    }
    return true;
}

bool BoardOps::DacWriteReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t data) {
    return SpiTransfer(device, SPI_DAC_WRITE, dacWriteWord(address, data), nullptr, DacWriteMessages());
}

bool BoardOps::ClkGenWriteReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t data) {
    return SpiTransfer(device, SPI_CLKGEN_WRITE, clkGenWriteWord(address, data), nullptr, kPlainSpiMessages);
}

// Reads use the plain texts in both styles; the prefix setting covers DAC writes alone.
bool BoardOps::DacReadReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& data) {
    return SpiTransfer(device, SPI_DAC_READ, dacReadWord(address), &data, kPlainSpiMessages);
}

bool BoardOps::ClkGenReadReg(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& data) {
    return SpiTransfer(device, SPI_CLKGEN_READ, clkGenReadWord(address), &data, kPlainSpiMessages);
}

// last is inclusive. command selects both the bridge command and the word encoding, and any value
// other than SPI_DAC_READ takes the clock-generator encoding. Lines printed before a failure stay
// printed.
void BoardOps::ReadRegAll(okFrontPanel_HANDLE device, std::uint32_t command, std::uint32_t last) {
    for (std::uint32_t address = 0; address <= last; ++address) {
        const std::uint32_t word = command == SPI_DAC_READ ? dacReadWord(address) : clkGenReadWord(address);
        std::uint32_t data = 0;
        // The same bounded busy wait as the single reads: a bridge that never
        // becomes idle ends the listing with the time-out line.
        if (!SpiTransfer(device, command, word, &data, kPlainSpiMessages)) return;
        std::fprintf(m_out, "0x%X\t: 0x%X\n", address, data);
    }
}

void BoardOps::DacReadRegAll(okFrontPanel_HANDLE device) { ReadRegAll(device, SPI_DAC_READ, kLastDacRegister); }

void BoardOps::ClkGenReadRegAll(okFrontPanel_HANDLE device) {
    ReadRegAll(device, SPI_CLKGEN_READ, kLastClkGenWritable);
}

// Writes the table in its order and stops at the first failure, leaving the earlier entries
// written.
bool BoardOps::InitializeDAC(okFrontPanel_HANDLE device) {
    for (const DacTableEntry& entry : kDacInitTable)
        if (!DacWriteReg(device, entry.address, entry.value)) return false;
    return true;
}

bool BoardOps::InitializeClkGen(okFrontPanel_HANDLE device) {
    // Each table word packs the register address in its low four bits and the value above them:
    // 0x12345 would write 0x1234 to register 5.
    for (const std::uint32_t word : kClkGenInitWords)
        if (!ClkGenWriteReg(device, word & 0xF, word >> 4)) return false;
    return true;
}

bool BoardOps::CalClkGen(okFrontPanel_HANDLE device) {
    // The run value must follow the start value; the short circuit drops it when the first write
    // fails.
    return ClkGenWriteReg(device, kClkGenCalRegister, kClkGenCalStart) &&
           ClkGenWriteReg(device, kClkGenCalRegister, kClkGenCalRun);
}

bool BoardOps::DacOutputEnable(okFrontPanel_HANDLE device) { return DacWriteReg(device, kDacOutputRegister, 1); }

bool BoardOps::DacOutputDisable(okFrontPanel_HANDLE device) { return DacWriteReg(device, kDacOutputRegister, 0); }

// Each try repeats the reset pulse, waits kDdr3PollMs and then looks at the ready bit once. Using
// up all tries returns false without a line, whereas a failed register access prints one and ends
// the tries at once.
bool BoardOps::InitializeMemory(okFrontPanel_HANDLE device) {
    for (int attempt = 0; attempt < kDdr3Tries; ++attempt) {
        if (okFrontPanel_WriteRegister(device, REG_CONTROL, m_style.ddr3ResetWord) != 0 ||
            okFrontPanel_WriteRegister(device, REG_CONTROL, m_style.ddr3IdleWord) != 0) {
            std::fputs(kBoardWriteFailed, m_out);
            return false;
        }
        Sleep(kDdr3PollMs);
        std::uint32_t status = 0;
        if (okFrontPanel_ReadRegister(device, REG_STATUS, &status) != 0) {
            std::fputs(kBoardReadFailed, m_out);
            return false;
        }
        if ((status & STATUS_DDR3_READY) != 0) return true;
    }
    return false;
}

// Pulses the sync bit and checks the DAC's FIFO error bits, repeating the whole sequence up to
// kFifoSyncAttempts times while an error bit remains set.
bool BoardOps::DacFifoSync(okFrontPanel_HANDLE device) {
    for (int attempt = 0; attempt < kFifoSyncAttempts; ++attempt) {
        std::uint32_t ctrl = 0;
        if (okFrontPanel_ReadRegister(device, REG_DAC_CTRL, &ctrl) != 0) {
            std::fputs(kBoardReadFailed, m_out);
            return false;
        }
        // Low, high, low: the first write guarantees a rising edge even if the bit was already
        // set, and the last leaves it clear. The other control bits keep the values just read.
        if (okFrontPanel_WriteRegister(device, REG_DAC_CTRL, ctrl & ~DAC_CTRL_FIFO_SYNC) != 0 ||
            okFrontPanel_WriteRegister(device, REG_DAC_CTRL, ctrl | DAC_CTRL_FIFO_SYNC) != 0 ||
            okFrontPanel_WriteRegister(device, REG_DAC_CTRL, ctrl & ~DAC_CTRL_FIFO_SYNC) != 0) {
            std::fputs(kBoardWriteFailed, m_out);
            return false;
        }
        std::uint32_t fifo = 0;
        // Writes 0 to the status register before reading it back. SpiTransfer has already printed
        // the line when either step fails.
        if (!DacWriteReg(device, kDacFifoStatusRegister, 0) || !DacReadReg(device, kDacFifoStatusRegister, fifo))
            return false;
        if ((fifo & kDacFifoErrorMask) == 0) return true;
    }
    return false;
}

bool BoardOps::InitializeFPGA(okFrontPanel_HANDLE device, const char* bitfile, const char* serial) {
    if (okFrontPanel_OpenBySerial(device, serial) != 0) {
        std::fputs("Device could not be opened.  Is one connected?\n", m_out);
        return false;
    }
    // Zeroed so that any field the call leaves unfilled prints as an empty text or 0.
    okTDeviceInfo info{};
    okFrontPanel_GetDeviceInfoWithSize(device, &info, kDeviceInfoSize);
    // The texts of the block are printed bounded by their fields, whatever
    // a module library left in them.
    if (m_style.productNameInDeviceLines)
        std::fprintf(m_out, "Found a device: %.*s\n", static_cast<int>(sizeof info.productName), info.productName);
    else
        std::fputs("Found a device.\n", m_out);
    okFrontPanel_LoadDefaultPLLConfiguration(device);
    std::fprintf(m_out, "Device firmware version: %d.%d\n", info.firmwareMajor, info.firmwareMinor);
    std::fprintf(m_out, "Device serial number: %.*s\n", static_cast<int>(sizeof info.serialNumber),
                 info.serialNumber);
    std::fprintf(m_out, "Device device ID: %d\n", info.productID);
    std::fprintf(m_out, "Device USB speed: %d\n", info.usbSpeed);
    if (okFrontPanel_ConfigureFPGA(device, bitfile) != 0) {
        std::fputs("FPGA configuration failed.\n", m_out);
        return false;
    }
    // Asked after configuration because the answer depends on the design now loaded in the FPGA.
    if (okFrontPanel_IsFrontPanelEnabled(device) != 1) {
        std::fputs("FrontPanel support is not enabled.\n", m_out);
        return false;
    }
    std::fputs(m_style.productNameInDeviceLines ? "FrontPanel support is enabled.\n" : "Support is enabled.\n", m_out);
    return true;
}

// A non-null readBuffer selects reading. ReadUSB with a null buffer therefore falls into the write
// case with no writeBuffer, and a non-zero length is rejected as an invalid parameter.
int BoardOps::BlockTransfer(okFrontPanel_HANDLE device, int pipe, unsigned length, unsigned char* readBuffer,
                            const unsigned char* writeBuffer, unsigned bufferLength) {
    const bool reading = readBuffer != nullptr;
    // A length whose byte count the int result cannot carry would come back
    // negative, as a failure, after it had been moved.
    if (length % kMinBlockBytes != 0 || length > bufferLength || length > kMaxTransferBytes ||
        (length != 0 && !reading && writeBuffer == nullptr)) {
        std::fputs("Error: Invalid Parameter\n", m_out);
        return -1;
    }
    if (length == 0) return 0;
    unsigned moved = 0;
    for (const BlockTransferPart& part : SplitBlockTransfer(length)) {
        long rc;
        if (reading) {
            rc = okFrontPanel_ReadFromBlockPipeOut(device, pipe, static_cast<int>(part.blockSize),
                                                   static_cast<long>(part.count), readBuffer + part.offset);
        } else {
            if (m_style.traceBlockWrites)
                std::fprintf(m_out, "\n %li %li %li %li\n", static_cast<long>(pipe), static_cast<long>(part.blockSize),
                             static_cast<long>(part.count), static_cast<long>(writeBuffer[0]));
            rc = okFrontPanel_WriteToBlockPipeIn(device, pipe, static_cast<int>(part.blockSize),
                                                 static_cast<long>(part.count), writeBuffer + part.offset);
        }
        // Negative values are error codes. The transfer ends here with -1 even if earlier parts
        // have already been moved, so the caller cannot tell how far it got.
        if (rc < 0) {
            if (reading) {
                std::fprintf(m_out, "Error: ReadFromBlockPipeOut failed. Error Code: %li\n", rc);
                if (m_style.transferFailureDetail) {
                    std::fprintf(m_out, "Block Size:  %li\n", static_cast<long>(part.blockSize));
                    std::fprintf(m_out, "Read Count: %u\n", part.count);
                    std::fprintf(m_out, "Buffer Index: %u\n", part.offset);
                }
            } else {
                std::fprintf(m_out, "Error: WriteToBlockPipeIn failed. Error Code: %li\n", rc);
                if (m_style.transferFailureDetail) {
                    std::fprintf(m_out, "       Block Size:  %li\n", static_cast<long>(part.blockSize));
                    std::fprintf(m_out, "       Write Count: %u\n", part.count);
                }
            }
            return -1;
        }
        // Parts are contiguous, so the end of the latest one is the total: 48 bytes go as 32 at 0
        // and 16 at 32, giving 32 and then 48.
        moved = part.offset + part.count;
    }
    return static_cast<int>(moved);
}

int BoardOps::ReadUSB(okFrontPanel_HANDLE device, int pipe, unsigned length, unsigned char* buffer,
                      unsigned bufferLength) {
    return BlockTransfer(device, pipe, length, buffer, nullptr, bufferLength);
}

int BoardOps::WriteUSB(okFrontPanel_HANDLE device, int pipe, unsigned length, const unsigned char* buffer,
                       unsigned bufferLength) {
    return BlockTransfer(device, pipe, length, nullptr, buffer, bufferLength);
}

// Uses the prefixed text in either style, unlike the SPI operations.
bool BoardOps::JobWrite(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value) {
    if (okFrontPanel_WriteRegister(device, address, value) == 0) return true;
    std::fputs("Error: Register Write Failed.\n", m_out);
    return false;
}

bool BoardOps::JobRead(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t& value) {
    if (okFrontPanel_ReadRegister(device, address, &value) == 0) return true;
    std::fputs("Error: Register Read Failed.\n", m_out);
    return false;
}

}  // namespace vyx::fpgabench
