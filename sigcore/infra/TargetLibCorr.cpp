// Correlation, convolution and small-matrix inversion primitives of TargetLib.
//
// Correlation and convolution share one sliding dot product over a
// zero-padded copy of the longer operand: out[k] = sum_j h[j] * x[k + j]
// (conj(h[j]) for complex data).  Short operands run the direct kernel, which
// keeps a tile of outputs in registers and streams the taps over it; long
// ones go through the FFT kernels of the primitive layer (one transform of
// each operand, a product with the conjugated taps, one inverse transform).
// The choice depends only on the lengths.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibFFT.h"

namespace DSPL {

using namespace Kernel;

namespace {

// Outputs per register tile of the real kernel.
constexpr int REAL_TILE = 64;
constexpr int CPLX_TILE = 32;

// out[k] = sum_{j < lh} h[j] * x[k + j] for k < nOut; x holds nOut + lh - 1 values.
template <typename T>
SIGCORE_INLINE void SlidingDotReal(const T* __restrict h, int lh, const T* __restrict x, T* __restrict out, int nOut) {
    int k0 = 0;
    for (; k0 + REAL_TILE <= nOut; k0 += REAL_TILE) {
        T acc[REAL_TILE] = {};
        for (int j = 0; j < lh; ++j) {
            const T c = h[j];
            const T* xs = x + k0 + j;
            for (int t = 0; t < REAL_TILE; ++t) acc[t] += c * xs[t];
        }
        for (int t = 0; t < REAL_TILE; ++t) out[k0 + t] = acc[t];
    }
    const int rest = nOut - k0;
    if (rest > 0) {
        T acc[REAL_TILE] = {};
        for (int j = 0; j < lh; ++j) {
            const T c = h[j];
            const T* xs = x + k0 + j;
            for (int t = 0; t < rest; ++t) acc[t] += c * xs[t];
        }
        for (int t = 0; t < rest; ++t) out[k0 + t] = acc[t];
    }
}

void SlidingDot32f(const float* h, int lh, const float* x, float* out, int nOut) {
    OnPath([&](auto) SIGCORE_BODY {
        SlidingDotReal(h, lh, x, out, nOut);
    });
}
void SlidingDot64f(const double* h, int lh, const double* x, double* out, int nOut) {
    OnPath([&](auto) SIGCORE_BODY {
        SlidingDotReal(h, lh, x, out, nOut);
    });
}

// out[k] = sum_j conj(h[j]) * x[k + j] on split real and imaginary parts.
void SlidingDotConj32fc(const float* __restrict hr, const float* __restrict hi, int lh, const float* __restrict xr,
                        const float* __restrict xi, Cplx32* __restrict out, int nOut) {
    OnPath([&](auto) SIGCORE_BODY {
        for (int k0 = 0; k0 < nOut; k0 += CPLX_TILE) {
            const int count = nOut - k0 < CPLX_TILE ? nOut - k0 : CPLX_TILE;
            float accR[CPLX_TILE] = {};
            float accI[CPLX_TILE] = {};
            for (int j = 0; j < lh; ++j) {
                const float cr = hr[j];
                const float ci = hi[j];
                const float* ar = xr + k0 + j;
                const float* ai = xi + k0 + j;
                if (count == CPLX_TILE) {
                    for (int t = 0; t < CPLX_TILE; ++t) {
                        accR[t] += cr * ar[t] + ci * ai[t];
                        accI[t] += cr * ai[t] - ci * ar[t];
                    }
                } else {
                    for (int t = 0; t < count; ++t) {
                        accR[t] += cr * ar[t] + ci * ai[t];
                        accI[t] += cr * ai[t] - ci * ar[t];
                    }
                }
            }
            for (int t = 0; t < count; ++t) out[k0 + t] = {accR[t], accI[t]};
        }
    });
}

// The per-call work buffer: freed on every way out.
template <typename T>
struct WorkBuffer {
    explicit WorkBuffer(std::size_t n) : p(static_cast<T*>(DSPLMalloc::AllocateAligned(static_cast<int>(n), sizeof(T)))) {}
    ~WorkBuffer() { DSPLMalloc::Delete(p); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    T* p;
};

// Largest work buffer the direct kernels ask for, in elements.
constexpr long long MAX_WORK = DSPLMalloc::MAX_ELEMENTS;

// pad[t] = x[t + offset] for t < padLen, 0 where that lies outside x.
template <typename T>
void PadInto(const T* x, int lx, long long offset, T* pad, long long padLen) {
    for (long long t = 0; t < padLen; ++t) {
        const long long s = t + offset;
        pad[t] = (s >= 0 && s < lx) ? x[s] : T{};
    }
}

// ---- transform-based sliding dot product -----------------------------------------
// The FFT path is taken when the taps are long and the direct work, taps
// times outputs, exceeds FFT_ADVANTAGE times N log2 N of the transform length.
constexpr int FFT_MIN_TAPS = 128;
constexpr double FFT_ADVANTAGE = 14.0;  // measured break-even of the two float paths
constexpr long long FFT_MAX_LENGTH = 1LL << 28;

long long TransformLength(long long need) {
    long long n = 1;
    while (n < need) n <<= 1;
    return n;
}

bool UseFft(int lh, long long nOut) {
    if (lh < FFT_MIN_TAPS) return false;
    const long long n = TransformLength(nOut + lh - 1);
    if (n > FFT_MAX_LENGTH) return false;
    const double direct = static_cast<double>(lh) * static_cast<double>(nOut);
    return direct > FFT_ADVANTAGE * static_cast<double>(n) * std::log2(static_cast<double>(n));
}

using FftBytes = std::unique_ptr<unsigned char, TargetLibFFT::Deleter>;

// One transform set-up with its work buffer, freed on every way out.
struct FftSetup {
    FftBytes spec;
    FftBytes work;
    // Inverse transforms divide by the length (scale flag 2).
    bool Init(int kind, int length) {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        if (!TargetLibFFT::DFTGetSize(kind, length, 2, 0, &specBytes, &initBytes, &workBytes)) return false;
        spec.reset(TargetLibFFT::Malloc_8u(specBytes));
        const FftBytes init(TargetLibFFT::Malloc_8u(initBytes));
        work.reset(TargetLibFFT::Malloc_8u(workBytes));
        if (!spec || (initBytes > 0 && !init) || (workBytes > 0 && !work)) return false;
        return TargetLibFFT::DFTInit(kind, length, 2, 0, spec.get(), init.get());
    }
};

template <typename T>
struct RealTransform;
template <>
struct RealTransform<float> {
    using C = Cplx32;
    static constexpr int KIND = TargetLibFFT::KindReal32;
    static void Fwd(const float* s, C* d, const FftSetup& f) { TargetLibFFT::DFTFwd_RToCCS_32f(s, d, f.spec.get(), f.work.get()); }
    static void Inv(const C* s, float* d, const FftSetup& f) { TargetLibFFT::DFTInv_CCSToR_32f(s, d, f.spec.get(), f.work.get()); }
};
template <>
struct RealTransform<double> {
    using C = Cplx64;
    static constexpr int KIND = TargetLibFFT::KindReal64;
    static void Fwd(const double* s, C* d, const FftSetup& f) { TargetLibFFT::DFTFwd_RToCCS_64f(s, d, f.spec.get(), f.work.get()); }
    static void Inv(const C* s, double* d, const FftSetup& f) { TargetLibFFT::DFTInv_CCSToR_64f(s, d, f.spec.get(), f.work.get()); }
};

// X[k] = conj(H[k]) * X[k]
template <typename C>
void MulConjInto(const C* h, C* x, long long n) {
    for (long long k = 0; k < n; ++k) {
        const C a = h[k];
        const C b = x[k];
        x[k] = {a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
    }
}

// out[k] = sum_j h[j] * x[k + j] through real transforms; false (nothing
// written) when a buffer or the set-up cannot be had.
template <typename T>
bool SlidingDotFftReal(const T* h, int lh, const T* x, T* out, int nOut) {
    using F = RealTransform<T>;
    using C = typename F::C;
    const long long xLen = static_cast<long long>(nOut) + lh - 1;
    const int n = static_cast<int>(TransformLength(xLen));
    FftSetup setup;
    if (!setup.Init(F::KIND, n)) return false;
    const int bins = n / 2 + 1;
    WorkBuffer<T> hb(static_cast<std::size_t>(n)), xb(static_cast<std::size_t>(n));
    WorkBuffer<C> hs(static_cast<std::size_t>(bins)), xs(static_cast<std::size_t>(bins));
    if (!hb.p || !xb.p || !hs.p || !xs.p) return false;
    std::memcpy(hb.p, h, sizeof(T) * static_cast<std::size_t>(lh));
    std::memset(static_cast<void*>(hb.p + lh), 0, sizeof(T) * static_cast<std::size_t>(n - lh));
    std::memcpy(xb.p, x, sizeof(T) * static_cast<std::size_t>(xLen));
    std::memset(static_cast<void*>(xb.p + xLen), 0, sizeof(T) * static_cast<std::size_t>(n - xLen));
    F::Fwd(hb.p, hs.p, setup);
    F::Fwd(xb.p, xs.p, setup);
    MulConjInto(hs.p, xs.p, bins);
    F::Inv(xs.p, xb.p, setup);
    std::memcpy(out, xb.p, sizeof(T) * static_cast<std::size_t>(nOut));
    return true;
}

// out[k] = sum_j conj(h[j]) * x[k + j] through complex transforms.
bool SlidingDotFftCplx(const Cplx32* h, int lh, const Cplx32* x, Cplx32* out, int nOut) {
    const long long xLen = static_cast<long long>(nOut) + lh - 1;
    const int n = static_cast<int>(TransformLength(xLen));
    FftSetup setup;
    if (!setup.Init(TargetLibFFT::KindCplx32, n)) return false;
    WorkBuffer<Cplx32> hb(static_cast<std::size_t>(n)), xb(static_cast<std::size_t>(n));
    if (!hb.p || !xb.p) return false;
    std::memcpy(static_cast<void*>(hb.p), h, sizeof(Cplx32) * static_cast<std::size_t>(lh));
    std::memset(static_cast<void*>(hb.p + lh), 0, sizeof(Cplx32) * static_cast<std::size_t>(n - lh));
    std::memcpy(static_cast<void*>(xb.p), x, sizeof(Cplx32) * static_cast<std::size_t>(xLen));
    std::memset(static_cast<void*>(xb.p + xLen), 0, sizeof(Cplx32) * static_cast<std::size_t>(n - xLen));
    TargetLibFFT::DFTFwd_CToC_32fc(hb.p, hb.p, setup.spec.get(), setup.work.get());
    TargetLibFFT::DFTFwd_CToC_32fc(xb.p, xb.p, setup.spec.get(), setup.work.get());
    MulConjInto(hb.p, xb.p, n);
    TargetLibFFT::DFTInv_CToC_32fc(xb.p, xb.p, setup.spec.get(), setup.work.get());
    std::memcpy(static_cast<void*>(out), xb.p, sizeof(Cplx32) * static_cast<std::size_t>(nOut));
    return true;
}

// The sliding dot product by the cheaper method (the direct kernel when the
// transform path cannot get its buffers).
template <typename T>
void SlidingDot(const T* h, int lh, const T* x, T* out, int nOut, void (*direct)(const T*, int, const T*, T*, int)) {
    if (UseFft(lh, nOut) && SlidingDotFftReal(h, lh, x, out, nOut)) return;
    direct(h, lh, x, out, nOut);
}

template <typename T>
void CorrReal(const T* s1, int len1, const T* s2, int len2, T* dst, int dstLen, int lowLag,
              void (*kernel)(const T*, int, const T*, T*, int)) {
    const long long padLen = static_cast<long long>(dstLen) + len1 - 1;
    if (padLen > MAX_WORK) return;
    WorkBuffer<T> pad(static_cast<std::size_t>(padLen));
    if (!pad.p) return;
    PadInto(s2, len2, lowLag, pad.p, padLen);
    SlidingDot(s1, len1, pad.p, dst, dstLen, kernel);
}

template <typename T>
void ConvReal(const T* s1, int len1, const T* s2, int len2, T* dst, void (*kernel)(const T*, int, const T*, T*, int)) {
    // The shorter operand, reversed, slides over the longer one.
    const T* h = len1 <= len2 ? s1 : s2;
    const T* x = len1 <= len2 ? s2 : s1;
    const int lh = len1 <= len2 ? len1 : len2;
    const int lx = len1 <= len2 ? len2 : len1;
    const long long nOut = static_cast<long long>(lx) + lh - 1;
    const long long padLen = nOut + lh - 1;
    if (padLen + lh > MAX_WORK) return;
    WorkBuffer<T> work(static_cast<std::size_t>(padLen + lh));
    if (!work.p) return;
    T* rev = work.p;
    T* pad = work.p + lh;
    for (int j = 0; j < lh; ++j) rev[j] = h[lh - 1 - j];
    PadInto(x, lx, -(lh - 1), pad, padLen);
    SlidingDot(rev, lh, pad, dst, static_cast<int>(nOut), kernel);
}

// ---- matrix inversion --------------------------------------------------------------
template <typename T>
inline T& At(T* base, int stride1, int stride2, int r, int c) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(base) + static_cast<std::ptrdiff_t>(r) * stride1 +
                                 static_cast<std::ptrdiff_t>(c) * stride2);
}

// Gauss-Jordan elimination in place with partial pivoting: buffer holds the
// n x n working matrix followed by the n pivot rows.  A pivot not above
// n * epsilon times the largest magnitude of the matrix counts as singular.
template <typename T>
bool Invert(T* src, int s1, int s2, T* buffer, T* dst, int d1, int d2, int n) {
    if (n <= 0 || !src || !buffer || !dst) return false;
    T* a = buffer;
    T* pivotRow = buffer + static_cast<std::ptrdiff_t>(n) * n;
    T scale = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const T v = At(src, s1, s2, r, c);
            a[r * n + c] = v;
            const T m = std::fabs(v);
            if (!(m <= scale)) scale = m;  // NaN propagates into the scale
        }
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    const T threshold = scale * static_cast<T>(n) * std::numeric_limits<T>::epsilon();
    for (int k = 0; k < n; ++k) {
        int p = k;
        T best = std::fabs(a[k * n + k]);
        for (int r = k + 1; r < n; ++r) {
            const T m = std::fabs(a[r * n + k]);
            if (m > best) {
                best = m;
                p = r;
            }
        }
        if (!(best > threshold)) return false;
        pivotRow[k] = static_cast<T>(p);
        if (p != k)
            for (int c = 0; c < n; ++c) {
                const T t = a[k * n + c];
                a[k * n + c] = a[p * n + c];
                a[p * n + c] = t;
            }
        const T inv = T(1) / a[k * n + k];
        a[k * n + k] = T(1);
        for (int c = 0; c < n; ++c) a[k * n + c] *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == k) continue;
            const T f = a[r * n + k];
            if (f == T(0)) continue;
            a[r * n + k] = T(0);
            for (int c = 0; c < n; ++c) a[r * n + c] -= f * a[k * n + c];
        }
    }
    // Undo the row exchanges as column exchanges, last first.
    for (int k = n - 1; k >= 0; --k) {
        const int p = static_cast<int>(pivotRow[k]);
        if (p != k)
            for (int r = 0; r < n; ++r) {
                const T t = a[r * n + k];
                a[r * n + k] = a[r * n + p];
                a[r * n + p] = t;
            }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) At(dst, d1, d2, r, c) = a[r * n + c];
    return true;
}

}  // namespace

