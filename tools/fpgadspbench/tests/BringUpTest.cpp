// The bring-up operations against the simulated board: their exact register
// sequences, their retry bounds and their messages.
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"
#include <cstring>

namespace vyx::fpgabench::test {
namespace {

using BringUp = BoardFixture;

// Sixteen is the last try allowed, and success on it still counts. Each try writes the reset word
// and then the idle word, waits 100 ms and reads the status. The two words differ only in bit 4:
// 0x1FF and 0x1EF.
TEST_F(BringUp, MemoryIsReadyOnTheSixteenthTry) {
    board.SetDdr3ReadyAfterTries(16);
    EXPECT_TRUE(Ops().InitializeMemory(device));
    EXPECT_EQ(board.Calls(), ddr3Tries(16, 0x1FF, 0x1EF));
    EXPECT_EQ(out.Text(), "");
}

// The calls are the same as for success on the last try, and nothing is printed. The return value
// alone tells the caller that the memory is not ready.
TEST_F(BringUp, MemoryNeverReadyFailsAfterSixteenTriesWithoutAMessage) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.ddr3NeverReady = true; });
    EXPECT_FALSE(Ops().InitializeMemory(device));
    EXPECT_EQ(board.Calls(), ddr3Tries(16, 0x1FF, 0x1EF));
    EXPECT_EQ(out.Text(), "");
}

// The steps are those of the Bench style, but bit 8 is clear in both words: 0xFF and 0xEF in place
// of 0x1FF and 0x1EF.
TEST_F(BringUp, TheBoardControlStyleResetsMemoryWithItsOwnWords) {
    board.SetDdr3ReadyAfterTries(2);
    EXPECT_TRUE(Ops(BoardStyle::BoardControl()).InitializeMemory(device));
    EXPECT_EQ(board.Calls(), ddr3Tries(2, 0xFF, 0xEF));
}

// Faults starts from a fresh set each time, so the second run has only the read fault and gets
// past its writes. Both runs print to the same stream, hence the two messages in a row.
TEST_F(BringUp, MemoryRegisterFailuresAreReported) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = REG_CONTROL; });
    EXPECT_FALSE(Ops().InitializeMemory(device));
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = REG_STATUS; });
    EXPECT_FALSE(Ops().InitializeMemory(device));
    EXPECT_EQ(out.Text(), "\nRegister Write Failed.\n\nRegister Read Failed.\n");
}

// The expected calls come from the table itself, with one SPI write per entry and no register read
// back. The values checked afterwards show that the words also reached the right DAC registers.
TEST_F(BringUp, TheDacTableIsWrittenInAscendingOrder) {
    EXPECT_TRUE(Ops().InitializeDAC(device));
    std::vector<std::string> expected;
    for (const DacTableEntry& e : kDacInitTable) appendCalls(expected, spiCalls(2, dacWriteWord(e.address, e.value), false));
    EXPECT_EQ(board.Calls(), expected);
    // Registers 0x06 and 0x21 keep what they had.
    EXPECT_EQ(board.DacRegister(0x00), 0x089C);
    EXPECT_EQ(board.DacRegister(0x10), 0x3000);
    EXPECT_EQ(board.DacRegister(0x24), 0x1C00);
    EXPECT_EQ(board.DacRegister(0x22), 0x1B1F);
}

TEST_F(BringUp, TheClockTableIsWrittenWordForWord) {
    EXPECT_TRUE(Ops().InitializeClkGen(device));
    std::vector<std::string> expected;
    for (const std::uint32_t word : kClkGenInitWords) appendCalls(expected, spiCalls(3, word, false));
    EXPECT_EQ(board.Calls(), expected);
    // The low four bits of a clock word are its register address, so the word at index r must land
    // in register r. The register holds the whole word, address bits included.
    for (std::uint32_t r = 0; r < 8; ++r) EXPECT_EQ(board.ClkGenRegister(r), kClkGenInitWords[r]);
    EXPECT_EQ(board.ClkGenRegister(8), vyx::fpga::SimulatedBoard::kClkGenReg8PowerOn);
}

