#pragma once
// Zoom spectrum on any equally spaced frequency grid, from one zero-padded
// FFT and a short interpolation: the values of a weighted block of n samples
// at m frequencies f0, f0 + df, ..., f0 + (m-1) df,
//   out[k] = sum_{i<n} w[i] x[i] exp(-j 2 pi (i - c) (f0 + k df) / fs),
// c = n / 2 (the block's centre: the magnitudes are the chirp-z transform's,
// the phases are those of the block taken about its centre).
//
// The block, weighted by w[i] / K(i - c), is placed about sample 0 of a
// P-point transform (P a power of two); each grid value is then the sum of
// the `taps` bins around its frequency weighted by the kernel k (an
// "exponential of a semicircle", whose transform K is concentrated within
// the zero padding).  The error of that sum is far below single-precision
// rounding for the window's weights: set-up picks the transform length and
// kernel of least work whose worst-case error, measured for these weights,
// is at most ERROR_BOUND of the weights' sum (the peak of a full-scale
// tone), and refuses the grid otherwise (the caller then keeps its chirp-z
// transform).  The chirp-z transform needs two FFTs of at least n + m - 1
// points; this needs one of about n and m times `taps` multiply-adds.
//
// Real blocks (ApplyWindowed) run a real transform; their grid must lie
// within the positive half band, a few bins clear of 0 and fs/2.  A shift
// moves the whole grid by up to the maxShift given at set-up (a bank of
// sub-bin offsets on one set-up).
//
// Set-up computes the weights, the kernel table and prepares the transform;
// the transforms allocate nothing once out has room for m values.  One
// thread at a time.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT InterpolatedGridDFT {
public:
    // The longest transform this class takes on.
    static constexpr int MAX_LENGTH = 1 << 22;
    // The worst-case error of a grid value, relative to the sum of the
    // weights: about the single-precision rounding of the chirp-z
    // transform's own values (1e-7 of a full-scale tone's peak).
    static constexpr double ERROR_BOUND = 2.5e-7;

    InterpolatedGridDFT();
    ~InterpolatedGridDFT();
    InterpolatedGridDFT(const InterpolatedGridDFT& other);
    InterpolatedGridDFT& operator=(const InterpolatedGridDFT& other);

    // weights: the n real weights (the window); fs, m, f0, df in Hz as above
    // (df >= 0); realInput for ApplyWindowed, complex blocks for Apply;
    // maxShift (Hz, >= 0) the largest shift ApplyWindowed is given;
    // maxLength the longest transform worth running (the caller's other
    // method's length).  false, with the object left unconfigured, when no
    // transform within maxLength meets the error bound, or the grid does not
    // fit (see above), or a value is invalid.
    bool SetParameters(const VecReal32& weights, double fs, int m, double f0, double df, bool realInput,
                       double maxShift, int maxLength);
    bool IsConfigured() const { return m_setup != nullptr; }
    int GetLength() const;  // P
    int GetTaps() const;

    // A complex block of n samples (set up with realInput false): weighted
    // here.  out is resized to m values.
    void Apply(VecCplx32& out, const Cplx32* in);
    // A real block of n samples already weighted by the caller (set up with
    // realInput true), the grid moved by shift Hz (|shift| <= maxShift).
    void ApplyWindowed(VecCplx32& out, const float* windowed, double shift);
    // The same for a real block the caller wants windowed in place: block *=
    // window, then the transform of the windowed block, both in one sweep
    // over it (the same values as multiplying first and ApplyWindowed after).
    void ApplyWindowed(VecCplx32& out, float* block, const float* window, double shift);

private:
    struct Setup;
    struct Work;

    // The values at positions nu0 + k step (bins, 0 <= nu0 + k step < P)
    // from the spectrum with its margins.
    void Interpolate(Cplx32* out, const Cplx32* bins, double nu0, double step, int count) const;
    void CheckWindowed(const float* block, double shift) const;
    // The real transform of the corrected block in the work buffer and the
    // grid from it.
    void TransformWindowed(VecCplx32& out, double shift);

    std::shared_ptr<const Setup> m_setup;  // immutable, shared by copies
    std::unique_ptr<Work> m_work;
};

}  // namespace DSPL
