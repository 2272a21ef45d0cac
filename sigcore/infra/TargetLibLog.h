#pragma once
// Decibel kernels of the primitive layer, built on the float logarithm of
// TargetLib (Log10_32f) and its accuracy (within 2 units in the last place on
// the code paths with fused multiply-adds, 3 on the baseline path).
//
// The guard is the single-precision 1e-40 that the logarithmic conversions
// add before taking the logarithm (MathUtils::LOG_GUARD), so that a zero
// gives a finite value (20 log10 of it is about -800).  A length of 0 or
// less or a null pointer makes a kernel do nothing.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT TargetLibLog {
public:
    // dst[i] = factor * log10(src[i] + guard): the steps "+guard, log10,
    // times factor" of the dB conversions in one pass, with the same bits as
    // AddC_32f_I, Log10_32f and MulC_32f_I one after the other.  src may be
    // the same array as dst.
    static void GuardedLog10_32f(float factor, const float* src, float* dst, int n);

    // dst[i] = 20 log10(|src[i]| + guard), the dBV of the magnitudes, taken
    // as 10 log10 p of the squared magnitudes p of MagSqr_32fc, without the
    // square roots: within 2 units in the last place of 10 log10 p (3 on the
    // baseline path), the guard being below half a unit of every magnitude
    // whose square is a normal float.  Where p is zero, subnormal, infinite
    // or NaN the magnitude path gives the value: 20 log10(Mag_32fc + guard)
    // with the bits of Mag_32fc and GuardedLog10_32f (a zero reads about
    // -800).  dst must not overlap src.
    static void MagdBV_32fc(const Cplx32* src, float* dst, int n);
};

}  // namespace DSPL
