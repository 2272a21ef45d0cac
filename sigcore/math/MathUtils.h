#pragma once
// Scalar and element-wise mathematics of the signal-processing core: absolute
// values and magnitudes, squares and roots, rounding, trigonometry and unit
// phasors, guarded logarithms, powers and exponentials, the error and Bessel
// functions, integer powers of two, vector copies, first differences and
// element-wise extremes of two vectors.
//
// Every vector member runs one primitive of TargetLib over the visible
// window.  A destination form f(dst, src) resizes dst to the size of src (the
// vector resize rule) and writes dst[i] = f(src[i]); an in-place form f(v)
// rewrites v's window.  Sizes and index ranges are the caller's to keep.
// The logarithms replace a zero argument by the single-precision 1e-40
// (LOG_GUARD) and give -999 for a negative scalar argument.
//
// The small-matrix members (inverse, products, transpose, identity, row and
// column sums) serve the least-squares fits, whose normal matrices have one
// row and column per coefficient; the products are plain loops, the inverse
// is one call of the inversion primitive.
#include <cmath>
#include <cstdint>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class VecReal32;
class VecReal64;
class VecCplx32;
class VecCplx64;
class VecInt32;
class MatReal32;
class MatReal64;

class SIGCORE_EXPORT MathUtils {
public:
    // Whether the vector logarithms first add LOG_GUARD to every element.
    enum Log0CheckType : int { Log0CheckOff = 0, Log0CheckOn = 1 };

    // The single-precision 1e-40 widened to double.
    static constexpr double LOG_GUARD = 9.99994610111476e-41;

    // Whether x is a usable size, rate or span: above zero and finite (false for NaN).
    static bool IsPositiveFinite(double x) { return x > 0.0 && std::isfinite(x); }
    // The logarithm of a negative scalar argument.
    static constexpr double LOG_NEGATIVE = -999.0;

    // ---- absolute value and magnitude ---------------------------------------
    static void Abs(VecInt32& dst, const VecInt32& src);  // INT_MIN gives INT_MAX
    static void Abs(VecReal32& dst, const VecReal32& src);
    static void Abs(VecReal64& dst, const VecReal64& src);
    static void Abs(VecReal32& v);
    static void Abs(VecReal64& v);
    static float Abs(float x);
    static double Abs(double x);
    // Magnitudes sqrt(re^2 + im^2).
    static void Abs(VecReal32& dst, const VecCplx32& src);
    static void Abs(VecReal64& dst, const VecCplx64& src);
    static float Abs(Cplx32 z);
    static double Abs(Cplx64 z);

    // ---- squares and roots (complex: complex square, principal root) ---------
    static void Sqr(VecReal32& dst, const VecReal32& src);
    static void Sqr(VecReal64& dst, const VecReal64& src);
    static void Sqr(VecCplx32& dst, const VecCplx32& src);
    static void Sqr(VecCplx64& dst, const VecCplx64& src);
    static void Sqr(VecReal32& v);
    static void Sqr(VecReal64& v);
    static void Sqr(VecCplx32& v);
    static void Sqr(VecCplx64& v);
    static double Sqr(double x);
    static void Sqrt(VecReal32& dst, const VecReal32& src);
    static void Sqrt(VecReal64& dst, const VecReal64& src);
    static void Sqrt(VecCplx32& dst, const VecCplx32& src);
    static void Sqrt(VecCplx64& dst, const VecCplx64& src);
    static void Sqrt(VecReal32& v);
    static void Sqrt(VecReal64& v);
    static void Sqrt(VecCplx32& v);
    static void Sqrt(VecCplx64& v);
    static double Sqrt(double x);

