// ChannelCorrectionFilter::Apply on complex data (the channel equaliser of a
// swept IQ point) against two references on the same taps and block: a FIR
// that calls VOLK's complex dot product once per output (as
// bench_sigcore_block_fir.cpp does), and an FFTW overlap-save fast
// convolution (transform size 8192, plans made with FFTW_MEASURE).  Every
// side starts each block afresh (no history), as the first block of an
// acquisition does.  Items are input samples.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VolkReference.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "sigcore/dsp/SFIRFilter.h"

using namespace DSPL;
using BenchSupport::RandomCplx;

namespace {

constexpr int kDelay = 1001;  // the channel correction's reported filter delay
constexpr int kFftSize = 8192;

// Args: taps, block size.
void OursChannelCorrection(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    VYX_API::ChannelCorrectionFilter filter(true, kDelay, 1.0f, RandomCplx(taps, 1));
    const VecCplx32 in = RandomCplx(block, 2);
    VecCplx32 out;
    for (auto _ : state) {
        std::unique_ptr<SFIRFilter> fir;
        filter.Apply(out, in, fir);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * block);
}

void RefVolkChannelCorrection(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    BenchSupport::TimeVolkDotProductFir(state, RandomCplx(taps, 1), RandomCplx(block, 2));
}

void RefFftwOverlapSave(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    BenchSupport::TimeFftwOverlapSave(state, RandomCplx(taps, 1), RandomCplx(block, 2), kFftSize);
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * block);
}

void Args(benchmark::internal::Benchmark* b) {
    for (int taps : {561, 1001})
        for (int block : {65536, 1048576}) b->Args({taps, block});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(OursChannelCorrection)->Name("ours:ChannelCorrectionFilter_32fc")->Apply(Args);
BENCHMARK(RefVolkChannelCorrection)->Name("ref_volk:ChannelCorrectionFilter_32fc")->Apply(Args);
BENCHMARK(RefFftwOverlapSave)->Name("ref_fftw_ols:ChannelCorrectionFilter_32fc")->Apply(Args);
