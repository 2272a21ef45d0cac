// Data-movement primitives of TargetLib: filling, copying, conversion
// between element types, rounding, complex parts and forms, reversal,
// sorting and integer-factor down- and up-sampling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

#ifdef SIGCORE_EXPLICIT_DISPATCH
#include <immintrin.h>
#endif

namespace DSPL {

using namespace Kernel;

namespace {

// Plain loop for elements wider than a byte, whose value memset cannot spread. A count of zero or
// less writes nothing.
template <typename T>
SIGCORE_INLINE void Fill(T value, T* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

// The two ranges must be the same array or not overlap at all, because memcpy is undefined on
// overlapping memory. n must not be negative: the cast to size_t would turn it into a huge byte
// count.
template <typename T>
inline void CopyArray(const T* src, T* dst, int n) {
    // Equal pointers mean the data is already in place, so the call does nothing.
    if (src != dst) std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(T));
}

// x * factor rounded by mode and saturated to lo ... hi, integer bounds of
// magnitude below 2^22 (the 16-bit targets).  Both bounds are applied in float
// first (NaN also ends at hi), so that every value converted lies in the
// target's range.  Rounding to nearest uses the processor's default mode,
// halves to even: adding and taking away 1.5 x 2^23 leaves the value rounded
// to an integer in that mode, as the rounding conversion would, in code that
// vectorises on the baseline instruction set.
constexpr float ROUNDING_SHIFT = 12582912.0f;  // 1.5 x 2^23

// With factor 1, an input of 2.5 becomes 12582914.5 after the shift. Floats between 2^23 and 2^24
// are whole numbers, so the tie goes to the even 12582914 and the subtraction leaves 2. In the
// same way 3.5 gives 4 and -2.5 gives -2. Starting at 1.5 x 2^23 rather than 2^23 keeps negative
// inputs inside that interval too. src and dst must not overlap.
template <typename D>
SIGCORE_INLINE void ConvertNearest(const float* __restrict src, D* __restrict dst, int n, float factor, float hi,
                                   int lo) {
    const float low = static_cast<float>(lo);
    for (int i = 0; i < n; ++i) {
        float v = src[i] * factor;
        // The order of the operands matters: a comparison with NaN is false, so NaN takes the
        // second choice, hi. Written as hi < v ? hi : v, it would let NaN through to the integer
        // cast.
        v = v < hi ? v : hi;
        v = v > low ? v : low;
        // The brackets and the two separate steps do the rounding. A build that allows
        // floating-point reassociation could cancel them, and the cast below would then truncate.
        v = (v + ROUNDING_SHIFT) - ROUNDING_SHIFT;
        // v is already whole and within D's range, so neither cast changes the value.
        dst[i] = static_cast<D>(static_cast<int>(v));
    }
}
// Bounds like ConvertNearest, but leaves the rounding to the integer cast, which drops the
// fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The bounds must come before the cast,
// since converting a float outside int's range is undefined.
template <typename D>
SIGCORE_INLINE void ConvertTruncate(const float* __restrict src, D* __restrict dst, int n, float factor, float hi,
                                    int lo) {
    const float low = static_cast<float>(lo);
    for (int i = 0; i < n; ++i) {
        float v = src[i] * factor;
        v = v < hi ? v : hi;
        v = v > low ? v : low;
        dst[i] = static_cast<D>(static_cast<int>(v));
    }
}

// The same two conversions into 16-bit signed integers in vectors of V
// floats (one body per code path, chosen when the library loads): the same
// steps on every element, so every path gives the bits of the loops above;
// the tail runs those loops.  Two vectors make one step: they are scaled and
// bounded, converted to integers (rounded in the processor's mode, or
// truncated) and narrowed together into one vector of 16-bit values, with
// the instructions themselves (minimum, maximum, the rounding conversion,
// saturating narrowing of values already in range) where the instruction
// set has them; a generic vector form elsewhere.  The rounding conversion
// and the shift of the loops above round alike in every rounding mode.
template <int V>
struct Narrow16 {
    using VF = Vec<float, V>;
    using VI = Vec<int, V>;
    // The vector ?: selects lane by lane, with the operands in the order of the scalar loops, so a
    // NaN lane becomes hi here as well.
    SIGCORE_INLINE static VF Clamp(VF v, VF lo, VF hi) {
        v = v < hi ? v : hi;
        return v > lo ? v : lo;
    }
    // V floats to V ints, rounded or truncated as NEAREST says. The input must have been through
    // Clamp, as the shift only rounds correctly for small magnitudes.
    template <bool NEAREST>
    SIGCORE_INLINE static VI ToInt(VF v) {
        if constexpr (NEAREST) {
            VF shift;
            for (int l = 0; l < V; ++l) shift[l] = ROUNDING_SHIFT;
            v = (v + shift) - shift;
        }
        // This conversion truncates like a C cast, so the nearest mode has to make the lanes whole
        // beforehand.
        return __builtin_convertvector(v, VI);
    }
    // Writes 2 * V shorts, a's lanes first and then b's. The narrowing here does not saturate, so
    // it relies on Clamp having bounded the values. Going through memcpy lets dst have any
    // alignment.
    SIGCORE_INLINE static void Store(VI a, VI b, short* dst) {
        const Vec<short, V> lo = __builtin_convertvector(a, Vec<short, V>);
        const Vec<short, V> hi = __builtin_convertvector(b, Vec<short, V>);
        std::memcpy(dst, &lo, sizeof lo);
        std::memcpy(dst + V, &hi, sizeof hi);
    }
};
#ifdef SIGCORE_EXPLICIT_DISPATCH
// Every x86-64 processor has these (SSE2).
template <>
struct Narrow16<4> {
    using VF = Vec<float, 4>;
    using VI = Vec<int, 4>;
    // minps returns its second operand when either one is NaN, so v must come first for NaN to
    // become hi. Swapping the arguments would change the result for NaN only.
    SIGCORE_INLINE static VF Clamp(VF v, VF lo, VF hi) { return _mm_max_ps(_mm_min_ps(v, hi), lo); }
    // cvtps rounds in the processor's current mode and cvttps truncates. NEAREST is a compile-time
    // constant, so only one of them remains in each instantiation.
    template <bool NEAREST>
    SIGCORE_INLINE static VI ToInt(VF v) {
        return NEAREST ? VI(_mm_cvtps_epi32(v)) : VI(_mm_cvttps_epi32(v));
    }
    // packs puts the four lanes of a in the low half and those of b in the high half, which is
    // already the order of the output.
    SIGCORE_INLINE static void Store(VI a, VI b, short* dst) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(__m128i(a), __m128i(b)));
    }
};
// Eight lanes per vector, so one step of the pass converts sixteen values. The operand order in
// Clamp matters for NaN just as in the four-lane form.
template <>
struct Narrow16<8> {
    using VF = Vec<float, 8>;
    using VI = Vec<int, 8>;
    SIGCORE_TARGET_AVX2 static VF Clamp(VF v, VF lo, VF hi) { return _mm256_max_ps(_mm256_min_ps(v, hi), lo); }
    template <bool NEAREST>
    SIGCORE_TARGET_AVX2 static VI ToInt(VF v) {
        return NEAREST ? VI(_mm256_cvtps_epi32(v)) : VI(_mm256_cvttps_epi32(v));
    }
    SIGCORE_TARGET_AVX2 static void Store(VI a, VI b, short* dst) {
        const __m256i packed = _mm256_packs_epi32(__m256i(a), __m256i(b));  // a0-3 b0-3 | a4-7 b4-7
        // The 256-bit pack works within each 128-bit half, so its quarters come out as a0-3, b0-3,
        // a4-7, b4-7. The selector 0xd8 picks quarters 0, 2, 1, 3, which restores a0-7 followed by
        // b0-7. Without it the middle two groups of four samples would be swapped.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute4x64_epi64(packed, 0xd8));
    }
};
template <>
struct Narrow16<16> {
    using VF = Vec<float, 16>;
    using VI = Vec<int, 16>;
    // The masked forms with every lane set are the plain instructions; the
    // plain intrinsics start from an undefined vector, which GCC 12 takes
    // for an uninitialised one.
    static constexpr __mmask16 ALL = 0xffff;
    // v is again the first operand of the minimum, so that NaN gives hi.
    SIGCORE_TARGET_AVX512 static VF Clamp(VF v, VF lo, VF hi) {
        return _mm512_maskz_max_ps(ALL, _mm512_maskz_min_ps(ALL, v, hi), lo);
    }
    template <bool NEAREST>
    SIGCORE_TARGET_AVX512 static VI ToInt(VF v) {
        return NEAREST ? VI(_mm512_maskz_cvtps_epi32(ALL, v)) : VI(_mm512_maskz_cvttps_epi32(ALL, v));
    }
    // Each vector of sixteen ints is narrowed by itself into sixteen shorts in lane order, so no
    // permutation is needed, and b lands sixteen elements after a.
    SIGCORE_TARGET_AVX512 static void Store(VI a, VI b, short* dst) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_maskz_cvtsepi32_epi16(ALL, __m512i(a)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16), _mm512_maskz_cvtsepi32_epi16(ALL, __m512i(b)));
    }
};
#endif

