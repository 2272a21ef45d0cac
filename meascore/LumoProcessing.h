#pragma once
// The Lumo persistence-spectrum engine: turns a stream of blocks of real IF
// samples into the persistence display of a spectrum analyser.  The Lumo
// consumer of the interface library calls Apply on its processing thread, one
// block (one FFT's worth of samples) at a time; the device manager sets the
// parameters, configures, resets and reads the frames.
//
// Per block: a Kaiser window, the transform evaluated directly on a grid
// that covers exactly the span around the centre frequency (the digital IF), power in watts (|X|^2 times a per-point gain holding the
// signal-path gain and the flatness correction), the hit bitmap (per column,
// which power row each of the column's points falls in) and three traces
// (average, maximum or minimum, with or without hold).
//
// Successive blocks are evaluated on grids shifted by fractions of one grid
// step (a bank of NumCZT offsets between -30/61 and +30/61 of the step, run
// up and down), so that a persistence display fills the gaps between grid
// points.  Where the span grid meets its error bound (see
// InterpolatedGridDFT: a span clear of 0 and fs/2, the Kaiser window), the
// values come from one real FFT of the block's power of two and a short
// interpolation onto the grid, an offset being only another position of the
// grid in that spectrum: the same values within single-precision rounding at
// a fraction of the chirp-z transform's work (for a 1 kHz RBW one real FFT of
// 262,144 points instead of two complex ones of 524,288 and a phase ramp).
// Otherwise the bank shares one chirp-z set-up on the span grid: an offset of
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
// The spectrogram (enableSpectrogram) turns the same per-FFT power spectra
// into time lines at two resolutions: hi-res lines (the spectra reduced to
// the trace length with the spectrogram trace type and combined until a line
// spans the time resolution) in a ring of maxSogramHiResLines lines, read one
// at a time in dBm counts; and bitmap lines (groups of hi-res lines reduced
// to sogramBitmapWidth pixels, combined over the bitmap line time and
// quantised to pixel levels) in a ring of maxSogramBitmapLines lines that
// the frame buffer receives newest first as bytes.  Line indices of the
// read-out count from the oldest kept line; an open line that holds FFTs is
// the newest index.  Every index, count and range the read-out is given is
// checked: outside the kept lines or the trace it answers empty.
//
// Pacing and diagnostics: the largest gap between FFT time stamps of a frame
// (the frame's MinSignalDuration), the dynamic FFT interval that the
// processing can sustain (GetDynamicFFtInterval), a table of processing
// times, console dumps and self tests that print on the standard output.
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
#include <vector>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/dsp/InterpolatedGridDFT.h"
#include "meascore/ProcessingTime.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/utils/DSPLTimer.h"

namespace DSPL {

class MEASCORE_EXPORT LumoProcessing {
public:
    static constexpr int MaxTracePtsPerPixel = 13;  // largest tracePtsPerPixel accepted
    static constexpr double kMaxGridPerTransformPoint = 3.0;  // grid points per point of the longest FFT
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
    // Spectrogram limits: lines of the bitmap ring (>= 1); lines of the
    // hi-res ring (>= 1); seconds, the lower bound of the time resolution and
    // of the bitmap line time (> 0); pixels per bitmap line (>= 1); pixel
    // levels (1 .. 255: the top level is steps - 1, 255 marks a row without
    // data).  The hi-res ring is replaced at once (its lines are forgotten);
    // the other storage follows at the next Configure, and a running
    // spectrogram processes no FFT until then.
    void InitSogram(int maxSogramBitmapLines, int maxSogramHiResLines, double minSogramHiResLineTimeResolution,
                    int sogramBitmapWidth, int sogramBitmapPixelSteps);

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
    // Seconds per bitmap line and per hi-res line (both raised to the
    // minimum time resolution), and the power range of the pixel levels in
    // yUnit.  Not checked.  The time resolution acts at once on the line
    // completion and at the next Configure on the derived values; the power
    // range acts at the next bitmap line; the bitmap line time at the next
    // Configure.
    void SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower, double minPower);
    // Average, Max or Min ("invalid trace type" otherwise); acts at the next
    // FFT.
    void SetSogramTraceType(TraceType traceType);

