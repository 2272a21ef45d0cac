// Block transfers: the split into power-of-two blocks, the parameter checks,
// and the lines of a failed transfer in both styles.
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"

namespace vyx::fpgabench::test {
namespace {

// The parts are listed as block size, byte count and offset in the buffer. The count is the total
// of the part, not the number of its blocks.
struct SplitCase {
    unsigned length;
    std::vector<BlockTransferPart> parts;
};

bool operator==(const BlockTransferPart& a, const BlockTransferPart& b) {
    return a.blockSize == b.blockSize && a.count == b.count && a.offset == b.offset;
}

// Blocks are at most 16384 bytes, and whole multiples of that go into one part. For 40016 bytes,
// two such blocks cover 32768; the remaining 7248 are 4096 + 2048 + 1024 + 64 + 16, each a part
// that starts where the one before it ended.
TEST(BlockTransferSplit, TheLargestBlocksFirstThenEachSmallerPowerOfTwo) {
    const SplitCase cases[] = {
        {16, {{16, 16, 0}}},
        {16384, {{16384, 16384, 0}}},
        {16400, {{16384, 16384, 0}, {16, 16, 16384}}},
        {40016,
         {{16384, 32768, 0}, {4096, 4096, 32768}, {2048, 2048, 36864}, {1024, 1024, 38912}, {64, 64, 39936},
          {16, 16, 40000}}},
        {48, {{32, 32, 0}, {16, 16, 32}}},
        {0x800000, {{16384, 0x800000, 0}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.length);
        const auto parts = SplitBlockTransfer(c.length);
        // The sizes have to agree before the loop, which indexes both lists by the same position.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_TRUE(parts[i] == c.parts[i]) << i;
    }
}

using BlockTransfers = BoardFixture;

// Each part of the split becomes one pipe call, and the result is the total length over all the
// calls. The joined bytes on the pipe must equal the start of the buffer, which shows that no part
// is repeated or left out.
TEST_F(BlockTransfers, WriteUsbSendsTheSplitTransfersInOrder) {
    const std::vector<std::pair<unsigned, std::vector<std::string>>> cases = {
        {16, {"WriteToBlockPipeIn(0x80, 16, 16)"}},
        {16384, {"WriteToBlockPipeIn(0x80, 16384, 16384)"}},
        {16400, {"WriteToBlockPipeIn(0x80, 16384, 16384)", "WriteToBlockPipeIn(0x80, 16, 16)"}},
        {40016,
         {"WriteToBlockPipeIn(0x80, 16384, 32768)", "WriteToBlockPipeIn(0x80, 4096, 4096)",
          "WriteToBlockPipeIn(0x80, 2048, 2048)", "WriteToBlockPipeIn(0x80, 1024, 1024)",
          "WriteToBlockPipeIn(0x80, 64, 64)", "WriteToBlockPipeIn(0x80, 16, 16)"}},
    };
    std::vector<unsigned char> data(40016);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    BoardOps ops = Ops();
    for (const auto& [length, calls] : cases) {
        SCOPED_TRACE(length);
        // The board starts afresh for each length, so the calls and pipe bytes compared below come
        // from one transfer only.
        board.Reset();
        ASSERT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
        board.ClearCalls();
        EXPECT_EQ(ops.WriteUSB(device, PIPE_IN_MAIN, length, data.data(), 40016), static_cast<int>(length));
        EXPECT_EQ(board.Calls(), calls);
        EXPECT_EQ(board.PipeInBytes(PIPE_IN_MAIN), std::vector<std::uint8_t>(data.begin(), data.begin() + length));
    }
    EXPECT_EQ(out.Text(), "");
}

// The 16400 bytes arrive in two calls, and the second has to store its 16 bytes at index 16384.
// Equality with the queued pattern covers both the order and the position.
TEST_F(BlockTransfers, ReadUsbFillsTheBufferInOrder) {
    std::vector<std::uint8_t> queued(16400);
    for (std::size_t i = 0; i < queued.size(); ++i) queued[i] = static_cast<std::uint8_t>(i * 3 + 1);
    board.QueuePipeOut(queued);
    std::vector<unsigned char> buffer(16400);
    EXPECT_EQ(Ops().ReadUSB(device, PIPE_OUT_MAIN, 16400, buffer.data(), 16400), 16400);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), queued);
    EXPECT_EQ(board.Calls(), (std::vector<std::string>{"ReadFromBlockPipeOut(0xA0, 16384, 16384)",
                                                       "ReadFromBlockPipeOut(0xA0, 16, 16)"}));
}

// 24 bytes would leave 8 after a block of 16, the smallest block in the splits above. 80 could be
// split but exceeds the 64-byte buffer. A length of zero is no error: it returns 0 and prints
// nothing.
TEST_F(BlockTransfers, InvalidLengthsAreRefusedWithoutACall) {
    std::vector<unsigned char> buffer(64);
    BoardOps ops = Ops();
    EXPECT_EQ(ops.ReadUSB(device, PIPE_OUT_MAIN, 24, buffer.data(), 64), -1);
    EXPECT_EQ(out.Text(), "Error: Invalid Parameter\n");
    EXPECT_EQ(ops.WriteUSB(device, PIPE_IN_MAIN, 80, buffer.data(), 64), -1);  // beyond the buffer
    EXPECT_EQ(ops.ReadUSB(device, PIPE_OUT_MAIN, 0, buffer.data(), 64), 0);
    EXPECT_EQ(ops.WriteUSB(device, PIPE_IN_MAIN, 0, buffer.data(), 64), 0);
    // 2 GiB: more bytes than the result can count (the buffer is not touched).
    EXPECT_EQ(ops.WriteUSB(device, PIPE_IN_MAIN, 0x80000000u, buffer.data(), 0x80000000u), -1);
    EXPECT_EQ(out.Text(), "Error: Invalid Parameter\nError: Invalid Parameter\nError: Invalid Parameter\n");
    EXPECT_TRUE(board.Calls().empty());
}

// The first call on the pipe is let through and the second fails. The message therefore describes
// the 16-byte remainder at index 16384, and the result is -1 although 16384 bytes were already
// read.
TEST_F(BlockTransfers, AFailedTransferPrintsItsBlockSizeCountAndIndex) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) {
        f.failPipe = 0xA0;
        f.failPipeAfter = 1;
        f.pipeErrorCode = -9;
    });
    std::vector<unsigned char> buffer(16400);
    EXPECT_EQ(Ops().ReadUSB(device, PIPE_OUT_MAIN, 16400, buffer.data(), 16400), -1);
    EXPECT_EQ(out.Text(),
              "Error: ReadFromBlockPipeOut failed. Error Code: -9\n"
              "Block Size:  16\n"
              "Read Count: 16\n"
              "Buffer Index: 16384\n");
}

