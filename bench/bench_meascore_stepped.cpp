// SteppedSpectrum against a zero-padded-FFT stepped spectrum written here on
// bare FFTW, on the device manager's default plan for a wide trace: 1 GHz
// span, 801 points, 300 kHz RBW, Kaiser window, 40 MHz acquisitions at
// 56 MS/s (25 steps of 33 points, 416-sample transforms, 10 chirp-z points
// per trace point), Max detector, dBm; and the same at 2 GHz.  Counters give
// steps per second.
//
// The reference does per step what a plain implementation would: the same
// window multiplied in, the block zero-padded to the power of two whose bins
// are at least as dense as our chirp-z grid (512 points, 109 kHz bins
// against our 125 kHz), one FFTW forward transform planned with
// FFTW_MEASURE, |X|^2 of the bins it needs, the Max of the bins nearest to
// each of the step's trace points, and 10 log10 + 10.  Its trace agrees
// with ours to a fraction of a dB (the bins sit at other frequencies).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "meascore/SteppedSpectrum.h"

using namespace DSPL;
using BenchSupport::RandomCplx;

namespace {

constexpr double CENTER = 2e9;
constexpr double RBW = 300e3;
constexpr int TRACE_POINTS = 801;
constexpr double ACQ_SPAN = 40e6;
constexpr double FS = 56e6;

struct StepPlan {
    VecReal64 freqs, spans;
    VecInt32 samples, points;
    double rbw = 0, vbw = 0;
};

StepPlan Plan(SteppedSpectrum& ss, double span) {
    StepPlan p;
    ss.Init(p.freqs, p.spans, p.samples, p.points, p.rbw, p.vbw, span, CENTER, RBW, Kaiser, TRACE_POINTS, ACQ_SPAN,
            FS, 0, Max, false, 0.0, 0, false);
    ss.SetUnit(PowerUnitIndBm);
    return p;
}

void Count(benchmark::State& state) {
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- the reference ----------------------------------------------------------------------
class RefZeroPadStepped {
public:
    RefZeroPadStepped(SteppedSpectrum& plan, double span) {
        StepPlan p = Plan(plan, span);
        plan.GetWindowCoefficients(m_window);
        m_n = m_window.GetSize();
        m_steps = p.freqs.GetSize();
        int tu = 0, stitch = 0;
        plan.GetUpsampleRate(tu, stitch);
        // The trace points of the steps and their spacing.
        const double bin = span / (TRACE_POINTS - 1);
        const double gridStep = bin / tu;
        m_nfft = 1;
        while (FS / m_nfft > gridStep) m_nfft *= 2;
        const double fftBin = FS / m_nfft;
        m_in = fftwf_alloc_complex(static_cast<std::size_t>(m_nfft));
        m_out = fftwf_alloc_complex(static_cast<std::size_t>(m_nfft));
        m_plan = fftwf_plan_dft_1d(m_nfft, m_in, m_out, FFTW_FORWARD, FFTW_MEASURE);
        for (int i = 0; i < m_nfft; ++i) m_in[i][0] = m_in[i][1] = 0.0f;
        // Per step: the first local trace point it supplies and how many; per
        // trace point the signed FFT bins within half a trace bin of it.
        const double stepSpan = p.freqs[2] - p.freqs[1];
        const int perStep = static_cast<int>(std::lround(stepSpan / bin)) + 1;
        m_first.resize(static_cast<std::size_t>(m_steps));
        m_count.resize(static_cast<std::size_t>(m_steps));
        for (int s = 0; s < m_steps; ++s) {
            m_count[static_cast<std::size_t>(s)] = p.points[s];
            m_first[static_cast<std::size_t>(s)] = s == m_steps - 1 ? perStep - p.points[s] : 0;
        }
        for (int j = 0; j < perStep; ++j) {
            const double f = -stepSpan / 2 + j * bin;
            const int lo = static_cast<int>(std::ceil((f - bin / 2) / fftBin));
            const int hi = static_cast<int>(std::ceil((f + bin / 2) / fftBin));  // exclusive
            m_binLo.push_back(lo);
            m_binHi.push_back(hi);
        }
    }
    ~RefZeroPadStepped() {
        fftwf_destroy_plan(m_plan);
        fftwf_free(m_in);
        fftwf_free(m_out);
    }
    RefZeroPadStepped(const RefZeroPadStepped&) = delete;
    RefZeroPadStepped& operator=(const RefZeroPadStepped&) = delete;

    int Steps() const { return m_steps; }

    // The step's trace points in dBm into trace; returns their count.
    int Run(const VecCplx32& iq, int step, float* trace) {
        const Cplx32* x = iq.GetPtr(0);
        for (int i = 0; i < m_n; ++i) {
            m_in[i][0] = x[i].re * m_window[i];
            m_in[i][1] = x[i].im * m_window[i];
        }
        fftwf_execute(m_plan);
        const int first = m_first[static_cast<std::size_t>(step)];
        const int count = m_count[static_cast<std::size_t>(step)];
        for (int j = 0; j < count; ++j) {
            float best = 0.0f;
            for (int k = m_binLo[static_cast<std::size_t>(first + j)]; k < m_binHi[static_cast<std::size_t>(first + j)];
                 ++k) {
                const int b = k < 0 ? k + m_nfft : k;
                const float p = m_out[b][0] * m_out[b][0] + m_out[b][1] * m_out[b][1];
                best = p > best ? p : best;
            }
            trace[j] = 10.0f * std::log10(best) + 10.0f;
        }
        return count;
    }

private:
    VecReal32 m_window;
    int m_n = 0, m_steps = 0, m_nfft = 0;
    fftwf_complex* m_in = nullptr;
    fftwf_complex* m_out = nullptr;
    fftwf_plan m_plan = nullptr;
    std::vector<int> m_first, m_count, m_binLo, m_binHi;
};

// ---- the pair ---------------------------------------------------------------------------
double SpanOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) * 1e6; }

