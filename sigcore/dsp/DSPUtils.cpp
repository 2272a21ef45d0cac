#include "sigcore/dsp/DSPUtils.h"

#include <climits>
#include <cmath>

#include "sigcore/dsp/ConvolutionParts.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/KernelSupport.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecPrimitives.h"
#include "sigcore/math/MathConstants.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// ---- FFT shift ------------------------------------------------------------------------
// out takes in's first h elements after its last n - h; out must not be in.
template <typename V>
void ShiftInto(V& out, const V& in) {
    using P = Detail::VecPrimitives<V>;
    const int n = in.GetSize();
    const int h = n / 2 + n % 2;
    out.Resize(n);
    P::Copy(in.GetPtr(h), out.GetPtr(0), n - h);
    P::Copy(in.GetPtr(0), out.GetPtr(n - h), h);
}

template <typename V>
void Shift(V& out, const V& in) {
    if (&out == &in) {
        const V copy(in);
        ShiftInto(out, copy);
    } else {
        ShiftInto(out, in);
    }
}

// ---- element-wise kernels ----------------------------------------------------------------
// out sized to the (first) source, then kernel(source(s), out, size).
template <typename VOut, typename VIn, typename S, typename D>
void MapInto(VOut& out, const VIn& in, void (*kernel)(const S*, D*, int)) {
    const S* src = in.GetPtr(0);
    const int n = in.GetSize();
    out.Resize(n);
    kernel(src, out.GetPtr(0), n);
}

template <typename VOut, typename VIn, typename S, typename D>
void MapInto(VOut& out, const VIn& a, const VIn& b, void (*kernel)(const S*, const S*, D*, int)) {
    const S* srcA = a.GetPtr(0);
    const S* srcB = b.GetPtr(0);
    const int n = a.GetSize();
    out.Resize(n);
    kernel(srcA, srcB, out.GetPtr(0), n);
}

// ---- phases ------------------------------------------------------------------------------
// Wraps a into [-pi, pi]: whole turns removed toward zero, then one turn
// where the rest lies beyond a half turn.  The float form forms the turns in
// double and compares against the single-precision pi.
float MapOne(float a) {
    if (a > 0.0f) {
        const double x = a;
        a = static_cast<float>(x - std::floor(x / TWO_PI) * TWO_PI);
    }
    if (a < 0.0f) {
        const double x = a;
        a = static_cast<float>(x + std::floor(-x / TWO_PI) * TWO_PI);
    }
    if (a > PI_F) {
        a -= TWO_PI_F;
    } else if (a < -PI_F) {
        a += TWO_PI_F;
    }
    return a;
}

double MapOne(double a) {
    if (a > 0.0) a -= std::floor(a / TWO_PI) * TWO_PI;
    if (a < 0.0) a += std::floor(-a / TWO_PI) * TWO_PI;
    if (a > PI) {
        a -= TWO_PI;
    } else if (a < -PI) {
        a += TWO_PI;
    }
    return a;
}

template <typename V>
void MapAll(V& data) {
    for (int i = 0; i < data.GetSize(); ++i) data[i] = MapOne(data[i]);
}

template <typename V, typename T>
void UnwrapSequential(V& out, const V& in, T period) {
    const int n = in.GetSize();
    if (&out != &in) out = in;
    if (n == 0) return;
    const T half = period / T(2);
    T offset = 0;
    T prev = out[0];
    for (int i = 1; i < n; ++i) {
        const T x = out[i];
        const T d = x - prev;
        if (std::fabs(d) > half) offset += d > T(0) ? -period : period;
        out[i] = x + offset;
        prev = x;
    }
}

// The step from prev to x brought within half a period; the periods taken
// off are added to sum.
template <typename T>
void FoldStep(T x, T prev, T period, T& sum) {
    const T half = period / T(2);
    T e = x - prev;
    while (e > half) {
        e -= period;
        sum -= period;
    }
    while (e < -half) {
        e += period;
        sum += period;
    }
}

