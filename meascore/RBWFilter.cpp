/*
 * Designs low-pass filter taps from window functions and plans power-of-two decimation. An integer
 * design runs from DesignWindow through floatCoefs and normalisedCoefs to QuantCoef, and the two
 * integer paths differ in whether the taps are scaled to a power-of-two sum or to unit sum. Those
 * paths also record tapCountLast and gainLast, which GetProperties reports; the float Apply leaves
 * both alone. The two window objects are owned, reused and given new parameters for each design.
 */
#include "meascore/RBWFilter.h"

#include <algorithm>
#include <cmath>

#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// Above this r (widened to double) the full-rate designs take the Gaussian.
constexpr double GAUSS_LIMIT = 0.19999099999968167;
// The decimation factor doubles at most this often: beyond, sourceRate / D
// would no longer be representable as the decimated rate of a real path.
constexpr int MAX_DOUBLINGS = 62;

void CheckRateAndBandwidth(double sourceRate, double bandwidth) {
    // A bandwidth at or below 0 (or NaN) or an infinite rate would keep the
    // doubling going for ever.
    if (!(sourceRate > 0.0) || !std::isfinite(sourceRate) || !(bandwidth > 0.0))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

// The smallest power of two D with t / D < b (strict) or t / D <= b, D
// converted to single precision for each division.
std::int64_t DoubleWhile(double t, double b, bool strict) {
    std::int64_t d = 1;
    for (int doublings = 0;; ++doublings) {
        const double q = t / static_cast<float>(d);
        // The two modes differ only when the quotient meets b exactly. With t = 4 and b = 1, the
        // plain mode stops at 4 and the strict one goes on to 8.
        if (strict ? !(q >= b) : !(q > b)) return d;
        // Tested before doubling, so d ends at 2^62 at most; one more doubling would overflow the
        // signed 64-bit value.
        if (doublings == MAX_DOUBLINGS) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
        d *= 2;
    }
}

std::int64_t PlanFactor(double sourceRate, double bandwidth, double maxRate) {
    CheckRateAndBandwidth(sourceRate, bandwidth);
    const double t = sourceRate * 0.05;
    // With both rates 100, a bandwidth of 10 exceeds 5 and needs no decimation. A bandwidth of 1
    // tries 5, 2.5, 1.25 and 0.625, which gives a factor of 8.
    if (sourceRate == maxRate) return bandwidth > maxRate * 0.05 ? 1 : DoubleWhile(t, bandwidth, true);
    return DoubleWhile(t, bandwidth, false);
}

Window* CloneOf(const Window* w) { return w != nullptr ? w->Clone() : nullptr; }

}  // namespace

RBWFilter::RBWFilter(float maxSpanIn, float maxFreq)
    : maxSpan(maxSpanIn),
      maxFrequency(maxFreq),
      gaussWindow(WindowFactory::MakeWindow(Gauss)),
      kaiserWindow(WindowFactory::MakeWindow(Kaiser)) {}

// Each object needs windows of its own: DesignWindow changes their parameters and the destructor
// releases them, so shared pointers would mix up designs and be released twice.
RBWFilter::RBWFilter(const RBWFilter& other)
    : maxSpan(other.maxSpan),
      maxFrequency(other.maxFrequency),
      tapCountLast(other.tapCountLast),
      normalisedCoefs(other.normalisedCoefs),
      floatCoefs(other.floatCoefs),
      windowSamples(other.windowSamples),
      gaussWindow(CloneOf(other.gaussWindow)),
      kaiserWindow(CloneOf(other.kaiserWindow)),
      gainLast(other.gainLast) {}

RBWFilter& RBWFilter::operator=(const RBWFilter& other) {
    if (this == &other) return *this;
    // Both clones are made before the old windows are released, so an exception from Clone leaves
    // this object with the windows it had.
    Window* gauss = CloneOf(other.gaussWindow);
    Window* kaiser = CloneOf(other.kaiserWindow);
    WindowFactory::ReleaseWindow(gaussWindow);
    WindowFactory::ReleaseWindow(kaiserWindow);
    gaussWindow = gauss;
    kaiserWindow = kaiser;
    maxSpan = other.maxSpan;
    maxFrequency = other.maxFrequency;
    tapCountLast = other.tapCountLast;
    normalisedCoefs = other.normalisedCoefs;
    floatCoefs = other.floatCoefs;
    windowSamples = other.windowSamples;
    gainLast = other.gainLast;
    return *this;
}

RBWFilter::~RBWFilter() {
    WindowFactory::ReleaseWindow(gaussWindow);
    WindowFactory::ReleaseWindow(kaiserWindow);
}

// ---- bandwidth limits ------------------------------------------------------------
float RBWFilter::GetMaxRBW() const { return maxFrequency * 0.4f; }