// The Bench style adds the block size and count to the error. The other style has already printed
// them in its trace line, so only the error code follows. Just one trace line appears because the
// 16-byte remainder is not tried after the failure.
TEST_F(BlockTransfers, AFailedWriteInBothStyles) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) {
        f.failPipe = 0x81;
        f.pipeErrorCode = -5;
    });
    std::vector<unsigned char> buffer(16400, 0xAB);
    EXPECT_EQ(Ops().WriteUSB(device, PIPE_IN_PLAYBACK, 16400, buffer.data(), 16400), -1);
    EXPECT_EQ(out.Text(),
              "Error: WriteToBlockPipeIn failed. Error Code: -5\n"
              "       Block Size:  16384\n"
              "       Write Count: 16384\n");
    CapturedStream control;
    BoardOps boardControl(BoardStyle::BoardControl(), control.File(), [this](unsigned ms) { board.Sleep(ms); });
    EXPECT_EQ(boardControl.WriteUSB(device, PIPE_IN_PLAYBACK, 16400, buffer.data(), 16400), -1);
    // The pipe is traced in decimal, so 129 is 0x81, and 171 is the fill value 0xAB.
    EXPECT_EQ(control.Text(), "\n 129 16384 16384 171\nError: WriteToBlockPipeIn failed. Error Code: -5\n");
}

// One trace line is printed for each part of the split, even when the transfer succeeds: 16384
// bytes and then 16, with the fill value 7 at the end.
TEST_F(BlockTransfers, TheBoardControlStyleTracesEveryWrite) {
    CapturedStream control;
    BoardOps boardControl(BoardStyle::BoardControl(), control.File(), [this](unsigned ms) { board.Sleep(ms); });
    std::vector<unsigned char> buffer(16400, 0x07);
    EXPECT_EQ(boardControl.WriteUSB(device, PIPE_IN_PLAYBACK, 16400, buffer.data(), 16400), 16400);
    EXPECT_EQ(control.Text(), "\n 129 16384 16384 7\n\n 129 16 16 7\n");
}

}  // namespace
}  // namespace vyx::fpgabench::test