template <typename V, typename T>
void UnwrapAnchored(V& data, int index, T reference, T period) {
    const int n = data.GetSize();
    if (index < 0 || index >= n) return;
    T sum = 0;
    T prev = reference;
    for (int i = index; i < n; ++i) {
        const T x = data[i];
        FoldStep(x, prev, period, sum);
        data[i] = x + sum;
        prev = x;
    }
    sum = 0;
    prev = data[index];
    for (int i = index - 1; i >= 0; --i) {
        const T x = data[i];
        FoldStep(x, prev, period, sum);
        data[i] = x + sum;
        prev = x;
    }
}

// ---- frequency shift ---------------------------------------------------------------------
// The block is rotated stretch by stretch: sample k of a stretch is multiplied
// by the table entry V_k = exp(j 2 pi fn k), k < STRETCH, then by the phasor R
// of the stretch's first sample.  The table is made in double at the start of
// the call and stored in single precision; R runs in double, one step of
// exp(j 2 pi fn STRETCH) per stretch, re-synchronised from the exact phase.
// So every sample costs two single-precision complex multiplies and nothing
// carries from sample to sample.
constexpr int STRETCH = 128;
constexpr int TABLE_ROW = 8;

// Sample k as a (re, im) pair: y = x * (a[2k], a[2k+1]) + (x.im, x.re) * (b[2k], b[2k+1])
// with a = (Re V_k, Re V_k) and b = (-Im V_k, Im V_k), i.e. y = x * V_k.
struct alignas(64) StretchTable {
    float a[2 * STRETCH];
    float b[2 * STRETCH];
};

// Fills entries 0 .. count - 1 (count <= STRETCH) of the table of step
// s = exp(j 2 pi fn), in double: s^0 .. s^TABLE_ROW by steps of s, then each
// entry from the one TABLE_ROW before it.  Returns in (wRe, wIm) s^count.
void BuildStretchTable(StretchTable& __restrict t, int count, double sRe, double sIm, double& wRe, double& wIm) {
    Kernel::OnPath([&](auto) SIGCORE_BODY {
        alignas(64) double vr[STRETCH + TABLE_ROW + 1];
        alignas(64) double vi[STRETCH + TABLE_ROW + 1];
        vr[0] = 1.0;
        vi[0] = 0.0;
        for (int k = 1; k <= TABLE_ROW; ++k) {
            vr[k] = vr[k - 1] * sRe - vi[k - 1] * sIm;
            vi[k] = vr[k - 1] * sIm + vi[k - 1] * sRe;
        }
        const double rowRe = vr[TABLE_ROW];
        const double rowIm = vi[TABLE_ROW];
        for (int k = TABLE_ROW + 1; k <= count; ++k) {
            vr[k] = vr[k - TABLE_ROW] * rowRe - vi[k - TABLE_ROW] * rowIm;
            vi[k] = vr[k - TABLE_ROW] * rowIm + vi[k - TABLE_ROW] * rowRe;
        }
        wRe = vr[count];
        wIm = vi[count];
        for (int k = 0; k < count; ++k) {
            const auto re = static_cast<float>(vr[k]);
            const auto im = static_cast<float>(vi[k]);
            t.a[2 * k] = re;
            t.a[2 * k + 1] = re;
            t.b[2 * k] = -im;
            t.b[2 * k + 1] = im;
        }
    });
}

// out[k] = in[k] * V_k * (rRe + j rIm) for k < count (count <= STRETCH); in may be out.
void RotateStretch(const Cplx32* in, Cplx32* out, int count, const StretchTable& __restrict t, float rRe,
                   float rIm) {
    Kernel::OnPath([&](auto) SIGCORE_BODY {
        const float* x = &in->re;
        float* y = &out->re;
        const float nrIm = -rIm;
        SIGCORE_VECTOR_LOOP
        for (int j = 0; j < 2 * count; j += 2) {
            const float xr = x[j];
            const float xi = x[j + 1];
            const float tr = xr * t.a[j] + xi * t.b[j];
            const float ti = xi * t.a[j + 1] + xr * t.b[j + 1];
            y[j] = tr * rRe + ti * nrIm;
            y[j + 1] = ti * rRe + tr * rIm;
        }
    });
}

