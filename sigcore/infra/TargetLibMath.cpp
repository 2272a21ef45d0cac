// Elementary-function and reduction primitives of TargetLib: magnitudes,
// powers and roots, trigonometric and exponential functions (the logarithms
// have a file of their own),
// the error function, extremes, sums, means, standard deviation, norms and
// dot products.
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

// ---- lane-wise accumulation ----------------------------------------------------------
// Sums term(i) over i in L independent lanes, then adds the lanes pairwise.
// The order of the additions is fixed, so every code path gives the same
// bits; the lanes let the compiler keep them in vector registers.
template <int L, typename Acc, typename Term>
SIGCORE_INLINE Acc LaneSum(int n, Term term) {
    Acc lane[L] = {};
    int i = 0;
    for (; i + L <= n; i += L) {
        for (int j = 0; j < L; ++j) lane[j] += term(i + j);
    }
    for (int j = 0; i < n; ++i, ++j) lane[j] += term(i);
    for (int width = L / 2; width > 0; width /= 2) {
        for (int j = 0; j < width; ++j) lane[j] += lane[j + width];
    }
    return lane[0];
}

// The same for a pair of sums (real and imaginary parts, or S1 and S2).
template <int L, typename Acc, typename Term>
SIGCORE_INLINE void LaneSum2(int n, Term term, Acc& a, Acc& b) {
    Acc la[L] = {};
    Acc lb[L] = {};
    int i = 0;
    for (; i + L <= n; i += L) {
        for (int j = 0; j < L; ++j) term(i + j, la[j], lb[j]);
    }
    for (int j = 0; i < n; ++i, ++j) term(i, la[j], lb[j]);
    for (int width = L / 2; width > 0; width /= 2) {
        for (int j = 0; j < width; ++j) {
            la[j] += la[j + width];
            lb[j] += lb[j + width];
        }
    }
    a = la[0];
    b = lb[0];
}

constexpr int LANES_32F = 16;
constexpr int LANES_64F = 8;

// The extreme value by `better` and the index of its first occurrence (a NaN
// never compares better, so it is kept only where it stands first).
template <typename T, typename Better>
inline void Extreme(const T* src, int n, T* value, int* index, Better better) {
    T m = src[0];
    int at = 0;
    for (int i = 1; i < n; ++i) {
        if (better(src[i], m)) {
            m = src[i];
            at = i;
        }
    }
    *value = m;
    if (index) *index = at;
}
template <typename T>
inline void Largest(const T* src, int n, T* max, int* index) {
    Extreme(src, n, max, index, [](T a, T b) { return a > b; });
}
template <typename T>
inline void Smallest(const T* src, int n, T* min, int* index) {
    Extreme(src, n, min, index, [](T a, T b) { return a < b; });
}

template <typename T>
inline T StdDevOf(double s1, double s2, int n) {
    const double nn = n;
    const double num = nn * s2 - s1 * s1;
    if (!(num > 0.0)) return T(0);
    return static_cast<T>(std::sqrt(num / (nn * (nn - 1.0))));
}

}  // namespace

// ---- magnitudes, powers and roots ------------------------------------------------------
void TargetLib::Abs_32s(const int* src, int* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](int x) { return x >= 0 ? x : (x == -2147483647 - 1 ? 2147483647 : -x); });
}
void TargetLib::Abs_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::fabs(x); });
}
void TargetLib::Abs_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::fabs(x); });
}
void TargetLib::Abs_32f_I(float* srcDst, int n) { Abs_32f(srcDst, srcDst, n); }
void TargetLib::Abs_64f_I(double* srcDst, int n) { Abs_64f(srcDst, srcDst, n); }

void TargetLib::Sqr_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return x * x; });
}
void TargetLib::Sqr_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return x * x; });
}
void TargetLib::Sqr_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst))
        Map(src, dst, n, [](Cplx32 z) { return Cplx32{z.re * z.re - z.im * z.im, 2.0f * z.re * z.im}; });
}
void TargetLib::Sqr_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst))
        Map(src, dst, n, [](Cplx64 z) { return Cplx64{z.re * z.re - z.im * z.im, 2.0 * z.re * z.im}; });
}
void TargetLib::Sqr_32f_I(float* srcDst, int n) { Sqr_32f(srcDst, srcDst, n); }
void TargetLib::Sqr_64f_I(double* srcDst, int n) { Sqr_64f(srcDst, srcDst, n); }
void TargetLib::Sqr_32fc_I(Cplx32* srcDst, int n) { Sqr_32fc(srcDst, srcDst, n); }
void TargetLib::Sqr_64fc_I(Cplx64* srcDst, int n) { Sqr_64fc(srcDst, srcDst, n); }

