// Fourier-transform kernels of TargetLib on FFTW3 (see TargetLibFFT.h).
#include "sigcore/infra/TargetLibFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

// The two precisions of the backend behind one interface.
template <typename R>
struct Fftw;

template <>
struct Fftw<float> {
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static Plan PlanC2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    static Plan PlanR2C(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan PlanC2R(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
    static void ExecC2C(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
    static void ExecR2C(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static int AlignmentOf(const void* p) { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))); }
    static void Scale(float s, float* d, int n) { TargetLib::MulC_32f_I(s, d, n); }
};

template <>
struct Fftw<double> {
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static Plan PlanC2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static Plan PlanR2C(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan PlanC2R(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
    static void ExecC2C(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
    static void ExecR2C(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static int AlignmentOf(const void* p) { return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))); }
    static void Scale(double s, double* d, int n) { TargetLib::MulC_64f_I(s, d, n); }
};

// The plans of a set-up, all out of place: in-place calls and arrays that
// lack the plans' alignment are staged through the work buffer, which costs
// a copy but halves the planning (the planner measures every plan it makes).
// A real set-up of even length N from 4 on also has the complex forward
// transform of N/2 points behind its full-spectrum forward transform.
enum PlanSlot : int { Fwd = 0, Inv = 1, HalfFwd = 2, PLAN_SLOTS = 3 };

constexpr std::uint32_t SPEC_MAGIC = 0x46465453u;  // "FFTS"
constexpr int ALIGN_BYTES = 64;

// The set-up as it lies in the caller's spec memory (trivially destructible).
// twiddles: for the full-spectrum real forward transform, exp(-j 2 pi k / N)
// for k = 0 .. N/4 as (cos, sin) pairs of the precision (null without the
// half-length plan); owned by the plan table like the plans.
struct Spec {
    std::uint32_t magic;
    int kind;
    int length;
    double fwdScale;
    double invScale;
    void* plans[PLAN_SLOTS];
    const void* twiddles;
};

bool HasHalfLengthForm(int kind, int length) {
    return (kind == TargetLibFFT::KindReal32 || kind == TargetLibFFT::KindReal64) && length >= 4 && length % 2 == 0;
}

bool IsReal(int kind) { return kind == TargetLibFFT::KindReal32 || kind == TargetLibFFT::KindReal64; }
bool IsDouble(int kind) { return kind == TargetLibFFT::KindReal64 || kind == TargetLibFFT::KindCplx64; }

constexpr long long RoundUp(long long bytes) { return (bytes + ALIGN_BYTES - 1) / ALIGN_BYTES * ALIGN_BYTES; }

// Byte sizes of a request; false when refused.  Real kinds need a real
// staging area (N reals) and a half spectrum (N/2 + 1 complex); complex kinds
// two staging arrays of N complex.  The scratch holds the planner's two arrays.
bool Sizes(int kind, int length, int scaleFlag, int hint, int* spec, int* init, int* work) {
    if (kind < TargetLibFFT::KindReal32 || kind > TargetLibFFT::KindCplx64 || length < 1) return false;
    if (scaleFlag != 1 && scaleFlag != 2 && scaleFlag != 4 && scaleFlag != 8) return false;
    if (hint < 0 || hint > 2) return false;
    const long long real = IsDouble(kind) ? 8 : 4;
    const long long n = length;
    const long long w = IsReal(kind) ? RoundUp(n * real) + (n / 2 + 1) * 2 * real : 2 * RoundUp(n * 2 * real);
    const long long s = 2 * RoundUp(n * 2 * real);
    if (w > 0x7fffffffLL - ALIGN_BYTES || s > 0x7fffffffLL - ALIGN_BYTES) return false;
    *spec = static_cast<int>(RoundUp(sizeof(Spec)));
    *init = static_cast<int>(s);
    *work = static_cast<int>(w);
    return true;
}

// Process-wide plans, made once and kept for the life of the process (the
// table is never destroyed, so no set-up can outlive its plans).
class PlanTable {
public:
    static PlanTable& Instance() {
        static PlanTable* table = new PlanTable();
        return *table;
    }