// The fractional part of count * fn + cycles (in (-1, 1)), the product's
// rounding error kept: the same count recurs at every re-synchronisation, so
// a rounded product would drift the phase steadily.
double AdvanceCycles(double cycles, int count, double fn) {
    const double m = count;
    const double p = m * fn;
    const double e = std::fma(m, fn, -p);  // p + e = m * fn exactly
    return std::fmod((p - std::trunc(p)) + e + cycles, 1.0);
}

// in shifted into out (n samples; in may be out).
void ShiftSamples(const Cplx32* in, Cplx32* out, int n, double f, double* phase) {
    const double startPhase = phase != nullptr ? *phase : 0.0;
    if (f == 0.0) {
        // A constant rotation by the phase, in single precision.
        if (in != out) TargetLib::Copy_32fc(in, out, n);
        if (std::fabs(startPhase) > 0.0) {
            const auto p = static_cast<float>(startPhase);
            Cplx32 rotation{};
            TargetLib::Expj_32f(&p, &rotation, 1);
            TargetLib::MulC_32fc_I(rotation, out, n);
        }
        return;
    }
    const double fn = std::fmod(f, 1.0);
    const double phi0 = std::fmod(startPhase, TWO_PI);
    // Re-synchronisation interval: about 100 cycles, at least 100 samples,
    // the whole block when it is shorter.
    int interval = n;
    const double afn = std::fabs(fn);
    if (afn > 0.0 && n > 100.0 / afn) {
        interval = static_cast<int>(std::floor(100.0 / afn));
        if (interval < 100) interval = 100;
    }
    double cycles = phi0 / TWO_PI;  // phase of sample lastSync, in cycles
    int lastSync = 0;
    if (n > 0) {
        StretchTable table;
        double wRe = 1.0;
        double wIm = 0.0;
        BuildStretchTable(table, n < STRETCH ? n : STRETCH, std::cos(TWO_PI * fn), std::sin(TWO_PI * fn), wRe, wIm);
        double rRe = std::cos(phi0);
        double rIm = std::sin(phi0);
        for (int start = 0, count = 0; start < n; start += count) {
            if (start - lastSync >= interval) {
                // The exact phasor of the stretch's first sample.
                cycles = AdvanceCycles(cycles, start - lastSync, fn);
                lastSync = start;
                rRe = std::cos(TWO_PI * cycles);
                rIm = std::sin(TWO_PI * cycles);
            }
            count = n - start < STRETCH ? n - start : STRETCH;
            RotateStretch(in + start, out + start, count, table, static_cast<float>(rRe), static_cast<float>(rIm));
            const double nr = rRe * wRe - rIm * wIm;
            rIm = rRe * wIm + rIm * wRe;
            rRe = nr;
        }
    }
    if (phase != nullptr) {
        // The phase of the sample after the block, in (-pi, pi].
        double p = TWO_PI * AdvanceCycles(cycles, n - lastSync, fn);
        if (p > PI) {
            p -= TWO_PI;
        } else if (p <= -PI) {
            p += TWO_PI;
        }
        *phase = p;
    }
}

// ---- measures ----------------------------------------------------------------------------
// The squared norm of x by its norm primitive (0 for an empty vector).
template <typename R, typename V, typename T>
R SquaredNorm(const V& x, void (*norm)(const T*, int, R*)) {
    R r = 0;
    norm(x.GetPtr(0), x.GetSize(), &r);
    return r * r;
}

// ---- sequences ---------------------------------------------------------------------------
template <typename V>
void RunningSum(V& out, const V& in) {
    if (&out != &in) out = in;
    for (int i = 1; i < out.GetSize(); ++i) out[i] += out[i - 1];
}

