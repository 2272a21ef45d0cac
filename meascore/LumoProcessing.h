#pragma once
// The Lumo persistence-spectrum engine: turns a stream of blocks of real IF
// samples into the persistence display of a spectrum analyser.  The Lumo
// consumer of the interface library calls Apply on its processing thread, one
// block (one FFT's worth of samples) at a time; the device manager sets the
// parameters, configures, resets and reads the frames.
//
// Per block: a Kaiser window, a chirp-z transform evaluated directly on a
// grid that covers exactly the span around the centre frequency (the
// digital IF), power in watts (|X|^2 times a per-point gain holding the
// signal-path gain and the flatness correction), the hit bitmap (per column,
// which power row each of the column's points falls in) and three traces
// (average, maximum or minimum, with or without hold).
//
// Successive blocks are evaluated on grids shifted by fractions of one grid
// step (a bank of NumCZT offsets between -30/61 and +30/61 of the step, run
// up and down), so that a persistence display fills the gaps between grid
// points.  The bank shares one chirp-z set-up on the span grid: an offset of
// the first frequency by d hertz is the same transform of the block
// multiplied by exp(-j 2 pi d n / fs), so each offset is a phase ramp of the
// block length instead of a set-up, filter spectrum and work memory of its
// own (for a 1 kHz RBW about 0.14 GB for the whole bank instead of 0.9 GB,
// and one transform set-up to make at Configure instead of 61).
//
// FFTs are grouped into frames of fftPerFrame FFTs.  At the start of every
// frame after the first the bitmap decays by the persistence factor and
// cells below 0.36788 are cleared; the per-frame traces restart.  A completed
// frame is counted and, when the reader has released the previous one (and,
// in triggered-only mode, when the frame saw a trigger), copied into the
// embedded LumoFrameBuffer.
//
// Set-up (Initialize, SetParameters, the gain and flatness setters) only
// stores; Configure derives everything (transform length, grid, frame size,
// decay factor, gain vector, transform bank) and sizes every work vector, so
// Apply allocates nothing.  Every refused argument raises DSPLException
// 10002 with a message naming it, and nothing is stored when a check fails.
//
// Threads: no lock.  Configuration, Apply and the read-outs run on one
// thread at a time (the caller serialises them).  The one exchange made for
// two threads is the frame buffer: Apply writes it only while it is free and
// marks it filled as its last step (release); the reader tests
// IsFrameBufferAvailable (acquire), reads, and frees it with
// FinishFrameBuffer (release).
#include <array>
#include <atomic>
#include <cstdint>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/utils/DSPLTimer.h"

namespace DSPL {

class MEASCORE_EXPORT LumoProcessing {
public:
    static constexpr int MaxTracePtsPerPixel = 13;  // largest tracePtsPerPixel accepted
    static constexpr int NumSpectrumTraces = 3;     // traces per frame

    enum TraceType : int { Average = 0, Max = 1, MaxHold = 2, Min = 3, MinHold = 4 };
    // Unit of the bitmap rows (yTop, yBottom).
    enum VerticalUnitType : int { dBm = 0, Watt = 1, Volt = 2, Amp = 3 };
    // Gapped: the FFT interval leaves gaps between blocks; Contiguous: it
    // does not.
    enum AcqIntervalTypes : int { Contiguous = 0, Gapped = 1 };

    // Transform output points of the last set-up (trace length x
    // decimation).  The engine's first member, public: the device manager
    // reads it to size the flatness vector it passes back.
    int numFdPts = 0;

    // Defaults: FFT length 2 .. 249,700, 24 frames per second, 201 bitmap
    // rows, minimum signal duration 16 us, auto RBW 300 kHz, 1e6 time-stamp
    // ticks per second, traces Max, Min, Average, signal-path gain 1, flatness
    // one element 1.0.  The acquisition and display parameters are unset
    // until SetParameters (Configure refuses to run before it).
    LumoProcessing();
    ~LumoProcessing();
    LumoProcessing(const LumoProcessing&) = delete;
    LumoProcessing& operator=(const LumoProcessing&) = delete;

