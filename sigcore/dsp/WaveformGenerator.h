#pragma once
// Pulse shapes, window functions and random numbers evaluated on vectors.
//
// The pulses are evaluated at the sample times of a time vector (in the unit
// of the pulse parameters, seconds or symbol periods) and serve the shaped
// FIR filters, which scale them into taps, and any caller that needs a
// shaping pulse on its own time axis.  sinc(x) here is sin(x)/x with x in
// radians.  Every function sizes its output (the vector resize rule) to the
// time vector or the requested count and keeps no state; the fixed-seed
// random forms start from the same seed on every call, so they return the
// same numbers every time.  Nothing is validated: W, T and b divide and must
// not be zero; a negative count is an allocation failure (11001).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT WaveformGenerator {
public:
    // The seed of the fixed-seed random functions.
    static constexpr unsigned int FIXED_SEED = 0x12345678u;
    // The tolerance the pulses pass to Sinc.
    static constexpr double PULSE_SINC_EPS = 9e-6;

    // out[i] = sin(x[i]) / x[i]; inside |x| < (120 eps)^(1/4) the series
    // 1 - x^2/6, so 0 gives exactly 1.
    static void Sinc(VecReal32& out, const VecReal32& x, float eps);
    static void Sinc(VecReal64& out, const VecReal64& x, double eps);

    // Raised-cosine pulse of roll-off beta and symbol period T: 1 at t = 0,
    // zero at the other multiples of T, finite at t = +-T/(2 beta).
    static void RaisedCosinePulse(VecReal32& out, float beta, float T, const VecReal32& t);
    // Root-raised-cosine pulse; p(0) = (1 - beta + 4 beta / pi) / sqrt(T).
    static void RootRaisedCosinePulse(VecReal32& out, float beta, float T, const VecReal32& t);
    // Gaussian pulse of 3-dB bandwidth B (Hz when t is in seconds), unit area:
    // B sqrt(2 pi / ln 2) exp(-2 pi^2 B^2 t^2 / ln 2).
    static void GaussianPulse(VecReal32& out, float B, const VecReal32& t);
    // Ideal low-pass pulse passing |f| < B, unit area: 2 B sinc(2 pi B t).
    static void SincPulse(VecReal32& out, float B, const VecReal32& t);
    // Rectangle of width W and height 1/W centred at 0, convolved with a
    // unit-area Gaussian of standard deviation b*W; 0 beyond 20 sigma.
    static void ConvGauss(VecReal32& out, float W, float b, const VecReal32& t);
    // Running integral of ConvGauss from -infinity: 0 up to -10 sigma, 1 from
    // 10 sigma, 0.5 at t = 0.
    static void IntegralConvGauss(VecReal32& out, float W, float b, const VecReal32& t);
    // Running integral of a unit-area rectangle of width W centred at 0, on an
    // increasing time axis: 0 up to -W/2, t/W + 1/2 between, 1 from W/2.
    static void IntegralConvRect(VecReal32& out, float W, const VecReal32& t);

    // n-point Kaiser window of shape beta (TargetLib::GenKaiserWin_32f/_64f).
    static void KaiserWindow(VecReal32& out, int n, float beta);
    static void KaiserWindow(VecReal64& out, int n, float beta);

    // n uniform numbers between low and high, or normal numbers of the given
    // mean and standard deviation, from FIXED_SEED.
    static void RandUniform(VecReal32& out, int n, float low, float high);
    static void RandGauss(VecReal32& out, int n, float mean, float sigma);
    // The same from the caller's seed, which each call advances, so that a
    // second call continues the sequence.
    static void RandUniform(VecReal32& out, int n, float low, float high, unsigned int& seed);
    static void RandGauss(VecReal32& out, int n, float mean, float sigma, unsigned int& seed);
};

}  // namespace DSPL
