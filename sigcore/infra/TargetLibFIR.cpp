// FIR filter kernels of TargetLib (see TargetLibFIR.h).
//
// Every filter reduces to one weighted sum of shifted windows over a float
// array:  out[i] = sum_t coef[t] * base[off[t] + i],  i = 0 .. nf - 1,
// vectorised across the outputs i (one broadcast tap times one unaligned
// load per accumulator), so no horizontal sums and no reordering of the
// per-output sums are needed.  Complex data is handled interleaved: with
// real taps the offsets step by two floats; with complex taps two such sums
// (real and imaginary taps) are combined at the end as A + j*B.
//  - single rate: the block is copied behind its history in the work buffer
//    (taps reversed, off[t] = t or 2t);
//  - decimating: the history and block are split into `factor` polyphase
//    streams z_r[j] = x[j*factor + phase - r]; tap k = q*factor + r reads
//    z_r[m - q].
// Taps that are exactly zero are left out of the tables, so a filter with
// structural zeros (a half-band has every other tap zero) costs only its
// non-zero taps.  That changes no bit of a finite result: the accumulators
// start at +0 and never become -0, so adding a zero product is the identity.
#include "sigcore/infra/TargetLibFIR.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "sigcore/infra/KernelLoops.h"


namespace DSPL {

namespace {

constexpr std::uint32_t FIR_MAGIC = 0x46495253u;  // "FIRS"
constexpr int ALIGN = 64;
// Floats read past the end of a window by the last, partial block of
// outputs (the widest block is 128 floats).
constexpr int PAD_FLOATS = 128;
// Outputs per chunk of the single-rate filter (at least).
constexpr int SR_CHUNK = 2048;
// Inputs per chunk of the decimating filter (about).
constexpr int DEC_CHUNK_INPUTS = 8192;

enum FirType : int { FirRealTaps = 1, FirCplxTaps = 2, FirDecimating = 3 };

struct FirSpec {
    std::uint32_t magic;
    int type;
    int taps;      // T
    int active;    // entries of the tap tables: the non-zero taps
    int factor;    // D (1 for single rate)
    int phase;     // P
    int chunk;     // outputs per chunk
    int branchLen; // Q: taps per polyphase branch, at most
    int zStride;   // elements per polyphase stream
    // Byte offsets of the arrays behind the header.
    int coefRe, coefIm, off1, off2;
};

constexpr long long RoundUp(long long b) { return (b + ALIGN - 1) / ALIGN * ALIGN; }

struct Layout {
    long long coefRe, coefIm, off1, off2, total;
};

Layout SpecLayout(int taps) {
    Layout l{};
    const long long t = taps;
    l.coefRe = RoundUp(sizeof(FirSpec));
    l.coefIm = l.coefRe + RoundUp(t * 4);
    l.off1 = l.coefIm + RoundUp(t * 4);
    l.off2 = l.off1 + RoundUp(t * 4);
    l.total = l.off2 + RoundUp(t * 4);
    return l;
}

int ToBytes(long long b) { return b > 0x7fffffffLL - ALIGN ? 0 : static_cast<int>(b); }

int SrChunk(int taps) { return std::max(SR_CHUNK, 2 * taps); }

// Work of the single rate filter: history and chunk of complex elements and
// the read-ahead pad.
long long SrWorkBytes(int taps) {
    return RoundUp((static_cast<long long>(taps) - 1 + SrChunk(taps)) * 8 + PAD_FLOATS * 4);
}

struct DecGeometry {
    int q, chunk, front, zStride;
    long long linearElems, zElems;
};

DecGeometry DecShape(int taps, int factor) {
    DecGeometry g{};
    g.q = (taps + factor - 1) / factor;
    g.chunk = std::max(64, DEC_CHUNK_INPUTS / factor);
    g.front = g.q * factor;
    g.zStride = g.chunk + g.q - 1;
    g.linearElems = static_cast<long long>(g.front) + static_cast<long long>(g.chunk) * factor;
    g.zElems = static_cast<long long>(g.zStride) * factor;
    return g;
}

long long DecWorkBytes(const DecGeometry& g) {
    return RoundUp(g.linearElems * 8) + RoundUp(g.zElems * 8 + PAD_FLOATS * 4);
}

template <typename T>
T* At(unsigned char* base, long long offset) {
    return reinterpret_cast<T*>(base + offset);
}
template <typename T>
const T* At(const unsigned char* base, long long offset) {
    return reinterpret_cast<const T*>(base + offset);
}

const FirSpec* Usable(const unsigned char* spec, int type) {
    if (spec == nullptr) return nullptr;
    const FirSpec* s = std::launder(reinterpret_cast<const FirSpec*>(spec));
    return (s->magic == FIR_MAGIC && s->type == type) ? s : nullptr;
}

// ---- the weighted-sum kernel, one body for every instruction set ------------

#define FIR_INLINE [[gnu::always_inline]] inline

using Kernel::Vec;
using Kernel::SwapPairs;

// Stores a block of B accumulated floats; a partial last block (count < B)
// goes through a temporary so that nothing past the output is written.
template <int B, typename V>
FIR_INLINE void StoreBlock(float* out, const V* acc, int count) {
    if (count >= B) {
        std::memcpy(out, acc, B * sizeof(float));
    } else {
        float tmp[B];
        std::memcpy(tmp, acc, sizeof tmp);
        std::memcpy(out, tmp, static_cast<std::size_t>(count) * sizeof(float));
    }
}

// out[i] = sum_t c[t] * base[off[t] + i] for i < nf, W floats per vector and
// N accumulators: blocks of W*N outputs, the last one through a temporary.
template <int W, int N>
FIR_INLINE void WeightedSum(const float* base, const float* c, const int* off, int taps, float* out, int nf) {
    using V = Vec<float, W>;
    constexpr int B = W * N;
    for (int i = 0; i < nf; i += B) {
        V acc[N];
        for (int a = 0; a < N; ++a) acc[a] = V{};
        for (int t = 0; t < taps; ++t) {
            const float ct = c[t];
            const float* p = base + off[t] + i;
            for (int a = 0; a < N; ++a) {
                V x;
                std::memcpy(&x, p + a * W, sizeof x);
                acc[a] += x * ct;
            }
        }
        StoreBlock<B>(out + i, acc, nf - i);
    }
}

// Interleaved complex windows with complex taps: A = sum re(c)*x, B = sum
// im(c)*x, out = A + j*B, that is (A.re - B.im, A.im + B.re) per element.
template <int W, int N>
FIR_INLINE void WeightedSumCplx(const float* base, const float* cr, const float* ci, const int* off, int taps,
                                float* out, int nf) {
    using V = Vec<float, W>;
    constexpr int B = W * N;
    V sign;
    for (int j = 0; j < W; ++j) sign[j] = (j & 1) ? 1.0f : -1.0f;
    for (int i = 0; i < nf; i += B) {
        V a[N], b[N];
        for (int k = 0; k < N; ++k) a[k] = b[k] = V{};
        for (int t = 0; t < taps; ++t) {
            const float re = cr[t];
            const float im = ci[t];
            const float* p = base + off[t] + i;
            for (int k = 0; k < N; ++k) {
                V x;
                std::memcpy(&x, p + k * W, sizeof x);
                a[k] += x * re;
                b[k] += x * im;
            }
        }
        for (int k = 0; k < N; ++k) a[k] += SwapPairs(b[k], std::make_integer_sequence<int, W>{}) * sign;
        StoreBlock<B>(out + i, a, nf - i);
    }
}

using SumFn = void (*)(const float*, const float*, const int*, int, float*, int);
using SumCplxFn = void (*)(const float*, const float*, const float*, const int*, int, float*, int);

#ifdef SIGCORE_EXPLICIT_DISPATCH
SIGCORE_TARGET_AVX512 void SumAvx512(const float* b, const float* c, const int* o, int t, float* out, int nf) {
    WeightedSum<16, 8>(b, c, o, t, out, nf);
}
SIGCORE_TARGET_AVX2 void SumAvx2(const float* b, const float* c, const int* o, int t, float* out, int nf) {
    WeightedSum<8, 8>(b, c, o, t, out, nf);
}
SIGCORE_TARGET_AVX512 void SumCplxAvx512(const float* b, const float* cr, const float* ci, const int* o, int t,
                                         float* out, int nf) {
    WeightedSumCplx<16, 4>(b, cr, ci, o, t, out, nf);
}
SIGCORE_TARGET_AVX2 void SumCplxAvx2(const float* b, const float* cr, const float* ci, const int* o, int t,
                                     float* out, int nf) {
    WeightedSumCplx<8, 4>(b, cr, ci, o, t, out, nf);
}
#endif

void SumBaseline(const float* b, const float* c, const int* o, int t, float* out, int nf) {
    WeightedSum<4, 4>(b, c, o, t, out, nf);
}
void SumCplxBaseline(const float* b, const float* cr, const float* ci, const int* o, int t, float* out, int nf) {
    WeightedSumCplx<4, 2>(b, cr, ci, o, t, out, nf);
}

// The code path for this processor, chosen once (and capped by tests).
struct Dispatch {
    SumFn sum = SumBaseline;
    SumCplxFn sumCplx = SumCplxBaseline;
    int path = TargetLibFIR::PathBaseline;
    explicit Dispatch(int maxPath) : path(Kernel::BestCodePath(maxPath)) {
#ifdef SIGCORE_EXPLICIT_DISPATCH
        if (path == TargetLibFIR::PathAvx512) {
            sum = SumAvx512;
            sumCplx = SumCplxAvx512;
        } else if (path == TargetLibFIR::PathAvx2) {
            sum = SumAvx2;
            sumCplx = SumCplxAvx2;
        }
#endif
    }
};
static_assert(TargetLibFIR::PathBaseline == Kernel::PATH_BASELINE && TargetLibFIR::PathAvx2 == Kernel::PATH_AVX2 &&
              TargetLibFIR::PathAvx512 == Kernel::PATH_AVX512);

Dispatch& Kernels() {
    static Dispatch dispatch(TargetLibFIR::PathAvx512);
    return dispatch;
}

// Selected when the library is loaded, before any caller's thread runs.
[[maybe_unused]] const Dispatch& g_loadTimeDispatch = Kernels();

// ---- history handling ----------------------------------------------------------

// The caller's delay line: one array of elements of `stride` floats, or for
// complex data with real taps the two part arrays re and im.
struct DelayLine {
    float* whole;
    float* re;
    float* im;
    int stride;