    // ---- rounding to integral values, in place ---------------------------------
    // Round: halves away from zero, the sign kept for a zero result, values of
    // magnitude 2^52 or more (and infinities and NaN) unchanged.  Complex
    // vectors round their real and imaginary parts separately.
    static void Round(float* p, int n);
    static void Round(double* p, int n);
    static float Round(float x);
    static double Round(double x);
    static void Round(VecReal32& v);
    static void Round(VecReal64& v);
    static void Round(VecCplx32& v);
    static void Round(VecCplx64& v);
    static void Trunc(float* p, int n);
    static void Trunc(double* p, int n);
    static float Trunc(float x);
    static double Trunc(double x);
    static void Trunc(VecReal32& v);
    static void Trunc(VecReal64& v);
    static void Trunc(VecCplx32& v);
    static void Trunc(VecCplx64& v);
    static void Floor(float* p, int n);
    static void Floor(double* p, int n);
    static float Floor(float x);
    static double Floor(double x);
    static void Floor(VecReal32& v);
    static void Floor(VecReal64& v);
    static void Floor(VecCplx32& v);
    static void Floor(VecCplx64& v);
    static void Ceil(float* p, int n);
    static void Ceil(double* p, int n);
    static float Ceil(float x);
    static double Ceil(double x);
    static void Ceil(VecReal32& v);
    static void Ceil(VecReal64& v);
    static void Ceil(VecCplx32& v);
    static void Ceil(VecCplx64& v);

    // ---- trigonometry (radians) ----------------------------------------------------
    static void Cos(VecReal32& dst, const VecReal32& src);
    static void Cos(VecReal64& dst, const VecReal64& src);
    static double Cos(double x);
    static void Sin(VecReal32& dst, const VecReal32& src);
    static void Sin(VecReal64& dst, const VecReal64& src);
    static double Sin(double x);
    // dst[i] = cos(phase + step*i), i < n; the VecReal32 form builds the ramp
    // in single precision from step and phase rounded to float.
    static void Cos(VecReal32& dst, int n, double step, double phase);
    static void Cos(VecReal64& dst, int n, double step, double phase);
    static void Sin(VecReal32& dst, int n, double step, double phase);
    static void Sin(VecReal64& dst, int n, double step, double phase);
    static void Atan(VecReal32& dst, const VecReal32& src);
    static void Atan(VecReal64& dst, const VecReal64& src);
    static double Atan(double x);
    // atan2(y, x); dst takes the size of y.
    static void Atan2(VecReal32& dst, const VecReal32& y, const VecReal32& x);
    static void Atan2(VecReal64& dst, const VecReal64& y, const VecReal64& x);
    static double Atan2(double y, double x);

    // ---- unit phasors ------------------------------------------------------------------
    // (cos phase, sin phase).
    static void Expj(VecCplx32& dst, const VecReal32& phase);
    static void Expj(VecCplx64& dst, const VecReal64& phase);
    static Cplx32 Expj(float phase);
    static Cplx64 Expj(double phase);
    // Tone: dst[i] = exp(j(2 pi freq i + phase)), i < n; freq in cycles per
    // sample, phase in radians (passed by value: the continuation phase is
    // not returned).
    static void Expj(VecCplx32& dst, int n, float freq, float phase);
    static void Expj(VecCplx64& dst, int n, double freq, double phase);
    // The tone computed in double precision and rounded to single at the end.
    static void Expj_EP(VecCplx32& dst, int n, double freq, double phase);

    // ---- logarithms ------------------------------------------------------------------------
    // Vector forms: dst = src (resized), LOG_GUARD added when check is
    // Log0CheckOn, then the logarithm in place (0 gives -inf without the guard).
    static void Log10(VecReal32& dst, const VecReal32& src, Log0CheckType check);
    static void Log10(VecReal64& dst, const VecReal64& src, Log0CheckType check);
    static void Log10(VecReal32& v, Log0CheckType check);
    static void Log10(VecReal64& v, Log0CheckType check);
    static void Ln(VecReal32& dst, const VecReal32& src, Log0CheckType check);
    static void Ln(VecReal64& dst, const VecReal64& src, Log0CheckType check);
    static void Ln(VecReal32& v, Log0CheckType check);
    static void Ln(VecReal64& v, Log0CheckType check);
    // Scalar forms: -999 for x < 0, x = 0 replaced by LOG_GUARD.
    static double Log10(double x);
    static double Ln(double x);
    // Logarithm of x to base: numerator -999 for x < 0, else ln x (0 guarded);
    // divided by -999 for base < 0, else by ln base (0 guarded).
    static double LogB(double base, double x);
    static double Log2(double x);