    // The plan for the request, made with the scratch arrays a and b (each
    // large enough for N complex elements) when it does not exist yet.
    template <typename R>
    void* Get(bool real, PlanSlot slot, int n, unsigned flags, unsigned char* a, unsigned char* b) {
        using F = Fftw<R>;
        const Key key{sizeof(R), real, slot, n, flags};
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_plans.find(key);
        if (it != m_plans.end()) return it->second;
        auto* ca = reinterpret_cast<typename F::Complex*>(a);
        auto* cb = reinterpret_cast<typename F::Complex*>(b);
        typename F::Plan plan = nullptr;
        const bool forward = slot == Fwd;
        if (!real) {
            plan = F::PlanC2C(n, ca, cb, forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
        } else if (forward) {
            plan = F::PlanR2C(n, reinterpret_cast<R*>(a), cb, flags);
        } else {
            plan = F::PlanC2R(n, cb, reinterpret_cast<R*>(a), flags);
        }
        if (plan != nullptr) m_plans.emplace(key, static_cast<void*>(plan));
        return plan;
    }

    // cos and sin of 2 pi k / n for k = 0 .. n/4, interleaved, computed in
    // double precision; made once per (precision, n).
    template <typename R>
    const R* Twiddles(int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& table = m_twiddles[{sizeof(R), n}];
        if (table.empty()) {
            const int count = n / 4 + 1;
            table.resize(2 * static_cast<std::size_t>(count) * sizeof(R));
            R* t = reinterpret_cast<R*>(table.data());
            for (int k = 0; k < count; ++k) {
                const double a = 2.0 * 3.14159265358979323846 * k / n;
                t[2 * k] = static_cast<R>(std::cos(a));
                t[2 * k + 1] = static_cast<R>(std::sin(a));
            }
        }
        return reinterpret_cast<const R*>(table.data());
    }

private:
    using Key = std::tuple<std::size_t, bool, int, int, unsigned>;
    std::mutex m_mutex;
    std::map<Key, void*> m_plans;
    // Bytes, so that one map serves both precisions; never moved once filled.
    std::map<std::pair<std::size_t, int>, std::vector<unsigned char>> m_twiddles;
};

unsigned PlannerFlags(int hint) { return hint == 0 ? FFTW_ESTIMATE : FFTW_MEASURE; }

// The plan of the half-length complex transform behind a real one asked for
// as fast (hint 1).  From LongSearchPoints points on, the backend's measuring
// planner leaves out the plans that loop sub-transforms over vectors of
// inputs and picks buffered ones (for 131,072 points about 290 us against
// 187 us here): this search times those too, still without the buffered
// plans and the rest that measuring leaves out, for a few seconds of
// planning once per length and process.  Shorter lengths gain little.
constexpr int LongSearchPoints = 16384;
unsigned HalfLengthPlannerFlags(int hint, int halfLength) {
    if (hint != 1 || halfLength < LongSearchPoints) return PlannerFlags(hint);
    return FFTW_PATIENT | FFTW_NO_INDIRECT_OP | FFTW_NO_RANK_SPLITS | FFTW_NO_VRANK_SPLITS | FFTW_NO_NONTHREADED |
           FFTW_NO_DFT_R2HC | FFTW_NO_FIXED_RADIX_LARGE_N | FFTW_BELIEVE_PCOST;
}

template <typename R>
bool InitSpec(Spec* spec, int kind, int length, int scaleFlag, int hint, unsigned char* init, int initBytes) {
    unsigned char* a = init;
    unsigned char* b = init + initBytes / 2;
    const unsigned flags = PlannerFlags(hint);
    const bool real = IsReal(kind);
    PlanTable& table = PlanTable::Instance();
    for (int slot = Fwd; slot <= Inv; ++slot) {
        spec->plans[slot] = table.Get<R>(real, static_cast<PlanSlot>(slot), length, flags, a, b);
        if (spec->plans[slot] == nullptr) return false;
    }
    spec->plans[HalfFwd] = nullptr;
    spec->twiddles = nullptr;
    if (HasHalfLengthForm(kind, length)) {
        spec->plans[HalfFwd] = table.Get<R>(false, Fwd, length / 2, HalfLengthPlannerFlags(hint, length / 2), a, b);
        if (spec->plans[HalfFwd] == nullptr) return false;
        spec->twiddles = table.Twiddles<R>(length);
    }
    const double n = length;
    spec->fwdScale = scaleFlag == 1 ? 1.0 / n : (scaleFlag == 4 ? 1.0 / std::sqrt(n) : 1.0);
    spec->invScale = scaleFlag == 2 ? 1.0 / n : (scaleFlag == 4 ? 1.0 / std::sqrt(n) : 1.0);
    return true;
}

// The set-up in `spec` when it is one of `kind`, else null.
const Spec* Usable(const unsigned char* spec, int kind) {
    if (spec == nullptr) return nullptr;
    const Spec* s = std::launder(reinterpret_cast<const Spec*>(spec));
    return (s->magic == SPEC_MAGIC && s->kind == kind) ? s : nullptr;
}

template <typename R>
bool Aligned(const void* p) {
    return Fftw<R>::AlignmentOf(p) == 0;
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

template <typename R>
void ScaleBy(double s, R* d, int count) {
    if (s != 1.0) Fftw<R>::Scale(static_cast<R>(s), d, count);
}

// C: the complex element type of R (Cplx32 or Cplx64).
template <typename R, typename C>
void ComplexTransform(const C* src, C* dst, const unsigned char* specMem, unsigned char* work, int kind, bool forward) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(C);
    auto* out = reinterpret_cast<typename F::Complex*>(dst);
    auto* in = reinterpret_cast<typename F::Complex*>(const_cast<C*>(src));
    const auto plan = static_cast<typename F::Plan>(spec->plans[forward ? Fwd : Inv]);
    const bool overlap = Overlap(src, bytes, dst, bytes);
    if (!overlap && Aligned<R>(src) && Aligned<R>(dst)) {
        F::ExecC2C(plan, in, out);
    } else {
        auto* stageIn = reinterpret_cast<typename F::Complex*>(work);
        std::memcpy(stageIn, src, bytes);
        if (Aligned<R>(dst)) {
            F::ExecC2C(plan, stageIn, out);
        } else {
            auto* stageOut = reinterpret_cast<typename F::Complex*>(work + RoundUp(static_cast<long long>(bytes)));
            F::ExecC2C(plan, stageIn, stageOut);
            std::memcpy(dst, stageOut, bytes);
        }
    }
    ScaleBy(forward ? spec->fwdScale : spec->invScale, reinterpret_cast<R*>(dst), 2 * n);
}

template <typename R, typename C>
void RealForward(const R* src, C* dst, const unsigned char* specMem, unsigned char* work, int kind) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const int bins = n / 2 + 1;
    const std::size_t inBytes = static_cast<std::size_t>(n) * sizeof(R);
    const std::size_t outBytes = static_cast<std::size_t>(bins) * sizeof(C);
    const auto plan = static_cast<typename F::Plan>(spec->plans[Fwd]);
    if (!Overlap(src, inBytes, dst, outBytes) && Aligned<R>(src) && Aligned<R>(dst)) {
        F::ExecR2C(plan, const_cast<R*>(src), reinterpret_cast<typename F::Complex*>(dst));
    } else {
        R* stageIn = reinterpret_cast<R*>(work);
        auto* stageOut = reinterpret_cast<typename F::Complex*>(work + RoundUp(static_cast<long long>(inBytes)));
        std::memcpy(stageIn, src, inBytes);
        F::ExecR2C(plan, stageIn, stageOut);
        std::memcpy(dst, stageOut, outBytes);
    }
    ScaleBy(spec->fwdScale, reinterpret_cast<R*>(dst), 2 * bins);
}

// ---- the full spectrum of a real block ---------------------------------------------------
// With z[i] = x[2i] + j x[2i+1] (the real block read as h = N/2 complex
// values) and Z its transform of h points, E[k] = (Z[k] + conj Z[h-k]) / 2 and
// O[k] = -j (Z[k] - conj Z[h-k]) / 2 are the transforms of the even and of the
// odd samples, X[k] = E[k] + W^k O[k] and X[h+k] = E[k] - W^k O[k] with
// W = exp(-j 2 pi / N).  One pass over Z, held in the output's first half,
// takes the pairs k, h-k and writes bins k and h+k and their mirrors N-k and
// h-k (the conjugates), so the output is complete after the transform and
// one pass.  The arithmetic is the same on every code path (no fused
// multiply-adds), so every path gives the same bits.

// Bins k and h+k (and mirrors) from Z[k] and Z[h-k], one pair; with Full
// false only the bins of the lower half, k and h-k.
template <typename R, bool Full = true>
SIGCORE_INLINE void HalfPairScalar(R* d, const R* tw, int h, int k) {
    const int m = h - k;
    const int n = 2 * h;
    const R zkr = d[2 * k], zki = d[2 * k + 1], zmr = d[2 * m], zmi = d[2 * m + 1];
    const R er = (zkr + zmr) * R(0.5), ei = (zki - zmi) * R(0.5);
    const R orr = (zki + zmi) * R(0.5), oi = (zkr - zmr) * R(-0.5);
    const R c = tw[2 * k], s = tw[2 * k + 1];
    const R tr = c * orr + s * oi, ti = c * oi - s * orr;
    d[2 * k] = er + tr;
    d[2 * k + 1] = ei + ti;
    if constexpr (Full) {
        d[2 * (n - k)] = er + tr;
        d[2 * (n - k) + 1] = -(ei + ti);
        d[2 * (h + k)] = er - tr;
        d[2 * (h + k) + 1] = ei - ti;
    }
    d[2 * m] = er - tr;
    d[2 * m + 1] = -(ei - ti);
}

// The pass with vectors of W parts (W / 2 bins): the pairs of k .. k + W/2 - 1
// against the reversed block ending at h - k, then the rest one by one.
// Full false writes bins 0 .. h only (the same values), for a reader of the
// lower half that need not pay for the upper half's memory traffic.
template <typename R, int W, bool Full = true>
SIGCORE_INLINE void HalfSpectrumPass(R* d, const R* tw, int n) {
    using V = Vec<R, W>;
    using Lanes = std::make_integer_sequence<int, W>;
    constexpr int bins = W / 2;
    const int h = n / 2;
    const int last = (h - 1) / 2;  // the last k below its partner h - k
    const R z0r = d[0], z0i = d[1];
    d[0] = z0r + z0i;
    d[1] = R(0);
    d[2 * h] = z0r - z0i;
    d[2 * h + 1] = R(0);
    V half, sign;
    for (int j = 0; j < W; ++j) {
        half[j] = j % 2 == 0 ? R(0.5) : R(-0.5);
        sign[j] = j % 2 == 0 ? R(1) : R(-1);
    }
    int k = 1;
    for (; k + bins - 1 <= last; k += bins) {
        const int m = h - k;
        V zk, zm, c;
        std::memcpy(&zk, d + 2 * k, sizeof zk);
        std::memcpy(&zm, d + 2 * (m - bins + 1), sizeof zm);
        std::memcpy(&c, tw + 2 * k, sizeof c);
        zm = ReversePairs(zm, Lanes{}) * sign;  // conj Z[h-k-i] beside Z[k+i]
        const V e = (zk + zm) * R(0.5);
        const V o = SwapPairs(V(zk - zm), Lanes{}) * half;
        const V t = FirstOfPairs(c, Lanes{}) * o + SecondOfPairs(c, Lanes{}) * V(SwapPairs(o, Lanes{}) * sign);
        const V xk = e + t, xh = e - t;
        const V mh = ReversePairs(V(xh * sign), Lanes{});
        std::memcpy(d + 2 * k, &xk, sizeof xk);
        if constexpr (Full) {
            const V mk = ReversePairs(V(xk * sign), Lanes{});
            std::memcpy(d + 2 * (n - k - bins + 1), &mk, sizeof mk);
            std::memcpy(d + 2 * (h + k), &xh, sizeof xh);
        }
        std::memcpy(d + 2 * (m - bins + 1), &mh, sizeof mh);
    }
    for (; k <= last; ++k) HalfPairScalar<R, Full>(d, tw, h, k);
    if (h % 2 == 0) {  // bin N/4 is conj Z[N/4], bin 3N/4 is Z[N/4]
        const int q = h / 2;
        if constexpr (Full) {
            d[2 * (h + q)] = d[2 * q];
            d[2 * (h + q) + 1] = d[2 * q + 1];
        }
        d[2 * q + 1] = -d[2 * q + 1];
    }
}

// ---- values between the bins of a spectrum ------------------------------------------------
// InterpolateBins_32fc: per output a position in bins (fixed point), its
// first bin, the kernel row of its fraction and the fraction between that row
// and the next.  Per output the W products of weight and bin are summed by
// halving (element t plus element t + W/2, then t + W/4, ...), the same order
// on every code path; with no fused multiply-adds every path gives the same
// bits.  The row's column order (InterpColumn) lets a vector of V weights,
// duplicated within 128-bit lanes, serve bins [V/2 j, V/2 (j+1)) and
// [W/2 + V/2 j, W/2 + V/2 (j+1)) on every width.
constexpr int kInterpRowShift = TargetLibFFT::INTERP_POSITION_BITS - TargetLibFFT::INTERP_PHASE_BITS;

struct BinPosition {
    int first;
    int row;
    float frac;
};

template <int W>
SIGCORE_INLINE BinPosition PositionOf(std::int64_t pos) {
    constexpr std::int64_t fracMask = (std::int64_t{1} << kInterpRowShift) - 1;
    constexpr float fracScale = 1.0f / static_cast<float>(std::int64_t{1} << kInterpRowShift);
    BinPosition p;
    p.first = static_cast<int>(pos >> TargetLibFFT::INTERP_POSITION_BITS) - (W / 2 - 1);
    p.row = static_cast<int>((pos >> kInterpRowShift) & ((1 << TargetLibFFT::INTERP_PHASE_BITS) - 1));
    p.frac = static_cast<float>(pos & fracMask) * fracScale;
    return p;
}

// The halving sum of W complex products, re and im apart.
template <int W>
SIGCORE_INLINE void HalvingSum(float (&re)[W], float (&im)[W], float* dst) {
    for (int h = W / 2; h >= 1; h /= 2) {
        for (int t = 0; t < h; ++t) {
            re[t] += re[t + h];
            im[t] += im[t + h];
        }
    }
    dst[0] = re[0];
    dst[1] = im[0];
}

template <int W>
SIGCORE_INLINE void InterpolateOne(const float* src, const float* table, std::int64_t pos, float* dst) {
    const BinPosition p = PositionOf<W>(pos);
    const float* row = table + 2 * W * p.row;
    const float* x = src + 2 * p.first;
    float re[W], im[W];
    for (int t = 0; t < W; ++t) {
        const int c = TargetLibFFT::InterpColumn(W, t);
        const float w = row[c] + p.frac * row[W + c];
        re[t] = w * x[2 * t];
        im[t] = w * x[2 * t + 1];
    }
    HalvingSum<W>(re, im, dst);
}

// One output of given weights (each twice, for both parts of a bin).
template <int W>
SIGCORE_INLINE void WeightedOne(const float* x, const float* w, float* dst) {
    float re[W], im[W];
    for (int t = 0; t < W; ++t) {
        re[t] = w[2 * t] * x[2 * t];
        im[t] = w[2 * t + 1] * x[2 * t + 1];
    }
    HalvingSum<W>(re, im, dst);
}

// Two vectors of segments of S lanes (S/2 complex partial sums of one output
// each) into one of segments of S/2 lanes: each segment's first half plus its
// second, x's segments first.
template <int V, int S, typename VF, int... J>
SIGCORE_INLINE VF HalvePair(const VF& x, const VF& y, std::integer_sequence<int, J...>) {
    constexpr int segs = V / S;
    const VF e = __builtin_shufflevector(x, y, ((J / (S / 2)) / segs * V + (J / (S / 2)) % segs * S + J % (S / 2))...);
    const VF o =
        __builtin_shufflevector(x, y, ((J / (S / 2)) / segs * V + (J / (S / 2)) % segs * S + S / 2 + J % (S / 2))...);
    return e + o;
}

// Count vectors of one output's partial sums each into one vector of Count
// complex sums, the outputs in order.
template <int V, int S, int Count, typename VF>
SIGCORE_INLINE VF TransposeSum(VF* a) {
    if constexpr (Count == 1) {
        return a[0];
    } else {
        for (int i = 0; i < Count / 2; ++i)
            a[i] = HalvePair<V, S>(a[2 * i], a[2 * i + 1], std::make_integer_sequence<int, V>{});
        return TransposeSum<V, S / 2, Count / 2>(a);
    }
}

// Lanes 0, 1 of each 128-bit lane of v each twice, or lanes 2, 3.
template <typename VF, int... J>
SIGCORE_INLINE VF LowPairsTwice(const VF& v, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(v, v, (J / 4 * 4 + J % 4 / 2)...);
}
template <typename VF, int... J>
SIGCORE_INLINE VF HighPairsTwice(const VF& v, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(v, v, (J / 4 * 4 + 2 + J % 4 / 2)...);
}

// The W weights of a row half (W = V/2) in tap order, each twice.
template <typename VF, typename HF, int... J>
SIGCORE_INLINE VF InTapOrderTwice(const HF& w, std::integer_sequence<int, J...>) {
    return __builtin_shufflevector(w, w, TargetLibFFT::InterpColumn(sizeof...(J) / 2, J / 2)...);
}

// Vectors of V floats: a row half of W weights fills G = W/V vectors (or
// half of one), an output's W bins K = 2G vectors (or one), V/2 outputs make
// one group, whose sums transpose into one vector.  First bins and rows come
// from the position in integer registers.  The fractions are formed with
// vector code a run of outputs ahead and each read back by a broadcast load:
// taking lanes out of a register costs shuffles, and a load right behind the
// store it reads waits for it.
template <int V, int W>
SIGCORE_INLINE void InterpolateBinsPass(const float* src, std::int64_t pos, std::int64_t step, int n,
                                        const float* table, float* dst) {
    constexpr int G = W / V;
    constexpr int K = 2 * G;
    constexpr int R = V / 2;
    constexpr int RUN = 128;  // outputs whose fractions are formed at once
    using VF = Vec<float, V>;
    using HF = Vec<float, R>;
    using VL = Vec<std::int64_t, R>;
    using VI = Vec<int, R>;
    static_assert((G == 0 && 2 * W == V) || (G >= 1 && (G & (G - 1)) == 0), "whole vectors of weights per row half");
    constexpr std::int64_t fracMask = (std::int64_t{1} << kInterpRowShift) - 1;
    constexpr float fracScale = 1.0f / static_cast<float>(std::int64_t{1} << kInterpRowShift);
    constexpr std::int64_t rowMask = (std::int64_t{1} << TargetLibFFT::INTERP_PHASE_BITS) - 1;
    VL offsets;
    for (int r = 0; r < R; ++r) offsets[r] = r * step;
    alignas(64) float fracs[RUN];
    int k = 0;
    while (k + R <= n) {
        const int run = std::min(RUN, (n - k) / R * R);
        std::int64_t p = pos;
        for (int g = 0; g < run; g += R, p += R * step) {
            const HF frac =
                __builtin_convertvector(__builtin_convertvector((p + offsets) & fracMask, VI), HF) * fracScale;
            std::memcpy(fracs + g, &frac, sizeof frac);
        }
        // Read back from memory: the compiler would otherwise take the lanes
        // out of the registers.
        asm("" : "+m"(fracs));
        for (int g = 0; g < run; g += R, k += R) {
            VF a[R];
#pragma GCC unroll 16
            for (int r = 0; r < R; ++r, pos += step) {
                const float* row = table + 2 * W * static_cast<std::ptrdiff_t>((pos >> kInterpRowShift) & rowMask);
                const float* x =
                    src + 2 * static_cast<std::ptrdiff_t>((pos >> TargetLibFFT::INTERP_POSITION_BITS) - (W / 2 - 1));
                const float u = fracs[g + r];
                VF acc[K > 0 ? K : 1];
                if constexpr (G == 0) {
                    // A row half in half a vector: each weight to both parts
                    // of its bin by one permutation.
                    HF t, d;
                    VF xv;
                    std::memcpy(&t, row, sizeof t);
                    std::memcpy(&d, row + W, sizeof d);
                    std::memcpy(&xv, x, sizeof xv);
                    const HF w = t + u * d;
                    acc[0] = InTapOrderTwice<VF>(w, std::make_integer_sequence<int, V>{}) * xv;
                }
                for (int j = 0; j < G; ++j) {
                    VF t, d, lo, hi;
                    std::memcpy(&t, row + j * V, sizeof t);
                    std::memcpy(&d, row + W + j * V, sizeof d);
                    std::memcpy(&lo, x + j * V, sizeof lo);
                    std::memcpy(&hi, x + W + j * V, sizeof hi);
                    const VF w = t + u * d;
                    acc[j] = LowPairsTwice(w, std::make_integer_sequence<int, V>{}) * lo;
                    acc[j + G] = HighPairsTwice(w, std::make_integer_sequence<int, V>{}) * hi;
                }
                for (int h = K / 2; h >= 1; h /= 2)
                    for (int j = 0; j < h; ++j) acc[j] += acc[j + h];
                a[r] = acc[0];
            }
            const VF sums = TransposeSum<V, V, R>(a);
            std::memcpy(dst + 2 * k, &sums, sizeof sums);
        }
    }
    for (; k < n; ++k, pos += step) InterpolateOne<W>(src, table, pos, dst + 2 * k);
}

// The same with each output's first bin and weights given.
template <int V, int W>
SIGCORE_INLINE void WeightedBinsPass(const float* src, const int* first, const float* weights, int n, float* dst) {
    constexpr int K = 2 * W / V;
    constexpr int R = V / 2;
    using VF = Vec<float, V>;
    int k = 0;
    for (; k + R <= n; k += R) {
        VF a[R];
        for (int r = 0; r < R; ++r) {
            const float* x = src + 2 * static_cast<std::ptrdiff_t>(first[k + r]);
            const float* w = weights + 2 * W * static_cast<std::ptrdiff_t>(k + r);
            VF acc[K];
            for (int j = 0; j < K; ++j) {
                VF wv, xv;
                std::memcpy(&wv, w + j * V, sizeof wv);
                std::memcpy(&xv, x + j * V, sizeof xv);
                acc[j] = wv * xv;
            }
            for (int h = K / 2; h >= 1; h /= 2)
                for (int j = 0; j < h; ++j) acc[j] += acc[j + h];
            a[r] = acc[0];
        }
        const VF sums = TransposeSum<V, V, R>(a);
        std::memcpy(dst + 2 * k, &sums, sizeof sums);
    }
    for (; k < n; ++k)
        WeightedOne<W>(src + 2 * static_cast<std::ptrdiff_t>(first[k]), weights + 2 * W * static_cast<std::ptrdiff_t>(k),
                       dst + 2 * k);
}

using InterpolateKernel = void (*)(const float*, std::int64_t, std::int64_t, int, const float*, float*);
using WeightedKernel = void (*)(const float*, const int*, const float*, int, float*);

// The interpolation kernels of one instruction set, V floats a vector.
#define SIGCORE_INTERPOLATION_KERNELS(SUFFIX, TARGET, V)                                                           \
    TARGET void Interpolate8##SUFFIX(const float* s, std::int64_t p, std::int64_t d, int n, const float* t,         \
                                     float* o) {                                                                    \
        InterpolateBinsPass<V, 8>(s, p, d, n, t, o);                                                                \
    }                                                                                                               \
    TARGET void Interpolate16##SUFFIX(const float* s, std::int64_t p, std::int64_t d, int n, const float* t,        \
                                      float* o) {                                                                   \
        InterpolateBinsPass<V, 16>(s, p, d, n, t, o);                                                               \
    }                                                                                                               \
    TARGET void Weighted8##SUFFIX(const float* s, const int* f, const float* w, int n, float* o) {                  \
        WeightedBinsPass<V, 8>(s, f, w, n, o);                                                                      \
    }                                                                                                               \
    TARGET void Weighted16##SUFFIX(const float* s, const int* f, const float* w, int n, float* o) {                 \
        WeightedBinsPass<V, 16>(s, f, w, n, o);                                                                     \
    }

