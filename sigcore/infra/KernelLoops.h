#pragma once
// Internal loop shapes of the primitive layer (not installed for callers).
//
// Each shape is forced inline so that it is compiled once per code path of the
// kernel that uses it; the operation is a small lambda.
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
