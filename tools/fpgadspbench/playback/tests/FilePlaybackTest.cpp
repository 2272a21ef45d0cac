// File playback to the DAC through the simulated board's DDR3 FIFO: the
// threaded command's trigger after the prefill or at the end of a shorter
// file, its two threads ending on a reader failure, a sender failure, a
// missing file or a thread that cannot start; the single-threaded command's
// window, passes, seek lines, read errors, prefill bound and last block.
#include "tools/fpgadspbench/playback/FilePlayback.h"

#include "platform/os/tests/ScratchFolder.h"
#include "tools/fpgadspbench/bench/BenchReports.h"
#include "tools/fpgadspbench/pulse/tests/PulseTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace vyx::fpgabench::test {
namespace {

constexpr unsigned kPbMiB = 0x100000;
constexpr unsigned kPbBuffer = 8 * kPbMiB;

using PbSeq = std::vector<std::string>;

// A byte of the playback files: never zero, so that zeros the host adds
// stand out.
unsigned char pbFileByte(std::uint64_t offset) { return static_cast<unsigned char>(offset % 251 + 1); }

class PlaybackTest : public BoardFixture {
protected:
    // A file of `bytes` bytes; patterned, or sparse (all zeros, made without
    // writing them) for the long ones whose contents the test does not look at.
    std::string MakeFile(const std::string& name, std::uint64_t bytes, bool patterned = true) {
        const std::string path = folder / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (patterned) {
            std::vector<unsigned char> chunk(kPbMiB);
            for (std::uint64_t at = 0; at < bytes; at += chunk.size()) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - at));
                for (std::size_t i = 0; i < n; ++i) chunk[i] = pbFileByte(at + i);
                std::fwrite(chunk.data(), 1, n, f);
            }
        }
        std::fclose(f);
        EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
        return path;
    }
    static std::vector<unsigned char> FileBytes(std::uint64_t from, std::uint64_t count) {
        std::vector<unsigned char> v(count);
        for (std::uint64_t i = 0; i < count; ++i) v[i] = pbFileByte(from + i);
        return v;
    }
    // The calls from the first send on, with the polls of the DAC's busy bit
    // and their waits left out.
    std::vector<std::string> CallsAfterStart() {
        auto calls = board.Calls();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c == "Sleep(100)"; }),
                    calls.end());
        return calls;
    }
    // The index of the trigger's rise in the record, and how many pipe sends came before it.
    std::pair<long, long> SendsAroundTrigger() {
        const auto calls = board.Calls();
        const auto trigger = std::find(calls.begin(), calls.end(), writeCall(0x04, 1));
        const auto isSend = [](const std::string& c) { return c.rfind("WriteToBlockPipeIn(0x81", 0) == 0; };
        return {std::count_if(calls.begin(), trigger, isSend), std::count_if(trigger, calls.end(), isSend)};
    }

    vyx::test::ScratchFolder folder;
    BoardOps ops = Ops();
    FilePlayback playback{ops};
};

TEST_F(PlaybackTest, ThreadedShortFileTriggersOnceAtItsEndAndDropsItsLastPartialUnit) {
    // Three buffers and 100 bytes: the last 4 bytes are not sent.
    const std::string file = MakeFile("short.bin", 3ull * kPbBuffer + 100);
    const std::uint64_t sent = 3ull * kPbBuffer + 96;
    EXPECT_EQ(playback.PlaybackFileThreaded(device, file.c_str(), kPbBuffer), sent);
    EXPECT_EQ(out.Text(), "DAC Triggered...   ");
    const std::string send = pipeInCall(0x81, 16384, kPbBuffer);
    EXPECT_EQ(CallsAfterStart(),
              (PbSeq{writeCall(0x00, 0x031001EF), writeCall(0x00, 0x031001A7), send, send, send,
                     pipeInCall(0x81, 16, 96), writeCall(0x04, 1), readCall(0x8C), writeCall(0x04, 0),
                     readCall(0x8C), readCall(0x8B), writeCall(0x00, 0x031001EF)}));
    EXPECT_EQ(board.PipeInBytes(0x81), FileBytes(0, sent));
    EXPECT_EQ(board.Playback().FillAtTrigger(), sent);
}

TEST_F(PlaybackTest, ThreadedTriggerComesAfterThePrefillsLastBuffer) {
    // 28 buffers of 8 MiB make the prefill (the trigger after buffer B of a
    // pair), 7 of 32 MiB too (after buffer A); later buffers go after it.
    struct Case {
        unsigned bufferLength;
        unsigned buffers;
        long before, after;
    };
    const Case cases[] = {{kPbBuffer, 28, 28, 0}, {kPbBuffer, 31, 28, 3}, {32 * kPbMiB, 7, 7, 0}, {32 * kPbMiB, 9, 7, 2}};
    board.SetPipeInDiscarded(0x81, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bufferLength << " x " << c.buffers);
        board.ClearCalls();
        const std::uint64_t bytes = std::uint64_t{c.bufferLength} * c.buffers;
        const std::string file = MakeFile("long.bin", bytes, false);
        CapturedStream console;
        BoardOps quiet(BoardStyle::Bench(), console.File());
        FilePlayback threaded(quiet);
        EXPECT_EQ(threaded.PlaybackFileThreaded(device, file.c_str(), c.bufferLength), bytes);
        EXPECT_EQ(console.Text(), "DAC Triggered...   ");
        EXPECT_EQ(SendsAroundTrigger(), std::make_pair(c.before, c.after));
        EXPECT_EQ(board.Playback().FillAtTrigger(), kPrefillBytes);
    }
}