// ---- correlation and convolution ---------------------------------------------------------
// A result length that must fit a vector.
int ResultLength(long long n) {
    if (n > INT_MAX) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    return static_cast<int>(n);
}

// The primitives write a destination distinct from their sources: when out
// is an operand the result is formed in a fresh vector and copied.
template <typename V, typename Fn>
void Unaliased(V& out, const V& a, const V& b, Fn&& fill) {
    if (&out == &a || &out == &b) {
        V result;
        fill(result);
        out = result;
    } else {
        fill(out);
    }
}

template <typename V, typename T>
void FullCorr(V& out, const V& a, const V& b, void (*corr)(const T*, int, const T*, int, T*, int, int),
              void (*reverse)(const T*, T*, int)) {
    const int la = a.GetSize();
    const int lb = b.GetSize();
    const int m = la > lb ? la : lb;
    Unaliased(out, a, b, [&](V& dst) {
        dst.Resize(m == 0 ? 0 : ResultLength(2LL * m - 1));
        if (la == 0 || lb == 0) {
            dst.SetZero();
        } else if (la >= lb) {
            corr(b.GetPtr(0), lb, a.GetPtr(0), la, dst.GetPtr(0), dst.GetSize(), 1 - la);
        } else {
            // b is the longer: correlate the other way round and reverse.
            V swapped(dst.GetSize());
            corr(a.GetPtr(0), la, b.GetPtr(0), lb, swapped.GetPtr(0), swapped.GetSize(), 1 - lb);
            reverse(swapped.GetPtr(0), dst.GetPtr(0), dst.GetSize());
        }
    });
}

template <typename V, typename T>
void LinearConv(V& out, const V& a, const V& b, void (*conv)(const T*, int, const T*, int, T*)) {
    const int la = a.GetSize();
    const int lb = b.GetSize();
    Unaliased(out, a, b, [&](V& dst) {
        if (la == 0 || lb == 0) {
            dst.Resize(0);
            return;
        }
        dst.Resize(ResultLength(static_cast<long long>(la) + lb - 1));
        conv(a.GetPtr(0), la, b.GetPtr(0), lb, dst.GetPtr(0));
    });
}

template <typename VC, typename VR>
void ComplexConv(VC& out, const VC& a, const VC& b) {
    VR ar, ai, br, bi, re, im, cross;
    a.GetReal(ar);
    a.GetImag(ai);
    b.GetReal(br);
    b.GetImag(bi);
    Detail::ConvolutionParts::Apply(re, im, ar, ai, br, bi, cross);
    out.Import(re, im);
}

// ---- filter taps -------------------------------------------------------------------------
// taps sized count (none for a negative count) and zeroed, then the design;
// a refused design leaves the zeros.
template <typename Design>
void DesignInto(VecReal64& taps, int count, Design&& design) {
    taps.Resize(count > 0 ? count : 0);
    taps.SetZero();
    design(taps.GetPtr(0), taps.GetSize());
}

template <typename Design>
void DesignInto(VecReal32& taps, int count, Design&& design) {
    VecReal64 wide;
    DesignInto(wide, count, design);
    taps.Import(wide);
}

// ---- smoothing and fractional indices ----------------------------------------------------
template <typename V>
void Smooth(V& out, const V& in, int width) {
    if (&out == &in) {
        const V copy(in);
        Smooth(out, copy, width);
        return;
    }
    out = in;
    if (width < 2) return;
    const int n = in.GetSize();
    const int first = width % 2 != 0 ? (width - 1) / 2 : width / 2;
    const int last = width % 2 != 0 ? n - first - 1 : n - width / 2;
    for (int i = first; i <= last; ++i) Detail::VecPrimitives<V>::Mean(in.GetPtr(i - first), width, out.GetPtr(i));
}

}  // namespace