// SCALED: multiply by factor (a factor of 1 changes no value, so the pass
// without it gives the same results).
template <int V, bool NEAREST, bool SCALED>
SIGCORE_INLINE void Convert16sPass(const float* __restrict src, short* __restrict dst, int n, float factor) {
    using VF = Vec<float, V>;
    using N = Narrow16<V>;
    // The limits of a short and the factor, repeated in every lane once before the loop.
    VF hi, lo, f;
    for (int l = 0; l < V; ++l) {
        hi[l] = 32767.0f;
        lo[l] = -32768.0f;
        f[l] = factor;
    }
    int i = 0;
    // Runs while two full vectors remain. With V = 4 and n = 37 it handles i = 0, 8, 16 and 24,
    // and leaves i = 32 with five elements for the tail.
    for (; i + 2 * V <= n; i += 2 * V) {
        VF a, b;
        // Loading through memcpy puts no alignment demand on src.
        std::memcpy(&a, src + i, sizeof a);
        std::memcpy(&b, src + i + V, sizeof b);
        if constexpr (SCALED) {
            a *= f;
            b *= f;
        }
        // Clamp has to come before ToInt. The x86 conversion turns an out-of-range float such as
        // 3e9 into the smallest int, which would then narrow to -32768 instead of 32767.
        N::Store(N::template ToInt<NEAREST>(N::Clamp(a, lo, hi)), N::template ToInt<NEAREST>(N::Clamp(b, lo, hi)),
                 dst + i);
    }
    // Fewer than 2 * V elements are left, possibly none. The scalar loops multiply by factor in
    // any case, which is harmless in the unscaled pass because Convert16s picks that pass only for
    // a factor of 1.
    if constexpr (NEAREST) {
        ConvertNearest(src + i, dst + i, n - i, factor, 32767.0f, -32768);
    } else {
        ConvertTruncate(src + i, dst + i, n - i, factor, 32767.0f, -32768);
    }
}