    // ---- powers and exponentials ---------------------------------------------------------
    static void Pow(VecReal32& dst, const VecReal32& src, float p);
    static void Pow(VecReal64& dst, const VecReal64& src, double p);
    // In place; the window moves back to the buffer start.
    static void Pow(VecReal32& v, float p);
    static void Pow(VecReal64& v, double p);
    static double Pow(double x, double p);
    // e^x; the double forms give the smallest normal double for an
    // underflowed single element.
    static void Exp(VecReal32& dst, const VecReal32& src);
    static void Exp(VecReal64& dst, const VecReal64& src);
    static void Exp(VecReal32& v);
    static void Exp(VecReal64& v);
    static float Exp(float x);
    static double Exp(double x);
    // 10^x; the in-place forms work through a copy.
    static void Pow10(VecReal32& dst, const VecReal32& src);
    static void Pow10(VecReal64& dst, const VecReal64& src);
    static void Pow10(VecReal32& v);
    static void Pow10(VecReal64& v);
    static double Pow10(double x);
    static void Erf(VecReal32& dst, const VecReal32& src);
    static void Erf(VecReal64& dst, const VecReal64& src);
    static double Erf(double x);
    static float Erf(float x);

    // ---- complex conjugates ------------------------------------------------------------------
    static void Conj(VecCplx32& v);
    static void Conj(VecCplx64& v);
    // v[i] = conj(old v[n-1-i]).
    static void ConjFlip(VecCplx32& v);
    static void ConjFlip(VecCplx64& v);

    // ---- remainders, signs and Bessel functions ---------------------------------------------
    // Remainder of a/b with the sign of a (the float form computes in double).
    static double Fmod(double a, double b);
    static float Fmod(float a, float b);
    // 1, -1, or 0 (also for -0.0 and NaN).
    static double Sign(double x);
    static float Sign(float x);
    static int Sign(int x);
    // J_order(x) and Y_order(x) of the C library; dst takes the size of x.
    static void BesselFirstKind(VecReal64& dst, int order, VecReal64& x);
    static void BesselSecondKind(VecReal64& dst, int order, VecReal64& x);
    static double BesselFirstKind(int order, double x);
    static double BesselSecondKind(int order, double x);

    // ---- integer functions ---------------------------------------------------------------------
    // floor(sqrt(n)), corrected when the double root falls just short.
    static int SqrtInteger(int n);
    // How often n can be halved while above 1 (0 for n <= 1).
    static int Log2Integer(int n);
    // 2^n for n = 0 .. 30 (int) and 0 .. 62 (64-bit); 0 outside.
    static int Pow2Integer(int n);
    static std::int64_t Pow2Integer(std::int64_t n);
    // Smallest power of two >= n (1 for n <= 1), for n <= 2^30 (2^62).
    static int GetPowerOfTwoInteger_GTorEQ(int n);
    static std::int64_t GetPowerOfTwoInteger_GTorEQ(std::int64_t n);
    // 2^Log2Integer(n): the largest power of two <= n (1 for n <= 1).
    static int GetPowerOfTwoInteger_LTorEQ(int n);
    // True for 1, 2, 4, ... 2^30; false for 0 and negatives.
    static bool IsExactPowerOfTwoInteger(int n);

