/*
 * Filters real or complex blocks as a continuous stream, choosing for each block between the
 * direct kernel and overlap-save convolution. Setting taps rebuilds the kernel tables, the delay
 * lines and, if enabled, the fast form; Apply then needs taps in place and throws without them.
 * Both forms read and rewrite the same delay lines, so a stream can change form from one block to
 * the next.
 */
#include "sigcore/dsp/SFIRFilter.h"

#include <algorithm>
#include <type_traits>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLibFIR.h"

namespace DSPL {

namespace {

// Drops the first T - 1 outputs (at most all of them) without copying.
template <typename Vec>
void DropChargeTime(Vec& out, int tapCount) {
    // With 15 taps a block of 100 keeps 86 outputs and a block of 10 keeps none.
    const int drop = std::min(tapCount - 1, out.GetSize());
    if (drop > 0) out.Trim(drop, -1);
}

}  // namespace

SFIRFilter::SFIRFilter() = default;

SFIRFilter::SFIRFilter(const VecReal32& taps) {
    SetTaps(taps);
}

SFIRFilter::SFIRFilter(const VecCplx32& taps) {
    SetTaps(taps);
}

SFIRFilter::~SFIRFilter() {
    ReleaseResources();
}

void SFIRFilter::ReleaseResources() {
    tapCount = 0;
    realTaps.Del();
    complexTaps.Del();
    delayLineRe.Del();
    delayLineIm.Del();
    delayLineCplx.Del();
    kernelSpec.Del();
    kernelWork.Del();
    // Without this, a new tap set too short for PrepareFast could still be filtered with the old
    // taps, since Pays looks only at what fast holds.
    fast.Clear();
}

template <typename Vec>
void SFIRFilter::SetTapsOf(const Vec& taps) {
    constexpr bool complexForm = std::is_same_v<Vec, VecCplx32>;
    // This empties the tap vectors, so taps must not refer to this filter's own members.
    ReleaseResources();
    const int t = taps.GetSize();
    int specBytes = 0, workBytes = 0;
    TargetLibFIR::FIRSRGetSize(t, &specBytes, &workBytes);
    kernelSpec.Resize(specBytes);
    kernelWork.Resize(workBytes);
    if constexpr (complexForm) {
        TargetLibFIR::FIRSRInit_32fc(taps.DataPtr(), t, kernelSpec.DataPtr());
        complexTaps = taps;
        if (t >= 2) delayLineCplx.Resize(t - 1);
    } else {
        TargetLibFIR::FIRSRInit_32f(taps.DataPtr(), t, kernelSpec.DataPtr());
        realTaps = taps;
        if (t >= 2) {
            // Both lines are sized here because real taps accept real and complex data, and which
            // one comes is known only in Apply.
            delayLineRe.Resize(t - 1);
            delayLineIm.Resize(t - 1);
        }
    }
    hasComplexTaps = complexForm ? 1 : 0;
    // A kernel size of zero counts as no taps, which makes Apply throw.
    tapCount = specBytes > 0 ? t : 0;
    // Comes last because it reads tapCount, hasComplexTaps and the stored taps.
    PrepareFast();
}

void SFIRFilter::EnableFastConvolution() {
    // The flag outlives ReleaseResources, so later SetTaps calls build the fast form too.
    fastAllowed = true;
    if (!fast.HasTaps()) PrepareFast();
}

void SFIRFilter::PrepareFast() {
    // Returning here leaves fast without taps, so Pays is false and the direct kernel runs.
    if (!fastAllowed || tapCount < kFastTaps) return;
    if (hasComplexTaps != 0) {
        fast.SetTaps(complexTaps);
    } else {
        fast.SetTaps(realTaps);
    }
}

void SFIRFilter::SetTaps(const VecReal32& taps) {
    SetTapsOf(taps);
}

void SFIRFilter::SetTaps(const VecCplx32& taps) {
    SetTapsOf(taps);
}

void SFIRFilter::ReplaceTaps(const VecCplx32& taps) {
    // The same taps again (a consumer's every block): nothing to rebuild.
    const int t = taps.GetSize();
    // An exact match also leaves the delay line untouched, so the stream goes on unbroken.
    if (hasComplexTaps != 0 && t == tapCount && t == complexTaps.GetSize() &&
        std::equal(taps.DataPtr(), taps.DataPtr() + t, complexTaps.DataPtr(),
                   [](Cplx32 a, Cplx32 b) { return a.re == b.re && a.im == b.im; })) {
        return;
    }
    // The latest complex inputs, oldest first: the complex delay line, or the
    // two part lines that real taps keep for complex data.
    const int kept = tapCount > 1 ? tapCount - 1 : 0;
    // The history is copied out first because SetTapsOf deletes the delay lines.
    VecCplx32 history(kept);
    for (int i = 0; i < kept; ++i) {
        history.DataPtr()[i] = hasComplexTaps != 0 ? delayLineCplx[i] : Cplx32{delayLineRe[i], delayLineIm[i]};
    }
    SetTapsOf(taps);
    const int room = delayLineCplx.GetSize();
    const int n = std::min(room, kept);
    // Aligned at the newest end: going from 5 taps to 3, kept is 4 and room 2, so history 2 and 3
    // move to slots 0 and 1.
    for (int i = 0; i < n; ++i) delayLineCplx.DataPtr()[room - n + i] = history[kept - n + i];
}

// Keeps the taps. Needed between unrelated streams, as real and complex blocks on real taps both
// use delayLineRe.
void SFIRFilter::Flush() {
    delayLineRe.SetZero();
    delayLineIm.SetZero();
    delayLineCplx.SetZero();
}

void SFIRFilter::ApplyReal(VecReal32& out, const VecReal32& in, VecReal32& delayLine, bool trim) {
    const int n = in.GetSize();
    const float* src = in.DataPtr();
    if (&out != &in) out.Resize(n);
    if (fast.Pays(n, false)) {
        fast.Filter(src, out.DataPtr(), n, delayLine.DataPtr());
    } else {
        TargetLibFIR::FIRSR_32f(src, out.DataPtr(), n, kernelSpec.DataPtr(), delayLine.DataPtr(),
                                kernelWork.DataPtr());
    }
    // Trimming applies to each call, not once per stream: trimming a later block of a stream would
    // discard T - 1 valid outputs.
    if (trim) DropChargeTime(out, tapCount);
}

void SFIRFilter::ApplyCplx(VecCplx32& out, const VecCplx32& in, bool trim) {
    const int n = in.GetSize();
    const Cplx32* src = in.DataPtr();
    out.Resize(n);
    if (fast.Pays(n, true)) {
        fast.Filter(src, out.DataPtr(), n, delayLineCplx.DataPtr());
    } else {
        TargetLibFIR::FIRSR_32fc(src, out.DataPtr(), n, kernelSpec.DataPtr(), delayLineCplx.DataPtr(),
                                 kernelWork.DataPtr());
    }
    if (trim) DropChargeTime(out, tapCount);
}

void SFIRFilter::Apply(VecReal32& out, const VecReal32& in, bool trim) {
    // Complex taps would give complex results, which a real output cannot hold.
    if (tapCount == 0 || hasComplexTaps != 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    ApplyReal(out, in, delayLineRe, trim);
}

void SFIRFilter::Apply(VecReal32& data, bool trim) {
    Apply(data, data, trim);
}

void SFIRFilter::Apply(VecCplx32& out, const VecCplx32& in, bool trim) {
    if (tapCount == 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (hasComplexTaps != 0) {
        ApplyCplx(out, in, trim);
        return;
    }
    // Real taps: the two parts are filtered with their own histories,
    // delayLineRe (shared with real data) and delayLineIm.
    const int n = in.GetSize();
    const Cplx32* src = in.DataPtr();
    out.Resize(n);
    if (fast.Pays(n, true)) {
        fast.Filter(src, out.DataPtr(), n, delayLineRe.DataPtr(), delayLineIm.DataPtr());
    } else {
        TargetLibFIR::FIRSR_32fc32f(src, out.DataPtr(), n, kernelSpec.DataPtr(), delayLineRe.DataPtr(),
                                    delayLineIm.DataPtr(), kernelWork.DataPtr());
    }
    if (trim) DropChargeTime(out, tapCount);
}

void SFIRFilter::Apply(VecCplx32& data, bool trim) {
    Apply(data, data, trim);
}

}  // namespace DSPL
