// The board-control object's file playback through the board's DDR3: the
// prefill, the trigger, the streaming of whole blocks and of the short last
// read, the wait for the DAC and its byte count; files shorter than the
// prefill, block lengths that are refused, and failed sends while streaming.
// Files larger than the 224 MiB prefill are sparse, so that they cost no
// disk and read fast.
#include "tools/patgenctl/tests/PatGenCtlTestSupport.h"

#include "platform/os/tests/ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

namespace vyx::patgen::test {
namespace {

constexpr std::uint64_t kPlaybackPrefillBytes = 0xE000000;

// A file of `size` bytes: `head` at its start, zeros after it.
std::string playbackFile(const vyx::test::ScratchFolder& folder, const std::string& name, std::uint64_t size,
                         const std::vector<unsigned char>& head = {}) {
    const std::string path = folder.File(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return path;
}

class PatGenPlayback : public PatGenCtlFixture {
protected:
    bool Play(CPatGenCtl& ctl, const std::string& file, unsigned blockLength) {
        board.ClearCalls();
        ::testing::internal::CaptureStdout();
        const bool ok = ctl.PlaybackFile(file.c_str(), blockLength, dacBytes);
        text = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    // The board's calls from the trigger's rise on.
    std::vector<std::string> CallsFromTrigger() const {
        const std::vector<std::string> calls = board.Calls();
        auto it = std::find(calls.begin(), calls.end(), "WriteRegister(0x04, 0x1)");
        return std::vector<std::string>(it, calls.end());
    }
    std::string Opening(const std::string& file) const {
        return "playbackFileStart\nafter 1st write reg\nopening file " + file +
               "\nafter opening file\nwriting reg\nprefilling ddr3 buffer\n";
    }

    vyx::test::ScratchFolder folder;
    std::uint64_t dacBytes = 99;
    std::string text;
};

TEST_F(PatGenPlayback, AFileShorterThanThePrefillIsSentWholeAndPlayedOut) {
    auto ctl = MakeUp();
    // 1,000 bytes: the last 8 (beyond a multiple of 16) are not sent.
    std::vector<unsigned char> head(1000);
    for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<unsigned char>(i % 251 + 1);
    const std::string file = playbackFile(folder, "short.bin", head.size(), head);
    // The DAC plays 300 bytes per look at its counter: busy three times.
    board.SetPlaybackDrainBytes(300);
    ASSERT_TRUE(Play(*ctl, file, 256)) << text;
    EXPECT_EQ(dacBytes, 992u);
    EXPECT_EQ(board.PipeInBytes(0x81), std::vector<unsigned char>(head.begin(), head.begin() + 992));
    EXPECT_EQ(board.Playback().FillAtTrigger(), 992u);
    std::vector<std::string> expected = {"WriteRegister(0x04, 0x0)", "WriteRegister(0x00, 0x31000EF)",
                                         "WriteRegister(0x00, 0x31000A7)"};
    vyx::fpgabench::test::appendCalls(expected, {"WriteToBlockPipeIn(0x81, 256, 256)", "WriteToBlockPipeIn(0x81, 256, 256)",
                                                 "WriteToBlockPipeIn(0x81, 256, 256)", "WriteToBlockPipeIn(0x81, 128, 128)",
                                                 "WriteToBlockPipeIn(0x81, 64, 64)", "WriteToBlockPipeIn(0x81, 32, 32)"});
    // The streaming loop finds nothing left; the trigger falls before the
    // wait for the DAC, whose count is read again after it.
    vyx::fpgabench::test::appendCalls(
        expected, {"ReadRegister(0x84)", "WriteRegister(0x04, 0x1)", "WriteRegister(0x04, 0x0)", "ReadRegister(0x8C)",
                   "ReadRegister(0x8C)", "ReadRegister(0x8C)", "ReadRegister(0x8C)", "ReadRegister(0x8C)",
                   "ReadRegister(0x8B)", "WriteRegister(0x00, 0x31000EF)"});
    EXPECT_EQ(board.Calls(), expected);
    // Each line shows the first byte the buffer holds for that send.
    EXPECT_EQ(text, Opening(file) + "\n 129 256 256 1\n\n 129 256 256 6\n\n 129 256 256 11\n" +
                        "\n 129 128 128 16\n\n 129 64 64 16\n\n 129 32 32 16\nprefilling ddr3 buffer0\n");
    EXPECT_EQ(ctl->m_prefillLevel, 0u);
}

TEST_F(PatGenPlayback, ALongFileStreamsWholeBlocksAfterThePrefill) {
    auto ctl = MakeUp();
    board.SetPipeInDiscarded(0x81, true);
    // One prefill block (224 MiB holds one of them), one whole block
    // streamed, then 100 bytes of which 96 go.
    const unsigned block = 0x7000010;
    const std::string file = playbackFile(folder, "long.bin", 2ull * block + 100);
    // The value the design shows in its output count after the prefill.
    board.QueuePipeOut(std::vector<std::uint8_t>(48, 0));
    ASSERT_TRUE(Play(*ctl, file, block));
    EXPECT_EQ(board.Playback().FillAtTrigger(), block);
    EXPECT_EQ(board.Playback().UsbBytes(), 2ull * block + 96);
    EXPECT_EQ(dacBytes, 2ull * block + 96);
    EXPECT_EQ(ctl->m_prefillLevel, 48u);
    EXPECT_NE(text.find("\nprefilling ddr3 buffer48\n"), std::string::npos);
    const std::vector<std::string> calls = CallsFromTrigger();
    ASSERT_GE(calls.size(), 9u);
    // The whole block goes in the split of its 0x7000010 bytes, the short
    // read as 64 + 32.
    EXPECT_EQ(calls[1], "WriteToBlockPipeIn(0x81, 16384, 117440512)");
    EXPECT_EQ(calls[2], "WriteToBlockPipeIn(0x81, 16, 16)");
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.begin() + 5),
              (std::vector<std::string>{"WriteToBlockPipeIn(0x81, 64, 64)", "WriteToBlockPipeIn(0x81, 32, 32)"}));
    EXPECT_EQ(calls.back(), "WriteRegister(0x00, 0x31000EF)");
}

struct PatGenStreamFailure {
    const char* name;
    unsigned blockLength;
    std::uint64_t fileSize;
    int failPipeAfter;  // pipe-0x81 transfers that succeed; -1: no fault
    const char* lastLine;
    std::uint64_t dacBytes;  // played before the failure
    std::vector<std::string> sendCalls;  // after the trigger's rise
};

TEST_F(PatGenPlayback, AFailedSendWhileStreamingLowersTheTriggerAndReportsTheDacCount) {
    const PatGenStreamFailure cases[] = {
        // A block length that is no multiple of 16: the prefill's rounded
        // sends go, the first whole block is refused.
        {"block length not a multiple of 16", 0x7000008, 2ull * 0x7000008, -1, "Error: Invalid Parameter\n",
         0x7000000, {}},
        // Two prefill blocks of 112 MiB (one transfer each), then the short
        // last read's transfer fails.
        {"transfer fails", 0x7000000, kPlaybackPrefillBytes + 4096, 2,
         "\n 129 4096 4096 0\nError: WriteToBlockPipeIn failed. Error Code: -9\n", kPlaybackPrefillBytes,
         {"WriteToBlockPipeIn(0x81, 4096, 4096)"}},
    };
    auto ctl = MakeUp();
    for (const PatGenStreamFailure& c : cases) {
        SCOPED_TRACE(c.name);
        board.SetPipeInDiscarded(0x81, true);
        vyx::fpga::SimulatedBoardFaults faults;
        faults.failPipe = c.failPipeAfter >= 0 ? 0x81 : -1;
        faults.failPipeAfter = c.failPipeAfter;
        board.SetFaults(faults);
        const std::string file = playbackFile(folder, "fails.bin", c.fileSize);
        EXPECT_FALSE(Play(*ctl, file, c.blockLength));
        EXPECT_EQ(dacBytes, c.dacBytes);
        ASSERT_GE(text.size(), std::string(c.lastLine).size());
        EXPECT_EQ(text.substr(text.size() - std::string(c.lastLine).size()), c.lastLine);
        std::vector<std::string> expected = {"WriteRegister(0x04, 0x1)"};
        vyx::fpgabench::test::appendCalls(expected, c.sendCalls);
        // No wait for the DAC and no idle word.
        vyx::fpgabench::test::appendCalls(expected,
                                          {"WriteRegister(0x04, 0x0)", "ReadRegister(0x8C)", "ReadRegister(0x8B)"});
        EXPECT_EQ(CallsFromTrigger(), expected);
        board.Reset();
    }
}

TEST_F(PatGenPlayback, RefusedCallsTouchNothingBeyondTheirFailure) {
    auto ctl = MakeUp();
    const std::string file = playbackFile(folder, "any.bin", 64);
    // A block length of 0 is refused before anything is done.
    EXPECT_FALSE(Play(*ctl, file, 0));
    EXPECT_EQ(text, "Error: Invalid Parameter\n");
    EXPECT_TRUE(board.Calls().empty());
    EXPECT_EQ(dacBytes, 0u);

    EXPECT_FALSE(Play(*ctl, folder.File("missing.bin"), 256));
    EXPECT_EQ(text, "playbackFileStart\nafter 1st write reg\nopening file " + folder.File("missing.bin") +
                        "\nafter opening file\nError: Input file could not be opened.\n");
    EXPECT_EQ(board.Calls(), std::vector<std::string>{"WriteRegister(0x04, 0x0)"});

    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failWriteAddress = 0x04; });
    EXPECT_FALSE(Play(*ctl, file, 256));
    EXPECT_EQ(text, "playbackFileStart\nwrite reg failed\nRegister Write Failed.\n");
    EXPECT_EQ(ctl->fnPatGenCtl(), 42);
}

TEST_F(PatGenPlayback, AnObjectWithoutADeviceFailsAtTheFirstRegisterWrite) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.noModule = true; });
    std::string made;
    auto ctl = Make(made);
    ASSERT_EQ(ctl->m_device, nullptr);
    board.ClearCalls();
    const std::string file = playbackFile(folder, "any.bin", 64);
    EXPECT_FALSE(Play(*ctl, file, 256));
    EXPECT_EQ(text, "playbackFileStart\nwrite reg failed\nRegister Write Failed.\n");
    EXPECT_TRUE(board.Calls().empty());
    EXPECT_EQ(ctl->fnPatGenCtl(), 42);
}

}  // namespace
}  // namespace vyx::patgen::test