float RBWFilter::GetMaxRBW(float sampleRate) const {
    // The full rate is recognised by exact equality, so a caller must pass the very value given to
    // the constructor to get the 0.4 limit.
    return sampleRate == maxFrequency ? maxFrequency * 0.4f : sampleRate * 0.1f;
}

double RBWFilter::GetMaxRBW(double sampleRate) { return sampleRate * 0.4; }

double RBWFilter::GetMaxRBW(double sampleRate, double maxRate) {
    return sampleRate == maxRate ? maxRate * 0.4 : sampleRate * 0.1;
}

// ---- decimation planning -----------------------------------------------------------
void RBWFilter::GetDecimationFactor(std::int64_t& factor, float& decimatedRate, float sourceRate,
                                    float bandwidth) const {
    factor = PlanFactor(sourceRate, bandwidth, maxFrequency);
    // A power of two in this range converts to float without rounding, so the cast does not
    // disturb the rate.
    decimatedRate = sourceRate / static_cast<float>(factor);
}

void RBWFilter::GetDecimationFactor(std::int64_t& factor, double& decimatedRate, double sourceRate,
                                    double bandwidth, double maxRate) {
    factor = PlanFactor(sourceRate, bandwidth, maxRate);
    decimatedRate = sourceRate / static_cast<float>(factor);
}

void RBWFilter::GetDecimationFactor(std::int64_t& factor, double& decimatedRate, double sourceRate,
                                    double bandwidth) {
    // Passing the source rate as the maximum selects the full-rate branch, and with it the strict
    // comparison.
    GetDecimationFactor(factor, decimatedRate, sourceRate, bandwidth, sourceRate);
}

void RBWFilter::GetMeasBW(float& measBW, float& possibleRBW, float requestedRBW, double maxFreq,
                          float usableRatio) {
    std::int64_t factor = 1;
    double rate = 0.0;
    GetDecimationFactor(factor, rate, maxFreq, requestedRBW, maxFreq);
    // With maxFreq 100 and a request of 1, the factor is 8 and the rate 12.5, so measBW is 10 and
    // the request stands. A request of 50 needs no decimation and is cut to 40.
    if (factor != 1) {
        measBW = static_cast<float>(rate) * 0.8f;
        possibleRBW = requestedRBW;
    } else {
        possibleRBW = maxFreq * 0.4 >= requestedRBW ? requestedRBW : static_cast<float>(maxFreq * 0.4);
        measBW = static_cast<float>(maxFreq) * usableRatio;
    }
}

// ---- window choice -----------------------------------------------------------------
float RBWFilter::GetGaussParaZSO(float r) {
    const float x = r * 0.5f;
    // Linear up to x = 0.3, where the cubic term starts from zero, so the two pieces join without
    // a step. For r = 0.4 the result is 15.12; for r = 0.8, x is 0.4 and the result about 30.49.
    if (static_cast<double>(x) <= 0.3) return x * 75.6f;
    const float e = x - 0.3f;
    return (e * e * e * 625.0f + 75.6f) * x;
}

// A quadratic in r; r = 0.1 gives about 12.69.
float RBWFilter::GetKaiserParaZSO(float r) { return (r * 1352.612f) * r + r * 2.193484f - 1.058893f; }

const Window& RBWFilter::DesignWindow(float sampleRate, float bandwidth, int length) {
    const float r = bandwidth / (sampleRate * 0.5f);
    if (sampleRate == maxFrequency && static_cast<double>(r) > GAUSS_LIMIT) {
        gaussWindow->SetParameters(length, GetGaussParaZSO(r));
        return *gaussWindow;
    }
    kaiserWindow->SetParameters(length, GetKaiserParaZSO(r));
    return *kaiserWindow;
}

// ---- coefficient design ------------------------------------------------------------
void RBWFilter::Apply(VecReal32& out, float sampleRate, float bandwidth, int tapCount) {
    // Fewer taps than the design would put its first value before the first tap.
    if (tapCount < kDesignLength) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    DesignWindow(sampleRate, bandwidth, kDesignLength).GetCoefficients(windowSamples);
    if (tapCount == kDesignLength) {
        out = windowSamples;
        return;
    }
    out.Resize(tapCount);
    out.SetZero();
    // With 64 taps the window fills indices 12 to 51. An odd surplus leaves the extra zero at the
    // end. The tap count check above keeps the offset from going negative.
    TargetLib::Copy_32f(windowSamples.DataPtr(), out.DataPtr((tapCount - kDesignLength) / 2), kDesignLength);
}

void RBWFilter::Apply(VecUInt32& out, float sampleRate, float bandwidth, int tapCount, int bits) {
    CheckBits(bits);
    Apply(floatCoefs, sampleRate, bandwidth, tapCount);
    // Set only after the design has succeeded, so a refused tap count leaves the reported delay of
    // the previous design.
    tapCountLast = tapCount;
    GetFPGAGain();
    QuantCoef(out, normalisedCoefs, bits);
}

