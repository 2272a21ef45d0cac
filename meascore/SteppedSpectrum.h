#pragma once
// Stepped (segmented) spectrum: a trace of any span from IQ acquisitions
// whose bandwidth is smaller than the span.  The span is cut into steps; the
// caller tunes the instrument to each step's centre frequency in turn and
// hands each step's IQ record in; the record is windowed and transformed by
// a chirp-z transform onto exactly the trace's frequency grid (at "trace
// upsampling" points per trace point; where that grid is commensurate with
// the sample rate, by the equal and cheaper GridDFT, and otherwise, where it
// meets its error bound, by the cheaper InterpolatedGridDFT: one FFT of
// about the block's length instead of two of the block's and the grid's),
// and the per-step pieces are joined into one trace through the trace
// detectors.  The resolution bandwidth
// follows from the transform length, the video bandwidth from averaging
// several transforms per step.  The CISPR and EMC receiver detectors plug in
// through StepCisprDetector and StepEmcDetector.
//
// Callers: the spectrum measurement of the device manager (one object for
// measuring, one for planning enquiries) and the managed binding layer.
//
// Life cycle: Init plans the steps and the transform and returns the step
// plan (centre frequency, span, samples and trace points of every step).  A
// repeated Init with the same inputs costs nothing, and one with only a new
// centre frequency moves the steps without planning again, so a caller may
// call Init before every sweep.  Then, per sweep, every step 0 .. n-1 in
// order: Apply, or Apply1 (step spectrum) followed by one or more Apply2
// (trace values with a detector each).  A sweep that starts again at step 0
// discards what the previous sweep carried across its seams.
//
// Units: Hz, seconds, samples; spectra stay linear (magnitudes or powers)
// until Apply2 converts them to the unit of SetUnit.
//
// Errors are DSPLException: 10002 for inputs without a defined result
// (fewer than 2 trace points, a span, acquisition span, RBW or sample rate
// that is not above 0 or not finite, a plan whose counts leave the int32
// range, a record shorter than one transform, a step outside the plan,
// processing before a measuring set-up) and 11001 when a window, transform
// or detector cannot be made; a failed Init leaves the object not
// initialised, so the next Init plans in full.
//
// One thread per object.  The instance counters, the set-up dump switch and
// the detector factories are process-wide and unguarded: set objects up from
// one thread at a time.
#include <memory>

#include "meascore/GridDFT.h"
#include "meascore/MeasCoreExport.h"
#include "meascore/StepCisprDetector.h"
#include "meascore/StepEmcDetector.h"
#include "meascore/VideoBandwidth.h"
#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/dsp/InterpolatedGridDFT.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

class MEASCORE_EXPORT SteppedSpectrum {
public:
    // The set-up dump is written to this engineering file.
    static constexpr const char* INIT_INFO_PATH = "c:/temp/SSInitInfo.txt";
    // Set-ups with these spans (rounded to whole hertz) switch the dump of
    // every later set-up on (the first, then the second, in two consecutive
    // dumping set-ups) or off (the third).
    static constexpr long long DUMP_ON_FIRST_SPAN_HZ = 31415926;
    static constexpr long long DUMP_ON_SECOND_SPAN_HZ = 27182818;
    static constexpr long long DUMP_OFF_SPAN_HZ = 16180339;

    SteppedSpectrum();
    // The object owns its window, transform, detectors and VBW object.
    SteppedSpectrum(const SteppedSpectrum&) = delete;
    SteppedSpectrum& operator=(const SteppedSpectrum&) = delete;
    virtual ~SteppedSpectrum();