// ---- FFT shift ------------------------------------------------------------------------
void DSPUtils::FFTShift(VecReal32& out, const VecReal32& in) { Shift(out, in); }
void DSPUtils::FFTShift(VecReal64& out, const VecReal64& in) { Shift(out, in); }
void DSPUtils::FFTShift(VecCplx32& out, const VecCplx32& in) { Shift(out, in); }
void DSPUtils::FFTShift(VecCplx64& out, const VecCplx64& in) { Shift(out, in); }
void DSPUtils::FFTShift(VecInt32& out, const VecInt32& in) { Shift(out, in); }
void DSPUtils::FFTShift(VecReal32& data) { Shift(data, data); }
void DSPUtils::FFTShift(VecReal64& data) { Shift(data, data); }
void DSPUtils::FFTShift(VecCplx32& data) { Shift(data, data); }
void DSPUtils::FFTShift(VecCplx64& data) { Shift(data, data); }

// ---- magnitudes -------------------------------------------------------------------------
void DSPUtils::Mag(VecReal32& out, const VecCplx32& in) { MathUtils::Abs(out, in); }
void DSPUtils::Mag(VecReal64& out, const VecCplx64& in) { MathUtils::Abs(out, in); }

void DSPUtils::Mag(VecReal32& out, const VecReal32& re, const VecReal32& im) {
    MapInto(out, re, im, &TargetLib::Mag_32f);
}
void DSPUtils::Mag(VecReal64& out, const VecReal64& re, const VecReal64& im) {
    MapInto(out, re, im, &TargetLib::Mag_64f);
}
void DSPUtils::MagSqr(VecReal32& out, const VecCplx32& in) { MapInto(out, in, &TargetLib::MagSqr_32fc); }
void DSPUtils::MagSqr(VecReal64& out, const VecCplx64& in) { MapInto(out, in, &TargetLib::MagSqr_64fc); }

void DSPUtils::MagdB(VecReal32& out, const VecCplx32& in) {
    MagSqr(out, in);
    UnitConversion::PowerRatio2dB(out, out);
}

void DSPUtils::MagdB(VecReal64& out, const VecCplx64& in) {
    MagSqr(out, in);
    UnitConversion::PowerRatio2dB(out, out);
}

// ---- phases ---------------------------------------------------------------------------------
void DSPUtils::Phase(VecReal32& out, const VecCplx32& in) { MapInto(out, in, &TargetLib::Phase_32fc); }
void DSPUtils::Phase(VecReal64& out, const VecCplx64& in) { MapInto(out, in, &TargetLib::Phase_64fc); }

void DSPUtils::CartToPolar(VecReal32& mag, VecReal32& phase, const VecCplx32& in) {
    mag.Resize(in.GetSize());
    phase.Resize(in.GetSize());
    TargetLib::CartToPolar_32fc(in.GetPtr(0), mag.GetPtr(0), phase.GetPtr(0), in.GetSize());
}

void DSPUtils::PolarToCart(VecCplx32& out, const VecReal32& mag, const VecReal32& phase) {
    out.Resize(mag.GetSize());
    TargetLib::PolarToCart_32fc(mag.GetPtr(0), phase.GetPtr(0), out.GetPtr(0), out.GetSize());
}

void DSPUtils::MapPhase(VecReal32& data) { MapAll(data); }
void DSPUtils::MapPhase(VecReal64& data) { MapAll(data); }

void DSPUtils::Unwrap(VecReal32& out, const VecReal32& in, float period) { UnwrapSequential(out, in, period); }
void DSPUtils::Unwrap(VecReal64& out, const VecReal64& in, double period) { UnwrapSequential(out, in, period); }

void DSPUtils::Unwrap(VecReal32& data, int index, float reference, float period) {
    UnwrapAnchored(data, index, reference, period);
}

void DSPUtils::Unwrap(VecReal64& data, int index, double reference, double period) {
    UnwrapAnchored(data, index, reference, period);
}

