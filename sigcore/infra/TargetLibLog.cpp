// The logarithm primitives of TargetLib and the decibel kernels of
// TargetLibLog.
//
// The float forms run our own branch-free logarithm so that the compiler
// vectorises it: the argument is split into 2^k * m with m in [2/3, 4/3);
// ln(m) comes from a polynomial in r = m - 1, and the exponent term is added
// in two parts (a head that is exact in float plus a small tail) so that the
// result keeps single precision: within 2 units in the last place on the code
// paths with fused multiply-adds (measured 1.74 for log10, 1.28 for ln) and
// within 3 on the baseline path (measured 2.57 and 1.29).  Blocks are computed for normal finite
// arguments first; zero, subnormal, negative, infinite and NaN arguments are
// rare and are patched afterwards in a scalar pass over the block, so the main
// loop carries no selects for them.  This file may contract multiply-adds into
// fused ones: the logarithms' last bit may differ between code paths.  The
// decibel kernels run the same blocks with their guard and factor applied in
// the loop; the squared magnitudes come from TargetLib::MagSqr_32fc, built
// without fused multiply-adds.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibLog.h"

namespace DSPL {

using namespace Kernel;

namespace {

// The argument split as x = 2^k * (1 + r), r in [-1/3, 1/3), and
// ln(1 + r) = r + t with the small correction t = r^2 q(r) kept apart.
struct LogParts {
    float k;
    float r;
    float t;
};

// Bits of 2/3: subtracting them before taking the exponent puts the mantissa
// into [2/3, 4/3) without a compare.
constexpr std::uint32_t TWO_THIRDS_BITS = 0x3f2aaaabu;

// ln(1 + r) = r + r^2 q(r), q a degree-7 minimax fit of (ln(1 + r) - r) / r^2
// over [-1/3, 1/3) weighted for the relative error of ln(1 + r) (0.6 units in
// the last place over the interval); Q[j] is the coefficient of r^j.
constexpr float Q[8] = {-0x1.ffffd6p-2f, 0x1.5554bap-2f, -0x1.00144ep-2f, 0x1.99ef78p-3f,
                        -0x1.503388p-3f, 0x1.1cffc2p-3f, -0x1.3b3dc8p-3f, 0x1.26dc5ep-3f};

// x = 2^k * (1 + r) with r in [-1/3, 1/3), for a normal positive finite x (any
// other x gives a meaningless but harmless result); exponentBias corrects the
// exponent of a pre-scaled argument.
SIGCORE_INLINE void Reduce(float x, std::int32_t exponentBias, float& k, float& r) {
    // Unsigned arithmetic: any bit pattern may come through here.
    const std::uint32_t ix = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t t = ix - TWO_THIRDS_BITS;
    const std::int32_t e = static_cast<std::int32_t>(t) >> 23;  // arithmetic shift: the exponent, floor
    const float m = std::bit_cast<float>(ix - (t & 0xff800000u));
    k = static_cast<float>(e + exponentBias);
    r = m - 1.0f;  // exact: m lies within a factor 2 of 1
}

SIGCORE_INLINE LogParts SplitLog(float x, std::int32_t exponentBias) {
    float k, r;
    Reduce(x, exponentBias, k, r);
    float q = Q[7];
    q = q * r + Q[6];
    q = q * r + Q[5];
    q = q * r + Q[4];
    q = q * r + Q[3];
    q = q * r + Q[2];
    q = q * r + Q[1];
    q = q * r + Q[0];
    return {k, r, (r * r) * q};
}

// ln 2 and log10 2 as a head exact in a product with any exponent, plus a tail.
constexpr float LN2_HEAD = 0.693359375f;
constexpr float LN2_TAIL = -2.12194440e-4f;
constexpr float LOG10_2_HEAD = 0.30078125f;
constexpr float LOG10_2_TAIL = 2.48745663981195213739e-4f;
// log10 e, the nearest float (its remainder, -1.01e-9, is below what the
// result's error budget needs).
constexpr float LOG10_E_HEAD = 0x1.bcb7b2p-2f;

SIGCORE_INLINE float CombineLn(const LogParts& s) { return s.k * LN2_HEAD + ((s.k * LN2_TAIL + s.t) + s.r); }

// The small terms are summed first; r * log10 e, the leading term when the
// exponent is 0, is added last in one (fused where the processor has it) step.
SIGCORE_INLINE float CombineLog10(const LogParts& s) {
    const float small = s.t * LOG10_E_HEAD + s.k * LOG10_2_TAIL;
    return s.k * LOG10_2_HEAD + (s.r * LOG10_E_HEAD + small);
}

// F log10 x for a normal positive finite x and a constant factor F: F log10 e
// is folded into the coefficients of q and into the constants, which saves the
// multiplications by log10 e and by F, and q is evaluated by Estrin's scheme,
// a shorter dependency chain than Horner's.  For F = 10 the result is within
// 1.8 units in the last place of 10 log10 x on the code paths with fused
// multiply-adds and 2.8 on the baseline path (measured over every float in
// [1/4, 4) and a sample of the normal range; CombineLog10 times 10 gives 2.3
// and 2.95).  The exponent head times F must stay exact in its product with k.
template <int F>
SIGCORE_INLINE float ScaledLog10(float x) {
    constexpr double SCALE = 0.43429448190325182765 * F;  // F log10 e
    constexpr float HEAD = LOG10_2_HEAD * F;
    static_assert(static_cast<double>(HEAD) == 0.30078125 * F, "the exponent head times F is exact");
    constexpr float TAIL = static_cast<float>(static_cast<double>(LOG10_2_TAIL) * F);
    constexpr float S = static_cast<float>(SCALE);
    auto c = [](int j) { return static_cast<float>(static_cast<double>(Q[j]) * SCALE); };
    float k, r;
    Reduce(x, 0, k, r);
    const float r2 = r * r;
    const float q01 = c(1) * r + c(0), q23 = c(3) * r + c(2), q45 = c(5) * r + c(4), q67 = c(7) * r + c(6);
    const float q = (q67 * r2 + q45) * (r2 * r2) + (q23 * r2 + q01);
    return k * HEAD + (r * S + (r2 * q + k * TAIL));
}

// Normal, positive and finite, the domain of the main loop, is the bit
// patterns 0x00800000 ... 0x7f7fffff: shifted down by the smallest normal,
// every regular argument lies below IRREGULAR_FROM.
constexpr std::uint32_t IRREGULAR_FROM = 0x7f000000u;
inline std::uint32_t LogDomainOffset(float x) { return std::bit_cast<std::uint32_t>(x) - 0x00800000u; }
inline bool RegularLogArgument(float x) { return LogDomainOffset(x) < IRREGULAR_FROM; }

// The result for an argument outside the main loop's domain: 0 gives -inf,
// +inf stays, a negative argument or NaN gives NaN, and a subnormal one is
// scaled into the normal range first.
template <bool BASE10>
float IrregularLog(float x) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (x > 0.0f && x < FLT_MIN) {
        const LogParts s = SplitLog(x * 8388608.0f, -23);
        return BASE10 ? CombineLog10(s) : CombineLn(s);
    }
    if (x == 0.0f) return -inf;
    if (x == inf) return inf;
    return std::numeric_limits<float>::quiet_NaN();
}

// f(x) for the patch of irregular arguments, reusing the last result while the
// argument repeats: a block of zeros would otherwise pay for subnormal
// arithmetic (a slow microcode path) once per element.  The same argument
// gives the same bits either way; NaN never repeats.
template <typename T>
struct RepeatedValue {
    T argument = T{};
    T result = T{};
    bool valid = false;
    template <typename F>
    T operator()(T x, F f) {
        if (!valid || !(x == argument) || std::signbit(x) != std::signbit(argument)) {
            argument = x;
            result = f(x);
            valid = true;
        }
        return result;
    }
};

// Arguments and results as they are.
struct Same {
    SIGCORE_INLINE float operator()(float x) const { return x; }
};

// log10 or ln of a regular argument.
template <bool BASE10>
SIGCORE_INLINE float RegularLog(float x) {
    const LogParts s = SplitLog(x, 0);
    return BASE10 ? CombineLog10(s) : CombineLn(s);
}

// One block of dst[i] = log(arg(src[i])), log a formula for regular
// arguments; the result tells whether any argument needs the scalar patch.
// src may be the same array as dst.
template <typename Arg, typename Log>
SIGCORE_INLINE bool LogBlock(const float* src, float* dst, int n, Arg arg, Log log) {
    std::uint32_t largestOffset = 0;
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) {
        const float x = arg(src[i]);
        const std::uint32_t offset = LogDomainOffset(x);
        largestOffset = offset > largestOffset ? offset : largestOffset;
        dst[i] = log(x);
    }
    return largestOffset >= IRREGULAR_FROM;
}