SIGCORE_INTERPOLATION_KERNELS(Baseline, , 4)
#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_INTERPOLATION_KERNELS(Avx2, SIGCORE_TARGET_AVX2, 8)
SIGCORE_INTERPOLATION_KERNELS(Avx512, SIGCORE_TARGET_AVX512, 16)
#endif
#undef SIGCORE_INTERPOLATION_KERNELS

// The passes of one code path.
struct TransformPasses {
    void (*f32)(float*, const float*, int);
    void (*f64)(double*, const double*, int);
    void (*f32Lower)(float*, const float*, int);  // bins 0 .. N/2 only
    InterpolateKernel interp8;
    InterpolateKernel interp16;
    WeightedKernel weighted8;
    WeightedKernel weighted16;
};

void HalfSpectrumBaseline32(float* d, const float* tw, int n) { HalfSpectrumPass<float, 4>(d, tw, n); }
void HalfSpectrumBaseline64(double* d, const double* tw, int n) { HalfSpectrumPass<double, 2>(d, tw, n); }
void LowerSpectrumBaseline32(float* d, const float* tw, int n) { HalfSpectrumPass<float, 4, false>(d, tw, n); }
#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_TARGET_AVX2 void HalfSpectrumAvx2_32(float* d, const float* tw, int n) { HalfSpectrumPass<float, 8>(d, tw, n); }
SIGCORE_TARGET_AVX2 void HalfSpectrumAvx2_64(double* d, const double* tw, int n) {
    HalfSpectrumPass<double, 4>(d, tw, n);
}
SIGCORE_TARGET_AVX2 void LowerSpectrumAvx2_32(float* d, const float* tw, int n) {
    HalfSpectrumPass<float, 8, false>(d, tw, n);
}
SIGCORE_TARGET_AVX512 void HalfSpectrumAvx512_32(float* d, const float* tw, int n) {
    HalfSpectrumPass<float, 16>(d, tw, n);
}
SIGCORE_TARGET_AVX512 void HalfSpectrumAvx512_64(double* d, const double* tw, int n) {
    HalfSpectrumPass<double, 8>(d, tw, n);
}
SIGCORE_TARGET_AVX512 void LowerSpectrumAvx512_32(float* d, const float* tw, int n) {
    HalfSpectrumPass<float, 16, false>(d, tw, n);
}
#endif

