// The CW phasor estimate of a reflection acquisition against the plain way of
// writing it: a loop that accumulates std::complex<double> products of the
// widened samples with a precomputed table of e^(-j w k).  Both sides get the
// same samples and the same tone, and neither builds its tables in the timed
// loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "meascore/CWPhasorEstimator.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"

using DSPL::CWPhasorEstimator;
using DSPL::VecReal32;

namespace {

constexpr double TONE_HZ = 1.25e6;
constexpr double RATE_HZ = 112e6;

// A tone with noise, the shape of one reflection acquisition.
VecReal32 Block(int n) {
    VecReal32 x(n);
    const double w = 2.0 * std::numbers::pi * TONE_HZ / RATE_HZ;
    unsigned seed = 11;
    DSPL::TargetLib::RandGauss_Direct_32f(x.GetPtr(), n, 0.0f, 0.01f, &seed);
    for (int k = 0; k < n; ++k) x[k] += static_cast<float>(0.3 * std::cos(w * k + 0.7));
    return x;
}

void ours_Phasor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecReal32 x = Block(n);
    CWPhasorEstimator est(n, TONE_HZ, RATE_HZ);
    for (auto _ : state) benchmark::DoNotOptimize(est.EstimatePhasor(x));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void ref_stdcomplex_Phasor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const VecReal32 x = Block(n);
    const double w = 2.0 * std::numbers::pi * TONE_HZ / RATE_HZ;
    std::vector<std::complex<double>> table(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) table[static_cast<std::size_t>(k)] = std::polar(1.0, -w * k);
    for (auto _ : state) {
        std::complex<double> acc = 0.0;
        for (int k = 0; k < n; ++k) acc += static_cast<double>(x[k]) * table[static_cast<std::size_t>(k)];
        benchmark::DoNotOptimize(acc / static_cast<double>(n));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

}  // namespace

// Each size runs ours and the reference back to back, so that a change of
// the machine's load between the two sizes does not skew one ratio.
BENCHMARK(ours_Phasor)->Name("ours:CWPhasor")->Arg(112000);
BENCHMARK(ref_stdcomplex_Phasor)->Name("ref_stdcomplex:CWPhasor")->Arg(112000);
BENCHMARK(ours_Phasor)->Name("ours:CWPhasor")->Arg(1120000);
BENCHMARK(ref_stdcomplex_Phasor)->Name("ref_stdcomplex:CWPhasor")->Arg(1120000);
