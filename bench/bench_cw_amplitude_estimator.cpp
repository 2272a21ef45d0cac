// The CW amplitude estimator against a plain reference in the same binary,
// on 8,192 real ADC samples (a tone in noise): the reference multiplies the
// flat-top window in, runs one FFTW real transform of the same length
// through a plan made before the loop (FFTW_MEASURE, the planner flag behind
// our default hint), and takes the magnitude and maximum over the searched
// bins only.  Two searched ranges: the wide one of the RF-path peak power
// (0.01 .. 0.99 of the half band) and the narrow one around a tone (0.48 ..
// 0.52).  The reference's answer is checked against ours once before timing.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "sigcore/dsp/FlatTopWindow.h"

using namespace DSPL;

namespace {

constexpr int kSamples = 8192;

struct Range {
    float start, width;
};
constexpr Range kRanges[] = {{0.01f, 0.98f}, {0.48f, 0.04f}};

// A tone at bin 2,050.4 (inside both ranges) over noise 34 dB below it.
VecReal32 ToneInNoise() {
    VecReal32 x = BenchSupport::RandomReal(kSamples, 5);
    const double w = 2.0 * 3.141592653589793 * 2050.4 / kSamples;
    for (int i = 0; i < kSamples; ++i) x[i] = 0.01f * x[i] + static_cast<float>(0.5 * std::cos(w * i));
    return x;
}

// The plain estimate: window, one real transform, magnitude and maximum
// over the searched bins, doubled.
class PlainEstimate {
public:
    PlainEstimate() : m_in(fftwf_alloc_real(kSamples)), m_out(fftwf_alloc_complex(kSamples / 2 + 1)) {
        VecReal32 w;
        FlatTopWindow(kSamples).GetCoefficients(w);
        m_window.assign(w.DataPtr(), w.DataPtr() + kSamples);
        m_plan = fftwf_plan_dft_r2c_1d(kSamples, m_in, m_out, FFTW_MEASURE);
    }
    ~PlainEstimate() {
        fftwf_destroy_plan(m_plan);
        fftwf_free(m_out);
        fftwf_free(m_in);
    }
    float operator()(const VecReal32& x, Range r) {
        const float* src = x.DataPtr();
        for (int i = 0; i < kSamples; ++i) m_in[i] = src[i] * m_window[static_cast<std::size_t>(i)];
        fftwf_execute(m_plan);
        const int half = kSamples / 2;
        const int first = static_cast<int>(std::floor(r.start * half));
        const int count = std::min(static_cast<int>(std::floor(r.width * half)), half - first);
        float peak = 0.0f;
        for (int k = first; k < first + count; ++k)
            peak = std::max(peak, std::sqrt(m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1]));
        return 2.0f * peak;
    }

private:
    std::vector<float> m_window;
    float* m_in;
    fftwf_complex* m_out;
    fftwf_plan m_plan;
};

void OursEstimate(benchmark::State& state) {
    const Range r = kRanges[state.range(0)];
    const VecReal32 x = ToneInNoise();
    CWSignalAmplitudeEstimator est;
    float a = 0.0f;
    est.Estimate(a, x, r.start, r.width);
    PlainEstimate plain;
    const float want = plain(x, r);
    if (std::fabs(a - want) > 1e-4f * want) state.SkipWithError("the reference disagrees with the estimate");
    for (auto _ : state) {
        est.Estimate(a, x, r.start, r.width);
        benchmark::DoNotOptimize(a);
    }
}

void RefPlainEstimate(benchmark::State& state) {
    const Range r = kRanges[state.range(0)];
    const VecReal32 x = ToneInNoise();
    PlainEstimate plain;
    for (auto _ : state) {
        float a = plain(x, r);
        benchmark::DoNotOptimize(a);
    }
}

// Argument 0: the wide range, 1: the narrow one.
BENCHMARK(OursEstimate)->Name("ours:CWAmplitudeEstimate_8192")->Arg(0)->Arg(1);
BENCHMARK(RefPlainEstimate)->Name("ref_plain:CWAmplitudeEstimate_8192")->Arg(0)->Arg(1);

}  // namespace
