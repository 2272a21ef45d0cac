// ArbRateResampler (complex block form, polyphase engine) against
// liquid-dsp's resamp_crcf on the same complex data and ratio, with a filter
// of the same length and stop band: semi-length = half the taps of one of
// our phases (window / (2 min(ratio, 1)) input samples), cut-off at 0.9
// times the lower Nyquist frequency, 64 dB stop band (our Kaiser parameter
// 6.1422), as many filters in liquid's bank as we keep phases.
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/infra/TargetLib.h"

using namespace DSPL;

namespace {

constexpr int BLOCK = 32768;
constexpr float WINDOW = 90.0f;
constexpr float STOP_BAND_DB = 64.0f;

// Uniform noise in [-1, 1) on both parts.
VecCplx32 Noise(int n, unsigned seed) {
    VecCplx32 v(n);
    TargetLib::RandUniform_Direct_32f(reinterpret_cast<float*>(v.DataPtr()), 2 * n, -1.0f, 1.0f, &seed);
    return v;
}

double RatioOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 10.0; }

void Ours(benchmark::State& state) {
    const double ratio = RatioOf(state);
    ArbRateResampler r(ratio);
    const VecCplx32 in = Noise(BLOCK, 1);
    VecCplx32 out;
    for (auto _ : state) {
        r.Apply(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
}

void RefLiquid(benchmark::State& state) {
    const double ratio = RatioOf(state);
    const double scale = std::min(ratio, 1.0);
    const unsigned m = static_cast<unsigned>(std::ceil(WINDOW / (2.0 * scale)));
    const unsigned npfb = static_cast<unsigned>(std::max(16.0, std::ceil(64.0 * scale)));
    resamp_crcf q = resamp_crcf_create(static_cast<float>(ratio), m, static_cast<float>(0.45 * scale), STOP_BAND_DB, npfb);
    const VecCplx32 in = Noise(BLOCK, 1);
    std::vector<std::complex<float>> x(BLOCK), y(static_cast<std::size_t>(BLOCK * ratio + 16));
    for (int i = 0; i < BLOCK; ++i) x[static_cast<std::size_t>(i)] = {in[i].re, in[i].im};
    for (auto _ : state) {
        unsigned produced = 0;
        resamp_crcf_execute_block(q, reinterpret_cast<liquid_float_complex*>(x.data()), BLOCK,
                                  reinterpret_cast<liquid_float_complex*>(y.data()), &produced);
        benchmark::DoNotOptimize(y.data());
    }
    resamp_crcf_destroy(q);
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
}

}  // namespace

// The argument is ten times the ratio.
BENCHMARK(Ours)->Name("ours:ArbRateResampler_cplx/ratio_x10")->Arg(5)->Arg(1)->Arg(20);
BENCHMARK(RefLiquid)->Name("ref_liquid:ArbRateResampler_cplx/ratio_x10")->Arg(5)->Arg(1)->Arg(20);
