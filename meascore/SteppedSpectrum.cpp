// SteppedSpectrum: set-up (step plan, transform, detectors), planning
// queries and the set-up dump.  The per-step processing is in
// SteppedSpectrumApply.cpp.
#include "meascore/SteppedSpectrum.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/os/EngineeringDir.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/utils/Utilities.h"

namespace DSPL {

// Rises in the constructor and is not lowered by the destructor, so an instance number is not
// given out again when an object dies; m_ExistCount moves both ways.
int SteppedSpectrum::m_ConstructCount = 0;
int SteppedSpectrum::m_ExistCount = 0;

namespace {

// The dump switch, process-wide: 2 = every later set-up dumps.
int g_dumpSwitchStep = 0;
// Span of the previous DumpInitInfo call, from whichever object made it. It lets the switch check
// that the second span came directly after the first.
long long g_dumpSwitchLastSpanHz = 0;

// A count of the plan computed in double, as an int; plans that leave the
// int32 range have no defined result.
int PlanCount(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well. Casting such a value to int would be undefined.
    if (!(v >= 0.0 && v <= static_cast<double>(INT_MAX)))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "step plan too large", __FILE__, __LINE__);
    return static_cast<int>(v);
}

// Odd stitch factor for at least minPoints points per step.
double StitchFactor(double span, double acqSpan, int tracePoints, int minPoints) {
    // a is the number of intervals across the span that puts minPoints points into one
    // acquisition. With a span of 100 MHz, acqSpan 1.1 MHz, 101 trace points and minPoints 7, a =
    // ceil(545.45) = 546, s = ceil(547 / 101) = 6, and the even value is raised to 7.
    const double a = std::ceil(span / (acqSpan / (minPoints - 1)));
    double s = std::ceil((a + 1.0) / tracePoints);
    if (std::fmod(s, 2.0) == 0.0) s += 1.0;
    return s;
}

const char* WindowName(WindowType w) {
    switch (w) {
        case Rectangle: return "Rect";
        case BlackmanHarris: return "BlackmanHarris";
        case FlatTop: return "Flattop";
        case Hann: return "Hann";
        case Gauss: return "Gaussian";
        case CISPR: return "CISPR6dB";
        case Mil6dB: return "Mil6dB";
        case Kaiser: return "Kaiser";
        case Hamming: return "Hamming";
        default: return "???";
    }
}

const char* DetectorName(DetectorType d) {
    switch (d) {
        case Average: return "Average";
        case Max: return "+Peak";
        case Min: return "-Peak";
        case MaxMin: return "+/-Peak";
        case RMS: return "RMS";
        case Sample: return "Sample";
        case CISPRQPk: return "CISPRQuaisPeak";
        case CISPRAvg: return "CISPRAvg";
        case CISPRPk: return "CISPR+Peak";
        case AverageDB: return "dB-Average";
        default: return "???";
    }
}

}  // namespace

void SteppedSpectrum::Refuse(const char* what, const char* file, long line) {
    throw DSPLException(DSPL_ERR_INVALID_PARAMETER, what, file, line);
}

SteppedSpectrum::SteppedSpectrum() {
    ++m_ConstructCount;
    ++m_ExistCount;
    m_instance = m_ConstructCount;
}

SteppedSpectrum::~SteppedSpectrum() { --m_ExistCount; }

bool SteppedSpectrum::IsCISPRDetector(DetectorType detector) {
    return detector == CISPRQPk || detector == CISPRAvg || detector == CISPRPk || detector == CISPR_DBAve;
}

