// The logarithm primitives of TargetLib and the decibel kernels of
// TargetLibLog.
//
// The float forms run our own branch-free logarithm on vectors of the code
// path's width (one body per path, chosen when the library loads, like the
// other hot kernels): the argument is split into 2^k * m with m in [2/3, 4/3);
// ln(m) comes from a polynomial in r = m - 1 (for log10 with log10 e folded
// into its coefficients, ScaledLog10), and the exponent term is added in two
// parts (a head that is exact in float plus a small tail) so that the result
// keeps single precision: within 2 units in the last place on the code paths
// with fused multiply-adds (measured over every normal float: 1.971 for
// log10; 1.28 for ln over [1/2, 2) and a sample) and within 3 on the baseline
// path (2.844 and 1.29).  Blocks are computed for normal finite
// arguments first; zero, subnormal, negative, infinite and NaN arguments are
// rare and are patched afterwards in a scalar pass over the block, so the main
// loop carries no selects for them.  This file may contract multiply-adds into
// fused ones: the logarithms' last bit may differ between code paths, never
// between the kernels of one path (a regular argument's logarithm always
// comes from the vector formula, also in the patch of the dBV kernel).  The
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

// A float (V = 1) or a vector of V floats, with its integer companions.
template <int V>
struct Lanes {
    using F = Vec<float, V>;
    using U = Vec<std::uint32_t, V>;
    using I = Vec<std::int32_t, V>;
    SIGCORE_INLINE static F ToFloat(I v) { return __builtin_convertvector(v, F); }
    SIGCORE_INLINE static F Broadcast(float x) {
        F v;
        for (int l = 0; l < V; ++l) v[l] = x;
        return v;
    }
};
template <>
struct Lanes<1> {
    using F = float;
    using U = std::uint32_t;
    using I = std::int32_t;
    SIGCORE_INLINE static F ToFloat(I v) { return static_cast<float>(v); }
    SIGCORE_INLINE static F Broadcast(float x) { return x; }
};

