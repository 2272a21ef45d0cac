// Transforms and streaming FIR filters of SigCore against bare references.
//
//  - FT / FFT forward transforms against a bare FFTW execute of a plan made
//    with the same planner flags on the same data (the overhead of our
//    layer: set-up lookup, alignment checks, output sizing, for real input
//    the expansion to the full spectrum);
//  - SFIRFilter on complex data with real taps against a FIR that calls
//    VOLK's complex-by-real dot product once per output, and against
//    liquid-dsp's firfilt_crcf;
//  - SFIRFilterDec against liquid-dsp's firdecim_crcf;
//  - SFIRFilter with long complex taps (561 and 1,001, the channel
//    corrections' lengths) in its fast form against a FIR that calls VOLK's
//    complex dot product once per output;
//  - the switch-over of the fast form: OverlapSaveFilter against the direct
//    kernel (through SFIRFilter without the fast form) on the same taps and
//    32,768-sample blocks, for each data and tap form; a ratio below 1 means
//    the fast form pays at that tap count (OverlapSaveFilter::kMinTaps).
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <liquid/liquid.h>
#include <volk/volk.h>

#include <complex>
#include <cstring>
#include <type_traits>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VolkReference.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/dsp/OverlapSaveFilter.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/dsp/SFIRFilterDec.h"

using namespace DSPL;
using BenchSupport::RandomCplx;
using BenchSupport::RandomReal;
using BenchSupport::TimeFftwForward;

namespace {

void CountItems(benchmark::State& state, long perIteration) {
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * perIteration);
}

// ---- transforms -------------------------------------------------------------------
// Our default hint (2) plans with FFTW_MEASURE; the references do the same.

// FT forward from a complex (VecIn = VecCplx32) or real (VecReal32) block.
template <typename VecIn>
void OursFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    VecIn in;
    if constexpr (std::is_same_v<VecIn, VecCplx32>) {
        in = RandomCplx(n, 1);
    } else {
        in = RandomReal(n, 2);
    }
    VecCplx32 out;
    FT ft;
    ft.Forward(out, in);
    for (auto _ : state) {
        ft.Forward(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountItems(state, n);
}

void OursFFTComplex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int order = 0;
    while ((1 << order) < n) ++order;
    const VecCplx32 in = RandomCplx(n, 1);
    VecCplx32 out;
    FFT fft(order, false);
    for (auto _ : state) {
        fft.Forward(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountItems(state, n);
}

void RefFftwComplex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeFftwForward(state, RandomCplx(n, 1));
    CountItems(state, n);
}

// The bare real transform gives the half spectrum only.
void RefFftwReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecReal32 in = RandomReal(n, 2);
    VecReal32 scratch(n);
    VecCplx32 out(n);
    auto* b = reinterpret_cast<fftwf_complex*>(out.DataPtr());
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, scratch.DataPtr(), b, FFTW_MEASURE);
    for (auto _ : state) {
        fftwf_execute_dft_r2c(plan, in.DataPtr(), b);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    fftwf_destroy_plan(plan);
    CountItems(state, n);
}

BENCHMARK(OursFT<VecCplx32>)->Name("ours:FT_Fwd_32fc")->Arg(1024)->Arg(4096)->Arg(1021);
BENCHMARK(RefFftwComplex)->Name("ref_fftw:FT_Fwd_32fc")->Arg(1024)->Arg(4096)->Arg(1021);
BENCHMARK(OursFFTComplex)->Name("ours:FFT_Fwd_32fc")->Arg(1024)->Arg(4096);
BENCHMARK(RefFftwComplex)->Name("ref_fftw:FFT_Fwd_32fc")->Arg(1024)->Arg(4096);
BENCHMARK(OursFT<VecReal32>)->Name("ours:FT_Fwd_32f")->Arg(8192);
BENCHMARK(RefFftwReal)->Name("ref_fftw:FT_Fwd_32f")->Arg(8192);

// ---- streaming FIR: complex data, real taps -----------------------------------------
// Arguments: taps, block size.

void OursFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    SFIRFilter filter(RandomReal(taps, 3));
    const VecCplx32 in = RandomCplx(block, 4);
    VecCplx32 out;
    for (auto _ : state) {
        filter.Apply(out, in, false);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountItems(state, block);
}

