// The DDR3 playback job armed by the middle revision's control words, which
// lack bit 8 of the current ones: the board-control library plays files with
// them.
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using PlaybackRevisionBoard = vyx::fpga::test::SimulatedBoardTest;

TEST_F(PlaybackRevisionBoard, TheMiddleRevisionWordsArmAndEndThePlayback) {
    const std::vector<unsigned char> bytes(4096, 0x11);
    Write(0x00, 0x031000EF);
    Send(0x81, bytes);
    EXPECT_EQ(board.Playback().FillBytes(), 0u);
    Write(0x00, 0x031000A7);
    Send(0x81, bytes);
    EXPECT_EQ(board.Playback().FillBytes(), 4096u);
    Write(0x04, 1);
    EXPECT_EQ(Read(0x8C), 0u);
    EXPECT_EQ(Read(0x8B), 4096u);
    // The idle word ends the job; its count stays readable.
    Write(0x00, 0x031000EF);
    EXPECT_FALSE(board.Playback().Armed());
    EXPECT_EQ(Read(0x8B), 4096u);
}

}  // namespace
