#include "sigcore/dsp/DSPUtils.h"

#include <cmath>

#include "sigcore/infra/KernelSupport.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecPrimitives.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;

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
// The oscillator runs LANES phasors side by side, lane l on the samples
// l, l + LANES, l + 2 LANES, ... of a segment, each stepped by S^LANES; the
// lanes are independent, so the stepping vectorises and its latency hides
// behind the other lanes.
constexpr int LANES = 32;

struct alignas(64) Phasors {
    double re[LANES];
    double im[LANES];
};

// Multiplies count samples of x by the phasors start * offsets[k % LANES],
// stepping them by step after every full group of LANES samples, all in
// double precision.  On return lanes holds the phasors of the samples
// count .. count + LANES - 1 - (count % LANES), so lane count % LANES is the
// phasor of the sample after the segment.
SIGCORE_HOT_KERNEL void RotateSegment(Cplx32* __restrict x, int count, double startRe, double startIm,
                                      const Phasors& __restrict offsets, double stepRe, double stepIm,
                                      Phasors& __restrict lanes) {
    double* __restrict qr = lanes.re;
    double* __restrict qi = lanes.im;
    for (int l = 0; l < LANES; ++l) {
        qr[l] = startRe * offsets.re[l] - startIm * offsets.im[l];
        qi[l] = startRe * offsets.im[l] + startIm * offsets.re[l];
    }
    int i = 0;
    for (; i + LANES <= count; i += LANES) {
        Cplx32* __restrict b = x + i;
        for (int l = 0; l < LANES; ++l) {
            const double xr = b[l].re;
            const double xi = b[l].im;
            b[l].re = static_cast<float>(xr * qr[l] - xi * qi[l]);
            b[l].im = static_cast<float>(xr * qi[l] + xi * qr[l]);
            const double nr = qr[l] * stepRe - qi[l] * stepIm;
            qi[l] = qr[l] * stepIm + qi[l] * stepRe;
            qr[l] = nr;
        }
    }
    Cplx32* __restrict b = x + i;
    for (int l = 0; l < count - i; ++l) {
        const double xr = b[l].re;
        const double xi = b[l].im;
        b[l].re = static_cast<float>(xr * qr[l] - xi * qi[l]);
        b[l].im = static_cast<float>(xr * qi[l] + xi * qr[l]);
    }
}

void ShiftInPlace(VecCplx32& data, double f, double* phase) {
    Cplx32* x = data.DataPtr();
    const int n = data.GetSize();
    const double startPhase = phase != nullptr ? *phase : 0.0;
    if (f == 0.0) {
        // A constant rotation by the phase, in single precision.
        if (std::fabs(startPhase) > 0.0) {
            const auto p = static_cast<float>(startPhase);
            Cplx32 rotation{};
            TargetLib::Expj_32f(&p, &rotation, 1);
            TargetLib::MulC_32fc_I(rotation, x, n);
        }
        return;
    }
    const double fn = std::fmod(f, 1.0);
    const double phi0 = std::fmod(startPhase, TWO_PI);
    double pr = std::cos(phi0);
    double pi = std::sin(phi0);
    const double sr = std::cos(TWO_PI * fn);
    const double si = std::sin(TWO_PI * fn);
    // Re-synchronisation interval: about 100 cycles, at least 100 samples,
    // the whole block when it is shorter.
    int interval = n;
    const double afn = std::fabs(fn);
    if (afn > 0.0 && n > 100.0 / afn) {
        interval = static_cast<int>(std::floor(100.0 / afn));
        if (interval < 100) interval = 100;
    }
    // Lane offsets S^l and the group step S^LANES.
    Phasors offsets;
    offsets.re[0] = 1.0;
    offsets.im[0] = 0.0;
    for (int l = 1; l < LANES; ++l) {
        offsets.re[l] = offsets.re[l - 1] * sr - offsets.im[l - 1] * si;
        offsets.im[l] = offsets.re[l - 1] * si + offsets.im[l - 1] * sr;
    }
    const double gr = offsets.re[LANES - 1] * sr - offsets.im[LANES - 1] * si;
    const double gi = offsets.re[LANES - 1] * si + offsets.im[LANES - 1] * sr;

    double cycles = phi0 / TWO_PI;  // phase of the last re-synchronised sample
    int lastSync = 0;
    Phasors lanes;
    for (int start = 0; start < n;) {
        const int count = n - start < interval ? n - start : interval;
        RotateSegment(x + start, count, pr, pi, offsets, gr, gi, lanes);
        const int last = start + count - 1;
        if (count == interval) {
            // The exact phasor of the segment's last sample, then one step.
            cycles = std::fmod((last - lastSync) * fn + cycles, 1.0);
            lastSync = last;
            const double er = std::cos(TWO_PI * cycles);
            const double ei = std::sin(TWO_PI * cycles);
            pr = er * sr - ei * si;
            pi = er * si + ei * sr;
        } else {
            pr = lanes.re[count % LANES];
            pi = lanes.im[count % LANES];
        }
        start += count;
    }
    if (phase != nullptr) *phase = std::atan2(pi, pr);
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
void DSPUtils::FreqShift(VecCplx32& data, double f, double* phase) { ShiftInPlace(data, f, phase); }

void DSPUtils::FreqShift(VecCplx32& out, const VecCplx32& in, double f, double* phase) {
    if (&out != &in) out = in;
    ShiftInPlace(out, f, phase);
}

void DSPUtils::FreqShift(VecCplx32& out, const VecReal32& in, double f, double* phase) {
    out.Import(in);
    ShiftInPlace(out, f, phase);
}

void DSPUtils::FreqShift(VecCplx32& data, double f, double phase) { ShiftInPlace(data, f, &phase); }

void DSPUtils::FreqShift(VecCplx32& out, const VecCplx32& in, double f, double phase) {
    FreqShift(out, in, f, &phase);
}

void DSPUtils::FreqShift(VecCplx32& out, const VecReal32& in, double f, double phase) {
    FreqShift(out, in, f, &phase);
}

}  // namespace DSPL
