#include "meascore/LumoProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sigcore/dsp/ChirpZSetup.h"
#include "sigcore/dsp/Detector.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

#define LUMO_INVALID(what) Refuse((what), __FILE__, __LINE__)

// Cells that decay below this are cleared: a cell hit once falls below it
// after about one persistence time.
constexpr float ClearThreshold = 0.36788f;

// Points a frame may hold at most: the FFT count per frame is bounded by
// ceil(BudgetPoints / (numFdPts + numTdPts) * BudgetFfts).
constexpr double BudgetPoints = 1634.0;
constexpr double BudgetFfts = 1700.0;

// Reference impedance of the power conversion (2 / 50: a real tone of peak
// amplitude a on a bin of a unit-sum window gives a^2 / 100 W, its RMS power
// into 50 ohm).
constexpr double PowerScale = 2.0 / 50.0;

// The detector that reduces a group of points for a trace type; false for a
// type outside the enumeration.
bool DetectorOf(LumoProcessing::TraceType type, DetectorType& detector) {
    switch (type) {
        case LumoProcessing::Average:
            detector = DetectorType::Average;
            return true;
        case LumoProcessing::Max:
        case LumoProcessing::MaxHold:
            detector = DetectorType::Max;
            return true;
        case LumoProcessing::Min:
        case LumoProcessing::MinHold:
            detector = DetectorType::Min;
            return true;
    }
    return false;
}

bool IsKnownUnit(int unit) { return unit >= LumoProcessing::dBm && unit <= LumoProcessing::Amp; }

// One group of power points reduced as the trace detectors reduce it: the
// largest and the smallest value the first of equal ones (a NaN only where it
// stands first), the mean from the sum in double.
struct GroupValues {
    float largest = 0.0f;
    float smallest = 0.0f;
    float mean = 0.0f;
};

template <typename Better>
float InOrderExtreme(const float* g, int factor, Better better) {
    float m = g[0];
    for (int t = 1; t < factor; ++t) m = better(g[t], m) ? g[t] : m;
    return m;
}

using Lanes4f = float __attribute__((vector_size(4 * sizeof(float))));
using Lanes4d = double __attribute__((vector_size(4 * sizeof(double))));
constexpr auto Greater = [](const auto& a, const auto& b) { return a > b; };
constexpr auto Less = [](const auto& a, const auto& b) { return a < b; };

// Groups shorter than this are reduced in order, four side by side; longer
// ones one at a time, in vector lanes (measured: at 11 points a group, four
// side by side run faster than the lanes).
constexpr int ShortGroup = 24;

inline GroupValues ReduceGroup(const float* g, int factor, bool wantMax, bool wantMin, bool wantMean) {
    GroupValues v;
    if (factor < ShortGroup) {
        if (wantMax) v.largest = InOrderExtreme(g, factor, Greater);
        if (wantMin) v.smallest = InOrderExtreme(g, factor, Less);
        if (wantMean) {
            double sum = 0.0;
            for (int t = 0; t < factor; ++t) sum += g[t];
            v.mean = static_cast<float>(sum / factor);
        }
        return v;
    }
    // Four lanes, each starting from the group's first value; only a tie of
    // signed zeros, whose first occurrence the lanes do not tell, runs again
    // in order.
    Lanes4f hi = {g[0], g[0], g[0], g[0]};
    Lanes4f lo = hi;
    Lanes4d sum = {0.0, 0.0, 0.0, 0.0};
    int t = 0;
    {
        // Two sets of lanes, so that each step waits on half as many
        // comparisons and additions; folded into one after.
        Lanes4f hi2 = hi, lo2 = lo;
        Lanes4d sum2 = sum;
        for (; t + 8 <= factor; t += 8) {
            Lanes4f x, y;
            std::memcpy(&x, g + t, sizeof x);
            std::memcpy(&y, g + t + 4, sizeof y);
            hi = x > hi ? x : hi;
            lo = x < lo ? x : lo;
            sum += __builtin_convertvector(x, Lanes4d);
            hi2 = y > hi2 ? y : hi2;
            lo2 = y < lo2 ? y : lo2;
            sum2 += __builtin_convertvector(y, Lanes4d);
        }
        hi = hi2 > hi ? hi2 : hi;
        lo = lo2 < lo ? lo2 : lo;
        sum += sum2;
    }
    for (; t + 4 <= factor; t += 4) {
        Lanes4f x;
        std::memcpy(&x, g + t, sizeof x);
        hi = x > hi ? x : hi;
        lo = x < lo ? x : lo;
        sum += __builtin_convertvector(x, Lanes4d);
    }
    const auto finish = [&](Lanes4f m, auto better) {
        const Lanes4f h2 = __builtin_shufflevector(m, m, 2, 3, 0, 1);
        m = better(h2, m) ? h2 : m;
        float r = better(m[1], m[0]) ? m[1] : m[0];
        for (int k = t; k < factor; ++k) r = better(g[k], r) ? g[k] : r;
        return r == 0.0f ? InOrderExtreme(g, factor, better) : r;
    };
    if (wantMax) v.largest = finish(hi, Greater);
    if (wantMin) v.smallest = finish(lo, Less);
    if (wantMean) {
        double total = (sum[0] + sum[2]) + (sum[1] + sum[3]);
        for (int k = t; k < factor; ++k) total += g[k];
        v.mean = static_cast<float>(total / factor);
    }
    return v;
}

}  // namespace

void LumoProcessing::Refuse(const char* what, const char* file, long line) {
    throw DSPLException(DSPL_ERR_INVALID_PARAMETER, what, file, static_cast<int>(line));
}