constexpr int LOG_BLOCK = 1024;

// dst[i] = finish(log(arg(src[i]))).  src may be the same array as dst: a
// block then goes through a scratch buffer, so the patch still sees the
// original arguments.
template <bool BASE10, typename Arg = Same, typename Finish = Same>
SIGCORE_INLINE void LogArray(const float* src, float* dst, int n, Arg arg = {}, Finish finish = {}) {
    alignas(64) float scratch[LOG_BLOCK];
    for (int base = 0; base < n; base += LOG_BLOCK) {
        const int m = n - base < LOG_BLOCK ? n - base : LOG_BLOCK;
        const float* s = src + base;
        float* out = (src == dst) ? scratch : dst + base;
        if (LogBlock(s, out, m, arg, [finish](float x) { return finish(RegularLog<BASE10>(x)); })) {
            RepeatedValue<float> patch;
            for (int i = 0; i < m; ++i) {
                const float x = arg(s[i]);
                if (!RegularLogArgument(x)) out[i] = patch(x, [finish](float v) { return finish(IrregularLog<BASE10>(v)); });
            }
        }
        if (out == scratch) std::memcpy(dst + base, scratch, static_cast<std::size_t>(m) * sizeof(float));
    }
}

// The guard of the logarithmic conversions, the single-precision 1e-40, added
// to an argument.
struct Guarded {
    SIGCORE_INLINE float operator()(float x) const { return x + 1e-40f; }
};