// Chooses the cheapest of three ways: keep the plan, shift its centres, or plan in full. The EMC
// detector is then planned on every measuring call, whichever way was taken. The caller's outputs
// are written last, so a call that throws earlier leaves them as they were.
void SteppedSpectrum::Init(VecReal64& tuneFreqs, VecReal64& tuneSpans, VecInt32& tuneSamples, VecInt32& tunePoints,
                           double& actualRBW, double& actualVBW, double span, double center, double rbw,
                           WindowType window, int tracePoints, double acqSpan, double acqSampleRate,
                           int numActualSamplesPerTune, DetectorType detector, bool enquiry, double vbw,
                           int numActualCisprAcqs, bool bAllowLargerMinNumPoints) {
    // Inputs without a defined plan are refused before anything changes.
    if (tracePoints < 2) Refuse("invalid number of trace points", __FILE__, __LINE__);
    if (!MathUtils::IsPositiveFinite(span)) Refuse("invalid span", __FILE__, __LINE__);
    // Only finiteness is required here: a centre of zero or below is accepted, unlike the other
    // frequencies.
    if (!std::isfinite(center)) Refuse("invalid center frequency", __FILE__, __LINE__);
    if (!MathUtils::IsPositiveFinite(rbw)) Refuse("invalid RBW", __FILE__, __LINE__);
    if (!MathUtils::IsPositiveFinite(acqSpan)) Refuse("invalid acquisition span", __FILE__, __LINE__);
    if (!MathUtils::IsPositiveFinite(acqSampleRate)) Refuse("invalid sample rate", __FILE__, __LINE__);
    if (numActualSamplesPerTune < 0) Refuse("invalid number of samples per step", __FILE__, __LINE__);

    // The comparison is exact. A failed set-up leaves m_span at -1, which cannot equal an accepted
    // span, so this is false after a failure and the next call plans in full.
    const bool sameInputs = span == m_span && rbw == m_rbw && vbw == m_vbw && window == m_windowType &&
                            detector == m_detector && tracePoints == m_tracePoints && acqSpan == m_acqSpan &&
                            acqSampleRate == m_acqSampleRate &&
                            numActualSamplesPerTune == m_numActualSamplesPerTune &&
                            numActualCisprAcqs == m_numActualCisprAcqs &&
                            bAllowLargerMinNumPoints == m_allowLargerMinNumPoints;
    // An enquiry can reuse the plan of an enquiry or of a measuring set-up, and then leaves
    // m_initialized as it was. A measuring call needs m_initialized, because an enquiry builds no
    // transform.
    const bool planExists = enquiry || m_initialized;
    if (sameInputs && planExists && center == m_center) {
        // Nothing to plan.
    } else if (sameInputs && planExists && window != CISPR) {
        // A new centre alone moves the steps (the CISPR window's band, and
        // its detector's, follow the centre: that plans anew).
        ShiftSteps(center);
        if (m_initialized && !enquiry) DumpInitInfo();
    } else {
        try {
            FullSetUp(span, center, rbw, window, tracePoints, acqSpan, acqSampleRate, numActualSamplesPerTune,
                      detector, enquiry, vbw, numActualCisprAcqs, bAllowLargerMinNumPoints);
        } catch (const std::bad_alloc&) {
            // FullSetUp clears both at its start, but it has set them again by the time it writes
            // the dump. An allocation failure at that point has to clear them here.
            m_initialized = false;
            m_span = -1.0;
            DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
        }
    }
    // Runs after the step plan is settled, because SetUpEMC reads the step count and
    // m_samplesPerStep from it.
    if (m_emcMode && !enquiry) {
        // A set-up whose EMC detector cannot be made or planned is not one:
        // the next Init plans in full.
        try {
            SetUpEMC(center, rbw, window, detector, vbw, acqSampleRate, numActualCisprAcqs);
        } catch (const std::bad_alloc&) {
            m_initialized = false;
            m_span = -1.0;
            DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
        } catch (...) {
            m_initialized = false;
            m_span = -1.0;
            throw;
        }
    }
    CopyOutputs(tuneFreqs, tuneSpans, tuneSamples, tunePoints, actualRBW, actualVBW);
}

// Only the tuning frequencies change. The chirp-z grid is stored relative to the step centre, so
// the transform, window and point counts stay valid. Going from 1 GHz to 1.1 GHz adds 100 MHz to
// each step and keeps their spacing.
void SteppedSpectrum::ShiftSteps(double center) {
    const int n = StepCount();
    if (n == 1) {
        m_stepFreqs[0] = center;
    } else {
        const double shift = center - m_center;
        for (int i = 0; i < n; ++i) m_stepFreqs[i] += shift;
    }
    m_center = center;
}

