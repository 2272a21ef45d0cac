// ChirpZ against a Bluestein chirp-z transform written here on bare FFTW.
//
// Both evaluate the same zoom spectrum (N = M = 4,096 samples and bins, a
// convolution of L = 8,192) from the same data: chirp product, forward FFT,
// product with the filter spectrum, inverse FFT, chirp product.  The
// reference keeps its chirps and filter spectrum (with the 1/L folded in) in
// FFTW memory and runs its plans, made with FFTW_MEASURE as ours are, out
// of place; its products are VOLK's in single precision and, in double,
// plain loops with the same optimisation and runtime dispatch as our kernels.  The
// ratio is the cost of our layer: vector windows, the set-up lookup of the
// FFT kernels and the primitives.
//
// The grid interpolation kernel (TargetLibFFT::InterpolateBins_32fc, the last
// pass of InterpolatedGridDFT, the other zoom transform) on the grid of
// Lumo's narrowest RBW: 90,513 points 1.0343 bins apart in a spectrum of
// 262,144 bins, in calls of 1,024 points as InterpolatedGridDFT makes them,
// 8 and 16 taps, a random table of 2,048 rows; against the same sums written
// as a plain loop (positions, weights and sums per point, with the same
// optimisation and runtime dispatch) on a copy of the table with the taps in
// order.  A counter gives the time per point.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <volk/volk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/infra/TargetLibFFT.h"
#include "sigcore/infra/VecReal32.h"

using namespace DSPL;