    // ---- copies ----------------------------------------------------------------------------------
    // Tail: dst = src[index ..] (resized to src size - index).
    static void Copy(VecReal32& dst, const VecReal32& src, int index);
    static void Copy(VecCplx32& dst, const VecCplx32& src, int index);
    static void Copy(VecReal64& dst, const VecReal64& src, int index);
    static void Copy(VecCplx64& dst, const VecCplx64& src, int index);
    static void Copy(VecInt32& dst, const VecInt32& src, int index);
    // Count: dst = src[index .. index+count-1] (count -1: to the end).
    static void Copy(VecReal32& dst, int count, const VecReal32& src, int index);
    static void Copy(VecCplx32& dst, int count, const VecCplx32& src, int index);
    static void Copy(VecReal64& dst, int count, const VecReal64& src, int index);
    static void Copy(VecCplx64& dst, int count, const VecCplx64& src, int index);
    static void Copy(VecInt32& dst, int count, const VecInt32& src, int index);
    // Ranged: dst[dstIndex ..] = src[srcIndex .. srcIndex+count-1] (count -1:
    // to the end of src); dst is neither resized nor checked.
    static void Copy(VecReal32& dst, int dstIndex, int count, const VecReal32& src, int srcIndex);
    static void Copy(VecCplx32& dst, int dstIndex, int count, const VecCplx32& src, int srcIndex);
    static void Copy(VecReal64& dst, int dstIndex, int count, const VecReal64& src, int srcIndex);
    static void Copy(VecCplx64& dst, int dstIndex, int count, const VecCplx64& src, int srcIndex);
    static void Copy(VecInt32& dst, int dstIndex, int count, const VecInt32& src, int srcIndex);

    // ---- differences and pairwise extremes --------------------------------------------------------
    // dst[k] = src[k+1] - src[k]; the result's window starts at buffer
    // element 1 of dst.  src holds at least one element (empty src: empty dst).
    static void Diff(VecReal32& dst, const VecReal32& src);
    static void Diff(VecReal64& dst, const VecReal64& src);
    // dst[i] = b[i] when b[i] > a[i] (Min: a[i] > b[i]), else a[i]; so ties
    // and NaN comparisons take a[i].  dst takes a's size.
    static void MaxVectorPairs(VecReal32& dst, const VecReal32& a, const VecReal32& b);
    static void MaxVectorPairs(VecReal64& dst, const VecReal64& a, const VecReal64& b);
    static void MinVectorPairs(VecReal32& dst, const VecReal32& a, const VecReal32& b);
    static void MinVectorPairs(VecReal64& dst, const VecReal64& a, const VecReal64& b);

    // ---- small matrices (row-major MatReal32 / MatReal64) ---------------------------------------
    // Each destination is resized by the matrix (or vector) resize rule; a
    // destination that is also an operand is computed through a temporary.
    // inv = a^-1 by the inversion primitive (partial pivoting).  A singular
    // matrix, or any other refusal of the primitive, raises 12004 "singular
    // matrix" (inv has been resized, its contents are undefined); a matrix
    // that is not square raises 10002 and leaves inv as it was.
    static void Inv(MatReal32& inv, const MatReal32& a);
    static void Inv(MatReal64& inv, const MatReal64& a);
    // y = a x: y[i] is the dot product of x with row i.  x must hold as many
    // elements as a has columns (else 10002, y untouched); a of no rows gives
    // an empty y.
    static void Mul(VecReal32& y, const MatReal32& a, const VecReal32& x);
    static void Mul(VecReal64& y, const MatReal64& a, const VecReal64& x);
    // c = a b, (rows of a) x (columns of b), each element summed in ascending
    // k; the MatReal32 form forms the products in single precision and
    // accumulates them in double.  b must have at least as many rows as a has
    // columns (else 10002, c untouched).
    static void Mul(MatReal32& c, const MatReal32& a, const MatReal32& b);
    static void Mul(MatReal64& c, const MatReal64& a, const MatReal64& b);
    // t = a transposed.
    static void Trns(MatReal32& t, const MatReal32& a);
    static void Trns(MatReal64& t, const MatReal64& a);
    // e = the n x n identity.
    static void Eye(MatReal32& e, int n);
    static void Eye(MatReal64& e, int n);
    // Single-precision sums of one row (left to right) or one column (top to
    // bottom), from 0; the index is not checked.
    static float SumRow(MatReal32& a, int row);
    static float SumCol(MatReal32& a, int col);
    // Self-test of the inversion: inverts the m x m matrices m - |i - j| for
    // m = 2 .. 6, writes each matrix, its inverse, the product and the sum of
    // |product - identity| (marked "(UH-OH!!!)" above 1e-5), then times
    // 10,000 inversions with DSPLTimer.  The report goes to the text file at
    // path (created or truncated), or to standard output for a null path; a
    // file that cannot be opened ends the test at once.
    static void MatrixInverseTimingTest(const char* path);
};

}  // namespace DSPL
