// The board-control object's construction on the simulated board: the whole
// bring-up sequence and its lines, the failures that leave an object without
// a device (and the module library unloaded), and the later steps whose
// failures do not stop it.
#include "tools/patgenctl/tests/PatGenCtlTestSupport.h"

#include "tools/fpgadspbench/board/BoardRegisters.h"

namespace vyx::patgen::test {
namespace {

using vyx::fpgabench::test::appendCalls;
using vyx::fpgabench::test::deviceLines;
using vyx::fpgabench::test::fifoSyncAttempt;
using vyx::fpgabench::test::moduleStartCalls;
using vyx::fpgabench::test::spiCalls;
namespace fb = vyx::fpgabench;

using PatGenBringUp = PatGenCtlFixture;

// The calls of the bring-up from the library load to the transfer settings,
// on a board whose DDR3 is ready at the first try and whose FIFO
// synchronises at the first attempt.
std::vector<std::string> patGenBringUpCalls() {
    std::vector<std::string> calls = moduleStartCalls("top.bit");
    appendCalls(calls, {"WriteRegister(0x00, 0xFF)", "WriteRegister(0x00, 0xEF)", "ReadRegister(0x82)"});
    for (const fb::DacTableEntry& e : fb::kDacInitTable)
        appendCalls(calls, spiCalls(2, fb::dacWriteWord(e.address, e.value), false));
    // Eight clock words; the ninth entry (register 8) is never written.
    for (const std::uint32_t word : {0x40400300u, 0x40400321u, 0x81400302u, 0xC10C0303u, 0x40400304u, 0x28101E85u,
                                     0x84CF3D66u, 0x3D1D7BF7u})
        appendCalls(calls, spiCalls(3, word, false));
    appendCalls(calls, spiCalls(3, 0x80CF3D66, false));
    appendCalls(calls, spiCalls(3, 0x84CF3D66, false));
    appendCalls(calls, fifoSyncAttempt(0));
    appendCalls(calls, spiCalls(2, 0x03000100, false));
    appendCalls(calls, {"EnableAsynchronousTransfers(0)", "SetBTPipePollingInterval(5)", "SetTimeout(2500)"});
    return calls;
}

std::string patGenDeviceText(const okTDeviceInfo& info) {
    return std::string("Found a device: ") + info.productName + "\n" + deviceLines(info);
}

TEST_F(PatGenBringUp, TheConstructorBringsTheBoardUpInOrder) {
    std::string text;
    auto ctl = Make(text);
    ASSERT_NE(ctl->m_device, nullptr);
    EXPECT_EQ(ctl->m_prefillLevel, 0u);
    EXPECT_EQ(board.Calls(), patGenBringUpCalls());
    EXPECT_EQ(text, "patgen constructor\n" + patGenDeviceText(board.DeviceInfo()) +
                        "FrontPanel support is enabled.\nFPGA Version: 20170217\n" + PriorityLine() +
                        "passed without issue\n");
    EXPECT_EQ(board.DacRegister(3), 1u);
    EXPECT_EQ(board.ClkGenRegister(8), vyx::fpga::SimulatedBoard::kClkGenReg8PowerOn);
    EXPECT_EQ(ctl->fnPatGenCtl(), 42);
    EXPECT_EQ(fnPatGenCtl(), 42);
    EXPECT_EQ(nPatGenCtl, 0);
}

struct PatGenFailedStart {
    const char* name;
    void (*prepare)(vyx::fpga::SimulatedBoard&);
    // What the constructor prints after "patgen constructor" and the lines
    // InitializeFPGA prints up to its failure; calls after the bring-up calls
    // that it made.
    const char* tailText;
    std::size_t callsMade;  // of patGenBringUpCalls() before the release
    bool noDesignFile;      // the configuration is asked for an empty name
};

void patGenSetFaults(vyx::fpga::SimulatedBoard& board, void (*set)(vyx::fpga::SimulatedBoardFaults&)) {
    vyx::fpga::SimulatedBoardFaults f;
    set(f);
    board.SetFaults(f);
}

const PatGenFailedStart kPatGenFailedStarts[] = {
    {"no module",
     [](vyx::fpga::SimulatedBoard& b) { patGenSetFaults(b, [](vyx::fpga::SimulatedBoardFaults& f) { f.noModule = true; }); },
     "Device could not be opened.  Is one connected?\n", 4, false},
    {"configuration fails",
     [](vyx::fpga::SimulatedBoard& b) {
         patGenSetFaults(b, [](vyx::fpga::SimulatedBoardFaults& f) { f.configurationFails = true; });
     },
     "FPGA configuration failed.\n", 7, false},
    {"host interface missing",
     [](vyx::fpga::SimulatedBoard& b) {
         patGenSetFaults(b, [](vyx::fpga::SimulatedBoardFaults& f) { f.hostInterfaceMissing = true; });
     },
     "FrontPanel support is not enabled.\n", 8, false},
    {"no design file configured", [](vyx::fpga::SimulatedBoard&) { ::unsetenv(kPatGenBitfileSetting); },
     "FPGA configuration failed.\n", 7, true},
    // 128 characters do not fit the name's buffer with its terminator; a
    // shortened name could open another file.
    {"design file name too long",
     [](vyx::fpga::SimulatedBoard&) { ::setenv(kPatGenBitfileSetting, std::string(128, 'b').c_str(), 1); },
     "FPGA configuration failed.\n", 7, true},
    {"version read fails",
     [](vyx::fpga::SimulatedBoard& b) {
         patGenSetFaults(b, [](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = fb::REG_FPGA_VERSION; });
     },
     "FrontPanel support is enabled.\n", 9, false},
};

TEST_F(PatGenBringUp, AFailedStartLeavesNoDeviceAndUnloadsTheModuleLibrary) {
    for (const PatGenFailedStart& c : kPatGenFailedStarts) {
        SCOPED_TRACE(c.name);
        board.Reset();
        ::setenv(kPatGenBitfileSetting, "top.bit", 1);
        c.prepare(board);
        std::string text;
        auto ctl = Make(text);
        EXPECT_EQ(ctl->m_device, nullptr);
        EXPECT_EQ(ctl->m_prefillLevel, 0u);
        const okTDeviceInfo info = board.DeviceInfo();
        const std::string found = c.callsMade > 4 ? patGenDeviceText(info) : "";
        EXPECT_EQ(text, "patgen constructor\n" + found + c.tailText);
        std::vector<std::string> expected = patGenBringUpCalls();
        expected.resize(c.callsMade);
        if (c.noDesignFile) expected.back() = "ConfigureFPGA(\"\")";
        appendCalls(expected, {"Close", "Destruct", "FreeLib"});
        EXPECT_EQ(board.Calls(), expected);
        // Nothing is loaded any more.
        EXPECT_EQ(okFrontPanel_Construct(), nullptr);
        EXPECT_EQ(ctl->fnPatGenCtl(), 42);
    }
}

TEST_F(PatGenBringUp, MemoryThatNeverBecomesReadyEndsTheStartAfterSixteenTries) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.ddr3NeverReady = true; });
    std::string text;
    auto ctl = Make(text);
    EXPECT_EQ(ctl->m_device, nullptr);
    EXPECT_EQ(text, "patgen constructor\n" + patGenDeviceText(board.DeviceInfo()) +
                        "FrontPanel support is enabled.\nFPGA Version: 20170217\n");
    std::vector<std::string> expected = patGenBringUpCalls();
    expected.resize(9);
    for (int i = 0; i < 16; ++i)
        appendCalls(expected, {"WriteRegister(0x00, 0xFF)", "WriteRegister(0x00, 0xEF)", "ReadRegister(0x82)"});
    appendCalls(expected, {"Close", "Destruct", "FreeLib"});
    EXPECT_EQ(board.Calls(), expected);
}