constexpr TransformPasses BaselinePasses = {HalfSpectrumBaseline32, HalfSpectrumBaseline64, LowerSpectrumBaseline32,
                                            Interpolate8Baseline,   Interpolate16Baseline,  Weighted8Baseline,
                                            Weighted16Baseline};
#ifdef SIGCORE_EXPLICIT_DISPATCH
constexpr TransformPasses Avx2Passes = {HalfSpectrumAvx2_32, HalfSpectrumAvx2_64, LowerSpectrumAvx2_32, Interpolate8Avx2,
                                        Interpolate16Avx2,   Weighted8Avx2,       Weighted16Avx2};
constexpr TransformPasses Avx512Passes = {HalfSpectrumAvx512_32, HalfSpectrumAvx512_64, LowerSpectrumAvx512_32,
                                          Interpolate8Avx512,    Interpolate16Avx512,   Weighted8Avx512,
                                          Weighted16Avx512};
#endif

// Every path gives the same bits, so the baseline serves until the library's
// initialisation has chosen.
TransformPasses g_transformPasses = BaselinePasses;

void HalfSpectrum(float* d, const float* tw, int n) { g_transformPasses.f32(d, tw, n); }
void HalfSpectrum(double* d, const double* tw, int n) { g_transformPasses.f64(d, tw, n); }
void LowerSpectrum(float* d, const float* tw, int n) { g_transformPasses.f32Lower(d, tw, n); }

