// Elementary-function and reduction primitives of TargetLib: magnitudes,
// powers and roots, trigonometric and exponential functions (the logarithms
// have a file of their own),
// the error function, extremes, sums, means, standard deviation, norms and
// dot products.
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

// ---- lane-wise accumulation ----------------------------------------------------------
// A reduction adds its terms in L independent lanes: term k goes to lane
// k mod L, in order, and the lanes are then added pairwise (lane j takes lane
// j + L/2, then lane j + L/4, ... until lane 0 holds the result).  The order
// of the additions is fixed, so every code path gives the same bits.  The
// lanes are one vector value (Vec<Acc, L>) that stays in registers; a pair of
// sums (real and imaginary parts) keeps the two sums of a lane side by side,
// lanes 0 .. L/2-1 in one vector and lanes L/2 .. L-1 in a second one.
//
// The input is read in blocks of L elements.  The last, partial block reads
// only the elements that exist (with masked loads where the code path has
// them) and gives the other lanes a term of +0.  That leaves a lane as it is:
// a lane starts at +0, and a sum rounded to nearest is -0 only when both
// terms are, so no lane is ever -0.  The lanes therefore hold exactly the
// sums of the terms that exist, in order, without a scalar tail that would
// take them out of their registers.

// Loads of a whole block: v = p[at .. at + W - 1].
struct WholeBlock {
    template <typename V, typename E>
    SIGCORE_INLINE void Load(V& v, const E* p, int at, int) const {
        std::memcpy(&v, p + at, sizeof v);
    }
};
// Loads of the last, partial block: v[k] = p[at + k] while at + k < valid,
// 0 past it; nothing from `valid` on is read.
struct PartBlock {
    template <typename V, typename E>
    SIGCORE_INLINE void Load(V& v, const E* p, int at, int valid) const {
        constexpr int W = sizeof(V) / sizeof(E);
        E t[W];
        // t is local, so p never points into it: no overlap check is needed.
        SIGCORE_VECTOR_LOOP
        for (int k = 0; k < W; ++k) t[k] = at + k < valid ? p[at + k] : E(0);
        std::memcpy(&v, t, sizeof v);
    }
};

// body(block, i, count) for the blocks of L elements from element 0: block
// loads the vectors, i is the block's first element and count the number of
// its elements (L except in the last, partial block).
template <int L, typename Body>
SIGCORE_INLINE void ForBlocks(int n, Body body) {
    int i = 0;
    for (; i <= n - L; i += L) body(WholeBlock{}, i, L);
    if (i < n) body(PartBlock{}, i, n - i);
}

template <typename V>
using LaneOf = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;

// r[k] = lane Index::At(k) of the lanes of a followed by those of b.
template <typename Index, typename V, int... K>
SIGCORE_INLINE void PermuteLanes(const V& a, const V& b, V& r, std::integer_sequence<int, K...>) {
    r = __builtin_shufflevector(a, b, Index::At(K)...);
}
template <typename Index, typename V>
SIGCORE_INLINE void Permute(const V& a, const V& b, V& r) {
    PermuteLanes<Index>(a, b, r, std::make_integer_sequence<int, sizeof(V) / sizeof(LaneOf<V>)>{});
}
// Lane maps of vectors of interleaved pairs.
struct RealParts {  // (a0 a0 a2 a2 ...)
    static constexpr int At(int k) { return k & ~1; }
};
struct ImagParts {  // (a1 a1 a3 a3 ...)
    static constexpr int At(int k) { return k | 1; }
};
struct SwapParts {  // (a1 a0 a3 a2 ...)
    static constexpr int At(int k) { return k ^ 1; }
};
template <int W>
struct EvenOfFirstOddOfSecond {  // (a0 b1 a2 b3 ...)
    static constexpr int At(int k) { return (k & 1) != 0 ? W + k : k; }
};
template <int From>
struct EachTwice {  // (a[From] a[From] a[From+1] a[From+1] ...)
    static constexpr int At(int k) { return From + k / 2; }
};
struct EvenLanes {  // (a0 a2 ... b0 b2 ...)
    static constexpr int At(int k) { return 2 * k; }
};
struct OddLanes {  // (a1 a3 ... b1 b3 ...)
    static constexpr int At(int k) { return 2 * k + 1; }
};

