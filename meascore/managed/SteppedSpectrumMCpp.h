#pragma once
// The stepped spectrum of the binding layer: plans a trace of any span as a
// segment array (one StepSegment per tuning step, with the trace points each
// step fills), computes step spectra from managed IQ arrays, keeps up to
// four step spectra per step for several detectors (the cache that lets a
// video-bandwidth measurement run each detector's averaging once), merges
// chunks of a step with MeasCoreHelper::CombineSpectrums, feeds the CISPR
// and EMC detectors one buffer per trace (four traces) and decimates traces.
//
// Construction makes the native SteppedSpectrum with its unit in dBm (the
// set-up dump switched on when the process has the argument "/ssdump") and
// takes an instance number from a process-wide counter.  An invalid set-up
// (a negative centre, or a span, RBW, trace length, acquisition span or
// sample rate of 0) fails a diagnostic assertion, returns an empty segment
// array and leaves the native object as it was.  Native errors leave as the
// binding layer's exceptions (DSPLExceptionCatcher); argument errors as
// ArgumentOutOfRangeException or ArgumentNullException.
//
// Dispose releases the native objects; every later call returns 0, false
// or an empty result.  Not copyable.  One thread at a time per object; the
// instance counter is process-wide and unguarded.
#include <array>
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "meascore/SteppedSpectrum.h"
#include "meascore/managed/Apply1Output.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "meascore/managed/StepSegment.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/managed/Array.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT SteppedSpectrumMCpp {
public:
    using Segments = System::Array<StepSegment>;
    using IQArray = VYX::Shared::IQArray;
    using FloatArray = VYX::Shared::FloatArray;

    // Samples of analysis per spectrum of MinimumNumberSpectrumsInLength.
    static constexpr long long kSamplesPerSpectrum = 2000000;
    // Traces with a CISPR buffer of their own.
    static constexpr int kTraces = 4;

    SteppedSpectrumMCpp();
    SteppedSpectrumMCpp(const SteppedSpectrumMCpp&) = delete;
    SteppedSpectrumMCpp& operator=(const SteppedSpectrumMCpp&) = delete;
    ~SteppedSpectrumMCpp();
    void Dispose();

    // The short forms: detector Max, the plan's own sample count, the
    // planned CISPR acquisitions, video bandwidth off, the fixed minimum of
    // points per step.  The initFrom forms take another instance's settings.
    Segments Initialize(double center, double span, double rbw, WindowType window, int tracePoints, double acqSpan,
                        double acqSampleRate);
    Segments Initialize(double center, double span, double rbw, WindowType window, int tracePoints, double acqSpan,
                        double acqSampleRate, DetectorType detector, int numActualSamples, int numActualCisprAcqs,
                        bool vbwEnabled, double vbw, bool allowLargerMinNumPoints);
    Segments Initialize(const SteppedSpectrumMCpp& initFrom);
    Segments InitializeEnquiryOnly(double center, double span, double rbw, WindowType window, int tracePoints,
                                   double acqSpan, double acqSampleRate);
    Segments InitializeEnquiryOnly(double center, double span, double rbw, WindowType window, int tracePoints,
                                   double acqSpan, double acqSampleRate, DetectorType detector, int numActualSamples,
                                   int numActualCisprAcqs, bool vbwEnabled, double vbw, bool allowLargerMinNumPoints);
    Segments InitializeEnquiryOnly(const SteppedSpectrumMCpp& initFrom);

    // ---- properties of the last set-up ------------------------------------------
    double CenterFrequency() const { return m_settings.center; }
    double Span() const { return m_settings.span; }
    double SamplingFrequency() const { return m_settings.acqSampleRate; }
    int SegmentsLength() const { return m_segments.Length(); }
    int TracePoints() const { return m_settings.tracePoints; }
    double ActualRBW() const { return m_actualRBW; }
    double EquivalentNoiseBandwidth();
    double NoiseMarkerCorrection();
    int ActualFFTLength() const;
    double VideoBandwidth() const { return m_settings.vbwEnabled ? m_settings.vbw : 0.0; }
    bool IsInitialized() const { return m_initialized; }
    int InstanceNumber() const { return m_instance; }

    // The first trace point and the samples of segment index.
    int GetSpectrumOffset(int index) const;
    int GetNumberSamples(int index) const;
    // Spectra per step: averaged ones with video bandwidth, else detected ones.
    int GetSpectrumSegments() const;
    // max(1, ceiling(analysisLength / 2,000,000)).
    static int MinimumNumberSpectrumsInLength(long long analysisLength);

    // ---- processing ---------------------------------------------------------------
    // The trace points of step index from iqIn with the instance's detector:
    // chunk n = 0 replaces spectrumOut, a later chunk is combined into it
    // (num = n + 1).  actualRBW: the set-up's.  True when spectrumOut holds points.
    bool ComputeSpectrumSegment(int index, const IQArray* iqIn, FloatArray* spectrumOut, double& actualRBW);
    bool ComputeSpectrumSegment(int index, int n, const IQArray* iqIn, FloatArray* spectrumOut, double& actualRBW);
    // Invalidates the cache, keeps iqIn and caches its step spectrum for
    // detector (computed with it under video bandwidth, else with Max).
    bool ComputeSpectrumSegmentNoDetector(int index, int n, const IQArray* iqIn, DetectorType detector,
                                          double& actualRBW);
    // The trace points of the cached step spectrum with detector, into (chunk
    // 0) or combined into (later chunks) spectrumOut.
    bool ComputeSpectrumSegmentWithDetector(int tuningIndex, int chunkIndex, FloatArray* spectrumOut,
                                            DetectorType detector);
    // CISPR detectors: acquisition cisprDataSetIndex into trace traceIndex's
    // CISPR buffer (0 .. 3, else ArgumentOutOfRangeException).  Others: the
    // cached spectrum (made for detector first under video bandwidth) through
    // ComputeSpectrumSegmentWithDetector.
    bool ComputePartialSpectrumSegmentWithDetector(int tuningIndex, int chunkIndex, int traceIndex,
                                                   int cisprDataSetIndex, FloatArray* spectrumOut,
                                                   DetectorType detector);
    // CISPR detectors: the trace's CISPR reading into spectrumOut.  Others: nothing.
    bool FinalizeSpectrumSegmentWithDetector(int tuningIndex, int traceIndex, FloatArray* spectrumOut,
                                             DetectorType detector);
    // Decimates a trace by decimationRate (above 0) with the instance's
    // detector; an odd count keeps its last point out of the decimation and
    // appends it unchanged.
    void DecimateSpectrum(const FloatArray* spectrumIn, FloatArray* spectrumOut, int decimationRate);

    // The cached step spectrum of slot 0 .. 3.
    const Apply1Output& CachedSpectrum(int slot) const { return m_cache[static_cast<std::size_t>(slot & 3)]; }

    static bool IsCISPRDetector(DetectorType detector);

