#pragma once
// Zoom spectrum on a frequency grid commensurate with the sample rate: the
// values of a weighted block of n complex samples at m frequencies f0, f0 +
// df, ..., f0 + (m-1) df, as a chirp-z transform gives them,
//   out[k] = sum_{i<n} w[i] in[i] exp(-j 2 pi i (f0 + k df) / fs),
// computed by one Q-point DFT when fs / df is a whole number Q: the block is
// weighted by w[i] exp(-j 2 pi f0 i / fs), folded modulo Q (when n > Q) and
// transformed; bin k < m is grid point k.  For grids with Q at most the
// chirp-z transform's convolution length this replaces the transform's two
// FFTs of that length by one shorter one.
//
// The stepped spectrum uses it for the steps of plans whose trace grid is
// commensurate with the acquisition rate (the common spans with 801 trace
// points at 56 MS/s, for example) and the chirp-z transform otherwise.
//
// Set-up computes the complex weights and prepares the transform; Apply
// allocates nothing once out has room for Q bins.  One thread at a time.
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT GridDFT {
public:
    // The longest transform this class takes on.
    static constexpr int MAX_LENGTH = 1 << 24;

    // Q when fs and df are above 0 and fs / df lies within 1e-12 (relative)
    // of a whole number Q with
    // m <= Q <= maxLength whose prime factors are 2, 3, 5 and 7 (lengths the
    // FFT runs at full speed); 0 otherwise.
    static int CommensurateLength(double fs, int m, double df, int maxLength);

    GridDFT() = default;
    GridDFT(const GridDFT&) = default;
    GridDFT& operator=(const GridDFT&) = default;
    ~GridDFT() = default;

    // weights: the n real weights (the window); fs, m, f0, df in Hz as
    // above.  false, with the object left unconfigured, when the grid is not
    // commensurate (CommensurateLength gives 0) or n < 1.
    bool SetParameters(const VecReal32& weights, double fs, int m, double f0, double df, int maxLength);
    bool IsConfigured() const { return m_q > 0; }
    int GetLength() const { return m_q; }  // Q

    // in: n samples.  out: resized to Q bins, the first m of which are the
    // grid's values.
    void Apply(VecCplx32& out, const Cplx32* in);

private:
    int m_n = 0;
    int m_q = 0;
    VecCplx32 m_weights;  // w[i] exp(-j 2 pi f0 i / fs)
    VecCplx32 m_folded;   // the weighted block folded modulo Q
    VecCplx32 m_chunk;    // one weighted chunk beyond the first Q samples
    FT m_ft{FftScaleNone, DSPLAlgAccurate};
};

}  // namespace DSPL
