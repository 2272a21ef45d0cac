// Reduction primitives of TargetLib: sums, means, standard deviation, norms
// and dot products.
//
// The floating-point reductions add their terms in L independent lanes (16
// in float, 8 in double): term k goes to lane k mod L, in order, and the
// lanes are then added pairwise (lane j takes lane j + L/2, then lane
// j + L/4, ... until lane 0 holds the result).  That order is their defined
// arithmetic and does not depend on the instruction set, so every code path
// gives the same bits.  A code path holds the lanes in vectors of its own
// width W: L / W vectors for one sum, the lanes in order; a pair of sums
// (real and imaginary parts) keeps the two sums of a lane side by side, in
// 2L / W vectors.  Every lane permutation stays within one vector, so the
// vectors of each path are its registers.
//
// The input is read in blocks of L elements.  The last, partial block reads
// only the elements that exist (with masked loads where the path has them)
// and gives the other lanes a term of +0.  That leaves a lane as it is: a
// lane starts at +0, and a sum rounded to nearest is -0 only when both terms
// are, so no lane is ever -0.  The lanes therefore hold exactly the sums of
// the terms that exist, in order, and no scalar tail takes them out of their
// registers.
//
// The dot products and norms are dispatched: one body per code path
// (AVX-512, AVX2, baseline) in a table chosen when the library loads.  The
// sums, means and standard deviations run the baseline body.
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

constexpr int LANES_32F = 16;
constexpr int LANES_64F = 8;
template <typename E>
constexpr int LanesOf = sizeof(E) == sizeof(float) ? LANES_32F : LANES_64F;

// Vectors of B bytes of E, their element type and their width.
template <int B, typename E>
using VecB = Vec<E, B / static_cast<int>(sizeof(E))>;
template <typename V>
using LaneOf = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;
template <typename V>
constexpr int WidthOf = static_cast<int>(sizeof(V) / sizeof(LaneOf<V>));

#define SIGCORE_UNROLL _Pragma("GCC unroll 16")

// ---- blocks ---------------------------------------------------------------------------

// Loads of a whole block: v = p[at .. at + W - 1].
struct WholeBlock {
    template <typename V, typename E>
    SIGCORE_INLINE void Load(V& v, const E* p, int at, int) const {
        std::memcpy(&v, p + at, sizeof v);
    }
};

// Loads of the last, partial block: v[k] = p[at + k] while at + k < valid,
// 0 from there on; nothing from index `valid` on is read.  Only the one
// vector that straddles `valid` needs an element-wise load; the compiler
// turns that loop into one masked load where the code path has them (AVX,
// AVX-512), so it must stay a loop rather than be unrolled into elements.
struct PartBlock {
    template <typename V, typename E>
    SIGCORE_INLINE void Load(V& v, const E* p, int at, int valid) const {
        constexpr int w = WidthOf<V>;
        if (valid - at >= w) {
            std::memcpy(&v, p + at, sizeof v);
        } else if (valid - at <= 0) {
            v = V{};
        } else {
            // Indices as wide as the elements, so the mask has the loads' width.
            using I = std::conditional_t<sizeof(E) == 8, long long, int>;
            const E* q = p + at;
            const I count = valid - at;
            E t[w];
            // t is local, so q never points into it: no overlap check is needed.
            SIGCORE_VECTOR_LOOP
            _Pragma("GCC unroll 1")
            for (I k = 0; k < w; ++k) t[k] = k < count ? q[k] : E(0);
            std::memcpy(&v, t, sizeof v);
        }
    }
};

// body(block, i, count) for the blocks of L elements: block loads the
// vectors, i is the block's first element and count the number of its
// elements (L except in the last, partial block).
template <int L, typename Body>
SIGCORE_INLINE void ForBlocks(int n, Body body) {
    int i = 0;
    for (; i <= n - L; i += L) body(WholeBlock{}, i, L);
    if (i < n) body(PartBlock{}, i, n - i);
}

// ---- lane permutations ------------------------------------------------------------------

