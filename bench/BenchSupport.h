#pragma once
// Helpers shared by the signal-processing benchmarks: reproducible random
// blocks, and the bare FFTW reference (a forward complex transform planned
// with FFTW_MEASURE, the planner flag behind our default "accurate" hint, on
// scratch arrays and run with the new-array execute on the caller's data).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace BenchSupport {

// n values uniform in [-1, 1) from a generator seeded with seed.
inline DSPL::VecCplx32 RandomCplx(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    DSPL::VecCplx32 v(n);
    for (int i = 0; i < n; ++i) v[i] = {u(gen), u(gen)};
    return v;
}

inline DSPL::VecReal32 RandomReal(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    DSPL::VecReal32 v(n);
    for (int i = 0; i < n; ++i) v[i] = u(gen);
    return v;
}

// Times the bare transform of in in the benchmark loop.
inline void TimeFftwForward(benchmark::State& state, const DSPL::VecCplx32& in) {
    const int n = in.GetSize();
    DSPL::VecCplx32 out(n), scratch(n);
    auto* a = reinterpret_cast<fftwf_complex*>(scratch.DataPtr());
    auto* b = reinterpret_cast<fftwf_complex*>(out.DataPtr());
    fftwf_plan plan = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_MEASURE);
    auto* src = reinterpret_cast<fftwf_complex*>(in.DataPtr());
    for (auto _ : state) {
        fftwf_execute_dft(plan, src, b);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    fftwf_destroy_plan(plan);
}

// Times an FFTW overlap-save fast convolution of in with the taps h
// (transform size fftSize, plans made with FFTW_MEASURE outside the loop),
// each block started afresh (zero history), the output as long as the input.
inline void TimeFftwOverlapSave(benchmark::State& state, const DSPL::VecCplx32& h, const DSPL::VecCplx32& in,
                                int fftSize) {
    const int taps = h.GetSize();
    const int block = in.GetSize();
    const int hop = fftSize - taps + 1;
    auto* seg = fftwf_alloc_complex(fftSize);
    auto* spec = fftwf_alloc_complex(fftSize);
    auto* resp = fftwf_alloc_complex(fftSize);
    fftwf_plan fwd = fftwf_plan_dft_1d(fftSize, seg, spec, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_1d(fftSize, spec, seg, FFTW_BACKWARD, FFTW_MEASURE);
    std::memset(static_cast<void*>(seg), 0, sizeof(fftwf_complex) * fftSize);
    for (int k = 0; k < taps; ++k) {
        seg[k][0] = h[k].re / fftSize;
        seg[k][1] = h[k].im / fftSize;
    }
    fftwf_execute_dft(fwd, seg, resp);
    const std::size_t hist = static_cast<std::size_t>(taps - 1);
    std::vector<std::complex<float>> buf(hist + static_cast<std::size_t>(block) + fftSize);
    std::vector<std::complex<float>> out(static_cast<std::size_t>(block));
    for (auto _ : state) {
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(hist), std::complex<float>());
        std::memcpy(static_cast<void*>(buf.data() + hist), in.DataPtr(), sizeof(DSPL::Cplx32) * block);
        for (int first = 0; first < block; first += hop) {
            std::memcpy(static_cast<void*>(seg), buf.data() + first, sizeof(fftwf_complex) * fftSize);
            fftwf_execute_dft(fwd, seg, spec);
            for (int k = 0; k < fftSize; ++k) {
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
}

}  // namespace BenchSupport