// The lanes of v added pairwise down to the first `Keep` (1 for one sum, 2
// for a pair side by side), stored at out.
template <typename V, typename H, int... K>
SIGCORE_INLINE void AddHalves(const V& v, H& half, std::integer_sequence<int, K...>) {
    constexpr int h = sizeof...(K);
    half = __builtin_shufflevector(v, v, K...) + __builtin_shufflevector(v, v, (h + K)...);
}
template <int Keep, typename V>
SIGCORE_INLINE void FoldLanes(const V& v, LaneOf<V>* out) {
    constexpr int w = sizeof(V) / sizeof(LaneOf<V>);
    if constexpr (w == Keep) {
        std::memcpy(out, &v, sizeof v);
    } else {
        Vec<LaneOf<V>, w / 2> half;
        AddHalves(v, half, std::make_integer_sequence<int, w / 2>{});
        FoldLanes<Keep>(half, out);
    }
}

// One sum: lanes added pairwise.
template <typename V>
SIGCORE_INLINE LaneOf<V> LaneTotal(const V& lanes) {
    LaneOf<V> total;
    FoldLanes<1>(lanes, &total);
    return total;
}
// A pair of sums side by side, lanes 0 .. L/2-1 in lo and L/2 .. L-1 in hi.
template <typename V>
SIGCORE_INLINE void PairTotal(const V& lo, const V& hi, LaneOf<V>& a, LaneOf<V>& b) {
    LaneOf<V> pair[2];
    FoldLanes<2>(V(lo + hi), pair);
    a = pair[0];
    b = pair[1];
}

// The complex products x[k] * y[k] of two vectors of interleaved pairs,
// (re, im) = (x.re y.re - x.im y.im, x.re y.im + x.im y.re).
template <typename V>
SIGCORE_INLINE void CplxProducts(const V& x, const V& y, V& r) {
    V xr, xi, ys;
    Permute<RealParts>(x, x, xr);
    Permute<ImagParts>(x, x, xi);
    Permute<SwapParts>(y, y, ys);
    const V p = xr * y;   // (x.re y.re, x.re y.im)
    const V q = xi * ys;  // (x.im y.im, x.im y.re)
    Permute<EvenOfFirstOddOfSecond<sizeof(V) / sizeof(LaneOf<V>)>>(V(p - q), V(p + q), r);
}

// re^2 + im^2 of the pairs of lo (pairs 0 ..) and hi (the pairs after them).
template <typename V>
SIGCORE_INLINE void SquaredMagnitudes(const V& lo, const V& hi, V& r) {
    const V l = lo * lo, h = hi * hi;
    V re2, im2;
    Permute<EvenLanes>(l, h, re2);
    Permute<OddLanes>(l, h, im2);
    r = re2 + im2;
}

constexpr int LANES_32F = 16;
constexpr int LANES_64F = 8;
using F8 = Vec<float, 8>;
using F16 = Vec<float, LANES_32F>;
using D8 = Vec<double, LANES_64F>;

// v = p[at .. at + 7] as doubles (in a partial block 0 from `valid` on).
template <typename Block>
SIGCORE_INLINE void LoadDoubles(Block block, D8& v, const float* p, int at, int valid) {
    F8 f;
    block.Load(f, p, at, valid);
    v = __builtin_convertvector(f, D8);
}
template <typename Block>
SIGCORE_INLINE void LoadDoubles(Block block, D8& v, const double* p, int at, int valid) {
    block.Load(v, p, at, valid);
}

// An array of complex elements as its interleaved parts.
template <typename C>
SIGCORE_INLINE const decltype(C::re)* Parts(const C* c) {
    return reinterpret_cast<const decltype(C::re)*>(c);
}