// r[k] = lane Index::At(k) of the lanes of a followed by those of b.
template <typename Index, typename V, int... K>
SIGCORE_INLINE void PermuteLanes(const V& a, const V& b, V& r, std::integer_sequence<int, K...>) {
    r = __builtin_shufflevector(a, b, Index::At(K)...);
}
template <typename Index, typename V>
SIGCORE_INLINE void Permute(const V& a, const V& b, V& r) {
    PermuteLanes<Index>(a, b, r, std::make_integer_sequence<int, WidthOf<V>>{});
}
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
struct EachTwice {  // (a[From] a[From] a[From + 1] a[From + 1] ...)
    static constexpr int At(int k) { return From + k / 2; }
};
struct EvenLanes {  // (a0 a2 ... b0 b2 ...)
    static constexpr int At(int k) { return 2 * k; }
};
struct OddLanes {  // (a1 a3 ... b1 b3 ...)
    static constexpr int At(int k) { return 2 * k + 1; }
};

// ---- the pairwise sum of the lanes ------------------------------------------------------

template <typename V, typename H, int... K>
SIGCORE_INLINE void AddHalves(const V& v, H& half, std::integer_sequence<int, K...>) {
    constexpr int h = sizeof...(K);
    half = __builtin_shufflevector(v, v, K...) + __builtin_shufflevector(v, v, (h + K)...);
}
// The lanes of one vector added pairwise down to the first `Keep`.
template <int Keep, typename V>
SIGCORE_INLINE void FoldVector(const V& v, LaneOf<V>* out) {
    constexpr int w = WidthOf<V>;
    if constexpr (w == Keep) {
        std::memcpy(out, &v, sizeof v);
    } else {
        Vec<LaneOf<V>, w / 2> half;
        AddHalves(v, half, std::make_integer_sequence<int, w / 2>{});
        FoldVector<Keep>(half, out);
    }
}
// The lanes of acc[0 .. N-1] added pairwise down to the first `Keep` (1 for
// one sum, 2 for a pair side by side).
template <int Keep, int N, typename V>
SIGCORE_INLINE void FoldLanes(V* acc, LaneOf<V>* out) {
    if constexpr (N > 1) {
        SIGCORE_UNROLL
        for (int k = 0; k < N / 2; ++k) acc[k] += acc[k + N / 2];
        FoldLanes<Keep, N / 2>(acc, out);
    } else {
        FoldVector<Keep>(acc[0], out);
    }
}
template <int N, typename V>
SIGCORE_INLINE LaneOf<V> Total(V (&acc)[N]) {
    LaneOf<V> total;
    FoldLanes<1, N>(acc, &total);
    return total;
}
template <int N, typename V>
SIGCORE_INLINE void PairTotal(V (&acc)[N], LaneOf<V>& a, LaneOf<V>& b) {
    LaneOf<V> pair[2];
    FoldLanes<2, N>(acc, pair);
    a = pair[0];
    b = pair[1];
}

// ---- terms ------------------------------------------------------------------------------

// v = p[at .. at + W - 1] as doubles (0 from `valid` on in a partial block).
template <typename Block, typename D>
SIGCORE_INLINE void LoadDoubles(Block block, D& v, const float* p, int at, int valid) {
    Vec<float, WidthOf<D>> f;
    block.Load(f, p, at, valid);
    v = __builtin_convertvector(f, D);
}
template <typename Block, typename D>
SIGCORE_INLINE void LoadDoubles(Block block, D& v, const double* p, int at, int valid) {
    block.Load(v, p, at, valid);
}

// An array of complex elements as its interleaved parts.
template <typename C>
SIGCORE_INLINE const decltype(C::re)* Parts(const C* c) {
    return reinterpret_cast<const decltype(C::re)*>(c);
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
    Permute<EvenOfFirstOddOfSecond<WidthOf<V>>>(V(p - q), V(p + q), r);
}

