// The digital source (shift to 0 Hz and half-band decimation) against the
// same chain built from liquid-dsp: its numerically controlled oscillator
// mixing a block down, then resamp2_crcf half-band decimators with as many
// non-zero taps as ours (semi-length 13 for the 51-tap stage, 7 for the
// 27-tap stages).  Cases: the 40 MHz span at 112 MS/s (one 51-tap stage)
// and the 100 kHz span (nine 27-tap stages), on complex and on real input
// (the IQ block path's ADC samples; the reference turns them into complex
// samples first, having no real-input mixer).  Items are input samples;
// blocks follow one another as one stream on both sides.  The counter
// x_adc_rate is the input rate as a multiple of the instrument's 112 MS/s
// ADC stream (the work one core must keep up with).
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "meascore/DigitalSource.h"

using namespace DSPL;

namespace {

constexpr double FS = 112e6;
constexpr double IF_HZ = 28e6;
constexpr double CENTRE_HZ = 27.3e6;
constexpr int BLOCK = 1 << 16;  // input samples per call

// Items and the ADC-rate multiple of a run over BLOCK-sample calls.
void CountInput(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) * BLOCK;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["x_adc_rate"] = benchmark::Counter(samples / FS, benchmark::Counter::kIsRate);
}

std::vector<float> Noise(int n) {
    std::mt19937 gen(7);
    std::normal_distribution<float> g(0.0f, 0.3f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v) x = g(gen);
    return v;
}

// Args: span in Hz, real input (0/1).
void OursDigitalSource(benchmark::State& state) {
    const double span = static_cast<double>(state.range(0));
    const bool real = state.range(1) != 0;
    DigitalSource src;
    src.SetSource(IF_HZ, 2.0 * span, FS);  // the IQ block path's source: twice the span
    src.SetParameters(CENTRE_HZ, span);
    const std::vector<float> noise = Noise(2 * BLOCK);
    VecCplx32 cplxIn(BLOCK);
    VecReal32 realIn(BLOCK);
    for (int i = 0; i < BLOCK; ++i) {
        cplxIn[i] = {noise[2 * static_cast<std::size_t>(i)], noise[2 * static_cast<std::size_t>(i) + 1]};
        realIn[i] = noise[static_cast<std::size_t>(i)];
    }
    VecCplx32 out;
    bool first = true;
    for (auto _ : state) {
        if (real) {
            src.Apply(out, realIn, first, 0.0);
        } else {
            src.Apply(out, cplxIn, first, 0.0);
        }
        first = false;
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountInput(state);
}

void RefLiquidDigitalSource(benchmark::State& state) {
    const double span = static_cast<double>(state.range(0));
    const bool real = state.range(1) != 0;
    // The same plan as ours: 40 MHz takes the 51-tap stage alone, 100 kHz
    // nine 27-tap stages.
    std::vector<resamp2_crcf> stages;
    if (span > 1e6) {
        stages.push_back(resamp2_crcf_create(13, 0.0f, 80.0f));
    } else {
        for (int i = 0; i < 9; ++i) stages.push_back(resamp2_crcf_create(7, 0.0f, 80.0f));
    }
    nco_crcf nco = nco_crcf_create(LIQUID_NCO);
    nco_crcf_set_frequency(nco, static_cast<float>(2.0 * M_PI * (CENTRE_HZ - IF_HZ) / FS));
    const std::vector<float> noise = Noise(2 * BLOCK);
    std::vector<liquid_float_complex> cplxIn(BLOCK), a(BLOCK), b(BLOCK);
    std::vector<float> realIn(BLOCK);
    for (int i = 0; i < BLOCK; ++i) {
        cplxIn[static_cast<std::size_t>(i)] = {noise[2 * static_cast<std::size_t>(i)],
                                               noise[2 * static_cast<std::size_t>(i) + 1]};
        realIn[static_cast<std::size_t>(i)] = noise[static_cast<std::size_t>(i)];
    }
    for (auto _ : state) {
        if (real) {
            for (int i = 0; i < BLOCK; ++i) a[static_cast<std::size_t>(i)] = {realIn[static_cast<std::size_t>(i)], 0.0f};
            nco_crcf_mix_block_down(nco, a.data(), a.data(), BLOCK);
        } else {
            nco_crcf_mix_block_down(nco, cplxIn.data(), a.data(), BLOCK);
        }
        liquid_float_complex* src = a.data();
        liquid_float_complex* dst = b.data();
        unsigned len = BLOCK;
        for (resamp2_crcf q : stages) {
            for (unsigned j = 0; j < len / 2; ++j) resamp2_crcf_decim_execute(q, src + 2 * j, dst + j);
            len /= 2;
            std::swap(src, dst);
        }
        benchmark::DoNotOptimize(src);
    }
    for (resamp2_crcf q : stages) resamp2_crcf_destroy(q);
    nco_crcf_destroy(nco);
    CountInput(state);
}

void Args(benchmark::internal::Benchmark* b) {
    for (int real : {0, 1})
        for (long span : {40000000L, 100000L}) b->Args({span, real});
}

}  // namespace

BENCHMARK(OursDigitalSource)->Name("ours:DigitalSource")->Apply(Args);
BENCHMARK(RefLiquidDigitalSource)->Name("ref_liquid:DigitalSource")->Apply(Args);
