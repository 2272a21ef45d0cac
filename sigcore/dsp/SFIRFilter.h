#pragma once
// Single-rate streaming FIR filter: blocks that arrive one after another
// are filtered as one continuous signal.
//
// The object keeps its taps, the kernel set-up built from them and
// the delay lines that carry the last T - 1 inputs from one Apply to the
// next, so the outputs of all blocks together equal one filtering of the
// whole signal, whatever the block sizes.  Real data and the real part of
// complex data filtered with real taps share delayLineRe, the imaginary part
// has delayLineIm; complex taps filter complex data with delayLineCplx.
// Apply allocates only when the output has to grow, so blocks of equal size
// allocate nothing after the first.  A copy continues the stream of its
// source independently (delay lines and kernel state copied).
//
// On request (EnableFastConvolution), long taps (kFastTaps or more, real or
// complex) filter the blocks that are long enough for it to pay by overlap-
// save fast convolution (OverlapSaveFilter); shorter blocks and taps take
// the direct form.  Both forms keep the same delay lines, so a stream may
// pass through either; their outputs agree within single-precision rounding
// (relative to the signal's RMS), so a split of the stream into other blocks
// then changes the last bits.  Without the request every split gives the
// same bits.
//
// Refused calls raise DSPLException 10002: Apply before any taps are set,
// and real data on a filter with complex taps.  One thread at a time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/OverlapSaveFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecUInt8.h"

namespace DSPL {

class SIGCORE_EXPORT SFIRFilter {
public:
    static constexpr int kFastTaps = OverlapSaveFilter::kMinTaps;

    SFIRFilter();
    explicit SFIRFilter(const VecReal32& taps);
    explicit SFIRFilter(const VecCplx32& taps);
    SFIRFilter(const SFIRFilter&) = default;
    SFIRFilter& operator=(const SFIRFilter&) = default;
    ~SFIRFilter();

    // New taps start a fresh stream (zeroed delay lines).
    void SetTaps(const VecReal32& taps);
    void SetTaps(const VecCplx32& taps);
    // New complex taps, the stream continues: the delay line keeps the
    // latest inputs of complex data (as many as the new taps need, zeros
    // where the old history was shorter), so the next block is filtered as if
    // the new taps had been in place over that history.
    void ReplaceTaps(const VecCplx32& taps);

    // out[n] = sum_k h[k] * in[n - k], earlier blocks supplying the history.
    // out is resized to the size of in unless it is in.  trim drops the first
    // T - 1 outputs of this block (all of them for a shorter block) by
    // narrowing out's window.
    void Apply(VecReal32& out, const VecReal32& in, bool trim);
    void Apply(VecReal32& data, bool trim);
    // Complex data: out is resized to the size of in (in place too).
    void Apply(VecCplx32& out, const VecCplx32& in, bool trim);
    void Apply(VecCplx32& data, bool trim);

    // Lets long taps (now and later) take the fast form.
    void EnableFastConvolution();

    // Zeroes the delay lines: the next block starts a fresh stream.
    void Flush();

    int GetTapCount() const { return tapCount; }
    bool HasComplexTaps() const { return hasComplexTaps != 0; }

private:
    void ReleaseResources();
    template <typename Vec>
    void SetTapsOf(const Vec& taps);
    void ApplyReal(VecReal32& out, const VecReal32& in, VecReal32& delayLine, bool trim);
    void ApplyCplx(VecCplx32& out, const VecCplx32& in, bool trim);
    void PrepareFast();

    int tapCount = 0;
    int hasComplexTaps = 0;
    VecReal32 realTaps;
    VecCplx32 complexTaps;
    VecReal32 delayLineRe;    // T - 1 samples
    VecReal32 delayLineIm;    // T - 1 samples
    VecCplx32 delayLineCplx;  // T - 1 samples
    VecUInt8 kernelSpec;
    VecUInt8 kernelWork;
    // Overlap-save form (without taps while not requested or taps short).
    bool fastAllowed = false;
    OverlapSaveFilter fast;
};

}  // namespace DSPL