// re^2 + im^2 of the pairs of lo followed by those of hi.
template <typename V>
SIGCORE_INLINE void SquaredMagnitudes(const V& lo, const V& hi, V& r) {
    const V l = lo * lo, h = hi * hi;
    V re2, im2;
    Permute<EvenLanes>(l, h, re2);
    Permute<OddLanes>(l, h, im2);
    r = re2 + im2;
}

// ---- the reductions, on vectors of B bytes ----------------------------------------------

// The sum of src[i] in double.
template <int B, typename T>
SIGCORE_INLINE double SumOf(const T* src, int n) {
    using D = VecB<B, double>;
    constexpr int w = WidthOf<D>, vectors = LANES_64F / w;
    D lanes[vectors] = {};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            D x;
            LoadDoubles(block, x, src + i, k * w, count);
            lanes[k] += x;
        }
    });
    return Total(lanes);
}
// The sums of the real and of the imaginary parts in double.
template <int B, typename C>
SIGCORE_INLINE void PartSums(const C* src, int n, double& re, double& im) {
    using D = VecB<B, double>;
    constexpr int w = WidthOf<D>, vectors = 2 * LANES_64F / w;
    D lanes[vectors] = {};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        const auto* x = Parts(src + i);
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            D v;
            LoadDoubles(block, v, x, k * w, 2 * count);
            lanes[k] += v;
        }
    });
    PairTotal(lanes, re, im);
}
// S1 = sum x and S2 = sum x^2 in double.
template <int B, typename T>
SIGCORE_INLINE void PowerSums(const T* src, int n, double& s1, double& s2) {
    using D = VecB<B, double>;
    constexpr int w = WidthOf<D>, vectors = LANES_64F / w;
    D a[vectors] = {}, b[vectors] = {};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            D x;
            LoadDoubles(block, x, src + i, k * w, count);
            a[k] += x;
            b[k] += x * x;
        }
    });
    s1 = Total(a);
    s2 = Total(b);
}
// The sum of re^2 + im^2 in double.
template <int B, typename C>
SIGCORE_INLINE double SquaredNormOf(const C* src, int n) {
    using D = VecB<B, double>;
    constexpr int w = WidthOf<D>, vectors = LANES_64F / w;
    D lanes[vectors] = {};
    ForBlocks<LANES_64F>(n, [&](auto block, int i, int count) {
        const auto* x = Parts(src + i);
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            D lo, hi, m;
            LoadDoubles(block, lo, x, 2 * k * w, 2 * count);
            LoadDoubles(block, hi, x, 2 * k * w + w, 2 * count);
            SquaredMagnitudes(lo, hi, m);
            lanes[k] += m;
        }
    });
    return Total(lanes);
}
// The sum of a[i] * b[i] in the elements' precision.
template <int B, typename T>
SIGCORE_INLINE T RealDot(const T* a, const T* b, int n) {
    using V = VecB<B, T>;
    constexpr int w = WidthOf<V>, vectors = LanesOf<T> / w;
    V lanes[vectors] = {};
    ForBlocks<LanesOf<T>>(n, [&](auto block, int i, int count) {
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            V x, y;
            block.Load(x, a + i, k * w, count);
            block.Load(y, b + i, k * w, count);
            lanes[k] += x * y;
        }
    });
    return Total(lanes);
}
// The sum of the complex products a[i] * b[i] in the parts' precision.
template <int B, typename C>
SIGCORE_INLINE void CplxDot(const C* a, const C* b, int n, C* dp) {
    using P = decltype(C::re);
    using V = VecB<B, P>;
    constexpr int w = WidthOf<V>, vectors = 2 * LanesOf<P> / w;
    V lanes[vectors] = {};
    ForBlocks<LanesOf<P>>(n, [&](auto block, int i, int count) {
        const P* x = Parts(a + i);
        const P* y = Parts(b + i);
        SIGCORE_UNROLL
        for (int k = 0; k < vectors; ++k) {
            V xk, yk, p;
            block.Load(xk, x, k * w, 2 * count);
            block.Load(yk, y, k * w, 2 * count);
            CplxProducts(xk, yk, p);
            lanes[k] += p;
        }
    });
    PairTotal(lanes, dp->re, dp->im);
}
// Real taps against interleaved complex data: each tap spread over the two
// parts of its sample.
template <int B>
SIGCORE_INLINE void RealCplxDot(const float* taps, const Cplx32* src, int n, Cplx32* dp) {
    using V = VecB<B, float>;
    constexpr int w = WidthOf<V>, tapVectors = LANES_32F / w;
    V lanes[2 * tapVectors] = {};
    ForBlocks<LANES_32F>(n, [&](auto block, int i, int count) {
        const float* x = Parts(src + i);
        SIGCORE_UNROLL
        for (int k = 0; k < tapVectors; ++k) {
            V t, lo, hi, x0, x1;
            block.Load(t, taps + i, k * w, count);
            block.Load(x0, x, 2 * k * w, 2 * count);
            block.Load(x1, x, 2 * k * w + w, 2 * count);
            Permute<EachTwice<0>>(t, t, lo);
            Permute<EachTwice<w / 2>>(t, t, hi);
            lanes[2 * k] += lo * x0;
            lanes[2 * k + 1] += hi * x1;
        }
    });
    PairTotal(lanes, dp->re, dp->im);
}