    // ---- limits (take effect at the next Configure) ---------------------------
    // bitmapHeight: rows of the hit bitmap; min/maxNumSamples: bounds of the
    // FFT length; framesPerSec: frames per second of acquisition;
    // minSignalDuration: seconds, the shortest signal every frame must catch;
    // autoRBW: hertz, the RBW whose FFT length also bounds the FFT interval.
    void Initialize(int bitmapHeight, int minNumSamples, int maxNumSamples, int framesPerSec, double minSignalDuration,
                    double autoRBW);
    // Ticks per second of the Apply time stamps (not checked).
    void InitTimeStampTicksPerSecond(double ticksPerSecond);

    // ---- parameters (take effect at the next Configure unless noted) -----------
    // fsamp, fspan, rbw, fcenter: hertz (fcenter is the digital IF);
    // bitmapWidth: columns; tracePtsPerPixel: 1 .. MaxTracePtsPerPixel trace
    // points per column; yUnit, yTop, yBottom: unit and values of the top and
    // bottom bitmap rows; decayTimeSec: persistence in seconds (unless
    // infinitePersistence); showOnlyTrigFrame: hand out only frames that saw a
    // trigger.  yUnit, yTop, yBottom and showOnlyTrigFrame act at the next
    // FFT.  An unknown yUnit is refused ("invalid unit type").
    void SetParameters(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth, int tracePtsPerPixel,
                       VerticalUnitType yUnit, double yTop, double yBottom, bool infinitePersistence,
                       double decayTimeSec, bool showOnlyTrigFrame);
    // The same, keeping the stored centre frequency.
    void SetParameters(double fsamp, double fspan, double rbw, int bitmapWidth, int tracePtsPerPixel,
                       VerticalUnitType yUnit, double yTop, double yBottom, bool infinitePersistence,
                       double decayTimeSec, bool showOnlyTrigFrame);
    // Hertz; called after every retune with the digital IF.
    void SetFcenter(double fcenter);
    // index 0 .. 2; the type acts from the next FFT on (a type outside the
    // enumeration leaves that trace alone).
    void SetSpectrumTraceType(int index, TraceType traceType);
    // Amplitude gain of the signal path, > 0.
    void SetSignalPathGain(double signalPathGain);
    // Per-point power correction; used when it has numFdPts points.
    void SetFlatnessCorrection(const VecReal64& flatness);
    // Both of the above, and the gain vector rebuilt at once (no Configure).
    void UpdateSignalPathGainFlatness(double signalPathGain, const VecReal64& flatness);

    // ---- configuration and state ------------------------------------------------
    // Stores both flags and derives everything (see the class comment), then
    // resets the counts, bitmap and traces and frees the frame buffer.  Both
    // false: only the flags are stored.  The spectrogram output is not built
    // yet: enableSpectrogram true is refused.
    void Configure(bool enableSpectrum, bool enableSpectrogram);
    // Values of the last set-up.  fftTime is the FFT interval (seconds from
    // block start to block start), fftTimeSpan the block length in seconds.
    void GetSettings(int& numTdPts, int& fftPerFrame, float& decayFactor, double& actualRBW) const;
    void GetSettings(int& numTdPts, int& numFdPts, int& fftPerFrame, double& fftTime, AcqIntervalTypes& intervalType,
                     float& decayFactor, double& actualRBW, int& bitmapWidth, int& bitmapHeight, int& traceLength,
                     bool& enableSpectrum, bool& enableSpectrogram) const;
    void GetSettings(int& numTdPts, int& numFdPts, int& fftPerFrame, double& fftTime, double& fftTimeSpan,
                     AcqIntervalTypes& intervalType, float& decayFactor, double& actualRBW, int& bitmapWidth,
                     int& bitmapHeight, int& traceLength, bool& enableSpectrum, bool& enableSpectrogram) const;
    // The transform grid: stopFreq = startFreq + (numFdPts - 1) stepFreq.
    void GetFreqSettings(int& numFdPts, double& startFreq, double& stopFreq, double& stepFreq) const;
    // RBW range the current FFT-length limits allow for fsamp and fspan.
    void FindRBWRange(double fsamp, double fspan, double& minRBW, double& maxRBW) const;
    // Bitmap to zero, traces to their start values, counts to zero.
    void ResetLumo();
    void GetFrameInfo(std::int64_t& frameCount, std::int64_t& fftCount) const;