SIGCORE_HOT_KERNEL void TargetLib::Sqrt_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::sqrt(x); });
}
SIGCORE_HOT_KERNEL void TargetLib::Sqrt_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::sqrt(x); });
}
void TargetLib::Sqrt_32fc(const Cplx32* src, Cplx32* dst, int n) {
    if (Refused(n, src, dst)) return;
    for (int i = 0; i < n; ++i) {
        const std::complex<float> r = std::sqrt(std::complex<float>(src[i].re, src[i].im));
        dst[i] = {r.real(), r.imag()};
    }
}
void TargetLib::Sqrt_64fc(const Cplx64* src, Cplx64* dst, int n) {
    if (Refused(n, src, dst)) return;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> r = std::sqrt(std::complex<double>(src[i].re, src[i].im));
        dst[i] = {r.real(), r.imag()};
    }
}
void TargetLib::Sqrt_32f_I(float* srcDst, int n) { Sqrt_32f(srcDst, srcDst, n); }
void TargetLib::Sqrt_64f_I(double* srcDst, int n) { Sqrt_64f(srcDst, srcDst, n); }
void TargetLib::Sqrt_32fc_I(Cplx32* srcDst, int n) { Sqrt_32fc(srcDst, srcDst, n); }
void TargetLib::Sqrt_64fc_I(Cplx64* srcDst, int n) { Sqrt_64fc(srcDst, srcDst, n); }

SIGCORE_HOT_KERNEL void TargetLib::Mag_32f(const float* re, const float* im, float* dst, int n) {
    if (!Refused(n, re, im, dst)) Map2(re, im, dst, n, [](float a, float b) { return std::sqrt(a * a + b * b); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_64f(const double* re, const double* im, double* dst, int n) {
    if (!Refused(n, re, im, dst)) Map2(re, im, dst, n, [](double a, double b) { return std::sqrt(a * a + b * b); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst))
        MapDistinct(src, dst, n, [](Cplx32 z) { return std::sqrt(z.re * z.re + z.im * z.im); });
}
SIGCORE_HOT_KERNEL void TargetLib::Mag_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst))
        MapDistinct(src, dst, n, [](Cplx64 z) { return std::sqrt(z.re * z.re + z.im * z.im); });
}
SIGCORE_HOT_KERNEL void TargetLib::MagSqr_32fc(const Cplx32* src, float* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx32 z) { return z.re * z.re + z.im * z.im; });
}
SIGCORE_HOT_KERNEL void TargetLib::MagSqr_64fc(const Cplx64* src, double* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](Cplx64 z) { return z.re * z.re + z.im * z.im; });
}

// ---- transcendental functions ---------------------------------------------------------------
void TargetLib::Cos_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::cos(x); });
}
void TargetLib::Cos_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::cos(x); });
}
void TargetLib::Sin_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::sin(x); });
}
void TargetLib::Sin_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::sin(x); });
}
void TargetLib::Expj_32f(const float* src, Cplx32* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](float x) { return Cplx32{std::cos(x), std::sin(x)}; });
}
void TargetLib::Expj_64f(const double* src, Cplx64* dst, int n) {
    if (!Refused(n, src, dst)) MapDistinct(src, dst, n, [](double x) { return Cplx64{std::cos(x), std::sin(x)}; });
}
void TargetLib::Atan_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::atan(x); });
}
void TargetLib::Atan_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::atan(x); });
}
void TargetLib::Atan2_32f(const float* y, const float* x, float* dst, int n) {
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](float a, float b) { return std::atan2(a, b); });
}
void TargetLib::Atan2_64f(const double* y, const double* x, double* dst, int n) {
    if (!Refused(n, y, x, dst)) Map2(y, x, dst, n, [](double a, double b) { return std::atan2(a, b); });
}
void TargetLib::Exp_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::exp(x); });
}
void TargetLib::Exp_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](double x) { return std::exp(x); });
    // A single underflowed result is reported as the smallest normal double.
    if (n == 1 && dst[0] < DBL_MIN) dst[0] = DBL_MIN;
}
void TargetLib::Pow10_32f(const float* src, float* dst, int n) {
    if (Refused(n, src, dst)) return;
    // The destination is filled before the source is read (see the header).
    Set_32f(10.0f, dst, n);
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow10_64f(const double* src, double* dst, int n) {
    if (Refused(n, src, dst)) return;
    Set_64f(10.0, dst, n);
    for (int i = 0; i < n; ++i) dst[i] = std::pow(dst[i], src[i]);
}
void TargetLib::Pow_32f(const float* base, const float* exponent, float* dst, int n) {
    if (!Refused(n, base, exponent, dst)) Map2(base, exponent, dst, n, [](float b, float e) { return std::pow(b, e); });
}
void TargetLib::Pow_64f(const double* base, const double* exponent, double* dst, int n) {
    if (!Refused(n, base, exponent, dst))
        Map2(base, exponent, dst, n, [](double b, double e) { return std::pow(b, e); });
}
void TargetLib::Powx_32f(const float* src, float e, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [e](float b) { return std::pow(b, e); });
}
void TargetLib::Powx_64f(const double* src, double e, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [e](double b) { return std::pow(b, e); });
}
void TargetLib::Erf_32f(const float* src, float* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](float x) { return std::erf(x); });
}
void TargetLib::Erf_64f(const double* src, double* dst, int n) {
    if (!Refused(n, src, dst)) Map(src, dst, n, [](double x) { return std::erf(x); });
}