TEST_F(PatGenBringUp, TheModuleLibraryNotLoadingLeavesNoDevice) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.libraryNotLoadable = true; });
    std::string text;
    auto ctl = Make(text);
    EXPECT_EQ(ctl->m_device, nullptr);
    EXPECT_EQ(text, "patgen constructor\n");
    EXPECT_EQ(board.Calls(), std::vector<std::string>{"LoadLib"});
    EXPECT_EQ(ctl->fnPatGenCtl(), 42);
}

TEST_F(PatGenBringUp, FailingBoardStepsDoNotStopTheConstructor) {
    // Every SPI operation fails at its first register write, with the
    // library's messages (no "Error: " forms).
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = fb::REG_SPI_CMD; });
    std::string text;
    auto ctl = Make(text);
    ASSERT_NE(ctl->m_device, nullptr);
    std::string failures;
    for (int step = 0; step < 5; ++step) failures += "\nRegister Write Failed.\n";
    EXPECT_EQ(text, "patgen constructor\n" + patGenDeviceText(board.DeviceInfo()) +
                        "FrontPanel support is enabled.\nFPGA Version: 20170217\n" + failures + PriorityLine() +
                        "passed without issue\n");
    const std::vector<std::string> calls = board.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"EnableAsynchronousTransfers(0)", "SetBTPipePollingInterval(5)",
                                        "SetTimeout(2500)"}));
}

TEST_F(PatGenBringUp, TheAssignmentCopiesMemberWiseAndSharesTheDevice) {
    auto first = MakeUp();
    first->m_prefillLevel = 1234;
    std::string text;
    auto second = Make(text);
    ASSERT_NE(second->m_device, first->m_device);
    *second = *first;
    EXPECT_EQ(second->m_device, first->m_device);
    EXPECT_EQ(second->m_prefillLevel, 1234u);
    // Destroying a copy leaves the shared device usable.
    second.reset();
    unsigned word = 0;
    EXPECT_TRUE(first->DacReadReg(first->m_device, 3, &word));
    EXPECT_EQ(word, 1u);
}

}  // namespace
}  // namespace vyx::patgen::test
