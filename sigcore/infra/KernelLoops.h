#pragma once
// Internal loop shapes of the primitive layer (not installed for callers).
//
// Each shape is forced inline so that it is compiled once per code path of the
// kernel that uses it; the operation is a small lambda.
#include <cstring>
#include <type_traits>
#include <utility>

#include "sigcore/infra/KernelSupport.h"

#define SIGCORE_INLINE [[gnu::always_inline]] inline

namespace DSPL::Kernel {

// A vector of W elements of E (GCC's generic vectors), for kernels that keep
// one body per code path: a vector as wide as the path's registers is one
// register.  (A wider one is split, which suits element-wise arithmetic but
// turns permutations across the split into element-by-element code.)
template <typename E, int W>
struct VecOf {
    typedef E Type __attribute__((vector_size(W * sizeof(E))));
};
template <typename E, int W>
using Vec = typename VecOf<E, W>::Type;

// Lane permutations of vectors of interleaved (re, im) pairs, for the index
// sequence 0 .. W-1 of a vector of W lanes: the pairs in reverse order, each
// pair's parts swapped, and each pair's first or second part in both lanes.
template <typename V, int... J>
SIGCORE_INLINE V ReversePairs(const V& v, std::integer_sequence<int, J...>) {
    constexpr int w = sizeof...(J);
    return __builtin_shufflevector(v, v, (2 * (w / 2 - 1 - J / 2) + J % 2)...);
}
template <typename V, int... J>
SIGCORE_INLINE V SwapPairs(const V& v, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(v, v, (J ^ 1)...);
}
template <typename V, int... J>
SIGCORE_INLINE V FirstOfPairs(const V& v, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(v, v, (J & ~1)...);
}
template <typename V, int... J>
SIGCORE_INLINE V SecondOfPairs(const V& v, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(v, v, (J | 1)...);
}

// The lanes of a half-width vector each twice (weights for interleaved
// (re, im) pairs), for the index sequence 0 .. W-1 of the full width.
template <typename V, typename H, int... J>
SIGCORE_INLINE V DuplicateLanes(const H& h, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(h, h, (J / 2)...);
}

// The even lanes of a followed by the odd lanes of b, each in its place.
template <typename V, int... J>
SIGCORE_INLINE V EvenOfFirstOddOfSecond(const V& a, const V& b, std::integer_sequence<int, J...>) {
    constexpr int w = sizeof...(J);
    return __builtin_shufflevector(a, b, (J % 2 == 0 ? J : w + J)...);
}

// The complex products of the interleaved (re, im) pairs of x and y, vectors
// of W lanes: re = x.re y.re - x.im y.im and im = x.re y.im + x.im y.re, each
// product rounded on its own as in the scalar formula.  Written on vectors so
// that no code path fuses a product into the sum: g++ turns a vectorised
// scalar complex product into fused multiply-adds whatever -ffp-contract says.
template <int W, typename V>
SIGCORE_INLINE V CplxProduct(const V& x, const V& y) {
    constexpr auto lanes = std::make_integer_sequence<int, W>{};
    const V p = FirstOfPairs(x, lanes) * y;                   // (x.re y.re, x.re y.im)
    const V q = SecondOfPairs(x, lanes) * SwapPairs(y, lanes);  // (x.im y.im, x.im y.re)
    return EvenOfFirstOddOfSecond(V(p - q), V(p + q), lanes);
}

// d[i] = x[i] * y[i] for n complex values of parts P, on vectors of B
// bytes, y either an array (Y = const P*) or one value (Y = a pair of parts,
// broadcast once before the loop).  d may be the same array as x.  The
// last, partial vector goes through a local copy, so every product comes from
// the vector formula.
template <int B, typename P, typename Y>
SIGCORE_INLINE void CplxProducts(const P* x, const Y& y, P* d, int n) {
    constexpr int w = B / static_cast<int>(sizeof(P));
    using V = Vec<P, w>;
    constexpr bool ARRAY = std::is_pointer_v<Y>;
    V c{};
    if constexpr (!ARRAY) {
        for (int l = 0; l < w; l += 2) {
            c[l] = y.re;
            c[l + 1] = y.im;
        }
    }
    auto one = [&](const P* xs, int at, int count) SIGCORE_BODY {
        V a, b = c;
        std::memcpy(&a, xs, sizeof a);
        if constexpr (ARRAY) {
            if (count == w) {
                std::memcpy(&b, y + at, sizeof b);
            } else {
                P t[w] = {};
                std::memcpy(t, y + at, static_cast<std::size_t>(count) * sizeof(P));
                std::memcpy(&b, t, sizeof b);
            }
        }
        const V r = CplxProduct<w>(a, b);
        std::memcpy(d + at, &r, static_cast<std::size_t>(count) * sizeof(P));
    };
    const int parts = 2 * n;
    int i = 0;
    for (; i + w <= parts; i += w) one(x + i, i, w);
    if (i < parts) {
        P t[w] = {};
        std::memcpy(t, x + i, static_cast<std::size_t>(parts - i) * sizeof(P));
        one(t, i, parts - i);
    }
}

// d[i] = x[i] * y[i] and d[i] = x[i] * value on the code path in use; d may
// be the same array as x or y.
template <typename C>
inline void MulCplxArrays(const C* x, const C* y, C* d, int n) {
    using P = decltype(C::re);
    OnPath([&](auto bytes) SIGCORE_BODY {
        CplxProducts<decltype(bytes)::value>(&x->re, static_cast<const P*>(&y->re), &d->re, n);
    });
}
template <typename C>
inline void MulCplxConst(const C* x, C value, C* d, int n) {
    using P = decltype(C::re);
    OnPath([&](auto bytes) SIGCORE_BODY {
        CplxProducts<decltype(bytes)::value, P>(&x->re, value, &d->re, n);
    });
}

// d[i] = op(d[i])
template <typename T, typename Op>
SIGCORE_INLINE void InPlace(T* d, int n, Op op) {
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) d[i] = op(d[i]);
}

// d[i] = op(d[i], s[i]); s may be the same array as d.
template <typename T, typename Op>
SIGCORE_INLINE void InPlace2(const T* s, T* d, int n, Op op) {
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) d[i] = op(d[i], s[i]);
}

// d[i] = op(s[i]); d may be the same array as s when S and D are the same type.
template <typename S, typename D, typename Op>
SIGCORE_INLINE void Map(const S* s, D* d, int n, Op op) {
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) d[i] = op(s[i]);
}

// d[i] = op(s[i]) for arrays of different element types (never the same array).
template <typename S, typename D, typename Op>
SIGCORE_INLINE void MapDistinct(const S* __restrict s, D* __restrict d, int n, Op op) {
    for (int i = 0; i < n; ++i) d[i] = op(s[i]);
}

// d[i] = op(a[i], b[i]); d may be the same array as a or b.
template <typename A, typename B, typename D, typename Op>
SIGCORE_INLINE void Map2(const A* a, const B* b, D* d, int n, Op op) {
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) d[i] = op(a[i], b[i]);
}

}  // namespace DSPL::Kernel