void MirrorHalfSpectrum(Cplx32* bins, int n) { TargetLib::ConjFlip_32fc(bins + 1, bins + n / 2 + 1, n - 1 - n / 2); }
void MirrorHalfSpectrum(Cplx64* bins, int n) { TargetLib::ConjFlip_64fc(bins + 1, bins + n / 2 + 1, n - 1 - n / 2); }

// Full false: bins 0 .. N/2 only, dst holding N/2 + 1 bins (float only).
template <typename R, typename C, bool Full = true>
void RealForwardSpectrum(const R* src, C* dst, const unsigned char* specMem, unsigned char* work, int kind) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    if (spec->plans[HalfFwd] == nullptr) {
        // Odd and short lengths: the half spectrum, then its mirror.
        RealForward(src, dst, specMem, work, kind);
        if constexpr (Full) MirrorHalfSpectrum(dst, n);
        return;
    }
    const int h = n / 2;
    const std::size_t inBytes = static_cast<std::size_t>(n) * sizeof(R);
    const auto plan = static_cast<typename F::Plan>(spec->plans[HalfFwd]);
    auto* out = reinterpret_cast<typename F::Complex*>(dst);
    const int outBins = Full ? n : h + 1;
    if (!Overlap(src, inBytes, dst, static_cast<std::size_t>(outBins) * sizeof(C)) && Aligned<R>(src) &&
        Aligned<R>(dst)) {
        F::ExecC2C(plan, reinterpret_cast<typename F::Complex*>(const_cast<R*>(src)), out);
    } else {
        auto* stageIn = reinterpret_cast<typename F::Complex*>(work);
        std::memcpy(stageIn, src, inBytes);
        if (Aligned<R>(dst)) {
            F::ExecC2C(plan, stageIn, out);
        } else {
            auto* stageOut = reinterpret_cast<typename F::Complex*>(work + RoundUp(static_cast<long long>(inBytes)));
            F::ExecC2C(plan, stageIn, stageOut);
            std::memcpy(static_cast<void*>(dst), stageOut, static_cast<std::size_t>(h) * sizeof(C));
        }
    }
    if constexpr (Full) {
        HalfSpectrum(reinterpret_cast<R*>(dst), static_cast<const R*>(spec->twiddles), n);
    } else {
        static_assert(std::is_same_v<R, float>, "the lower-half pass is built for float");
        LowerSpectrum(reinterpret_cast<R*>(dst), static_cast<const R*>(spec->twiddles), n);
    }
    ScaleBy(spec->fwdScale, reinterpret_cast<R*>(dst), 2 * outBins);
}