    // ---- processing and read-out ------------------------------------------------
    // One FFT.  samples: at least numTdPts values, multiplied by the window in
    // place (the caller's vector changes); timeStamp: ticks; triggered: a
    // trigger fell in the block; acqInterval: seconds since the previous
    // block started; status: bits ORed into the frame's status.
    // DSPLException 10002 before the first Configure or for a short block.
    void Apply(VecReal32& samples, double timeStamp, bool triggered, double acqInterval, unsigned int status);
    // The same with the engine timer's microseconds as time stamp, triggered,
    // acquisition interval 0 and status 0.
    void Apply(VecReal32& samples);
    // True from a frame's last FFT until the next Apply.
    bool IsFrameAvailable() const;
    // The hit bitmap (bitmapHeight x bitmapWidth, row 0 = yTop), each cell
    // divided by the hits per column; false when the spectrum is off or
    // nothing was processed since the reset.
    bool GetSpectrumBitmap(MatReal32& bitmap);
    // The same flattened row by row, top row first.
    bool GetSpectrumBitmap(VecReal32& bitmap);
    // Trace 0 .. 2 in watts, an Average trace divided by fftPerFrame; false
    // as GetSpectrumBitmap.
    bool GetSpectrumTrace(int traceIndex, VecReal32& traceDest);

    // ---- frame buffer -------------------------------------------------------------
    // The embedded buffer (the same pointer for the engine's life).
    LumoFrameBuffer* GetFrameBuffer() { return &m_frameBuffer; }
    // A filled frame waits for the reader.
    bool IsFrameBufferAvailable() const { return !m_frameBufferFree.load(std::memory_order_acquire); }
    // The reader is done with the buffer: keeps its end-of-frame marks and
    // frees it for the next frame.
    void FinishFrameBuffer();

private:
    static constexpr int NumCZT = 61;  // offsets of the transform bank
    static constexpr int CentreCZT = NumCZT / 2;

    // The quantities a set-up derives, computed and checked before any is
    // stored.
    struct Plan {
        int numTdPts = 0;
        double actualRBW = 0.0;
        int traceLength = 0;
        int decimation = 0;
        int numFdPts = 0;
        int hitsPerColumn = 0;
        double startFreq = 0.0;
        double stepFreq = 0.0;
        double fftTimeSpan = 0.0;
        double fftInterval = 0.0;
        AcqIntervalTypes intervalType = Contiguous;
        int fftPerFrame = 0;
        double frameTime = 0.0;
        float decayFactor = 0.0f;
    };

    // Set-up steps (Configure): the plan with every check, then the stores.
    Plan MakePlan(bool enableSpectrum) const;
    void Setup(const Plan& plan);
    // FFT length for fsamp and rbw with the bandwidth constant K, clamped to
    // the limits.
    int CalcNumTdPts(double fsamp, double rbw, double K) const;
    void CalcNumTdPts(Plan& plan) const;
    static double CalcRBW(double fsamp, int numTdPts, double K) { return K * fsamp / numTdPts; }
    void CalcNumFdPts(Plan& plan) const;
    void CalcFFtPerFrame(Plan& plan) const;
    float CalcDecayFactor(bool infinitePersistence, double decayTimeSec) const;
    double CalcSignalGain2Watt() const;
    void CalcSpectrumGainVector2Watt();
    static void GenerateWindow(VecReal32& window, int n);
    void InitCZT(int numTdPts, double fsamp, int numFdPts, double startFreq, double stepFreq);
    static void InitSpectrumBitmap(MatReal32& bitmap, int width, int height) { bitmap.Resize(height, width); }
    void InitSpectrumTraces();

    // Processing steps (Apply).
    void ApplyWindow(VecReal32& samples);
    void RunCZT(const VecReal32& samples);
    void CalcSpectrumPower2Watt();
    void ProcessSpectrumTraces(const VecReal32& power);
    void ProcessSpectrumBitmap(const VecReal32& power, MatReal32& bitmap, double yTop, double yBottom);
    static void DecaySpectrumBitmap(MatReal32& bitmap, float factor);
    // Reduces power by groups of `decimation` points with the detector of
    // `type`; answers the reduced points (power itself for decimation 1), or
    // null for a type outside the enumeration.
    const VecReal32* DecimSpectrum(const VecReal32& power, TraceType type, int decimation, VecReal32& work) const;
    void ResetSpectrumBitmap() { m_hitBitmap.SetZero(); }
    // Every trace to its start value (other types untouched); the hold
    // traces only with holdTraces.
    void RestartTraces(bool holdTraces);
    void ResetSpectrumTraces();
    void ResetSpectrumTracesPerFrame();
    bool IsValidSpectrumOutput() const { return m_enableSpectrum && m_fftCount >= 1; }
    void UpdateFrameBuffer();
    // Largest gap between consecutive FFT time stamps of the frame.
    void UpdateFFtInterval();