TEST_F(PlaybackTest, ThreadedFailuresEndBothThreadsWithAllOnes) {
    struct Case {
        const char* name;
        int failPipeAfter;  // -1: no pipe failure
        bool directory;     // the "file" is a folder: it opens, and its read fails
        bool missing;
        const char* text;
    };
    const Case cases[] = {
        {"sender", 2, false, false, "\nError: WriteToBlockPipeIn failed. Error Code: -9\n"},
        {"reader", -1, true, false, "\nError: Input file could not be read.\nDAC Triggered...   "},
        {"missing", -1, false, true, "\nError: Input file could not be opened.\nDAC Triggered...   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyx::fpga::SimulatedBoardFaults f;
        if (c.failPipeAfter >= 0) {
            f.failPipe = 0x81;
            f.failPipeAfter = c.failPipeAfter;
        }
        board.SetFaults(f);
        std::string file = MakeFile("six.bin", 6ull * kPbMiB);
        if (c.directory) file = folder.Path().string();
        if (c.missing) file = folder / "absent.bin";
        CapturedStream console;
        BoardOps quiet(BoardStyle::Bench(), console.File());
        FilePlayback threaded(quiet);
        EXPECT_EQ(threaded.PlaybackFileThreaded(device, file.c_str(), kPbMiB), kPlaybackFailed);
        EXPECT_EQ(console.Text(), c.text);
        // The command still waits for the DAC and leaves the job idle.
        const auto calls = board.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), writeCall(0x00, 0x031001EF));
        EXPECT_EQ(board.Register(0x04), 0u);
    }
}