// The sum of src[i] in double, in 8 lanes.
template <typename T>
SIGCORE_INLINE double SumOf(const T* src, int n) {
    D8 lanes{};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        D8 x;
        LoadDoubles(block, x, src + i, 0, count);
        lanes += x;
    });
    return LaneTotal(lanes);
}
// The sums of the real and of the imaginary parts in double, in 8 lanes.
template <typename C>
SIGCORE_INLINE void PartSums(const C* src, int n, double& re, double& im) {
    D8 lo{}, hi{};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        const auto* x = Parts(src + i);
        D8 a, b;
        LoadDoubles(block, a, x, 0, 2 * count);
        LoadDoubles(block, b, x, LANES_64F, 2 * count);
        lo += a;
        hi += b;
    });
    PairTotal(lo, hi, re, im);
}
// S1 = sum x and S2 = sum x^2 in double, in 8 lanes each.
template <typename T>
SIGCORE_INLINE void PowerSums(const T* src, int n, double& s1, double& s2) {
    D8 a{}, b{};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        D8 x;
        LoadDoubles(block, x, src + i, 0, count);
        a += x;
        b += x * x;
    });
    s1 = LaneTotal(a);
    s2 = LaneTotal(b);
}
// The sum of re^2 + im^2 in double, in 8 lanes.
template <typename C>
SIGCORE_INLINE double SquaredNormOf(const C* src, int n) {
    D8 lanes{};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        const auto* x = Parts(src + i);
        D8 lo, hi, m;
        LoadDoubles(block, lo, x, 0, 2 * count);
        LoadDoubles(block, hi, x, LANES_64F, 2 * count);
        SquaredMagnitudes(lo, hi, m);
        lanes += m;
    });
    return LaneTotal(lanes);
}
// The sum of a[i] * b[i] in the elements' precision, one lane per element of V.
template <typename V, typename T>
SIGCORE_INLINE T RealDot(const T* a, const T* b, int n) {
    constexpr int lanes = sizeof(V) / sizeof(T);
    V sum{};
    ForBlocks<lanes>(n, [&](auto block, int i, int count) {
        V x, y;
        block.Load(x, a + i, 0, count);
        block.Load(y, b + i, 0, count);
        sum += x * y;
    });
    return LaneTotal(sum);
}
// The sum of the complex products a[i] * b[i], one lane per element of V.
template <typename V, typename C, typename P = decltype(C::re)>
SIGCORE_INLINE void CplxDot(const C* a, const C* b, int n, P& re, P& im) {
    constexpr int lanes = sizeof(V) / sizeof(P);
    V lo{}, hi{};
    ForBlocks<lanes>(n, [&](auto block, int i, int count) {
        const P* x = Parts(a + i);
        const P* y = Parts(b + i);
        V x0, x1, y0, y1, p0, p1;
        block.Load(x0, x, 0, 2 * count);
        block.Load(x1, x, lanes, 2 * count);
        block.Load(y0, y, 0, 2 * count);
        block.Load(y1, y, lanes, 2 * count);
        CplxProducts(x0, y0, p0);
        CplxProducts(x1, y1, p1);
        lo += p0;
        hi += p1;
    });
    PairTotal(lo, hi, re, im);
}

// The extreme value by `better` and the index of its first occurrence (a NaN
// never compares better, so it is kept only where it stands first).
template <typename T, typename Better>
inline void Extreme(const T* src, int n, T* value, int* index, Better better) {
    T m = src[0];
    int at = 0;
    for (int i = 1; i < n; ++i) {
        if (better(src[i], m)) {
            m = src[i];
            at = i;
        }
    }
    *value = m;
    if (index) *index = at;
}
template <typename T>
inline void Largest(const T* src, int n, T* max, int* index) {
    Extreme(src, n, max, index, [](T a, T b) { return a > b; });
}
template <typename T>
inline void Smallest(const T* src, int n, T* min, int* index) {
    Extreme(src, n, min, index, [](T a, T b) { return a < b; });
}