template <typename R, typename C>
void RealInverse(const C* src, R* dst, const unsigned char* specMem, unsigned char* work, int kind) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const int bins = n / 2 + 1;
    const std::size_t outBytes = static_cast<std::size_t>(n) * sizeof(R);
    // The backend's inverse real transform overwrites its input, so the half
    // spectrum is always staged; that is also where the imaginary parts that
    // a real signal cannot have are cleared.
    R* stageOut = reinterpret_cast<R*>(work);
    C* stageIn = reinterpret_cast<C*>(work + RoundUp(static_cast<long long>(outBytes)));
    std::memcpy(stageIn, src, static_cast<std::size_t>(bins) * sizeof(C));
    stageIn[0].im = 0;
    if (n % 2 == 0) stageIn[n / 2].im = 0;
    const auto plan = static_cast<typename F::Plan>(spec->plans[Inv]);
    auto* half = reinterpret_cast<typename F::Complex*>(stageIn);
    if (Aligned<R>(dst)) {
        F::ExecC2R(plan, half, dst);
    } else {
        F::ExecC2R(plan, half, stageOut);
        std::memcpy(dst, stageOut, outBytes);
    }
    ScaleBy(spec->invScale, dst, n);
}

}  // namespace

bool TargetLibFFT::DFTGetSize(int kind, int length, int scaleFlag, int hint, int* specBytes, int* initBytes,
                              int* workBytes) {
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr) return false;
    int s = 0, i = 0, w = 0;
    if (!Sizes(kind, length, scaleFlag, hint, &s, &i, &w)) return false;
    *specBytes = s;
    *initBytes = i;
    *workBytes = w;
    return true;
}

