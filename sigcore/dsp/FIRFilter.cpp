#include "sigcore/dsp/FIRFilter.h"

#include "sigcore/dsp/ConvolutionParts.h"
#include "sigcore/dsp/DSPUtils.h"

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

}  // namespace

void FIRFilter::Apply(VecReal32& out, const VecReal32& taps, const VecReal32& signal, bool centre) {
    const int tapCount = taps.GetSize();
    const int n = signal.GetSize();
    DSPUtils::Conv(out, taps, signal);
    KeepWindow(out, tapCount, n, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecReal32& taps, const VecCplx32& signal, bool centre) {
    RealTapsOnParts(out, taps, signal, signalRe, signalIm, resultRe, resultIm, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecReal32& signal, bool centre) {
    VecReal32 tapsRe, tapsIm;
    taps.GetReal(tapsRe);
    taps.GetImag(tapsIm);
    const int n = signal.GetSize();
    ConvPairs(out, resultRe, resultIm, tapsRe, signal, tapsIm, signal);
    KeepWindow(out, taps.GetSize(), n, centre);
}

void FIRFilter::Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& signal, bool centre) {
    VecReal32 tapsRe, tapsIm, cross;
    taps.GetReal(tapsRe);
    taps.GetImag(tapsIm);
    const int n = signal.GetSize();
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
