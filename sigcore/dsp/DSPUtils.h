#pragma once
// Operations on SigCore vectors, grouped by topic: the FFT shift,
// magnitudes, phases and their unwrapping, the phase-continuous frequency
// shifter, scalar measures, running sums and ramps, dot products,
// correlation and convolution, Hamming-window FIR taps, a centred moving
// average, and interpolation and integration over fractional indices.  The
// spectrum engine uses the shift, the device libraries the magnitude and
// phase operations on calibration data, the measurement library FreqShift
// for block-wise down-conversion; the block FIR filter convolves through
// Conv and the shaped filters take their taps from LowPass, HighPass and
// BandPass.  Each operation is a sized wrapper over the primitive layer.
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
    // returned phase gives one continuous shifted signal.  Samples are
    // rotated in runs of 128 by a single-precision table of exp(j 2 pi f k)
    // times the run's start phasor; that phasor steps in double precision
    // and is re-synchronised from the exact phase at least every 100 cycles
    // (never more often than every 100 samples), so the phase does not drift
    // however long the stream.  f = 0 multiplies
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

    // ---- measures -------------------------------------------------------------------------
    // sqrt(sum |x|^2); complex single-precision data accumulates in double.
    // An empty vector gives 0.
    static float Norm(const VecReal32& x);
    static double Norm(const VecReal64& x);
    static double Norm(const VecCplx32& x);
    static double Norm(const VecCplx64& x);
    // Norm^2.
    static float SumSqrMag(const VecReal32& x);
    static double SumSqrMag(const VecCplx32& x);
    static double SumSqrMag(const VecCplx64& x);
    // Norm^2 / n (0 / 0, NaN, for an empty vector).
    static float MeanSqrMag(const VecReal32& x);
    static double MeanSqrMag(const VecCplx32& x);
    static double MeanSqrMag(const VecCplx64& x);
    // sqrt(Norm^2 / n), the root taken in double; the double form Norm / sqrt(n).
    static float RootMeanSqr(const VecReal32& x);
    static double RootMeanSqr(const VecReal64& x);
    static double RootMeanSqr(const VecCplx32& x);
    static double RootMeanSqr(const VecCplx64& x);
    // Largest value / arithmetic mean, for non-negative data such as powers
    // or magnitudes (1, 1, 4 gives 2).  Empty: NaN.
    static float PeakToAve(const VecReal32& x);

    // ---- sequences ------------------------------------------------------------------------
    // out[i] = in[0] + ... + in[i], summed left to right in the element
    // precision; out sized to in and may be in.
    static void CumSum(VecReal32& out, const VecReal32& in);
    static void CumSum(VecReal64& out, const VecReal64& in);
    // out sized count, out[i] = offset + slope * i, each element from its index.
    static void Ramp(VecReal32& out, int count, float offset, float slope);
    static void Ramp(VecReal64& out, int count, double offset, double slope);
    static void Ramp(VecInt32& out, int count, int offset, int slope);
    // r = sum_{k < count} a[ia + k] * b[ib + k] (complex: no conjugation;
    // no elements: 0).  The ranges must lie inside the vectors.
    static void DotProd(float& r, const VecReal32& a, int ia, const VecReal32& b, int ib, int count);
    static void DotProd(double& r, const VecReal64& a, int ia, const VecReal64& b, int ib, int count);
    static void DotProd(Cplx32& r, const VecCplx32& a, int ia, const VecCplx32& b, int ib, int count);
    static void DotProd(Cplx64& r, const VecCplx64& a, int ia, const VecCplx64& b, int ib, int count);

    // ---- correlation and convolution ------------------------------------------------------
    // Full cross-correlation, M = max(|a|, |b|), out sized 2M - 1:
    // out[k] = sum_i conj(b[i]) * a[i + k - (M - 1)], k = 0 .. 2M - 2 (no
    // conjugation for real data), the operands counting as 0 outside their
    // ranges; the lag of a against b is k - (M - 1).  An empty operand gives
    // 2M - 1 zeros, two empty operands an empty output.  out may be a or b.
    static void CrossCorr(VecReal32& out, const VecReal32& a, const VecReal32& b);
    static void CrossCorr(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
    // out sized outLength; out[k] = sum_{i < count} conj(a[ia + i]) *
    // b[ib + i + k], k = 0 .. outLength - 1, b read from ib to its end.  The
    // ranges must lie inside the vectors; out must be neither a nor b.
    static void CrossCorr(VecReal32& out, int outLength, const VecReal32& a, int ia, const VecReal32& b, int ib,
                          int count);
    static void CrossCorr(VecCplx32& out, int outLength, const VecCplx32& a, int ia, const VecCplx32& b, int ib,
                          int count);
    // out[k] = sum_i conj(b[i]) * a[i + k] for k = 0 .. size of out - 1; out
    // keeps its size (the caller sizes it) and must be neither a nor b.
    static void CrossCorr2(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
    // Full linear convolution, |a| + |b| - 1 points: out[k] = sum_i a[i] *
    // b[k - i].  An empty operand gives an empty output.  out may be a or b.
    // Complex data: four real convolutions of the parts, real part ar*br -
    // ai*bi, imaginary part ar*bi + ai*br.
    static void Conv(VecReal32& out, const VecReal32& a, const VecReal32& b);
    static void Conv(VecReal64& out, const VecReal64& a, const VecReal64& b);
    static void Conv(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
    static void Conv(VecCplx64& out, const VecCplx64& a, const VecCplx64& b);

    // ---- filter taps ----------------------------------------------------------------------
    // Hamming-windowed sinc designs, taps sized count; cutoffs are fractions
    // of the sampling rate in (0, 0.5) (band-pass: 0 < low < high < 0.5) and
    // count is at least 5.  A design the primitive refuses leaves count
    // zeros (a negative count none), never the vector's earlier contents.
    // The float forms design in double and round.
    static void LowPass(VecReal64& taps, double cutoff, int count);
    static void HighPass(VecReal64& taps, double cutoff, int count);
    static void BandPass(VecReal64& taps, double low, double high, int count);
    static void LowPass(VecReal32& taps, float cutoff, int count);
    static void HighPass(VecReal32& taps, float cutoff, int count);
    static void BandPass(VecReal32& taps, float low, float high, int count);

    // ---- smoothing and fractional indices ------------------------------------------------
    // Centred moving average of width w, out sized to in (out may be in).
    // Odd w: out[i] = mean of in[i - (w-1)/2 .. i + (w-1)/2]; even w: mean
    // of in[i - w/2 .. i + w/2 - 1].  Points whose window would leave the
    // data keep the input value; a width below 2 or above n copies in.
    static void MovingAverage(VecReal32& out, const VecReal32& in, int width);
    static void MovingAverage(VecReal64& out, const VecReal64& in, int width);
    // Linear interpolation of v at the fractional index x; beyond the first
    // or last segment that segment is extended (0, 10, 20 at 2.5 gives 25).
    // The fraction is rounded to float before the multiply.  One point gives
    // that point, an empty vector 0, a NaN index NaN.
    static float GetArbPointValue(const VecReal32& v, double x);
    // Integral of the linearly interpolated sequence from index a to index b
    // (trapezoidal over whole segments, exact over the partial end
    // segments); b < a gives the negated integral from b to a.  a and b are
    // clamped to 0 .. n - 1; fewer than two points give 0, a NaN bound NaN.
    static double Integrate(const VecReal32& v, double a, double b);
};

}  // namespace DSPL