LumoProcessing::LumoProcessing() {
    m_timer.StartTimer();
    m_flatness.Set(1.0, 1);
    // The RBW factor is the bandwidth constant of the engine's window.
    m_rbwFactor = KaiserWindow(m_minNumSamples, KaiserWindowStandard).GetEffectiveRBWScaling();
    m_hitBitmap.Resize(1, 1);
    m_hiResLineRing.resize(static_cast<std::size_t>(m_maxSogramHiResLines));
    InitProcTime();
}

LumoProcessing::~LumoProcessing() = default;

// ---- limits and parameters ---------------------------------------------------------------

void LumoProcessing::Initialize(int bitmapHeight, int minNumSamples, int maxNumSamples, int framesPerSec,
                                double minSignalDuration, double autoRBW) {
    if (bitmapHeight < 1) LUMO_INVALID("invalid bitmap height");
    if (minNumSamples < 1) LUMO_INVALID("invalid minimum number of samples");
    if (maxNumSamples < 1) LUMO_INVALID("invalid maximum number of samples");
    if (maxNumSamples < minNumSamples) LUMO_INVALID("minimum number of samples > maximum");
    if (framesPerSec < 1) LUMO_INVALID("invalid frames per second");
    // The negated forms refuse NaN as well.
    if (!(minSignalDuration >= 0.0)) LUMO_INVALID("invalid minimum signal duration");
    if (!(autoRBW > 0.0)) LUMO_INVALID("invalid auto RBW value");
    m_bitmapHeight = bitmapHeight;
    m_minNumSamples = minNumSamples;
    m_maxNumSamples = maxNumSamples;
    m_framesPerSec = framesPerSec;
    m_minSignalDuration = minSignalDuration;
    m_autoRBW = autoRBW;
}

void LumoProcessing::InitTimeStampTicksPerSecond(double ticksPerSecond) { m_timeStampTicksPerSecond = ticksPerSecond; }

void LumoProcessing::SetParameters(double fsamp, double fspan, double rbw, double fcenter, int bitmapWidth,
                                   int tracePtsPerPixel, VerticalUnitType yUnit, double yTop, double yBottom,
                                   bool infinitePersistence, double decayTimeSec, bool showOnlyTrigFrame) {
    SetParameters(fsamp, fspan, rbw, bitmapWidth, tracePtsPerPixel, yUnit, yTop, yBottom, infinitePersistence,
                  decayTimeSec, showOnlyTrigFrame);
    m_fcenter = fcenter;
}

void LumoProcessing::SetParameters(double fsamp, double fspan, double rbw, int bitmapWidth, int tracePtsPerPixel,
                                   VerticalUnitType yUnit, double yTop, double yBottom, bool infinitePersistence,
                                   double decayTimeSec, bool showOnlyTrigFrame) {
    if (!(fsamp > 0.0)) LUMO_INVALID("invalid sampling frequency");
    if (!(fspan > 0.0)) LUMO_INVALID("invalid span");
    if (!(rbw > 0.0)) LUMO_INVALID("invalid RBW");
    if (bitmapWidth < 1) LUMO_INVALID("invalid bitmap width");
    if (tracePtsPerPixel < 1 || tracePtsPerPixel > MaxTracePtsPerPixel)
        LUMO_INVALID("invalid trace points per bitmap point");
    if (yBottom > yTop) LUMO_INVALID("invalid vertical top is less than vertical bottom");
    // The hit counting has no row scale for any other unit.
    if (!IsKnownUnit(yUnit)) LUMO_INVALID("invalid unit type");
    m_fsamp = fsamp;
    m_fspan = fspan;
    m_rbw = rbw;
    m_bitmapWidth = bitmapWidth;
    m_tracePtsPerPixel = tracePtsPerPixel;
    m_yUnit = yUnit;
    m_yTop = yTop;
    m_yBottom = yBottom;
    m_infinitePersistence = infinitePersistence;
    m_decayTimeSec = decayTimeSec;
    m_showOnlyTrigFrame = showOnlyTrigFrame;
    m_parametersSet = true;
}

void LumoProcessing::SetFcenter(double fcenter) { m_fcenter = fcenter; }

void LumoProcessing::SetSpectrumTraceType(int index, TraceType traceType) {
    if (index < 0 || index >= NumSpectrumTraces) LUMO_INVALID("invalid trace index");
    m_traceTypes[static_cast<std::size_t>(index)] = traceType;
}

void LumoProcessing::SetSignalPathGain(double signalPathGain) {
    if (!(signalPathGain > 0.0)) LUMO_INVALID("invalid signal path gain");
    m_signalPathGain = signalPathGain;
}

void LumoProcessing::SetFlatnessCorrection(const VecReal64& flatness) { m_flatness = flatness; }

void LumoProcessing::UpdateSignalPathGainFlatness(double signalPathGain, const VecReal64& flatness) {
    if (!(signalPathGain > 0.0)) LUMO_INVALID("invalid signal path gain");
    m_signalPathGain = signalPathGain;
    m_flatness = flatness;
    CalcSpectrumGainVector2Watt();
}

// ---- configuration -------------------------------------------------------------------------------

void LumoProcessing::Configure(bool enableSpectrum, bool enableSpectrogram) {
    if (!enableSpectrum && !enableSpectrogram) {
        m_enableSpectrum = false;
        m_enableSpectrogram = false;
        return;
    }
    // Every check of the set-up runs before the flags or anything else is
    // stored.
    const Plan plan = MakePlan(enableSpectrum, enableSpectrogram);
    m_enableSpectrum = enableSpectrum;
    m_enableSpectrogram = enableSpectrogram;
    Setup(plan);
}