void TargetLib::CrossCorr_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dstLen, int lowLag) {
    if (Refused(len1, src1, src2, dst) || len2 <= 0 || dstLen <= 0) return;
    CorrReal(src1, len1, src2, len2, dst, dstLen, lowLag, &SlidingDot32f);
}

void TargetLib::CrossCorr_32fc(const Cplx32* src1, int len1, const Cplx32* src2, int len2, Cplx32* dst, int dstLen,
                               int lowLag) {
    if (Refused(len1, src1, src2, dst) || len2 <= 0 || dstLen <= 0) return;
    const long long padLen = static_cast<long long>(dstLen) + len1 - 1;
    if (UseFft(len1, dstLen)) {
        if (padLen > MAX_WORK) return;
        WorkBuffer<Cplx32> pad(static_cast<std::size_t>(padLen));
        if (!pad.p) return;
        PadInto(src2, len2, lowLag, pad.p, padLen);
        if (SlidingDotFftCplx(src1, len1, pad.p, dst, dstLen)) return;
    }
    if (2 * (padLen + len1) > MAX_WORK) return;
    // Split parts: the taps (conjugated in the kernel) and the padded src2.
    WorkBuffer<float> work(static_cast<std::size_t>(2 * (padLen + len1)));
    if (!work.p) return;
    float* hr = work.p;
    float* hi = hr + len1;
    float* xr = hi + len1;
    float* xi = xr + padLen;
    for (int j = 0; j < len1; ++j) {
        hr[j] = src1[j].re;
        hi[j] = src1[j].im;
    }
    for (long long t = 0; t < padLen; ++t) {
        const long long s = t + lowLag;
        const bool inside = s >= 0 && s < len2;
        xr[t] = inside ? src2[s].re : 0.0f;
        xi[t] = inside ? src2[s].im : 0.0f;
    }
    SlidingDotConj32fc(hr, hi, len1, xr, xi, dst, dstLen);
}

void TargetLib::Conv_32f(const float* src1, int len1, const float* src2, int len2, float* dst) {
    if (Refused(len1, src1, src2, dst) || len2 <= 0) return;
    ConvReal(src1, len1, src2, len2, dst, &SlidingDot32f);
}

void TargetLib::Conv_64f(const double* src1, int len1, const double* src2, int len2, double* dst) {
    if (Refused(len1, src1, src2, dst) || len2 <= 0) return;
    ConvReal(src1, len1, src2, len2, dst, &SlidingDot64f);
}

bool TargetLib::Invert_m_32f(float* src, int srcStride1, int srcStride2, float* buffer, float* dst, int dstStride1,
                             int dstStride2, int n) {
    return Invert(src, srcStride1, srcStride2, buffer, dst, dstStride1, dstStride2, n);
}

bool TargetLib::Invert_m_64f(double* src, int srcStride1, int srcStride2, double* buffer, double* dst, int dstStride1,
                             int dstStride2, int n) {
    return Invert(src, srcStride1, srcStride2, buffer, dst, dstStride1, dstStride2, n);
}

}  // namespace DSPL
