// The spectrum engine and the frequency shifter of SigCore against plain
// references on the same data.
//
//  - Spectrum::Apply (Blackman-Harris window, dB output) on complex blocks
//    against a plain spectrum: the window multiplied in, an FFTW execute of
//    a plan made with the same planner flags, magnitudes and a std::log10
//    loop with the shift folded into the output index; and against the FFTW
//    execute alone, which shows what the window, magnitude and logarithm
//    add to the transform.  Counters give spectra per second.
//  - DSPUtils::FreqShift (double-precision oscillator, out-of-place form)
//    against VOLK's single-precision rotator; counters give samples per
//    second.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <volk/volk.h>

#include <cmath>
#include <complex>
#include <vector>

#include "bench/BenchSupport.h"
#include "sigcore/dsp/BlackmanHarrisWindow.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/dsp/Spectrum.h"

using namespace DSPL;
using BenchSupport::RandomCplx;
using BenchSupport::TimeFftwForward;

namespace {

void Count(benchmark::State& state, const char* what, long perIteration) {
    state.counters[what] = benchmark::Counter(static_cast<double>(state.iterations()) * perIteration,
                                              benchmark::Counter::kIsRate);
}

// ---- spectra --------------------------------------------------------------------------
void OursSpectrum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecCplx32 in = RandomCplx(n, 1);
    Spectrum spectrum(n);
    VecReal32 out;
    spectrum.Apply(out, in);
    for (auto _ : state) {
        spectrum.Apply(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    Count(state, "spectra/s", 1);
}

// The plain spectrum: window, transform, magnitude and 20 log10, written out.
void RefPlainSpectrum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecCplx32 in = RandomCplx(n, 1);
    VecReal32 coefficients;
    BlackmanHarrisWindow(n).GetCoefficients(coefficients);
    std::vector<float> w(coefficients.DataPtr(), coefficients.DataPtr() + n);
    auto* windowed = fftwf_alloc_complex(static_cast<std::size_t>(n));
    auto* bins = fftwf_alloc_complex(static_cast<std::size_t>(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, windowed, bins, FFTW_FORWARD, FFTW_MEASURE);
    std::vector<float> out(static_cast<std::size_t>(n));
    const auto* x = reinterpret_cast<const std::complex<float>*>(in.DataPtr());
    const int h = n / 2 + n % 2;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            windowed[i][0] = x[i].real() * w[static_cast<std::size_t>(i)];
            windowed[i][1] = x[i].imag() * w[static_cast<std::size_t>(i)];
        }
        fftwf_execute(plan);
        for (int k = 0; k < n; ++k) {
            const float mag = std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]);
            const int at = k >= h ? k - h : k + n - h;
            out[static_cast<std::size_t>(at)] = 20.0f * std::log10(mag + 1e-40f);
        }
        benchmark::DoNotOptimize(out.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(bins);
    fftwf_free(windowed);
    Count(state, "spectra/s", 1);
}

// The transform alone, same plan flags and data.
void RefFftwOnly(benchmark::State& state) {
    TimeFftwForward(state, RandomCplx(static_cast<int>(state.range(0)), 1));
    Count(state, "spectra/s", 1);
}

BENCHMARK(OursSpectrum)->Name("ours:Spectrum_32fc")->Arg(1024)->Arg(8192);
BENCHMARK(RefPlainSpectrum)->Name("ref_plain:Spectrum_32fc")->Arg(1024)->Arg(8192);
BENCHMARK(RefFftwOnly)->Name("ref_fftwonly:Spectrum_32fc")->Arg(1024)->Arg(8192);

// ---- frequency shift ---------------------------------------------------------------------
constexpr double SHIFT = 0.0123456789;  // cycles per sample

void OursFreqShift(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecCplx32 in = RandomCplx(n, 2);
    VecCplx32 out;
    double phase = 0.0;
    DSPUtils::FreqShift(out, in, SHIFT, &phase);
    for (auto _ : state) {
        DSPUtils::FreqShift(out, in, SHIFT, &phase);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    Count(state, "samples/s", n);
}

void RefVolkRotator(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecCplx32 in = RandomCplx(n, 2);
    VecCplx32 out(n);
    const double w = 2.0 * 3.141592653589793 * SHIFT;
    const lv_32fc_t step(static_cast<float>(std::cos(w)), static_cast<float>(std::sin(w)));
    lv_32fc_t phase(1.0f, 0.0f);
    auto* src = reinterpret_cast<const lv_32fc_t*>(in.DataPtr());
    auto* dst = reinterpret_cast<lv_32fc_t*>(out.DataPtr());
    for (auto _ : state) {
        volk_32fc_s32fc_x2_rotator_32fc(dst, src, step, &phase, static_cast<unsigned>(n));
        benchmark::DoNotOptimize(out.DataPtr());
    }
    Count(state, "samples/s", n);
}

BENCHMARK(OursFreqShift)->Name("ours:FreqShift_32fc")->Arg(1024)->Arg(16384)->Arg(262144);
BENCHMARK(RefVolkRotator)->Name("ref_volk:FreqShift_32fc")->Arg(1024)->Arg(16384)->Arg(262144);

}  // namespace