void RBWFilter::GetQuantizedCoefZSO(VecUInt32& out, float sampleRate, float bandwidth, int tapCount, int bits) {
    CheckBits(bits);
    // Both checks precede the first member write, so a refused call keeps the last design's
    // properties.
    if (tapCount < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    tapCountLast = tapCount;
    GetFloatCoefZSO(sampleRate, bandwidth, tapCount);
    NormalizeCoefficientsZSO();
    QuantCoef(out, normalisedCoefs, bits);
}

void RBWFilter::GetFloatCoefZSO(float sampleRate, float bandwidth, int tapCount) {
    DesignWindow(sampleRate, bandwidth, tapCount).GetCoefficients(floatCoefs);
}

void RBWFilter::GetFPGAGain() {
    const int n = floatCoefs.GetSize();
    normalisedCoefs = floatCoefs;
    float peak = 0.0f;
    TargetLib::Max_32f(normalisedCoefs.DataPtr(), n, &peak);
    // Brings the largest tap to 1, the full scale of QuantCoef.
    TargetLib::DivC_32f_I(peak, normalisedCoefs.DataPtr(), n);
    float sum = 0.0f;
    TargetLib::Sum_32f(normalisedCoefs.DataPtr(), n, &sum);
    const float p = static_cast<float>(MathUtils::GetPowerOfTwoInteger_GTorEQ(static_cast<int>(std::ceil(sum))));
    if (sum == p) {
        gainLast = p;
        return;
    }
    // The taps are scaled down to the lower power of two, never up, so that the peak stays within
    // 1. If the sum is 11.3 and p is 16, the gain becomes 8 and the taps shrink by about 0.708.
    gainLast = p * 0.5f;
    TargetLib::MulC_32f_I(gainLast / sum, normalisedCoefs.DataPtr(), n);
}

void RBWFilter::NormalizeCoefficientsZSO() {
    const int n = floatCoefs.GetSize();
    normalisedCoefs = floatCoefs;
    float sum = 0.0f;
    TargetLib::Sum_32f(normalisedCoefs.DataPtr(), n, &sum);
    TargetLib::DivC_32f_I(sum, normalisedCoefs.DataPtr(), n);
    // Summed again because rounding in the division can leave the total slightly off 1; the gain
    // reports the sum actually reached.
    TargetLib::Sum_32f(normalisedCoefs.DataPtr(), n, &gainLast);
}

void RBWFilter::CheckBits(int bits) {
    // Beyond 32 bits the scaled taps leave the 32-bit range of the result.
    if (bits < 1 || bits > 32) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

void RBWFilter::QuantCoef(VecUInt32& out, const VecReal32& in, int bits) {
    CheckBits(bits);
    const double scale = std::ldexp(1.0, bits - 1) - 1.0;
    // Computed in 64 bits because 2^32, needed for 32-bit words, does not fit a 32-bit integer.
    const std::int64_t wrap = std::int64_t{1} << bits;
    const int n = in.GetSize();
    out.Resize(n);
    for (int i = 0; i < n; ++i) {
        const double c = in[i];
        // Taps beyond +-1 (not made by the designs) saturate, and a NaN tap
        // becomes 0, instead of leaving the 32-bit range of the conversion.
        const double raw = c * scale + (c > 0.0 ? 0.5 : -0.5);
        const double v = std::isnan(raw) ? 0.0 : std::clamp(raw, -2147483648.0, 2147483647.0);
        // The cast cuts towards zero, so the added half rounds to nearest, with ties away from
        // zero. A tap of 0 takes the -0.5 branch and still ends at 0.
        std::int64_t q = static_cast<std::int32_t>(v);
        // With 8 bits the scale is 127: a tap of 0.5 gives 64, and -0.5 gives -64, stored as 192.
        if (q < 0) q += wrap;
        out[i] = static_cast<unsigned int>(q);
    }
}

void RBWFilter::GetDefaultCoef(VecUInt32& out, int tapCount, int bits) {
    CheckBits(bits);
    VecReal32 impulse;
    GetDefaultCoef(impulse, tapCount);
    // The unit tap becomes 127 for 8 bits, as 128 would read as a negative number in two's
    // complement.
    QuantCoef(out, impulse, bits);
}

void RBWFilter::GetDefaultCoef(VecReal32& out, int tapCount) {
    if (tapCount < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    out.Resize(tapCount);
    out.SetZero();
    out[0] = 1.0f;
}

void RBWFilter::GetProperties(float& gain, float& delay) const {
    gain = gainLast;
    // The delay is the midpoint of the tap indices: 64 taps give 31.5, also the centre of a window
    // lying on 12 to 51. The initial count of 1 gives 0.
    delay = static_cast<float>(tapCountLast - 1) * 0.5f;
}

void RBWFilter::GetDefaultProperties(float& gain, float& delay) {
    gain = 1.0f;
    delay = 0.0f;
}

}  // namespace DSPL