    // ---- configuration and state ------------------------------------------------
    // Stores both flags and derives everything (see the class comment), then
    // resets the counts, bitmap, traces and spectrogram lines and frees the
    // frame buffer.  Both false: only the flags are stored.  With the
    // spectrogram, a trace shorter than the spectrogram bitmap width is
    // refused; so is a trace longer than the longest FFT and a grid of more
    // than kMaxGridPerTransformPoint times its points ("invalid transform
    // size").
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
    // Spectrogram values of the last set-up: pixels per bitmap line, bitmap
    // lines, nominal FFTs per hi-res line, hi-res lines per bitmap line,
    // trace points per pixel, seconds per hi-res line and per bitmap line.
    void GetSogramSettings(int& sogramBitmapWidth, int& maxSogramBitmapLines, int& fftPerHiResLine,
                           int& hiResLinesPerBitmapLine, int& tracePointsPerPixelColumn, double& hiResLineTime,
                           double& bitmapLineTime) const;
    // Bitmap to zero, traces to their start values, spectrogram lines
    // forgotten, counts and processing times to zero.
    void ResetLumo();
    void GetFrameInfo(std::int64_t& frameCount, std::int64_t& fftCount) const;

    // ---- processing and read-out ------------------------------------------------
    // One FFT.  samples: at least numTdPts values, multiplied by the window in
    // place (the caller's vector changes); timeStamp: ticks; triggered: a
    // trigger fell in the block; acqInterval: seconds since the previous
    // block started; status: bits ORed into the frame's status.
    // DSPLException 10002 ("engine not configured") before the first
    // Configure and, while the spectrogram runs, between InitSogram and the
    // next Configure; "invalid number of samples" for a short block.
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

    // ---- spectrogram read-out ------------------------------------------------------
    // Hi-res lines readable: the kept lines plus the open one when it holds
    // FFTs; 0 when the spectrogram is off or nothing was processed.
    int GetSogramHiResLineCount() const;
    // Lines, counted from the oldest, up to the end of the frame the reader
    // last released with FinishFrameBuffer.
    int GetSogramHiResLineCountWithLatestFrame() const;
    // Trigger flag and time stamp (ticks: the mean of the line's first and
    // last FFT time stamps) of line lineIndex; false and 0 outside 0 ..
    // count - 1.
    bool GetSogramHiResLineTriggered(int lineIndex) const;
    double GetSogramHiResLineTimestamp(int lineIndex) const;
    // tracePoints points of line lineIndex from point firstValidPoint on, in
    // dBm times 163.835, truncated to int16; sf = 1 / 163.835 dB per count.
    // A range outside the trace (negative values, or firstValidPoint +
    // tracePoints beyond the trace length) gives an empty data vector; a line
    // index outside 0 .. count - 1 gives tracePoints zeros.  sf is set only
    // for a line that exists.
    void GetSogramHiResLine(VecInt16& data, int lineIndex, double& sf, int tracePoints, int firstValidPoint);
    // The bitmap lines newest first, the open line (if any) as row 0:
    // maxSogramBitmapLines rows of sogramBitmapWidth bytes into bitmap (the
    // caller provides that room), rows without data 255 with time stamp 0 and
    // flag 0; numValidLines: rows holding data.  False (nothing written) when
    // the spectrogram is off, nothing was processed or bitmap is null.
    bool GetSogramBitmap(unsigned char* bitmap, int& numValidLines, VecReal64& timestamps, VecInt16& triggers);
    // FFTs of the open bitmap line; 0 when the spectrogram is off or nothing
    // was processed.
    int GetSogramNumFFtInLatestBitmapLine() const;
    // FFTs of the open hi-res line, or fftPerHiResLine when it holds none; 0
    // when the spectrogram is off or nothing was processed.
    int GetSogramNumFFtInLatestHiResLine() const;

