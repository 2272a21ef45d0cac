#pragma once
// Fourier-transform kernels of the primitive layer.
//
// A transform is prepared once (a "set-up": size query, initialisation into
// caller-owned memory) and then executed as often as needed with a work
// buffer of the size the query reported.  The transform classes of SigCore
// (FT, FFT, DFT) own set-ups and work buffers; nothing above this class knows
// which FFT backend computes the transforms.
//
// The backend is FFTW3.  Its plans are made once per process for each
// (length, kind, direction, placement, planner flags) and shared by every
// set-up that needs them; planning is serialised behind one lock, execution
// goes through the new-array interface and so runs on any thread at once.
// Arrays that lack the alignment a plan was made for are staged through the
// work buffer, so any vector window may be passed.
//
// Sign convention: forward X[k] = sum x[n] exp(-j 2 pi k n / N), inverse with
// +j; then the scaling of the set-up's flag (1: forward / N, 2: inverse / N,
// 4: both / sqrt(N), 8: none).  Real transforms use the conjugate-symmetric
// half spectrum: bins 0 .. N/2 (integer division).
#include <cstdint>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT TargetLibFFT {
public:
    // Transform kinds; the numbers are the kinds of the transforms' caches.
    enum FFTKind : int { KindReal32 = 0, KindCplx32 = 1, KindReal64 = 2, KindCplx64 = 3 };

    // Sizes in bytes of a set-up, of the scratch its initialisation needs and
    // of the work buffer its transforms need, for `length` points of `kind`,
    // scale flag `scaleFlag` (1, 2, 4 or 8) and algorithm hint `hint` (0 no
    // preference, 1 fast, 2 accurate).  False, with nothing written, when the
    // request is refused (length below 1, unknown kind, flag or hint).  A
    // real transform of 32,768 points or more asked for as fast searches a
    // few seconds longer (once per length and process) for the plan of its
    // full-spectrum form.
    static bool DFTGetSize(int kind, int length, int scaleFlag, int hint, int* specBytes, int* initBytes,
                           int* workBytes);
    // Builds the set-up into `spec` (specBytes from DFTGetSize) using `init`
    // (initBytes) as scratch; both from Malloc_8u.  False when refused; the
    // set-up is then unusable and the transforms given it do nothing.
    static bool DFTInit(int kind, int length, int scaleFlag, int hint, unsigned char* spec, unsigned char* init);

    // Memory for set-ups, scratch and work buffers: 64-byte aligned, null
    // for a count below 1 or when the system refuses; released with Free.
    static unsigned char* Malloc_8u(int bytes);
    static void Free(void* p);
    // Deleter of owning pointers to that memory.
    struct Deleter {
        void operator()(unsigned char* p) const { Free(p); }
    };

    // Complex transforms of the set-up's length.  src and dst may be the
    // same array (any overlap is allowed); `work` holds workBytes.  A null
    // pointer, or a set-up of another kind, makes them do nothing.
    static void DFTFwd_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work);
    static void DFTInv_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work);
    static void DFTFwd_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work);
    static void DFTInv_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work);

    // Real forward transform: N real samples in, bins 0 .. N/2 out.
    static void DFTFwd_RToCCS_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work);
    static void DFTFwd_RToCCS_64f(const double* src, Cplx64* dst, const unsigned char* spec, unsigned char* work);
    // Real forward transform into the full spectrum: N real samples in, all
    // N bins out (bin N-k the conjugate of bin k, bit for bit; the imaginary
    // parts of bin 0 and, for even N, of bin N/2 are 0).  For even N from 4
    // on it runs the complex transform of N/2 points on the samples read as
    // complex pairs and one pass that forms every bin from it; otherwise the
    // half spectrum and its mirror.  dst must not overlap src.
    static void DFTFwd_RToC_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work);
    static void DFTFwd_RToC_64f(const double* src, Cplx64* dst, const unsigned char* spec, unsigned char* work);
    // Bins 0 .. N/2 of that full spectrum, the same bits, into N/2 + 1 bins of
    // dst: for readers of the lower half (the upper half is neither formed
    // nor written).
    static void DFTFwd_RToCLower_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work);
    // Real inverse transform: reads bins 0 .. N/2 only (the imaginary parts
    // of bin 0 and, for even N, of bin N/2 are taken as 0), N real samples
    // out.  src is never written.
    static void DFTInv_CCSToR_32f(const Cplx32* src, float* dst, const unsigned char* spec, unsigned char* work);
    static void DFTInv_CCSToR_64f(const Cplx64* src, double* dst, const unsigned char* spec, unsigned char* work);

    // Values between the bins of a spectrum (the zoom transforms' last
    // pass): output k sits at position p = pos + k step in bins of src, in
    // fixed point with INTERP_POSITION_BITS fractional bits, and is
    //   dst[k] = sum_{t < taps} w_t src[floor(p) - taps/2 + 1 + t],
    //   w_t = row_j[t] + u (row_{j+1}[t] - row_j[t]),
    // j and u the whole and the fractional part of frac(p) 2^INTERP_PHASE_BITS.
    // table holds rows j = 0 .. 2^INTERP_PHASE_BITS - 1 of 2 taps floats each:
    // row_j, then row_{j+1} - row_j, each half with tap t in column
    // InterpColumn(taps, t).  taps is 8 or 16 (other counts write nothing);
    // every bin read must lie in src, pos and step are at least 0.  A table
    // on a 64-byte boundary keeps every row on whole cache lines.
    // Per output the products are summed in one fixed order, so every code
    // path gives the same bits.
    static constexpr int INTERP_POSITION_BITS = 40;
    static constexpr int INTERP_PHASE_BITS = 11;
    // The columns of a row half in groups of four: taps 2g and 2g + 1, then
    // taps/2 + 2g and taps/2 + 2g + 1.  Any whole number of groups loaded as
    // one vector then gives the weights of two runs of bins by duplicating
    // lanes within 128-bit lanes, with no shuffle across them.
    static constexpr int InterpColumn(int taps, int t) {
        const int half = taps / 2;
        return t < half ? 4 * (t / 2) + t % 2 : 4 * ((t - half) / 2) + 2 + (t - half) % 2;
    }
    static void InterpolateBins_32fc(const Cplx32* src, std::int64_t pos, std::int64_t step, int n,
                                     const float* table, int taps, Cplx32* dst);
    // The same sums with each output's first bin and weights given:
    //   dst[k] = sum_{t < taps} weights[k][t] src[first[k] + t],
    // weights holding n rows of 2 taps floats, each weight twice in a row
    // (for both parts of a bin).  The same order and bits on every path.
    static void WeightedBins_32fc(const Cplx32* src, const int* first, const float* weights, int n, int taps,
                                  Cplx32* dst);
};

}  // namespace DSPL