void LumoProcessing::Setup(const Plan& plan) {
    // Everything below stores; a failure past this point (memory) leaves the
    // engine unconfigured instead of half set up.
    m_configured = false;
    m_numTdPts = plan.numTdPts;
    m_actualRBW = plan.actualRBW;
    m_traceLength = plan.traceLength;
    m_decimation = plan.decimation;
    numFdPts = plan.numFdPts;
    m_hitsPerColumn = plan.hitsPerColumn;
    m_startFreq = plan.startFreq;
    m_stepFreq = plan.stepFreq;
    m_fftTimeSpan = plan.fftTimeSpan;
    m_fftInterval = plan.fftInterval;
    m_intervalType = plan.intervalType;
    m_fftPerFrame = plan.fftPerFrame;
    m_frameTime = plan.frameTime;
    m_setupFsamp = m_fsamp;
    m_setupBitmapWidth = m_bitmapWidth;
    m_setupBitmapHeight = m_bitmapHeight;
    m_windowScale = 1.0;

    GenerateWindow(m_window, m_numTdPts);
    CalcSpectrumGainVector2Watt();
    InitCZT(m_numTdPts, m_fsamp, numFdPts, m_startFreq, m_stepFreq);
    m_power.Resize(numFdPts);
    m_unitWork.Resize(numFdPts);
    m_rowWork.assign(static_cast<std::size_t>(numFdPts), -1);
    m_decimWork.Resize(m_traceLength);
    if (m_enableSpectrum) {
        m_decayFactor = plan.decayFactor;
        InitSpectrumTraces();
        InitSpectrumBitmap(m_hitBitmap, m_bitmapWidth, m_bitmapHeight);
    }
    if (m_enableSpectrogram) {
        m_fftPerHiResLine = plan.fftPerHiResLine;
        m_hiResLineTime = plan.hiResLineTime;
        m_fftPerBitmapLine = plan.fftPerBitmapLine;
        m_hiResLinesPerBitmapLine = plan.hiResLinesPerBitmapLine;
        m_tracePointsPerPixelColumn = plan.tracePointsPerPixelColumn;
        m_bitmapLineTime = plan.bitmapLineTime;
    }
    InitSogramTraces();
    InitSogramBitmap();
    InitPacing();
    m_configured = true;
    ResetLumo();
    m_frameBufferFree.store(true, std::memory_order_release);
}

LumoProcessing::Plan LumoProcessing::MakePlan(bool enableSpectrum, bool enableSpectrogram) const {
    if (!m_parametersSet) LUMO_INVALID("parameters not set");
    if (!std::isfinite(m_fcenter)) LUMO_INVALID("invalid centre frequency");
    Plan plan;
    CalcNumTdPts(plan);
    CalcNumFdPts(plan);
    // The hit bitmap is one block of int-indexed cells.
    if (static_cast<long long>(m_bitmapHeight) * m_bitmapWidth > std::numeric_limits<int>::max())
        LUMO_INVALID("invalid bitmap size");
    CalcFFtPerFrame(plan);
    if (enableSpectrum) plan.decayFactor = CalcDecayFactor(m_infinitePersistence, m_decayTimeSec);
    if (enableSpectrogram) CalcSogramPlan(plan);
    // The spectrogram bitmap ring (sized at every set-up) is one block of
    // int-indexed cells too, and so is the frame buffer's copy.
    if (static_cast<long long>(m_maxSogramBitmapLines) * m_sogramBitmapWidth > std::numeric_limits<int>::max())
        LUMO_INVALID("invalid spectrogram bitmap size");
    return plan;
}

int LumoProcessing::CalcNumTdPts(double fsamp, double rbw, double K) const {
    const double x = MathUtils::Ceil(K / rbw * fsamp);
    if (m_minNumSamples > x) return m_minNumSamples;
    return static_cast<int>(std::min(static_cast<double>(m_maxNumSamples), x));
}

void LumoProcessing::CalcNumTdPts(Plan& plan) const {
    plan.numTdPts = CalcNumTdPts(m_fsamp, m_rbw, m_rbwFactor);
    plan.actualRBW = m_rbwFactor / plan.numTdPts * m_fsamp;
}

void LumoProcessing::CalcNumFdPts(Plan& plan) const {
    // Both the output points and the transform length must stay within the
    // chirp-z transform's range; the products are formed in double first.
    // The bank of transforms grows with the grid: it holds at most three
    // times the longest transform's points (a span of the whole sampled band
    // needs one, the odd decimation a trace more), or a client's span of a
    // terahertz would ask for gigabytes.
    const double maxPoints = std::min(static_cast<double>(ChirpZSetup::MAX_FFT_LENGTH) - plan.numTdPts + 1,
                                      kMaxGridPerTransformPoint * m_maxNumSamples);
    const double traceLength = static_cast<double>(m_bitmapWidth) * m_tracePtsPerPixel;
    // The traces, the hit bitmap and the transform bank all grow with the
    // trace: one longer than the longest transform would let a client's
    // width ask for gigabytes.
    if (traceLength > m_maxNumSamples) LUMO_INVALID("invalid transform size");
    const double binSpacing = m_fsamp / plan.numTdPts;
    double decimation = std::ceil(m_fspan / binSpacing / traceLength);
    if (!(decimation * traceLength <= maxPoints)) LUMO_INVALID("invalid transform size");
    // An odd decimation keeps each trace point centred on a transform point.
    if (std::fmod(decimation, 2.0) == 0.0) decimation += 1.0;
    if (!(decimation * traceLength <= maxPoints)) LUMO_INVALID("invalid transform size");
    plan.traceLength = static_cast<int>(traceLength);
    plan.decimation = static_cast<int>(decimation);
    plan.numFdPts = plan.traceLength * plan.decimation;
    // The grid runs from fcenter - fspan/2 to fcenter + fspan/2 inclusive,
    // which needs two points at least.
    if (plan.numFdPts < 2) LUMO_INVALID("invalid transform size");
    plan.hitsPerColumn = plan.decimation * m_tracePtsPerPixel;
    plan.stepFreq = m_fspan / (plan.numFdPts - 1);
    plan.startFreq = m_fcenter - m_fspan / 2.0;
    const ChirpZSetup::Params czt{plan.numTdPts, m_fsamp, plan.numFdPts, plan.startFreq, plan.stepFreq, false};
    if (!ChirpZSetup::Accepts(czt)) LUMO_INVALID("invalid transform size");
}