// One set of 16-bit conversions for a code path. Both pointers are always replaced together, so
// truncation and rounding run on the same path.
struct ConversionKernels {
    void (*truncate16s)(const float*, short*, int, float);
    void (*nearest16s)(const float*, short*, int, float);
};

// Tests the factor once per call instead of once per element. A factor of 1 comes from the
// conversion without a scale and from a scale of 0.
template <int V, bool NEAREST>
SIGCORE_INLINE void Convert16s(const float* __restrict src, short* __restrict dst, int n, float factor) {
    if (factor == 1.0f) {
        Convert16sPass<V, NEAREST, false>(src, dst, n, factor);
    } else {
        Convert16sPass<V, NEAREST, true>(src, dst, n, factor);
    }
}

// Defines two plain functions and a constant table that points to them. ATTR sits on these outer
// functions because the templates are meant to be inlined into them and so compiled for that
// instruction set; it is empty for the baseline. V must be a width the path's instructions can
// handle.
#define SIGCORE_CONVERSION_KERNELS(NAME, ATTR, V)                                                               \
    ATTR void NAME##Truncate16s(const float* s, short* d, int n, float f) { Convert16s<V, false>(s, d, n, f); } \
    ATTR void NAME##Nearest16s(const float* s, short* d, int n, float f) { Convert16s<V, true>(s, d, n, f); }   \
    constexpr ConversionKernels NAME = {NAME##Truncate16s, NAME##Nearest16s};

// Four lanes: the SSE2 specialisation where explicit dispatch is on, the generic Narrow16
// otherwise.
SIGCORE_CONVERSION_KERNELS(Baseline, , 4)
#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_CONVERSION_KERNELS(Avx2, SIGCORE_TARGET_AVX2, 8)
SIGCORE_CONVERSION_KERNELS(Avx512, SIGCORE_TARGET_AVX512, 16)
#endif
#undef SIGCORE_CONVERSION_KERNELS

// Every path gives the same bits, so the baseline serves until the library's
// initialisation has chosen.
ConversionKernels g_conversions = Baseline;

// A positive scale divides and a negative one multiplies: scale 3 gives 0.125, so an input of 100
// becomes 12.5, and scale -2 gives 4.
inline float ScaleFactor32f(int scale) { return std::ldexp(1.0f, NegatedScale(scale)); }

// 2^-scale is a normal float for these scales; beyond them the scaling is done
// in double precision, element by element.
inline bool FloatScaleable(int scale) { return scale >= -127 && scale <= 126; }

// Serves scales whose factor is no normal float. With scale -128 the factor 2^128 is beyond the
// largest float, yet an input of 1e-38 has the ordinary result of about 3.4, stored as 3. Double
// precision has the exponent range to compute that.
template <typename D>
void ConvertWideScale(const float* src, D* dst, int n, int scale, bool nearest, double lo, double hi) {
    for (int i = 0; i < n; ++i) {
        // The exponent is shifted directly, so no separate factor has to be representable. A
        // result too large even for double becomes infinite and is then bounded below.
        double v = std::ldexp(static_cast<double>(src[i]), NegatedScale(scale));
        v = v < hi ? v : hi;  // NaN ends at hi, as in the float path
        v = v > lo ? v : lo;
        // nearbyint follows the current rounding mode, by default halves to even, and so agrees
        // with ConvertNearest. v already lies between lo and hi, so the cast to D is defined.
        dst[i] = static_cast<D>(nearest ? std::nearbyint(v) : std::trunc(v));
    }
}

// Accepts the same array for both arguments, or arrays that do not overlap. Partly overlapping
// arrays would be read after being overwritten.
template <typename T>
inline void Reverse(const T* src, T* dst, int n) {
    // In place the copying loop would lose data: {1, 2, 3} would end as {3, 2, 3}, because the
    // first element is overwritten before it is read. std::reverse swaps pairs instead.
    if (src == dst) {
        std::reverse(dst, dst + n);
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
}

// Unlike Reverse this has no in-place branch, and the restrict qualifiers require separate arrays.
// {1+2i, 3+4i} gives {3-4i, 1-2i}.
template <typename C>
inline void ConjReverse(const C* __restrict src, C* __restrict dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = {src[n - 1 - i].re, -src[n - 1 - i].im};
}

// Orders with NaN after every number (a strict weak order, unlike plain <).
template <typename T>
inline bool AscendNaNLast(T a, T b) {
    // Testing a first makes two NaNs compare as equal, which a strict weak order needs. Integer
    // types skip the tests at compile time.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
    }
    return a < b;
}
// Not the same as AscendNaNLast with its arguments exchanged, which would put NaN at the front.
// Only the comparison of numbers is turned round.
template <typename T>
inline bool DescendNaNLast(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
    }
    return b < a;
}

