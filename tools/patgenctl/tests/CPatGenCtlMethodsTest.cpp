// The board-control object's methods on a device it is given: the block
// transfers with their trace lines and their short failure lines, the DAC
// output register, and a null device failing like a closed one.
#include "tools/patgenctl/tests/PatGenCtlTestSupport.h"

#include "tools/fpgadspbench/board/BoardRegisters.h"

namespace vyx::patgen::test {
namespace {

using PatGenMethods = PatGenCtlFixture;

TEST_F(PatGenMethods, WriteUSBTracesEveryTransferBeforeItGoes) {
    auto ctl = MakeUp();
    // One full 16384-byte transfer plus the smallest one of 16, so the method has to split the
    // buffer.
    std::vector<unsigned char> bytes(16400);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    ::testing::internal::CaptureStdout();
    const int sent = ctl->WriteUSB(ctl->m_device, 0x80, 16400, bytes.data(), 16400);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sent, 16400);
    // Both lines show the buffer's first byte.
    EXPECT_EQ(text, "\n 128 16384 16384 3\n\n 128 16 16 3\n");
    // The whole call list is compared, so no bring-up call may be left in it when the transfer
    // starts.
    EXPECT_EQ(board.Calls(),
              (std::vector<std::string>{"WriteToBlockPipeIn(0x80, 16384, 16384)", "WriteToBlockPipeIn(0x80, 16, 16)"}));
    // Shows that the two pieces arrive in order, with no byte lost or repeated at the split.
    EXPECT_EQ(board.PipeInBytes(0x80), bytes);
}

TEST_F(PatGenMethods, AFailedTransferPrintsOnlyItsErrorCode) {
    auto ctl = MakeUp();
    vyx::fpga::SimulatedBoardFaults faults;
    faults.failPipe = 0x80;
    // Lets one transfer through, so the 16384-byte piece succeeds and the 16-byte piece fails. The
    // result is still -1, not the bytes already sent.
    faults.failPipeAfter = 1;
    board.SetFaults(faults);
    std::vector<unsigned char> bytes(16400, 0x5A);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ctl->WriteUSB(ctl->m_device, 0x80, 16400, bytes.data(), 16400), -1);
    std::string text = ::testing::internal::GetCapturedStdout();
    // The trace prints in decimal: pipe 0x80 as 128, fill byte 0x5A as 90.
    EXPECT_EQ(text, "\n 128 16384 16384 90\n\n 128 16 16 90\nError: WriteToBlockPipeIn failed. Error Code: -9\n");

    faults.failPipe = 0xA0;
    faults.failPipeAfter = 0;
    board.SetFaults(faults);
    ::testing::internal::CaptureStdout();
    // Three outcomes: 32 bytes reach the pipe and fail there, 24 is no multiple of 16 and is
    // refused as a parameter, and 0 succeeds without printing. Reads print no trace line.
    EXPECT_EQ(ctl->ReadUSB(ctl->m_device, 0xA0, 32, bytes.data(), 16400), -1);
    EXPECT_EQ(ctl->ReadUSB(ctl->m_device, 0xA0, 24, bytes.data(), 16400), -1);
    EXPECT_EQ(ctl->ReadUSB(ctl->m_device, 0xA0, 0, bytes.data(), 16400), 0);
    text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "Error: ReadFromBlockPipeOut failed. Error Code: -9\nError: Invalid Parameter\n");
}

TEST_F(PatGenMethods, OutputEnableAndDisableWriteDacRegisterThree) {
    auto ctl = MakeUp();
    // The bring-up leaves the output enabled, so disabling first makes both writes change the
    // register.
    EXPECT_TRUE(ctl->DacOutputDisable(ctl->m_device));
    EXPECT_EQ(board.DacRegister(3), 0u);
    EXPECT_TRUE(ctl->DacOutputEnable(ctl->m_device));
    EXPECT_EQ(board.DacRegister(3), 1u);
    // The register number is in the top byte and the value starts at bit 8: register 3 with value
    // 0 gives 0x03000000, with value 1 0x03000100.
    std::vector<std::string> expected = vyx::fpgabench::test::spiCalls(2, 0x03000000, false);
    vyx::fpgabench::test::appendCalls(expected, vyx::fpgabench::test::spiCalls(2, 0x03000100, false));
    EXPECT_EQ(board.Calls(), expected);
}

TEST_F(PatGenMethods, DacWritesUseThePlainMessages) {
    auto ctl = MakeUp();
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.spiBusyStuck = true; });
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ctl->DacWriteReg(ctl->m_device, 0x10, 0x3000));
    const std::string text = ::testing::internal::GetCapturedStdout();
    // The message carries no "Error: " prefix, and the stuck bridge makes the write return false.
    EXPECT_EQ(text, "\nSPI busy timeout.\n");
}

TEST_F(PatGenMethods, ANullDeviceFailsEveryMethodWithoutACall) {
    auto ctl = MakeUp();
    unsigned word = 7;
    unsigned char bytes[16] = {};
    // Writable arrays, because the method takes char* and a string literal would not convert.
    char bitfile[] = "top.bit";
    char serial[] = "";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ctl->InitializeFPGA(nullptr, bitfile, serial));
    EXPECT_FALSE(ctl->InitializeMemory(nullptr));
    EXPECT_FALSE(ctl->ClkGenReadReg(nullptr, 2, &word));
    EXPECT_EQ(ctl->WriteUSB(nullptr, 0x80, 16, bytes, 16), -1);
    const std::string text = ::testing::internal::GetCapturedStdout();
    // One line for the device, one failed register write each for the memory step and the clock
    // read, then the transfer. Its trace still appears, since it is printed before the attempt.
    EXPECT_EQ(text,
              "Device could not be opened.  Is one connected?\n\nRegister Write Failed.\n\nRegister Write Failed.\n"
              "\n 128 16 16 0\nError: WriteToBlockPipeIn failed. Error Code: -2\n");
    // The null handle is turned away before the simulated board records anything.
    EXPECT_TRUE(board.Calls().empty());
    EXPECT_EQ(ctl->fnPatGenCtl(), 42);
}

}  // namespace
}  // namespace vyx::patgen::test
