// The simulated design's DDR3 playback FIFO with its DAC and USB counters,
// and the DAC test pattern's LVDS bus check, through the board's register,
// SPI and pipe calls.
#include "platform/fpgamodule/PlaybackMemoryModel.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyx::fpga::PlaybackMemoryModel;

constexpr std::uint32_t kPbmIdle = 0x031001EF;
constexpr std::uint32_t kPbmRun = 0x031001A7;
constexpr long kPbmChunk = 0x800000;  // 8 MiB

class PlaybackMemoryBoard : public vyx::fpga::test::SimulatedBoardTest {
protected:
    long SendChunk(long length = kPbmChunk) {
        const int block = length % 16384 == 0 ? 16384 : 16;
        return okFrontPanel_WriteToBlockPipeIn(device, 0x81, block, length, chunk.data());
    }
    std::uint64_t DacBytes() { return std::uint64_t{Read(0x8C) & 0xFF} << 32 | Read(0x8B); }
    std::vector<unsigned char> chunk = std::vector<unsigned char>(kPbmChunk, 0x3C);
};

TEST_F(PlaybackMemoryBoard, TheFifoHoldsThePrefillAndStallsBeyondItUntilTheTrigger) {
    board.SetPipeInDiscarded(0x81, true);
    // Unarmed, the pipe's bytes go nowhere in DDR3.
    ASSERT_EQ(SendChunk(), kPbmChunk);
    EXPECT_EQ(board.Playback().FillBytes(), 0u);
    Write(0x00, kPbmIdle);
    Write(0x00, kPbmRun);
    for (int i = 0; i < 28; ++i) ASSERT_EQ(SendChunk(), kPbmChunk) << i;
    EXPECT_EQ(board.Playback().FillBytes(), PlaybackMemoryModel::kFifoBytes);
    // Full and not triggered: the 29th buffer stalls and is not taken; the
    // DAC does not play and shows no busy bit.
    EXPECT_EQ(SendChunk(), ok_TransferError);
    EXPECT_EQ(Read(0x8C), 0u);
    EXPECT_EQ(DacBytes(), 0u);
    // Once triggered, a transfer waits for the DAC to make room.
    Write(0x04, 1);
    ASSERT_EQ(SendChunk(), kPbmChunk);
    EXPECT_EQ(board.Playback().FillAtTrigger(), PlaybackMemoryModel::kFifoBytes);
    EXPECT_EQ(board.Playback().PeakFillBytes(), PlaybackMemoryModel::kFifoBytes);
    // Lowering the trigger does not stop the DAC: it plays the FIFO out.
    Write(0x04, 0);
    EXPECT_EQ(Read(0x8C), 0u);
    EXPECT_EQ(DacBytes(), 29u * kPbmChunk);
}

TEST_F(PlaybackMemoryBoard, TheDacDrainsAtTheSetRateWithItsBusyBit) {
    board.SetPlaybackDrainBytes(1000);
    Write(0x00, kPbmRun);
    ASSERT_EQ(SendChunk(2496), 2496);
    Write(0x04, 1);
    // 2,496 bytes at 1,000 a poll: busy on the first two polls.
    const std::uint32_t expected[] = {0x100, 0x100, 0};
    const std::uint64_t played[] = {1000, 2000, 2496};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Read(0x8C), expected[i]) << i;
        EXPECT_EQ(Read(0x8B), played[i]) << i;
    }
    // The idle word ends the job; its counts stay readable until the next
    // run word, which starts from zero.
    Write(0x00, kPbmIdle);
    EXPECT_EQ(DacBytes(), 2496u);
    Write(0x00, kPbmRun);
    EXPECT_EQ(DacBytes(), 0u);
}

TEST_F(PlaybackMemoryBoard, TheIdleWordDropsWhatTheFifoHolds) {
    board.SetPlaybackDrainBytes(16);
    Write(0x00, kPbmRun);
    ASSERT_EQ(SendChunk(4096), 4096);
    Write(0x04, 1);
    EXPECT_EQ(Read(0x8C), 0x100u);
    Write(0x00, kPbmIdle);
    EXPECT_EQ(Read(0x8C), 0u);
    EXPECT_EQ(DacBytes(), 16u);
}

