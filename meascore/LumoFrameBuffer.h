#pragma once
// Snapshot of one completed Lumo frame: the frame counters and time stamps,
// the normalised hit bitmap, the three spectrum traces and, when the
// spectrogram runs, its bitmap lines with their time stamps and trigger
// flags.
//
// LumoProcessing embeds exactly one and fills it at the end of a frame while
// it is free; the reader (the device manager, the managed wrapper) reads the
// members directly and releases the buffer with
// LumoProcessing::FinishFrameBuffer.  The engine's free/filled flag is the
// whole hand-off protocol; this class itself holds no lock.  Member names,
// types and order are shared with the readers and must stay as they are.
#include <cstdint>

#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT LumoFrameBuffer {
public:
    static constexpr int NumTraces = 3;

    // Empty vectors, no spectrogram block; the scalars start at zero and are
    // set by the first fill.
    LumoFrameBuffer();
    // Releases the spectrogram block, then the vectors.
    ~LumoFrameBuffer();
    // A frame has one owner; copies would have to duplicate the block.
    LumoFrameBuffer(const LumoFrameBuffer&) = delete;
    LumoFrameBuffer& operator=(const LumoFrameBuffer&) = delete;

    // Makes SogramBitmap a block of `size` bytes.  Nothing happens when a
    // block of exactly that size exists; otherwise the old block is released
    // first.  A negative size raises DSPLException 10002, a refused
    // allocation 11001 (the buffer is then left without a block).
    void AllocateSogramBitmap(int size);

    std::int32_t FFtPerFrame = 0;   // FFTs per frame of the configuration that made the frame
    std::int64_t FFtCount = 0;      // FFTs since the last reset, at the end of this frame
    std::int64_t FrameCount = 0;    // frames since the last reset, this one included
    double TimeStamp = 0.0;         // time stamp of the frame's first FFT (ticks of Apply)
    std::uint32_t AcqDataStatus = 0;  // OR of the status words of the frame's FFTs
    bool FrameContainsTrigger = false;
    // Seconds: largest gap between consecutive FFT time stamps of the frame
    // plus the FFT time span, the shortest signal the frame surely caught.
    double MinSignalDuration = 0.0;
    // MinSignalDuration above FFT time span + FFT interval + one sample period.
    bool MinSignalDurationOutOfRange = false;
    std::int32_t SpectrumBitmapWidth = 0;   // columns
    std::int32_t SpectrumBitmapHeight = 0;  // rows (power levels)
    std::int32_t SpectrumBitmapSize = 0;    // width x height
    std::int32_t SpectrumTraceLength = 0;   // points per trace
    std::int32_t NumSpectrumTraces = 0;     // 3 once filled
    bool EnableSpectrum = false;            // spectrum members valid for this frame
    bool EnableSpectrogram = false;         // spectrogram members valid for this frame
    double LatestTimeStamp = 0.0;           // time stamp of the frame's last FFT
    std::int32_t HiResLineWriteIndex = 0;   // write position of the hi-res line ring at frame end
    bool HasPartialHiResLine = false;       // an open hi-res line held FFTs at frame end
    // Row-major, top row first: decayed hit counts divided by the hits per
    // column [size: SpectrumBitmapSize].
    VecReal32 SpectrumBitmap;
    // Watts, SpectrumTraceLength points each; Average traces already divided
    // by FFtPerFrame.
    VecReal32 SpectrumTraces[NumTraces];
    std::int32_t SogramBitmapWidth = 0;   // pixels per spectrogram line
    std::int32_t SogramBitmapHeight = 0;  // spectrogram lines
    std::int32_t SogramBitmapSize = 0;    // width x height
    std::int32_t SogramBitmapNumValidLines = 0;
    // SogramBitmapSize bytes, newest line first; rows without data are 255.
    unsigned char* SogramBitmap = nullptr;
    std::int32_t SogramNumFFtInLatestBitmapLine = 0;
    VecReal64 SogramBitmapTimestamps;     // one per line, 0 for rows without data
    VecInt16 SogramBitmapContainTrigger;  // one per line (1: triggered)
    std::int32_t SogramBitmapAllocatedSize = 0;  // bytes of the SogramBitmap block

private:
    void ReleaseSogramBitmap();
};

}  // namespace DSPL