    // Copies the line's `count` elements to dst (interleaved) and back.
    void Load(float* dst, int count) const {
        if (whole != nullptr) {
            std::memcpy(dst, whole, static_cast<std::size_t>(count) * static_cast<std::size_t>(stride) * sizeof(float));
            return;
        }
        for (int i = 0; i < count; ++i) {
            dst[2 * i] = re[i];
            dst[2 * i + 1] = im[i];
        }
    }
    void Save(const float* src, int count) const {
        if (whole != nullptr) {
            std::memcpy(whole, src, static_cast<std::size_t>(count) * static_cast<std::size_t>(stride) * sizeof(float));
            return;
        }
        for (int i = 0; i < count; ++i) {
            re[i] = src[2 * i];
            im[i] = src[2 * i + 1];
        }
    }
};

// The single-rate loop: the history goes to the front of the work buffer,
// every chunk is copied behind it and summed by `run` (window start, output,
// float count), and the history moves on; at the end it returns to the line.
template <typename Run>
void SingleRate(const float* src, float* dst, int n, const FirSpec* spec, const DelayLine& line, unsigned char* work,
                Run run) {
    const int h = spec->taps - 1;
    const std::size_t s = static_cast<std::size_t>(line.stride);
    const std::size_t hf = static_cast<std::size_t>(h) * s;
    float* buf = reinterpret_cast<float*>(work);
    if (h > 0) line.Load(buf, h);
    for (int c = 0; c < n; c += spec->chunk) {
        const int len = std::min(spec->chunk, n - c);
        const std::size_t lf = static_cast<std::size_t>(len) * s;
        std::memcpy(buf + hf, src + static_cast<std::size_t>(c) * s, lf * sizeof(float));
        run(buf, dst + static_cast<std::size_t>(c) * s, static_cast<int>(lf));
        std::memmove(buf, buf + lf, hf * sizeof(float));
    }
    if (h > 0) line.Save(buf, h);
}

// Real taps over elements of line.stride floats.
void SingleRateRealTaps(const float* src, float* dst, int n, const unsigned char* spec, const FirSpec* s,
                        const DelayLine& line, unsigned char* work) {
    const float* coef = At<float>(spec, s->coefRe);
    const int* off = At<int>(spec, line.stride == 1 ? s->off1 : s->off2);
    const SumFn sum = Kernels().sum;
    SingleRate(src, dst, n, s, line, work,
               [&](const float* b, float* o, int nf) { sum(b, coef, off, s->active, o, nf); });
}

// dst[j] = src[j * step] for j < count, elements of s floats.
void Gather(const float* __restrict src, std::size_t step, float* __restrict dst, int count, int s) {
    if (s == 1) {
        for (int j = 0; j < count; ++j) dst[j] = src[static_cast<std::size_t>(j) * step];
    } else {
        for (int j = 0; j < count; ++j) {
            dst[2 * j] = src[static_cast<std::size_t>(j) * step];
            dst[2 * j + 1] = src[static_cast<std::size_t>(j) * step + 1];
        }
    }
}

// The two polyphase streams of a factor of two: first[j] = src[2j],
// second[j] = src[2j + 1] for j < count, elements of s floats.  The fixed
// stride lets the compiler vectorise the split.
void SplitPairs(const float* __restrict src, float* __restrict first, float* __restrict second, int count, int s) {
    if (s == 1) {
        for (int j = 0; j < count; ++j) {
            first[j] = src[2 * j];
            second[j] = src[2 * j + 1];
        }
    } else {
        for (int j = 0; j < count; ++j) {
            first[2 * j] = src[4 * j];
            first[2 * j + 1] = src[4 * j + 1];
            second[2 * j] = src[4 * j + 2];
            second[2 * j + 1] = src[4 * j + 3];
        }
    }
}

// The decimating loop over chunks.  `linear` holds `front` elements of
// history before the chunk (the delay line is its last part); each chunk is
// split into the polyphase streams, which the kernel then sums.
void DecimateChunks(const float* src, float* dst, int numOut, int s, const FirSpec* spec, const float* coef,
                    const int* off, float* linear, float* z) {
    const int d = spec->factor;
    const int p = spec->phase;
    const int q = spec->branchLen;
    const std::size_t front = static_cast<std::size_t>(q) * static_cast<std::size_t>(d);
    const std::size_t us = static_cast<std::size_t>(s);
    for (int m0 = 0; m0 < numOut; m0 += spec->chunk) {
        const int mc = std::min(spec->chunk, numOut - m0);
        const std::size_t inElems = static_cast<std::size_t>(mc) * static_cast<std::size_t>(d);
        std::memcpy(linear + front * us, src + static_cast<std::size_t>(m0) * d * us, inElems * us * sizeof(float));
        const int count = mc + q - 1;
        const std::size_t zStride = static_cast<std::size_t>(spec->zStride) * us;
        // z_r[j] = x[j*d + p - r] for j = -(q-1) .. mc-1, stored from index 0.
        const float* x0 = linear + (front - static_cast<std::size_t>((q - 1) * d) + static_cast<std::size_t>(p)) * us;
        if (d == 2) {
            // Both streams in one pass over the pairs (x[2j + p - 1], x[2j + p]).
            SplitPairs(x0 - us, z + zStride, z, count, s);
        } else {
            for (int r = 0; r < d; ++r)
                Gather(x0 - static_cast<std::size_t>(r) * us, static_cast<std::size_t>(d) * us, z + r * zStride, count, s);
        }
        Kernels().sum(z + static_cast<std::size_t>(q - 1) * us, coef, off, spec->active,
                      dst + static_cast<std::size_t>(m0) * us, mc * s);
        std::memmove(linear, linear + inElems * us, front * us * sizeof(float));
    }
}

// The decimating filter over elements of line.stride floats: the delay line
// (T elements) is the last part of the linear buffer's history.
void Decimate(const float* src, float* dst, int numOut, const unsigned char* spec, const FirSpec* s,
              const DelayLine& line, unsigned char* work) {
    const DecGeometry g = DecShape(s->taps, s->factor);
    float* linear = reinterpret_cast<float*>(work);
    float* z = reinterpret_cast<float*>(work + RoundUp(g.linearElems * 8));
    float* hist = linear + static_cast<std::size_t>(g.front - s->taps) * static_cast<std::size_t>(line.stride);
    line.Load(hist, s->taps);
    DecimateChunks(src, dst, numOut, line.stride, s, At<float>(spec, s->coefRe),
                   At<int>(spec, line.stride == 1 ? s->off1 : s->off2), linear, z);
    line.Save(hist, s->taps);
}

// Writes the common header of a filter set-up.
FirSpec* StartSpec(unsigned char* spec, int type, int taps, int factor, int phase) {
    FirSpec* h = new (spec) FirSpec{};
    const Layout l = SpecLayout(taps);
    h->type = type;
    h->taps = taps;
    h->factor = factor;
    h->phase = phase;
    h->coefRe = static_cast<int>(l.coefRe);
    h->coefIm = static_cast<int>(l.coefIm);
    h->off1 = static_cast<int>(l.off1);
    h->off2 = static_cast<int>(l.off2);
    return h;
}

// Single-rate tables: taps reversed, windows one (real data) or two floats
// (complex data) apart; zero taps left out.
void InitSingleRate(unsigned char* spec, int type, int taps, const float* re, const float* im, int stride) {
    FirSpec* h = StartSpec(spec, type, taps, 1, 0);
    h->chunk = SrChunk(taps);
    float* cr = At<float>(spec, h->coefRe);
    float* ci = At<float>(spec, h->coefIm);
    int* o1 = At<int>(spec, h->off1);
    int* o2 = At<int>(spec, h->off2);
    int a = 0;
    for (int t = 0; t < taps; ++t) {
        const int k = taps - 1 - t;
        const float vr = re[static_cast<std::size_t>(k) * stride];
        const float vi = im != nullptr ? im[static_cast<std::size_t>(k) * stride] : 0.0f;
        if (vr == 0.0f && vi == 0.0f) continue;
        cr[a] = vr;
        ci[a] = vi;
        o1[a] = t;
        o2[a] = 2 * t;
        ++a;
    }
    h->active = a;
    h->magic = FIR_MAGIC;
}

bool SingleRateRefused(int n, const void* src, const void* dst, const FirSpec* s, const void* dly, const void* work) {
    return s == nullptr || Kernel::Refused(n, src, dst, work) || (s->taps > 1 && dly == nullptr);
}

bool DecimationRefused(int numOut, const void* src, const void* dst, const FirSpec* s, const void* dly,
                       const void* work) {
    return s == nullptr || Kernel::Refused(numOut, src, dst, work, dly);
}

}  // namespace

int TargetLibFIR::LimitCodePath(int maxPath) {
    Kernels() = Dispatch(maxPath);
    Kernel::SelectReductionPath(maxPath);
    Kernel::SelectTransformPath(maxPath);
    Kernel::SelectLogarithmPath(maxPath);
    Kernel::SelectConversionPath(maxPath);
    Kernel::SelectElementPath(maxPath);
    return Kernels().path;
}

void TargetLibFIR::FIRSRGetSize(int tapsLen, int* specBytes, int* workBytes) {
    if (specBytes == nullptr || workBytes == nullptr) return;
    const bool ok = tapsLen >= 1;
    *specBytes = ok ? ToBytes(SpecLayout(tapsLen).total) : 0;
    *workBytes = ok ? ToBytes(SrWorkBytes(tapsLen)) : 0;
    if (*specBytes == 0 || *workBytes == 0) *specBytes = *workBytes = 0;
}

void TargetLibFIR::FIRSRInit_32f(const float* taps, int tapsLen, unsigned char* spec) {
    if (Kernel::Refused(tapsLen, taps, spec)) return;
    InitSingleRate(spec, FirRealTaps, tapsLen, taps, nullptr, 1);
}

void TargetLibFIR::FIRSRInit_32fc(const Cplx32* taps, int tapsLen, unsigned char* spec) {
    if (Kernel::Refused(tapsLen, taps, spec)) return;
    const float* f = reinterpret_cast<const float*>(taps);
    InitSingleRate(spec, FirCplxTaps, tapsLen, f, f + 1, 2);
}

void TargetLibFIR::FIRSR_32f(const float* src, float* dst, int n, const unsigned char* spec, float* dly,
                             unsigned char* work) {
    const FirSpec* s = Usable(spec, FirRealTaps);
    if (SingleRateRefused(n, src, dst, s, dly, work)) return;
    SingleRateRealTaps(src, dst, n, spec, s, DelayLine{dly, nullptr, nullptr, 1}, work);
}

void TargetLibFIR::FIRSR_32fc32f(const Cplx32* src, Cplx32* dst, int n, const unsigned char* spec, float* dlyRe,
                                 float* dlyIm, unsigned char* work) {
    const FirSpec* s = Usable(spec, FirRealTaps);
    if (SingleRateRefused(n, src, dst, s, dlyRe, work) || (s->taps > 1 && dlyIm == nullptr)) return;
    SingleRateRealTaps(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), n, spec, s,
                       DelayLine{nullptr, dlyRe, dlyIm, 2}, work);
}