template <typename T>
inline T StdDevOf(double s1, double s2, int n) {
    const double nn = n;
    const double num = nn * s2 - s1 * s1;
    if (!(num > 0.0)) return T(0);
    return static_cast<T>(std::sqrt(num / (nn * (nn - 1.0))));
}

}  // namespace

// ---- magnitudes, powers and roots ------------------------------------------------------
void TargetLib::Abs_32s(const int* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](int x) { return x >= 0 ? x : (x == -2147483647 - 1 ? 2147483647 : -x); });
}
void TargetLib::Abs_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::fabs(x); });
}
void TargetLib::Abs_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::fabs(x); });
}
void TargetLib::Abs_32f_I(float* srcDst, int n) { Abs_32f(srcDst, srcDst, n); }
void TargetLib::Abs_64f_I(double* srcDst, int n) { Abs_64f(srcDst, srcDst, n); }

void TargetLib::Sqr_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return x * x; });
}
void TargetLib::Sqr_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return x * x; });
}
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

SIGCORE_HOT_KERNEL void TargetLib::Sqrt_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::sqrt(x); });
}
SIGCORE_HOT_KERNEL void TargetLib::Sqrt_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::sqrt(x); });
}
void TargetLib::Sqrt_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (Refused(n, src, dst)) return;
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