// Clears the old plan, makes the window, plans the steps and then the output points, builds the
// transform unless this is an enquiry, and stores the inputs last. Each stage reads members the
// earlier ones set, so the order matters.
void SteppedSpectrum::FullSetUp(double span, double center, double rbw, WindowType window, int tracePoints,
                                double acqSpan, double acqSampleRate, int numActualSamplesPerTune,
                                DetectorType detector, bool enquiry, double vbw, int numActualCisprAcqs,
                                bool bAllowLargerMinNumPoints) {
    m_initialized = false;
    m_window.reset();
    m_chirpZ.reset();
    m_gridDft = GridDFT();
    m_interpolatedDft = InterpolatedGridDFT();
    m_cisprDetector.reset();
    m_videoBandwidth.reset();
    for (VecReal64* v : {&m_stepFreqs, &m_stepSpans}) v->Del();
    for (VecInt32* v : {&m_stepSamples, &m_stepPoints, &m_stepOutputPoints}) v->Del();
    m_transformIn.Del();
    m_transformOut.Del();
    for (VecReal32* v : {&m_blockValues, &m_ownSpectrum, &m_stepPowers, &m_detected, &m_detectedRemainder, &m_joined,
                         &m_remainderScratch, &m_carried, &m_carriedPrevious})
        v->Del();
    m_span = -1.0;
    // Both factors must return to 1 here: the planners raise m_traceUpsampling only when the grid
    // is too coarse, and PlanSingleStep does not set m_stitchUpsampling at all. An old factor
    // would otherwise leak into the new plan.
    m_traceUpsampling = 1;
    m_stitchUpsampling = 1;
    m_compress = false;
    m_video = false;
    m_powerOutput = false;
    // A negative value makes the next query ask the new window instead of returning the previous
    // window's bandwidth.
    m_enbwBins = -1.0;
    m_windowLength = 0;
    m_transformLength = 0;
    m_actualFFTLength = 0;
    m_compressedCount = 1;
    m_videoCount = 1;
    m_lastStep = -1;

    m_window.reset(WindowFactory::MakeWindow(window));
    if (!m_window) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    // Must come before the scaling is read, so that m_rbwFactor belongs to this centre. This
    // dependence is why Init does not merely shift the steps for the CISPR window.
    if (window == CISPR) m_window->Set6dBBWParam(center);
    m_rbwFactor = m_window->GetEffectiveRBWScaling();
    m_lengthFactor = 1.0;

    // One acquisition that covers the whole span, equality included, needs no seams. The other
    // branch can therefore rely on span being larger than acqSpan.
    if (acqSpan >= span) {
        PlanSingleStep(span, center, tracePoints, acqSpan, acqSampleRate, rbw, vbw, detector, numActualSamplesPerTune,
                       enquiry);
    } else {
        PlanSteps(span, center, tracePoints, acqSpan, acqSampleRate, bAllowLargerMinNumPoints, rbw, vbw, detector,
                  numActualSamplesPerTune, enquiry);
    }
    PlanOutputPoints();

    if (!enquiry) BuildTransformAndDetectors(center, rbw, window, detector, numActualCisprAcqs);

    // Stored last: a set-up interrupted by an exception keeps span -1 and is
    // never taken for a repeated one.
    m_center = center;
    m_rbw = rbw;
    m_vbw = vbw;
    m_windowType = window;
    m_detector = detector;
    m_tracePoints = tracePoints;
    m_acqSpan = acqSpan;
    m_acqSampleRate = acqSampleRate;
    m_numActualSamplesPerTune = numActualSamplesPerTune;
    m_numActualCisprAcqs = numActualCisprAcqs;
    m_allowLargerMinNumPoints = bAllowLargerMinNumPoints;
    m_span = span;
    // Has to follow the assignments above: the dump prints them, and its noise bandwidth query
    // goes through PlannedWindow, which refuses while m_span is negative.
    if (!enquiry) DumpInitInfo();
}

void SteppedSpectrum::PlanSingleStep(double span, double center, int tracePoints, double acqSpan,
                                     double acqSampleRate, double rbw, double vbw, DetectorType detector,
                                     int numActualSamplesPerTune, bool enquiry) {
    for (VecReal64* v : {&m_stepFreqs, &m_stepSpans}) v->Resize(1);
    for (VecInt32* v : {&m_stepSamples, &m_stepPoints}) v->Resize(1);
    m_stepSpan = span;
    m_pointsPerStep = tracePoints;
    // Sets m_transformLength and m_samplesPerStep, which the lines below read.
    CalcTimeDomainParams(rbw, vbw, detector, numActualSamplesPerTune, acqSampleRate, enquiry);
    m_stepFreqs[0] = center;
    m_stepSpans[0] = acqSpan;
    m_stepPoints[0] = tracePoints;
    m_stepSamples[0] = m_samplesPerStep;

    m_windowLength = m_czInputLength = m_transformLength;
    // Transform bins across the span, plus one: the grid needs at least as
    // many points.
    const double k = std::ceil(span / (acqSampleRate / m_transformLength) * m_lengthFactor) + 1.0;
    // Example: span 10 MHz, sample rate 20 MHz and transform length 4000 give 5 kHz bins and k =
    // 2001. With 1001 trace points the factor is ceil(2001 / 1001) = 2, so the grid has 2002
    // points.
    if (k > tracePoints) m_traceUpsampling = PlanCount(std::ceil(k / tracePoints));
    // The product is formed in double so that PlanCount can refuse it; an int product could
    // overflow first.
    m_czPoints = m_czPointsInner = PlanCount(static_cast<double>(m_traceUpsampling) * tracePoints);
    m_czStep = span / (tracePoints - 1) / m_traceUpsampling;
    // Starts half a group early so that each trace point lies in the middle of its grid points.
    // With 1001 points over 10 MHz and a factor of 2, the step is 5 kHz and the start is -5.0025
    // MHz; the first two points average to -5 MHz, the trace's left edge.
    m_czStart = -span / 2.0 - (m_traceUpsampling - 1) * m_czStep / 2.0;
    m_czSampleRate = acqSampleRate;
}

