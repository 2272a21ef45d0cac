// The block FIR filter with complex taps on complex data against liquid-dsp
// and VOLK: FIRFilter (full convolution of the block, the kept window
// narrowed in place, uncentred and centred) against liquid-dsp's
// firfilt_cccf started afresh on every block, and against a FIR that calls
// VOLK's complex dot product once per output over the block behind L - 1
// zeros.  All sides take the same taps and block and give one output per
// input sample; items are input samples.
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>
#include <volk/volk.h>

#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VolkReference.h"
#include "sigcore/dsp/FIRFilter.h"

using namespace DSPL;
using BenchSupport::RandomCplx;

namespace {

constexpr int BLOCK = 16384;  // input samples per call

// Args: taps, centre (0 or 1).
void OursBlockFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const bool centre = state.range(1) != 0;
    const VecCplx32 h = RandomCplx(taps, 1);
    const VecCplx32 in = RandomCplx(BLOCK, 2);
    FIRFilter filter;
    VecCplx32 out;
    filter.Apply(out, h, in, centre);
    for (auto _ : state) {
        filter.Apply(out, h, in, centre);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
}

void RefLiquidBlockFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    VecCplx32 h = RandomCplx(taps, 1);
    const VecCplx32 in = RandomCplx(BLOCK, 2);
    firfilt_cccf q = firfilt_cccf_create(reinterpret_cast<liquid_float_complex*>(h.DataPtr()),
                                         static_cast<unsigned>(taps));
    std::vector<liquid_float_complex> x(BLOCK), y(BLOCK);
    std::memcpy(static_cast<void*>(x.data()), in.DataPtr(), sizeof(liquid_float_complex) * BLOCK);
    for (auto _ : state) {
        firfilt_cccf_reset(q);
        firfilt_cccf_execute_block(q, x.data(), BLOCK, y.data());
        benchmark::DoNotOptimize(y.data());
    }
    firfilt_cccf_destroy(q);
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * BLOCK);
}

// The block behind L - 1 zeros, one dot product with the reversed taps per output.
void RefVolkBlockFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    BenchSupport::TimeVolkDotProductFir(state, RandomCplx(taps, 1), RandomCplx(BLOCK, 2));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int taps : {64, 128})
        for (int centre : {0, 1}) b->Args({taps, centre});
}

}  // namespace

BENCHMARK(OursBlockFIR)->Name("ours:BlockFIR_32fc")->Apply(Args);
BENCHMARK(RefLiquidBlockFIR)->Name("ref_liquid:BlockFIR_32fc")->Apply(Args);
BENCHMARK(RefVolkBlockFIR)->Name("ref_volk:BlockFIR_32fc")->Apply(Args);