void LumoProcessing::CalcFFtPerFrame(Plan& plan) const {
    plan.fftTimeSpan = plan.numTdPts / m_fsamp;
    const double budget = MathUtils::Ceil(BudgetPoints / (plan.numFdPts + plan.numTdPts) * BudgetFfts);
    const int autoLength = CalcNumTdPts(m_fsamp, m_autoRBW, m_rbwFactor);
    plan.fftInterval = std::max({plan.fftTimeSpan, m_minSignalDuration - plan.fftTimeSpan,
                                 m_minSignalDuration - autoLength / m_fsamp});
    plan.intervalType = plan.fftTimeSpan <= m_minSignalDuration - plan.fftTimeSpan ? Gapped : Contiguous;
    // The frame-period limit is formed in double, so that a tiny interval
    // cannot overflow the integer.
    const double perPeriod = std::trunc((1.0 / m_framesPerSec) / plan.fftInterval);
    const double fftPerFrame = std::min(budget, perPeriod);
    // Frames of no FFT would never complete (and the frame arithmetic divides
    // by the count).
    if (!(fftPerFrame >= 1.0)) LUMO_INVALID("FFT interval exceeds the frame period");
    plan.fftPerFrame = static_cast<int>(fftPerFrame);
    plan.frameTime = plan.fftPerFrame * plan.fftInterval;
}

float LumoProcessing::CalcDecayFactor(bool infinitePersistence, double decayTimeSec) const {
    if (infinitePersistence) return 1.0f;
    if (decayTimeSec <= 0.0) return 0.0f;
    return static_cast<float>(1.0 - 1.0 / (decayTimeSec / 12.0 * m_framesPerSec));
}

double LumoProcessing::CalcSignalGain2Watt() const {
    return m_signalPathGain * m_signalPathGain * m_windowScale * m_windowScale * PowerScale;
}

void LumoProcessing::CalcSpectrumGainVector2Watt() {
    const double g = CalcSignalGain2Watt();
    m_gain.Resize(numFdPts);
    if (m_flatness.GetSize() == numFdPts) {
        for (int i = 0; i < numFdPts; ++i) m_gain[i] = static_cast<float>(m_flatness[i] * g);
    } else {
        m_gain.Set(static_cast<float>(g), 0);
    }
}

void LumoProcessing::GenerateWindow(VecReal32& window, int n) {
    KaiserWindow(n, KaiserWindowStandard).GetCoefficients(window);
}

void LumoProcessing::InitCZT(int numTdPts, double fsamp, int numFdPts, double startFreq, double stepFreq) {
    const double maxOffset = CentreCZT * stepFreq / NumCZT;
    const int cztLength = ChirpZSetup::FFTLengthFor(numTdPts, numFdPts);
    if (m_interpolated.SetParameters(m_window, fsamp, numFdPts, startFreq, stepFreq, true, maxOffset, cztLength)) {
        m_czt = ChirpZ();
        for (VecCplx32& ramp : m_binOffsetRamps) ramp.Del();
        m_cztInput.Del();
    } else {
        InitBankCZT(numTdPts, fsamp, numFdPts, startFreq, stepFreq);
    }
    m_bankPos = CentreCZT;
    m_bankFalling = false;
}

void LumoProcessing::InitBankCZT(int numTdPts, double fsamp, int numFdPts, double startFreq, double stepFreq) {
    if (!m_czt.SetParameters(numTdPts, fsamp, numFdPts, startFreq, stepFreq, false))
        LUMO_INVALID("invalid transform size");
    // Offset i shifts the grid by (i - 30) / 61 of a step: the block times
    // exp(-j 2 pi offset n / fs), made in double and stored in single.
    VecCplx64 ramp(numTdPts);
    for (int i = 0; i < NumCZT; ++i) {
        VecCplx32& dst = m_binOffsetRamps[static_cast<std::size_t>(i)];
        if (i == CentreCZT) {
            dst.Del();
            continue;
        }
        const double offsetHz = (i - CentreCZT) * stepFreq / NumCZT;
        double phase = 0.0;
        TargetLib::Tone_Direct_64fc(ramp.GetPtr(0), numTdPts, 1.0, -offsetHz / fsamp, &phase);
        dst.Resize(numTdPts);
        TargetLib::Convert_64f32f(&ramp.GetPtr(0)->re, &dst.GetPtr(0)->re, 2 * numTdPts);
    }
    // One warm-up transform, so that the first block does not pay for the
    // transform's first run.
    m_cztInput.Resize(numTdPts);
    m_cztInput.SetZero();
    m_czt.Apply(m_cztOutput, m_cztInput);
}

void LumoProcessing::InitSpectrumTraces() {
    for (VecReal32& trace : m_traces) trace.Resize(m_traceLength);
}

// ---- settings queries ---------------------------------------------------------------------------

void LumoProcessing::GetSettings(int& numTdPts, int& fftPerFrame, float& decayFactor, double& actualRBW) const {
    numTdPts = m_numTdPts;
    fftPerFrame = m_fftPerFrame;
    decayFactor = m_decayFactor;
    actualRBW = m_actualRBW;
}

void LumoProcessing::GetSettings(int& numTdPts, int& numFdPtsOut, int& fftPerFrame, double& fftTime,
                                 AcqIntervalTypes& intervalType, float& decayFactor, double& actualRBW,
                                 int& bitmapWidth, int& bitmapHeight, int& traceLength, bool& enableSpectrum,
                                 bool& enableSpectrogram) const {
    double fftTimeSpan = 0.0;
    GetSettings(numTdPts, numFdPtsOut, fftPerFrame, fftTime, fftTimeSpan, intervalType, decayFactor, actualRBW,
                bitmapWidth, bitmapHeight, traceLength, enableSpectrum, enableSpectrogram);
}