// The two words differ only in bit 26: 0x80CF3D66 clears it and 0x84CF3D66 sets it. The order
// matters, as the pair makes that bit rise.
TEST_F(BringUp, CalibrationWritesRegisterSixTwiceTheSecondOnlyAfterTheFirst) {
    EXPECT_TRUE(Ops().CalClkGen(device));
    std::vector<std::string> expected = spiCalls(3, 0x80CF3D66, false);
    appendCalls(expected, spiCalls(3, 0x84CF3D66, false));
    EXPECT_EQ(board.Calls(), expected);

    board.ClearCalls();
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = REG_SPI_DATA; });
    EXPECT_FALSE(Ops().CalClkGen(device));
    // The failed write is on the record too. The call ends right there, with no start bit, no
    // status read and no second word.
    EXPECT_EQ(board.Calls(), (std::vector<std::string>{"WriteRegister(0x0A, 0x3)", "WriteRegister(0x09, 0x80CF3D66)"}));
    EXPECT_EQ(out.Text(), "\nRegister Write Failed.\n");
}

// 0xC7FF sets all the status bits except 0x3800, the ones that tell whether the FIFO is
// synchronised. The other bits must not cause another attempt. The control register starts at 0x4A
// to show that its bits survive while bit 8 is pulsed: 0x4A, 0x14A, 0x4A.
TEST_F(BringUp, FifoSyncSucceedsAtTheFirstCleanReadEvenWithOtherBitsSet) {
    ASSERT_EQ(okFrontPanel_WriteRegister(device, REG_DAC_CTRL, 0x4A), ok_NoError);
    board.SetDacStatusBits(0xC7FF);
    // The write that prepared the control register would otherwise stand at the front of the
    // recorded calls.
    board.ClearCalls();
    EXPECT_TRUE(Ops().DacFifoSync(device));
    EXPECT_EQ(board.Calls(), fifoSyncAttempt(0x4A));
    EXPECT_EQ(out.Text(), "");
}

// Each attempt is a complete sequence that starts by reading the control register again, not just
// another look at the status.
TEST_F(BringUp, FifoSyncTriesAgainUntilTheFlagsClear) {
    board.SetDacFifoSyncAttempts(3);
    EXPECT_TRUE(Ops().DacFifoSync(device));
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) appendCalls(expected, fifoSyncAttempt(0));
    EXPECT_EQ(board.Calls(), expected);
}

// Attempts are bounded at sixteen, like the memory tries. Running out of them prints nothing,
// unlike a failed call.
TEST_F(BringUp, FifoSyncGivesUpAfterSixteenAttemptsWithoutAMessage) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.dacFifoNeverSyncs = true; });
    EXPECT_FALSE(Ops().DacFifoSync(device));
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i) appendCalls(expected, fifoSyncAttempt(0));
    EXPECT_EQ(board.Calls(), expected);
    EXPECT_EQ(out.Text(), "");
}

// The three faults hit successive stages: reading the control register, writing it, and the SPI
// transfer that follows. Each prints its message once, so a failed call ends the operation instead
// of using up the sixteen attempts. The last text has the "Error:" form because it comes from a
// DAC write.
TEST_F(BringUp, FifoSyncStopsAtOnceOnAFailedCall) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = REG_DAC_CTRL; });
    EXPECT_FALSE(Ops().DacFifoSync(device));
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = REG_DAC_CTRL; });
    EXPECT_FALSE(Ops().DacFifoSync(device));
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.spiBusyStuck = true; });
    EXPECT_FALSE(Ops().DacFifoSync(device));
    EXPECT_EQ(out.Text(), "\nRegister Read Failed.\n\nRegister Write Failed.\nError: SPI busy timeout.\n");
}