    // Plans the measurement and returns the step plan, one element per step:
    // tuneFreqs (step centre, Hz), tuneSpans (span to acquire, Hz),
    // tuneSamples (samples to acquire), tunePoints (trace points the step
    // contributes); actualRBW (Hz) and actualVBW (always 0).
    //   span, center: the trace (Hz); rbw: requested RBW (Hz); window: the
    //   window shape (one WindowFactory builds, else 11001); tracePoints:
    //   trace length (>= 2); acqSpan, acqSampleRate: usable span and IQ
    //   sample rate of one acquisition (Hz); numActualSamplesPerTune: 0 = as
    //   many as the plan needs, else the samples the acquisitions really
    //   deliver; detector: the detector of Apply (AverageDB changes the VBW
    //   averaging); enquiry: plan only (no transform, no detectors, no dump,
    //   the object is left not initialised); vbw: video bandwidth (Hz), 0 =
    //   off; numActualCisprAcqs: above 0 replaces the planned acquisitions
    //   per CISPR or EMC reading; bAllowLargerMinNumPoints: search the
    //   smallest number of points per step (at least 7) in place of the
    //   fixed minimum.
    void Init(VecReal64& tuneFreqs, VecReal64& tuneSpans, VecInt32& tuneSamples, VecInt32& tunePoints,
              double& actualRBW, double& actualVBW, double span, double center, double rbw, WindowType window,
              int tracePoints, double acqSpan, double acqSampleRate, int numActualSamplesPerTune,
              DetectorType detector, bool enquiry, double vbw, int numActualCisprAcqs,
              bool bAllowLargerMinNumPoints);

    // A measuring (not enquiry) set-up has completed.
    bool IsInitialized() const { return m_initialized; }

    // Unit of Apply and Apply2: dB (10 log10 of the power), dBm (the same
    // plus 10) or linear powers.
    void SetUnit(PowerUnit unit) { m_unit = unit; }
    // Apply1 returns powers instead of magnitudes (and Apply2 takes them);
    // cleared by every full set-up.
    void SetApply1MagSqrOutput() { m_powerOutput = true; }
    // Writes the set-up dump after every measuring set-up.
    void EnableInitInfoDump(bool enable) { m_dumpEnabled = enable; }
    // Dwell time per EMC reading (s); negative = automatic.
    void SetEMCManualDwellTime(double dwellTimeS) { m_emcDwellTime = dwellTimeS; }
    // Set by the owner before Init: EMC mode (the EMC detector in place of
    // the CISPR detector), its monitoring mode and the detector whose passes
    // the monitoring counts.
    void SetEMCMode(bool on) { m_emcMode = on; }
    void SetEMCMonitoring(bool on) { m_emcMonitoring = on; }
    void SetEMCMonitoredDetector(DetectorType detector) { m_emcMonitoredDetector = detector; }

    // ---- planning queries (no data processed) ------------------------------
    // The FFT length the chirp-z transform chose.
    int ActualFFTLength() const { return m_actualFFTLength; }
    // Transforms per step: averaged ones in video mode, else detected ones.
    int GetSpectrumSegmentsCount() const { return m_video ? m_videoCount : m_compressedCount; }
    // Chirp-z points per trace point, and the odd factor by which the trace
    // is planned denser and decimated back.
    void GetUpsampleRate(int& traceUpsampling, int& stitchUpsampling) const;
    // The window's coefficients (the transform length of them).
    void GetWindowCoefficients(VecReal32& out);
    // acquisition sample rate / transform length.
    double GetDftBinBandwidthHz() const;
    // The window's equivalent noise bandwidth in bins (asked once, cached).
    double GetEquivalentNoiseBandwidthBins();
    double GetEquivalentNoiseBandwidthHz();
    // -10 log10(ENBW in Hz): from a point's power to a density per hertz (dB).
    double GetNoiseMarkerCorrection();
    // d / ENBW in Hz, with d = span / (trace points - 1), further divided by
    // stitch x trace upsampling when atTraceDensity is false: the factor by
    // which a sum of point powers becomes the power in the band.
    double GetIntegratedPowerCorrectionFactor(bool atTraceDensity);
    // d / ENBW in Hz for a point spacing d (Hz).
    double GetIntegratedPowerCorrectionFactor(double pointSpacingHz);