private:
    struct Settings {
        double center = 0.0;
        double span = 0.0;
        double rbw = 0.0;
        WindowType window = WindowType::Kaiser;
        int tracePoints = 0;
        double acqSpan = 0.0;
        double acqSampleRate = 0.0;
        DetectorType detector = DetectorType::Max;
        int numActualSamples = 0;
        int numActualCisprAcqs = 0;
        bool vbwEnabled = false;
        double vbw = 0.0;
        bool allowLargerMinNumPoints = false;
    };

    Segments initialize(const Settings& s, bool enquiry);
    Settings ShortSettings(double center, double span, double rbw, WindowType window, int tracePoints, double acqSpan,
                           double acqSampleRate) const;
    Settings FullSettings(double center, double span, double rbw, WindowType window, int tracePoints, double acqSpan,
                          double acqSampleRate, DetectorType detector, int numActualSamples, int numActualCisprAcqs,
                          bool vbwEnabled, double vbw, bool allowLargerMinNumPoints) const;
    // The slot for detector's cached spectrum.
    Apply1Output& SlotFor(DetectorType detector);
    DSPL::VecReal32& CisprBuffer(int traceIndex);
    // spectrumOut = trace (chunk 0) or combined with it (chunk > 0).
    bool Deliver(int chunk, FloatArray* spectrumOut, DetectorType detector);
    bool Usable() const { return !m_disposed && m_native; }

    static int s_instances;

    bool m_disposed = false;
    int m_instance = 0;
    bool m_initialized = false;
    Settings m_settings;
    double m_actualRBW = 0.0;
    Segments m_segments;
    std::unique_ptr<DSPL::SteppedSpectrum> m_native;
    DSPL::VecReal32 m_spectrum;  // working step spectrum
    DSPL::VecReal32 m_trace;     // working trace points
    DSPL::VecCplx32 m_iq;        // the step's IQ record
    std::array<Apply1Output, 4> m_cache;
    std::array<std::unique_ptr<DSPL::VecReal32>, kTraces> m_cispr;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