bool TargetLibFFT::DFTInit(int kind, int length, int scaleFlag, int hint, unsigned char* spec, unsigned char* init) {
    int s = 0, i = 0, w = 0;
    if (spec == nullptr || init == nullptr || !Sizes(kind, length, scaleFlag, hint, &s, &i, &w)) return false;
    Spec* p = new (spec) Spec{};
    p->magic = 0;
    p->kind = kind;
    p->length = length;
    const bool ok = IsDouble(kind) ? InitSpec<double>(p, kind, length, scaleFlag, hint, init, i)
                                   : InitSpec<float>(p, kind, length, scaleFlag, hint, init, i);
    if (ok) p->magic = SPEC_MAGIC;
    return ok;
}

unsigned char* TargetLibFFT::Malloc_8u(int bytes) {
    if (bytes < 1) return nullptr;
    // Rounded up so that the size is a multiple of the alignment, as
    // aligned_alloc requires.
    const std::size_t size = static_cast<std::size_t>(RoundUp(bytes));
    return static_cast<unsigned char*>(std::aligned_alloc(ALIGN_BYTES, size));
}

void TargetLibFFT::Free(void* p) {
    std::free(p);
}

void TargetLibFFT::DFTFwd_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<float>(src, dst, spec, work, KindCplx32, true);
}

