#include "sigcore/dsp/FIRBaseFilter.h"

#include <climits>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

FIRBaseFilter::FIRBaseFilter() = default;

FIRBaseFilter::FIRBaseFilter(const FIRBaseFilter& other)
    : type(other.type),
      tapCount(other.tapCount),
      taps(other.taps),
      complexTaps(other.complexTaps),
      delay(other.delay),
      timeShift(other.timeShift) {}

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
    if (complexTaps.GetSize() > 0)
        Convolve(out, complexTaps, in, centre);
    else
        Convolve(out, taps, in, centre);
}

void FIRBaseFilter::Apply(VecCplx32& out, const VecCplx32& in, bool centre) {
    if (IsComplexFilter())
        Convolve(out, complexTaps, in, centre);
    else
        Convolve(out, taps, in, centre);
}

void FIRBaseFilter::Apply(VecReal32& out, const VecReal32& in, bool centre) {
    if (taps.GetSize() == 0 && complexTaps.GetSize() > 0) {
        complexTaps.GetReal(tapsRe);
        Convolve(out, tapsRe, in, centre);
    } else {
        Convolve(out, taps, in, centre);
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
    delay = static_cast<float>(n - 1) * 0.5f;
}

void FIRBaseFilter::TimeAxis(VecReal32& t, int n, float ts) {
    t.Resize(n > 0 ? n : 0);
    TargetLib::VectorSlope_32f(t.DataPtr(), n, static_cast<float>(n - 1) * ts * -0.5f, ts);
}

void FIRBaseFilter::ScaleTaps(float factor) { TargetLib::MulC_32f_I(factor, taps.DataPtr(), taps.GetSize()); }

void FIRBaseFilter::DesignHamming(HammingDesign kind, float cutoff, float highCutoff, int n) {
    const int size = n > 0 ? n : 0;
    VecReal64 design(size);
    switch (kind) {
        case HammingLowPass: TargetLib::FIRGenLowpassWinHamming_64f(cutoff, design.DataPtr(), n); break;
        case HammingHighPass: TargetLib::FIRGenHighpassWinHamming_64f(cutoff, design.DataPtr(), n); break;
        case HammingBandPass:
            TargetLib::FIRGenBandpassWinHamming_64f(cutoff, highCutoff, design.DataPtr(), n);
            break;
    }
    taps.Resize(size);
    TargetLib::Convert_64f32f(design.DataPtr(), taps.DataPtr(), size);
    SetDesignedLength(n);
}

int FIRBaseFilter::OddTapCount(float q) {
    // Conversions of values outside the int range are undefined: saturate.
    int n;
    if (!(q > -2147483648.0f))
        n = INT_MIN;  // also NaN
    else if (q >= 2147483648.0f)
        n = INT_MAX;
    else
        n = static_cast<int>(q);
    return n | 1;
}

float FIRBaseFilter::RecommendationShape(float shape) { return shape >= 0.001f ? shape : 0.001f; }

// ---- block convolution --------------------------------------------------------------------------

namespace {

// An empty block, or no taps: out becomes n zeros and there is nothing to filter.
template <typename Vec>
bool ZeroBlock(Vec& out, int n, int l) {
    if (n > 0 && l > 0) return false;
    out.Resize(n);
    out.SetZero();
    return true;
}

}  // namespace

void FIRBaseFilter::FullConv(VecReal32& dst, const float* a, int la, const float* b, int lb) {
    dst.Resize(la + lb - 1);
    TargetLib::Conv_32f(a, la, b, lb, dst.DataPtr());
}

void FIRBaseFilter::Combine(VecCplx32& out, const VecReal32& re, const VecReal32* im, int n, int l, bool centre) {
    const int first = centre ? l / 2 : 0;
    out.Resize(n);
    TargetLib::RealToCplx_32f(re.DataPtr(first), im ? im->DataPtr(first) : nullptr, out.DataPtr(), n);
}

void FIRBaseFilter::Convolve(VecReal32& out, const VecReal32& h, const VecReal32& x, bool centre) {
    const int n = x.GetSize();
    const int l = h.GetSize();
    if (ZeroBlock(out, n, l)) return;
    if (&out == &x) {
        FullConv(first, h.DataPtr(), l, x.DataPtr(), n);
        out.Resize(n);
        TargetLib::Copy_32f(first.DataPtr(centre ? l / 2 : 0), out.DataPtr(), n);
        return;
    }
    FullConv(out, h.DataPtr(), l, x.DataPtr(), n);
    out.Truncate(centre ? l / 2 : 0, n);
}

void FIRBaseFilter::Convolve(VecCplx32& out, const VecReal32& h, const VecReal32& x, bool centre) {
    const int n = x.GetSize();
    const int l = h.GetSize();
    if (ZeroBlock(out, n, l)) return;
    FullConv(first, h.DataPtr(), l, x.DataPtr(), n);
    Combine(out, first, nullptr, n, l, centre);
}

void FIRBaseFilter::Convolve(VecCplx32& out, const VecReal32& h, const VecCplx32& x, bool centre) {
    const int n = x.GetSize();
    const int l = h.GetSize();
    if (ZeroBlock(out, n, l)) return;
    x.GetReal(signalRe);
    x.GetImag(signalIm);
    FullConv(first, h.DataPtr(), l, signalRe.DataPtr(), n);
    FullConv(second, h.DataPtr(), l, signalIm.DataPtr(), n);
    Combine(out, first, &second, n, l, centre);
}

void FIRBaseFilter::Convolve(VecCplx32& out, const VecCplx32& h, const VecReal32& x, bool centre) {
    const int n = x.GetSize();
    const int l = h.GetSize();
    if (ZeroBlock(out, n, l)) return;
    h.GetReal(tapsRe);
    h.GetImag(tapsIm);
    FullConv(first, tapsRe.DataPtr(), l, x.DataPtr(), n);
    FullConv(second, tapsIm.DataPtr(), l, x.DataPtr(), n);
    Combine(out, first, &second, n, l, centre);
}

void FIRBaseFilter::Convolve(VecCplx32& out, const VecCplx32& h, const VecCplx32& x, bool centre) {
    const int n = x.GetSize();
    const int l = h.GetSize();
    if (ZeroBlock(out, n, l)) return;
    h.GetReal(tapsRe);
    h.GetImag(tapsIm);
    x.GetReal(signalRe);
    x.GetImag(signalIm);
    // (a + jb)(c + jd) = (ac - bd) + j(ad + bc), each product a real convolution.
    FullConv(first, tapsRe.DataPtr(), l, signalRe.DataPtr(), n);
    FullConv(cross2, tapsIm.DataPtr(), l, signalIm.DataPtr(), n);
    TargetLib::Sub_32f_I(cross2.DataPtr(), first.DataPtr(), first.GetSize());
    FullConv(second, tapsRe.DataPtr(), l, signalIm.DataPtr(), n);
    FullConv(cross1, tapsIm.DataPtr(), l, signalRe.DataPtr(), n);
    TargetLib::Add_32f_I(cross1.DataPtr(), second.DataPtr(), second.GetSize());
    Combine(out, first, &second, n, l, centre);
}

}  // namespace DSPL
