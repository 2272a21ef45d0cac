/*
 * Turns one recorded IQ block into a power spectrum of a chosen part of its band. SetParameters
 * does the arithmetic once, deriving the cascade's stages, the transform length and the input
 * length from span, RBW and window. Apply then follows that plan, shifting, decimating, windowing,
 * transforming and squaring through member buffers that serve as scratch space. A new source drops
 * the plan and puts the unit back to dB, so the order is SetSource, then SetParameters and
 * SetUnit, then Apply.
 */
#include "meascore/DigitalZoom.h"

#include <climits>
#include <cmath>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// Tolerance of the in-band test (Hz).
constexpr double BAND_TOLERANCE = 1e-6;

}  // namespace

DigitalZoom::DigitalZoom() = default;

DigitalZoom::DigitalZoom(double origCenterFreq, double origSpan, double origSampFreq)
    : sourceSpan(origSpan),
      sourceSampleRate(origSampFreq),
      sourceCenterFreq(origCenterFreq),
      windowType(Rectangle) {}

DigitalZoom::DigitalZoom(const DigitalZoom& other)
    : sourceSpan(other.sourceSpan),
      sourceSampleRate(other.sourceSampleRate),
      sourceCenterFreq(other.sourceCenterFreq),
      requestedCenterFreq(other.requestedCenterFreq),
      requestedSpan(other.requestedSpan),
      requestedRBW(other.requestedRBW),
      windowType(other.windowType),
      windowParameter(other.windowParameter),
      powerUnit(other.powerUnit),
      requiredInputLength(other.requiredInputLength),
      transform(other.transform ? std::make_unique<ChirpZ>(*other.transform) : nullptr),
      window(other.window ? other.window->Clone() : nullptr),
      inBand(other.inBand),
      stageCount(other.stageCount),
      outputSampleRate(other.outputSampleRate),
      spectrumPoints(other.spectrumPoints),
      transformLength(other.transformLength),
      cascade(other.cascade),
      finalHalfBand(other.finalHalfBand) {}

// Window and transform are copied into a temporary first, so an exception there leaves this object
// as it was. The working blocks are left out because Apply fills them anew.
DigitalZoom& DigitalZoom::operator=(const DigitalZoom& other) {
    if (this != &other) {
        DigitalZoom copy(other);
        sourceSpan = copy.sourceSpan;
        sourceSampleRate = copy.sourceSampleRate;
        sourceCenterFreq = copy.sourceCenterFreq;
        requestedCenterFreq = copy.requestedCenterFreq;
        requestedSpan = copy.requestedSpan;
        requestedRBW = copy.requestedRBW;
        windowType = copy.windowType;
        windowParameter = copy.windowParameter;
        powerUnit = copy.powerUnit;
        requiredInputLength = copy.requiredInputLength;
        transform = std::move(copy.transform);
        window = std::move(copy.window);
        inBand = copy.inBand;
        stageCount = copy.stageCount;
        outputSampleRate = copy.outputSampleRate;
        spectrumPoints = copy.spectrumPoints;
        transformLength = copy.transformLength;
        finalHalfBand = copy.finalHalfBand;
    }
    return *this;
}

DigitalZoom::~DigitalZoom() = default;

// Dropping inBand, transform and window makes Apply refuse; the stage count and rate keep old
// values until the next plan overwrites them.
void DigitalZoom::ClearPlan() {
    inBand = false;
    finalHalfBand = false;
    requiredInputLength = 0;
    requestedCenterFreq = 0.0;
    requestedSpan = 0.0;
    requestedRBW = 0.0;
    transform.reset();
    window.reset();
}

void DigitalZoom::SetSource(double origCenterFreq, double origSpan, double origSampFreq) {
    if (origCenterFreq == sourceCenterFreq && origSpan == sourceSpan && origSampFreq == sourceSampleRate) return;
    sourceCenterFreq = origCenterFreq;
    sourceSpan = origSpan;
    sourceSampleRate = origSampFreq;
    ClearPlan();
    powerUnit = PowerUnitIndB;
}