void TargetLibFFT::DFTInv_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<float>(src, dst, spec, work, KindCplx32, false);
}

void TargetLibFFT::DFTFwd_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<double>(src, dst, spec, work, KindCplx64, true);
}

void TargetLibFFT::DFTInv_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<double>(src, dst, spec, work, KindCplx64, false);
}

void TargetLibFFT::DFTFwd_RToCCS_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    RealForward(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::DFTFwd_RToCCS_64f(const double* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    RealForward(src, dst, spec, work, KindReal64);
}

void TargetLibFFT::DFTFwd_RToC_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    RealForwardSpectrum(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::DFTFwd_RToC_64f(const double* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    RealForwardSpectrum(src, dst, spec, work, KindReal64);
}

void TargetLibFFT::DFTFwd_RToCLower_32f(const float* src, Cplx32* dst, const unsigned char* spec,
                                        unsigned char* work) {
    RealForwardSpectrum<float, Cplx32, false>(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::InterpolateBins_32fc(const Cplx32* src, std::int64_t pos, std::int64_t step, int n,
                                        const float* table, int taps, Cplx32* dst) {
    if (Refused(n, src, table, dst)) return;
    const float* s = &src->re;
    float* d = &dst->re;
    if (taps == 8) {
        g_transformPasses.interp8(s, pos, step, n, table, d);
    } else if (taps == 16) {
        g_transformPasses.interp16(s, pos, step, n, table, d);
    }
}

void TargetLibFFT::WeightedBins_32fc(const Cplx32* src, const int* first, const float* weights, int n, int taps,
                                     Cplx32* dst) {
    if (Refused(n, src, first, weights, dst)) return;
    if (taps == 8) {
        g_transformPasses.weighted8(&src->re, first, weights, n, &dst->re);
    } else if (taps == 16) {
        g_transformPasses.weighted16(&src->re, first, weights, n, &dst->re);
    }
}

void Kernel::SelectTransformPath(int maxPath) {
    [[maybe_unused]] const int path = BestCodePath(maxPath);
    g_transformPasses = SIGCORE_PATH_TABLE(path, BaselinePasses, Avx2Passes, Avx512Passes);
}

namespace {
// Chosen when the library is loaded.
[[maybe_unused]] const bool g_transformPassesChosen = (Kernel::SelectTransformPath(Kernel::PATH_AVX512), true);
}  // namespace

void TargetLibFFT::DFTInv_CCSToR_32f(const Cplx32* src, float* dst, const unsigned char* spec, unsigned char* work) {
    RealInverse(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::DFTInv_CCSToR_64f(const Cplx64* src, double* dst, const unsigned char* spec, unsigned char* work) {
    RealInverse(src, dst, spec, work, KindReal64);
}

}  // namespace DSPL
