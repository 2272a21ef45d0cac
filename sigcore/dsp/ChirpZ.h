#pragma once
// Chirp-z transform: the spectrum of a block of N complex samples at M
// equally spaced frequencies f0, f0 + df, ..., f0 + (M-1) df of the caller's
// choosing, independent of N (a zoom spectrum):
//   out[k] = sum_{n<N} in[n] exp(-j 2 pi n (f0 + k df) / fs),  k < M.
// The measurement library builds its stepped and zoomed spectra on it, the
// interface library uses it in double precision for the swept and network
// measurements.
//
// Bluestein's algorithm: the transform is a circular convolution of length L
// (the power of two at or above N + M - 1), run as one forward FFT, one
// product with the precomputed filter spectrum and one inverse FFT, framed by
// two chirp products.  Everything that depends only on the parameters is a
// ChirpZSetup, shared with every other object of the same parameters; a
// SetParameters with the parameters the object already has returns at once,
// so callers may call it before every block.  Apply allocates nothing once
// `out` has room for M bins.
//
// One thread at a time per object (Apply writes the object's work vectors);
// distinct objects may run on distinct threads, also with the same
// parameters.  A copy holds the same parameters and set-up and work memory
// of its own.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/ChirpZSetup.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

namespace DSPL {

class SIGCORE_EXPORT ChirpZ {
public:
    // Not configured: N, M and L are -1, fs, f0 and df -1.0.
    ChirpZ();
    // SetParameters with the same arguments (see there).
    ChirpZ(int N, double fs, int M, double f0, double df, bool is64);
    ~ChirpZ();
    ChirpZ(const ChirpZ& other);
    ChirpZ& operator=(const ChirpZ& other);

    // N input samples taken at fs hertz, M output bins from f0 hertz in steps
    // of df hertz (df may be negative or zero); is64 selects the Cplx64 form
    // of Apply.  Returns true when configured; false, with the object left
    // unconfigured, for N < 1, M < 1, N + M - 1 above 2^30, fs zero or a
    // value that is not finite.  Values equal to the current ones return true
    // at once.
    bool SetParameters(int N, double fs, int M, double f0, double df, bool is64);

    // Reads the first N samples of in and resizes out to M bins (out may be
    // in itself).  DSPLException 10002 when the object is not configured,
    // is configured for the other precision, or in holds fewer than N samples.
    void Apply(VecCplx32& out, const VecCplx32& in);
    void Apply(VecCplx64& out, const VecCplx64& in);

    int GetN() const { return m_n; }
    int GetM() const { return m_m; }
    // The convolution length L (-1 when not configured).
    int GetFFTLength() const { return m_l; }
    double GetF0() const { return m_f0; }
    double GetDf() const { return m_df; }
    double GetFs() const { return m_fs; }
    bool IsDoublePrecision() const { return m_is64; }
    // The shared set-up in use (null when not configured).
    const ChirpZSetup* GetSetup() const { return m_setup.get(); }

private:
    void InitParamsToInvalid();
    // Work vectors and FFT for the set-up's length and precision (kept when
    // they fit already).
    void PrepareWork();
    template <typename VecC>
    void Run(VecC& out, const VecC& in, const ChirpZVectors<VecC>& chirps, VecC& work, VecC& spectrum);

    int m_n;
    int m_m;
    int m_l;
    double m_f0;
    double m_df;
    double m_fs;
    bool m_is64;
    // Forward unscaled, inverse unscaled: the set-up's filter spectrum
    // carries the 1/L.
    std::unique_ptr<FFT> m_fft;
    std::shared_ptr<const ChirpZSetup> m_setup;
    // The block on its way through the convolution, and its spectrum.
    VecCplx64 m_work64;
    VecCplx64 m_spectrum64;
    VecCplx32 m_work32;
    VecCplx32 m_spectrum32;
};

}  // namespace DSPL
