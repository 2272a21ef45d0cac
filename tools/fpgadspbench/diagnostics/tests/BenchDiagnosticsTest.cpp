// The advanced menu's diagnostics against the simulated board: the DAC test
// pattern's register and SPI sequence and its result on a faultless and a
// faulty bus, the gains, the sensors, the three speed tests with their
// rounding and the rate line on a fake clock, and the USB counter report.
#include "tools/fpgadspbench/diagnostics/BenchDiagnostics.h"

#include "platform/os/tests/ScratchFolder.h"
#include "tools/fpgadspbench/pulse/tests/PulseTestSupport.h"

#include <gtest/gtest.h>

namespace vyx::fpgabench::test {
namespace {

using DiagSeq = std::vector<std::string>;

// Gives each test a BoardOps and a BenchDiagnostics on the fixture's board, with a scripted clock.
// ops is declared before diag because diag keeps a reference to it.
class DiagnosticsTest : public BoardFixture {
protected:
    BoardOps ops = Ops();
    // The fake clock hands out these readings in turn.
    std::vector<std::uint64_t> clockReadings = {1000, 3500};
    std::size_t clockReads = 0;
    // The index stops at the last entry, so the first speed test measures 3500 - 1000 = 2500 ms
    // and later readings stay at 3500.
    BenchDiagnostics diag{ops, [this] { return clockReadings[std::min(clockReads++, clockReadings.size() - 1)]; }};
};

// Compares the complete call list, so a step that moves, repeats or disappears fails the test even
// when the result is still 0.
TEST_F(DiagnosticsTest, TestPatternSequenceAndAFaultlessBus) {
    EXPECT_EQ(diag.DacTestPattern(device, kBenchTestPattern), 0);
    EXPECT_EQ(out.Text(), "");
    DiagSeq expected;
    // Command 2 is SPI_DAC_WRITE; the loop covers DAC registers 0x25 to 0x2C.
    for (std::uint32_t i = 0; i < 8; ++i) appendCalls(expected, spiCalls(2, dacWriteWord(0x25 + i, kBenchTestPattern[i]), false));
    // The odd word of each pair sits in the upper half. The DAC control register reads 0 here, so
    // setting the pattern bit writes exactly 0x400.
    appendCalls(expected, {writeCall(0x07, 0xB6B67A7A), writeCall(0x08, 0x4545EAEA), writeCall(0x0B, 0x16161A1A),
                           writeCall(0x0C, 0xC6C6AAAA), readCall(0x05), writeCall(0x05, 0x400),
                           writeCall(0x00, 0x011001EF), writeCall(0x00, 0x011001A5)});
    appendCalls(expected, spiCalls(2, dacWriteWord(1, 0x80CE), false));
    appendCalls(expected, {writeCall(0x04, 1), writeCall(0x04, 0)});
    appendCalls(expected, spiCalls(2, dacWriteWord(4, 0), false));
    // The sleep is recorded in the same list as the register calls, which pins the wait between
    // clearing the pattern bit and reading the result.
    appendCalls(expected, {readCall(0x05), writeCall(0x05, 0), "Sleep(2000)"});
    appendCalls(expected, spiCalls(0, dacReadWord(4), true));
    appendCalls(expected, spiCalls(2, dacWriteWord(1, 0x00CE), false));
    appendCalls(expected, {writeCall(0x00, 0x011001EF)});
    EXPECT_EQ(board.Calls(), expected);
}

TEST_F(DiagnosticsTest, TestPatternOnAFaultyBusAndItsFailures) {
    // Bits 2 and 8 are marked faulty, and the test must return them unchanged.
    board.SetDacFaultyLines(0x0104);
    EXPECT_EQ(diag.DacTestPattern(device, kBenchTestPattern), 0x0104);
    struct Case {
        const char* name;
        void (*fault)(vyx::fpga::SimulatedBoardFaults&);
        const char* text;
    };
    // Each case starts from a fresh fault record, so one fault is active at a time. The cases
    // cover a direct register write, a direct read and two failures inside an SPI access.
    const Case cases[] = {
        {"pattern register", [](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = 0x0B; },
         "\nRegister Write Failed.\n"},
        {"DAC control read", [](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = 0x05; },
         "\nRegister Read Failed.\n"},
        // A DAC access fails in the plain form too, and its wait is bounded.
        {"SPI data", [](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = 0x09; }, "\nRegister Write Failed.\n"},
        {"SPI busy", [](vyx::fpga::SimulatedBoardFaults& f) { f.spiBusyStuck = true; }, "\nSPI busy timeout.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyx::fpga::SimulatedBoardFaults f;
        c.fault(f);
        board.SetFaults(f);
        CapturedStream console;
        // Uses the Bench style, yet the expected texts have no "Error: " prefix, because
        // DacTestPattern turns that prefix off in its own copy of the style.
        BoardOps quiet(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        BenchDiagnostics d(quiet);
        EXPECT_EQ(d.DacTestPattern(device, kBenchTestPattern), -1);
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST_F(DiagnosticsTest, GainsKeepElevenBitsAndQIsNotWrittenAfterAFailedI) {
    ASSERT_TRUE(diag.SetDacIQGain(device, 0x7FF, 0x401));
    EXPECT_EQ(board.DacRegister(12), 0x7FF);
    EXPECT_EQ(board.DacRegister(13), 0x401);
    // Writes past SetDacIQGain to put bits above the gain field into the registers; the read must
    // mask 0xFFFF to 0x7FF and 0xFC01 to 0x401.
    ASSERT_TRUE(ops.DacWriteReg(device, 12, 0xFFFF));
    ASSERT_TRUE(ops.DacWriteReg(device, 13, 0xFC01));
    std::uint32_t i = 0, q = 0;
    ASSERT_TRUE(diag.GetDacIQGain(device, i, q));
    EXPECT_EQ(i, 0x7FFu);
    EXPECT_EQ(q, 0x401u);

    vyx::fpga::SimulatedBoardFaults f;
    f.failWriteAddress = 0x09;
    board.SetFaults(f);
    board.ClearCalls();
    EXPECT_FALSE(diag.SetDacIQGain(device, 0x100, 0x200));
    // The failed data write ends the sequence: the list holds no SPI_GO and nothing for register
    // 13.
    EXPECT_EQ(board.Calls(), (DiagSeq{writeCall(0x0A, 2), writeCall(0x09, dacWriteWord(12, 0x100))}));
    EXPECT_EQ(out.Text(), "Error: Register Write Failed.\n");
}

TEST_F(DiagnosticsTest, SensorLines) {
    diag.ReadSensors(device);
    std::string expected;
    char line[256];
    for (const okTDeviceSensor& s : board.Sensors()) {
        std::snprintf(line, sizeof line, "\nDescription:\t%s\nName:\t%s\nValue:\t%f\n", s.description, s.name, s.value);
        expected += line;
    }
    // Without this check an empty sensor list would match an empty output and the test would prove
    // nothing.
    EXPECT_FALSE(board.Sensors().empty());
    EXPECT_EQ(out.Text(), expected);
}

TEST_F(DiagnosticsTest, UsbWriteSpeedTestMovesWholeUnitsAndAlwaysPulsesRun) {
    struct Case {
        std::uint64_t count;
        std::int64_t moved;
        DiagSeq calls;
    };
    // 100 bytes round down to 96, sent as blocks of 64 and 32. 15 bytes round to 0, so no pipe
    // call occurs but the run register still goes up and down.
    const Case cases[] = {
        {100, 96, {writeCall(0x06, 1), pipeInCall(0x80, 64, 64), pipeInCall(0x80, 32, 32), writeCall(0x06, 0)}},
        {15, 0, {writeCall(0x06, 1), writeCall(0x06, 0)}},
        // Chunks of one buffer (48 bytes here).
        {100, 96, {writeCall(0x06, 1), pipeInCall(0x80, 32, 32), pipeInCall(0x80, 16, 16), pipeInCall(0x80, 32, 32),
                   pipeInCall(0x80, 16, 16), writeCall(0x06, 0)}},
    };
    // Matched to the cases by index. The 48-byte buffer splits 96 bytes into two chunks, each sent
    // as blocks of 32 and 16.
    const unsigned buffers[] = {0x800000, 0x800000, 48};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        board.ClearCalls();
        EXPECT_EQ(diag.UsbWriteSpeedTest(device, cases[k].count, buffers[k]), cases[k].moved);
        EXPECT_EQ(board.Calls(), cases[k].calls);
    }
    EXPECT_EQ(board.Register(0x06), 0u);
}

TEST_F(DiagnosticsTest, UsbReadSpeedTestRoundsItsCountDownTo16) {
    // 47 / 16 * 16 = 32, and the call list shows one transfer of that size.
    EXPECT_EQ(diag.UsbReadSpeedTest(device, 47, 0x800000), 32);
    EXPECT_EQ(board.Calls(), (DiagSeq{pipeOutCall(32, 32)}));
    vyx::fpga::SimulatedBoardFaults f;
    f.failPipe = 0xA0;
    board.SetFaults(f);
    EXPECT_EQ(diag.UsbReadSpeedTest(device, 64, 0x800000), -1);
    EXPECT_NE(out.Text().find("Error: ReadFromBlockPipeOut failed."), std::string::npos);
}

TEST_F(DiagnosticsTest, DiskReadSpeedTestCountsTheFileAndTheRateLineUsesTheClock) {
    vyx::test::ScratchFolder folder;
    // With the 8 MiB buffer this takes one full read and one short read of 2 MiB and 5 bytes; the
    // 5 bytes count in the sum but not in the rate.
    const std::string file = folder.Write("speed.bin", std::string(10 * 0x100000 + 5, 'v'));
    EXPECT_EQ(diag.DiskReadSpeedTest(file.c_str(), 0x800000), 10 * 0x100000 + 5);
    diag.PrintTransferRate(10 * 0x100000 + 5);
    // 2,500 ms for 10 whole MiB.
    EXPECT_EQ(out.Text(), "Duration: 2.500 seconds -- 4.00 MB/s\n");
    EXPECT_EQ(diag.DiskReadSpeedTest((folder / "absent.bin").c_str(), 0x800000), -1);
    // The stream accumulates, so the first line is expected again before the error.
    EXPECT_EQ(out.Text(), "Duration: 2.500 seconds -- 4.00 MB/s\nError: Input file could not be opened.\n");
}

TEST_F(DiagnosticsTest, UsbCounterLinesAndAFailedRead) {
    board.SetUsbDataRate(420);
    ASSERT_EQ(okFrontPanel_WriteRegister(device, 0x00, 0x031001A7), 0);
    std::vector<unsigned char> bytes(40016);
    // 40016 is 2501 units of 16 bytes, so the whole amount can be sent and must reappear in the
    // counter.
    ASSERT_EQ(ops.WriteUSB(device, 0x81, 40016, bytes.data(), 40016), 40016);
    board.ClearCalls();
    EXPECT_EQ(diag.PrintUsbCounters(device), 0);
    EXPECT_EQ(out.Text(), "USB Bytes Transferred: 40,016 (39 KB)\nUSB Data Rate:         420 MBps\n");
    EXPECT_EQ(board.Calls(), (DiagSeq{readCall(0x8E), readCall(0x8D), readCall(0x8E)}));
    vyx::fpga::SimulatedBoardFaults f;
    // Fails the second of the three reads; the single error line shows that no part of the report
    // is printed before all reads succeed.
    f.failReadAddress = 0x8D;
    board.SetFaults(f);
    CapturedStream console;
    BoardOps quiet(BoardStyle::Bench(), console.File());
    BenchDiagnostics d(quiet);
    EXPECT_EQ(d.PrintUsbCounters(device), -1);
    EXPECT_EQ(console.Text(), "Register Read Failed\n");
}

}  // namespace
}  // namespace vyx::fpgabench::test