void SteppedSpectrum::PlanSteps(double span, double center, int tracePoints, double acqSpan, double acqSampleRate,
                                bool bAllowLargerMinNumPoints, double rbw, double vbw, DetectorType detector,
                                int numActualSamplesPerTune, bool enquiry) {
    // total: the planned trace length (stitch-upsampled), bin: its spacing,
    // p: points per step (odd).
    double stitch = 1.0;
    // Kept in double, like the other counts here, until PlanCount has checked its range.
    double total = tracePoints;
    double bin = span / (total - 1.0);
    double p = std::floor(acqSpan / bin) + 1.0;
    // Rounds down rather than up, so the step span does not grow past what one acquisition covers.
    // An odd count also puts a point on the step's centre.
    const auto makeOdd = [](double x) { return std::fmod(x, 2.0) == 0.0 ? x - 1.0 : x; };
    if (!bAllowLargerMinNumPoints) {
        // Example: 101 points over 100 MHz are 1 MHz apart, so acqSpan 1.1 MHz holds p = 2. The
        // stitch factor 7 makes total 707 and the spacing 100 / 706 = 0.1416 MHz, so p becomes 8
        // and makeOdd lowers it to 7.
        if (p < 7.0) {
            stitch = StitchFactor(span, acqSpan, tracePoints, 7);
            total = tracePoints * stitch;
            bin = span / (total - 1.0);
            p = std::floor(acqSpan / bin) + 1.0;
        }
        p = makeOdd(p);
    } else {
        // The smallest number of points per step for the widest step span.
        double bestStepSpan = 0.0, bestP = 10000000.0, bestStitch = 1.0, bestTotal = tracePoints, bestBin = bin;
        // Tries minimum counts from 101 down to 7, odd values only.
        for (int m = 101; m >= 7; m -= 2) {
            double s = 1.0, t = tracePoints;
            double b = span / (tracePoints - 1.0);
            double q = std::floor(acqSpan / b) + 1.0;
            // The trace's own density already gives m points, so no stitching is needed. Smaller
            // values of m would give this same plan again, so the search ends after this one.
            const bool last = q >= m;
            if (!last) {
                s = StitchFactor(span, acqSpan, tracePoints, m);
                t = s * tracePoints;
                b = span / (t - 1.0);
                q = std::floor(acqSpan / b) + 1.0;
            }
            q = makeOdd(q);
            const double candidate = (q - 1.0) * b;
            // A later candidate replaces the best one only if it has fewer points and its step
            // span is no smaller.
            if (candidate >= bestStepSpan && q < bestP) {
                bestStepSpan = candidate;
                bestP = q;
                bestStitch = s;
                bestTotal = t;
                bestBin = b;
            }
            if (last) break;
        }
        stitch = bestStitch;
        total = bestTotal;
        bin = bestBin;
        p = bestP;
    }
    m_stitchUpsampling = PlanCount(stitch);
    const int totalPoints = PlanCount(total);
    m_pointsPerStep = PlanCount(p);
    // p is odd, so a count below 3 means a single point and a step span of zero, by which the
    // lines below divide.
    if (m_pointsPerStep < 3) Refuse("invalid step plan", __FILE__, __LINE__);
    m_stepSpan = (p - 1.0) * bin;

    // h is the number of steps on each side of the centre step, so n is odd. With 7 points 100 /
    // 706 MHz apart the step span is 0.85 MHz, h = ceil(58.33) = 59 and n = 119.
    const double h = std::ceil((span - m_stepSpan) * 0.5 / m_stepSpan);
    const int n = PlanCount(2.0 * h + 1.0);
    const int half = (n - 1) / 2;
    for (VecReal64* v : {&m_stepFreqs, &m_stepSpans}) v->Resize(n);
    for (VecInt32* v : {&m_stepSamples, &m_stepPoints}) v->Resize(n);
    // Must run before the loop, which copies m_samplesPerStep into each step, and before the grid
    // is derived from m_transformLength.
    CalcTimeDomainParams(rbw, vbw, detector, numActualSamplesPerTune, acqSampleRate, enquiry);

    // The edge steps sit at the span's edges and overlap their neighbours;
    // the inner steps lie on a grid of the step span around the centre.
    const long long inner = m_pointsPerStep - 1;
    // The points the inner steps do not supply are split between the two edge steps, the last one
    // taking one more for the trace's end point. For 707 points, 119 steps and inner = 6: (707 -
    // 702 - 1) / 2 = 2, so the edges get 2 and 3, and 2 + 702 + 3 = 707.
    const long long first = (totalPoints - inner * (n - 2) - 1) / 2;
    if (first < 0) Refuse("step plan too large", __FILE__, __LINE__);
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            m_stepFreqs[i] = center - span / 2.0 + m_stepSpan / 2.0;
            m_stepPoints[i] = static_cast<int>(first);
        } else if (i < n - 1) {
            m_stepFreqs[i] = center + (i - half) * m_stepSpan;
            m_stepPoints[i] = static_cast<int>(inner);
        } else {
            m_stepFreqs[i] = center + span / 2.0 - m_stepSpan / 2.0;
            m_stepPoints[i] = static_cast<int>(first + 1);
        }
        m_stepSpans[i] = acqSpan;
        m_stepSamples[i] = m_samplesPerStep;
    }

    m_windowLength = m_czInputLength = m_transformLength;
    const double k = std::ceil(m_stepSpan / (acqSampleRate / m_transformLength) * m_lengthFactor);
    // The step's grid needs at least one more point than the transform bins across the step span.
    // For a step span of 0.85 MHz, 10 kHz bins and p = 7: k = 85, so the factor is ceil(86 / 7) =
    // 13 and m_czPoints is 91.
    if (p < k + 1.0) m_traceUpsampling = PlanCount(std::ceil((k + 1.0) / p));
    m_czPoints = PlanCount(p * m_traceUpsampling);
    // Counts p - 1 whole groups plus one point: 6 * 13 + 1 = 79 in the same example.
    m_czPointsInner = PlanCount((p - 1.0) * m_traceUpsampling + 1.0);
    m_czStep = m_stepSpan / (p - 1.0) / m_traceUpsampling;
    // The same half-group offset as in PlanSingleStep, taken from the step centre, so one grid
    // serves all the steps.
    m_czStart = -m_stepSpan / 2.0 - (m_traceUpsampling - 1) * m_czStep / 2.0;
    m_czSampleRate = acqSampleRate;
}