// std::sort does not keep the order of elements that compare equal. That shows only for values
// that differ in their bits, such as 0.0 and -0.0 or different NaNs.
template <typename T, typename Less>
inline void SortValues(T* srcDst, int n, Less less) {
    if (Refused(n, srcDst)) return;
    std::sort(srcDst, srcDst + n, less);
}

// Sorts the index array by the values (stable, so equal values keep their
// order), then applies the permutation to the values in place by following
// its cycles; visited indices are marked by complementing them.
template <typename T, typename Less>
inline void SortWithIndex(T* srcDst, int* idx, int n, Less less) {
    // On return idx[i] is the original position of the value now at i. Sorting {30, 10, 20}
    // upwards gives idx {1, 2, 0} and the values {10, 20, 30}.
    if (Refused(n, srcDst, idx)) return;
    for (int i = 0; i < n; ++i) idx[i] = i;
    // The comparison reads the values through the indices, so srcDst must stay untouched until
    // this sort has finished.
    std::stable_sort(idx, idx + n, [srcDst, less](int a, int b) { return less(srcDst[a], srcDst[b]); });
    for (int start = 0; start < n; ++start) {
        // A negative entry belongs to a cycle already moved. The complement is used because it
        // also marks index 0, as -1, which a change of sign could not.
        if (idx[start] < 0) continue;
        // The first slot of the cycle is overwritten at once, so its value is kept until the cycle
        // closes. For {30, 10, 20} the 30 is held, 10 moves to slot 0, 20 to slot 1, and 30 goes
        // into slot 2.
        const T first = srcDst[start];
        int j = start;
        for (;;) {
            // Slot j is to receive the value now in slot k. k must be read before the entry is
            // marked.
            const int k = idx[j];
            idx[j] = ~k;
            // The cycle is back at its start, whose original value survives only in first. An
            // element already in place arrives here on the first pass and is written back to
            // itself.
            if (k == start) {
                srcDst[j] = first;
                break;
            }
            srcDst[j] = srcDst[k];
            j = k;
        }
    }
    // Every index lies on exactly one cycle, so all entries are complemented by now and one pass
    // restores them.
    for (int i = 0; i < n; ++i) idx[i] = ~idx[i];
}

// Keeps every factor-th element starting at *phase, then sets *phase to the first position wanted
// in the next block, so a signal can be fed in pieces. With 10 elements, factor 3 and phase 1 it
// keeps elements 1, 4 and 7 and returns phase 0. On refused arguments *dstLen and *phase stay as
// they were.
template <typename T>
inline void Down(const T* src, int srcLen, T* dst, int* dstLen, int factor, int* phase) {
    if (Refused(srcLen, src, dst, dstLen, phase) || factor < 1) return;
    const int p = *phase;
    // The phase is a position within one group of factor elements. The phase returned always meets
    // this condition, so it can be passed straight to the next call.
    if (p < 0 || p >= factor) return;
    // The phase can only be 0 here, so the block is copied whole.
    if (factor == 1) {
        CopyArray(src, dst, srcLen);
        *dstLen = srcLen;
        *phase = 0;
        return;
    }
    // When the phase lies beyond the block nothing is kept and the phase just moves closer: 2
    // elements with factor 5 and phase 4 give no output and phase 2. The next phase is summed in
    // 64 bits, since position plus stride can pass the range of int before srcLen is taken off.
    const int count = p < srcLen ? static_cast<int>((srcLen - 1 - p) / factor + 1) : 0;
    if (factor == 2) {
        // Every other element: a gather that the vector units do with
        // permutations, on the code path in use.
        const T* s = src + p;
        OnPath([&](auto) SIGCORE_BODY {
            for (int i = 0; i < count; ++i) dst[i] = s[2 * i];
        });
    } else {
        // The read position is never behind the write position i, so no element is overwritten
        // before it is read, even when dst is src.
        for (int i = 0; i < count; ++i) dst[i] = src[p + static_cast<long long>(i) * factor];
    }
    *dstLen = count;
    *phase = static_cast<int>(p + static_cast<long long>(count) * factor - srcLen);
}