    // Trace start values.
    static constexpr float MinTraceStart = 1e30f;
    static constexpr float MaxTraceStart = -1e30f;

    // Limits.
    int m_minNumSamples = 2;
    int m_maxNumSamples = 249700;
    int m_framesPerSec = 24;
    int m_bitmapHeight = 201;
    double m_minSignalDuration = 1.6e-5;
    double m_autoRBW = 300000.0;
    double m_timeStampTicksPerSecond = 1e6;

    // Parameters.
    bool m_parametersSet = false;
    double m_fsamp = 0.0;
    double m_fspan = 0.0;
    double m_fcenter = 0.0;
    double m_rbw = 0.0;
    bool m_showOnlyTrigFrame = false;
    bool m_infinitePersistence = false;
    double m_decayTimeSec = 0.0;
    VerticalUnitType m_yUnit = dBm;
    double m_yTop = 0.0;
    double m_yBottom = 0.0;
    int m_bitmapWidth = 0;
    int m_tracePtsPerPixel = 0;
    std::array<TraceType, NumSpectrumTraces> m_traceTypes{Max, Min, Average};
    double m_signalPathGain = 1.0;
    VecReal64 m_flatness;

    // Derived by the last set-up.
    bool m_enableSpectrum = false;
    bool m_enableSpectrogram = false;
    bool m_configured = false;  // a set-up succeeded: Apply may run
    int m_numTdPts = 0;
    int m_fftPerFrame = 0;
    float m_decayFactor = 0.0f;
    double m_actualRBW = 0.0;
    double m_rbwFactor = 0.0;  // K: the Kaiser window's RBW factor in output bins
    double m_startFreq = 0.0;
    double m_stepFreq = 0.0;
    int m_hitsPerColumn = 0;
    int m_decimation = 0;
    int m_traceLength = 0;
    double m_windowScale = 1.0;
    double m_frameTime = 0.0;
    double m_fftInterval = 0.0;
    double m_fftTimeSpan = 0.0;
    AcqIntervalTypes m_intervalType = Contiguous;
    double m_setupFsamp = 0.0;
    int m_setupBitmapWidth = 0;
    int m_setupBitmapHeight = 0;

    // Counts and frame statistics.
    std::int64_t m_fftCount = 0;
    std::int64_t m_frameCount = 0;
    double m_frameTimeStamp = 0.0;
    std::uint32_t m_frameStatus = 0;
    bool m_frameTriggered = false;
    double m_frameLargestGap = 0.0;  // ticks

    // Current FFT.
    double m_curTimeStamp = 0.0;
    double m_prevTimeStamp = -1.0;
    bool m_curTriggered = false;

    // Transform bank: one chirp-z transform on the span grid and the phase
    // ramps of the offsets (empty at the centre, whose offset is 0).
    ChirpZ m_czt;
    std::array<VecCplx32, NumCZT> m_binOffsetRamps;
    int m_bankPos = CentreCZT;
    bool m_bankFalling = false;

    // Work vectors, sized by the set-up.
    VecReal32 m_window;     // numTdPts coefficients (unit sum)
    VecReal32 m_gain;       // numFdPts factors, |X|^2 to watts
    VecCplx32 m_cztInput;   // the windowed block as complex samples
    VecCplx32 m_cztOutput;  // numFdPts transform points
    VecReal32 m_power;      // watts, numFdPts points
    VecReal32 m_unitWork;   // the power in yUnit
    VecReal32 m_decimWork;  // one reduced trace
    MatReal32 m_hitBitmap;  // bitmapHeight x bitmapWidth hit counts
    std::array<VecReal32, NumSpectrumTraces> m_traces;

    std::atomic<bool> m_frameBufferFree{true};
    LumoFrameBuffer m_frameBuffer;
    // End-of-frame marks of the last frame the reader released.
    double m_releasedLatestTimeStamp = 0.0;
    std::int32_t m_releasedHiResLineWriteIndex = 0;
    bool m_releasedHasPartialHiResLine = false;

    DSPLTimer m_timer;  // started at construction; clock of the Apply(samples) form
};

}  // namespace DSPL
