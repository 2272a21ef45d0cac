// The simulated board design: register ranges, block-size checks of the
// pipes, the pipe source and sinks, the status bits it models and the
// injected faults of register and pipe calls.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyx::fpga::SimulatedBoard;

// Opens a fresh session for each test and leaves writes and pipe transfers to direct API calls,
// whose return codes the tests compare, refusals included. Settings and injected faults go in
// through the board object, and their effects are read back through the device handle.
class SimulatedBoardCalls : public ::testing::Test {
protected:
    void SetUp() override {
        session.Open();
        device = session.device;
    }
    std::uint32_t Read(std::uint32_t address) {
        // A recognisable start value keeps a read that stores nothing from passing as a register
        // holding 0.
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(okFrontPanel_ReadRegister(device, address, &v), ok_NoError) << address;
        return v;
    }
    vyx::fpga::test::SimulatedBoardSession session;
    // Bound to the session's member, so session has to be declared first.
    SimulatedBoard& board = session.board;
    okFrontPanel_HANDLE device = nullptr;
};

// Writes end at 0x7F and reads at 0xFF; 0x80 and 0x100 are the first addresses refused.
TEST_F(SimulatedBoardCalls, RegisterRangesOfTheDesign) {
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x7F, 5), ok_NoError);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x80, 5), ok_InvalidAddress);
    std::uint32_t v = 0;
    EXPECT_EQ(okFrontPanel_ReadRegister(device, 0xFF, &v), ok_NoError);
    EXPECT_EQ(okFrontPanel_ReadRegister(device, 0x100, &v), ok_InvalidAddress);
    EXPECT_EQ(Read(0x7F), 5u);
    EXPECT_EQ(Read(0x81), SimulatedBoard::kDefaultFpgaVersion);
}

TEST_F(SimulatedBoardCalls, BlockSizesAndLengthsAreChecked) {
    struct Case {
        int pipe, block;
        long length, result;
    };
    // A good transfer returns its length. Block 8 is too small and 32768 too large; 48 is in range
    // and divides 96 but is not a power of two; 80 is not a multiple of 64. The last two cases
    // name addresses that are not input pipes.
    const Case cases[] = {
        {0x80, 16, 16, 16},         {0x80, 16384, 32768, 32768},        {0x82, 1024, 3072, 3072},
        {0x80, 8, 16, ok_InvalidBlockSize}, {0x80, 32768, 32768, ok_InvalidBlockSize},
        {0x80, 48, 96, ok_InvalidBlockSize}, {0x81, 64, 80, ok_InvalidBlockSize},
        {0xA0, 16, 16, ok_InvalidAddress},   {0x83, 16, 16, ok_InvalidAddress},
    };
    std::vector<unsigned char> data(32768, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pipe << " " << c.block << " " << c.length);
        EXPECT_EQ(okFrontPanel_WriteToBlockPipeIn(device, c.pipe, c.block, c.length, data.data()), c.result);
    }
    // Refused transfers leave no bytes behind: only the two accepted ones count for 0x80.
    EXPECT_EQ(board.PipeInBytes(0x80).size(), 16u + 32768u);
    EXPECT_EQ(board.PipeInBytes(0x82).size(), 3072u);
    EXPECT_TRUE(board.PipeInBytes(0x81).empty());
    EXPECT_EQ(okFrontPanel_ReadFromBlockPipeOut(device, 0x80, 16, 16, data.data()), ok_InvalidAddress);
    EXPECT_EQ(okFrontPanel_ReadFromBlockPipeOut(device, 0xA0, 16, 24, data.data()), ok_InvalidBlockSize);
}

TEST_F(SimulatedBoardCalls, PipeOutDeliversTheQueuedBytesThenZeros) {
    // Eighteen bytes do not fill two blocks of 16, so a 32-byte read takes them all and gets 14
    // zeros after them. The 0xFF fill below shows that the call wrote those zeros.
    board.QueuePipeOut({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    EXPECT_EQ(Read(0x84), 18u);
    std::vector<unsigned char> data(32, 0xFF);
    ASSERT_EQ(okFrontPanel_ReadFromBlockPipeOut(device, 0xA0, 16, 32, data.data()), 32);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[17], 18);
    EXPECT_EQ(data[18], 0);
    EXPECT_EQ(data[31], 0);
    EXPECT_EQ(Read(0x84), 0u);
}

TEST_F(SimulatedBoardCalls, StatusAndCounterBitsFollowTheSettings) {
    board.SetDdr3ReadyAfterTries(2);
    board.SetFifoFullReads(0x80, 1);
    board.SetFifoFullReads(0x82, 2);
    // Each read of 0x82 uses up one full report per pipe: bit 2 for pipe 0x80 lasts one read, bit
    // 12 for pipe 0x82 lasts two. Extra reads would shift the later values.
    EXPECT_EQ(Read(0x82), 0x1004u);
    ASSERT_EQ(okFrontPanel_WriteRegister(device, 0x00, 0x1FF), ok_NoError);
    EXPECT_EQ(Read(0x82), 0x1000u);
    ASSERT_EQ(okFrontPanel_WriteRegister(device, 0x00, 0x1EF), ok_NoError);  // no reset bit: no try
    // The second write with bit 4 set, after 0x1FF, reaches the two tries, so bit 0 comes up.
    ASSERT_EQ(okFrontPanel_WriteRegister(device, 0x00, 0xFF), ok_NoError);
    EXPECT_EQ(Read(0x82), 0x1u);
    // The low 32 bits appear in 0x8B and the top byte 0x12 in 0x8C, where bit 8 (0x100) adds the
    // busy state for one read.
    board.SetDacByteCount(0x12345678ABull, 1);
    EXPECT_EQ(Read(0x8B), 0x345678ABu);
    EXPECT_EQ(Read(0x8C), 0x112u);
    EXPECT_EQ(Read(0x8C), 0x12u);
}

TEST_F(SimulatedBoardCalls, InjectedRegisterAndPipeFailures) {
    vyx::fpga::SimulatedBoardFaults faults;
    faults.failWriteAddress = 0x0A;
    // One write to 0x0A succeeds and the following ones fail; address 0x09 is unaffected.
    faults.failWriteAfter = 1;
    faults.failReadAddress = 0x91;
    faults.failPipe = 0x81;
    faults.pipeErrorCode = -42;
    board.SetFaults(faults);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x0A, 2), ok_NoError);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x0A, 2), ok_Failed);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x0A, 2), ok_Failed);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x09, 2), ok_NoError);
    std::uint32_t v = 0;
    EXPECT_EQ(okFrontPanel_ReadRegister(device, 0x91, &v), ok_Failed);
    std::vector<unsigned char> data(16);
    EXPECT_EQ(okFrontPanel_WriteToBlockPipeIn(device, 0x81, 16, 16, data.data()), -42);
    EXPECT_EQ(okFrontPanel_WriteToBlockPipeIn(device, 0x80, 16, 16, data.data()), 16);
}

TEST_F(SimulatedBoardCalls, ADeviceThatIsNotOpenRefusesRegisterCalls) {
    okFrontPanel_Close(device);
    std::uint32_t v = 0;
    EXPECT_EQ(okFrontPanel_ReadRegister(device, 0x81, &v), ok_DeviceNotOpen);
    // A failed open leaves the handle closed, as the write after it confirms.
    EXPECT_EQ(okFrontPanel_OpenBySerial(device, "no-such-serial"), ok_DeviceNotFound);
    EXPECT_EQ(okFrontPanel_WriteRegister(device, 0x00, 0), ok_DeviceNotOpen);
}

}  // namespace