// 20 log10(sqrt(p) + guard) of one squared magnitude p: the magnitude path.
// For a regular argument the logarithm is the main loop's formula, which the
// compiler contracts the same way in its scalar and its vector form.
inline float MagnitudePathdBV(float p) {
    const float x = Guarded{}(std::sqrt(p));
    const float l = RegularLogArgument(x) ? RegularLog<true>(x) : IrregularLog<true>(x);
    return l * 20.0f;
}

// Squared magnitudes per block of the patch.
constexpr int POWER_BLOCK = 256;

}  // namespace

SIGCORE_HOT_KERNEL void TargetLib::Log10_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) LogArray<true>(src, dst, n);
}
SIGCORE_HOT_KERNEL void TargetLibLog::GuardedLog10_32f(float factor, const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) LogArray<true>(src, dst, n, Guarded{}, [factor](float l) { return l * factor; });
}
SIGCORE_HOT_KERNEL void TargetLibLog::MagdBV_32fc(const Cplx32* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The squares go to dst and their logarithms over them.  A normal square
    // p is at least 2^-126, so the magnitude is at least 2^-63 and the guard
    // is below half its last place: 20 log10(|z| + guard) is 10 log10 p there.
    TargetLib::MagSqr_32fc(src, dst, n);
    if (!LogBlock(dst, dst, n, Same{}, [](float p) { return ScaledLog10<10>(p); })) return;
    // The patch takes the squares again, a block at a time.
    RepeatedValue<float> patch;
    for (int base = 0; base < n; base += POWER_BLOCK) {
        const int m = n - base < POWER_BLOCK ? n - base : POWER_BLOCK;
        alignas(64) float power[POWER_BLOCK];
        TargetLib::MagSqr_32fc(src + base, power, m);
        for (int i = 0; i < m; ++i) {
            if (!RegularLogArgument(power[i])) dst[base + i] = patch(power[i], MagnitudePathdBV);
        }
    }
}
SIGCORE_HOT_KERNEL void TargetLib::Ln_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) LogArray<false>(src, dst, n);
}
void TargetLib::Log10_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::log10(x); });
}
void TargetLib::Ln_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::log(x); });
}

}  // namespace DSPL
