// The half-band decimation cascade on complex samples against liquid-dsp:
// DecimationFilter decimating by 2, 4 and 8 (one, two and three stages of
// one half-band low-pass) against a cascade of liquid-dsp's firdecim_crcf
// objects with the same taps, each keeping every second sample.  Items are
// input samples; both sides take the same block of input per call.  Our side
// also shows x56MSps, its input rate as a multiple of the instrument's
// 56 MS/s complex rate on this one core.
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>

#include <vector>

#include "bench/BenchSupport.h"
#include "sigcore/dsp/DecimationFilter.h"
#include "sigcore/infra/TargetLib.h"

using namespace DSPL;
using BenchSupport::RandomCplx;

namespace {

constexpr int BLOCK = 16384;  // input samples per call
constexpr double INSTRUMENT_RATE = 56e6;  // complex samples per second

VecReal32 HalfBand(int taps) {
    std::vector<double> h(static_cast<std::size_t>(taps));
    TargetLib::FIRGenLowpassWinHamming_64f(0.25, h.data(), taps);
    VecReal32 v(taps);
    for (int i = 0; i < taps; ++i) v[i] = static_cast<float>(h[static_cast<std::size_t>(i)]);
    return v;
}

// Args: stage count, taps.
void OursDecimation(benchmark::State& state) {
    const int stages = static_cast<int>(state.range(0));
    const int taps = static_cast<int>(state.range(1));
    DecimationFilter f(stages, HalfBand(taps));
    const VecCplx32 in = RandomCplx(BLOCK, 1);
    VecCplx32 out;
    f.Apply(out, in);
    for (auto _ : state) {
        f.Apply(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
    state.counters["x56MSps"] = benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / INSTRUMENT_RATE,
                                                   benchmark::Counter::kIsRate);
}

void RefLiquidDecimation(benchmark::State& state) {
    const int stages = static_cast<int>(state.range(0));
    const int taps = static_cast<int>(state.range(1));
    VecReal32 h = HalfBand(taps);
    std::vector<firdecim_crcf> q;
    for (int i = 0; i < stages; ++i)
        q.push_back(firdecim_crcf_create(2, h.DataPtr(), static_cast<unsigned>(taps)));
    const VecCplx32 in = RandomCplx(BLOCK, 1);
    std::vector<liquid_float_complex> x(BLOCK), a(BLOCK), b(BLOCK);
    for (int i = 0; i < BLOCK; ++i) x[static_cast<std::size_t>(i)] = {in[i].re, in[i].im};
    for (auto _ : state) {
        const liquid_float_complex* src = x.data();
        liquid_float_complex* dst = a.data();
        unsigned len = BLOCK;
        for (int i = 0; i < stages; ++i) {
            firdecim_crcf_execute_block(q[static_cast<std::size_t>(i)], const_cast<liquid_float_complex*>(src),
                                        len / 2, dst);
            len /= 2;
            src = dst;
            dst = (dst == a.data()) ? b.data() : a.data();
        }
        benchmark::DoNotOptimize(src);
    }
    for (firdecim_crcf f : q) firdecim_crcf_destroy(f);
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
}

void Args(benchmark::internal::Benchmark* b) {
    for (int stages : {1, 2, 3})
        for (int taps : {11, 23, 47}) b->Args({stages, taps});
}

}  // namespace

BENCHMARK(OursDecimation)->Name("ours:HalfBandDecim_32fc")->Apply(Args);
BENCHMARK(RefLiquidDecimation)->Name("ref_liquid:HalfBandDecim_32fc")->Apply(Args);