void TargetLibFIR::FIRSR_32fc(const Cplx32* src, Cplx32* dst, int n, const unsigned char* spec, Cplx32* dly,
                              unsigned char* work) {
    const FirSpec* s = Usable(spec, FirCplxTaps);
    if (SingleRateRefused(n, src, dst, s, dly, work)) return;
    const float* cr = At<float>(spec, s->coefRe);
    const float* ci = At<float>(spec, s->coefIm);
    const int* off = At<int>(spec, s->off2);
    const SumCplxFn sum = Kernels().sumCplx;
    SingleRate(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), n, s,
               DelayLine{reinterpret_cast<float*>(dly), nullptr, nullptr, 2}, work,
               [&](const float* b, float* o, int nf) { sum(b, cr, ci, off, s->active, o, nf); });
}

void TargetLibFIR::FIRDecGetSize(int tapsLen, int factor, int phase, int* specBytes, int* workBytes) {
    if (specBytes == nullptr || workBytes == nullptr) return;
    *specBytes = *workBytes = 0;
    if (tapsLen < 1 || factor < 1 || phase < 0 || phase >= factor) return;
    const int spec = ToBytes(SpecLayout(tapsLen).total);
    const int work = ToBytes(DecWorkBytes(DecShape(tapsLen, factor)));
    if (spec == 0 || work == 0) return;
    *specBytes = spec;
    *workBytes = work;
}