SIGCORE_HOT_KERNEL void TargetLib::Mag_32f(const float* re, const float* im, float* dst, int n) {
    if (!Refused(n, re, im, dst)) Map2(re, im, dst, n, [](float a, float b) { return std::sqrt(a * a + b * b); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_64f(const double* re, const double* im, double* dst, int n) {
    if (!Refused(n, re, im, dst)) Map2(re, im, dst, n, [](double a, double b) { return std::sqrt(a * a + b * b); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst))
        MapDistinct(src, dst, n, [](Cplx32 z) { return std::sqrt(z.re * z.re + z.im * z.im); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst))
        MapDistinct(src, dst, n, [](Cplx64 z) { return std::sqrt(z.re * z.re + z.im * z.im); });
}
SIGCORE_HOT_KERNEL void TargetLib::MagSqr_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx32 z) { return z.re * z.re + z.im * z.im; });
}
SIGCORE_HOT_KERNEL void TargetLib::MagSqr_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx64 z) { return z.re * z.re + z.im * z.im; });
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
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](float a, float b) { return std::atan2(a, b); });
}
void TargetLib::Atan2_64f(const double* y, const double* x, double* dst, int n) {
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](double a, double b) { return std::atan2(a, b); });
}
void TargetLib::Exp_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::exp(x); });
}
void TargetLib::Exp_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](double x) { return std::exp(x); });
    // A single underflowed result is reported as the smallest normal double.
    if (n == 1 && dst[0] < DBL_MIN) dst[0] = DBL_MIN;
}
void TargetLib::Pow10_32f(const float* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The destination is filled before the source is read (see the header).
    Set_32f(10.0f, dst, n);
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow10_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    Set_64f(10.0, dst, n);
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow_32f(const float* base, const float* exponent, float* dst, int n) {
    if (!Refused(n, base, exponent, dst)) Map2(base, exponent, dst, n, [](float b, float e) { return std::pow(b, e); });
}
void TargetLib::Pow_64f(const double* base, const double* exponent, double* dst, int n) {
    if (!Refused(n, base, exponent, dst))
        Map2(base, exponent, dst, n, [](double b, double e) { return std::pow(b, e); });
}
void TargetLib::Powx_32f(const float* src, float e, float* dst, int n) {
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
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32s(const int* src, int n, int* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32f(const float* src, int n, float* max, int* index) {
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

// ---- sums and means -----------------------------------------------------------------------------
void TargetLib::Sum_16s(const short* src, int n, short* sum) {
    if (Refused(n, src, sum)) return;
    long long s = 0;
    for (int i = 0; i < n; ++i) s += src[i];
    *sum = static_cast<short>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}
void TargetLib::Sum_32s(const int* src, int n, int* sum) {
    if (Refused(n, src, sum)) return;
    long long s = 0;
    for (int i = 0; i < n; ++i) s += src[i];
    *sum = Saturate32s(s);
}
void TargetLib::Sum_32f(const float* src, int n, float* sum) {
    if (Refused(n, src, sum)) return;
    *sum = static_cast<float>(SumOf(src, n));
}
void TargetLib::Sum_64f(const double* src, int n, double* sum) {
    if (Refused(n, src, sum)) return;
    *sum = SumOf(src, n);
}
void TargetLib::Sum_32fc(const Cplx32* src, int n, Cplx32* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    PartSums(src, n, re, im);
    *sum = {static_cast<float>(re), static_cast<float>(im)};
}
void TargetLib::Sum_64fc(const Cplx64* src, int n, Cplx64* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    PartSums(src, n, re, im);
    *sum = {re, im};
}
void TargetLib::Mean_32f(const float* src, int n, float* mean) {
    if (Refused(n, src, mean)) return;
    *mean = static_cast<float>(SumOf(src, n) / n);
}
void TargetLib::Mean_64f(const double* src, int n, double* mean) {
    if (Refused(n, src, mean)) return;
    *mean = SumOf(src, n) / n;
}
void TargetLib::Mean_32fc(const Cplx32* src, int n, Cplx32* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    PartSums(src, n, re, im);
    *mean = {static_cast<float>(re / n), static_cast<float>(im / n)};
}
void TargetLib::Mean_64fc(const Cplx64* src, int n, Cplx64* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    PartSums(src, n, re, im);
    *mean = {re / n, im / n};
}
void TargetLib::StdDev_32f(const float* src, int n, float* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    PowerSums(src, n, s1, s2);
    *stdDev = StdDevOf<float>(s1, s2, n);
}
void TargetLib::StdDev_64f(const double* src, int n, double* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    PowerSums(src, n, s1, s2);
    *stdDev = StdDevOf<double>(s1, s2, n);
}

// ---- norms and dot products (hot: dispatched) -----------------------------------------------------
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_32f(const float* src, int n, float* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(RealDot<F16>(src, src, n));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_64f(const double* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(RealDot<D8>(src, src, n));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_32fc64f(const Cplx32* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(SquaredNormOf(src, n));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_64fc64f(const Cplx64* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(SquaredNormOf(src, n));
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32f(const float* src1, const float* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = RealDot<F16>(src1, src2, n);
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_64f(const double* src1, const double* src2, int n, double* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = RealDot<D8>(src1, src2, n);
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32fc(const Cplx32* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    float re = 0, im = 0;
    CplxDot<F16>(src1, src2, n, re, im);
    *dp = {re, im};
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_64fc(const Cplx64* src1, const Cplx64* src2, int n, Cplx64* dp) {
    if (Refused(n, src1, src2, dp)) return;
    double re = 0, im = 0;
    CplxDot<D8>(src1, src2, n, re, im);
    *dp = {re, im};
}
// Real taps against interleaved complex data: each tap is spread over the two
// parts of its sample.
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32f32fc(const float* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    F16 lo{}, hi{};
    ForBlocks<LANES_32F>(n, [&](auto block, int i, int count) {
        const float* x = Parts(src2 + i);
        F16 t, x0, x1, t0, t1;
        block.Load(t, src1 + i, 0, count);
        block.Load(x0, x, 0, 2 * count);
        block.Load(x1, x, LANES_32F, 2 * count);
        Permute<EachTwice<0>>(t, t, t0);
        Permute<EachTwice<LANES_32F / 2>>(t, t, t1);
        lo += t0 * x0;
        hi += t1 * x1;
    });
    float re = 0, im = 0;
    PairTotal(lo, hi, re, im);
    *dp = {re, im};
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_16s(const short* src1, const short* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    // Exact in 64-bit integers, rounded to float once.
    long long s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<int>(src1[i]) * static_cast<int>(src2[i]);
    *dp = static_cast<float>(s);
}

}  // namespace DSPL
