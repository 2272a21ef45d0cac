// Elementary-function primitives of TargetLib: magnitudes, powers and roots,
// trigonometric and exponential functions (the logarithms have a file of
// their own), the error function and the extremes.  The sums, means,
// standard deviations, norms and dot products are in TargetLibReduce.cpp.
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

// The extreme value by `better` and the index of its first occurrence (a NaN
// never compares better, so it is kept only where it stands first).
template <typename T, typename Better>
inline void Extreme(const T* src, int n, T* value, int* index, Better better) {
    // Reads src[0] unconditionally, so n must be at least 1; the public functions call Refused
    // first for that reason. Starting from the first element instead of a sentinel also means that
    // no limit value is needed for each type.
    T m = src[0];
    int at = 0;
    for (int i = 1; i < n; ++i) {
        // The comparison has to stay strict for the index to be that of the first occurrence. With
        // `>` over {3, 7, 7, 2}, the 7 at index 1 replaces 3, the 7 at index 2 fails 7 > 7, and
        // the result is 7 at 1.
        if (better(src[i], m)) {
            m = src[i];
            at = i;
        }
    }
    *value = m;
    // The value-only forms pass a null index; the extreme itself has already been written by then.
    if (index) *index = at;
}
// Positive and negative zero compare equal, so whichever of them comes first is the one returned,
// sign included. The same holds for Smallest.
template <typename T>
inline void Largest(const T* src, int n, T* max, int* index) {
    Extreme(src, n, max, index, [](T a, T b) { return a > b; });
}
template <typename T>
inline void Smallest(const T* src, int n, T* min, int* index) {
    Extreme(src, n, min, index, [](T a, T b) { return a < b; });
}

// The squared magnitudes re^2 + im^2 of the W complex values at z, in order,
// W the lanes of a vector V of floats: the squares are taken on the
// interleaved values (two vectors), the real and the imaginary squares
// separated by one permutation each and added.  The sum is the same IEEE sum
// of the two rounded squares on every code path (it cannot become a
// multiply-add).  With 8 lanes the permutations stay within each half (one
// instruction each) and one more puts the sums in order; Fix is applied to
// the values before they are stored, so that a square root on the way costs
// nothing more.
template <int W>
struct Magnitudes;
template <>
struct Magnitudes<4> {
    using V = Vec<float, 4>;
    // Indices 0-3 pick from a and 4-7 from b. With a = {re0², im0², re1², im1²} and b holding
    // values 2 and 3, the even indices gather re0² re1² re2² re3² and the odd ones the matching
    // im², so the sums are already in source order.
    SIGCORE_INLINE static V Squares(const V& a, const V& b) {
        return __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
    }
    // Squares leaves the lanes in order here; Fix exists so that ComplexMagnitudes can treat all
    // widths alike.
    SIGCORE_INLINE static V Fix(const V& v) { return v; }
};
template <>
struct Magnitudes<8> {
    using V = Vec<float, 8>;
    // The magnitudes of the values 0 1 4 5 2 3 6 7.
    SIGCORE_INLINE static V Squares(const V& a, const V& b) {
        // a holds values 0-3 and b values 4-7. Each half of the result draws on the same half of a
        // and b: the lower half takes 0 1 from a and 4 5 from b, the upper half 2 3 and 6 7. Any
        // change to these indices needs a matching change in Fix.
        return __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14) +
               __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    }
    // Undoes the order left by Squares: lanes 2 and 3 of the result take lanes 4 and 5, which hold
    // values 2 and 3, while lanes 4 and 5 take lanes 2 and 3, which hold values 4 and 5. Without
    // it the middle four results of every eight would be stored in the wrong places.
    SIGCORE_INLINE static V Fix(const V& v) { return __builtin_shufflevector(v, v, 0, 1, 4, 5, 2, 3, 6, 7); }
};
template <>
struct Magnitudes<16> {
    using V = Vec<float, 16>;
    SIGCORE_INLINE static V Squares(const V& a, const V& b) {
        // These indices run across the whole of both vectors, evens for the real squares and odds
        // for the imaginary ones, so the sums come out in order and Fix has nothing to do.
        return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30) +
               __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    }
    SIGCORE_INLINE static V Fix(const V& v) { return v; }
};