// ---- extremes ----------------------------------------------------------------------------------
void TargetLib::Max_16s(const short* src, int n, short* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_32s(const int* src, int n, int* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_32f(const float* src, int n, float* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::Max_64f(const double* src, int n, double* max) {
    if (!Refused(n, src, max)) Largest(src, n, max, static_cast<int*>(nullptr));
}
void TargetLib::MaxIndx_16s(const short* src, int n, short* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32s(const int* src, int n, int* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_32f(const float* src, int n, float* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::MaxIndx_64f(const double* src, int n, double* max, int* index) {
    if (!Refused(n, src, max, index)) Largest(src, n, max, index);
}
void TargetLib::Min_16s(const short* src, int n, short* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_32s(const int* src, int n, int* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_32f(const float* src, int n, float* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::Min_64f(const double* src, int n, double* min) {
    if (!Refused(n, src, min)) Smallest(src, n, min, static_cast<int*>(nullptr));
}
void TargetLib::MinIndx_16s(const short* src, int n, short* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_32s(const int* src, int n, int* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_32f(const float* src, int n, float* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}
void TargetLib::MinIndx_64f(const double* src, int n, double* min, int* index) {
    if (!Refused(n, src, min, index)) Smallest(src, n, min, index);
}

// ---- sums and means -----------------------------------------------------------------------------
void TargetLib::Sum_16s(const short* src, int n, short* sum) {
    if (Refused(n, src, sum)) return;
    long long s = 0;
    for (int i = 0; i < n; ++i) s += src[i];
    *sum = static_cast<short>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}
void TargetLib::Sum_32s(const int* src, int n, int* sum) {
    if (Refused(n, src, sum)) return;
    long long s = 0;
    for (int i = 0; i < n; ++i) s += src[i];
    *sum = Saturate32s(s);
}
void TargetLib::Sum_32f(const float* src, int n, float* sum) {
    if (Refused(n, src, sum)) return;
    *sum = static_cast<float>(LaneSum<LANES_64F, double>(n, [src](int i) { return static_cast<double>(src[i]); }));
}
void TargetLib::Sum_64f(const double* src, int n, double* sum) {
    if (Refused(n, src, sum)) return;
    *sum = LaneSum<LANES_64F, double>(n, [src](int i) { return src[i]; });
}
void TargetLib::Sum_32fc(const Cplx32* src, int n, Cplx32* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    LaneSum2<LANES_64F, double>(
        n, [src](int i, double& a, double& b) { a += src[i].re, b += src[i].im; }, re, im);
    *sum = {static_cast<float>(re), static_cast<float>(im)};
}
void TargetLib::Sum_64fc(const Cplx64* src, int n, Cplx64* sum) {
    if (Refused(n, src, sum)) return;
    double re = 0, im = 0;
    LaneSum2<LANES_64F, double>(
        n, [src](int i, double& a, double& b) { a += src[i].re, b += src[i].im; }, re, im);
    *sum = {re, im};
}
void TargetLib::Mean_32f(const float* src, int n, float* mean) {
    if (Refused(n, src, mean)) return;
    const double s = LaneSum<LANES_64F, double>(n, [src](int i) { return static_cast<double>(src[i]); });
    *mean = static_cast<float>(s / n);
}
void TargetLib::Mean_64f(const double* src, int n, double* mean) {
    if (Refused(n, src, mean)) return;
    *mean = LaneSum<LANES_64F, double>(n, [src](int i) { return src[i]; }) / n;
}
void TargetLib::Mean_32fc(const Cplx32* src, int n, Cplx32* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    LaneSum2<LANES_64F, double>(
        n, [src](int i, double& a, double& b) { a += src[i].re, b += src[i].im; }, re, im);
    *mean = {static_cast<float>(re / n), static_cast<float>(im / n)};
}
void TargetLib::Mean_64fc(const Cplx64* src, int n, Cplx64* mean) {
    if (Refused(n, src, mean)) return;
    double re = 0, im = 0;
    LaneSum2<LANES_64F, double>(
        n, [src](int i, double& a, double& b) { a += src[i].re, b += src[i].im; }, re, im);
    *mean = {re / n, im / n};
}
void TargetLib::StdDev_32f(const float* src, int n, float* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    LaneSum2<LANES_64F, double>(
        n,
        [src](int i, double& a, double& b) {
            const double x = src[i];
            a += x, b += x * x;
        },
        s1, s2);
    *stdDev = StdDevOf<float>(s1, s2, n);
}
void TargetLib::StdDev_64f(const double* src, int n, double* stdDev) {
    if (Refused(n, src, stdDev) || n < 2) return;
    double s1 = 0, s2 = 0;
    LaneSum2<LANES_64F, double>(
        n,
        [src](int i, double& a, double& b) {
            const double x = src[i];
            a += x, b += x * x;
        },
        s1, s2);
    *stdDev = StdDevOf<double>(s1, s2, n);
}

// ---- norms and dot products (hot: dispatched) -----------------------------------------------------
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_32f(const float* src, int n, float* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(LaneSum<LANES_32F, float>(n, [src](int i) { return src[i] * src[i]; }));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_64f(const double* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(LaneSum<LANES_64F, double>(n, [src](int i) { return src[i] * src[i]; }));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_32fc64f(const Cplx32* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(LaneSum<LANES_64F, double>(n, [src](int i) {
        const double re = src[i].re, im = src[i].im;
        return re * re + im * im;
    }));
}
SIGCORE_HOT_KERNEL void TargetLib::Norm_L2_64fc64f(const Cplx64* src, int n, double* norm) {
    if (Refused(n, src, norm)) return;
    *norm = std::sqrt(
        LaneSum<LANES_64F, double>(n, [src](int i) { return src[i].re * src[i].re + src[i].im * src[i].im; }));
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32f(const float* src1, const float* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = LaneSum<LANES_32F, float>(n, [src1, src2](int i) { return src1[i] * src2[i]; });
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_64f(const double* src1, const double* src2, int n, double* dp) {
    if (Refused(n, src1, src2, dp)) return;
    *dp = LaneSum<LANES_64F, double>(n, [src1, src2](int i) { return src1[i] * src2[i]; });
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32fc(const Cplx32* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    float re = 0, im = 0;
    LaneSum2<LANES_32F, float>(
        n,
        [src1, src2](int i, float& a, float& b) {
            const Cplx32 x = src1[i], y = src2[i];
            a += x.re * y.re - x.im * y.im;
            b += x.re * y.im + x.im * y.re;
        },
        re, im);
    *dp = {re, im};
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_64fc(const Cplx64* src1, const Cplx64* src2, int n, Cplx64* dp) {
    if (Refused(n, src1, src2, dp)) return;
    double re = 0, im = 0;
    LaneSum2<LANES_64F, double>(
        n,
        [src1, src2](int i, double& a, double& b) {
            const Cplx64 x = src1[i], y = src2[i];
            a += x.re * y.re - x.im * y.im;
            b += x.re * y.im + x.im * y.re;
        },
        re, im);
    *dp = {re, im};
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_32f32fc(const float* src1, const Cplx32* src2, int n, Cplx32* dp) {
    if (Refused(n, src1, src2, dp)) return;
    float re = 0, im = 0;
    LaneSum2<LANES_32F, float>(
        n,
        [src1, src2](int i, float& a, float& b) {
            a += src1[i] * src2[i].re;
            b += src1[i] * src2[i].im;
        },
        re, im);
    *dp = {re, im};
}
SIGCORE_HOT_KERNEL void TargetLib::DotProd_16s(const short* src1, const short* src2, int n, float* dp) {
    if (Refused(n, src1, src2, dp)) return;
    // Exact in 64-bit integers, rounded to float once.
    long long s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<int>(src1[i]) * static_cast<int>(src2[i]);
    *dp = static_cast<float>(s);
}

}  // namespace DSPL
