/*
 * Holds the taps of a shaped filter, offers the design steps that derived classes share, and runs
 * each Apply overload through one FIRFilter. Design writes the tap vectors, the tap count and the
 * delay; Apply reads only the tap vectors, so it follows a redesign at once.
 */
#include "sigcore/dsp/FIRBaseFilter.h"

#include <climits>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

FIRBaseFilter::FIRBaseFilter() = default;

FIRBaseFilter::FIRBaseFilter(const FIRBaseFilter& other)
    : type(other.type),
      tapCount(other.tapCount),
      taps(other.taps),
      complexTaps(other.complexTaps),
      delay(other.delay),
      timeShift(other.timeShift) {}

// The engine keeps the taps it cached before; FIRFilter compares them with the taps of each fast
// call and sets them again when they differ.
FIRBaseFilter& FIRBaseFilter::operator=(const FIRBaseFilter& other) {
    if (this == &other) return *this;
    type = other.type;
    tapCount = other.tapCount;
    taps = other.taps;
    complexTaps = other.complexTaps;
    delay = other.delay;
    timeShift = other.timeShift;
    return *this;
}

FIRBaseFilter::~FIRBaseFilter() = default;

void FIRBaseFilter::Apply(VecCplx32& out, const VecReal32& in, bool centre) {
    if (complexTaps.GetSize() > 0) {
        engine.Apply(out, complexTaps, in, centre);
    } else {
        // Real taps on real data, the result as complex samples.
        engine.Apply(realResult, taps, in, centre);
        out.Import(realResult);
    }
}

void FIRBaseFilter::Apply(VecCplx32& out, const VecCplx32& in, bool centre) {
    // The virtual answer decides here, while the real-input form above goes by whether complexTaps
    // holds anything.
    if (IsComplexFilter())
        engine.Apply(out, complexTaps, in, centre);
    else
        engine.Apply(out, taps, in, centre);
}

void FIRBaseFilter::Apply(VecReal32& out, const VecReal32& in, bool centre) {
    if (taps.GetSize() == 0 && complexTaps.GetSize() > 0) {
        // Extracted on every call, so tapsRe cannot lag behind a new design.
        complexTaps.GetReal(tapsRe);
        engine.Apply(out, tapsRe, in, centre);
    } else {
        engine.Apply(out, taps, in, centre);
    }
}

void FIRBaseFilter::GetTaps(VecReal32& out) const {
    const int n = taps.GetSize();
    out.Resize(n);
    TargetLib::Copy_32f(taps.DataPtr(), out.DataPtr(), n);
}

void FIRBaseFilter::GetTaps(VecCplx32& out) const {
    const int n = complexTaps.GetSize();
    out.Resize(n);
    TargetLib::Copy_32fc(complexTaps.DataPtr(), out.DataPtr(), n);
}

void FIRBaseFilter::SetDesignedLength(int n) {
    tapCount = n;
    // The midpoint of the taps: 5 taps give 2, 4 taps give 1.5.
    delay = static_cast<float>(n - 1) * 0.5f;
}

void FIRBaseFilter::TimeAxis(VecReal32& t, int n, float ts) {
    t.Resize(n > 0 ? n : 0);
    // With n = 5 and ts = 0.5 the start is 4 * 0.5 * -0.5 = -1, and the axis runs -1, -0.5, 0,
    // 0.5, 1.
    TargetLib::VectorSlope_32f(t.DataPtr(), n, static_cast<float>(n - 1) * ts * -0.5f, ts);
}

void FIRBaseFilter::ScaleTaps(float factor) { TargetLib::MulC_32f_I(factor, taps.DataPtr(), taps.GetSize()); }

void FIRBaseFilter::DesignHamming(HammingDesign kind, float cutoff, float highCutoff, int n) {
    switch (kind) {
        case HammingLowPass: DSPUtils::LowPass(taps, cutoff, n); break;
        case HammingHighPass: DSPUtils::HighPass(taps, cutoff, n); break;
        case HammingBandPass: DSPUtils::BandPass(taps, cutoff, highCutoff, n); break;
    }
    // Recorded even when the design refused its arguments and left zero taps.
    SetDesignedLength(n);
}

int FIRBaseFilter::OddTapCount(float q) {
    // Conversions of values outside the int range are undefined: saturate.
    int n;
    // Written as a negated comparison because every ordered comparison with NaN is false, which
    // sends NaN into this branch.
    if (!(q > -2147483648.0f))
        n = INT_MIN;  // also NaN
    else if (q >= 2147483648.0f)
        n = INT_MAX;
    else
        n = static_cast<int>(q);
    // 6.9 truncates to 6 and becomes 7, while 7 stays 7. INT_MAX is already odd, so this cannot
    // overflow.
    return n | 1;
}

float FIRBaseFilter::RecommendationShape(float shape) { return shape >= 0.001f ? shape : 0.001f; }

}  // namespace DSPL
