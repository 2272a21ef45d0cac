#pragma once
// Streaming FIR filter by overlap-save fast convolution:
//   dst[n] = sum_{k<T} h[k] * x[n - k],
// the history x[-1] .. x[-(T-1)] held by the caller in the delay-line layout
// of the direct kernels (TargetLibFIR): the last T - 1 inputs of the stream,
// oldest first, read at the start of a call and rewritten at its end.  A
// stream may therefore pass block by block through this form or the direct
// one; both compute the same sums, this one within single-precision rounding
// of the direct form (the transform's rounding is spread over the segment,
// relative to the signal's RMS rather than to each sample).  The rounding of
// an output depends on where the segment that holds it starts, so another cut
// of the stream into blocks changes the last bits; one cut always gives the
// same bits.
//
// A block is cut into segments of hop = L - T + 1 outputs: each segment's
// transform of length L holds the T - 1 inputs before it and its new inputs;
// its product with the taps' spectrum, transformed back, gives the hop outputs
// (the first T - 1 points of the circular convolution are dropped).  L is
// chosen from the tap count (TransformLength); the transforms run on the FFT
// kernels of the primitive layer (TargetLibFFT).  Real taps on real data run
// two segments through one complex transform (one as the real, the other as
// the imaginary part).
//
// The taps' spectrum and the transform set-ups are built by SetTaps and
// shared by copies (they never change afterwards); each object has its own
// segment buffers, so copies may run on separate threads.  Filter allocates
// nothing.  One thread at a time per object.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FFTWorkBuffer.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT OverlapSaveFilter {
public:
    // Tap count from which the fast form takes less time than the direct
    // kernel on long blocks for complex taps on complex data (measured by
    // bench_sigcore_fft_fir, case OverlapSaveSwitchOver; real taps need
    // about twice as many on complex data, four times on real data, see
    // Pays).
    static constexpr int kMinTaps = 16;

    // Transform length for `taps` taps: a power of two about eight times the
    // taps, at most 4,096 while that leaves a hop of at least T (beyond it
    // the transforms leave the first-level cache and cost more per point than
    // the longer hop saves), never below 64.
    static int TransformLength(int taps);

    OverlapSaveFilter();
    ~OverlapSaveFilter();
    OverlapSaveFilter(const OverlapSaveFilter& other);
    OverlapSaveFilter& operator=(const OverlapSaveFilter& other);

    // New taps (T >= 1; an empty vector leaves the filter without taps).
    void SetTaps(const VecReal32& taps);
    void SetTaps(const VecCplx32& taps);
    void Clear();

    bool HasTaps() const { return m_setup != nullptr; }
    bool HasComplexTaps() const;
    int GetTapCount() const;
    int GetTransformLength() const;

    // True when a block of n samples (complex or real data) takes less time
    // in this form than in the direct kernel: the taps must be long enough
    // for the form of data and taps, and a block much shorter than a hop
    // would still pay for whole transforms.
    bool Pays(int n, bool complexData) const;
    // The same for a filter of `taps` taps not built yet.
    static bool Pays(int taps, bool complexTaps, bool complexData, int n);

    // Complex data (real or complex taps); history: T - 1 complex samples.
    void Filter(const Cplx32* src, Cplx32* dst, int n, Cplx32* history);
    // Complex data with real taps, the history of the real and of the
    // imaginary parts in two arrays of T - 1 samples (the layout of
    // TargetLibFIR::FIRSR_32fc32f).
    void Filter(const Cplx32* src, Cplx32* dst, int n, float* historyRe, float* historyIm);
    // Real data, real taps; history: T - 1 samples.  Ignored (nothing
    // written) with complex taps.
    void Filter(const float* src, float* dst, int n, float* history);

    struct Setup;

private:
    // Segments of complex data; the history is loaded from and stored back
    // to the caller's layout by the two functions.
    template <typename Load, typename Store>
    void FilterComplex(const Cplx32* src, Cplx32* dst, int n, Load load, Store store);
    void SetTapsOf(const VecCplx32& taps, bool complexTaps);
    void CircularConvolution();
    void PrepareWork();

    std::shared_ptr<const Setup> m_setup;
    // Segment input, its spectrum and the inverse transform's output (L
    // complex each); for real data the line of inputs of two segments.
    VecCplx32 m_input;
    VecCplx32 m_spectrum;
    VecCplx32 m_output;
    VecReal32 m_line;
    FFTWorkBuffer m_work;
};

}  // namespace DSPL
