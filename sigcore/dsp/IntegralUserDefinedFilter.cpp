#include "sigcore/dsp/IntegralUserDefinedFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"

namespace DSPL {

namespace {

// The fine grid of the design holds at least this many samples per symbol.
constexpr double FINE_SAMPLES_PER_SYMBOL = 32.0;
// Refinement stops here for rates of (nearly) zero.
constexpr int MAX_REFINEMENT = 1 << 20;
constexpr double MAX_FINE_SAMPLES = 1e9;

// Element access shared by the real and complex forms of the superposition.
inline bool IsZero(float x) { return x == 0.0f; }
inline bool IsZero(Cplx32 x) { return x.re == 0.0f && x.im == 0.0f; }
inline float Tap(float, Cplx32 s) { return s.re; }
inline Cplx32 Tap(Cplx32, Cplx32 s) { return s; }
inline void AddProduct(float& acc, float x, float s) { acc += x * s; }
inline void AddProduct(Cplx32& acc, Cplx32 x, Cplx32 s) {
    acc.re += x.re * s.re - x.im * s.im;
    acc.im += x.re * s.im + x.im * s.re;
}
inline std::complex<double> Widen(float x) { return {x, 0.0}; }
inline std::complex<double> Widen(Cplx32 x) { return {x.re, x.im}; }
inline void AddHeld(float& acc, std::complex<double> sum, float s) { acc += static_cast<float>(sum.real() * s); }
inline void AddHeld(Cplx32& acc, std::complex<double> sum, Cplx32 s) {
    const std::complex<double> v = sum * std::complex<double>(s.re, s.im);
    acc.re += static_cast<float>(v.real());
    acc.im += static_cast<float>(v.imag());
}

}  // namespace

IntegralUserDefinedFilter::IntegralUserDefinedFilter() : UserDefinedFilter(FirIntegralUserDefined) {}

IntegralUserDefinedFilter::~IntegralUserDefinedFilter() = default;

void IntegralUserDefinedFilter::Resample(VecCplx32& out, float ro) const {
    const int len = prototype.GetSize();
    const float rp = tapRate;
    // g prototype taps per fine sample, c fine samples per output sample.
    double g = static_cast<float>(rp / ro);
    int c = 1;
    while (rp / g < FINE_SAMPLES_PER_SYMBOL && c < MAX_REFINEMENT) {
        g *= 0.5;
        c *= 2;
    }
    const double d = Centroid();
    const float halfSymbol = static_cast<float>(c) * ro * 0.5f;
    const double reach = std::trunc(std::max(d, len - 1 - d) / g);
    if (!(std::fabs(reach) < MAX_FINE_SAMPLES && std::fabs(halfSymbol) < MAX_FINE_SAMPLES))
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    const int h = static_cast<int>(halfSymbol);
    int n = 2 * (static_cast<int>(reach) + h) + 1;
    int m = n / c;
    if (m % 2 == 0) {
        m += 1;
        n = m * c + 1;
    }

    // W: the prototype resampled on the fine grid, convolved with a box one
    // symbol (2h + 1 fine samples) wide.  A position that falls on a
    // prototype tap takes that tap and is spread like every other.
    VecCplx32 fine(n);
    const int t0 = (m / 2 + 1) * c - 1;
    for (int i = 0; i < n; ++i) {
        const double u = (i - 0.5 - t0) * g + d;
        const long long i0 = NearestIndex(u);
        if (i0 < 0 || i0 >= len) continue;
        const Cplx32 v = std::fabs(u - static_cast<double>(i0)) < 0.001 ? prototype[static_cast<int>(i0)]
                                                                         : Interpolate(u, i0, PI);
        const int first = std::max(0, i - h);
        const int last = std::min(i + h, n - 1);
        TargetLib::AddC_32fc_I(v, fine.DataPtr(first), last - first + 1);
    }

    // The running integral at every c-th fine sample, scaled to end at 1.
    out.Resize(m);
    std::complex<double> sum = 0.0;
    for (int q = 0; q < m; ++q) {
        for (int r = 0; r < c; ++r) sum += std::complex<double>(fine[q * c + r].re, fine[q * c + r].im);
        out[q] = {static_cast<float>(sum.real()), static_cast<float>(sum.imag())};
    }
    const double magnitude = std::abs(sum);
    if (magnitude > 0.0) {
        const float scale = static_cast<float>(1.0 / magnitude);
        TargetLib::MulC_32f_I(scale, reinterpret_cast<float*>(out.DataPtr()), 2 * m);
    }
}

void IntegralUserDefinedFilter::ResizeTaps(int n) {
    const int nOld = complexTaps.GetSize();
    ResizeCentred(n, nOld > 0 ? complexTaps[nOld - 1] : Cplx32{0.0f, 0.0f});
}

long long IntegralUserDefinedFilter::StepOffset() const {
    const float shift = samplingRate * timeShift + delay;
    const double d = std::floor(static_cast<double>(shift) + 0.5);
    // Offsets beyond any block length act alike; keep them in range.
    constexpr double LIMIT = 4.0e18;
    return static_cast<long long>(std::clamp(std::isnan(d) ? 0.0 : d, -LIMIT, LIMIT));
}

template <typename Vec>
void IntegralUserDefinedFilter::HeldStepResponse(Vec& out, const Vec& in, Vec& work) {
    // The input is read while the output is written: in place, use work.
    if (&out == &in) {
        HeldStepResponse(work, in, work);
        out = work;
        return;
    }
    const long long n = in.GetSize();
    const long long m = complexTaps.GetSize();
    out.Resize(static_cast<int>(n));
    out.SetZero();
    if (n == 0 || m == 0) return;
    const long long offset = StepOffset();
    const auto s = [&](long long i) { return Tap(in[0], complexTaps[static_cast<int>(i)]); };

    // The rising part: sample k reaches outputs k - D .. k - D + M - 1.
    for (long long k = 0; k < n; ++k) {
        const auto x = in[static_cast<int>(k)];
        if (IsZero(x)) continue;
        const long long first = std::max(0LL, k - offset);
        const long long last = std::min(n - 1, k - offset + m - 1);
        for (long long j = first; j <= last; ++j) AddProduct(out[static_cast<int>(j)], x, s(j - k + offset));
    }
    // The held part: from output k - D + M on, sample k contributes its
    // final value, a running sum of the inputs times the last tap.
    const auto settled = s(m - 1);
    std::complex<double> sum = 0.0;
    long long next = 0;
    for (long long j = 0; j < n; ++j) {
        const long long lastInput = j + offset - m;
        for (; next < n && next <= lastInput; ++next) sum += Widen(in[static_cast<int>(next)]);
        if (next > 0) AddHeld(out[static_cast<int>(j)], sum, settled);
    }
}

void IntegralUserDefinedFilter::Apply(VecCplx32& out, const VecCplx32& in, bool) { HeldStepResponse(out, in, heldCplx); }

void IntegralUserDefinedFilter::Apply(VecReal32& out, const VecReal32& in, bool) { HeldStepResponse(out, in, heldReal); }

}  // namespace DSPL