void LumoProcessing::GetSettings(int& numTdPts, int& numFdPtsOut, int& fftPerFrame, double& fftTime,
                                 double& fftTimeSpan, AcqIntervalTypes& intervalType, float& decayFactor,
                                 double& actualRBW, int& bitmapWidth, int& bitmapHeight, int& traceLength,
                                 bool& enableSpectrum, bool& enableSpectrogram) const {
    numTdPts = m_numTdPts;
    numFdPtsOut = numFdPts;
    fftPerFrame = m_fftPerFrame;
    fftTime = m_fftInterval;
    fftTimeSpan = m_fftTimeSpan;
    intervalType = m_intervalType;
    decayFactor = m_decayFactor;
    actualRBW = m_actualRBW;
    bitmapWidth = m_setupBitmapWidth;
    bitmapHeight = m_setupBitmapHeight;
    traceLength = m_traceLength;
    enableSpectrum = m_enableSpectrum;
    enableSpectrogram = m_enableSpectrogram;
}

void LumoProcessing::GetFreqSettings(int& numFdPtsOut, double& startFreq, double& stopFreq, double& stepFreq) const {
    numFdPtsOut = numFdPts;
    startFreq = m_startFreq;
    stepFreq = m_stepFreq;
    stopFreq = m_startFreq + (numFdPts - 1) * m_stepFreq;
}

void LumoProcessing::FindRBWRange(double fsamp, double fspan, double& minRBW, double& maxRBW) const {
    minRBW = CalcRBW(fsamp, m_maxNumSamples, m_rbwFactor);
    maxRBW = CalcRBW(2.8 * fspan, m_minNumSamples, m_rbwFactor);
}

void LumoProcessing::ResetLumo() {
    ResetSpectrumBitmap();
    ResetSpectrumTraces();
    ResetSogramTraces();
    ResetSogramBitmap();
    ResetProcTime();
    m_fftCount = 0;
    m_frameCount = 0;
    m_prevTimeStamp = -1.0;
}

void LumoProcessing::GetFrameInfo(std::int64_t& frameCount, std::int64_t& fftCount) const {
    frameCount = m_frameCount;
    fftCount = m_fftCount;
}

// ---- processing -----------------------------------------------------------------------------------------

void LumoProcessing::Apply(VecReal32& samples) {
    Apply(samples, m_timer.GetElapsedTimeInUs(), true, 0.0, 0u);
}

void LumoProcessing::Apply(VecReal32& samples, double timeStamp, bool triggered, double acqInterval,
                           unsigned int status) {
    if (!m_configured) LUMO_INVALID("engine not configured");
    if (samples.GetSize() < m_numTdPts) LUMO_INVALID("invalid number of samples");
    m_curTimeStamp = timeStamp;
    m_curTriggered = triggered;

    if (m_fftCount % m_fftPerFrame == 0) {
        m_frameTimeStamp = timeStamp;
        m_frameStatus = 0;
        m_frameTriggered = false;
        m_frameLargestGap = 0.0;
        if (m_fftCount == 0) {
            m_hiResLineRef = timeStamp;
            m_fftInBitmapLine = 0;
        } else {
            // A new frame after a completed one: decay and per-frame traces.
            const std::uint64_t decayStart = TimerCycles();
            if (m_enableSpectrum) {
                DecaySpectrumBitmap(m_hitBitmap, m_decayFactor);
                ResetSpectrumTracesPerFrame();
            }
            const float decayUs = MicrosecondsSince(decayStart);
            m_procTime[ProcFrame].Add(decayUs);
            m_lastDecayTime = decayUs / 1e6;
        }
    }
    // The FFT's processing time runs from here to the frame hand-off.
    const std::uint64_t procStart = TimerCycles();
    m_frameStatus |= status;
    m_frameTriggered = m_frameTriggered || triggered;

    RunCZT(samples);
    CalcSpectrumPower2Watt();
    if (m_enableSpectrum) {
        ProcessSpectrumTraces(m_power);
        ProcessSpectrumBitmap(m_power, m_hitBitmap, m_yTop, m_yBottom);
    }
    if (m_enableSpectrogram) {
        ProcessSogramTrace(m_power);
        ProcessSogramBitmap();
    }

    ++m_fftCount;
    if (m_fftCount % m_fftPerFrame == 0) {
        ++m_frameCount;
        if ((!m_showOnlyTrigFrame || m_frameTriggered) && m_frameBufferFree.load(std::memory_order_acquire))
            UpdateFrameBuffer();
    }
    const float procUs = MicrosecondsSince(procStart);
    m_procTime[ProcTransform].Add(procUs);
    if (m_procTime[ProcTransformMax].Count() == 0 || procUs > m_procTime[ProcTransformMax].TotalTime())
        m_procTime[ProcTransformMax].Set(procUs);
    UpdateFFtInterval();
    UpdateDynamicFFtInterval(procUs / 1e6, acqInterval);
}

void LumoProcessing::ApplyWindow(VecReal32& samples) {
    TargetLib::Mul_32f_I(m_window.GetPtr(0), samples.GetPtr(0), m_numTdPts);
}

