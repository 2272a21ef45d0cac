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
    const int hop = kFftSize - taps + 1;
    const VecCplx32 h = RandomCplx(taps, 1);
    const VecCplx32 in = RandomCplx(block, 2);
    auto* seg = fftwf_alloc_complex(kFftSize);
    auto* spec = fftwf_alloc_complex(kFftSize);
    auto* resp = fftwf_alloc_complex(kFftSize);
    fftwf_plan fwd = fftwf_plan_dft_1d(kFftSize, seg, spec, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_1d(kFftSize, spec, seg, FFTW_BACKWARD, FFTW_MEASURE);
    std::memset(static_cast<void*>(seg), 0, sizeof(fftwf_complex) * kFftSize);
    for (int k = 0; k < taps; ++k) {
        seg[k][0] = h[k].re / kFftSize;
        seg[k][1] = h[k].im / kFftSize;
    }
    fftwf_execute_dft(fwd, seg, resp);
    const std::size_t hist = static_cast<std::size_t>(taps - 1);
    std::vector<std::complex<float>> buf(hist + static_cast<std::size_t>(block) + kFftSize);
    std::vector<std::complex<float>> out(static_cast<std::size_t>(block));
    for (auto _ : state) {
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(hist), std::complex<float>());
        std::memcpy(static_cast<void*>(buf.data() + hist), in.DataPtr(), sizeof(Cplx32) * block);
        for (int first = 0; first < block; first += hop) {
            std::memcpy(static_cast<void*>(seg), buf.data() + first, sizeof(fftwf_complex) * kFftSize);
            fftwf_execute_dft(fwd, seg, spec);
            for (int k = 0; k < kFftSize; ++k) {
                const float re = spec[k][0] * resp[k][0] - spec[k][1] * resp[k][1];
                const float im = spec[k][0] * resp[k][1] + spec[k][1] * resp[k][0];
                spec[k][0] = re;
                spec[k][1] = im;
            }
            fftwf_execute_dft(inv, spec, seg);
            const int count = std::min(hop, block - first);
            std::memcpy(static_cast<void*>(out.data() + first), seg + taps - 1, sizeof(fftwf_complex) * count);
        }
        benchmark::DoNotOptimize(out.data());
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    fftwf_free(seg);
    fftwf_free(spec);
    fftwf_free(resp);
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