namespace {

constexpr double FS = 112e6;
constexpr double F0 = -5e6;
constexpr double DF = 2.5e3;

template <typename VecC>
VecC RandomBlock(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    VecC v(n);
    for (int i = 0; i < n; ++i) {
        v[i].re = static_cast<decltype(v[i].re)>(u(gen));
        v[i].im = static_cast<decltype(v[i].im)>(u(gen));
    }
    return v;
}

template <typename VecC>
void OursChirpZ(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool is64 = std::is_same_v<VecC, VecCplx64>;
    ChirpZ czt(n, FS, n, F0, DF, is64);
    const VecC in = RandomBlock<VecC>(n, 1);
    VecC out;
    czt.Apply(out, in);
    for (auto _ : state) {
        czt.SetParameters(n, FS, n, F0, DF, is64);  // as callers do before every block
        czt.Apply(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * n);
}

// The two precisions of FFTW behind one interface.
template <typename R>
struct Fftw;

template <>
struct Fftw<float> {
    using C = fftwf_complex;
    using Plan = fftwf_plan;
    static C* Alloc(int n) { return fftwf_alloc_complex(static_cast<std::size_t>(n)); }
    static void Free(C* p) { fftwf_free(p); }
    static Plan PlanC2C(int n, C* a, C* b, int sign) { return fftwf_plan_dft_1d(n, a, b, sign, FFTW_MEASURE); }
    static void Exec(Plan p, C* a, C* b) { fftwf_execute_dft(p, a, b); }
    static void Destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct Fftw<double> {
    using C = fftw_complex;
    using Plan = fftw_plan;
    static C* Alloc(int n) { return fftw_alloc_complex(static_cast<std::size_t>(n)); }
    static void Free(C* p) { fftw_free(p); }
    static Plan PlanC2C(int n, C* a, C* b, int sign) { return fftw_plan_dft_1d(n, a, b, sign, FFTW_MEASURE); }
    static void Exec(Plan p, C* a, C* b) { fftw_execute_dft(p, a, b); }
    static void Destroy(Plan p) { fftw_destroy_plan(p); }
};

// The double products: -O3 and the runtime dispatch that our kernels have,
// so that both sides run their loops on the same vector units.
#define REF_KERNEL __attribute__((optimize("O3"), target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))

// d[i] = a[i] * b[i] on interleaved complex values.
template <typename R>
REF_KERNEL void MulTo(const R* __restrict a, const R* __restrict b, R* __restrict d, int n) {
    for (int i = 0; i < n; ++i) {
        const R ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        d[2 * i] = ar * br - ai * bi;
        d[2 * i + 1] = ar * bi + ai * br;
    }
}

// d[i] *= b[i] on interleaved complex values.
template <typename R>
REF_KERNEL void MulInPlace(const R* __restrict b, R* __restrict d, int n) {
    for (int i = 0; i < n; ++i) {
        const R dr = d[2 * i], di = d[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        d[2 * i] = dr * br - di * bi;
        d[2 * i + 1] = dr * bi + di * br;
    }
}

// The single products: VOLK's complex multiply.
void MulTo(const float* a, const float* b, float* d, int n) {
    volk_32fc_x2_multiply_32fc(reinterpret_cast<lv_32fc_t*>(d), reinterpret_cast<const lv_32fc_t*>(a),
                               reinterpret_cast<const lv_32fc_t*>(b), static_cast<unsigned>(n));
}
void MulInPlace(const float* b, float* d, int n) {
    MulTo(d, b, d, n);
}

// The textbook Bluestein transform on FFTW.
template <typename R>
class RefBluestein {
public:
    using F = Fftw<R>;
    RefBluestein(int n, int m, double fs, double f0, double df) : m_n(n), m_m(m) {
        m_l = 1;
        while (m_l < n + m - 1) m_l *= 2;
        m_pre = F::Alloc(n);
        m_post = F::Alloc(m);
        m_filter = F::Alloc(m_l);
        m_work = F::Alloc(m_l);
        m_spec = F::Alloc(m_l);
        m_fwd = F::PlanC2C(m_l, m_work, m_spec, FFTW_FORWARD);
        m_inv = F::PlanC2C(m_l, m_spec, m_work, FFTW_BACKWARD);
        const long double a = static_cast<long double>(df) / fs, b = static_cast<long double>(f0) / fs;
        auto phasor = [](long double turns, R* z) {
            const double angle = static_cast<double>(-6.283185307179586476925286766559L * (turns - std::rint(turns)));
            z[0] = static_cast<R>(std::cos(angle));
            z[1] = static_cast<R>(std::sin(angle));
        };
        for (int i = 0; i < n; ++i) phasor(b * i + a * (static_cast<long double>(i) * i) * 0.5L, m_pre[i]);
        for (int k = 0; k < m; ++k) phasor(a * (static_cast<long double>(k) * k) * 0.5L, m_post[k]);
        // The filter in double, then its spectrum scaled by 1/L.
        std::vector<fftw_complex> h(static_cast<std::size_t>(m_l)), hs(static_cast<std::size_t>(m_l));
        for (auto& v : h) v[0] = v[1] = 0;
        auto conjChirp = [a](int k, fftw_complex& z) {
            const long double turns = a * (static_cast<long double>(k) * k) * 0.5L;
            const double angle = static_cast<double>(6.283185307179586476925286766559L * (turns - std::rint(turns)));
            z[0] = std::cos(angle);
            z[1] = std::sin(angle);
        };
        for (int k = 0; k < m; ++k) conjChirp(k, h[static_cast<std::size_t>(k)]);
        for (int i = 1; i < n; ++i) conjChirp(i, h[static_cast<std::size_t>(m_l - i)]);
        fftw_plan p = fftw_plan_dft_1d(m_l, h.data(), hs.data(), FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(p);
        fftw_destroy_plan(p);
        for (int k = 0; k < m_l; ++k) {
            m_filter[k][0] = static_cast<R>(hs[static_cast<std::size_t>(k)][0] / m_l);
            m_filter[k][1] = static_cast<R>(hs[static_cast<std::size_t>(k)][1] / m_l);
        }
    }
    ~RefBluestein() {
        F::Destroy(m_fwd);
        F::Destroy(m_inv);
        for (auto* p : {m_pre, m_post, m_filter, m_work, m_spec}) F::Free(p);
    }
    RefBluestein(const RefBluestein&) = delete;
    RefBluestein& operator=(const RefBluestein&) = delete;

    // in: N interleaved complex values; out: M.
    void Run(const R* in, R* out) {
        R* work = &m_work[0][0];
        R* spec = &m_spec[0][0];
        MulTo(in, &m_pre[0][0], work, m_n);
        for (int i = 2 * m_n; i < 2 * m_l; ++i) work[i] = 0;
        F::Exec(m_fwd, m_work, m_spec);
        MulInPlace(&m_filter[0][0], spec, m_l);
        F::Exec(m_inv, m_spec, m_work);
        MulTo(work, &m_post[0][0], out, m_m);
    }

private:
    int m_n, m_m, m_l;
    typename F::C *m_pre, *m_post, *m_filter, *m_work, *m_spec;
    typename F::Plan m_fwd, m_inv;
};

template <typename VecC, typename R>
void RefChirpZ(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RefBluestein<R> ref(n, n, FS, F0, DF);
    const VecC in = RandomBlock<VecC>(n, 1);
    VecC out(n);
    const R* src = reinterpret_cast<const R*>(in.DataPtr());
    R* dst = reinterpret_cast<R*>(out.DataPtr());
    // Both sides compute the same bins.
    ref.Run(src, dst);
    VecC ours;
    ChirpZ(n, FS, n, F0, DF, std::is_same_v<VecC, VecCplx64>).Apply(ours, in);
    double worst = 0;
    for (int k = 0; k < n; ++k)
        worst = std::max(worst, std::hypot(static_cast<double>(ours[k].re - out[k].re),
                                           static_cast<double>(ours[k].im - out[k].im)));
    if (worst > 1e-3) state.SkipWithError("the reference disagrees with ChirpZ");
    for (auto _ : state) {
        ref.Run(src, dst);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * n);
}

// ---- the grid interpolation kernel -------------------------------------------------------
constexpr int GRID_BINS = 262144;
constexpr int GRID_POINTS = 90513;
constexpr double GRID_STEP = 1.0343;
constexpr int GRID_CALL = 1024;
constexpr int PHASES = 1 << TargetLibFFT::INTERP_PHASE_BITS;
constexpr double POSITION_SCALE = static_cast<double>(std::int64_t{1} << TargetLibFFT::INTERP_POSITION_BITS);

struct Grid {
    VecCplx32 bins;
    VecReal32 table;           // on a 64-byte boundary, as InterpolatedGridDFT keeps it
    std::vector<float> plain;  // the same rows with the taps in order, for the plain loop
    double nu0;
    VecCplx32 out;
};

Grid MakeGrid(int taps) {
    Grid g{RandomBlock<VecCplx32>(GRID_BINS, 3), VecReal32(PHASES * 2 * taps),
           std::vector<float>(static_cast<std::size_t>(PHASES) * 2 * taps), taps + 0.3, VecCplx32(GRID_POINTS)};
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < g.table.GetSize(); ++i) g.table[i] = u(gen);
    for (int i = 0; i < g.table.GetSize(); ++i) {
        const int t = i % taps, rowHalf = i - t;
        g.plain[static_cast<std::size_t>(i)] = g.table[rowHalf + TargetLibFFT::InterpColumn(taps, t)];
    }
    return g;
}

// The grid in calls as InterpolatedGridDFT makes them (positions restarted
// from double precision in every call).
template <typename Kernel>
void RunGrid(const Grid& g, const float* table, int taps, Cplx32* out, Kernel kernel) {
    const std::int64_t step = std::llround(GRID_STEP * POSITION_SCALE);
    for (int k0 = 0; k0 < GRID_POINTS; k0 += GRID_CALL)
        kernel(g.bins.GetPtr(0), std::llround((g.nu0 + k0 * GRID_STEP) * POSITION_SCALE), step,
               std::min(GRID_CALL, GRID_POINTS - k0), table, taps, out + k0);
}

// The same sums as a plain loop: per point its first bin, row and fraction,
// the weights from the row and its steps, the products summed in order.
REF_KERNEL void RefInterpolate(const Cplx32* __restrict src, std::int64_t pos, std::int64_t step, int n,
                               const float* __restrict table, int taps, Cplx32* __restrict dst) {
    constexpr int shift = TargetLibFFT::INTERP_POSITION_BITS - TargetLibFFT::INTERP_PHASE_BITS;
    constexpr float fracScale = 1.0f / static_cast<float>(std::int64_t{1} << shift);
    for (int k = 0; k < n; ++k, pos += step) {
        const int first = static_cast<int>(pos >> TargetLibFFT::INTERP_POSITION_BITS) - (taps / 2 - 1);
        const int row = static_cast<int>((pos >> shift) & (PHASES - 1));
        const float frac = static_cast<float>(pos & ((std::int64_t{1} << shift) - 1)) * fracScale;
        const float* r = table + static_cast<std::ptrdiff_t>(row) * 2 * taps;
        const Cplx32* x = src + first;
        float re = 0.0f, im = 0.0f;
        for (int t = 0; t < taps; ++t) {
            const float w = r[t] + frac * r[taps + t];
            re += w * x[t].re;
            im += w * x[t].im;
        }
        dst[k] = {re, im};
    }
}

void PerPoint(benchmark::State& state) {
    state.counters["time/point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * GRID_POINTS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursInterpolateBins(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    Grid g = MakeGrid(taps);
    for (auto _ : state) {
        RunGrid(g, g.table.GetPtr(0), taps, g.out.GetPtr(0), TargetLibFFT::InterpolateBins_32fc);
        benchmark::DoNotOptimize(g.out.DataPtr());
    }
    PerPoint(state);
}

void RefInterpolateBins(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    Grid g = MakeGrid(taps);
    // Both sides compute the same sums.
    VecCplx32 ours(GRID_POINTS);
    RunGrid(g, g.table.GetPtr(0), taps, ours.GetPtr(0), TargetLibFFT::InterpolateBins_32fc);
    RunGrid(g, g.plain.data(), taps, g.out.GetPtr(0), RefInterpolate);
    double worst = 0;
    for (int k = 0; k < GRID_POINTS; ++k)
        worst = std::max(worst, std::hypot(static_cast<double>(ours[k].re - g.out[k].re),
                                           static_cast<double>(ours[k].im - g.out[k].im)));
    if (worst > 1e-5 * taps) state.SkipWithError("the plain loop disagrees with InterpolateBins_32fc");
    for (auto _ : state) {
        RunGrid(g, g.plain.data(), taps, g.out.GetPtr(0), RefInterpolate);
        benchmark::DoNotOptimize(g.out.DataPtr());
    }
    PerPoint(state);
}

BENCHMARK(OursChirpZ<VecCplx32>)->Name("ours:ChirpZ_32fc")->Arg(4096);
BENCHMARK(RefChirpZ<VecCplx32, float>)->Name("ref_fftw_bluestein:ChirpZ_32fc")->Arg(4096);
BENCHMARK(OursChirpZ<VecCplx64>)->Name("ours:ChirpZ_64fc")->Arg(4096);
BENCHMARK(RefChirpZ<VecCplx64, double>)->Name("ref_fftw_bluestein:ChirpZ_64fc")->Arg(4096);
BENCHMARK(OursInterpolateBins)->Name("ours:InterpolateBins_32fc")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefInterpolateBins)->Name("ref_plain:InterpolateBins_32fc")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