void LumoProcessing::RunCZT(VecReal32& samples) {
    if (m_interpolated.IsConfigured()) {
        // The window goes into the caller's block in the same sweep that
        // forms the transform's input.
        const double offsetHz = (m_bankPos - CentreCZT) * m_stepFreq / NumCZT;
        m_interpolated.ApplyWindowed(m_cztOutput, samples.GetPtr(0), m_window.GetPtr(0), offsetHz);
    } else {
        ApplyWindow(samples);
        TargetLib::RealToCplx_32f(samples.GetPtr(0), nullptr, m_cztInput.GetPtr(0), m_numTdPts);
        if (m_bankPos != CentreCZT)
            TargetLib::Mul_32fc_I(m_binOffsetRamps[static_cast<std::size_t>(m_bankPos)].GetPtr(0),
                                  m_cztInput.GetPtr(0), m_numTdPts);
        m_czt.Apply(m_cztOutput, m_cztInput);
    }
    // Up to the last offset, which is used twice, down to the first, which
    // is used twice, and up again.
    m_bankPos += m_bankFalling ? -1 : 1;
    if (m_bankPos > NumCZT - 1) {
        m_bankPos = NumCZT - 1;
        m_bankFalling = true;
    } else if (m_bankPos < 0) {
        m_bankPos = 0;
        m_bankFalling = false;
    }
}

void LumoProcessing::CalcSpectrumPower2Watt() {
    DSPUtils::MagSqr(m_power, m_cztOutput);
    TargetLib::Mul_32f_I(m_gain.GetPtr(0), m_power.GetPtr(0), numFdPts);
}

const VecReal32* LumoProcessing::DecimSpectrum(const VecReal32& power, TraceType type, int decimation,
                                               VecReal32& work) const {
    DetectorType detector;
    if (!DetectorOf(type, detector)) return nullptr;
    if (decimation == 1) return &power;
    Detector::DetectAndDecimate(work, power, decimation, detector);
    return &work;
}

bool LumoProcessing::CombineTrace(VecReal32& acc, const VecReal32& reduced, TraceType type, int n) {
    switch (type) {
        case Average:
            TargetLib::Add_32f_I(reduced.GetPtr(0), acc.GetPtr(0), n);
            return true;
        case Max:
        case MaxHold:
            MathUtils::MaxVectorPairs(acc, acc, reduced);
            return true;
        case Min:
        case MinHold:
            MathUtils::MinVectorPairs(acc, acc, reduced);
            return true;
    }
    return false;
}

void LumoProcessing::ProcessSpectrumTraces(const VecReal32& power) {
    // Every trace from one sweep over the power points: each group's largest,
    // smallest and mean value are formed once (as the detectors form them)
    // and go into every trace that wants them.  A type outside the
    // enumeration leaves its trace alone.
    float* maxTraces[NumSpectrumTraces];
    float* minTraces[NumSpectrumTraces];
    float* avgTraces[NumSpectrumTraces];
    int maxCount = 0, minCount = 0, avgCount = 0;
    for (int t = 0; t < NumSpectrumTraces; ++t) {
        float* trace = m_traces[static_cast<std::size_t>(t)].GetPtr(0);
        switch (m_traceTypes[static_cast<std::size_t>(t)]) {
            case Max:
            case MaxHold:
                maxTraces[maxCount++] = trace;
                break;
            case Min:
            case MinHold:
                minTraces[minCount++] = trace;
                break;
            case Average:
                avgTraces[avgCount++] = trace;
                break;
        }
    }
    const int n = m_traceLength;
    const int factor = m_decimation;
    const float* p = power.GetPtr(0);
    if (factor == 1) {
        for (int a = 0; a < maxCount; ++a) {
            float* acc = maxTraces[a];
            for (int i = 0; i < n; ++i) acc[i] = p[i] > acc[i] ? p[i] : acc[i];
        }
        for (int a = 0; a < minCount; ++a) {
            float* acc = minTraces[a];
            for (int i = 0; i < n; ++i) acc[i] = acc[i] > p[i] ? p[i] : acc[i];
        }
        for (int a = 0; a < avgCount; ++a) TargetLib::Add_32f_I(p, avgTraces[a], n);
        return;
    }
    const bool wantMax = maxCount > 0, wantMin = minCount > 0, wantMean = avgCount > 0;
    int i = 0;
    if (factor < ShortGroup) {
        // Short groups: four groups side by side, each lane reducing its own
        // group in order (the same comparisons and sums as one at a time).
        using Lanes2d = double __attribute__((vector_size(2 * sizeof(double))));
        const Lanes2d divisor = {static_cast<double>(factor), static_cast<double>(factor)};
        for (; i + 4 <= n; i += 4) {
            const float* g = p + static_cast<long long>(i) * factor;
            Lanes4f x = {g[0], g[factor], g[2 * factor], g[3 * factor]};
            Lanes4f hi = x, lo = x;
            Lanes2d sumLo = {x[0], x[1]}, sumHi = {x[2], x[3]};
            for (int t = 1; t < factor; ++t) {
                x = Lanes4f{g[t], g[factor + t], g[2 * factor + t], g[3 * factor + t]};
                hi = x > hi ? x : hi;
                lo = x < lo ? x : lo;
                sumLo += Lanes2d{x[0], x[1]};
                sumHi += Lanes2d{x[2], x[3]};
            }
            for (int a = 0; a < maxCount; ++a) {
                Lanes4f acc;
                std::memcpy(&acc, maxTraces[a] + i, sizeof acc);
                acc = hi > acc ? hi : acc;
                std::memcpy(maxTraces[a] + i, &acc, sizeof acc);
            }
            for (int a = 0; a < minCount; ++a) {
                Lanes4f acc;
                std::memcpy(&acc, minTraces[a] + i, sizeof acc);
                acc = acc > lo ? lo : acc;
                std::memcpy(minTraces[a] + i, &acc, sizeof acc);
            }
            if (wantMean) {
                const Lanes2d meanLo = sumLo / divisor, meanHi = sumHi / divisor;
                const Lanes4f mean = {static_cast<float>(meanLo[0]), static_cast<float>(meanLo[1]),
                                      static_cast<float>(meanHi[0]), static_cast<float>(meanHi[1])};
                for (int a = 0; a < avgCount; ++a) {
                    Lanes4f acc;
                    std::memcpy(&acc, avgTraces[a] + i, sizeof acc);
                    acc += mean;
                    std::memcpy(avgTraces[a] + i, &acc, sizeof acc);
                }
            }
        }
    }
    for (; i < n; ++i) {
        const GroupValues v = ReduceGroup(p + static_cast<long long>(i) * factor, factor, wantMax, wantMin, wantMean);
        for (int a = 0; a < maxCount; ++a) {
            float& acc = maxTraces[a][i];
            acc = v.largest > acc ? v.largest : acc;
        }
        for (int a = 0; a < minCount; ++a) {
            float& acc = minTraces[a][i];
            acc = acc > v.smallest ? v.smallest : acc;
        }
        for (int a = 0; a < avgCount; ++a) avgTraces[a][i] += v.mean;
    }
}