// ---- dispatch of the dot products and norms ---------------------------------------------

struct LaneKernels {
    float (*dot32f)(const float*, const float*, int);
    double (*dot64f)(const double*, const double*, int);
    void (*dot32fc)(const Cplx32*, const Cplx32*, int, Cplx32*);
    void (*dot64fc)(const Cplx64*, const Cplx64*, int, Cplx64*);
    void (*dot32f32fc)(const float*, const Cplx32*, int, Cplx32*);
    double (*squaredNorm32fc)(const Cplx32*, int);
    double (*squaredNorm64fc)(const Cplx64*, int);
};

// The kernels of one code path: vectors of B bytes, compiled for ATTR.
#define SIGCORE_LANE_KERNELS(NAME, ATTR, B)                                                                   \
    ATTR float NAME##Dot32f(const float* a, const float* b, int n) { return RealDot<B>(a, b, n); }           \
    ATTR double NAME##Dot64f(const double* a, const double* b, int n) { return RealDot<B>(a, b, n); }        \
    ATTR void NAME##Dot32fc(const Cplx32* a, const Cplx32* b, int n, Cplx32* r) { CplxDot<B>(a, b, n, r); } \
    ATTR void NAME##Dot64fc(const Cplx64* a, const Cplx64* b, int n, Cplx64* r) { CplxDot<B>(a, b, n, r); } \
    ATTR void NAME##Dot32f32fc(const float* a, const Cplx32* b, int n, Cplx32* r) {                         \
        RealCplxDot<B>(a, b, n, r);                                                                         \
    }                                                                                                       \
    ATTR double NAME##SquaredNorm32fc(const Cplx32* a, int n) { return SquaredNormOf<B>(a, n); }            \
    ATTR double NAME##SquaredNorm64fc(const Cplx64* a, int n) { return SquaredNormOf<B>(a, n); }            \
    constexpr LaneKernels NAME = {NAME##Dot32f,    NAME##Dot64f,           NAME##Dot32fc,         NAME##Dot64fc, \
                                  NAME##Dot32f32fc, NAME##SquaredNorm32fc, NAME##SquaredNorm64fc};

SIGCORE_LANE_KERNELS(Baseline, , 16)
#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_LANE_KERNELS(Avx2, SIGCORE_TARGET_AVX2, 32)
SIGCORE_LANE_KERNELS(Avx512, SIGCORE_TARGET_AVX512, 64)
#endif

// The kernels in use: the baseline ones until the library's initialisation
// has chosen this processor's path (every path gives the same bits, so a
// call from another library's start-up may run before), then the best one.
LaneKernels g_lanes = Baseline;

template <typename T>
inline T StdDevOf(double s1, double s2, int n) {
    const double nn = n;
    const double num = nn * s2 - s1 * s1;
    if (!(num > 0.0)) return T(0);
    return static_cast<T>(std::sqrt(num / (nn * (nn - 1.0))));
}

// The sums, means and standard deviations: baseline vectors.
constexpr int BASE = 16;

}  // namespace

