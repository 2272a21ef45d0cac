/*
 * Plans a stepped spectrum and turns the IQ data of its steps into trace points. Initialize stores
 * the plan and settings that the later calls read, so it comes first. Processing runs in two
 * native stages: Apply1 makes a spectrum from IQ, Apply2 reduces it to the step's trace points,
 * and Deliver copies or merges these into the caller's array. Split processing keeps the Apply1
 * result in m_cache so that several detectors can use one acquisition. CISPR detectors go through
 * Apply3 into a buffer per trace, and only the finalize call delivers their points.
 */
#include "meascore/managed/SteppedSpectrumMCpp.h"

#include <string>

#include "meascore/managed/Debug.h"
#include "meascore/managed/MeasCoreHelper.h"
#include "platform/os/CommandLine.h"
#include "sigcore/dsp/Detector.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

namespace {

// Converts by value, so the managed and native enumerations must keep the same numbers; a change
// on one side alone would select another detector without an error.
DSPL::DetectorType Native(DetectorType d) { return static_cast<DSPL::DetectorType>(static_cast<int>(d)); }
DSPL::WindowType Native(WindowType w) { return static_cast<DSPL::WindowType>(static_cast<int>(w)); }

}  // namespace

int SteppedSpectrumMCpp::s_instances = 0;

SteppedSpectrumMCpp::SteppedSpectrumMCpp() : m_native(std::make_unique<DSPL::SteppedSpectrum>()) {
    // Deliver merges chunks through MeasCoreHelper, whose average takes its traces to be in dBm,
    // so the native output unit must stay in step with it.
    m_native->SetUnit(DSPL::PowerUnitIndBm);
    if (vyx::os::hasCommandLineArgument("/ssdump")) m_native->EnableInitInfoDump(true);
    for (int i = 0; i < 4; ++i) m_cache[static_cast<std::size_t>(i)].Index = i;
    // Counts constructions; Dispose does not lower it, so a number is not handed out again when an
    // instance goes.
    m_instance = ++s_instances;
}

SteppedSpectrumMCpp::~SteppedSpectrumMCpp() { Dispose(); }

void SteppedSpectrumMCpp::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    for (auto& b : m_cispr) b.reset();
    // The slots are members and outlive Dispose, so their spectra are released by hand.
    for (Apply1Output& slot : m_cache) slot.Vector.Del();
    m_disposed = true;
}

bool SteppedSpectrumMCpp::IsCISPRDetector(DetectorType d) { return IsCISPRDetectorType(d); }

// ---- set-up ---------------------------------------------------------------------------------------

