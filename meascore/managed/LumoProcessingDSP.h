#pragma once
// The Lumo persistence-spectrum engine of the binding layer: a thin
// forwarding binding over a native LumoProcessing, with managed arrays for
// the blocks, the flatness correction and the spectrogram lines.
//
// The default constructor makes an engine of its own and deletes it at
// Dispose; the constructor with an engine (and SetLumoProcessing) wraps a
// given one without owning it, so its owner (the device manager, say) keeps
// it alive and deletes it.  SetLumoProcessing releases an owned engine first,
// unless it is handed that very engine, which stays owned.  A null engine
// leaves the binding without one: every operation then returns 0, false or
// nothing, as after Dispose.
//
// Apply copies the block into a working vector: the engine windows that copy,
// the caller's array is left as it was.  Enable always reads true (writes are
// ignored) and WaitForDataReady answers ready at once: the engine is always
// on and works on the caller's thread.  Native errors leave translated
// (DSPLExceptionCatcher).  One thread at a time, except the frame-buffer
// hand-off between Apply and the reader (IsFrameBufferAvailable,
// FinishFrameBuffer), as in the engine.
#include <memory>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/LumoProcessing.h"
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT LumoProcessingDSP {
public:
    using FloatArray = VYX::Shared::FloatArray;
    using DoubleArray = VYX::Shared::DoubleArray;
    using ShortArray = VYX::Shared::ShortArray;

    // An engine of its own.
    LumoProcessingDSP();
    // Wraps engine (may be null) without owning it.
    explicit LumoProcessingDSP(DSPL::LumoProcessing* engine);
    LumoProcessingDSP(const LumoProcessingDSP&) = delete;
    LumoProcessingDSP& operator=(const LumoProcessingDSP&) = delete;
    ~LumoProcessingDSP();
    void Dispose();

    // Wraps engine without owning it (an owned engine is deleted first,
    // unless it is engine itself).
    void SetLumoProcessing(DSPL::LumoProcessing* engine);
    // The engine in use (null after Dispose or without one).
    DSPL::LumoProcessing* GetLumoProcessing() const { return m_disposed ? nullptr : m_engine; }
    bool OwnsLumoProcessing() const { return !m_disposed && m_owned != nullptr; }

    // ---- set-up (the engine's own meanings and checks) -------------------------------
    void InitSogram(int maxSogramBitmapLines, int maxSogramHiResLines, double minSogramHiResLineTimeResolution,
                    int sogramBitmapWidth, int sogramBitmapPixelSteps);
    // fsamp, fspan, rbw, fcenter: hertz; yTop, yBottom in yUnit.
    void SetParameters(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth, int tracePtsPerPixel,
                       VerticalUnitType yUnit, double yTop, double yBottom, bool infinitePersistence,
                       double decayTimeSec, bool showOnlyTrigFrame);
    void SetSpectrumTraceType(int index, TraceType traceType);
    void SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower, double minPower);
    void SetSogramTraceType(TraceType traceType);
    void SetSignalPathGain(double signalPathGain);
    void SetFlatnessCorrection(const DoubleArray* flatness);
    void Configure(bool enableSpectrum, bool enableSpectrogram);
    void GetSettings(int& numTdPts, int& fftPerFrame, float& decayFactor, double& actualRBW);
    void GetSettings(int& numTdPts, int& numFdPts, int& fftPerFrame, double& fftTime, AcqIntervalTypes& intervalType,
                     float& decayFactor, double& actualRBW, int& bitmapWidth, int& bitmapHeight, int& traceLength,
                     bool& enableSpectrum, bool& enableSpectrogram);
    void FindRBWRange(double fsamp, double fspan, double& minRBW, double& maxRBW);
    void ResetLumo();

    // ---- processing and frames ------------------------------------------------------
    // One FFT of samples (at least the FFT length); timeStamp in ticks,
    // acqInterval in seconds, status ORed into the frame's status.
    void Apply(const FloatArray* samples, double timeStamp, bool triggered, double acqInterval, unsigned int status);
    bool IsFrameAvailable();
    bool IsFrameBufferAvailable();
    // The engine's frame buffer (null without an engine).
    DSPL::LumoFrameBuffer* GetFrameBuffer();
    void FinishFrameBuffer();

    // ---- spectrogram lines ------------------------------------------------------------
    int GetSogramHiResLineCount();
    int GetSogramHiResLineCountWithLatestFrame();
    bool GetSogramHiResLineTriggered(int lineIndex);
    double GetSogramHiResLineTimestamp(int lineIndex);
    // tracePoints points from firstValidPoint of line lineIndex in counts of
    // sf dB (the engine's rules for indices and ranges).
    void GetSogramHiResLine(ShortArray* data, int lineIndex, double& sf, int tracePoints, int firstValidPoint);

    // n uniform values between low and high from the caller's generator
    // state seed, which the call advances.  A negative n raises
    // ArgumentOutOfRangeException.
    static void GenerateRandUniform(FloatArray* out, int n, float low, float high, unsigned int& seed);

    // Always true; a write changes nothing.
    bool Enable() const { return true; }
    void SetEnable(bool) {}
    // Sets ready to true at once.
    void WaitForDataReady(bool& ready);

private:
    // The engine, or null when disposed or without one.
    DSPL::LumoProcessing* Engine() const { return m_disposed ? nullptr : m_engine; }

    bool m_disposed = false;
    std::unique_ptr<DSPL::LumoProcessing> m_owned;  // set only for an engine of its own
    DSPL::LumoProcessing* m_engine = nullptr;       // the engine in use (owned or wrapped)
    DSPL::VecReal32 m_samples;
    DSPL::VecReal64 m_flatness;
    DSPL::VecInt16 m_line;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
