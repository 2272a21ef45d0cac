// The Bexel channel correction's two hot paths against plain references in
// the same binary:
//  - ApplyToIQ on 1,048,576 complex samples with 561 and 1,001 taps, against
//    an FFTW overlap-save fast convolution of the same taps (transform size
//    8192, FFTW_MEASURE plans made outside the loop);
//  - the redesign after a re-tune (external response, response assembly,
//    prepared response and the FIR design of 1,001 taps), against the least
//    a redesign must do: SigCore's spline of the prepared response onto the
//    filter band and one FFTW inverse DFT of ntaps (planned outside the
//    loop).  The object's transform set-up is made by the design before the
//    loop, so no design in the loop plans.  Two cases: RedesignAfterRetune
//    alternates between two tunings (the object takes the designs it kept
//    for them), RedesignAfterNewTune steps to a tuning never designed before
//    (a rippled external response makes each tuning's response its own), so
//    every iteration assembles and designs anew.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>

#include "api/tests/support/FunctionExternalCorrection.h"
#include "bench/BenchSupport.h"
#include "devices/bexel/calibration/ChannelCorrection.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Spline.h"

using namespace DSPL;
using BenchSupport::RandomCplx;
using VYXBexel_API::ChannelCorrection;

namespace {

constexpr int kBlock = 1048576;
constexpr int kFftSize = 8192;
constexpr double kSampleRateHz = 56e6;
constexpr double kBandwidthHz = 40e6;
constexpr double kIFCentreHz = 28e6;
// Requested minus tuned centre: the response is shifted on each assembly.
constexpr double kIFOffsetHz = 250e3;

// An RF-path object at 1 GHz (250 kHz IF offset) with a tilted, rippled IF table of +-30 MHz
// whose spacing sets the tap count (100 kHz: 561 taps; 50 kHz: 1,001).
std::unique_ptr<ChannelCorrection> MakeCorrection(int taps) {
    const double spacing = taps == 561 ? 1e5 : 5e4;
    const int n = static_cast<int>(std::lround(60e6 / spacing)) + 1;
    VecReal64 freqs(n), ampl(n);
    for (int i = 0; i < n; ++i) {
        const double g = -30e6 + i * spacing;
        freqs[i] = g + kIFCentreHz;
        ampl[i] = 2.0 * g / kBandwidthHz + 0.3 * std::sin(g / 3e6);
    }
    auto cc = std::make_unique<ChannelCorrection>();
    cc->SetIFChannelResponse(ChannelCorrection::kModeRF, freqs, ampl, kIFCentreHz, 0.0);
    cc->SetCenterFreq(1e9);
    cc->SetIFOffsetFreq(kIFOffsetHz);
    cc->SetPathIndex(0);
    cc->SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
    cc->SetCorrectionEnable(true);
    return cc;
}

// Args: taps.
void OursApplyToIQ(benchmark::State& state) {
    auto cc = MakeCorrection(static_cast<int>(state.range(0)));
    const VecCplx32 in = RandomCplx(kBlock, 2);
    VecCplx32 out;
    if (cc->ApplyToIQ(out, in) != 0) state.SkipWithError("ApplyToIQ failed");
    for (auto _ : state) {
        cc->ApplyToIQ(out, in);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * kBlock);
}

void RefApplyToIQ(benchmark::State& state) {
    auto cc = MakeCorrection(static_cast<int>(state.range(0)));
    if (cc->RefreshFilter() != 0) state.SkipWithError("design failed");
    VecCplx32 taps;
    taps.Import(cc->GetTaps());
    BenchSupport::TimeFftwOverlapSave(state, taps, RandomCplx(kBlock, 2), kFftSize);
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * kBlock);
}