TEST_F(PlaybackTest, AThreadThatCannotStartStopsTheOneAlreadyRunning) {
    const std::string file = MakeFile("one.bin", kPbMiB);
    struct Case {
        int failingStart;
        const char* text;
    };
    const Case cases[] = {
        {1, "\nCreateThread (ReadBufferPB) failed (11)."},
        // The sender already waits for a buffer: it is released and ends,
        // giving the trigger as it does at an early end.
        {2, "\nCreateThread (WriteBuffer) failed (11).DAC Triggered...   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingStart);
        int starts = 0;
        std::atomic<int> ended{0};
        CapturedStream console;
        BoardOps quiet(BoardStyle::Bench(), console.File());
        FilePlayback threaded(quiet, [&](std::function<void()> body) {
            if (++starts == c.failingStart) throw std::system_error(EAGAIN, std::generic_category());
            return std::thread([body = std::move(body), &ended] {
                body();
                ++ended;
            });
        });
        EXPECT_EQ(threaded.PlaybackFileThreaded(device, file.c_str(), kPbMiB), kPlaybackFailed);
        EXPECT_EQ(ended.load(), c.failingStart - 1);
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST_F(PlaybackTest, SingleThreadedWholeFileOnce) {
    const std::string file = MakeFile("whole.bin", 5000);
    std::uint64_t dacBytes = 1;
    ASSERT_TRUE(playback.PlaybackFile(device, file.c_str(), kPbBuffer, dacBytes, 0, 0, 0));
    EXPECT_EQ(out.Text(), "Data in file: 5000, Total data: 5000\nRead Size: 5000  PtsRead 0\n");
    EXPECT_EQ(dacBytes, 4992u);
    EXPECT_EQ(CallsAfterStart(),
              (PbSeq{writeCall(0x04, 0), writeCall(0x00, 0x031001EF), writeCall(0x00, 0x031001A7), writeCall(0x06, 0),
                     pipeInCall(0x81, 16, 4992), writeCall(0x04, 1), writeCall(0x04, 0), readCall(0x8C),
                     readCall(0x8C), readCall(0x8B), writeCall(0x00, 0x031001EF)}));
    EXPECT_EQ(board.PipeInBytes(0x81), FileBytes(0, 4992));
}

TEST_F(PlaybackTest, SingleThreadedWindowPlaysEachPassFromItsStart) {
    const std::string file = MakeFile("window.bin", 4000);
    for (const std::uint64_t start : {0u, 1000u}) {
        SCOPED_TRACE(start);
        board.ClearCalls();
        CapturedStream console;
        BoardOps quiet(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        FilePlayback single(quiet);
        const std::size_t before = board.PipeInSize(0x81);
        std::uint64_t dacBytes = 0;
        ASSERT_TRUE(single.PlaybackFile(device, file.c_str(), kPbBuffer, dacBytes, start, start + 1000, 2));
        const std::string seek = "Seek ptr: " + std::to_string(start);
        EXPECT_EQ(console.Text(), "Data in file: 1000, Total data: 3000\nRead Size: 1000  PtsRead 0\n" + seek + seek);
        // Three passes of 992 bytes each (the rest of a pass below 16 bytes is not sent).
        std::vector<unsigned char> expected;
        for (int pass = 0; pass < 3; ++pass) {
            const auto bytes = FileBytes(start, 992);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(board.PipeInBytes(0x81, before, 4000), expected);
        EXPECT_EQ(dacBytes, 3u * 992u);
    }
}

TEST_F(PlaybackTest, SingleThreadedRefusalsAndTheMissingFile) {
    const std::string file = MakeFile("small.bin", 4000);
    const std::string absent = folder / "absent.bin";
    struct Case {
        std::string path;
        std::uint64_t start, end;
        std::int32_t repeat;
        std::string text;
        bool touchesBoard;
    };
    const Case cases[] = {
        {file, 2000, 1000, 0, "Error: End offset 1000 is below the start offset 2000.\n", false},
        {file, 4001, 0, 0, "Error: Start offset 4001 is beyond the end of the file (4000 bytes).\n", false},
        {file, 0, 0, -1, "Error: Invalid repeat count -1.\n", false},
        {absent, 0, 0, 0, "Data in file: 0, Total data: 0\nError: Input file could not be opened.\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        board.ClearCalls();
        CapturedStream console;
        BoardOps quiet(BoardStyle::Bench(), console.File());
        FilePlayback single(quiet);
        std::uint64_t dacBytes = 7;
        EXPECT_FALSE(single.PlaybackFile(device, c.path.c_str(), kPbBuffer, dacBytes, c.start, c.end, c.repeat));
        EXPECT_EQ(console.Text(), c.text);
        EXPECT_EQ(dacBytes, 0u);
        EXPECT_EQ(board.Calls(), c.touchesBoard ? PbSeq{writeCall(0x04, 0)} : PbSeq{});
    }
}

TEST_F(PlaybackTest, SingleThreadedWindowBeyondTheFileEndsInAReadErrorWithoutResending) {
    // The window runs 1,000 bytes past the end of the file: the pass ends in
    // a read error, which ends the last pass; the block it left empty is
    // not sent.
    const std::string file = MakeFile("cut.bin", 3000);
    std::uint64_t dacBytes = 0;
    ASSERT_TRUE(playback.PlaybackFile(device, file.c_str(), kPbBuffer, dacBytes, 0, 4000, 0));
    EXPECT_EQ(out.Text(), "Data in file: 4000, Total data: 4000\nRead Size: 4000  PtsRead 0\n"
                          "Read Error!!!\nRead Size: 1000  PtsRead 3000\nSeek ptr: 0\n");
    EXPECT_EQ(board.PipeInBytes(0x81), FileBytes(0, 2992));
    EXPECT_EQ(dacBytes, 2992u);
}

TEST_F(PlaybackTest, SingleThreadedPrefillNeverOverfillsDdr3AndTheLastBlockEndsInZeros) {
    // Passes of 101 MiB: the third pass crosses the prefill's end 2 MiB into
    // a buffer.  303 MiB in all: the prefill, nine whole blocks and a last
    // one with 7 MiB of data and 1 MiB of zeros.
    const std::uint64_t size = 101ull * kPbMiB;
    const std::string file = MakeFile("passes.bin", size);
    board.SetPlaybackDrainBytes(64ull * kPbMiB);
    std::uint64_t dacBytes = 0;
    ASSERT_TRUE(playback.PlaybackFile(device, file.c_str(), kPbBuffer, dacBytes, 0, 0, 2));
    EXPECT_EQ(board.Playback().FillAtTrigger(), kPrefillBytes);
    EXPECT_EQ(dacBytes, 304ull * kPbMiB);
    ASSERT_EQ(board.PipeInSize(0x81), 304ull * kPbMiB);
    EXPECT_EQ(board.PipeInBytes(0x81, 302ull * kPbMiB, kPbMiB), FileBytes(100ull * kPbMiB, kPbMiB));
    EXPECT_EQ(board.PipeInBytes(0x81, 303ull * kPbMiB, kPbMiB), std::vector<unsigned char>(kPbMiB, 0));
    // The second pass follows the first at 101 MiB.
    std::vector<unsigned char> seam = FileBytes(size - 16, 16);
    const auto next = FileBytes(0, 16);
    seam.insert(seam.end(), next.begin(), next.end());
    EXPECT_EQ(board.PipeInBytes(0x81, size - 16, 32), seam);
}

}  // namespace
}  // namespace vyx::fpgabench::test
