#pragma once
// The part of a chirp-z transform that depends only on its parameters
// (Bluestein's algorithm): the pre-multiplication chirp (N elements), the
// spectrum of the convolution filter (L elements, L the power of two at or
// above N + M - 1) and the post-multiplication chirp (M elements), in the
// precision the transform runs in.  ChirpZ holds one and runs its blocks
// with it.
//
// Set-ups are immutable once made and shared between the ChirpZ objects of
// the process: Get returns the set-up of a parameter set, making it on a
// miss.  The process-wide table keeps every set-up that some object still
// holds, plus the most recently made ones (at most RECENT_COUNT of them and
// RECENT_BYTES in all), so that objects made per call, or objects that come
// back to a parameter set they had before, compute the chirps and the filter
// transform once.  Lookups are serialised behind one lock and may come from
// any thread; a set-up is built outside the lock.
//
// The chirps are computed in double precision from phases reduced to whole
// turns in extended precision, so their error does not grow with k^2; the
// single-precision vectors are the rounded double ones.  The filter spectrum
// carries the 1/L of the inverse transform, so a transform needs no
// separate scaling pass.
#include <cstddef>
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

namespace DSPL {

// The three vectors of one precision.
template <typename VecC>
struct ChirpZVectors {
    VecC pre;     // pre[n] = exp(-j (w1 n + w2 n^2 / 2)), n < N
    VecC filter;  // forward transform of the chirp filter, divided by L
    VecC post;    // post[k] = exp(-j w2 k^2 / 2), k < M
};

class SIGCORE_EXPORT ChirpZSetup {
public:
    // N input samples at fs hertz, M output bins from f0 hertz in steps of
    // df hertz; is64 selects double precision.
    struct Params {
        int n;
        double fs;
        int m;
        double f0;
        double df;
        bool is64;
    };

    // Most recently made set-ups kept when no object holds them any more.
    static constexpr int RECENT_COUNT = 16;
    static constexpr std::size_t RECENT_BYTES = 64u << 20;
    // Largest FFT length (L) of a set-up.
    static constexpr int MAX_FFT_LENGTH = 1 << 30;

    // Whether Get accepts the parameters: N >= 1, M >= 1, N + M - 1 at most
    // MAX_FFT_LENGTH, fs, f0 and df finite and fs not zero.
    static bool Accepts(const Params& p);
    // The shared set-up of p; null when p is refused.  11001 when memory
    // cannot be had.
    static std::shared_ptr<const ChirpZSetup> Get(const Params& p);
    // Set-ups the process-wide table holds at the moment (in use or recent).
    static int GetCachedCount();
    // The FFT length (L) of a set-up of n input and m output points: the
    // power of two of at least n + m - 1 (for n, m of an accepted set-up).
    static int FFTLengthFor(int n, int m);

    ChirpZSetup(const ChirpZSetup&) = delete;
    ChirpZSetup& operator=(const ChirpZSetup&) = delete;

    const Params& GetParams() const { return m_params; }
    int GetFFTLength() const { return m_fftLength; }
    int GetFFTOrder() const { return m_fftOrder; }
    // The vectors of the set-up's precision; those of the other one are empty.
    const ChirpZVectors<VecCplx32>& Single() const { return m_single; }
    const ChirpZVectors<VecCplx64>& Double() const { return m_double; }
    // Bytes of the vectors.
    std::size_t GetBytes() const;

private:
    explicit ChirpZSetup(const Params& p);

    Params m_params;
    int m_fftLength = 1;
    int m_fftOrder = 0;
    ChirpZVectors<VecCplx32> m_single;
    ChirpZVectors<VecCplx64> m_double;
};

}  // namespace DSPL