// A streaming FIR on VOLK: the block behind its history, then one dot
// product per output with the reversed taps.
void RefVolkFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const VecReal32 h = RandomReal(taps, 3);
    std::vector<float> reversed(static_cast<std::size_t>(taps));
    for (int k = 0; k < taps; ++k) reversed[static_cast<std::size_t>(k)] = h[taps - 1 - k];
    const VecCplx32 in = RandomCplx(block, 4);
    std::vector<lv_32fc_t> buf(static_cast<std::size_t>(taps - 1 + block)), out(static_cast<std::size_t>(block));
    const std::size_t hist = static_cast<std::size_t>(taps - 1);
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(buf.data() + hist), in.DataPtr(),
                    static_cast<std::size_t>(block) * sizeof(lv_32fc_t));
        for (int n = 0; n < block; ++n) {
            volk_32fc_32f_dot_prod_32fc(&out[static_cast<std::size_t>(n)], buf.data() + n, reversed.data(),
                                        static_cast<unsigned>(taps));
        }
        std::memmove(static_cast<void*>(buf.data()), buf.data() + block, hist * sizeof(lv_32fc_t));
        benchmark::DoNotOptimize(out.data());
    }
    CountItems(state, block);
}

void RefLiquidFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    VecReal32 h = RandomReal(taps, 3);
    firfilt_crcf q = firfilt_crcf_create(h.DataPtr(), static_cast<unsigned>(taps));
    const VecCplx32 in = RandomCplx(block, 4);
    std::vector<liquid_float_complex> x(static_cast<std::size_t>(block)), y(static_cast<std::size_t>(block));
    for (int i = 0; i < block; ++i) x[static_cast<std::size_t>(i)] = {in[i].re, in[i].im};
    for (auto _ : state) {
        firfilt_crcf_execute_block(q, x.data(), static_cast<unsigned>(block), y.data());
        benchmark::DoNotOptimize(y.data());
    }
    firfilt_crcf_destroy(q);
    CountItems(state, block);
}

void FirArgs(benchmark::internal::Benchmark* b) {
    for (int taps : {7, 31, 65, 100})
        for (int block : {8178, 65536}) b->Args({taps, block});
}

BENCHMARK(OursFIR)->Name("ours:FIR_32fc32f")->Apply(FirArgs);
BENCHMARK(RefVolkFIR)->Name("ref_volk:FIR_32fc32f")->Apply(FirArgs);
BENCHMARK(RefLiquidFIR)->Name("ref_liquid:FIR_32fc32f")->Apply(FirArgs);

// ---- decimating FIR: complex data, real taps ------------------------------------------
// Arguments: taps, factor, block size (inputs).