void SteppedSpectrum::PlanOutputPoints() {
    const int n = StepCount();
    if (m_stitchUpsampling == 1) {
        m_stepOutputPoints = m_stepPoints;
        return;
    }
    // The stitch-decimated points of each step: whole groups of the stitch
    // factor, the rest carried into the next step.
    m_stepOutputPoints.Resize(n);
    // With a stitch factor of 7 and step points 2, 6, 6, 6: the first step gives 0 and carries 2,
    // the second has 8, giving 1 and carrying 1, the third has 7, giving 1 and carrying 0, and the
    // fourth gives 0 and carries 6. A step may thus contribute no trace point.
    long long carry = 0;
    for (int i = 0; i < n; ++i) {
        carry += m_stepPoints[i];
        m_stepOutputPoints[i] = static_cast<int>(carry / m_stitchUpsampling);
        carry %= m_stitchUpsampling;
    }
}

// Derives the transform length from the RBW, the samples per step from the VBW, and then adapts
// both to the samples really delivered. The actual RBW is computed at the end because that last
// stage can shorten the transform.
void SteppedSpectrum::CalcTimeDomainParams(double rbw, double vbw, DetectorType detector,
                                           int numActualSamplesPerTune, double acqSampleRate, bool enquiry) {
    m_compress = false;
    m_video = false;
    m_actualVBW = 0.0;
    // With a window factor of 2, an RBW of 10 kHz and 20 MHz sampling this is 4000 samples.
    // Halving the RBW doubles the length.
    const double length = std::round(m_rbwFactor / rbw * acqSampleRate);
    if (!(length >= 1.0 && length <= static_cast<double>(INT_MAX))) Refuse("invalid RBW", __FILE__, __LINE__);
    m_transformLength = m_samplesPerStep = static_cast<int>(length);
    if (vbw > 0.0) {
        if (!m_videoBandwidth) m_videoBandwidth = std::make_unique<VideoBandwidth>();
        const double x = vbw / rbw;
        // AverageDB averages logarithms, so it takes its own factor; the other detectors share the
        // second one.
        const double factor = detector == AverageDB ? m_videoBandwidth->GetLogAveragingFactor(x)
                                                    : m_videoBandwidth->GetAveragingFactor(x);
        const double n = std::round(m_transformLength * factor);
        // Video mode needs more samples than one transform. A factor that rounds to no more than
        // the transform length leaves a single transform and no averaging.
        if (n > m_samplesPerStep) {
            m_samplesPerStep = PlanCount(n);
            m_video = true;
        }
    }
    if (numActualSamplesPerTune != 0) {
        // An enquiry takes over the delivered count below but leaves the modes and the transform
        // length as planned.
        if (numActualSamplesPerTune != m_samplesPerStep && !enquiry) {
            if (numActualSamplesPerTune > m_samplesPerStep) {
                // More samples than planned: several transforms per step.
                if (vbw > 0.0) {
                    m_video = true;
                    m_compress = false;
                } else {
                    m_compress = true;
                    m_video = false;
                    m_actualVBW = 0.0;
                }
            } else if (numActualSamplesPerTune > m_transformLength) {
                if (vbw > 0.0) m_video = true;
            } else {
                // No more than one transform: the transform shortens to the
                // record, widening the RBW.
                m_transformLength = numActualSamplesPerTune;
                m_video = false;
            }
        }
        m_samplesPerStep = numActualSamplesPerTune;
    }
    // Uses the final length, so a shortened transform shows here: with a factor of 2 at 20 MHz,
    // 4000 samples give 10 kHz and 2000 samples give 20 kHz.
    m_actualRBW = m_rbwFactor / m_transformLength * acqSampleRate;
}