    // ---- pacing and diagnostics ------------------------------------------------------
    // Seconds: the spacing of FFTs the processing can sustain, never below
    // the FFT interval of the set-up.
    double GetDynamicFFtInterval() const { return m_dynamicFftInterval; }
    // Console output (standard output) of the library's own diagnostics.
    // "Processing Time" and the mean of every labelled entry in microseconds.
    void PrintProcTime() const;
    void PrintBuf(const VecReal32& buf) const;
    void PrintSpectrumTraces() const;
    // The non-zero cells of the first height rows and width columns of
    // bitmap, then a compact view (clipped to the bitmap's own size).
    void PrintHistogram(const MatReal32& bitmap, int width, int height) const;
    // Every hi-res line in dB.
    void PrintSogramTraces();
    // The rows of the spectrogram bitmap that hold data, coarsely.
    void PrintSogramBitmap();
    // Self tests: they set up and drive this engine with synthetic signals
    // (its parameters are overwritten) and print settings and times.
    void TestProcessingTime(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                            int tracePtsPerPixel);
    void TestProcessingTime();
    void TestLumoBitmapProcessing();
    void TestLumoSogramProcessing();
    void TestUnitConversionTiming();

    // ---- frame buffer -------------------------------------------------------------
    // The embedded buffer (the same pointer for the engine's life).
    LumoFrameBuffer* GetFrameBuffer() { return &m_frameBuffer; }
    // A filled frame waits for the reader.
    bool IsFrameBufferAvailable() const { return !m_frameBufferFree.load(std::memory_order_acquire); }
    // The reader is done with the buffer: keeps its end-of-frame marks and
    // frees it for the next frame.
    void FinishFrameBuffer();

private:
    // The tests' window on the private steps (pixel levels, test signals,
    // processing-time entries).
    friend struct LumoProcessingProbe;

    static constexpr int NumCZT = 61;  // offsets of the transform bank
    static constexpr int CentreCZT = NumCZT / 2;
    static constexpr int NumProcTime = 10;  // processing-time entries
    static constexpr unsigned char InvalidSogramBitmapLineValue = 255;  // pixels of rows without data