// Writes srcLen * factor elements, zero except for the source values at offset *phase in each
// group: {5, 7} with factor 3 and phase 1 gives {0, 5, 0, 0, 7, 0}. dst must have room for all of
// them. *phase is only read, because each block fills whole groups and the next one starts at the
// same offset.
template <typename T>
inline void Up(const T* src, int srcLen, T* dst, int* dstLen, int factor, int* phase) {
    if (Refused(srcLen, src, dst, dstLen, phase) || factor < 1) return;
    const int p = *phase;
    if (p < 0 || p >= factor) return;
    const long long total = static_cast<long long>(srcLen) * factor;
    // The output length is reported through an int, so a larger product is refused before anything
    // is written. The product itself is formed in 64 bits to make this test meaningful.
    if (total > 2147483647LL) return;
    if (factor == 1) {
        CopyArray(src, dst, srcLen);
        *dstLen = srcLen;
        return;
    }
    // Clears the whole output first and then drops in the values. For factors above 1 src must
    // therefore not overlap dst, or the input would be erased before it is read.
    std::memset(static_cast<void*>(dst), 0, static_cast<std::size_t>(total) * sizeof(T));
    for (int k = 0; k < srcLen; ++k) dst[static_cast<long long>(k) * factor + p] = src[k];
    *dstLen = static_cast<int>(total);
}

}  // namespace

// maxPath is the highest path the caller allows. The table is a plain global replaced without a
// lock, so no other thread may be converting during the call. Since every path gives the same
// bits, changing it affects speed and not results.
void Kernel::SelectConversionPath(int maxPath) {
    [[maybe_unused]] const int path = BestCodePath(maxPath);
    g_conversions = SIGCORE_PATH_TABLE(path, Baseline, Avx2, Avx512);
}

namespace {
// Chosen when the library is loaded.
[[maybe_unused]] const bool g_conversionsChosen = (SelectConversionPath(PATH_AVX512), true);
}  // namespace

// ---- fill ----------------------------------------------------------------------
void TargetLib::Zero_32fc(Cplx32* dst, int n) {
    if (Refused(n, dst)) return;
    // All-zero bytes represent 0.0 in both parts.
    std::memset(static_cast<void*>(dst), 0, static_cast<std::size_t>(n) * sizeof(Cplx32));
}
void TargetLib::Zero_64fc(Cplx64* dst, int n) {
    if (Refused(n, dst)) return;
    std::memset(static_cast<void*>(dst), 0, static_cast<std::size_t>(n) * sizeof(Cplx64));
}
void TargetLib::Set_8u(unsigned char value, unsigned char* dst, int n) {
    if (Refused(n, dst)) return;
    // The elements are single bytes, so memset can store the value directly.
    std::memset(dst, value, static_cast<std::size_t>(n));
}
void TargetLib::Set_16s(short value, short* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}
void TargetLib::Set_32s(int value, int* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}
void TargetLib::Set_32f(float value, float* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}
void TargetLib::Set_64f(double value, double* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}
void TargetLib::Set_32fc(Cplx32 value, Cplx32* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}
void TargetLib::Set_64fc(Cplx64 value, Cplx64* dst, int n) {
    if (Refused(n, dst)) return;
    Fill(value, dst, n);
}