void TargetLibFIR::FIRDecInit_32f(const float* taps, int tapsLen, int factor, int phase, unsigned char* spec) {
    int specBytes = 0, workBytes = 0;
    FIRDecGetSize(tapsLen, factor, phase, &specBytes, &workBytes);
    if (specBytes == 0 || taps == nullptr || spec == nullptr) return;
    const DecGeometry g = DecShape(tapsLen, factor);
    FirSpec* h = StartSpec(spec, FirDecimating, tapsLen, factor, phase);
    h->chunk = g.chunk;
    h->branchLen = g.q;
    h->zStride = g.zStride;
    float* cr = At<float>(spec, h->coefRe);
    int* o1 = At<int>(spec, h->off1);
    int* o2 = At<int>(spec, h->off2);
    int a = 0;
    for (int k = 0; k < tapsLen; ++k) {
        if (taps[k] == 0.0f) continue;
        const int q = k / factor;
        const int r = k % factor;
        cr[a] = taps[k];
        o1[a] = r * g.zStride - q;
        o2[a] = 2 * o1[a];
        ++a;
    }
    h->active = a;
    h->magic = FIR_MAGIC;
}

void TargetLibFIR::FIRDec_32f(const float* src, float* dst, int numOut, const unsigned char* spec, float* dly,
                              unsigned char* work) {
    const FirSpec* s = Usable(spec, FirDecimating);
    if (DecimationRefused(numOut, src, dst, s, dly, work)) return;
    Decimate(src, dst, numOut, spec, s, DelayLine{dly, nullptr, nullptr, 1}, work);
}

void TargetLibFIR::FIRDec_32fc32f(const Cplx32* src, Cplx32* dst, int numOut, const unsigned char* spec,
                                  float* dlyRe, float* dlyIm, unsigned char* work) {
    const FirSpec* s = Usable(spec, FirDecimating);
    if (DecimationRefused(numOut, src, dst, s, dlyRe, work) || dlyIm == nullptr) return;
    Decimate(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), numOut, spec, s,
             DelayLine{nullptr, dlyRe, dlyIm, 2}, work);
}

}  // namespace DSPL