// The value sits above the low byte of the SPI word: address 3 with value 1 is 0x03000100, and
// with value 0 it is 0x03000000.
TEST_F(BringUp, OutputEnableAndDisableWriteDacRegisterThree) {
    BoardOps ops = Ops();
    EXPECT_TRUE(ops.DacOutputEnable(device));
    EXPECT_EQ(board.DacRegister(3), 1);
    EXPECT_TRUE(ops.DacOutputDisable(device));
    EXPECT_EQ(board.DacRegister(3), 0);
    std::vector<std::string> expected = spiCalls(2, 0x03000100, false);
    appendCalls(expected, spiCalls(2, 0x03000000, false));
    EXPECT_EQ(board.Calls(), expected);
}

// InitializeFPGA opens the device itself, so the handle opened by the base fixture is closed
// first. Clearing the record then removes that opening and closing from the expected calls.
class FpgaConfiguration : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        okFrontPanel_Close(device);
        board.ClearCalls();
    }
    std::string DeviceLines() { return deviceLines(board.DeviceInfo()); }
};

TEST_F(FpgaConfiguration, ConfiguresAndPrintsTheDeviceLines) {
    EXPECT_TRUE(Ops().InitializeFPGA(device, "top.bit", ""));
    EXPECT_EQ(out.Text(), "Found a device.\n" + DeviceLines() + "Support is enabled.\n");
    EXPECT_EQ(board.Calls(), (std::vector<std::string>{"OpenBySerial(\"\")", "GetDeviceInfoWithSize(268)",
                                                       "LoadDefaultPLLConfiguration", "ConfigureFPGA(\"top.bit\")",
                                                       "IsFrontPanelEnabled"}));
}

TEST_F(FpgaConfiguration, TheBoardControlStyleNamesTheProduct) {
    EXPECT_TRUE(Ops(BoardStyle::BoardControl()).InitializeFPGA(device, "top.bit", ""));
    EXPECT_EQ(out.Text(), std::string("Found a device: ") + board.DeviceInfo().productName + "\n" + DeviceLines() +
                              "FrontPanel support is enabled.\n");
}

// The text shows how far each start came. With no module, opening is the only call and no device
// lines appear. The two later failures happen after the device information was read, so their
// message follows those lines.
TEST_F(FpgaConfiguration, EachFailureEndsWithItsMessage) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.noModule = true; });
    EXPECT_FALSE(Ops().InitializeFPGA(device, "top.bit", ""));
    EXPECT_EQ(out.Text(), "Device could not be opened.  Is one connected?\n");
    EXPECT_EQ(board.Calls(), std::vector<std::string>{"OpenBySerial(\"\")"});

    CapturedStream configure;
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.configurationFails = true; });
    EXPECT_FALSE(BoardOps(BoardStyle::Bench(), configure.File(), nullptr).InitializeFPGA(device, "top.bit", ""));
    EXPECT_EQ(configure.Text(), "Found a device.\n" + DeviceLines() + "FPGA configuration failed.\n");

    CapturedStream disabled;
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.hostInterfaceMissing = true; });
    EXPECT_FALSE(BoardOps(BoardStyle::Bench(), disabled.File(), nullptr).InitializeFPGA(device, "top.bit", ""));
    EXPECT_EQ(disabled.Text(), "Found a device.\n" + DeviceLines() + "FrontPanel support is not enabled.\n");
}

// The serial field is filled without a terminating zero, so printing has to stop at the field's
// end by its size. The X placed in the device ID would spoil the expected line if text from there
// followed the last S.
TEST_F(FpgaConfiguration, AnUnterminatedSerialIsPrintedWithinItsField) {
    okTDeviceInfo info = board.DeviceInfo();
    std::memset(info.serialNumber, 'S', sizeof info.serialNumber);
    info.deviceID[0] = 'X';
    board.SetDeviceInfo(info);
    EXPECT_TRUE(Ops().InitializeFPGA(device, "top.bit", ""));
    EXPECT_NE(out.Text().find("Device serial number: SSSSSSSSSSSS\n"), std::string::npos);
}

}  // namespace
}  // namespace vyx::fpgabench::test
