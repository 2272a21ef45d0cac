#pragma once
// Internal generic bodies of the member operations of the float and complex
// vector classes (not installed for callers).  Each class's members are thin
// wrappers over these templates; the element type changes only the primitive
// (VecPrimitives) and, for comparisons and dumps, the printed format.
#include <cmath>
#include <cstdio>

#include "sigcore/infra/VecPrimitives.h"

namespace DSPL::Detail {

// ---- element helpers -------------------------------------------------------------
inline bool SameValue(float a, float b) { return a == b; }
inline bool SameValue(double a, double b) { return a == b; }
inline bool SameValue(Cplx32 a, Cplx32 b) { return a.re == b.re && a.im == b.im; }
inline bool SameValue(Cplx64 a, Cplx64 b) { return a.re == b.re && a.im == b.im; }

// tol >= |a - b| in the element's precision (both parts for complex); a NaN
// difference fails.
inline bool WithinTol(float a, float b, float tol) { return tol >= std::fabs(a - b); }
inline bool WithinTol(double a, double b, double tol) { return tol >= std::fabs(a - b); }
inline bool WithinTol(Cplx32 a, Cplx32 b, float tol) { return tol >= std::fabs(a.re - b.re) && tol >= std::fabs(a.im - b.im); }
inline bool WithinTol(Cplx64 a, Cplx64 b, double tol) { return tol >= std::fabs(a.re - b.re) && tol >= std::fabs(a.im - b.im); }

// The line printed at the first element outside the tolerance.
inline void PrintMismatch(int i, float a, float b, float tol) {
    std::printf("\n ==>> Idx:%i, Vec:%.8e, Arg:%.8e, Err:%.8e, Tol:%.8e <<==", i, static_cast<double>(a),
                static_cast<double>(b), static_cast<double>(a - b), static_cast<double>(tol));
}
inline void PrintMismatch(int i, double a, double b, double tol) {
    std::printf("\n ==>> Idx:%i, Vec:%.16le, Arg:%.16le, Err:%.16le, Tol:%.16le <<==", i, a, b, a - b, tol);
}
inline void PrintMismatch(int i, Cplx32 a, Cplx32 b, float tol) {
    std::printf("\n ==>> Idx:%i, Vec:%.8e %.8e, Arg:%.8e %.8e, Err:%.8e %.8e, Tol:%.8e <<==", i, static_cast<double>(a.re),
                static_cast<double>(a.im), static_cast<double>(b.re), static_cast<double>(b.im),
                static_cast<double>(a.re - b.re), static_cast<double>(a.im - b.im), static_cast<double>(tol));
}
inline void PrintMismatch(int i, Cplx64 a, Cplx64 b, double tol) {
    std::printf("\n ==>> Idx:%i, Vec:%.16le %.16le, Arg:%.16le %.16le, Err:%.16le %.16le, Tol:%.16le <<==", i, a.re, a.im,
                b.re, b.im, a.re - b.re, a.im - b.im, tol);
}

// ---- fill and comparison -------------------------------------------------------------
template <typename V, typename T>
void SetAll(V& v, T value, int n) {
    if (n > 0) v.Resize(n);
    VecPrimitives<V>::Set(value, v.GetPtr(0), v.GetSize());
}

template <typename V, typename T>
void RampAll(V& v, int n, T offset, T slope) {
    v.Resize(n);
    VecPrimitives<V>::Slope(v.GetPtr(0), n, offset, slope);
}

template <typename V>
bool Equal(const V& a, const V& b) {
    const int n = a.GetSize();
    if (n != b.GetSize()) return false;
    for (int i = 0; i < n; ++i)
        if (!SameValue(a[i], b[i])) return false;
    return true;
}

template <typename V, typename Tol>
bool EqualWithin(const V& a, const V& b, Tol tol) {
    const int n = a.GetSize();
    if (n != b.GetSize()) return false;
    for (int i = 0; i < n; ++i)
        if (!WithinTol(a[i], b[i], tol)) {
            PrintMismatch(i, a[i], b[i], tol);
            return false;
        }
    return true;
}

// ---- statistics ------------------------------------------------------------------------
// Empty vectors and ranges give 0 (and index 0) instead of an unset result.
template <typename V, typename T>
T Extreme(const V& v, int start, int count, void (*prim)(const T*, int, T*)) {
    T r = T(0);
    if (count > 0) prim(v.GetPtr(start), count, &r);
    return r;
}

template <typename V, typename T>
void ExtremeAt(const V& v, T& value, int& index, int start, int count, void (*prim)(const T*, int, T*, int*)) {
    value = T(0);
    index = 0;
    if (count <= 0) return;
    int at = 0;
    prim(v.GetPtr(start), count, &value, &at);
    index = start + at;
}

template <typename V, typename T>
T Reduce(const V& v, void (*prim)(const T*, int, T*)) {
    T r{};
    prim(v.GetPtr(0), v.GetSize(), &r);
    return r;
}

// The element of largest (Larger = true) or smallest magnitude, by the key
// re*re + im*im in the element's precision; the first one wins, a NaN key
// never wins, and an empty vector gives (0, 0) at index 0.
template <typename V, typename C>
void CplxExtreme(const V& v, C& value, int& index, bool larger) {
    using R = decltype(C{}.re);
    const int n = v.GetSize();
    index = 0;
    value = C{};
    if (n <= 0) return;
    const C* d = v.GetPtr(0);
    const auto key = [d](int i) {
        const R re2 = d[i].re * d[i].re;
        const R im2 = d[i].im * d[i].im;
        return re2 + im2;
    };
    // The maximum starts from a key of 0 (an all-zero vector gives index 0),
    // the minimum from element 0; only a strictly better key replaces it.
    int m = 0;
    R best = larger ? R(0) : key(0);
    for (int i = larger ? 0 : 1; i < n; ++i) {
        const R k = key(i);
        if (larger ? (k > best) : (best > k)) {
            best = k;
            m = i;
        }
    }
    index = m;
    value = d[m];
}

// ---- import and export -------------------------------------------------------------------
// Resizes v to n and fills it from p with prim (n <= 0 gives an empty vector).
template <typename V, typename S, typename D>
void ImportWith(V& v, const S* p, int n, void (*prim)(const S*, D*, int)) {
    v.Resize(n > 0 ? n : 0);
    prim(p, reinterpret_cast<D*>(v.GetPtr(0)), n);
}

// Element loops of the forms without a primitive of their own.
template <typename D, typename S>
void WidenInto(D* dst, const S* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<D>(src[i]);
}

template <typename C, typename S>
void ImportParts(C* dst, const S* re, const S* im, int n) {
    using R = decltype(C{}.re);
    for (int i = 0; i < n; ++i) dst[i] = {static_cast<R>(re[i]), static_cast<R>(im[i])};
}

template <typename D, typename C>
void ExportParts(const C* src, D* re, D* im, int n) {
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<D>(src[i].re);
        im[i] = static_cast<D>(src[i].im);
    }
}

// Element i = (re[i], 0).
template <typename VC, typename VR>
void FromReal(VC& v, const VR& re) {
    const int n = re.GetSize();
    v.Resize(n);
    using R = typename VecPrimitives<VR>::T;
    auto* d = v.GetPtr(0);
    const R* s = re.GetPtr(0);
    for (int i = 0; i < n; ++i) d[i] = {s[i], R(0)};
}

}  // namespace DSPL::Detail