bool LumoProcessing::ConvertPowerToUnit(VecReal32& out, const VecReal32& in) const {
    switch (m_yUnit) {
        case dBm:
            UnitConversion::Watt2dBm(out, in);
            return true;
        case Watt:
            if (&out != &in) VecUtils::Copy(out, in, 0, -1);
            return true;
        case Volt:
            UnitConversion::Watt2Volt(out, in);
            return true;
        case Amp:
            UnitConversion::Watt2Volt(out, in);
            UnitConversion::Volts2Amps(out, out);
            return true;
    }
    return false;
}

void LumoProcessing::ProcessSpectrumBitmap(const VecReal32& power, MatReal32& bitmap, double yTop, double yBottom) {
    // The values in yUnit, in the work vector (power itself stays as it is);
    // an unknown unit is refused by SetParameters and never counted.
    if (!ConvertPowerToUnit(m_unitWork, power)) return;
    const int height = bitmap.GetRows();
    const int width = bitmap.GetCols();
    // Row k stands for yTop - k s and covers half a step on either side:
    // r = (v - (s/2 + yTop)) (-1/s), row trunc(r).
    const float s = static_cast<float>((yTop - yBottom) / (height - 1));
    const float offset = s / 2.0f + static_cast<float>(yTop);
    const float scale = -1.0f / s;
    const float* r = m_unitWork.GetPtr(0);
    const float minusOffset = -offset;
    // A row index is formed only for r in [0, height): non-finite r (a zero
    // or infinite step) and values outside the rows are not counted.
    //
    // The rows are formed in one sweep of their own (whole vectors of
    // values), each -1 outside the bitmap; the counting then only reads them.
    const float rows = static_cast<float>(height);
    const int count = m_hitsPerColumn * width;
    m_rowWork.resize(static_cast<std::size_t>(count));
    int* rowOf = m_rowWork.data();
    using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
    using IntLanes = int __attribute__((vector_size(4 * sizeof(int))));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Lanes v;
        std::memcpy(&v, r + i, sizeof v);
        const Lanes row = (v + minusOffset) * scale;
        const IntLanes inside = (row >= 0.0f) & (row < rows);
        // Lanes outside (whatever their conversion gave) become -1.
        const IntLanes whole = __builtin_convertvector(row, IntLanes);
        const IntLanes marked = (whole & inside) | ~inside;
        std::memcpy(rowOf + i, &marked, sizeof marked);
    }
    for (; i < count; ++i) {
        const float row = (r[i] + minusOffset) * scale;
        rowOf[i] = row >= 0.0f && row < rows ? static_cast<int>(row) : -1;
    }
    float* cells = bitmap.GetPtr(0);
    const int perColumn = m_hitsPerColumn;
    // Eight columns side by side: a column's points mostly fall in the same
    // few cells, so counting one column at a time waits on each cell's
    // previous increment; eight columns' increments are independent (each
    // cell still counts its hits in order).
    constexpr int Side = 8;
    int c = 0;
    for (; c + Side <= width; c += Side) {
        const int* group = rowOf + static_cast<long long>(c) * perColumn;
        float* column = cells + c;
        for (int j = 0; j < perColumn; ++j) {
#pragma GCC unroll 8
            for (int k = 0; k < Side; ++k) {
                const int row = group[k * perColumn + j];
                if (row >= 0) column[static_cast<long long>(row) * width + k] += 1.0f;
            }
        }
    }
    for (; c < width; ++c) {
        const int* group = rowOf + static_cast<long long>(c) * perColumn;
        for (int j = 0; j < perColumn; ++j)
            if (group[j] >= 0) cells[static_cast<long long>(group[j]) * width + c] += 1.0f;
    }
}

void LumoProcessing::DecaySpectrumBitmap(MatReal32& bitmap, float factor) {
    // The scaling and the clearing in one sweep, in whole vectors of cells
    // (a cell near the threshold would make a branch per cell guess badly).
    float* cell = bitmap.GetPtr(0);
    const int n = bitmap.GetSize();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Lanes4f v;
        std::memcpy(&v, cell + i, sizeof v);
        v *= factor;
        v = v < ClearThreshold ? Lanes4f{} : v;
        std::memcpy(cell + i, &v, sizeof v);
    }
    for (; i < n; ++i) {
        const float v = cell[i] * factor;
        cell[i] = v < ClearThreshold ? 0.0f : v;
    }
}

void LumoProcessing::RestartTraces(bool holdTraces) {
    for (int t = 0; t < NumSpectrumTraces; ++t) {
        VecReal32& trace = m_traces[static_cast<std::size_t>(t)];
        switch (m_traceTypes[static_cast<std::size_t>(t)]) {
            case Average:
                trace.Set(0.0f, 0);
                break;
            case MaxHold:
                if (!holdTraces) break;
                [[fallthrough]];
            case Max:
                trace.Set(MaxTraceStart, 0);
                break;
            case MinHold:
                if (!holdTraces) break;
                [[fallthrough]];
            case Min:
                trace.Set(MinTraceStart, 0);
                break;
        }
    }
}