void OursStepped(benchmark::State& state) {
    SteppedSpectrum ss;
    const StepPlan p = Plan(ss, SpanOf(state));
    const int steps = p.freqs.GetSize();
    const VecCplx32 iq = RandomCplx(p.samples[0], 1);
    VecReal32 trace;
    for (int s = 0; s < steps; ++s) ss.Apply(trace, iq, s);
    int step = 0;
    for (auto _ : state) {
        ss.Apply(trace, iq, step);
        benchmark::DoNotOptimize(trace.DataPtr());
        step = step + 1 == steps ? 0 : step + 1;
    }
    Count(state);
}

void RefStepped(benchmark::State& state) {
    SteppedSpectrum plan;
    RefZeroPadStepped ref(plan, SpanOf(state));
    const VecCplx32 record = RandomCplx(416, 1);
    // The same measurement: both traces agree within a fraction of a dB.
    SteppedSpectrum ss;
    Plan(ss, SpanOf(state));
    std::vector<float> refTrace(64);
    VecReal32 ours;
    double worst = 0.0, sum = 0.0;
    int compared = 0;
    for (int s = 0; s < ref.Steps(); ++s) {
        const int n = ref.Run(record, s, refTrace.data());
        ss.Apply(ours, record, s);
        if (ours.GetSize() != n) {
            state.SkipWithError("the reference plans other steps");
            return;
        }
        for (int i = 0; i < n; ++i) {
            const double d = std::fabs(ours[i] - refTrace[static_cast<std::size_t>(i)]);
            worst = d > worst ? d : worst;
            sum += d;
            ++compared;
        }
    }
    if (sum / compared > 0.5 || worst > 2.0) {
        state.SkipWithError("the reference disagrees with SteppedSpectrum");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ref.Run(record, step, refTrace.data());
        benchmark::DoNotOptimize(refTrace.data());
        step = step + 1 == ref.Steps() ? 0 : step + 1;
    }
    Count(state);
}

// The span in MHz: 1 GHz (the plan of record; its grid is commensurate with
// 56 MS/s, so our steps run the short DFT) and 2 GHz (18 chirp-z points per
// trace point at 138.9 kHz, not commensurate: the interpolated transform, one
// 512-point FFT and 8 taps a point, where the chirp-z transform would run a
// 1,024-point convolution).
BENCHMARK(OursStepped)->Name("ours:SteppedSpectrum_801pts_300kHz_spanMHz")->Arg(1000)->Arg(2000);
BENCHMARK(RefStepped)->Name("ref_fftw_zeropad:SteppedSpectrum_801pts_300kHz_spanMHz")->Arg(1000)->Arg(2000);

}  // namespace