void DSPUtils::PhaseAndUnwrap(VecReal32& out, const VecCplx32& in) {
    Phase(out, in);
    Unwrap(out, out, TWO_PI_F);
}

void DSPUtils::PhaseAndUnwrap(VecReal64& out, const VecCplx64& in) {
    Phase(out, in);
    Unwrap(out, out, TWO_PI);
}

void DSPUtils::RotatePhase(VecCplx32& data, float angle) {
    const double a = angle;
    const Cplx32 rotation{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    TargetLib::MulC_32fc_I(rotation, data.GetPtr(0), data.GetSize());
}

void DSPUtils::RotatePhase(VecCplx64& data, double angle) {
    TargetLib::MulC_64fc_I(Cplx64{std::cos(angle), std::sin(angle)}, data.GetPtr(0), data.GetSize());
}

// ---- frequency shift ------------------------------------------------------------------------
void DSPUtils::FreqShift(VecCplx32& data, double f, double* phase) {
    ShiftSamples(data.DataPtr(), data.DataPtr(), data.GetSize(), f, phase);
}

void DSPUtils::FreqShift(VecCplx32& out, const VecCplx32& in, double f, double* phase) {
    if (&out == &in) {
        FreqShift(out, f, phase);
        return;
    }
    // out takes in's size; the shift reads in and writes out in one pass.
    const int n = in.GetSize();
    out.Resize(n);
    ShiftSamples(in.DataPtr(), out.DataPtr(), n, f, phase);
}

void DSPUtils::FreqShift(VecCplx32& out, const VecReal32& in, double f, double* phase) {
    out.Import(in);
    FreqShift(out, f, phase);
}

void DSPUtils::FreqShift(VecCplx32& data, double f, double phase) { FreqShift(data, f, &phase); }

void DSPUtils::FreqShift(VecCplx32& out, const VecCplx32& in, double f, double phase) {
    FreqShift(out, in, f, &phase);
}

void DSPUtils::FreqShift(VecCplx32& out, const VecReal32& in, double f, double phase) {
    FreqShift(out, in, f, &phase);
}


// ---- measures ---------------------------------------------------------------------------------
float DSPUtils::Norm(const VecReal32& x) { return std::sqrt(SquaredNorm(x, &TargetLib::Norm_L2_32f)); }
double DSPUtils::Norm(const VecReal64& x) { return std::sqrt(SquaredNorm(x, &TargetLib::Norm_L2_64f)); }
double DSPUtils::Norm(const VecCplx32& x) { return std::sqrt(SquaredNorm(x, &TargetLib::Norm_L2_32fc64f)); }
double DSPUtils::Norm(const VecCplx64& x) { return std::sqrt(SquaredNorm(x, &TargetLib::Norm_L2_64fc64f)); }

float DSPUtils::SumSqrMag(const VecReal32& x) { return SquaredNorm(x, &TargetLib::Norm_L2_32f); }
double DSPUtils::SumSqrMag(const VecCplx32& x) { return SquaredNorm(x, &TargetLib::Norm_L2_32fc64f); }
double DSPUtils::SumSqrMag(const VecCplx64& x) { return SquaredNorm(x, &TargetLib::Norm_L2_64fc64f); }

float DSPUtils::MeanSqrMag(const VecReal32& x) { return SumSqrMag(x) / static_cast<float>(x.GetSize()); }
double DSPUtils::MeanSqrMag(const VecCplx32& x) { return SumSqrMag(x) / x.GetSize(); }
double DSPUtils::MeanSqrMag(const VecCplx64& x) { return SumSqrMag(x) / x.GetSize(); }

float DSPUtils::RootMeanSqr(const VecReal32& x) {
    return static_cast<float>(std::sqrt(static_cast<double>(MeanSqrMag(x))));
}
double DSPUtils::RootMeanSqr(const VecReal64& x) { return Norm(x) / std::sqrt(static_cast<double>(x.GetSize())); }
double DSPUtils::RootMeanSqr(const VecCplx32& x) { return std::sqrt(MeanSqrMag(x)); }
double DSPUtils::RootMeanSqr(const VecCplx64& x) { return std::sqrt(MeanSqrMag(x)); }

float DSPUtils::PeakToAve(const VecReal32& x) {
    if (x.GetSize() == 0) return NAN;
    float peak = 0.0f;
    float mean = 0.0f;
    TargetLib::Max_32f(x.GetPtr(0), x.GetSize(), &peak);
    TargetLib::Mean_32f(x.GetPtr(0), x.GetSize(), &mean);
    return peak / mean;
}

// ---- sequences ----------------------------------------------------------------------------------
void DSPUtils::CumSum(VecReal32& out, const VecReal32& in) { RunningSum(out, in); }
void DSPUtils::CumSum(VecReal64& out, const VecReal64& in) { RunningSum(out, in); }

void DSPUtils::Ramp(VecReal32& out, int count, float offset, float slope) { out.Ramp(count, offset, slope); }
void DSPUtils::Ramp(VecReal64& out, int count, double offset, double slope) { out.Ramp(count, offset, slope); }
void DSPUtils::Ramp(VecInt32& out, int count, int offset, int slope) { out.Ramp(count, offset, slope); }

void DSPUtils::DotProd(float& r, const VecReal32& a, int ia, const VecReal32& b, int ib, int count) {
    r = 0.0f;
    TargetLib::DotProd_32f(a.GetPtr(ia), b.GetPtr(ib), count, &r);
}
void DSPUtils::DotProd(double& r, const VecReal64& a, int ia, const VecReal64& b, int ib, int count) {
    r = 0.0;
    TargetLib::DotProd_64f(a.GetPtr(ia), b.GetPtr(ib), count, &r);
}
void DSPUtils::DotProd(Cplx32& r, const VecCplx32& a, int ia, const VecCplx32& b, int ib, int count) {
    r = Cplx32{};
    TargetLib::DotProd_32fc(a.GetPtr(ia), b.GetPtr(ib), count, &r);
}
void DSPUtils::DotProd(Cplx64& r, const VecCplx64& a, int ia, const VecCplx64& b, int ib, int count) {
    r = Cplx64{};
    TargetLib::DotProd_64fc(a.GetPtr(ia), b.GetPtr(ib), count, &r);
}

// ---- correlation and convolution ------------------------------------------------------------
void DSPUtils::CrossCorr(VecReal32& out, const VecReal32& a, const VecReal32& b) {
    FullCorr(out, a, b, &TargetLib::CrossCorr_32f, &TargetLib::Flip_32f);
}

void DSPUtils::CrossCorr(VecCplx32& out, const VecCplx32& a, const VecCplx32& b) {
    FullCorr(out, a, b, &TargetLib::CrossCorr_32fc, &TargetLib::ConjFlip_32fc);
}

void DSPUtils::CrossCorr(VecReal32& out, int outLength, const VecReal32& a, int ia, const VecReal32& b, int ib,
                         int count) {
    out.Resize(outLength);
    TargetLib::CrossCorr_32f(a.GetPtr(ia), count, b.GetPtr(ib), b.GetSize() - ib, out.GetPtr(0), outLength, 0);
}

void DSPUtils::CrossCorr(VecCplx32& out, int outLength, const VecCplx32& a, int ia, const VecCplx32& b, int ib,
                         int count) {
    out.Resize(outLength);
    TargetLib::CrossCorr_32fc(a.GetPtr(ia), count, b.GetPtr(ib), b.GetSize() - ib, out.GetPtr(0), outLength, 0);
}

void DSPUtils::CrossCorr2(VecCplx32& out, const VecCplx32& a, const VecCplx32& b) {
    TargetLib::CrossCorr_32fc(b.GetPtr(0), b.GetSize(), a.GetPtr(0), a.GetSize(), out.GetPtr(0), out.GetSize(), 0);
}

void DSPUtils::Conv(VecReal32& out, const VecReal32& a, const VecReal32& b) { LinearConv(out, a, b, &TargetLib::Conv_32f); }
void DSPUtils::Conv(VecReal64& out, const VecReal64& a, const VecReal64& b) { LinearConv(out, a, b, &TargetLib::Conv_64f); }

void DSPUtils::Conv(VecCplx32& out, const VecCplx32& a, const VecCplx32& b) {
    ComplexConv<VecCplx32, VecReal32>(out, a, b);
}

void DSPUtils::Conv(VecCplx64& out, const VecCplx64& a, const VecCplx64& b) {
    ComplexConv<VecCplx64, VecReal64>(out, a, b);
}

// ---- filter taps ----------------------------------------------------------------------------------
void DSPUtils::LowPass(VecReal64& taps, double cutoff, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenLowpassWinHamming_64f(cutoff, t, n); });
}
void DSPUtils::HighPass(VecReal64& taps, double cutoff, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenHighpassWinHamming_64f(cutoff, t, n); });
}
void DSPUtils::BandPass(VecReal64& taps, double low, double high, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenBandpassWinHamming_64f(low, high, t, n); });
}
void DSPUtils::LowPass(VecReal32& taps, float cutoff, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenLowpassWinHamming_64f(cutoff, t, n); });
}
void DSPUtils::HighPass(VecReal32& taps, float cutoff, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenHighpassWinHamming_64f(cutoff, t, n); });
}
void DSPUtils::BandPass(VecReal32& taps, float low, float high, int count) {
    DesignInto(taps, count, [=](double* t, int n) { TargetLib::FIRGenBandpassWinHamming_64f(low, high, t, n); });
}