// dst[i] = re^2 + im^2 of src[i], or its square root when ROOT, on vectors of
// B bytes.  The last, partial vector goes through a local copy padded with
// zeros, so every value comes from the vector formula.
template <int B, bool ROOT>
SIGCORE_INLINE void ComplexMagnitudes(const Cplx32* src, float* dst, int n) {
    // 16, 32 and 64 bytes give 4, 8 and 16 lanes. Another width does not compile, because the
    // primary Magnitudes template has no definition.
    constexpr int w = B / static_cast<int>(sizeof(float));
    using M = Magnitudes<w>;
    using V = typename M::V;
    // Reads 2 * w floats from f whatever count is, and writes count results. The caller must
    // therefore supply a full pair of vectors even for a partial result.
    auto one = [](const float* f, float* out, int count) SIGCORE_BODY {
        V a, b;
        std::memcpy(&a, f, sizeof a);
        std::memcpy(&b, f + w, sizeof b);
        // Squares receives values that are already squared; it separates and adds them. A
        // component above about 1.84e19 squares to infinity in float, and MagdBV in the logarithm
        // file sends such sums to its patch.
        V p = M::Squares(a * a, b * b);
        if constexpr (ROOT) {
            // The root acts on each lane by itself, so it may run while the lanes are still out of
            // order.
            for (int j = 0; j < w; ++j) p[j] = std::sqrt(p[j]);
        }
        p = M::Fix(p);
        // Copying count floats rather than the whole vector keeps the tail from writing past dst[n
        // - 1]. memcpy also lets out have any alignment.
        std::memcpy(out, &p, static_cast<std::size_t>(count) * sizeof(float));
    };
    // Views the array as interleaved floats re0, im0, re1, im1 and so on. This depends on Cplx32
    // being exactly two floats with no padding.
    const float* f = &src->re;
    int i = 0;
    // Value i starts at float 2 * i. With n = 10 and w = 4 the loop handles i = 0 and i = 4, and
    // leaves two values for the tail.
    for (; i + w <= n; i += w) one(f + 2 * i, dst + i, w);
    if (i < n) {
        // Room for w complex values, zeroed so that the lanes beyond the tail compute plain zeros,
        // which are not copied out. Loading straight from src here would read past its end.
        float t[2 * w] = {};
        std::memcpy(t, f + 2 * i, static_cast<std::size_t>(n - i) * sizeof(Cplx32));
        one(t, dst + i, n - i);
    }
}

}  // namespace

// ---- magnitudes, powers and roots ------------------------------------------------------
void TargetLib::Abs_32s(const int* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The most negative int has no positive counterpart and negating it would overflow, so it
    // saturates to 2147483647. It is written as -2147483647 - 1 because 2147483648 does not fit in
    // an int.
    Map(src, dst, n, [](int x) { return x >= 0 ? x : (x == -2147483647 - 1 ? 2147483647 : -x); });
}
void TargetLib::Abs_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::fabs(x); });
}
void TargetLib::Abs_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::fabs(x); });
}
// The in-place forms pass one array as both source and destination and leave the argument check to
// the function they call. That function must therefore keep working when src equals dst.
void TargetLib::Abs_32f_I(float* srcDst, int n) { Abs_32f(srcDst, srcDst, n); }
void TargetLib::Abs_64f_I(double* srcDst, int n) { Abs_64f(srcDst, srcDst, n); }

void TargetLib::Sqr_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return x * x; });
}
void TargetLib::Sqr_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return x * x; });
}
// (a + bi)² = (a² - b²) + 2ab i, so 3 + 4i gives -7 + 24i. The lambda takes z by value, so both
// parts are computed from the original even when Sqr_32fc_I overwrites the source.
void TargetLib::Sqr_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst))
        Map(src, dst, n, [](Cplx32 z) { return Cplx32{z.re * z.re - z.im * z.im, 2.0f * z.re * z.im}; });
}
void TargetLib::Sqr_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst))
        Map(src, dst, n, [](Cplx64 z) { return Cplx64{z.re * z.re - z.im * z.im, 2.0 * z.re * z.im}; });
}
void TargetLib::Sqr_32f_I(float* srcDst, int n) { Sqr_32f(srcDst, srcDst, n); }
void TargetLib::Sqr_64f_I(double* srcDst, int n) { Sqr_64f(srcDst, srcDst, n); }
void TargetLib::Sqr_32fc_I(Cplx32* srcDst, int n) { Sqr_32fc(srcDst, srcDst, n); }
void TargetLib::Sqr_64fc_I(Cplx64* srcDst, int n) { Sqr_64fc(srcDst, srcDst, n); }

