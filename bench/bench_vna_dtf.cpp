// The distance-to-fault transform of one VNA sweep (DTFProcessor::Compute)
// at 5,001 points, against the two transforms it cannot do without, taken
// with bare FFTW on the same windowed data: the 5,001-point inverse DFT and
// the 25,005-point one of the data zero-padded to 5N (the five times finer
// grid of the peak refinement), with FFTW_MEASURE plans made outside the
// loop.
//
// Ours runs the window, two Bluestein chirp-z transforms (FFT lengths 16,384
// and 32,768), the cable-loss compensation (40 blocks of 128 bins, one FFT
// each, 10 dB per 100 m at 1 GHz) and the refinement of the strong bins.
// The sweep: 5,001 points from 1 GHz in steps of 200 kHz, five reflections
// between the bins over a noise floor, the Hann window.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>

#include "api/swept/DTFProcessor.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

using namespace DSPL;

namespace {

constexpr int kDtfPoints = 5001;
constexpr int kDtfFine = 5 * kDtfPoints;
constexpr double kDtfStartHz = 1e9;
constexpr double kDtfStepHz = 200e3;
constexpr double kDtfVp = 0.66;
constexpr double kDtfLossDb = 10.0;
constexpr int kDtfWindow = 1;  // Hann

VecReal64 DtfBenchFreqs() {
    VecReal64 f;
    f.Ramp(kDtfPoints, kDtfStartHz, kDtfStepHz);
    return f;
}

// Reflections at fractional distance bins over a -60 dB noise floor; scale
// multiplies all.
VecCplx64 DtfBenchSweep(double scale) {
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1e-3);
    const double bins[] = {3.3, 250.5, 999.25, 2400.7, 4100.1};
    const double amplitudes[] = {0.6, 0.3, 0.2, 0.12, 0.05};
    VecCplx64 rc(kDtfPoints);
    for (int k = 0; k < kDtfPoints; ++k) {
        std::complex<double> v(noise(gen), noise(gen));
        for (int r = 0; r < 5; ++r)
            v += std::polar(amplitudes[r], -2.0 * std::numbers::pi * bins[r] * k / kDtfPoints + r);
        rc[k] = {scale * v.real(), scale * v.imag()};
    }
    return rc;
}

void OursDtfCompute(benchmark::State& state) {
    const VecReal64 freqs = DtfBenchFreqs();
    const VecCplx64 rc = DtfBenchSweep(1.0);
    VYX_API::DTFProcessor dtf;
    dtf.Setup(kDtfVp, kDtfLossDb, kDtfWindow, freqs);
    VecReal64 distances, magnitudes;
    dtf.Compute(freqs, rc, distances, magnitudes);  // the first sweep makes the set-ups
    for (auto _ : state) {
        dtf.Compute(freqs, rc, distances, magnitudes);
        benchmark::DoNotOptimize(magnitudes.DataPtr());
    }
}

void RefFftwDtfTransforms(benchmark::State& state) {
    const VecCplx64 rc = DtfBenchSweep(1.0);
    // The windowed data, as the processor weights it.
    std::unique_ptr<Window> window(WindowFactory::MakeWindow(Hann));
    window->SetParameters(kDtfPoints);
    VecReal32 w;
    window->GetCoefficients(w);
    fftw_complex* x = fftw_alloc_complex(kDtfPoints);
    fftw_complex* padded = fftw_alloc_complex(kDtfFine);
    fftw_complex* y = fftw_alloc_complex(kDtfPoints);
    fftw_complex* fine = fftw_alloc_complex(kDtfFine);
    fftw_plan coarsePlan = fftw_plan_dft_1d(kDtfPoints, x, y, FFTW_BACKWARD, FFTW_MEASURE);
    fftw_plan finePlan = fftw_plan_dft_1d(kDtfFine, padded, fine, FFTW_BACKWARD, FFTW_MEASURE);
    for (int k = 0; k < kDtfFine; ++k) padded[k][0] = padded[k][1] = 0.0;
    for (int k = 0; k < kDtfPoints; ++k) {
        x[k][0] = padded[k][0] = rc[k].re * w[k];
        x[k][1] = padded[k][1] = rc[k].im * w[k];
    }

    // Both sides transform the same data: a sweep 100 times weaker stays
    // below the refinement floor and, without cable loss, is the bare transform.
    {
        const VecReal64 freqs = DtfBenchFreqs();
        VYX_API::DTFProcessor dtf;
        dtf.Setup(kDtfVp, 0.0, kDtfWindow, freqs);
        VecReal64 distances, magnitudes;
        dtf.Compute(freqs, DtfBenchSweep(0.01), distances, magnitudes);
        fftw_execute(coarsePlan);
        double worst = 0.0;
        for (int m = 0; m < kDtfPoints; ++m)
            worst = std::max(worst, std::fabs(magnitudes[m] - 0.01 * std::hypot(y[m][0], y[m][1])));
        if (worst > 1e-9) state.SkipWithError("the reference disagrees with DTFProcessor");
    }

    for (auto _ : state) {
        fftw_execute_dft(coarsePlan, x, y);
        fftw_execute_dft(finePlan, padded, fine);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(fine);
    }
    fftw_destroy_plan(coarsePlan);
    fftw_destroy_plan(finePlan);
    for (fftw_complex* p : {x, padded, y, fine}) fftw_free(p);
}

BENCHMARK(OursDtfCompute)->Name("ours:DTFCompute_5001")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefFftwDtfTransforms)->Name("ref_fftw:DTFCompute_5001")->Unit(benchmark::kMicrosecond);

}  // namespace