SteppedSpectrumMCpp::Settings SteppedSpectrumMCpp::ShortSettings(double center, double span, double rbw,
                                                                 WindowType window, int tracePoints, double acqSpan,
                                                                 double acqSampleRate) const {
    // Sets just the seven basic values; the detector, VBW and sample-count fields keep the
    // defaults of Settings.
    Settings s;
    s.center = center;
    s.span = span;
    s.rbw = rbw;
    s.window = window;
    s.tracePoints = tracePoints;
    s.acqSpan = acqSpan;
    s.acqSampleRate = acqSampleRate;
    return s;
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::Initialize(double center, double span, double rbw,
                                                              WindowType window, int tracePoints, double acqSpan,
                                                              double acqSampleRate) {
    return initialize(ShortSettings(center, span, rbw, window, tracePoints, acqSpan, acqSampleRate), false);
}

SteppedSpectrumMCpp::Settings SteppedSpectrumMCpp::FullSettings(double center, double span, double rbw,
                                                                WindowType window, int tracePoints, double acqSpan,
                                                                double acqSampleRate, DetectorType detector,
                                                                int numActualSamples, int numActualCisprAcqs,
                                                                bool vbwEnabled, double vbw,
                                                                bool allowLargerMinNumPoints) const {
    Settings s = ShortSettings(center, span, rbw, window, tracePoints, acqSpan, acqSampleRate);
    s.detector = detector;
    s.numActualSamples = numActualSamples;
    s.numActualCisprAcqs = numActualCisprAcqs;
    s.vbwEnabled = vbwEnabled;
    s.vbw = vbw;
    s.allowLargerMinNumPoints = allowLargerMinNumPoints;
    return s;
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::Initialize(double center, double span, double rbw,
                                                              WindowType window, int tracePoints, double acqSpan,
                                                              double acqSampleRate, DetectorType detector,
                                                              int numActualSamples, int numActualCisprAcqs,
                                                              bool vbwEnabled, double vbw,
                                                              bool allowLargerMinNumPoints) {
    return initialize(FullSettings(center, span, rbw, window, tracePoints, acqSpan, acqSampleRate, detector,
                                   numActualSamples, numActualCisprAcqs, vbwEnabled, vbw, allowLargerMinNumPoints),
                      false);
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::Initialize(const SteppedSpectrumMCpp& initFrom) {
    // Reuses the settings of the other instance's last plan that produced segments, since
    // m_settings is written only at the end of such a run.
    return initialize(initFrom.m_settings, false);
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::InitializeEnquiryOnly(double center, double span, double rbw,
                                                                         WindowType window, int tracePoints,
                                                                         double acqSpan, double acqSampleRate) {
    return initialize(ShortSettings(center, span, rbw, window, tracePoints, acqSpan, acqSampleRate), true);
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::InitializeEnquiryOnly(
    double center, double span, double rbw, WindowType window, int tracePoints, double acqSpan, double acqSampleRate,
    DetectorType detector, int numActualSamples, int numActualCisprAcqs, bool vbwEnabled, double vbw,
    bool allowLargerMinNumPoints) {
    return initialize(FullSettings(center, span, rbw, window, tracePoints, acqSpan, acqSampleRate, detector,
                                   numActualSamples, numActualCisprAcqs, vbwEnabled, vbw, allowLargerMinNumPoints),
                      true);
}

SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::InitializeEnquiryOnly(const SteppedSpectrumMCpp& initFrom) {
    return initialize(initFrom.m_settings, true);
}

// Shared by all Initialize and InitializeEnquiryOnly overloads; enquiry only reaches the native
// Init, and the plan and settings are stored in both modes.
SteppedSpectrumMCpp::Segments SteppedSpectrumMCpp::initialize(const Settings& s, bool enquiry) {
    if (!Usable()) return Segments();
    // A centre of 0 passes, a negative one does not. A refused set-up returns an empty plan and
    // leaves the previous plan and settings in force.
    const bool valid = !(s.center < 0.0) && s.span != 0.0 && s.rbw != 0.0 && s.tracePoints != 0 &&
                       s.acqSpan != 0.0 && s.acqSampleRate != 0.0;
    System::Diagnostics::Debug::Assert(valid, "SteppedSpectrumMCpp.Initialize - invalid set-up");
    if (!valid) return Segments();

    DSPL::VecReal64 freqs, spans;
    DSPL::VecInt32 samples, points;
    double actualRBW = 0.0;
    double actualVBW = 0.0;
    // A disabled video bandwidth reaches the native side as 0, whatever s.vbw holds.
    const double vbw = s.vbwEnabled ? s.vbw : 0.0;
    DSPLExceptionCatcher::Translated([&] {
        m_native->Init(freqs, spans, samples, points, actualRBW, actualVBW, s.span, s.center, s.rbw, Native(s.window),
                       s.tracePoints, s.acqSpan, s.acqSampleRate, s.numActualSamples, Native(s.detector), enquiry,
                       vbw, s.numActualCisprAcqs, s.allowLargerMinNumPoints);
    });
    // A 0 from the native side keeps the earlier value. This runs before the empty-plan test, so
    // the RBW can change even when the segments do not.
    if (actualRBW != 0.0) m_actualRBW = actualRBW;
    const int n = freqs.GetSize();
    if (n == 0) return Segments();

    if (m_segments.Length() != n) m_segments = Segments(n);
    // tracePoints points have tracePoints - 1 gaps, so the first point lies on the start frequency
    // and the last on the stop frequency.
    const double bin = s.span / (s.tracePoints - 1);
    const double start = s.center - s.span / 2.0;
    int offset = 0;
    // Segments lie end to end in the trace, so offset is the sum of the points before. With centre
    // 1000 Hz, span 1000 Hz and 11 points, bin is 100 and start 500. Steps of 6 and 5 points then
    // get offsets 0 and 6, spans 500 and 400 Hz, and centres 750 and 1300 Hz: they cover 500 to
    // 1000 and 1100 to 1500 Hz.
    for (int i = 0; i < n; ++i) {
        StepSegment& g = m_segments[i];
        g.center = freqs[i];
        g.span = spans[i];
        g.samples = samples[i];
        g.points = points[i];
        g.offset = offset;
        g.segmentSpan = (g.points - 1) * bin;
        g.segmentCenterF = offset * bin + start + g.segmentSpan / 2.0;
        offset += g.points;
    }
    // Stored only after the native Init has succeeded with at least one segment; the processing
    // calls take their detector and VBW choice from here.
    m_settings = s;
    m_initialized = true;
    return m_segments;
}

// ---- queries --------------------------------------------------------------------------------------

double SteppedSpectrumMCpp::EquivalentNoiseBandwidth() {
    return Usable() ? DSPLExceptionCatcher::Translated([&] { return m_native->GetEquivalentNoiseBandwidthHz(); })
                    : 0.0;
}

double SteppedSpectrumMCpp::NoiseMarkerCorrection() {
    return Usable() ? DSPLExceptionCatcher::Translated([&] { return m_native->GetNoiseMarkerCorrection(); }) : 0.0;
}

int SteppedSpectrumMCpp::ActualFFTLength() const { return Usable() ? m_native->ActualFFTLength() : 0; }

int SteppedSpectrumMCpp::GetSpectrumOffset(int index) const { return Usable() ? m_segments[index].offset : 0; }

int SteppedSpectrumMCpp::GetNumberSamples(int index) const { return Usable() ? m_segments[index].samples : 0; }

// Asks the native plan, whereas the two queries above read the stored segments.
int SteppedSpectrumMCpp::GetSpectrumSegments() const { return Usable() ? m_native->GetSpectrumSegmentsCount() : 0; }

int SteppedSpectrumMCpp::MinimumNumberSpectrumsInLength(long long analysisLength) {
    if (analysisLength <= kSamplesPerSpectrum) return 1;
    // Rounds up: a length of exactly two spectra gives 2, one sample more gives 3. Subtracting 1
    // before the division, instead of adding to the length, avoids overflow near the top of long
    // long. The result is capped at the largest int.
    const long long n = (analysisLength - 1) / kSamplesPerSpectrum + 1;
    return n > 2147483647LL ? 2147483647 : static_cast<int>(n);
}

// ---- processing -----------------------------------------------------------------------------------

bool SteppedSpectrumMCpp::Deliver(int chunk, FloatArray* spectrumOut, DetectorType detector) {
    if (!spectrumOut) throw System::ArgumentNullException("SteppedSpectrumMCpp: spectrumOut is null.");
    // Chunks count from 0 and must arrive in order: chunk 0 overwrites spectrumOut, later ones
    // merge into it. chunk + 1 is the number of traces so far, so chunk 2 passes 3 and an average
    // weights the new trace by 1/3 and the accumulated one by 2/3. From chunk 1 on, spectrumOut
    // must have the length of m_trace.
    if (chunk == 0) {
        Helper::CopyFloat(m_trace, spectrumOut);
    } else {
        MeasCoreHelper::CombineSpectrums(chunk + 1, m_trace, spectrumOut, detector);
    }
    return spectrumOut->Count() > 0;
}

bool SteppedSpectrumMCpp::ComputeSpectrumSegment(int index, const IQArray* iqIn, FloatArray* spectrumOut,
                                                 double& actualRBW) {
    return ComputeSpectrumSegment(index, 0, iqIn, spectrumOut, actualRBW);
}

bool SteppedSpectrumMCpp::ComputeSpectrumSegment(int index, int n, const IQArray* iqIn, FloatArray* spectrumOut,
                                                 double& actualRBW) {
    if (!Usable()) return false;
    // m_iq stays in place after the call and is the same buffer that the split processing reads,
    // so this call replaces the samples kept for it.
    Helper::CopyIQ32(iqIn, m_iq);
    DSPLExceptionCatcher::Translated([&] {
        // The first stage runs with Max whatever the detector; the detector of the settings acts
        // in the second stage. The result goes to m_spectrum, so the slots in m_cache are not
        // touched.
        m_native->Apply1(m_spectrum, m_iq, index, DSPL::Max);
        m_native->Apply2(m_trace, m_spectrum, index, Native(m_settings.detector));
    });
    actualRBW = m_actualRBW;
    return Deliver(n, spectrumOut, m_settings.detector);
}

// Picks where a first-stage spectrum lives. With VBW on, a non-CISPR detector has a slot of its
// own: the one already marked for it, else the first unmarked one, which the caller must fill and
// mark.
Apply1Output& SteppedSpectrumMCpp::SlotFor(DetectorType detector) {
    if (m_settings.vbwEnabled && !IsCISPRDetector(detector)) {
        for (Apply1Output& slot : m_cache)
            if (slot.DetectorValid && slot.Detector == detector) return slot;
        for (Apply1Output& slot : m_cache)
            if (!slot.DetectorValid) return slot;
        return m_cache[0];  // four other detectors cached: the first slot is reused
    }
    // The other cases share slot 0. Clearing its mark keeps a later lookup by detector from taking
    // this spectrum for a match.
    m_cache[0].DetectorValid = false;
    return m_cache[0];
}

bool SteppedSpectrumMCpp::ComputeSpectrumSegmentNoDetector(int index, int /*n*/, const IQArray* iqIn,
                                                           DetectorType detector, double& actualRBW) {
    if (!Usable()) return false;
    // New samples make every cached spectrum stale. With all marks cleared, SlotFor returns slot 0
    // here in either case.
    for (Apply1Output& slot : m_cache) slot.DetectorValid = false;
    Helper::CopyIQ32(iqIn, m_iq);
    Apply1Output& slot = SlotFor(detector);
    // With VBW on, the first stage depends on the detector, so its spectrum serves that detector
    // alone; otherwise it is made with Max and left unmarked for the second stage of any detector.
    const bool own = m_settings.vbwEnabled && !IsCISPRDetector(detector);
    DSPLExceptionCatcher::Translated(
        [&] { m_native->Apply1(slot.Vector, m_iq, index, own ? Native(detector) : DSPL::Max); });
    // Marked only after Apply1 has returned, so a throw does not leave a slot that looks filled.
    if (own) {
        slot.Detector = detector;
        slot.DetectorValid = true;
    }
    actualRBW = m_actualRBW;
    return slot.Vector.GetSize() > 0;
}

bool SteppedSpectrumMCpp::ComputeSpectrumSegmentWithDetector(int tuningIndex, int chunkIndex, FloatArray* spectrumOut,
                                                             DetectorType detector) {
    if (!Usable()) return false;
    // Needs a first-stage spectrum from an earlier call: ComputeSpectrumSegmentNoDetector makes
    // one from new samples, and ComputePartialSpectrumSegmentWithDetector can add one for another
    // detector.
    Apply1Output& slot = SlotFor(detector);
    DSPLExceptionCatcher::Translated([&] { m_native->Apply2(m_trace, slot.Vector, tuningIndex, Native(detector)); });
    return Deliver(chunkIndex, spectrumOut, detector);
}

// Gives the CISPR buffer of one trace, made on first use. The range is checked before the array is
// indexed, and the returned reference holds until Dispose.
DSPL::VecReal32& SteppedSpectrumMCpp::CisprBuffer(int traceIndex) {
    if (traceIndex < 0 || traceIndex >= kTraces)
        throw System::ArgumentOutOfRangeException("SteppedSpectrumMCpp: traceIndex " + std::to_string(traceIndex) +
                                                  " lies outside 0 .. 3.");
    auto& buffer = m_cispr[static_cast<std::size_t>(traceIndex)];
    if (!buffer) buffer = std::make_unique<DSPL::VecReal32>();
    return *buffer;
}

bool SteppedSpectrumMCpp::ComputePartialSpectrumSegmentWithDetector(int tuningIndex, int chunkIndex, int traceIndex,
                                                                    int cisprDataSetIndex, FloatArray* spectrumOut,
                                                                    DetectorType detector) {
    if (!Usable()) return false;
    // CISPR results gather in the trace's buffer: spectrumOut and chunkIndex are not used here,
    // and the points appear only after FinalizeSpectrumSegmentWithDetector. True means that the
    // buffer holds data.
    if (IsCISPRDetector(detector)) {
        DSPL::VecReal32& buffer = CisprBuffer(traceIndex);
        Apply1Output& slot = SlotFor(detector);
        DSPLExceptionCatcher::Translated(
            [&] { m_native->Apply3(buffer, slot.Vector, tuningIndex, cisprDataSetIndex, Native(detector)); });
        return buffer.GetSize() > 0;
    }
    if (m_settings.vbwEnabled) {
        Apply1Output& slot = SlotFor(detector);
        // An unmarked slot has no spectrum for this detector yet, so the first stage runs again on
        // the samples still in m_iq. tuningIndex must therefore be the step those samples were
        // acquired for.
        if (!slot.DetectorValid) {
            DSPLExceptionCatcher::Translated(
                [&] { m_native->Apply1(slot.Vector, m_iq, tuningIndex, Native(detector)); });
            slot.Detector = detector;
            slot.DetectorValid = true;
        }
    }
    return ComputeSpectrumSegmentWithDetector(tuningIndex, chunkIndex, spectrumOut, detector);
}

bool SteppedSpectrumMCpp::FinalizeSpectrumSegmentWithDetector(int tuningIndex, int traceIndex, FloatArray* spectrumOut,
                                                              DetectorType detector) {
    if (!Usable()) return false;
    // Other detectors have had their points delivered chunk by chunk already, so there is nothing
    // left to do and spectrumOut stays as it is.
    if (!IsCISPRDetector(detector)) return true;
    DSPL::VecReal32& buffer = CisprBuffer(traceIndex);
    DSPLExceptionCatcher::Translated([&] { m_native->Apply2(m_trace, buffer, tuningIndex, Native(detector)); });
    // Chunk 0 makes Deliver overwrite spectrumOut, as the buffer yields the whole trace of the
    // step at once.
    return Deliver(0, spectrumOut, detector);
}

void SteppedSpectrumMCpp::DecimateSpectrum(const FloatArray* spectrumIn, FloatArray* spectrumOut, int decimationRate) {
    if (!Usable()) return;
    if (decimationRate < 1)
        throw System::ArgumentOutOfRangeException("SteppedSpectrumMCpp.DecimateSpectrum: decimationRate " +
                                                  std::to_string(decimationRate) + " is below 1.");
    if (!spectrumOut) throw System::ArgumentNullException("SteppedSpectrumMCpp.DecimateSpectrum: spectrumOut is null.");
    // The input is copied before any output is written. m_spectrum and m_trace are scratch here,
    // and the processing calls refill what they read of them, so decimating between two chunks
    // does not disturb the cached slots or the CISPR buffers.
    Helper::CopyFloat(spectrumIn, m_spectrum);
    const int n = m_spectrum.GetSize();
    // An odd last point is kept out of the decimation and put back unchanged. With 11 points,
    // points 0 to 9 go through the detector and point 10 is appended, so the output is one longer
    // than the decimated part; with 10 points nothing is held.
    const bool held = n % 2 != 0;
    const float last = held ? m_spectrum[n - 1] : 0.0f;
    if (held) m_spectrum.Resize(n - 1);
    DSPL::Detector::DetectAndDecimate(m_trace, m_spectrum, decimationRate, Native(m_settings.detector));
    if (held) {
        const int m = m_trace.GetSize();
        // The longer trace is built in a second vector: the m decimated points first, then the
        // held one at index m.
        DSPL::VecReal32 withLast(m + 1);
        for (int i = 0; i < m; ++i) withLast[i] = m_trace[i];
        withLast[m] = last;
        m_trace = withLast;
    }
    Helper::CopyFloat(m_trace, spectrumOut);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
