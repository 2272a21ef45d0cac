#pragma once
// Helpers shared by the signal-processing benchmarks: reproducible random
// blocks, and the bare FFTW reference (a forward complex transform planned
// with FFTW_MEASURE, the planner flag behind our default "accurate" hint, on
// scratch arrays and run with the new-array execute on the caller's data).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>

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

}  // namespace BenchSupport
