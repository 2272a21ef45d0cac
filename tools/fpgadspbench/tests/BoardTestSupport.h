#pragma once
// Test support for the board operations: the simulated board reset and
// opened, a console stream captured in memory, and the operations wired to
// the board's recorded sleep.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyx::fpgabench::test {

// A FILE* whose text the test reads back.
class CapturedStream {
public:
    CapturedStream() : m_file(::open_memstream(&m_data, &m_size)) {}
    ~CapturedStream() {
        std::fclose(m_file);
        std::free(m_data);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* File() const { return m_file; }
    std::string Text() {
        std::fflush(m_file);
        return std::string(m_data, m_size);
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

// The calls of a bounded SPI transfer on the board's record.
inline std::vector<std::string> spiCalls(std::uint32_t command, std::uint32_t word, bool read) {
    char buf[64];
    std::vector<std::string> calls;
    std::snprintf(buf, sizeof buf, "WriteRegister(0x0A, 0x%X)", command);
    calls.push_back(buf);
    std::snprintf(buf, sizeof buf, "WriteRegister(0x09, 0x%X)", word);
    calls.push_back(buf);
    std::snprintf(buf, sizeof buf, "WriteRegister(0x0A, 0x%X)", command | 0x10);
    calls.push_back(buf);
    calls.push_back("ReadRegister(0x91)");
    if (read) calls.push_back("ReadRegister(0x90)");
    return calls;
}

inline void appendCalls(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The four device lines that InitializeFPGA prints for the block `info`.
inline std::string deviceLines(const okTDeviceInfo& info) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Device firmware version: %d.%d\nDevice serial number: %s\nDevice device ID: %d\n"
                  "Device USB speed: %d\n",
                  info.firmwareMajor, info.firmwareMinor, info.serialNumber, info.productID, info.usbSpeed);
    return text;
}

// The calls of a start up to the version read: library load, device open
// and information, FPGA configuration from `bitfile`, host interface check.
inline std::vector<std::string> moduleStartCalls(const std::string& bitfile) {
    return {"LoadLib",
            "GetVersion",
            "Construct",
            "OpenBySerial(\"\")",
            "GetDeviceInfoWithSize(268)",
            "LoadDefaultPLLConfiguration",
            "ConfigureFPGA(\"" + bitfile + "\")",
            "IsFrontPanelEnabled",
            "ReadRegister(0x81)"};
}

// The calls of `tries` DDR3 tries with the given REG_CONTROL words.
inline std::vector<std::string> ddr3Tries(int tries, std::uint32_t reset, std::uint32_t idle) {
    char a[48], b[48];
    std::snprintf(a, sizeof a, "WriteRegister(0x00, 0x%X)", reset);
    std::snprintf(b, sizeof b, "WriteRegister(0x00, 0x%X)", idle);
    std::vector<std::string> calls;
    for (int i = 0; i < tries; ++i) appendCalls(calls, {a, b, "Sleep(100)", "ReadRegister(0x82)"});
    return calls;
}

// The calls of one FIFO synchronisation attempt with REG_DAC_CTRL at `ctrl`.
inline std::vector<std::string> fifoSyncAttempt(std::uint32_t ctrl) {
    char r[40], a[40], b[40];
    std::snprintf(r, sizeof r, "ReadRegister(0x05)");
    std::snprintf(a, sizeof a, "WriteRegister(0x05, 0x%X)", ctrl & ~0x100u);
    std::snprintf(b, sizeof b, "WriteRegister(0x05, 0x%X)", ctrl | 0x100u);
    std::vector<std::string> calls = {r, a, b, a};
    appendCalls(calls, spiCalls(2, dacWriteWord(5, 0), false));
    appendCalls(calls, spiCalls(0, dacReadWord(5), true));
    return calls;
}

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        session.Open();
        device = session.device;
    }
    BoardOps Ops(const BoardStyle& style = BoardStyle::Bench()) {
        return BoardOps(style, out.File(), [this](unsigned ms) { board.Sleep(ms); });
    }
    void Faults(void (*set)(vyx::fpga::SimulatedBoardFaults&)) {
        vyx::fpga::SimulatedBoardFaults f;
        set(f);
        board.SetFaults(f);
    }
    vyx::fpga::test::SimulatedBoardSession session;
    vyx::fpga::SimulatedBoard& board = session.board;
    okFrontPanel_HANDLE device = nullptr;
    CapturedStream out;
};

}  // namespace vyx::fpgabench::test
