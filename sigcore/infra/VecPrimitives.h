#pragma once
// Internal table of the primitive-layer members that move the elements of
// each vector class (not installed for callers).  The generic vector
// operations take their data movement from here, so that one template serves
// every element type and only the primitive changes.
#include <algorithm>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL::Detail {

template <typename V>
struct VecPrimitives;

template <>
struct VecPrimitives<VecReal32> {
    using T = float;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32f(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_32f_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_32f(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_32f(s, n, d, dn, f, p); }
};

template <>
struct VecPrimitives<VecReal64> {
    using T = double;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_64f(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_64f_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_64f(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_64f(s, n, d, dn, f, p); }
};

template <>
struct VecPrimitives<VecCplx32> {
    using T = Cplx32;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32fc(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_32fc_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_32fc(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_32fc(s, n, d, dn, f, p); }
};

template <>
struct VecPrimitives<VecCplx64> {
    using T = Cplx64;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_64fc(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_64fc_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_64fc(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_64fc(s, n, d, dn, f, p); }
};

template <>
struct VecPrimitives<VecInt32> {
    using T = int;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32s(s, d, n); }
    // The 32-bit reversal moves 4-byte elements whatever they hold.
    static void Flip(T* d, int n) {
        if (n > 0 && d) std::reverse(d, d + n);
    }
};

}  // namespace DSPL::Detail