// ---- copy ----------------------------------------------------------------------
void TargetLib::Copy_8u(const unsigned char* src, unsigned char* dst, int n) {
    // As in the other copies below, src and dst may be the same array but must not overlap partly.
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_16s(const short* src, short* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_16sc(const Cplx16* src, Cplx16* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_32s(const int* src, int* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}
void TargetLib::Copy_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) CopyArray(src, dst, n);
}

// ---- conversion (hot: dispatched) -------------------------------------------------
void TargetLib::Convert_32f64f(const float* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // Widening to double is exact for every float.
        MapDistinct(src, dst, n, [](float x) { return static_cast<double>(x); });
    });
}
// Exact as well: double carries 53 significant bits, more than any int needs.
void TargetLib::Convert_32s64f(const int* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](int x) { return static_cast<double>(x); });
    });
}
void TargetLib::Convert_16s32f(const short* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](short x) { return static_cast<float>(x); });
    });
}
// The product is formed in float, so the scale acts with float precision.
void TargetLib::Convert_16s32f(const short* src, float* dst, int n, float scale) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [scale](short x) { return static_cast<float>(x) * scale; });
    });
}
// Multiplies in double and rounds to float at the end, so the scale is not first cut down to float
// precision as in the overload above.
void TargetLib::Convert_16s32f_Scale64f(const short* src, float* dst, int n, double scale) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [scale](short x) { return static_cast<float>(static_cast<double>(x) * scale); });
    });
}
void TargetLib::Convert_16s32s(const short* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](short x) { return static_cast<int>(x); });
    });
}
// Exact, since 65535 fits in the 24 significant bits of a float.
void TargetLib::Convert_16u32f(const unsigned short* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](unsigned short x) { return static_cast<float>(x); });
    });
}
void TargetLib::Convert_64f32f(const double* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](double x) { return static_cast<float>(x); });
    });
}
// Magnitudes above 2^24 may be rounded: 16777217 becomes 16777216 in the default mode.
void TargetLib::Convert_32s32f(const int* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](int x) { return static_cast<float>(x); });
    });
}
// Truncates towards zero and saturates at the ends of int. NaN gives the smallest int here,
// whereas the 16-bit conversions turn it into their upper bound.
void TargetLib::Convert_32f32s(const float* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](float x) {
            // 2^31 is the first float above the range; NaN fails both tests.
            return x >= 2147483648.0f ? 2147483647 : (x >= -2147483648.0f ? static_cast<int>(x) : -2147483647 - 1);
        });
    });
}
void TargetLib::Convert_64f32s(const double* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        MapDistinct(src, dst, n, [](double x) {
            // The lower test differs from the float version because double can hold fractions next
            // to the limit: -2147483648.5 still truncates to a valid int, so values down to, but
            // not including, -2147483649 are cast. NaN fails both tests and gives the smallest
            // int.
            return x >= 2147483648.0 ? 2147483647 : (x > -2147483649.0 ? static_cast<int>(x) : -2147483647 - 1);
        });
    });
}
// Truncates towards zero without scaling. The factor of 1 selects the pass that has no
// multiplication.
void TargetLib::Convert_32f16s(const float* src, short* dst, int n) {
    if (Refused(n, src, dst)) return;
    g_conversions.truncate16s(src, dst, n, 1.0f);
}
// Divides by 2^scale, then rounds and saturates. Any mode other than ConvertRoundZero means
// nearest. An input of 1016 with scale 4 is 63.5, which gives 64 to nearest and 63 towards zero.
void TargetLib::Convert_32f16s(const float* src, short* dst, int n, ConvertRoundMode mode, int scale) {
    if (Refused(n, src, dst)) return;
    // This test must come before ScaleFactor32f is used, since the factor would not be a normal
    // float for such scales.
    if (!FloatScaleable(scale))
        ConvertWideScale(src, dst, n, scale, mode != ConvertRoundZero, -32768.0, 32767.0);
    else if (mode == ConvertRoundZero)
        g_conversions.truncate16s(src, dst, n, ScaleFactor32f(scale));
    else
        g_conversions.nearest16s(src, dst, n, ScaleFactor32f(scale));
}
// The scalar loops do the work here, as the vector kernels are for signed 16-bit output only.
// Negative inputs end at 0, and large ones and NaN at 65535.
void TargetLib::Convert_32f16u(const float* src, unsigned short* dst, int n, ConvertRoundMode mode, int scale) {
    if (Refused(n, src, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        if (!FloatScaleable(scale))
            ConvertWideScale(src, dst, n, scale, mode != ConvertRoundZero, 0.0, 65535.0);
        else if (mode == ConvertRoundZero)
            ConvertTruncate(src, dst, n, ScaleFactor32f(scale), 65535.0f, 0);
        else
            ConvertNearest(src, dst, n, ScaleFactor32f(scale), 65535.0f, 0);
    });
}

// ---- rounding to integral values ---------------------------------------------------
void TargetLib::Round_32f(const float* src, float* dst, int n) {
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The conversions to
    // 16 bits round halves to even and give 2 and -2 for the same inputs.
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::round(x); });
}
void TargetLib::Round_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::round(x); });
}
// Towards zero: -2.7 gives -2, where Floor_32f gives -3.
void TargetLib::Trunc_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::trunc(x); });
}
void TargetLib::Trunc_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::trunc(x); });
}
void TargetLib::Floor_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::floor(x); });
}
void TargetLib::Floor_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::floor(x); });
}
// Towards positive infinity: 2.2 gives 3 and -2.7 gives -2.
void TargetLib::Ceil_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::ceil(x); });
}
void TargetLib::Ceil_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::ceil(x); });
}