void SteppedSpectrum::BuildTransformAndDetectors(double center, double rbw, WindowType window, DetectorType detector,
                                                 int numActualCisprAcqs) {
    // The window must have its length before its coefficients are read for the two cheaper
    // transforms below.
    m_window->SetParameters(m_windowLength);
    m_chirpZ = std::make_unique<ChirpZ>();
    if (!m_chirpZ->SetParameters(m_czInputLength, m_czSampleRate, m_czPoints, m_czStart, m_czStep, false))
        Refuse("step plan too large", __FILE__, __LINE__);
    m_actualFFTLength = m_chirpZ->GetFFTLength();
    VecReal32 coefficients;
    m_window->GetCoefficients(coefficients);
    // The interpolated transform is tried only when the grid DFT does not accept this grid. Both
    // receive the window coefficients and the chirp-z FFT length, so m_chirpZ has to be configured
    // first.
    if (!m_gridDft.SetParameters(coefficients, m_czSampleRate, m_czPoints, m_czStart, m_czStep, m_actualFFTLength))
        m_interpolatedDft.SetParameters(coefficients, m_czSampleRate, m_czPoints, m_czStart, m_czStep, false, 0.0,
                                        m_actualFFTLength);
    if (window == CISPR && !m_emcMode) {
        m_cisprDetector = StepCisprDetector::Make(center);
        if (!m_cisprDetector)
            throw DSPLException(DSPL_ERR_MEMORY_ALLOCATION, "CISPR detector unavailable", __FILE__, __LINE__);
        m_cisprAcqCount = m_cisprDetector->Plan(detector, rbw, StepCount());
        // A positive count from the caller overrides the one the detector planned; zero or below
        // keeps the planned one.
        if (numActualCisprAcqs > 0) m_cisprAcqCount = numActualCisprAcqs;
    }
    // Set last, so an exception from any step above leaves the object not initialised.
    m_initialized = true;
}

void SteppedSpectrum::SetUpEMC(double center, double rbw, WindowType window, DetectorType detector, double vbw,
                               double acqSampleRate, int numActualCisprAcqs) {
    // The detector is made once and also stays if Plan throws below, so a later set-up plans the
    // same object. New centres reach it through the plan, not through Make.
    if (!m_emcDetector) {
        m_emcDetector = StepEmcDetector::Make(center, window);
        if (!m_emcDetector)
            throw DSPLException(DSPL_ERR_MEMORY_ALLOCATION, "EMC detector unavailable", __FILE__, __LINE__);
    }
    StepEmcPlan plan;
    plan.detector = detector;
    plan.manualAcqTime = vbw > 0.0;
    // The length of one step's record in seconds: 12000 samples at 20 MHz are 600 microseconds. It
    // must use the current plan's sample count, which already reflects the samples delivered.
    plan.manualAcqTimeS = plan.manualAcqTime ? m_samplesPerStep / acqSampleRate : 0.0;
    plan.rbwHz = rbw;
    plan.centerFreqHz = center;
    plan.dwellTimeS = m_emcDwellTime;
    plan.monitoredDetector = m_emcMonitoredDetector;
    plan.segmentCount = StepCount();
    plan.monitoring = m_emcMonitoring;
    m_emcAcqCount = m_emcDetector->Plan(plan);
    if (numActualCisprAcqs > 0) m_emcAcqCount = numActualCisprAcqs;
}