void OursDecim(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    SFIRFilterDec dec(RandomReal(taps, 5), factor, 0);
    const VecCplx32 in = RandomCplx(block, 6);
    VecCplx32 out;
    for (auto _ : state) {
        dec.Apply(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountItems(state, block);
}

void RefLiquidDecim(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    VecReal32 h = RandomReal(taps, 5);
    firdecim_crcf q = firdecim_crcf_create(static_cast<unsigned>(factor), h.DataPtr(), static_cast<unsigned>(taps));
    const VecCplx32 in = RandomCplx(block, 6);
    const int outputs = block / factor;
    std::vector<liquid_float_complex> x(static_cast<std::size_t>(block)), y(static_cast<std::size_t>(outputs));
    for (int i = 0; i < block; ++i) x[static_cast<std::size_t>(i)] = {in[i].re, in[i].im};
    for (auto _ : state) {
        firdecim_crcf_execute_block(q, x.data(), static_cast<unsigned>(outputs), y.data());
        benchmark::DoNotOptimize(y.data());
    }
    firdecim_crcf_destroy(q);
    CountItems(state, block);
}

void DecimArgs(benchmark::internal::Benchmark* b) {
    for (int taps : {31, 65})
        for (int factor : {2, 4})
            for (int block : {8176, 65536}) b->Args({taps, factor, block});
}

BENCHMARK(OursDecim)->Name("ours:Decim_32fc32f")->Apply(DecimArgs);
BENCHMARK(RefLiquidDecim)->Name("ref_liquid:Decim_32fc32f")->Apply(DecimArgs);

// ---- long complex taps: the fast form against VOLK dot products --------------------
// Arguments: taps; blocks of 32,768 samples (the IQ stream's at decimation 2).

constexpr int kLongBlock = 32768;

void OursLongFIR(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    SFIRFilter filter;
    filter.EnableFastConvolution();
    filter.SetTaps(RandomCplx(taps, 7));
    const VecCplx32 in = RandomCplx(kLongBlock, 8);
    VecCplx32 out;
    for (auto _ : state) {
        filter.Apply(out, in, false);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountItems(state, kLongBlock);
}

void RefVolkLongFIR(benchmark::State& state) {
    BenchSupport::TimeVolkDotProductFir(state, RandomCplx(static_cast<int>(state.range(0)), 7),
                                        RandomCplx(kLongBlock, 8));
}

BENCHMARK(OursLongFIR)->Name("ours:SFIRFilter_32fc")->Arg(561)->Arg(1001);
BENCHMARK(RefVolkLongFIR)->Name("ref_volk:SFIRFilter_32fc")->Arg(561)->Arg(1001);

// ---- switch-over of the fast form ----------------------------------------------------
// Form 0: complex taps on complex data; 1: real taps on complex data; 2: real
// taps on real data.  Arguments: taps.

template <int Form>
void OursSwitchOver(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    OverlapSaveFilter fast;
    if constexpr (Form == 0) {
        fast.SetTaps(RandomCplx(taps, 9));
    } else {
        fast.SetTaps(RandomReal(taps, 9));
    }
    if constexpr (Form == 2) {
        const VecReal32 in = RandomReal(kLongBlock, 10);
        VecReal32 out(kLongBlock), history(taps);
        for (auto _ : state) {
            fast.Filter(in.DataPtr(), out.DataPtr(), kLongBlock, history.DataPtr());
            benchmark::DoNotOptimize(out.DataPtr());
        }
    } else {
        const VecCplx32 in = RandomCplx(kLongBlock, 10);
        VecCplx32 out(kLongBlock), history(taps);
        VecReal32 re(taps), im(taps);
        for (auto _ : state) {
            if constexpr (Form == 0) {
                fast.Filter(in.DataPtr(), out.DataPtr(), kLongBlock, history.DataPtr());
            } else {
                fast.Filter(in.DataPtr(), out.DataPtr(), kLongBlock, re.DataPtr(), im.DataPtr());
            }
            benchmark::DoNotOptimize(out.DataPtr());
        }
    }
    CountItems(state, kLongBlock);
}

template <int Form>
void RefDirectSwitchOver(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    SFIRFilter direct;
    if constexpr (Form == 0) {
        direct.SetTaps(RandomCplx(taps, 9));
    } else {
        direct.SetTaps(RandomReal(taps, 9));
    }
    if constexpr (Form == 2) {
        const VecReal32 in = RandomReal(kLongBlock, 10);
        VecReal32 out;
        for (auto _ : state) {
            direct.Apply(out, in, false);
            benchmark::DoNotOptimize(out.DataPtr());
        }
    } else {
        const VecCplx32 in = RandomCplx(kLongBlock, 10);
        VecCplx32 out;
        for (auto _ : state) {
            direct.Apply(out, in, false);
            benchmark::DoNotOptimize(out.DataPtr());
        }
    }
    CountItems(state, kLongBlock);
}

void SwitchOverTaps(benchmark::internal::Benchmark* b) {
    for (int taps : {8, 12, 16, 20, 24, 32, 48, 64, 96}) b->Arg(taps);
}

BENCHMARK(OursSwitchOver<0>)->Name("ours:OverlapSaveSwitchOver_32fc")->Apply(SwitchOverTaps);
BENCHMARK(RefDirectSwitchOver<0>)->Name("ref_direct:OverlapSaveSwitchOver_32fc")->Apply(SwitchOverTaps);
BENCHMARK(OursSwitchOver<1>)->Name("ours:OverlapSaveSwitchOver_32fc32f")->Apply(SwitchOverTaps);
BENCHMARK(RefDirectSwitchOver<1>)->Name("ref_direct:OverlapSaveSwitchOver_32fc32f")->Apply(SwitchOverTaps);
BENCHMARK(OursSwitchOver<2>)->Name("ours:OverlapSaveSwitchOver_32f")->Apply(SwitchOverTaps);
BENCHMARK(RefDirectSwitchOver<2>)->Name("ref_direct:OverlapSaveSwitchOver_32f")->Apply(SwitchOverTaps);

}  // namespace
