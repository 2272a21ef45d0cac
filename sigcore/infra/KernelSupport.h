#pragma once
// Internal helpers of the primitive-layer sources (not installed for callers).
//
// Every hot kernel runs on one of three code paths (AVX-512, AVX2 with fused
// multiply-adds, the baseline instruction set the library is built for),
// chosen when the library loads and capped by TargetLibFIR::LimitCodePath,
// so that one machine can run and measure every path its processor has.
// Two forms share that choice:
// - kernel tables: one body per path, each compiled for its instruction set
//   with vectors of that set's width, and a table of them per file (the FIR
//   kernels, the dot products and norms, the logarithms, the conversions to
//   16 bits, the transforms' own passes);
// - OnPath(body): the statements of an element-wise kernel, a generic lambda
//   forced inline (SIGCORE_BODY), compiled once per path and run on the one
//   in use; the lambda's argument is the path's register width in bytes.
// Both work in every build, thread sanitizer included.
// SIGCORE_VECTOR_LOOP precedes an element-wise loop whose destination may be
// the very same array as a source: element i reads only index i of every
// operand, so there is no loop-carried dependence to preserve.
#include <type_traits>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__) && !defined(SIGCORE_NO_DISPATCH)
#define SIGCORE_EXPLICIT_DISPATCH 1
#define SIGCORE_DISPATCH 1
#define SIGCORE_TARGET_AVX512 __attribute__((target("avx512f")))
#define SIGCORE_TARGET_AVX2 __attribute__((target("avx2,fma")))
#else
#define SIGCORE_DISPATCH 0
#endif
#define SIGCORE_VECTOR_LOOP _Pragma("GCC ivdep")
#define SIGCORE_BODY __attribute__((always_inline))

namespace DSPL::Kernel {

// Code paths of the explicitly dispatched kernels, numbered as
// TargetLibFIR::CodePath.
constexpr int PATH_BASELINE = 0;
constexpr int PATH_AVX2 = 1;
constexpr int PATH_AVX512 = 2;

// The best code path of this processor, at most maxPath.
inline int BestCodePath(int maxPath) {
#ifdef SIGCORE_EXPLICIT_DISPATCH
    __builtin_cpu_init();
    if (maxPath >= PATH_AVX512 && __builtin_cpu_supports("avx512f")) return PATH_AVX512;
    if (maxPath >= PATH_AVX2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return PATH_AVX2;
#endif
    return PATH_BASELINE;
}

// The code path of the kernels that run through OnPath (TargetLib.cpp).
extern int g_elementPath;
void SelectElementPath(int maxPath);

// body(width) on the code path in use, width a std::integral_constant of the
// path's register width in bytes (16, 32 or 64).
template <typename Body>
void RunBaseline(const Body& body) {
    body(std::integral_constant<int, 16>{});
}
#ifdef SIGCORE_EXPLICIT_DISPATCH
template <typename Body>
SIGCORE_TARGET_AVX2 void RunAvx2(const Body& body) {
    body(std::integral_constant<int, 32>{});
}
template <typename Body>
SIGCORE_TARGET_AVX512 void RunAvx512(const Body& body) {
    body(std::integral_constant<int, 64>{});
}
#endif
template <typename Body>
inline void OnPath(const Body& body) {
#ifdef SIGCORE_EXPLICIT_DISPATCH
    if (g_elementPath == PATH_AVX512) {
        RunAvx512(body);
        return;
    }
    if (g_elementPath == PATH_AVX2) {
        RunAvx2(body);
        return;
    }
#endif
    RunBaseline(body);
}

// The kernel table of code path `path` out of the tables BASELINE, AVX2 and
// AVX512 of a file's explicitly dispatched kernels (the baseline's alone in a
// build without explicit dispatch, where the others are not compiled); path is
// read more than once.
#ifdef SIGCORE_EXPLICIT_DISPATCH
#define SIGCORE_PATH_TABLE(path, BASELINE, AVX2, AVX512) \
    ((path) == ::DSPL::Kernel::PATH_AVX512 ? (AVX512) : (path) == ::DSPL::Kernel::PATH_AVX2 ? (AVX2) : (BASELINE))
#else
#define SIGCORE_PATH_TABLE(path, BASELINE, AVX2, AVX512) (BASELINE)
#endif

// Choose the code path of the dot products and norms (TargetLibReduce.cpp)
// and of the transforms' own passes (TargetLibFFT.cpp): the best one within
// maxPath.  Not while one of them runs on another thread.
void SelectReductionPath(int maxPath);
void SelectTransformPath(int maxPath);
// The same for the float logarithms and decibel kernels (TargetLibLog.cpp)
// and the float to 16-bit conversions (TargetLibData.cpp).
void SelectLogarithmPath(int maxPath);
void SelectConversionPath(int maxPath);

// A refused call: non-positive length or a null array.
template <typename... P>
inline bool Refused(int n, P... pointers) {
    return n <= 0 || ((pointers == nullptr) || ...);
}

// -scale for a scale factor, kept within +-2000: beyond that every finite
// value scales to 0 or infinity in double anyway, and -INT_MIN would overflow.
inline int NegatedScale(int scale) { return scale < -2000 ? 2000 : (scale > 2000 ? -2000 : -scale); }

inline int Saturate16s(int v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }
inline int Saturate32s(long long v) {
    return v > 2147483647LL ? 2147483647 : (v < -2147483648LL ? static_cast<int>(-2147483647 - 1) : static_cast<int>(v));
}

}  // namespace DSPL::Kernel
