#pragma once
// Block FIR filter: filters one whole block with taps passed on each call.
//
// Apply forms the full linear convolution y = h * x of the block x (N
// samples) with the taps h (L taps), L + N - 1 samples, through
// DSPUtils::Conv, and keeps N of them by narrowing the output's window in
// place (no copy):
//  - centre false: out[k] = y[k], the start-up transient included and the
//    last L - 1 samples dropped;
//  - centre true: out[k] = y[k + L/2] (integer division), which for odd L
//    lines each output up with its input sample; for even L the window
//    starts L/2 samples into the convolution (4 taps: at sample 2).
// After a centred call the output's window does not start at its buffer;
// the next Resize of that vector moves it back.  An empty block gives an
// empty output; no taps (the zero filter) give N zeros.
//
// Long taps on long blocks (where OverlapSaveFilter::Pays, from
// OverlapSaveFilter::kMinTaps taps) take the overlap-save fast convolution
// instead: the block, followed by L/2 zeros when centred, through the fast
// form from a zero history, which gives the same kept window within single-
// precision rounding (relative to the signal's RMS).  The fast form's set-up
// is kept for the taps of the last call and rebuilt when they change.
//
// Nothing else runs on from call to call: the members are only work vectors
// that keep their capacity, so blocks of equal or smaller length allocate
// nothing but the temporaries of the complex-taps forms.  The output may be the
// signal vector.  The shaped filters and the phase resampler filter with it;
// the device libraries' channel correction (complex taps) and the
// measurement library's zero span (real taps on complex data) call it
// directly.  One thread at a time per object; copies are deep.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/OverlapSaveFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT FIRFilter {
public:
    FIRFilter() = default;
    FIRFilter(const FIRFilter&) = default;
    FIRFilter& operator=(const FIRFilter&) = default;
    ~FIRFilter() = default;

    // (output, taps, signal, centre): the output holds as many samples as
    // the signal.
    void Apply(VecReal32& out, const VecReal32& taps, const VecReal32& signal, bool centre);
    void Apply(VecCplx32& out, const VecReal32& taps, const VecCplx32& signal, bool centre);
    void Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& signal, bool centre);
    void Apply(VecCplx32& out, const VecCplx32& taps, const VecReal32& signal, bool centre);
    void Apply(VecCplx64& out, const VecReal64& taps, const VecCplx64& signal, bool centre);

private:
    // The fast form, when it pays: the taps kept in cachedTaps (the fast
    // set-up is rebuilt only when they change), the signal staged.
    template <typename VecT, typename VecS, typename VecO>
    bool ApplyFast(VecO& out, const VecT& taps, VecT& cachedTaps, const VecS& signal, VecO& staged, VecO& history,
                   bool centre);

    OverlapSaveFilter fast;
    VecReal32 fastRealTaps;
    VecCplx32 fastCplxTaps;
    VecReal32 stagedRe;  // the block and its zeros, real data
    VecCplx32 stagedCplx;  // the same, complex data
    VecReal32 historyRe;
    VecCplx32 historyCplx;
    VecReal32 signalRe;
    VecReal32 signalIm;
    VecReal32 resultRe;    // real part of the result
    VecReal32 resultIm;    // imaginary part of the result
    VecReal64 signalRe64;
    VecReal64 signalIm64;
    VecReal64 resultRe64;
    VecReal64 resultIm64;
};

}  // namespace DSPL