// ---- complex parts and forms ------------------------------------------------------------
namespace {
// Either part may be null and then counts as zero, so the arguments are checked here instead of
// through Refused, with the null cases named one by one. If both are null, dst is left unwritten.
template <typename R, typename C>
inline void Assemble(const R* re, const R* im, C* dst, int n) {
    if (n <= 0 || dst == nullptr || (re == nullptr && im == nullptr)) return;
    // The choice is made once outside the loops, which keeps null tests out of the per-element
    // work.
    if (re == nullptr) {
        for (int i = 0; i < n; ++i) dst[i] = {R(0), im[i]};
    } else if (im == nullptr) {
        for (int i = 0; i < n; ++i) dst[i] = {re[i], R(0)};
    } else {
        for (int i = 0; i < n; ++i) dst[i] = {re[i], im[i]};
    }
}
}  // namespace

void TargetLib::RealToCplx_32f(const float* re, const float* im, Cplx32* dst, int n) { Assemble(re, im, dst, n); }
void TargetLib::RealToCplx_64f(const double* re, const double* im, Cplx64* dst, int n) { Assemble(re, im, dst, n); }
void TargetLib::CplxToReal_16sc32f(const Cplx16* src, float* re, float* im, int n) {
    // Both outputs are required here, unlike the inputs of RealToCplx_32f.
    if (Refused(n, src, re, im)) return;
    // Both parts from one read of the pairs, with the vector units'
    // permutations on the code path in use.
    const short* __restrict parts = &src->re;
    // The restrict qualifiers promise that re, im and src do not overlap one another.
    float* __restrict reOut = re;
    float* __restrict imOut = im;
    OnPath([&](auto) SIGCORE_BODY {
        // Reads the array as a run of shorts, with re at even and im at odd positions. This
        // depends on Cplx16 being exactly two shorts with re first and no padding.
        for (int i = 0; i < n; ++i) {
            reOut[i] = static_cast<float>(parts[2 * i]);
            imOut[i] = static_cast<float>(parts[2 * i + 1]);
        }
    });
}
void TargetLib::Real_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx32 z) { return z.re; });
}
void TargetLib::Real_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx64 z) { return z.re; });
}
void TargetLib::Imag_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx32 z) { return z.im; });
}
void TargetLib::Imag_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx64 z) { return z.im; });
}
// The phase is in radians from -pi to pi, with the quadrant taken from the signs of both parts:
// 3+4i gives magnitude 5 and phase about 0.927.
void TargetLib::CartToPolar_32fc(const Cplx32* src, float* mag, float* phase, int n) {
    if (Refused(n, src, mag, phase)) return;
    for (int i = 0; i < n; ++i) {
        const Cplx32 z = src[i];
        mag[i] = std::sqrt(z.re * z.re + z.im * z.im);
        phase[i] = std::atan2(z.im, z.re);
    }
}
// Reverses CartToPolar_32fc up to rounding, with the phase in radians. A phase outside -pi to pi
// is accepted, since sine and cosine are periodic.
void TargetLib::PolarToCart_32fc(const float* mag, const float* phase, Cplx32* dst, int n) {
    if (Refused(n, mag, phase, dst)) return;
    for (int i = 0; i < n; ++i) dst[i] = {mag[i] * std::cos(phase[i]), mag[i] * std::sin(phase[i])};
}
// The same angle as CartToPolar_32fc gives, without the cost of the magnitude.
void TargetLib::Phase_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx32 z) { return std::atan2(z.im, z.re); });
}
void TargetLib::Phase_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx64 z) { return std::atan2(z.im, z.re); });
}
// Uses Map rather than MapDistinct, because Conj_32fc_I passes one array as both source and
// destination.
void TargetLib::Conj_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](Cplx32 z) { return Cplx32{z.re, -z.im}; });
}
void TargetLib::Conj_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](Cplx64 z) { return Cplx64{z.re, -z.im}; });
}
void TargetLib::Conj_32fc_I(Cplx32* srcDst, int n) { Conj_32fc(srcDst, srcDst, n); }
void TargetLib::Conj_64fc_I(Cplx64* srcDst, int n) { Conj_64fc(srcDst, srcDst, n); }

// ---- reordering ------------------------------------------------------------------------------
void TargetLib::Flip_32f(const float* src, float* dst, int n) {
    // Equal pointers are allowed in the flips; Reverse then swaps in place.
    if (!Refused(n, src, dst)) Reverse(src, dst, n);
}
void TargetLib::Flip_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Reverse(src, dst, n);
}
void TargetLib::Flip_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst)) Reverse(src, dst, n);
}
void TargetLib::Flip_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) Reverse(src, dst, n);
}
// The in-place forms pass the same pointer twice, which is what makes Reverse take its swapping
// branch.
void TargetLib::Flip_32f_I(float* srcDst, int n) { Flip_32f(srcDst, srcDst, n); }
void TargetLib::Flip_64f_I(double* srcDst, int n) { Flip_64f(srcDst, srcDst, n); }
void TargetLib::Flip_32fc_I(Cplx32* srcDst, int n) { Flip_32fc(srcDst, srcDst, n); }
void TargetLib::Flip_64fc_I(Cplx64* srcDst, int n) { Flip_64fc(srcDst, srcDst, n); }
// src and dst must be separate arrays, as ConjReverse has no branch for working in place.
void TargetLib::ConjFlip_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst)) ConjReverse(src, dst, n);
}
void TargetLib::ConjFlip_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) ConjReverse(src, dst, n);
}