void SteppedSpectrum::CopyOutputs(VecReal64& tuneFreqs, VecReal64& tuneSpans, VecInt32& tuneSamples,
                                  VecInt32& tunePoints, double& actualRBW, double& actualVBW) const {
    tuneFreqs = m_stepFreqs;
    tuneSpans = m_stepSpans;
    tuneSamples = m_stepSamples;
    // The caller gets the counts after stitch decimation, not m_stepPoints, which counts the
    // denser planned trace.
    tunePoints = m_stepOutputPoints;
    actualRBW = m_actualRBW;
    actualVBW = m_actualVBW;
}

// ---- planning queries ---------------------------------------------------------

void SteppedSpectrum::GetUpsampleRate(int& traceUpsampling, int& stitchUpsampling) const {
    traceUpsampling = m_traceUpsampling;
    stitchUpsampling = m_stitchUpsampling;
}

Window& SteppedSpectrum::PlannedWindow() {
    // The span test catches a set-up that was interrupted after the window and its length were in
    // place.
    if (!m_window || m_windowLength < 1 || m_span < 0.0)
        Refuse("stepped spectrum not set up", __FILE__, __LINE__);
    if (m_window->GetSize() != m_windowLength) m_window->SetParameters(m_windowLength);
    return *m_window;
}

void SteppedSpectrum::GetWindowCoefficients(VecReal32& out) { PlannedWindow().GetCoefficients(out); }

double SteppedSpectrum::GetDftBinBandwidthHz() const {
    if (m_transformLength < 1) Refuse("stepped spectrum not set up", __FILE__, __LINE__);
    return m_acqSampleRate / m_transformLength;
}

double SteppedSpectrum::GetEquivalentNoiseBandwidthBins() {
    // The cached value survives a mere shift of the centre, which keeps the window, and is dropped
    // by a full set-up.
    if (m_enbwBins < 0.0) m_enbwBins = PlannedWindow().GetENBW();
    return m_enbwBins;
}

double SteppedSpectrum::GetEquivalentNoiseBandwidthHz() {
    return GetDftBinBandwidthHz() * GetEquivalentNoiseBandwidthBins();
}

// Example: a noise bandwidth of 10 kHz gives -40 dB.
double SteppedSpectrum::GetNoiseMarkerCorrection() { return -10.0 * std::log10(GetEquivalentNoiseBandwidthHz()); }

double SteppedSpectrum::GetIntegratedPowerCorrectionFactor(bool atTraceDensity) {
    // Asked first because it refuses when nothing is planned, before the division by m_tracePoints
    // - 1. Init accepts no fewer than 2 points, so that divisor is at least 1 afterwards.
    const double enbwHz = GetEquivalentNoiseBandwidthHz();
    double d = m_span / (m_tracePoints - 1);
    // Example: 10 MHz over 1001 points gives d = 10 kHz, so with a noise bandwidth of 10 kHz the
    // factor is 1. At a trace upsampling of 2 without stitching, the grid density gives 5 kHz and
    // 0.5.
    if (!atTraceDensity) d /= static_cast<double>(m_stitchUpsampling) * m_traceUpsampling;
    return d / enbwHz;
}

double SteppedSpectrum::GetIntegratedPowerCorrectionFactor(double pointSpacingHz) {
    return pointSpacingHz / GetEquivalentNoiseBandwidthHz();
}

// ---- set-up dump ------------------------------------------------------------------

