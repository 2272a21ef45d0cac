/*
 * Binds each vector class, at compile time, to static wrappers over the TargetLib kernels for its
 * element type. A template written on V calls VecPrimitives<V>::Copy or ::Down, and the
 * specialization decides which kernel runs, so there is no run-time dispatch. The wrappers hold no
 * state and, apart from the integer Flip, add no checks. The specializations differ in the members
 * they have, so using an absent one stops the build at instantiation.
 */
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

// Declared without a body: a vector class with no specialization below gives an incomplete-type
// error where it is used, instead of silently getting a kernel for another element type.
template <typename V>
struct VecPrimitives;

// T is the element type and R the real type of one part. They coincide for real vectors, while a
// complex T holds two R. Counts are in elements of T, not bytes.
template <>
struct VecPrimitives<VecReal32> {
    using T = float;
    using R = float;
    static void Set(T v, T* d, int n) { TargetLib::Set_32f(v, d, n); }
    static void Add(const T* s, T* d, int n) { TargetLib::Add_32f_I(s, d, n); }
    static void AddC(T v, T* d, int n) { TargetLib::AddC_32f_I(v, d, n); }
    // d is both left operand and result: d {5, 7} with s {2, 3} ends as {3, 4}. Div keeps the same
    // order, so s and d must not be swapped.
    static void Sub(const T* s, T* d, int n) { TargetLib::Sub_32f_I(s, d, n); }
    static void SubC(T v, T* d, int n) { TargetLib::SubC_32f_I(v, d, n); }
    static void Mul(const T* s, T* d, int n) { TargetLib::Mul_32f_I(s, d, n); }
    static void MulC(T v, T* d, int n) { TargetLib::MulC_32f_I(v, d, n); }
    static void Div(const T* s, T* d, int n) { TargetLib::Div_32f_I(s, d, n); }
    static void DivC(T v, T* d, int n) { TargetLib::DivC_32f_I(v, d, n); }
    // Sum, Mean, StdDev, Max and Min share one signature because their addresses are passed to
    // Detail::Reduce and Detail::Extreme; changing the parameters of one breaks those calls.
    static void Sum(const T* s, int n, T* r) { TargetLib::Sum_32f(s, n, r); }
    static void Mean(const T* s, int n, T* r) { TargetLib::Mean_32f(s, n, r); }
    static void Slope(T* d, int n, T offset, T slope) { TargetLib::VectorSlope_32f(d, n, offset, slope); }
    static void Max(const T* s, int n, T* r) { TargetLib::Max_32f(s, n, r); }
    static void Min(const T* s, int n, T* r) { TargetLib::Min_32f(s, n, r); }
    // The kernel sees only s and n, so its index can only count from s; a caller passing the
    // middle of a vector has to account for the start.
    static void MaxIndx(const T* s, int n, T* r, int* i) { TargetLib::MaxIndx_32f(s, n, r, i); }
    static void MinIndx(const T* s, int n, T* r, int* i) { TargetLib::MinIndx_32f(s, n, r, i); }
    static void StdDev(const T* s, int n, T* r) { TargetLib::StdDev_32f(s, n, r); }
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32f(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_32f_I(d, n); }
    // n counts input elements, and d must already have room for the output. dn and p point to
    // variables of the caller; the phase behind p can come back advanced, so VecUtils passes a
    // copy.
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_32f(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_32f(s, n, d, dn, f, p); }
};

