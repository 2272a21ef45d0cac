#pragma once
// The managed view of a Lumo engine's frame buffer: SetLumoProcessing names
// the engine binding, GetFrameBuffer takes that engine's buffer, and the
// header properties and the Get operations read the frame it holds into
// managed values and arrays.  The view owns nothing: the frame stays the
// engine's, stable while IsFrameBufferAvailable and until the reader calls
// FinishFrameBuffer on the engine binding.
//
// The view reads only while the engine binding still has the engine whose
// buffer GetFrameBuffer took: after that binding's Dispose, a new
// SetLumoProcessing or a new engine in the binding the properties read 0
// or false and the Get operations deliver nothing (false or an empty
// array) until GetFrameBuffer is called again; so does the view itself
// after its own Dispose.  The spectrogram read-outs deliver only for a
// frame made with the spectrogram (EnableSpectrogram).  The engine binding
// must outlive the view (one thread at a time: the reader's).
#include <cstdint>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/managed/Array.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class LumoProcessingDSP;

class MEASCORE_EXPORT LumoFrameBuffer {
public:
    using FloatArray = VYX::Shared::FloatArray;
    using DoubleArray = VYX::Shared::DoubleArray;
    using ShortArray = VYX::Shared::ShortArray;

    LumoFrameBuffer() = default;
    LumoFrameBuffer(const LumoFrameBuffer&) = delete;
    LumoFrameBuffer& operator=(const LumoFrameBuffer&) = delete;
    ~LumoFrameBuffer();
    void Dispose();

    // The engine binding whose buffer GetFrameBuffer takes (may be null).
    void SetLumoProcessing(LumoProcessingDSP* lumo);
    // Takes the engine's frame buffer; false without an engine.
    bool GetFrameBuffer();

    // ---- the frame's header ----------------------------------------------------------
    std::int32_t FFtPerFrame() const;
    std::int64_t FFtCount() const;
    std::int64_t FrameCount() const;
    double TimeStamp() const;  // ticks of the frame's first FFT
    std::uint32_t AcqDataStatus() const;
    double MinSignalDuration() const;  // seconds
    bool MinSignalDurationOutOfRange() const;
    std::int32_t SpectrumBitmapWidth() const;
    std::int32_t SpectrumBitmapHeight() const;
    std::int32_t SpectrumBitmapSize() const;
    std::int32_t SpectrumTraceLength() const;
    std::int32_t NumSpectrumTraces() const;
    bool EnableSpectrum() const;
    bool EnableSpectrogram() const;
    std::int32_t SogramBitmapNumValidLines() const;
    std::int32_t SogramBitmapWidth() const;
    std::int32_t SogramBitmapHeight() const;
    std::int32_t SogramBitmapSize() const;

    // ---- the frame's data --------------------------------------------------------------
    // The normalised hit bitmap, row by row from the top row (SpectrumBitmapSize values).
    bool GetSpectrumBitmap(FloatArray* bitmap);
    // Trace traceIndex (0 .. 2, else ArgumentOutOfRangeException) in watts.
    bool GetSpectrumTrace(int traceIndex, FloatArray* trace);
    // SogramBitmapSize bytes, newest line first (rows without data 255).
    System::Array<unsigned char> GetSogramBitmap();
    // One time stamp (ticks) and one trigger flag (1: triggered) per bitmap line.
    bool GetSogramBitmapTimestamp(DoubleArray* timestamps);
    bool GetSogramBitmapContainTrigger(ShortArray* triggers);

private:
    // The frame buffer while the engine binding still holds its engine, else null.
    const DSPL::LumoFrameBuffer* Buffer() const;
    // The same, only for a frame made with the spectrogram.
    const DSPL::LumoFrameBuffer* SogramBuffer() const;
    // A header member of the buffer, or its type's zero without one.
    template <class T>
    T Field(T DSPL::LumoFrameBuffer::*member) const {
        const DSPL::LumoFrameBuffer* fb = Buffer();
        return fb ? fb->*member : T{};
    }

    bool m_disposed = false;
    LumoProcessingDSP* m_lumo = nullptr;
    DSPL::LumoFrameBuffer* m_buffer = nullptr;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