void OursRedesign(benchmark::State& state) {
    auto cc = MakeCorrection(1001);
    if (cc->RefreshFilter() != 0 || cc->GetTaps().GetSize() != 1001) state.SkipWithError("design failed");
    bool up = false;
    for (auto _ : state) {
        up = !up;
        cc->SetCenterFreq(up ? 1.001e9 : 1e9);
        cc->RefreshFilter();
        benchmark::DoNotOptimize(cc->GetTaps().GetPtr(0));
    }
    if (cc->GetDesignTransformCount() != 1) state.SkipWithError("the design planned again");
}

// The user's external corrections: a ripple whose period is no multiple of
// the tuning step, so that no two tunings see the same response.
double RippledExternalDb(double f) { return 0.4 * std::sin(f / 2.2360679e6); }

void OursRedesignNewTune(benchmark::State& state) {
    auto cc = MakeCorrection(1001);
    cc->SetCorrectionTable(std::make_shared<VYX_API::test::FunctionExternalCorrection>(RippledExternalDb));
    if (cc->RefreshFilter() != 0 || cc->GetTaps().GetSize() != 1001) state.SkipWithError("design failed");
    double centreHz = 1e9;
    for (auto _ : state) {
        centreHz += 1e6;
        cc->SetCenterFreq(centreHz);
        cc->RefreshFilter();
        benchmark::DoNotOptimize(cc->GetTaps().GetPtr(0));
    }
    if (cc->GetDesignTransformCount() != 1) state.SkipWithError("the design planned again");
    if (cc->GetWorkCounts().designsReused != 0) state.SkipWithError("a tuning's design was taken again");
}

void RefRedesign(benchmark::State& state) {
    auto cc = MakeCorrection(1001);
    if (cc->RefreshFilter() != 0) state.SkipWithError("design failed");
    const ChannelCorrection::PreparedResponse& p = cc->GetPreparedResponse();
    const int ntaps = cc->GetTaps().GetSize();
    const int half = ntaps / 2;
    VecReal64 grid(ntaps);
    for (int k = 0; k < ntaps; ++k) grid[k] = (k - half) * kSampleRateHz / ntaps;
    int lower = 0, upper = 0;
    ChannelCorrection::FilterBand(grid, kBandwidthHz, false, lower, upper);
    VecReal64 band(upper - lower + 1);
    for (int k = lower; k <= upper; ++k) band[k - lower] = grid[k];
    auto* spectrum = fftw_alloc_complex(ntaps);
    auto* impulse = fftw_alloc_complex(ntaps);
    fftw_plan plan = fftw_plan_dft_1d(ntaps, spectrum, impulse, FFTW_BACKWARD, FFTW_MEASURE);
    for (int k = 0; k < ntaps; ++k) spectrum[k][0] = spectrum[k][1] = 0.0;
    Spline spline;
    VecReal64 re, im;
    for (auto _ : state) {
        spline.Interpolate(re, p.freqs, p.re, band);
        spline.Interpolate(im, p.freqs, p.im, band);
        for (int k = lower; k <= upper; ++k) {
            const int j = (k + ntaps - half) % ntaps;  // DFT order
            spectrum[j][0] = re[k - lower];
            spectrum[j][1] = im[k - lower];
        }
        fftw_execute_dft(plan, spectrum, impulse);
        benchmark::DoNotOptimize(impulse);
    }
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    fftw_free(impulse);
}

void TapArgs(benchmark::internal::Benchmark* b) {
    for (int taps : {561, 1001}) b->Arg(taps);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(OursApplyToIQ)->Name("ours:ChannelCorrection_ApplyToIQ")->Apply(TapArgs);
BENCHMARK(RefApplyToIQ)->Name("ref_fftw_ols:ChannelCorrection_ApplyToIQ")->Apply(TapArgs);
BENCHMARK(OursRedesign)->Name("ours:ChannelCorrection_RedesignAfterRetune")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefRedesign)->Name("ref_spline_fftw:ChannelCorrection_RedesignAfterRetune")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursRedesignNewTune)->Name("ours:ChannelCorrection_RedesignAfterNewTune")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefRedesign)->Name("ref_spline_fftw:ChannelCorrection_RedesignAfterNewTune")->Unit(benchmark::kMicrosecond);
