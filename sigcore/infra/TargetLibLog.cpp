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

// For a normal positive finite x (any other x gives a meaningless but harmless
// result); exponentBias corrects the exponent of a pre-scaled argument.
SIGCORE_INLINE LogParts SplitLog(float x, std::int32_t exponentBias) {
    // Unsigned arithmetic: any bit pattern may come through here.
    const std::uint32_t ix = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t t = ix - TWO_THIRDS_BITS;
    const std::int32_t k = static_cast<std::int32_t>(t) >> 23;  // arithmetic shift: the exponent, floor
    const float m = std::bit_cast<float>(ix - (t & 0xff800000u));
    const float r = m - 1.0f;  // exact: m lies within a factor 2 of 1
    // ln(1 + r) = r + r^2 q(r), q a degree-7 minimax fit of (ln(1 + r) - r) / r^2
    // weighted for the relative error of ln(1 + r) (0.6 units in the last place
    // over the interval).
    float q = 0x1.26dc5ep-3f;
    q = q * r - 0x1.3b3dc8p-3f;
    q = q * r + 0x1.1cffc2p-3f;
    q = q * r - 0x1.503388p-3f;
    q = q * r + 0x1.99ef78p-3f;
    q = q * r - 0x1.00144ep-2f;
    q = q * r + 0x1.5554bap-2f;
    q = q * r - 0x1.ffffd6p-2f;
    return {static_cast<float>(k + exponentBias), r, (r * r) * q};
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

// Arguments and results as they are.
struct Same {
    SIGCORE_INLINE float operator()(float x) const { return x; }
};

// One block of dst[i] = finish(log(arg(src[i]))); the result tells whether any
// argument needs the scalar patch.
template <bool BASE10, typename Arg, typename Finish>
SIGCORE_INLINE bool LogBlock(const float* __restrict src, float* __restrict dst, int n, Arg arg, Finish finish) {
    std::uint32_t largestOffset = 0;
    for (int i = 0; i < n; ++i) {
        const float x = arg(src[i]);
        const std::uint32_t offset = LogDomainOffset(x);
        largestOffset = offset > largestOffset ? offset : largestOffset;
        const LogParts s = SplitLog(x, 0);
        dst[i] = finish(BASE10 ? CombineLog10(s) : CombineLn(s));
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
        if (LogBlock<BASE10>(s, out, m, arg, finish)) {
            for (int i = 0; i < m; ++i) {
                const float x = arg(s[i]);
                if (!RegularLogArgument(x)) out[i] = finish(IrregularLog<BASE10>(x));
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
    const float l = RegularLogArgument(x) ? CombineLog10(SplitLog(x, 0)) : IrregularLog<true>(x);
    return l * 20.0f;
}

// Squared magnitudes per block: small enough to stay in the first-level cache
// beside the spectrum and the output.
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
    alignas(64) float power[POWER_BLOCK];
    for (int base = 0; base < n; base += POWER_BLOCK) {
        const int m = n - base < POWER_BLOCK ? n - base : POWER_BLOCK;
        float* out = dst + base;
        TargetLib::MagSqr_32fc(src + base, power, m);
        // A normal square p is at least 2^-126, so the magnitude is at least
        // 2^-63 and the guard is below half its last place: 20 log10(|z| +
        // guard) is 10 log10 p there.
        if (LogBlock<true>(power, out, m, Same{}, [](float l) { return l * 10.0f; })) {
            for (int i = 0; i < m; ++i) {
                if (!RegularLogArgument(power[i])) out[i] = MagnitudePathdBV(power[i]);
            }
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