void Kernel::SelectReductionPath(int maxPath) {
    [[maybe_unused]] const int path = BestCodePath(maxPath);
    g_lanes = SIGCORE_PATH_TABLE(path, Baseline, Avx2, Avx512);
}

namespace {
// Chosen when the library is loaded, before any caller's thread runs.
[[maybe_unused]] const bool g_lanesChosen = (SelectReductionPath(PATH_AVX512), true);
}  // namespace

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
    *sum = static_cast<float>(SumOf<BASE>(src, n));
}
void TargetLib::Sum_64f(const double* src, int n, double* sum) {
    if (Refused(n, src, sum)) return;
    *sum = SumOf<BASE>(src, n);
}
void TargetLib::Sum_32fc(const Cplx32* src, int n, Cplx32* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    PartSums<BASE>(src, n, re, im);
    *sum = {static_cast<float>(re), static_cast<float>(im)};
}
void TargetLib::Sum_64fc(const Cplx64* src, int n, Cplx64* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    PartSums<BASE>(src, n, re, im);
    *sum = {re, im};
}
void TargetLib::Mean_32f(const float* src, int n, float* mean) {
    if (Refused(n, src, mean)) return;
    *mean = static_cast<float>(SumOf<BASE>(src, n) / n);
}
void TargetLib::Mean_64f(const double* src, int n, double* mean) {
    if (Refused(n, src, mean)) return;
    *mean = SumOf<BASE>(src, n) / n;
}
void TargetLib::Mean_32fc(const Cplx32* src, int n, Cplx32* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    PartSums<BASE>(src, n, re, im);
    *mean = {static_cast<float>(re / n), static_cast<float>(im / n)};
}
void TargetLib::Mean_64fc(const Cplx64* src, int n, Cplx64* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    PartSums<BASE>(src, n, re, im);
    *mean = {re / n, im / n};
}
void TargetLib::StdDev_32f(const float* src, int n, float* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    PowerSums<BASE>(src, n, s1, s2);
    *stdDev = StdDevOf<float>(s1, s2, n);
}
void TargetLib::StdDev_64f(const double* src, int n, double* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    PowerSums<BASE>(src, n, s1, s2);
    *stdDev = StdDevOf<double>(s1, s2, n);
}

// ---- norms and dot products (dispatched) ----------------------------------------------------------
void TargetLib::Norm_L2_32f(const float* src, int n, float* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(g_lanes.dot32f(src, src, n));
}
void TargetLib::Norm_L2_64f(const double* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(g_lanes.dot64f(src, src, n));
}
void TargetLib::Norm_L2_32fc64f(const Cplx32* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(g_lanes.squaredNorm32fc(src, n));
}
void TargetLib::Norm_L2_64fc64f(const Cplx64* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(g_lanes.squaredNorm64fc(src, n));
}
void TargetLib::DotProd_32f(const float* src1, const float* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = g_lanes.dot32f(src1, src2, n);
}
void TargetLib::DotProd_64f(const double* src1, const double* src2, int n, double* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = g_lanes.dot64f(src1, src2, n);
}
void TargetLib::DotProd_32fc(const Cplx32* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    g_lanes.dot32fc(src1, src2, n, dp);
}
void TargetLib::DotProd_64fc(const Cplx64* src1, const Cplx64* src2, int n, Cplx64* dp) {
    if (Refused(n, src1, src2, dp)) return;
    g_lanes.dot64fc(src1, src2, n, dp);
}
void TargetLib::DotProd_32f32fc(const float* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    g_lanes.dot32f32fc(src1, src2, n, dp);
}
void TargetLib::DotProd_16s(const short* src1, const short* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // Exact in 64-bit integers, rounded to float once.
        long long s = 0;
        for (int i = 0; i < n; ++i) s += static_cast<int>(src1[i]) * static_cast<int>(src2[i]);
        *dp = static_cast<float>(s);
    });
}

}  // namespace DSPL