int DigitalZoom::SetParameters(double reqCenterFreq, double reqSpan, double reqRBW, WindowType wType,
                               double windowParam) {
    // With the source unset the lower limit is -0.5 and the upper one -1.5, so a positive span
    // never fits. An out-of-band request makes Apply refuse, yet transform and window stay for a
    // later one that fits.
    inBand = reqCenterFreq - reqSpan / 2 + BAND_TOLERANCE >= sourceCenterFreq - sourceSpan / 2 &&
             sourceCenterFreq + sourceSpan / 2 + BAND_TOLERANCE >= reqCenterFreq + reqSpan / 2;
    if (!inBand) return -1;
    // Only a new centre: the plan stays (only once there is one).
    if (transform && window && reqSpan == requestedSpan && reqRBW == requestedRBW && wType == windowType &&
        windowParam == windowParameter) {
        // The transform covers -span/2 to +span/2 around 0 Hz, so a new centre alters only the
        // shift that Apply works out.
        requestedCenterFreq = reqCenterFreq;
        return requiredInputLength;
    }

    const double fs = sourceSampleRate;
    if (!MathUtils::IsPositiveFinite(fs) || !MathUtils::IsPositiveFinite(reqSpan) ||
        !MathUtils::IsPositiveFinite(reqRBW))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Types 9 to 14, None and values outside the enumeration make no window.
    std::unique_ptr<Window> newWindow(WindowFactory::MakeWindow(wType));
    if (!newWindow) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);

    // The halvings stop while the rate is still at least twice the span: 100 MHz and a span of 1
    // MHz give log2(50) = 5.6, so 5 stages and 3.125 MHz. A ratio below 2 gives no stage.
    const double stages = std::trunc(std::log2(fs / reqSpan * 0.5));
    // Each stage at least doubles the input length: beyond 30 no block fits.
    if (stages > 30.0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int s = stages > 0.0 ? static_cast<int>(stages) : 0;
    double rate = fs / std::ldexp(1.0, s);
    bool last = false;
    // The final stage leaves at least 1.25 times the span: in the same example 1 / 3.125 = 0.32,
    // so it runs and the rate ends at 1.5625 MHz.
    if (reqSpan != sourceSpan && reqSpan / rate <= 0.4) {
        last = true;
        rate *= 0.5;
    }
    // N is rounded to the nearest integer, while M counts both band edges: 1 MHz at an RBW of 10
    // kHz gives 101 points, raised to 1001 below.
    const double n = std::trunc(rate / reqRBW * newWindow->GetEffectiveRBWScaling() + 0.5);
    const double m = std::trunc(reqSpan / reqRBW + 1.0);
    if (!(n < INT_MAX) || !(m < INT_MAX)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int points = m < kMinPoints ? kMinPoints : static_cast<int>(m);
    const int length = n < 2.0 ? 2 : static_cast<int>(n);
    // The input that gives exactly N samples after the cascade.
    long long required = length;
    // A stage turns x samples into x / 2 - 13 and the final one into x / 2 - 25; this inverts them
    // from the output back. N = 1000 with the final and two other stages needs 2050, 4126, then
    // 8278 samples.
    if (last) required = (25 + required) * 2;
    for (int k = 0; k < s && required <= INT_MAX; ++k) required = (required + 13) * 2;
    if (required > INT_MAX) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    auto newTransform = std::make_unique<ChirpZ>();
    if (!newTransform->SetParameters(length, static_cast<float>(rate), points, static_cast<float>(-reqSpan / 2),
                                     static_cast<float>(reqSpan / (points - 1)), false))
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    newWindow->SetParameters(length, static_cast<float>(windowParam));

    // From here on nothing throws, so transform, window and numbers change together.
    transform = std::move(newTransform);
    window = std::move(newWindow);
    stageCount = s;
    finalHalfBand = last;
    outputSampleRate = rate;
    transformLength = length;
    spectrumPoints = points;
    requiredInputLength = static_cast<int>(required);
    windowType = wType;
    windowParameter = windowParam;
    requestedCenterFreq = reqCenterFreq;
    requestedSpan = reqSpan;
    requestedRBW = reqRBW;
    return requiredInputLength;
}

void DigitalZoom::Decimate(VecCplx32& out) { cascade.Run(out, stageCount, finalHalfBand, nullptr); }

void DigitalZoom::Apply(VecReal32& spec, double& spacing, const VecCplx32& iqData) {
    if (!inBand || !transform || !window || iqData.GetSize() < requiredInputLength)
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // The band's centre to 0 Hz, the oscillator starting at phase 0; only
    // the samples the cascade needs for N outputs take part.
    double f = (sourceCenterFreq - requestedCenterFreq) / sourceSampleRate;
    // One whole cycle per sample more is the same oscillator, so -0.1 may become 0.9.
    if (f < 0.0) f += 1.0;
    // The shift works in place and iqData is const, hence the copy into the cascade's own block.
    VecCplx32& block = cascade.Block(requiredInputLength);
    TargetLib::Copy_32fc(iqData.DataPtr(), block.DataPtr(), requiredInputLength);
    DSPUtils::FreqShift(block, f, 0.0);
    Decimate(decimated);
    window->Apply(windowed, decimated);
    transform->Apply(bins, windowed);
    DSPUtils::MagSqr(powers, bins);
    if (powerUnit != PowerUnitIndB) {
        spec = powers;
    } else {
        UnitConversion::PowerRatio2dB(spec, powers);
    }
    spacing = requestedSpan / static_cast<float>(spec.GetSize() - 1);
}

}  // namespace DSPL