    // The processing-time entries.
    enum ProcTimeEntry : int {
        ProcTransform = 0,
        ProcTransformMax = 1,
        ProcFrame = 2,
        ProcGetSpectrumBitmap = 3,
        ProcGetSpectrumTrace = 4,
        ProcGetFrame = 5,
        ProcOgram1 = 6,
        ProcOgram2 = 7,
        ProcOgram3 = 8,
    };
    static constexpr int ProcTimeLabelLength = 36;  // labels padded with blanks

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
        // Spectrogram (with enableSpectrogram).
        int fftPerHiResLine = 0;
        double hiResLineTime = 0.0;
        int fftPerBitmapLine = 0;
        int hiResLinesPerBitmapLine = 0;
        int tracePointsPerPixelColumn = 0;
        double bitmapLineTime = 0.0;
    };

    // DSPLException 10002 with the message `what`, raised at file:line.
    [[noreturn]] static void Refuse(const char* what, const char* file, long line);

    // Set-up steps (Configure): the plan with every check, then the stores.
    Plan MakePlan(bool enableSpectrum, bool enableSpectrogram) const;
    void Setup(const Plan& plan);
    // FFT length for fsamp and rbw with the bandwidth constant K, clamped to
    // the limits.
    int CalcNumTdPts(double fsamp, double rbw, double K) const;
    void CalcNumTdPts(Plan& plan) const;
    static double CalcRBW(double fsamp, int numTdPts, double K) { return K * fsamp / numTdPts; }
    void CalcNumFdPts(Plan& plan) const;
    void CalcFFtPerFrame(Plan& plan) const;
    void CalcSogramPlan(Plan& plan) const;
    float CalcDecayFactor(bool infinitePersistence, double decayTimeSec) const;
    double CalcSignalGain2Watt() const;
    void CalcSpectrumGainVector2Watt();
    static void GenerateWindow(VecReal32& window, int n);
    void InitCZT(int numTdPts, double fsamp, int numFdPts, double startFreq, double stepFreq);
    void InitBankCZT(int numTdPts, double fsamp, int numFdPts, double startFreq, double stepFreq);
    static void InitSpectrumBitmap(MatReal32& bitmap, int width, int height) { bitmap.Resize(height, width); }
    void InitSpectrumTraces();
    // Hi-res time stamps and flags (N with the spectrogram, else none) and
    // the hi-res accumulator.
    void InitSogramTraces();
    // The bitmap ring, its time stamps and flags, and the line work vectors.
    void InitSogramBitmap();
    // Histories of the dynamic FFT interval.
    void InitPacing();

    // Processing steps (Apply).
    void ApplyWindow(VecReal32& samples);
    // Windows samples in place (ApplyWindow) and transforms them.
    void RunCZT(VecReal32& samples);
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
    // The dynamic FFT interval from this FFT's processing time (seconds) and
    // acquisition interval (seconds).
    void UpdateDynamicFFtInterval(double procTimeSec, double acqInterval);
    // The power in yUnit (out may be in); false for an unknown unit.
    bool ConvertPowerToUnit(VecReal32& out, const VecReal32& in) const;

    // Spectrogram steps (Apply) and their helpers.
    void ProcessSogramTrace(const VecReal32& power);
    void ProcessSogramBitmap();
    // acc combined with reduced over n points: Average adds, Max and
    // MaxHold keep the larger, Min and MinHold the smaller; false (acc
    // untouched) for a type outside the enumeration.
    static bool CombineTrace(VecReal32& acc, const VecReal32& reduced, TraceType type, int n);
    // The same for the spectrogram's type (Average, Max or Min; "invalid
    // trace type" for any other).
    void CombineSogramLine(VecReal32& acc, const VecReal32& reduced, int n) const;
    // Pixel levels 0 .. steps - 1 of a line of watts.
    void ConvertSogramBitmapLinePowerToPixel(VecReal32& pixels, const VecReal32& power) const;
    // Pixel levels (0 .. 254) as bytes.
    static void PixelsToBytes(unsigned char* dst, const float* pixels, int n);
    void ResetSogramTraces();
    void ResetSogramBitmap();
    bool IsValidSpectrogramOutput() const { return m_configured && m_enableSpectrogram && m_fftCount >= 1; }
    bool IsPartialHiResLine() const { return m_fftInHiResLine > 0; }
    bool IsPartialBitmapLine() const { return m_hiResLinesInBitmapLine > 0; }
    bool IsValidHiResLineIndex(int lineIndex) const;
    bool IsIndex2HiResPartialLine(int lineIndex) const;
    int SogramHiResRingLength() const { return static_cast<int>(m_hiResLineRing.size()); }
    int GetSogramFirstHiResLineIndex() const;
    int GetSogramHiResArrayIndex(int lineIndex) const;
    int GetSogramLatestCompletedHiResLineIndex() const;
    double CalcHiResLineTimeStamp() const;
    double CalcBitmapLineTimeStamp() const;
    double GetSogramTimeResolutionClipped() const;

    // Processing times and the self tests' helpers.
    void InitProcTime();
    void ResetProcTime();
    // Cycles of the engine timer, and microseconds since a reading.
    std::uint64_t TimerCycles() { return m_timer.GetElapsedTimeInCycle(); }
    float MicrosecondsSince(std::uint64_t startCycles);
    // Applies the self tests' common display parameters, then Configure.
    void ConfigureSelfTest(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                           int tracePtsPerPixel, bool enableSpectrogram);
    // Reads the bitmap and the three traces as a reader of a frame would,
    // timed into the "Get Frame:" entry.
    void ReadFrameForSelfTest();
    // frames x fftPerFrame FFTs of the GetData blocks (timer time stamps),
    // each completed frame read.
    void RunSelfTestFrames(int frames);
    // Test blocks: n points of a quarter-rate sine for the first 5 blocks
    // (index < 5), else zeros; or a sine of period 4 (5.6 at every 1000th
    // block, zeros for a negative index); both plus uniform noise of
    // +-0.001 seeded with the index.
    void GetData(VecReal32& out, int n, std::int64_t index);
    void GetDataSogram(VecReal32& out, int n, std::int64_t index);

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

    // Transform bank: the interpolated transform on the span grid, or else
    // one chirp-z transform on it and the phase ramps of the offsets (empty
    // at the centre, whose offset is 0).
    InterpolatedGridDFT m_interpolated;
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
    std::vector<int> m_rowWork;  // each point's bitmap row, -1 outside
    VecReal32 m_decimWork;  // one reduced trace
    MatReal32 m_hitBitmap;  // bitmapHeight x bitmapWidth hit counts
    std::array<VecReal32, NumSpectrumTraces> m_traces;

    std::atomic<bool> m_frameBufferFree{true};
    LumoFrameBuffer m_frameBuffer;
    // End-of-frame marks of the last frame the reader released.
    double m_releasedLatestTimeStamp = 0.0;
    std::int32_t m_releasedHiResLineWriteIndex = 0;
    bool m_releasedHasPartialHiResLine = false;

    // ---- spectrogram ------------------------------------------------------------
    // Limits (InitSogram).
    int m_maxSogramBitmapLines = 500;
    int m_maxSogramHiResLines = 60000;
    double m_minSogramHiResLineTimeResolution = 0.001;
    int m_sogramBitmapWidth = 267;
    int m_sogramBitmapPixelSteps = 255;
    // Parameters (SetSogramParameters, SetSogramTraceType).
    double m_timePerBitmapLine = 0.001;
    double m_timeResolution = 0.0;
    TraceType m_sogramTraceType = Max;
    double m_maxPower = 0.0;
    double m_minPower = -100.0;
    // Derived by the last set-up with the spectrogram.
    int m_fftPerHiResLine = 0;
    double m_hiResLineTime = 0.0;
    int m_fftPerBitmapLine = 0;
    int m_hiResLinesPerBitmapLine = 0;
    int m_tracePointsPerPixelColumn = 0;
    double m_bitmapLineTime = 0.0;
    int m_setupSogramBitmapWidth = 0;  // columns of the bitmap ring
    int m_setupSogramBitmapLines = 0;  // rows of the bitmap ring
    // Line state, zeroed by ResetLumo.
    int m_fftInHiResLine = 0;          // FFTs of the open hi-res line
    int m_hiResWritePos = 0;           // ring slot of the next completed line
    int m_hiResKept = 0;               // completed lines kept (at most N)
    int m_hiResLinesInBitmapLine = 0;  // hi-res lines of the open bitmap line
    int m_bitmapWriteRow = 0;          // bitmap row of the next completed line
    int m_bitmapKept = 0;              // completed bitmap lines kept
    int m_fftInBitmapLine = 0;         // FFTs of the open bitmap line
    // Hi-res lines: the open line (watts, trace length points), the ring of
    // completed lines (each allocated on first use) with one time stamp and
    // trigger flag per slot.
    VecReal32 m_hiResAcc;
    std::vector<VecReal32> m_hiResLineRing;
    double m_hiResOpenStart = 0.0;  // time stamp of the open line's first FFT
    double m_hiResLineRef = 0.0;    // ticks from which the open line's duration counts
    bool m_hiResOpenTrigger = false;
    VecReal64 m_hiResTimeStamps;
    VecInt16 m_hiResTriggers;
    // Bitmap lines: the open line (sogramBitmapWidth points), the ring of
    // pixel levels with one time stamp and trigger flag per row.
    VecReal32 m_bitmapAcc;
    MatReal32 m_sogramBitmap;
    double m_bitmapOpenStart = 0.0;
    bool m_bitmapOpenTrigger = false;
    VecReal64 m_bitmapTimeStamps;
    VecInt16 m_bitmapTriggers;
    // Work vectors of the spectrogram steps and read-outs.
    VecReal32 m_sogramDecimWork;
    VecReal32 m_sogramLineWork;
    VecReal32 m_sogramPixelWork;
    VecReal32 m_hiResReadWork;

    // ---- pacing and processing times --------------------------------------------
    double m_lastDecayTime = 0.0;  // seconds of the last per-frame decay step
    int m_historyLength = 0;       // fftPerFrame
    VecReal64 m_procTimeHistory;   // seconds per FFT
    VecReal64 m_acqIntervalHistory;
    // The history's sum of processing times, kept as FFTs come and go (and
    // formed anew once per turn of the history, so rounding cannot build
    // up), and the FFT numbers whose acquisition intervals can still be the
    // smallest of the history, oldest first with rising intervals (a ring
    // of m_historyLength): together they answer each FFT in constant time
    // instead of two passes over the history.
    double m_procTimeSum = 0.0;
    std::vector<std::int64_t> m_acqMinQueue;
    int m_acqMinHead = 0;
    int m_acqMinCount = 0;
    double m_dynamicFftInterval = 0.0;
    std::array<ProcessingTime, NumProcTime> m_procTime;
    std::array<std::array<char, ProcTimeLabelLength + 1>, NumProcTime> m_procTimeLabels{};
    // Blocks of the self tests.
    VecReal32 m_testInput;
    VecReal32 m_testNoise;

    DSPLTimer m_timer;  // started at construction; clock of the Apply(samples) form and the processing times
};

}  // namespace DSPL