// Has the same members and signatures as the float table, so a template that compiles for
// VecReal32 also compiles for VecReal64. Keep the two in step.
template <>
struct VecPrimitives<VecReal64> {
    using T = double;
    using R = double;
    static void Set(T v, T* d, int n) { TargetLib::Set_64f(v, d, n); }
    static void Add(const T* s, T* d, int n) { TargetLib::Add_64f_I(s, d, n); }
    static void AddC(T v, T* d, int n) { TargetLib::AddC_64f_I(v, d, n); }
    static void Sub(const T* s, T* d, int n) { TargetLib::Sub_64f_I(s, d, n); }
    static void SubC(T v, T* d, int n) { TargetLib::SubC_64f_I(v, d, n); }
    static void Mul(const T* s, T* d, int n) { TargetLib::Mul_64f_I(s, d, n); }
    static void MulC(T v, T* d, int n) { TargetLib::MulC_64f_I(v, d, n); }
    static void Div(const T* s, T* d, int n) { TargetLib::Div_64f_I(s, d, n); }
    static void DivC(T v, T* d, int n) { TargetLib::DivC_64f_I(v, d, n); }
    static void Sum(const T* s, int n, T* r) { TargetLib::Sum_64f(s, n, r); }
    static void Mean(const T* s, int n, T* r) { TargetLib::Mean_64f(s, n, r); }
    static void Slope(T* d, int n, T offset, T slope) { TargetLib::VectorSlope_64f(d, n, offset, slope); }
    static void Max(const T* s, int n, T* r) { TargetLib::Max_64f(s, n, r); }
    static void Min(const T* s, int n, T* r) { TargetLib::Min_64f(s, n, r); }
    static void MaxIndx(const T* s, int n, T* r, int* i) { TargetLib::MaxIndx_64f(s, n, r, i); }
    static void MinIndx(const T* s, int n, T* r, int* i) { TargetLib::MinIndx_64f(s, n, r, i); }
    static void StdDev(const T* s, int n, T* r) { TargetLib::StdDev_64f(s, n, r); }
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_64f(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_64f_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_64f(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_64f(s, n, d, dn, f, p); }
};

// Complex values have no ordering, so there is no Max, Min or index form here, nor Slope or
// StdDev. MulReal treats n elements as 2 * n adjacent floats (3 elements become 6), which relies
// on Cplx32 being exactly two floats without padding.
template <>
struct VecPrimitives<VecCplx32> {
    using T = Cplx32;
    using R = float;
    static void Set(T v, T* d, int n) { TargetLib::Set_32fc(v, d, n); }
    static void Add(const T* s, T* d, int n) { TargetLib::Add_32fc_I(s, d, n); }
    static void AddC(T v, T* d, int n) { TargetLib::AddC_32fc_I(v, d, n); }
    static void Sub(const T* s, T* d, int n) { TargetLib::Sub_32fc_I(s, d, n); }
    static void SubC(T v, T* d, int n) { TargetLib::SubC_32fc_I(v, d, n); }
    static void Mul(const T* s, T* d, int n) { TargetLib::Mul_32fc_I(s, d, n); }
    static void MulC(T v, T* d, int n) { TargetLib::MulC_32fc_I(v, d, n); }
    static void Div(const T* s, T* d, int n) { TargetLib::Div_32fc_I(s, d, n); }
    static void DivC(T v, T* d, int n) { TargetLib::DivC_32fc_I(v, d, n); }
    static void Sum(const T* s, int n, T* r) { TargetLib::Sum_32fc(s, n, r); }
    static void Mean(const T* s, int n, T* r) { TargetLib::Mean_32fc(s, n, r); }
    // Both parts of every element scaled by a real factor.
    static void MulReal(R v, T* d, int n) { TargetLib::MulC_32f_I(v, reinterpret_cast<R*>(d), 2 * n); }
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32fc(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_32fc_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_32fc(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_32fc(s, n, d, dn, f, p); }
};

// Mirrors the VecCplx32 table with R as double; the cast in MulReal and its 64f kernel must change
// together.
template <>
struct VecPrimitives<VecCplx64> {
    using T = Cplx64;
    using R = double;
    static void Set(T v, T* d, int n) { TargetLib::Set_64fc(v, d, n); }
    static void Add(const T* s, T* d, int n) { TargetLib::Add_64fc_I(s, d, n); }
    static void AddC(T v, T* d, int n) { TargetLib::AddC_64fc_I(v, d, n); }
    static void Sub(const T* s, T* d, int n) { TargetLib::Sub_64fc_I(s, d, n); }
    static void SubC(T v, T* d, int n) { TargetLib::SubC_64fc_I(v, d, n); }
    static void Mul(const T* s, T* d, int n) { TargetLib::Mul_64fc_I(s, d, n); }
    static void MulC(T v, T* d, int n) { TargetLib::MulC_64fc_I(v, d, n); }
    static void Div(const T* s, T* d, int n) { TargetLib::Div_64fc_I(s, d, n); }
    static void DivC(T v, T* d, int n) { TargetLib::DivC_64fc_I(v, d, n); }
    static void Sum(const T* s, int n, T* r) { TargetLib::Sum_64fc(s, n, r); }
    static void Mean(const T* s, int n, T* r) { TargetLib::Mean_64fc(s, n, r); }
    // Both parts of every element scaled by a real factor.
    static void MulReal(R v, T* d, int n) { TargetLib::MulC_64f_I(v, reinterpret_cast<R*>(d), 2 * n); }
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_64fc(s, d, n); }
    static void Flip(T* d, int n) { TargetLib::Flip_64fc_I(d, n); }
    static void Down(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleDown_64fc(s, n, d, dn, f, p); }
    static void Up(const T* s, int n, T* d, int* dn, int f, int* p) { TargetLib::SampleUp_64fc(s, n, d, dn, f, p); }
};

// Has just copying and reversal: no R, no arithmetic, and no Down or Up, so the sample family in
// VecUtils.cpp cannot be instantiated for VecInt32.
template <>
struct VecPrimitives<VecInt32> {
    using T = int;
    static void Copy(const T* s, T* d, int n) { TargetLib::Copy_32s(s, d, n); }
    // The 32-bit reversal moves 4-byte elements whatever they hold.
    static void Flip(T* d, int n) {
        // std::reverse needs a valid range; the guard keeps a null d or a count of zero or less
        // from forming d + n.
        if (n > 0 && d) std::reverse(d, d + n);
    }
};

}  // namespace DSPL::Detail