template <typename To, typename From>
SIGCORE_INLINE To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "same size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The argument split as x = 2^k * (1 + r), r in [-1/3, 1/3), and
// ln(1 + r) = r + t with the small correction t = r^2 q(r) kept apart.
template <int V>
struct LogParts {
    typename Lanes<V>::F k;
    typename Lanes<V>::F r;
    typename Lanes<V>::F t;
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
template <int V>
SIGCORE_INLINE void Reduce(typename Lanes<V>::F x, std::int32_t exponentBias, typename Lanes<V>::F& k,
                           typename Lanes<V>::F& r) {
    using L = Lanes<V>;
    // Unsigned arithmetic: any bit pattern may come through here.
    const typename L::U ix = BitCast<typename L::U>(x);
    const typename L::U t = ix - TWO_THIRDS_BITS;
    const typename L::I e = BitCast<typename L::I>(t) >> 23;  // arithmetic shift: the exponent, floor
    const typename L::F m = BitCast<typename L::F>(typename L::U(ix - (t & 0xff800000u)));
    k = L::ToFloat(e + exponentBias);
    r = m - 1.0f;  // exact: m lies within a factor 2 of 1
}

template <int V>
SIGCORE_INLINE LogParts<V> SplitLog(typename Lanes<V>::F x, std::int32_t exponentBias) {
    typename Lanes<V>::F k, r;
    Reduce<V>(x, exponentBias, k, r);
    typename Lanes<V>::F q = r * Q[7] + Q[6];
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

template <int V>
SIGCORE_INLINE typename Lanes<V>::F CombineLn(const LogParts<V>& s) {
    return s.k * LN2_HEAD + ((s.k * LN2_TAIL + s.t) + s.r);
}

// The small terms are summed first; r * log10 e, the leading term when the
// exponent is 0, is added last in one (fused where the processor has it) step.
template <int V>
SIGCORE_INLINE typename Lanes<V>::F CombineLog10(const LogParts<V>& s) {
    const typename Lanes<V>::F small = s.t * LOG10_E_HEAD + s.k * LOG10_2_TAIL;
    return s.k * LOG10_2_HEAD + (s.r * LOG10_E_HEAD + small);
}

// F log10 x for a normal positive finite x and a constant factor F: F log10 e
// is folded into the coefficients of q and into the constants, which saves the
// multiplications by log10 e and by F, and q is evaluated by Estrin's scheme,
// a shorter dependency chain than Horner's.  For F = 10 the result is within
// 1.8 units in the last place of 10 log10 x on the code paths with fused
// multiply-adds and 2.8 on the baseline path (measured over every float in
// [1/4, 4) and a sample of the normal range; CombineLog10 times 10 gives 2.3
// and 2.95); for F = 1, log10 itself, within 1.971 and 2.844 (measured over
// every normal float; CombineLog10 gives 1.74 and 2.57 but takes two more
// operations a vector, about 10% of the loop).  The exponent head times F
// must stay exact in its product with k.
template <int V, int F>
SIGCORE_INLINE typename Lanes<V>::F ScaledLog10(typename Lanes<V>::F x) {
    using T = typename Lanes<V>::F;
    constexpr double SCALE = 0.43429448190325182765 * F;  // F log10 e
    constexpr float HEAD = LOG10_2_HEAD * F;
    static_assert(static_cast<double>(HEAD) == 0.30078125 * F, "the exponent head times F is exact");
    constexpr float TAIL = static_cast<float>(static_cast<double>(LOG10_2_TAIL) * F);
    constexpr float S = static_cast<float>(SCALE);
    auto c = [](int j) { return static_cast<float>(static_cast<double>(Q[j]) * SCALE); };
    T k, r;
    Reduce<V>(x, 0, k, r);
    const T r2 = r * r;
    const T q01 = r * c(1) + c(0), q23 = r * c(3) + c(2), q45 = r * c(5) + c(4), q67 = r * c(7) + c(6);
    const T q = (q67 * r2 + q45) * (r2 * r2) + (q23 * r2 + q01);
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
        const LogParts<1> s = SplitLog<1>(x * 8388608.0f, -23);
        return BASE10 ? CombineLog10<1>(s) : CombineLn<1>(s);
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
    SIGCORE_INLINE T operator()(T x, F f) {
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
    template <typename T>
    SIGCORE_INLINE T operator()(T x) const {
        return x;
    }
};

// The results times a factor.
struct Times {
    float factor;
    template <typename T>
    SIGCORE_INLINE T operator()(T x) const {
        return x * factor;
    }
};

// log10 or ln of regular arguments (CombineLog10 serves the scaled subnormal
// arguments of the patch).
template <int V, bool BASE10>
SIGCORE_INLINE typename Lanes<V>::F RegularLog(typename Lanes<V>::F x) {
    if constexpr (BASE10) {
        return ScaledLog10<V, 1>(x);
    } else {
        return CombineLn<V>(SplitLog<V>(x, 0));
    }
}

// The formulas of the main loop, as function objects: a lambda would not take
// on the target of the kernel that calls it and might not be inlined.
template <int V, bool BASE10>
struct RegularLogOf {
    SIGCORE_INLINE typename Lanes<V>::F operator()(typename Lanes<V>::F x) const { return RegularLog<V, BASE10>(x); }
};
template <int V, int F>
struct ScaledLog10Of {
    SIGCORE_INLINE typename Lanes<V>::F operator()(typename Lanes<V>::F x) const { return ScaledLog10<V, F>(x); }
};
// finish(log(x)).
template <typename Log, typename Finish>
struct Finished {
    Finish finish;
    template <typename T>
    SIGCORE_INLINE T operator()(T x) const {
        return finish(Log{}(x));
    }
};

// One vector of d = log(arg(s)), the largest offset into the regular domain
// kept in largest.
template <int V, typename Arg, typename Log>
SIGCORE_INLINE void LogVector(const float* s, float* d, typename Lanes<V>::U& largest, Arg arg, Log log) {
    using L = Lanes<V>;
    typename L::F x;
    std::memcpy(&x, s, sizeof x);
    x = arg(x);
    const typename L::U offset = BitCast<typename L::U>(x) - 0x00800000u;
    largest = offset > largest ? offset : largest;
    const typename L::F y = log(x);
    std::memcpy(d, &y, sizeof y);
}

// One block of dst[i] = log(arg(src[i])) in vectors of V, log a formula for
// regular arguments (the last, partial vector padded with ones); the result
// tells whether any argument needs the scalar patch.  src may be the same
// array as dst.
template <int V, typename Arg, typename Log>
SIGCORE_INLINE bool LogBlock(const float* src, float* dst, int n, Arg arg, Log log) {
    using L = Lanes<V>;
    typename L::U largest = {};
    int i = 0;
    for (; i + V <= n; i += V) LogVector<V>(src + i, dst + i, largest, arg, log);
    if (i < n) {
        alignas(64) float in[V], out[V];
        for (int l = 0; l < V; ++l) in[l] = i + l < n ? src[i + l] : 1.0f;
        LogVector<V>(in, out, largest, arg, log);
        std::memcpy(dst + i, out, static_cast<std::size_t>(n - i) * sizeof(float));
    }
    bool irregular = false;
    for (int l = 0; l < V; ++l) irregular = irregular || largest[l] >= IRREGULAR_FROM;
    return irregular;
}

constexpr int LOG_BLOCK = 1024;

// dst[i] = finish(log(arg(src[i]))).  src may be the same array as dst: a
// block then goes through a scratch buffer, so the patch still sees the
// original arguments.
template <int V, bool BASE10, typename Log, typename Arg = Same, typename Finish = Same>
SIGCORE_INLINE void LogArray(const float* src, float* dst, int n, Arg arg = {}, Finish finish = {}) {
    alignas(64) float scratch[LOG_BLOCK];
    for (int base = 0; base < n; base += LOG_BLOCK) {
        const int m = n - base < LOG_BLOCK ? n - base : LOG_BLOCK;
        const float* s = src + base;
        float* out = (src == dst) ? scratch : dst + base;
        if (LogBlock<V>(s, out, m, arg, Finished<Log, Finish>{finish})) {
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
    template <typename T>
    SIGCORE_INLINE T operator()(T x) const {
        return x + 1e-40f;
    }
};

// 20 log10(sqrt(p) + guard) of one squared magnitude p: the magnitude path.
// A regular argument's logarithm comes from the vector formula (one lane of
// it), the one GuardedLog10_32f gives it.
// A function object, so that it is inlined into the kernel of its path.
template <int V>
struct MagnitudePathdBV {
    SIGCORE_INLINE float operator()(float p) const {
        const float x = Guarded{}(std::sqrt(p));
        const float l =
            RegularLogArgument(x) ? RegularLog<V, true>(Lanes<V>::Broadcast(x))[0] : IrregularLog<true>(x);
        return l * 20.0f;
    }
};

// Squared magnitudes per block of the patch.
constexpr int POWER_BLOCK = 256;

template <int V>
SIGCORE_INLINE void MagdBV(const Cplx32* src, float* dst, int n) {
    // The squares go to dst and their logarithms over them.  A normal square
    // p is at least 2^-126, so the magnitude is at least 2^-63 and the guard
    // is below half its last place: 20 log10(|z| + guard) is 10 log10 p there.
    TargetLib::MagSqr_32fc(src, dst, n);
    if (!LogBlock<V>(dst, dst, n, Same{}, ScaledLog10Of<V, 10>{})) return;
    // The patch takes the squares again, a block at a time.
    RepeatedValue<float> patch;
    for (int base = 0; base < n; base += POWER_BLOCK) {
        const int m = n - base < POWER_BLOCK ? n - base : POWER_BLOCK;
        alignas(64) float power[POWER_BLOCK];
        TargetLib::MagSqr_32fc(src + base, power, m);
        for (int i = 0; i < m; ++i) {
            if (!RegularLogArgument(power[i])) dst[base + i] = patch(power[i], MagnitudePathdBV<V>{});
        }
    }
}

// The kernels of one code path: vectors of V floats, compiled for ATTR.
struct LogKernels {
    void (*log10)(const float*, float*, int);
    void (*ln)(const float*, float*, int);
    void (*guardedLog10)(float, const float*, float*, int);
    void (*magdBV)(const Cplx32*, float*, int);
};

#define SIGCORE_LOG_KERNELS(NAME, ATTR, V)                                                                        \
    ATTR void NAME##Log10(const float* s, float* d, int n) { LogArray<V, true, RegularLogOf<V, true>>(s, d, n); } \
    ATTR void NAME##Ln(const float* s, float* d, int n) { LogArray<V, false, RegularLogOf<V, false>>(s, d, n); }  \
    ATTR void NAME##GuardedLog10(float f, const float* s, float* d, int n) {                                      \
        LogArray<V, true, RegularLogOf<V, true>>(s, d, n, Guarded{}, Times{f});                                   \
    }                                                                                                             \
    ATTR void NAME##MagdBV(const Cplx32* s, float* d, int n) { MagdBV<V>(s, d, n); }                              \
    constexpr LogKernels NAME = {NAME##Log10, NAME##Ln, NAME##GuardedLog10, NAME##MagdBV};

SIGCORE_LOG_KERNELS(Baseline, , 4)
#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_LOG_KERNELS(Avx2, SIGCORE_TARGET_AVX2, 8)
SIGCORE_LOG_KERNELS(Avx512, SIGCORE_TARGET_AVX512, 16)
#endif
#undef SIGCORE_LOG_KERNELS

// The baseline kernels until the library's initialisation has chosen this
// processor's path.
LogKernels g_logs = Baseline;

}  // namespace

void Kernel::SelectLogarithmPath(int maxPath) {
    [[maybe_unused]] const int path = BestCodePath(maxPath);
    g_logs = SIGCORE_PATH_TABLE(path, Baseline, Avx2, Avx512);
}

namespace {
// Chosen when the library is loaded.
[[maybe_unused]] const bool g_logsChosen = (SelectLogarithmPath(PATH_AVX512), true);
}  // namespace

void TargetLib::Log10_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) g_logs.log10(src, dst, n);
}
void TargetLibLog::GuardedLog10_32f(float factor, const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) g_logs.guardedLog10(factor, src, dst, n);
}
void TargetLibLog::MagdBV_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) g_logs.magdBV(src, dst, n);
}
void TargetLib::Ln_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) g_logs.ln(src, dst, n);
}
void TargetLib::Log10_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::log10(x); });
}
void TargetLib::Ln_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::log(x); });
}

}  // namespace DSPL