// ---- sorting -----------------------------------------------------------------------------------
void TargetLib::SortAscend_32f(float* srcDst, int n) { SortValues(srcDst, n, AscendNaNLast<float>); }
void TargetLib::SortAscend_64f(double* srcDst, int n) { SortValues(srcDst, n, AscendNaNLast<double>); }
void TargetLib::SortAscend_32s(int* srcDst, int n) { SortValues(srcDst, n, AscendNaNLast<int>); }
// NaN still goes to the end in descending order: {NaN, 1, 3} becomes {3, 1, NaN}.
void TargetLib::SortDescend_32f(float* srcDst, int n) { SortValues(srcDst, n, DescendNaNLast<float>); }
void TargetLib::SortDescend_64f(double* srcDst, int n) { SortValues(srcDst, n, DescendNaNLast<double>); }
void TargetLib::SortDescend_32s(int* srcDst, int n) { SortValues(srcDst, n, DescendNaNLast<int>); }
// idx is output only, and its earlier contents are overwritten. It needs room for n entries.
void TargetLib::SortIndexAscend_32f(float* srcDst, int* idx, int n) {
    SortWithIndex(srcDst, idx, n, AscendNaNLast<float>);
}
void TargetLib::SortIndexAscend_64f(double* srcDst, int* idx, int n) {
    SortWithIndex(srcDst, idx, n, AscendNaNLast<double>);
}
void TargetLib::SortIndexAscend_32s(int* srcDst, int* idx, int n) { SortWithIndex(srcDst, idx, n, AscendNaNLast<int>); }
// Equal values keep their original order in the descending sorts too: {5, 7, 5} gives the values
// {7, 5, 5} and idx {1, 0, 2}.
void TargetLib::SortIndexDescend_32f(float* srcDst, int* idx, int n) {
    SortWithIndex(srcDst, idx, n, DescendNaNLast<float>);
}
void TargetLib::SortIndexDescend_64f(double* srcDst, int* idx, int n) {
    SortWithIndex(srcDst, idx, n, DescendNaNLast<double>);
}
void TargetLib::SortIndexDescend_32s(int* srcDst, int* idx, int n) {
    SortWithIndex(srcDst, idx, n, DescendNaNLast<int>);
}

// ---- integer-factor resampling ----------------------------------------------------------------------
void TargetLib::SampleDown_16s(const short* src, int srcLen, short* dst, int* dstLen, int factor, int* phase) {
    // Passing the same phase variable from block to block continues the pattern. With factor 2 and
    // phase 0, a block of three keeps elements 0 and 2 and returns phase 1; the next block of
    // three keeps its element 1, the fifth of the signal, and returns phase 0.
    Down(src, srcLen, dst, dstLen, factor, phase);
}
// Lengths, factor and phase count complex pairs, so re and im stay together.
void TargetLib::SampleDown_16sc(const Cplx16* src, int srcLen, Cplx16* dst, int* dstLen, int factor, int* phase) {
    Down(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleDown_32f(const float* src, int srcLen, float* dst, int* dstLen, int factor, int* phase) {
    Down(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleDown_64f(const double* src, int srcLen, double* dst, int* dstLen, int factor, int* phase) {
    Down(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleDown_32fc(const Cplx32* src, int srcLen, Cplx32* dst, int* dstLen, int factor, int* phase) {
    Down(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleDown_64fc(const Cplx64* src, int srcLen, Cplx64* dst, int* dstLen, int factor, int* phase) {
    Down(src, srcLen, dst, dstLen, factor, phase);
}
// dstLen receives the full output length, zeros included. It is not written when the arguments are
// refused.
void TargetLib::SampleUp_32f(const float* src, int srcLen, float* dst, int* dstLen, int factor, int* phase) {
    Up(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleUp_64f(const double* src, int srcLen, double* dst, int* dstLen, int factor, int* phase) {
    Up(src, srcLen, dst, dstLen, factor, phase);
}
// An inserted zero is a complete complex element with both parts 0.
void TargetLib::SampleUp_32fc(const Cplx32* src, int srcLen, Cplx32* dst, int* dstLen, int factor, int* phase) {
    Up(src, srcLen, dst, dstLen, factor, phase);
}
void TargetLib::SampleUp_64fc(const Cplx64* src, int srcLen, Cplx64* dst, int* dstLen, int factor, int* phase) {
    Up(src, srcLen, dst, dstLen, factor, phase);
}

}  // namespace DSPL
