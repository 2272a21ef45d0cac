// The Lumo frame buffer: its spectrogram block and the hand-off of frames
// from the processing thread to a reader thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/LumoProcessing.h"
#include "meascore/tests/LumoTestSupport.h"

namespace DSPL::LumoTest {

namespace {

struct HandOffResult {
    int framesRead = 0;
    int badFrames = 0;
};

// Runs `ffts` FFTs (feed(k) makes FFT k) on this thread while a reader
// thread takes every frame it finds, judges it with frameIsWhole and
// releases it.
template <typename Feed, typename Check>
HandOffResult RunHandOff(LumoProcessing& lumo, int ffts, Feed&& feed, Check&& frameIsWhole) {
    std::atomic<bool> done{false};
    HandOffResult result;
    std::thread reader([&] {
        LumoFrameBuffer* fb = lumo.GetFrameBuffer();
        for (;;) {
            const bool finished = done.load(std::memory_order_acquire);
            if (lumo.IsFrameBufferAvailable()) {
                if (!frameIsWhole(*fb)) ++result.badFrames;
                ++result.framesRead;
                lumo.FinishFrameBuffer();
            } else if (finished) {
                return;
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (int k = 0; k < ffts; ++k) feed(k);
    done.store(true, std::memory_order_release);
    reader.join();
    return result;
}

}  // namespace

TEST(LumoFrameBuffer, SpectrogramBlockIsKeptForEqualSizes) {
    LumoFrameBuffer fb;
    EXPECT_EQ(fb.SogramBitmap, nullptr);
    EXPECT_EQ(fb.SogramBitmapAllocatedSize, 0);
    EXPECT_EQ(fb.SpectrumBitmap.GetSize(), 0);
    fb.AllocateSogramBitmap(500 * 267);
    unsigned char* block = fb.SogramBitmap;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fb.SogramBitmapAllocatedSize, 500 * 267);
    block[500 * 267 - 1] = 7;  // the whole block is ours
    fb.AllocateSogramBitmap(500 * 267);
    EXPECT_EQ(fb.SogramBitmap, block);
    EXPECT_EQ(block[500 * 267 - 1], 7);
    fb.AllocateSogramBitmap(100 * 267);
    ASSERT_NE(fb.SogramBitmap, nullptr);
    EXPECT_EQ(fb.SogramBitmapAllocatedSize, 100 * 267);
    fb.SogramBitmap[100 * 267 - 1] = 1;
    // An empty bitmap still has a block, and a negative size is refused
    // without touching the one in place.
    fb.AllocateSogramBitmap(0);
    EXPECT_NE(fb.SogramBitmap, nullptr);
    EXPECT_EQ(fb.SogramBitmapAllocatedSize, 0);
    block = fb.SogramBitmap;
    ExpectRefused([&] { fb.AllocateSogramBitmap(-1); }, "invalid spectrogram bitmap size");
    EXPECT_EQ(fb.SogramBitmap, block);
}

// The processing thread runs Apply; the reader takes every frame it finds,
// checks that it is whole and releases it.  Frames of 6 FFTs of 84 points
// on 101 columns, no persistence and rows from 20 down to -400 dBm: every
// point of every FFT is counted, so each column of a complete frame holds
// exactly FFtPerFrame hits, and each frame's counters, time stamps and status
// word (the frame's index) agree.  Run under ThreadSanitizer, an unordered
// access to the buffer is reported.
TEST(LumoFrameBuffer, HandOffBetweenThreads) {
    LumoProcessing lumo;
    Limits l;
    l.minSignalDuration = 0.0;
    l.framesPerSec = 200000;  // (1 / 200000) / 0.75 us: 6 FFTs a frame
    Init(lumo, l);
    Params p;
    p.rbw = 3e6;
    p.bitmapWidth = 101;
    p.yBottom = -400.0;
    p.decayTimeSec = 0.0;
    SetAndConfigure(lumo, p);
    ASSERT_EQ(Read(lumo).numTdPts, 84);
    const int perFrame = Read(lumo).fftPerFrame;
    ASSERT_EQ(perFrame, 6);
    constexpr int Frames = 600;
    constexpr double Spacing = 100.0;

    const HandOffResult r = RunHandOff(
        lumo, Frames * perFrame,
        [&](int k) {
            VecReal32 block = Tone(84, IF + 0.37e6 * (k % 17), 0.1);
            lumo.Apply(block, Spacing * (k + 1), false, 0, static_cast<unsigned>(k / perFrame));
        },
        [&](const LumoFrameBuffer& f) {
            const LumoFrameBuffer* fb = &f;
            bool ok = fb->FFtPerFrame == perFrame && fb->FFtCount == fb->FrameCount * perFrame &&
                      fb->AcqDataStatus == static_cast<std::uint32_t>(fb->FrameCount - 1) &&
                      fb->TimeStamp == Spacing * static_cast<double>(fb->FFtCount - perFrame + 1) &&
                      fb->LatestTimeStamp == fb->TimeStamp + Spacing * (perFrame - 1) &&
                      fb->SpectrumBitmap.GetSize() == fb->SpectrumBitmapSize &&
                      fb->SpectrumTraces[2].GetSize() == fb->SpectrumTraceLength;
            for (int c = 0; ok && c < fb->SpectrumBitmapWidth; ++c) {
                float column = 0.0f;
                for (int row = 0; row < fb->SpectrumBitmapHeight; ++row)
                    column += fb->SpectrumBitmap[row * fb->SpectrumBitmapWidth + c];
                ok = column == static_cast<float>(perFrame);
            }
            return ok;
        });
    const int framesRead = r.framesRead;
    const int badFrames = r.badFrames;
    EXPECT_EQ(badFrames, 0);
    EXPECT_GT(framesRead, 0);
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, Frames);
    EXPECT_LE(framesRead, Frames);
}

// The same hand-off with the spectrogram on: the reader checks each frame's
// spectrogram bitmap for whole rows (valid rows newest first with falling
// time stamps and no empty-row bytes, then only empty rows).
TEST(LumoFrameBuffer, SpectrogramHandOffBetweenThreads) {
    LumoProcessing lumo;
    lumo.InitTimeStampTicksPerSecond(1e6);
    constexpr int Lines = 50, Width = 101;
    lumo.InitSogram(Lines, 200, 0.001, Width, 255);
    Limits l;
    l.minSignalDuration = 0.0;
    l.framesPerSec = 200000;
    Init(lumo, l);
    Params p;
    p.rbw = 3e6;
    p.bitmapWidth = 101;
    SetParams(lumo, p);
    lumo.SetSogramParameters(0.002, 0.001, 0.0, -100.0);
    lumo.Configure(true, true);
    const int perFrame = Read(lumo).fftPerFrame;
    ASSERT_EQ(perFrame, 6);
    constexpr int Frames = 400;

    int mostLines = 0;
    const HandOffResult r = RunHandOff(
        lumo, Frames * perFrame,
        [&](int k) {
            VecReal32 block = Tone(84, IF + 0.37e6 * (k % 17), 0.1);
            lumo.Apply(block, 100.0 * (k + 1), k % 50 == 0, 0, 0);
        },
        [&](const LumoFrameBuffer& fb) {
            const int valid = fb.SogramBitmapNumValidLines;
            bool ok = fb.EnableSpectrogram && fb.SogramBitmapWidth == Width && fb.SogramBitmapHeight == Lines &&
                      fb.SogramBitmapSize == Width * Lines && fb.SogramBitmapAllocatedSize == Width * Lines &&
                      valid >= 0 && valid <= Lines && fb.SogramBitmapTimestamps.GetSize() == Lines;
            for (int row = 0; ok && row < Lines; ++row) {
                const unsigned char* pixels = fb.SogramBitmap + row * Width;
                for (int c = 0; ok && c < Width; ++c) ok = (pixels[c] == 255) == (row >= valid);
                const double ts = fb.SogramBitmapTimestamps[row];
                if (row >= valid) {
                    ok = ok && ts == 0.0;
                } else {
                    ok = ok && ts > 0.0 && ts <= fb.LatestTimeStamp &&
                         (row == 0 || ts < fb.SogramBitmapTimestamps[row - 1]);
                }
            }
            mostLines = std::max(mostLines, valid);
            return ok;
        });
    const int framesRead = r.framesRead;
    const int badFrames = r.badFrames;
    EXPECT_EQ(badFrames, 0);
    EXPECT_GT(framesRead, 0);
    // The full ring, and the open line if the last FFT left one.
    EXPECT_GE(lumo.GetSogramHiResLineCount(), 200);
    EXPECT_LE(lumo.GetSogramHiResLineCount(), 201);
    if (framesRead > 20) {
        EXPECT_GT(mostLines, 1);
    }
}

}  // namespace DSPL::LumoTest
