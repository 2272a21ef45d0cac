#pragma once
// Scaling of the Fourier transforms (FT, FFT, DFT, and whatever is built on
// them), N being the transform length.  The values are handed unchanged to
// the transform kernels; any other value is refused there.
namespace DSPL {

enum FftScaleFlag : int {
    FftScaleFwdByN = 1,    // forward divided by N, inverse not scaled
    FftScaleInvByN = 2,    // forward not scaled, inverse divided by N (the default)
    FftScaleBySqrtN = 4,   // forward and inverse each divided by sqrt(N)
    FftScaleNone = 8,      // neither direction scaled
};

}  // namespace DSPL