void TargetLib::Sqrt_32f(const float* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The body ignores the argument from OnPath, which the complex float kernels below read as the
    // vector width in bytes. IEEE square roots are correctly rounded, so the width cannot change a
    // result; a negative input gives NaN.
    OnPath([&](auto) SIGCORE_BODY { Map(src, dst, n, [](float x) { return std::sqrt(x); }); });
}
void TargetLib::Sqrt_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY { Map(src, dst, n, [](double x) { return std::sqrt(x); }); });
}
void TargetLib::Sqrt_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (Refused(n, src, dst)) return;
    // Takes the principal root, whose real part is not negative: 3 + 4i gives 2 + i. On the
    // negative real axis the sign of a zero imaginary part selects the half-plane, so -4 + 0i
    // gives 2i and -4 - 0i gives -2i. The result is held in r before dst[i] is written, which lets
    // Sqrt_32fc_I share this loop.
    for (int i = 0; i < n; ++i) {
        const std::complex<float> r = std::sqrt(std::complex<float>(src[i].re, src[i].im));
        dst[i] = {r.real(), r.imag()};
    }
}
void TargetLib::Sqrt_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (Refused(n, src, dst)) return;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> r = std::sqrt(std::complex<double>(src[i].re, src[i].im));
        dst[i] = {r.real(), r.imag()};
    }
}
void TargetLib::Sqrt_32f_I(float* srcDst, int n) { Sqrt_32f(srcDst, srcDst, n); }
void TargetLib::Sqrt_64f_I(double* srcDst, int n) { Sqrt_64f(srcDst, srcDst, n); }
void TargetLib::Sqrt_32fc_I(Cplx32* srcDst, int n) { Sqrt_32fc(srcDst, srcDst, n); }
void TargetLib::Sqrt_64fc_I(Cplx64* srcDst, int n) { Sqrt_64fc(srcDst, srcDst, n); }

void TargetLib::Mag_32f(const float* re, const float* im, float* dst, int n) {
    if (Refused(n, re, im, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // The plain formula, without the rescaling of std::hypot: 3 and 4 give 5, but a component
        // above about 1.84e19 gives infinity although the magnitude itself might fit in a float.
        Map2(re, im, dst, n, [](float a, float b) { return std::sqrt(a * a + b * b); });
    });
}
void TargetLib::Mag_64f(const double* re, const double* im, double* dst, int n) {
    if (Refused(n, re, im, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // The same formula in double, where squares overflow from about 1.34e154.
        Map2(re, im, dst, n, [](double a, double b) { return std::sqrt(a * a + b * b); });
    });
}
void TargetLib::Mag_32fc(const Cplx32* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The width is taken from the type of bytes, since a template argument must be a compile-time
    // constant and the value of a function parameter is not one. The true asks for the root.
    OnPath([&](auto bytes) SIGCORE_BODY { ComplexMagnitudes<decltype(bytes)::value, true>(src, dst, n); });
}
void TargetLib::Mag_64fc(const Cplx64* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](Cplx64 z) { return std::sqrt(z.re * z.re + z.im * z.im); });
    });
}
// MagdBV calls this once for the whole array and again in blocks of 256 for its patch, and relies
// on getting the same bits both times. That holds because a value goes through the same vector
// formula wherever it falls in a block, the padded tail included.
void TargetLib::MagSqr_32fc(const Cplx32* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto bytes) SIGCORE_BODY { ComplexMagnitudes<decltype(bytes)::value, false>(src, dst, n); });
}
void TargetLib::MagSqr_64fc(const Cplx64* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // ComplexMagnitudes handles floats alone, so the double forms work one element at a time.
        MapDistinct(src, dst, n, [](Cplx64 z) { return z.re * z.re + z.im * z.im; });
    });
}

