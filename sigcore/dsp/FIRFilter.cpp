#include "sigcore/dsp/FIRFilter.h"

#include <cstring>

#include "sigcore/dsp/ConvolutionParts.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// Narrows the full convolution in out to the n kept samples: from the start,
// or L/2 samples in when centred.  No taps leave n zeros.
template <typename Vec>
void KeepWindow(Vec& out, int tapCount, int n, bool centre) {
    if (tapCount == 0 || n == 0) {
        out.Resize(n);
        out.SetZero();
        return;
    }
    out.Truncate(centre ? tapCount / 2 : 0, n);
}

// out = (a1 * b1, a2 * b2): the real and imaginary parts of the result
// convolved into re and im, then interleaved.
template <typename VC, typename VR>
void ConvPairs(VC& out, VR& re, VR& im, const VR& a1, const VR& b1, const VR& a2, const VR& b2) {
    DSPUtils::Conv(re, a1, b1);
    DSPUtils::Conv(im, a2, b2);
    out.Import(re, im);
}

// Real taps on complex data: the signal's parts into re and im, each part
// filtered on its own into resultRe and resultIm.
template <typename VC, typename VR>
void RealTapsOnParts(VC& out, const VR& taps, const VC& signal, VR& re, VR& im, VR& resultRe, VR& resultIm,
                     bool centre) {
    const int n = signal.GetSize();
    signal.GetReal(re);
    signal.GetImag(im);
    ConvPairs(out, resultRe, resultIm, taps, re, taps, im);
    KeepWindow(out, taps.GetSize(), n, centre);
}

template <typename Vec>
bool SameTaps(const Vec& a, const Vec& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.DataPtr(), b.DataPtr(), sizeof(*a.DataPtr()) * static_cast<std::size_t>(a.GetSize())) == 0;
}

constexpr bool IsComplex(const VecReal32*) { return false; }
constexpr bool IsComplex(const VecCplx32*) { return true; }

// Copies a signal into the staged block, real parts only for a real one.
void Stage(const VecReal32& signal, VecReal32& staged) {
    TargetLib::Copy_32f(signal.DataPtr(), staged.DataPtr(), signal.GetSize());
}
void Stage(const VecCplx32& signal, VecCplx32& staged) {
    TargetLib::Copy_32fc(signal.DataPtr(), staged.DataPtr(), signal.GetSize());
}
void Stage(const VecReal32& signal, VecCplx32& staged) {
    TargetLib::RealToCplx_32f(signal.DataPtr(), nullptr, staged.DataPtr(), signal.GetSize());
}

}  // namespace

// The fast form when it pays for these taps on this block: the signal
// staged with L/2 zeros after it when centred (they bring the centred
// window's last outputs out of the filter), filtered from a zero history, the
// window narrowed to the n kept samples.  The signal is staged before the
// output is written, so the output may be the signal or the taps.
template <typename VecT, typename VecS, typename VecO>
bool FIRFilter::ApplyFast(VecO& out, const VecT& taps, VecT& cachedTaps, const VecS& signal, VecO& staged,
                          VecO& history, bool centre) {
    const int t = taps.GetSize();
    const int n = signal.GetSize();
    const int length = n + (centre ? t / 2 : 0);
    constexpr bool complexTaps = IsComplex(static_cast<const VecT*>(nullptr));
    constexpr bool complexData = IsComplex(static_cast<const VecO*>(nullptr));
    if (n == 0 || t < OverlapSaveFilter::kMinTaps || !OverlapSaveFilter::Pays(t, complexTaps, complexData, length))
        return false;
    if (!fast.HasTaps() || fast.HasComplexTaps() != complexTaps || !SameTaps(taps, cachedTaps)) {
        cachedTaps = taps;
        fast.SetTaps(cachedTaps);
    }
    staged.Resize(length);
    staged.SetZero();
    Stage(signal, staged);
    history.Resize(t);
    history.SetZero();
    out.Resize(length);
    fast.Filter(staged.DataPtr(), out.DataPtr(), length, history.DataPtr());
    out.Truncate(centre ? t / 2 : 0, n);
    return true;
}

void FIRFilter::Apply(VecReal32& out, const VecReal32& taps, const VecReal32& signal, bool centre) {
    if (ApplyFast(out, taps, fastRealTaps, signal, stagedRe, historyRe, centre)) return;
    const int tapCount = taps.GetSize();
    const int n = signal.GetSize();
    DSPUtils::Conv(out, taps, signal);
    KeepWindow(out, tapCount, n, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecReal32& taps, const VecCplx32& signal, bool centre) {
    if (ApplyFast(out, taps, fastRealTaps, signal, stagedCplx, historyCplx, centre)) return;
    RealTapsOnParts(out, taps, signal, signalRe, signalIm, resultRe, resultIm, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecReal32& signal, bool centre) {
    if (ApplyFast(out, taps, fastCplxTaps, signal, stagedCplx, historyCplx, centre)) return;
    const int n = signal.GetSize();
    VecReal32 tapsRe, tapsIm;
    taps.GetReal(tapsRe);
    taps.GetImag(tapsIm);
    ConvPairs(out, resultRe, resultIm, tapsRe, signal, tapsIm, signal);
    KeepWindow(out, taps.GetSize(), n, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& signal, bool centre) {
    if (ApplyFast(out, taps, fastCplxTaps, signal, stagedCplx, historyCplx, centre)) return;
    const int n = signal.GetSize();
    VecReal32 tapsRe, tapsIm, cross;
    taps.GetReal(tapsRe);
    taps.GetImag(tapsIm);
    signal.GetReal(signalRe);
    signal.GetImag(signalIm);
    Detail::ConvolutionParts::Apply(resultRe, resultIm, tapsRe, tapsIm, signalRe, signalIm, cross);
    out.Import(resultRe, resultIm);
    KeepWindow(out, taps.GetSize(), n, centre);
}

void FIRFilter::Apply(VecCplx64& out, const VecReal64& taps, const VecCplx64& signal, bool centre) {
    RealTapsOnParts(out, taps, signal, signalRe64, signalIm64, resultRe64, resultIm64, centre);
}

}  // namespace DSPL
