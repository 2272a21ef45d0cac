#pragma once
// Element-wise spectral and phase operations on SigCore vectors, grouped by
// topic: the FFT shift, magnitudes, phases and their unwrapping, and the
// phase-continuous frequency shifter.  The spectrum engine uses the shift,
// the device libraries the magnitude and phase operations on calibration
// data, the measurement library FreqShift for block-wise down-conversion.
//
// A static, stateless class: every member is re-entrant and all data
// belongs to the caller.  An output vector is resized with the vector resize
// rule to the size stated (the input's unless said otherwise) and may be the
// input vector itself.  Phases are in radians.  Nothing checks sizes: an
// operation on two inputs reads as many elements of the second as the first
// has.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT DSPUtils {
public:
    // ---- FFT shift ------------------------------------------------------------------
    // Zero frequency to the centre: with h = n/2 + n%2, out[0 .. n-h-1] =
    // in[h .. n-1] and out[n-h .. n-1] = in[0 .. h-1].  Even n swaps the
    // halves; for odd n element 0 lands at index (n-1)/2.
    static void FFTShift(VecReal32& out, const VecReal32& in);
    static void FFTShift(VecReal64& out, const VecReal64& in);
    static void FFTShift(VecCplx32& out, const VecCplx32& in);
    static void FFTShift(VecCplx64& out, const VecCplx64& in);
    static void FFTShift(VecInt32& out, const VecInt32& in);
    static void FFTShift(VecReal32& data);
    static void FFTShift(VecReal64& data);
    static void FFTShift(VecCplx32& data);
    static void FFTShift(VecCplx64& data);

    // ---- magnitudes -------------------------------------------------------------------
    // |in[k]|.
    static void Mag(VecReal32& out, const VecCplx32& in);
    static void Mag(VecReal64& out, const VecCplx64& in);
    // sqrt(re[k]^2 + im[k]^2), out sized to re.
    static void Mag(VecReal32& out, const VecReal32& re, const VecReal32& im);
    static void Mag(VecReal64& out, const VecReal64& re, const VecReal64& im);
    // re^2 + im^2.
    static void MagSqr(VecReal32& out, const VecCplx32& in);
    static void MagSqr(VecReal64& out, const VecCplx64& in);
    // 10 log10(re^2 + im^2) with the power-ratio conversion's guard: a zero
    // sample gives a finite level (-400 dB), never minus infinity.
    static void MagdB(VecReal32& out, const VecCplx32& in);
    static void MagdB(VecReal64& out, const VecCplx64& in);

    // ---- phases ---------------------------------------------------------------------------
    // atan2(im, re), in (-pi, pi].
    static void Phase(VecReal32& out, const VecCplx32& in);
    static void Phase(VecReal64& out, const VecCplx64& in);
    // Both outputs sized to in.
    static void CartToPolar(VecReal32& mag, VecReal32& phase, const VecCplx32& in);
    // mag[k] (cos phase[k] + j sin phase[k]), out sized to mag.
    static void PolarToCart(VecCplx32& out, const VecReal32& mag, const VecReal32& phase);
    // Every phase wrapped into [-pi, pi], in place.
    static void MapPhase(VecReal32& data);
    static void MapPhase(VecReal64& data);
    // Sequential unwrapping: out[0] = in[0]; a step of more than period/2
    // between neighbours adds or removes one period to the running offset
    // (at most one per step; a step of exactly period/2 is kept).  An empty
    // input gives an empty output.
    static void Unwrap(VecReal32& out, const VecReal32& in, float period);
    static void Unwrap(VecReal64& out, const VecReal64& in, double period);
    // Unwrapping in place around an anchor: data[index] is brought within
    // half a period of reference, then both directions are made continuous
    // from it (every step within half a period).  An index outside the data
    // changes nothing.
    static void Unwrap(VecReal32& data, int index, float reference, float period);
    static void Unwrap(VecReal64& data, int index, double reference, double period);
    // Phase, then the sequential Unwrap with period 2 pi.
    static void PhaseAndUnwrap(VecReal32& out, const VecCplx32& in);
    static void PhaseAndUnwrap(VecReal64& out, const VecCplx64& in);
    // Every sample multiplied by cos(angle) + j sin(angle), the phasor
    // computed in double and rounded to the element precision.
    static void RotatePhase(VecCplx32& data, float angle);
    static void RotatePhase(VecCplx64& data, double angle);

    // ---- frequency shift ------------------------------------------------------------------
    // data[i] *= exp(j (2 pi f i + *phase)); f in cycles per sample
    // (frequency / sample rate, only its fractional part counts), *phase in
    // radians.  On return *phase holds the phase of the sample after the
    // block, in (-pi, pi]: calling block after block with the same f and the
    // returned phase gives one continuous shifted signal.  The oscillator
    // runs in double precision and is re-synchronised from the exact phase
    // at least every 100 cycles (never more often than every 100 samples),
    // so the phase does not drift however long the stream.  f = 0 multiplies
    // by exp(j *phase), the phase rounded to float, and leaves *phase as it
    // is.  A null phase pointer counts as phase 0.
    static void FreqShift(VecCplx32& data, double f, double* phase);
    // out = in, then the in-place form.
    static void FreqShift(VecCplx32& out, const VecCplx32& in, double f, double* phase);
    // out = in with zero imaginary parts, then the in-place form.
    static void FreqShift(VecCplx32& out, const VecReal32& in, double f, double* phase);
    // The same with the start phase by value; the end phase is not returned.
    static void FreqShift(VecCplx32& data, double f, double phase);
    static void FreqShift(VecCplx32& out, const VecCplx32& in, double f, double phase);
    static void FreqShift(VecCplx32& out, const VecReal32& in, double f, double phase);
};

}  // namespace DSPL