// ---- smoothing and fractional indices -------------------------------------------------------
void DSPUtils::MovingAverage(VecReal32& out, const VecReal32& in, int width) { Smooth(out, in, width); }
void DSPUtils::MovingAverage(VecReal64& out, const VecReal64& in, int width) { Smooth(out, in, width); }

float DSPUtils::GetArbPointValue(const VecReal32& v, double x) {
    const int n = v.GetSize();
    if (n == 0) return 0.0f;
    if (n == 1) return v[0];
    // The segment [i, i + 1] that holds x, the first or last one beyond the data.
    const double fl = std::floor(x);
    const int i = !(fl >= 0.0) ? 0 : (fl > n - 2 ? n - 2 : static_cast<int>(fl));  // NaN: segment 0
    const auto fraction = static_cast<float>(x - i);
    return v[i] + fraction * (v[i + 1] - v[i]);
}

double DSPUtils::Integrate(const VecReal32& v, double a, double b) {
    const int n = v.GetSize();
    if (std::isnan(a) || std::isnan(b)) return NAN;
    if (n < 2) return 0.0;
    if (b < a) return -Integrate(v, b, a);
    const double top = n - 1;
    a = a < 0.0 ? 0.0 : (a > top ? top : a);
    b = b < 0.0 ? 0.0 : (b > top ? top : b);
    const int ia = static_cast<int>(a);
    const int ib = static_cast<int>(b);
    const double va = GetArbPointValue(v, a);
    const double vb = GetArbPointValue(v, b);
    if (ia == ib) return (va + vb) * (b - a) * 0.5;
    // a .. ia + 1, the whole segments ia + 1 .. ib, then ib .. b.
    double sum = (va + v[ia + 1]) * (ia + 1 - a) * 0.5;
    if (ib > ia + 1) {
        float inner = 0.0f;
        TargetLib::Sum_32f(v.GetPtr(ia + 2), ib - ia - 2, &inner);
        sum += 0.5 * v[ia + 1] + inner + 0.5 * v[ib];
    }
    if (b > ib) sum += (v[ib] + vb) * (b - ib) * 0.5;
    return sum;
}

}  // namespace DSPL