void LumoProcessing::ResetSpectrumTraces() { RestartTraces(true); }

// The hold traces run until the next reset.
void LumoProcessing::ResetSpectrumTracesPerFrame() { RestartTraces(false); }

void LumoProcessing::UpdateFFtInterval() {
    if (m_prevTimeStamp > 0.0) m_frameLargestGap = std::max(m_frameLargestGap, m_curTimeStamp - m_prevTimeStamp);
    m_prevTimeStamp = m_curTimeStamp;
}

bool LumoProcessing::IsFrameAvailable() const { return m_fftCount > 0 && m_fftCount % m_fftPerFrame == 0; }

// ---- read-out -------------------------------------------------------------------------------------------------

bool LumoProcessing::GetSpectrumBitmap(MatReal32& bitmap) {
    if (!IsValidSpectrumOutput()) return false;
    bitmap = m_hitBitmap;
    if (m_hitsPerColumn >= 2) bitmap.Div(static_cast<float>(m_hitsPerColumn));
    return true;
}

bool LumoProcessing::GetSpectrumBitmap(VecReal32& bitmap) {
    if (!IsValidSpectrumOutput()) return false;
    const std::uint64_t start = TimerCycles();
    const int n = m_hitBitmap.GetSize();
    bitmap.Resize(n);
    TargetLib::Copy_32f(m_hitBitmap.GetPtr(0), bitmap.GetPtr(0), n);
    if (m_hitsPerColumn >= 2) TargetLib::DivC_32f_I(static_cast<float>(m_hitsPerColumn), bitmap.GetPtr(0), n);
    m_procTime[ProcGetSpectrumBitmap].Add(MicrosecondsSince(start));
    return true;
}

bool LumoProcessing::GetSpectrumTrace(int traceIndex, VecReal32& traceDest) {
    if (traceIndex < 0 || traceIndex >= NumSpectrumTraces) LUMO_INVALID("invalid trace index");
    if (!IsValidSpectrumOutput()) return false;
    const std::uint64_t start = TimerCycles();
    traceDest = m_traces[static_cast<std::size_t>(traceIndex)];
    if (m_traceTypes[static_cast<std::size_t>(traceIndex)] == Average)
        TargetLib::DivC_32f_I(static_cast<float>(m_fftPerFrame), traceDest.GetPtr(0), traceDest.GetSize());
    m_procTime[ProcGetSpectrumTrace].Add(MicrosecondsSince(start));
    return true;
}

// ---- frame buffer ----------------------------------------------------------------------------------------------

void LumoProcessing::UpdateFrameBuffer() {
    if (!m_frameBufferFree.load(std::memory_order_acquire)) return;
    LumoFrameBuffer& fb = m_frameBuffer;
    fb.EnableSpectrogram = m_enableSpectrogram;
    fb.FFtPerFrame = m_fftPerFrame;
    fb.FFtCount = m_fftCount;
    fb.FrameCount = m_frameCount;
    fb.TimeStamp = m_frameTimeStamp;
    fb.AcqDataStatus = m_frameStatus;
    fb.FrameContainsTrigger = m_frameTriggered;
    fb.EnableSpectrum = m_enableSpectrum;

    fb.MinSignalDuration = m_frameLargestGap / m_timeStampTicksPerSecond + m_fftTimeSpan;
    fb.MinSignalDurationOutOfRange = fb.MinSignalDuration > m_fftTimeSpan + m_fftInterval + 1.0 / m_setupFsamp;

    if (m_enableSpectrum) {
        fb.SpectrumBitmapWidth = m_setupBitmapWidth;
        fb.SpectrumBitmapHeight = m_setupBitmapHeight;
        fb.SpectrumBitmapSize = m_setupBitmapWidth * m_setupBitmapHeight;
        fb.SpectrumTraceLength = m_traceLength;
        fb.NumSpectrumTraces = NumSpectrumTraces;
        GetSpectrumBitmap(fb.SpectrumBitmap);
        for (int t = 0; t < NumSpectrumTraces; ++t) GetSpectrumTrace(t, fb.SpectrumTraces[t]);
    }

    if (m_enableSpectrogram) {
        fb.SogramBitmapWidth = m_setupSogramBitmapWidth;
        fb.SogramBitmapHeight = m_setupSogramBitmapLines;
        fb.SogramBitmapSize = m_setupSogramBitmapWidth * m_setupSogramBitmapLines;
        fb.SogramNumFFtInLatestBitmapLine = GetSogramNumFFtInLatestBitmapLine();
        fb.AllocateSogramBitmap(fb.SogramBitmapSize);
        GetSogramBitmap(fb.SogramBitmap, fb.SogramBitmapNumValidLines, fb.SogramBitmapTimestamps,
                        fb.SogramBitmapContainTrigger);
    }

    fb.LatestTimeStamp = m_curTimeStamp;
    fb.HiResLineWriteIndex = m_hiResWritePos;
    fb.HasPartialHiResLine = IsPartialHiResLine();

    // Publishes every write above to the reader.
    m_frameBufferFree.store(false, std::memory_order_release);
}

void LumoProcessing::FinishFrameBuffer() {
    m_releasedLatestTimeStamp = m_frameBuffer.LatestTimeStamp;
    m_releasedHiResLineWriteIndex = m_frameBuffer.HiResLineWriteIndex;
    m_releasedHasPartialHiResLine = m_frameBuffer.HasPartialHiResLine;
    // The reader's reads happen before the engine's next fill.
    m_frameBufferFree.store(true, std::memory_order_release);
}

}  // namespace DSPL