TEST_F(PlaybackMemoryBoard, UsbCountersCountThePlaybackBytesWithTheSetRate) {
    board.SetUsbDataRate(0x1A4);
    Write(0x00, kPbmRun);
    ASSERT_EQ(SendChunk(), kPbmChunk);
    ASSERT_EQ(SendChunk(48), 48);
    EXPECT_EQ(Read(0x8D), static_cast<std::uint32_t>(kPbmChunk + 48));
    EXPECT_EQ(Read(0x8E), 0x1A40000u);
}

TEST(PlaybackMemoryCounts, CountersCarryBeyond32Bits) {
    PlaybackMemoryModel model;
    model.ControlWritten(kPbmRun);
    model.TriggerWritten(1);
    const std::uint64_t chunkBytes = 0x4000000;  // 64 MiB
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(model.PipeWritten(chunkBytes)) << i;
    model.Step();
    EXPECT_EQ(model.UsbBytes(), 80 * chunkBytes);
    EXPECT_EQ(model.DacBytes(), 80 * chunkBytes);
    EXPECT_FALSE(model.DacBusy());
}

// The DAC test pattern's words in the design's and the DAC's registers.
class DacPatternBoard : public vyx::fpga::test::SimulatedBoardTest {
protected:
    void DacWrite(std::uint32_t address, std::uint32_t data) { Spi(2, (address & 0x7F) << 24 | data << 8); }
    std::uint32_t DacRead(std::uint32_t address) {
        Spi(0, (0x80 | address) << 24);
        return Read(0x90);
    }
    void Spi(std::uint32_t command, std::uint32_t word) {
        Write(0x0A, command);
        Write(0x09, word);
        Write(0x0A, command | 0x10);
    }
    // The test's steps up to the result read; patternRegs: 0x07, 0x08, 0x0B, 0x0C.
    void RunPattern(const std::uint32_t (&patternRegs)[4], bool trigger = true) {
        const std::uint16_t words[8] = {0x7A7A, 0xB6B6, 0xEAEA, 0x4545, 0x1A1A, 0x1616, 0xAAAA, 0xC6C6};
        for (std::uint32_t i = 0; i < 8; ++i) DacWrite(0x25 + i, words[i]);
        Write(0x07, patternRegs[0]);
        Write(0x08, patternRegs[1]);
        Write(0x0B, patternRegs[2]);
        Write(0x0C, patternRegs[3]);
        Write(0x05, 0x400);
        Write(0x00, 0x011001EF);
        Write(0x00, 0x011001A5);
        DacWrite(1, 0x80CE);
        if (trigger) Write(0x04, 1);
        Write(0x04, 0);
        DacWrite(4, 0);
        Write(0x05, 0);
    }
    static constexpr std::uint32_t kGood[4] = {0xB6B67A7A, 0x4545EAEA, 0x16161A1A, 0xC6C6AAAA};
};

TEST_F(DacPatternBoard, AFaultlessBusReadsZeroAndAFaultyOneItsLines) {
    RunPattern(kGood);
    EXPECT_EQ(DacRead(4), 0u);
    board.SetDacFaultyLines(0x0104);
    EXPECT_EQ(DacRead(4), 0x0104u);
    // The checker is off again with DAC register 1 back to its normal value.
    DacWrite(1, 0x00CE);
    EXPECT_EQ(DacRead(4), 0u);
}

TEST_F(DacPatternBoard, WordsInTheWrongHalvesShowAsErrors) {
    // Words 0 and 1 swapped in the first register: their differing bits show.
    RunPattern({0x7A7AB6B6, 0x4545EAEA, 0x16161A1A, 0xC6C6AAAA});
    EXPECT_EQ(DacRead(4), 0x7A7Au ^ 0xB6B6u);
}

TEST_F(DacPatternBoard, WithoutTheTriggerNoPatternIsSent) {
    board.SetDacFaultyLines(0x8001);
    RunPattern(kGood, false);
    EXPECT_EQ(DacRead(4), 0u);  // the register keeps its written 0
}

}  // namespace