// ---- transcendental functions ---------------------------------------------------------------
void TargetLib::Cos_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::cos(x); });
}
void TargetLib::Cos_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::cos(x); });
}
void TargetLib::Sin_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::sin(x); });
}
void TargetLib::Sin_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::sin(x); });
}
void TargetLib::Expj_32f(const float* src, Cplx32* dst, int n) {
    // The unit phasor e^(jx) with x in radians: 0 gives 1 + 0j. An infinite angle gives NaN in
    // both parts.
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](float x) { return Cplx32{std::cos(x), std::sin(x)}; });
}
void TargetLib::Expj_64f(const double* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](double x) { return Cplx64{std::cos(x), std::sin(x)}; });
}
void TargetLib::Atan_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::atan(x); });
}
void TargetLib::Atan_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::atan(x); });
}
void TargetLib::Atan2_32f(const float* y, const float* x, float* dst, int n) {
    // The order is y, then x, as in std::atan2, and the signs of both choose the quadrant: y = 1,
    // x = -1 gives 3π/4, where Atan_32f of the quotient -1 would give -π/4.
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](float a, float b) { return std::atan2(a, b); });
}
void TargetLib::Atan2_64f(const double* y, const double* x, double* dst, int n) {
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](double a, double b) { return std::atan2(a, b); });
}
void TargetLib::Exp_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::exp(x); });
}
// The length matters to the result: -1000 on its own returns DBL_MIN, while the same value in an
// array of two returns 0. The test also catches subnormal results, and leaves NaN alone because
// the comparison is false for it.
void TargetLib::Exp_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](double x) { return std::exp(x); });
    // A single underflowed result is reported as the smallest normal double.
    if (n == 1 && dst[0] < DBL_MIN) dst[0] = DBL_MIN;
}
// dst must not be the same array as src: the fill would replace the exponents, and each result
// would become 10^10.
void TargetLib::Pow10_32f(const float* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The destination is filled before the source is read (see the header).
    Set_32f(10.0f, dst, n);
    // The base is the 10 just stored in dst[i], so an exponent of 2 gives 100.
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow10_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    // As in the float form, this fill comes before src is read, so the arrays must be separate
    // here too.
    Set_64f(10.0, dst, n);
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow_32f(const float* base, const float* exponent, float* dst, int n) {
    // Follows std::pow: a negative finite base with a finite non-integer exponent gives NaN, and
    // an exponent of 0 gives 1 for any base.
    if (!Refused(n, base, exponent, dst)) Map2(base, exponent, dst, n, [](float b, float e) { return std::pow(b, e); });
}
void TargetLib::Pow_64f(const double* base, const double* exponent, double* dst, int n) {
    if (!Refused(n, base, exponent, dst))
        Map2(base, exponent, dst, n, [](double b, double e) { return std::pow(b, e); });
}
void TargetLib::Powx_32f(const float* src, float e, float* dst, int n) {
    // One exponent serves the whole array, captured by value: with e = 2, {3, -4} becomes {9, 16}.
    if (!Refused(n, src, dst)) Map(src, dst, n, [e](float b) { return std::pow(b, e); });
}
void TargetLib::Powx_64f(const double* src, double e, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [e](double b) { return std::pow(b, e); });
}
void TargetLib::Erf_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::erf(x); });
}
void TargetLib::Erf_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::erf(x); });
}

// ---- extremes ----------------------------------------------------------------------------------
void TargetLib::Max_16s(const short* src, int n, short* max) {
    // The null index makes Extreme skip the position. A refused call leaves *max untouched, so a
    // caller that may pass an empty array should set it beforehand.
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_32s(const int* src, int n, int* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_32f(const float* src, int n, float* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_64f(const double* src, int n, double* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::MaxIndx_16s(const short* src, int n, short* max, int* index) {
    // Here index is checked along with the other pointers, so a null index makes the whole call do
    // nothing instead of returning the value alone.
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32s(const int* src, int n, int* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32f(const float* src, int n, float* max, int* index) {
    // {1, NaN, 3} gives 3 at index 2, since NaN > 1 is false and 3 > 1 is true. {NaN, 1, 3} gives
    // NaN at index 0, because nothing compares greater than NaN.
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_64f(const double* src, int n, double* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::Min_16s(const short* src, int n, short* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_32s(const int* src, int n, int* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_32f(const float* src, int n, float* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_64f(const double* src, int n, double* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::MinIndx_16s(const short* src, int n, short* min, int* index) {
    // The index counts from 0 and ties go to the earliest element: {4, -2, -2} gives -2 at index
    // 1.
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_32s(const int* src, int n, int* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_32f(const float* src, int n, float* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_64f(const double* src, int n, double* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}

}  // namespace DSPL