    // ---- processing (one step at a time, steps 0 .. n-1 in order) ---------
    // Apply1 then Apply2 with the object's detector.
    void Apply(VecReal32& trace, const VecCplx32& iq, int step);
    // The step spectrum of the step's IQ record (at least one transform
    // length; the samples per step of the plan): windowed chirp-z
    // transform(s), magnitudes (powers with SetApply1MagSqrOutput), cut at
    // the seams to the step's own points.  The detector matters only for
    // AverageDB in video mode (a geometric mean of the block powers).
    void Apply1(VecReal32& spectrum, const VecCplx32& iq, int step, DetectorType detector);
    // The step's trace values in the object's unit from Apply1's spectrum of
    // the same step, with `detector` (CISPR types detect as Max).  May be
    // repeated for the same step with other detectors.  A step's output may
    // hold one provisional value more than its share, which the next step's
    // output supplies again.
    void Apply2(VecReal32& trace, const VecReal32& spectrum, int step, DetectorType detector);
    // Acquisition cisprDataSetIndex of step tuningIndex through the CISPR
    // detector (a set-up with the CISPR window outside EMC mode), or the EMC
    // detector (EMC mode).  in: the step's powers.
    void Apply3(VecReal32& out, const VecReal32& in, int tuningIndex, int cisprDataSetIndex, DetectorType detector);
    void Apply4(VecReal32& out, const VecReal32& in, int tuningIndex, int cisprDataSetIndex, DetectorType detector);
    // Restarts the EMC detector's monitored readings (nothing without one).
    void resetEMCMonitoringMode();

    // ---- instance bookkeeping ---------------------------------------------
    // Objects ever constructed, and alive, in this process.
    static int GetConstructCount() { return m_ConstructCount; }
    static int GetExistCount() { return m_ExistCount; }
    // The construct count just after this object's construction.
    int GetInstanceNumber() const { return m_instance; }

private:
    // The points of a step's chirp-z grid that the step keeps: first and
    // count (the seam rule).
    struct Keep {
        int first;
        int count;
    };

    static bool IsCISPRDetector(DetectorType detector);
    // DSPLException 10002 with the reason and the refusing source line.
    [[noreturn]] static void Refuse(const char* what, const char* file, long line);

    // Set-up parts.
    void FullSetUp(double span, double center, double rbw, WindowType window, int tracePoints, double acqSpan,
                   double acqSampleRate, int numActualSamplesPerTune, DetectorType detector, bool enquiry,
                   double vbw, int numActualCisprAcqs, bool bAllowLargerMinNumPoints);
    void PlanSingleStep(double span, double center, int tracePoints, double acqSpan, double acqSampleRate,
                        double rbw, double vbw, DetectorType detector, int numActualSamplesPerTune, bool enquiry);
    void PlanSteps(double span, double center, int tracePoints, double acqSpan, double acqSampleRate,
                   bool bAllowLargerMinNumPoints, double rbw, double vbw, DetectorType detector,
                   int numActualSamplesPerTune, bool enquiry);
    void PlanOutputPoints();
    void CalcTimeDomainParams(double rbw, double vbw, DetectorType detector, int numActualSamplesPerTune,
                              double acqSampleRate, bool enquiry);
    void BuildTransformAndDetectors(double center, double rbw, WindowType window, DetectorType detector,
                                    int numActualCisprAcqs);
    void SetUpEMC(double center, double rbw, WindowType window, DetectorType detector, double vbw,
                  double acqSampleRate, int numActualCisprAcqs);
    void ShiftSteps(double center);
    void CopyOutputs(VecReal64& tuneFreqs, VecReal64& tuneSpans, VecInt32& tuneSamples, VecInt32& tunePoints,
                     double& actualRBW, double& actualVBW) const;
    bool DumpInitInfo();
    // The window with coefficients of the window length (an enquiry set-up
    // leaves them to be computed on first use); 10002 before any set-up.
    Window& PlannedWindow();

    // Processing parts; `power`: the spectrum holds powers, not magnitudes.
    void RequireStep(int step) const;
    int StepCount() const { return m_stepFreqs.GetSize(); }
    bool IsMultiStep() const { return StepCount() > 1; }
    int GridPoints(int step) const;
    Keep KeptPoints(int step) const;
    void StepSpectrum(VecReal32& spectrum, const VecCplx32& iq, int step, DetectorType detector, bool power);
    void StepTrace(VecReal32& trace, const VecReal32& spectrum, int step, DetectorType detector, bool power);
    // The windowed transform of iq[start .. start + transform length) into
    // the transform output.
    void TransformBlock(const VecCplx32& iq, int start);
    // Magnitudes or powers of the kept points of the transform output.
    void KeptValues(float* dst, const Keep& keep, bool power) const;
    void ConvertToUnit(VecReal32& trace, const VecReal32& powers) const;

