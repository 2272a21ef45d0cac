// The Lumo frame buffer: its spectrogram block and the hand-off of frames
// from the processing thread to a reader thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/LumoProcessing.h"
#include "meascore/tests/LumoTestSupport.h"

using namespace DSPL;
using namespace DSPL::LumoTest;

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

    std::atomic<bool> done{false};
    int framesRead = 0;
    int badFrames = 0;
    std::thread reader([&] {
        LumoFrameBuffer* fb = lumo.GetFrameBuffer();
        for (;;) {
            const bool finished = done.load(std::memory_order_acquire);
            if (lumo.IsFrameBufferAvailable()) {
                bool ok = fb->FFtPerFrame == perFrame && fb->FFtCount == fb->FrameCount * perFrame &&
                          fb->AcqDataStatus == static_cast<std::uint32_t>(fb->FrameCount - 1) &&
                          fb->TimeStamp == Spacing * static_cast<double>(fb->FFtCount - perFrame + 1) &&
                          fb->LatestTimeStamp == fb->TimeStamp + Spacing * (perFrame - 1) &&
                          fb->SpectrumBitmap.GetSize() == fb->SpectrumBitmapSize &&
                          fb->SpectrumTraces[2].GetSize() == fb->SpectrumTraceLength;
                for (int c = 0; ok && c < fb->SpectrumBitmapWidth; ++c) {
                    float column = 0.0f;
                    for (int r = 0; r < fb->SpectrumBitmapHeight; ++r)
                        column += fb->SpectrumBitmap[r * fb->SpectrumBitmapWidth + c];
                    ok = column == static_cast<float>(perFrame);
                }
                if (!ok) ++badFrames;
                ++framesRead;
                lumo.FinishFrameBuffer();
            } else if (finished) {
                return;
            } else {
                std::this_thread::yield();
            }
        }
    });

    for (int k = 0; k < Frames * perFrame; ++k) {
        VecReal32 block = Tone(84, IF + 0.37e6 * (k % 17), 0.1);
        lumo.Apply(block, Spacing * (k + 1), false, 0, static_cast<unsigned>(k / perFrame));
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(badFrames, 0);
    EXPECT_GT(framesRead, 0);
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, Frames);
    EXPECT_LE(framesRead, Frames);
}