bool SteppedSpectrum::DumpInitInfo() {
    const double spanRounded = std::round(m_span);
    // Casting a double outside the long long range is undefined, so such spans become -1, which
    // matches none of the switch spans.
    const long long spanHz = std::fabs(spanRounded) < 9.0e18 ? static_cast<long long>(spanRounded) : -1;
    if (spanHz == DUMP_ON_FIRST_SPAN_HZ) {
        if (g_dumpSwitchStep == 0) g_dumpSwitchStep = 1;
    } else if (spanHz == DUMP_ON_SECOND_SPAN_HZ) {
        // Step 1 advances to 2 only if the directly preceding call had the first span; any other
        // span in between sends it back to 0. At step 2 this span changes nothing.
        if (g_dumpSwitchStep == 1) g_dumpSwitchStep = g_dumpSwitchLastSpanHz == DUMP_ON_FIRST_SPAN_HZ ? 2 : 0;
    } else if (spanHz == DUMP_OFF_SPAN_HZ) {
        // Turns off this object's own dump as well as the process-wide switch; other objects keep
        // their own setting.
        m_dumpEnabled = false;
        g_dumpSwitchStep = 0;
    }
    g_dumpSwitchLastSpanHz = spanHz;
    // Tested after the switch is updated, so the set-up that completes the sequence is itself
    // dumped.
    if (!m_dumpEnabled && g_dumpSwitchStep < 2) return false;

    int fd = -1;
    if (vyx::os::openEngineeringFile(INIT_INFO_PATH, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0)
        return false;
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        // fdopen takes over the descriptor only on success, so it must be closed here on failure.
        // Later the fclose closes both.
        close(fd);
        return false;
    }
    char stamp[Utilities::TIME_BUFFER_CHARS];
    const int n = StepCount();
    const double enbwBins = GetEquivalentNoiseBandwidthBins();
    std::fprintf(f, "SteppedSpectrum Init Info: (id=%i exist=%i ctor=%i)\n", m_instance, m_ExistCount,
                 m_ConstructCount);
    std::fprintf(f, "%s\n", Utilities::TimeStamp(stamp));
    std::fprintf(f, "Inputs---\nCF    :  %12.6lf MHz\nSpan  :  %12.6lf MHz\nRBW   :  %12.3lf kHz\nVBW   :  %12.3lf kHz\n",
                 m_center / 1e6, m_span / 1e6, m_rbw / 1000.0, m_vbw / 1000.0);
    std::fprintf(f, "Window   :  (%i) = %s \n", static_cast<int>(m_windowType), WindowName(m_windowType));
    std::fprintf(f, "Detector :  (%i) = %s \n", static_cast<int>(m_detector), DetectorName(m_detector));
    std::fprintf(f,
                 "AcqSpan  :  %12.6lf MHz\nAcqSR    :  %12.6lf Msps\nNTracePts:  %12i pts\nActualSPT:  %12i sa\n"
                 "NCscAc   :  %12i acq\n",
                 m_acqSpan / 1e6, m_acqSampleRate / 1e6, m_tracePoints, m_numActualSamplesPerTune,
                 m_numActualCisprAcqs);
    std::fprintf(f,
                 "\nWorking vars---\nRBWfactor:  %12.5lf bins\nENBWfactr:  %12.5lf bins\nRBWlength:  %12i sa\n"
                 "RBWactual:  %12.3lf kHz\nENBWactua:  %12.3lf kHz\nVBWactual:  %12.3lf kHz\n",
                 m_rbwFactor, enbwBins, m_transformLength, m_actualRBW / 1000.0,
                 GetEquivalentNoiseBandwidthHz() / 1000.0, m_actualVBW / 1000.0);
    std::fprintf(f,
                 "Span/Tune:  %12.6lf MHz\nSamp/Tune:  %12i sa\nPnts/Tune:  %12i pts\nTraceUps :  %12i\n"
                 "StitchUps:  %12i\nWinLength:  %12i pts\n",
                 m_stepSpan / 1e6, m_samplesPerStep, m_pointsPerStep, m_traceUpsampling, m_stitchUpsampling,
                 m_windowLength);
    std::fprintf(f,
                 "CZT-Nin  :  %12i pts\nCZT-Mout :  %12i pts (NLS:%i)\nCZT-Fstar:  %12.6lf MHz\n"
                 "CZT-Fstep:  %12.6lf MHz\n",
                 m_czInputLength, m_czPoints, m_czPointsInner, m_czStart / 1e6, m_czStep / 1e6);
    std::fprintf(f, "Compress :  %s\nVidFilter:  %s\n", m_compress ? "ON" : "OFF", m_video ? "ON" : "OFF");
    std::fprintf(f, "\nOutputs--- (Nsteps = %i)\n", n);
    std::fprintf(f, "Acq  TuneFreq(MHz) TuneSpan(MHz) TuneSamp(Pts) TuneTraces(Pts)\n");
    // Steps are numbered from 1 here, and the last column shows m_stepPoints at the
    // stitch-upsampled density, which can differ from the counts Init returns.
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "%-3i: %12.6lf  %12.6lf  %12i  %12i\n", i + 1, m_stepFreqs[i] / 1e6, m_stepSpans[i] / 1e6,
                     m_stepSamples[i], m_stepPoints[i]);
    // Output is buffered, so a failed write may only show when fclose flushes it; its result
    // therefore decides the return value.
    return std::fclose(f) == 0;
}

}  // namespace DSPL