    static int m_ConstructCount;
    static int m_ExistCount;

    // Owner's EMC settings.
    bool m_emcMode = false;
    bool m_emcMonitoring = false;
    DetectorType m_emcMonitoredDetector = Average;

    // The last set-up's inputs (span -1 while a full set-up is under way).
    double m_span = -1.0;
    double m_center = 0.0;
    double m_rbw = 0.0;
    double m_vbw = 0.0;
    WindowType m_windowType = None;
    DetectorType m_detector = Max;
    int m_tracePoints = 0;
    double m_acqSpan = 0.0;
    double m_acqSampleRate = 0.0;
    int m_numActualSamplesPerTune = 0;
    int m_numActualCisprAcqs = 0;
    bool m_allowLargerMinNumPoints = false;

    bool m_powerOutput = false;
    PowerUnit m_unit = PowerUnitIndB;

    // The step plan.
    VecReal64 m_stepFreqs;
    VecReal64 m_stepSpans;
    VecInt32 m_stepSamples;
    VecInt32 m_stepPoints;        // at the stitch-upsampled density
    VecInt32 m_stepOutputPoints;  // after stitch decimation
    double m_actualRBW = 0.0;
    double m_actualVBW = 0.0;
    bool m_initialized = false;

    // Working values of the plan.
    double m_rbwFactor = 0.0;  // the window's 3 dB bandwidth in bins
    double m_enbwBins = -1.0;  // -1: not yet asked
    double m_stepSpan = 0.0;
    int m_pointsPerStep = 0;
    int m_traceUpsampling = 1;
    int m_stitchUpsampling = 1;
    bool m_compress = false;  // several transforms per step, detected point by point
    bool m_video = false;     // several transforms per step, averaged
    int m_transformLength = 0;
    int m_samplesPerStep = 0;
    double m_lengthFactor = 1.0;
    int m_windowLength = 0;
    int m_czInputLength = 0;
    int m_czPoints = 0;
    int m_czPointsInner = 0;
    double m_czSampleRate = 0.0;
    double m_czStart = 0.0;  // relative to the step centre
    double m_czStep = 0.0;
    int m_cisprAcqCount = 0;
    int m_emcAcqCount = 0;
    int m_compressedCount = 1;
    int m_videoCount = 1;
    int m_lastStep = -1;  // the last step Apply2 handled; -1 at a sweep's start
    int m_actualFFTLength = 0;
    double m_emcDwellTime = -1.0;

    std::unique_ptr<Window> m_window;
    std::unique_ptr<ChirpZ> m_chirpZ;
    // The same transform by one short DFT where the grid is commensurate
    // with the sample rate (configured only then).
    GridDFT m_gridDft;
    // Otherwise the same values within single-precision rounding from one
    // zero-padded FFT (configured only where it meets its bound and pays).
    InterpolatedGridDFT m_interpolatedDft;
    std::unique_ptr<StepCisprDetector> m_cisprDetector;
    std::unique_ptr<VideoBandwidth> m_videoBandwidth;
    std::unique_ptr<StepEmcDetector> m_emcDetector;

    // Working vectors, reused from step to step and sweep to sweep.
    VecCplx32 m_transformIn;      // one windowed block
    VecCplx32 m_transformOut;     // the chirp-z points
    VecReal32 m_blockValues;      // one block's kept magnitudes or powers
    VecReal32 m_ownSpectrum;      // Apply's step spectrum
    VecReal32 m_stepPowers;       // Apply2's input as powers
    VecReal32 m_detected;         // detected points
    VecReal32 m_detectedRemainder;
    VecReal32 m_joined;           // the carried points followed by the step's
    VecReal32 m_remainderScratch;
    VecReal32 m_carried;          // the trailing points the next step needs
    VecReal32 m_carriedPrevious;  // what the current step received

    bool m_dumpEnabled = false;
    int m_instance = 0;
};

}  // namespace DSPL
