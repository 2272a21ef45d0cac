// The Orlin channel correction's two hot paths against plain references in
// the same binary:
//  - the full rebuild after a re-tune (external response, IF response with
//    its minimum phase, complex correction and the 1,001-tap IF design, as
//    GetChannel runs them) against the same steps written straight here on
//    the same SigCore interpolators and least-squares fit with bare FFTW
//    plans made outside the loop (the 1,024-point cepstrum pair and the
//    N-point inverse DFT): the ratio is the object's bookkeeping and the
//    transforms' overhead over FFTW;
//  - ApplyToIQ on 1,048,576 complex samples with 1,001 taps against an FFTW
//    overlap-save fast convolution of the same taps (transform size 8192,
//    FFTW_MEASURE plans made outside the loop).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "api/tests/support/FunctionExternalCorrection.h"
#include "bench/BenchSupport.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "devices/orlin/ChannelCorrection.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/LeastSqrFit.h"
#include "sigcore/math/Spline.h"

using namespace DSPL;
using BenchSupport::RandomCplx;
using VYXOrlin_API::ChannelCorrection;

namespace {

constexpr int kBlock = 1048576;
constexpr int kFftSize = 8192;
constexpr double kSampleRateHz = 56e6;
constexpr double kBandwidthHz = 40e6;
constexpr double kIFCentreHz = 1.8e9;
constexpr double kTableOffsetHz = 100e3;
// IF table: +-30 MHz in 50 kHz steps; fs / df = 1,120 gives 1,001 taps.
constexpr int kTablePoints = 1201;
constexpr double kTableStepHz = 50e3;
// The two tunings a re-tune alternates between (centre, IF offset).
constexpr double kCentreHz[2] = {2.4e9, 2.401e9};
constexpr double kIFOffsetHz[2] = {250e3, -150e3};

double TableLevel(double g) { return 2.0 * g / kBandwidthHz + 0.3 * std::sin(g / 3e6); }

// The user's external correction: a slope of 2 dB per 100 MHz.
double SlopedExternalDb(double f) { return 1.5 + 2e-8 * (f - 1e9); }

std::shared_ptr<VYX_API::ExternalCorrectionBase> SlopedCorrection() {
  return std::make_shared<VYX_API::test::FunctionExternalCorrection>(SlopedExternalDb);
}

VecReal64 TableGrid() {
  VecReal64 g(kTablePoints);
  for (int i = 0; i < kTablePoints; ++i) g[i] = -30e6 + i * kTableStepHz;
  return g;
}

std::unique_ptr<ChannelCorrection> MakeCorrection(std::shared_ptr<VYX_API::ExternalCorrectionBase> external) {
  const VecReal64 g = TableGrid();
  VecReal64 freqs(kTablePoints), levels(kTablePoints);
  for (int i = 0; i < kTablePoints; ++i) {
    freqs[i] = g[i] + kIFCentreHz;
    levels[i] = TableLevel(g[i]);
  }
  auto cc = std::make_unique<ChannelCorrection>();
  cc->SetChannelResponse(ChannelCorrection::kPathIF, freqs, levels, kIFCentreHz, kTableOffsetHz, true);
  cc->SetIFOffsetFreq(kIFOffsetHz[0]);
  cc->ReservedNoOp(1);
  cc->SetCenterFreq(kCentreHz[0]);
  cc->SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
  cc->SetCorrectionEnable(true);
  cc->SetCorrectionTable(std::move(external));
  return cc;
}

void OursRebuild(benchmark::State& state) {
  auto cc = MakeCorrection(SlopedCorrection());
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  if (cc->GetChannel(holder) != 0) state.SkipWithError("design failed");
  int tuning = 0;
  for (auto _ : state) {
    tuning ^= 1;
    cc->SetCenterFreq(kCentreHz[tuning]);
    cc->SetIFOffsetFreq(kIFOffsetHz[tuning]);
    cc->GetChannel(holder);
    benchmark::DoNotOptimize(holder.get());
  }
  const auto* filter = dynamic_cast<VYX_API::ChannelCorrectionFilter*>(holder.get());
  if (filter == nullptr || filter->GetTaps().GetSize() != 1001) state.SkipWithError("not the 1,001-tap design");
}

// ---- the reference: the rebuild's steps written straight ----------------------------------

// The band edges: (first index above lo) - 1 and (last index below hi) + 1, inside the vector.
void Edges(const VecReal64& f, double lo, double hi, int& i0, int& i1) {
  const int n = f.GetSize();
  i0 = 0;
  while (i0 < n && !(f[i0] > lo)) ++i0;
  i0 = std::max(i0 - 1, 0);
  i1 = n - 1;
  while (i1 >= 0 && !(f[i1] < hi)) --i1;
  i1 = std::min(i1 + 1, n - 1);
}

class ReferenceRebuild {
 public:
  ReferenceRebuild() : m_grid(TableGrid()), m_levels(kTablePoints) {
    for (int i = 0; i < kTablePoints; ++i) m_levels[i] = TableLevel(m_grid[i]);
    m_cepIn = fftw_alloc_complex(513);
    m_cepOut = fftw_alloc_real(1024);
    m_foldIn = fftw_alloc_real(1024);
    m_foldOut = fftw_alloc_complex(513);
    m_c2r = fftw_plan_dft_c2r_1d(1024, m_cepIn, m_cepOut, FFTW_MEASURE);
    m_r2c = fftw_plan_dft_r2c_1d(1024, m_foldIn, m_foldOut, FFTW_MEASURE);
    m_spec = fftw_alloc_complex(1001);
    m_imp = fftw_alloc_complex(1001);
    m_idft = fftw_plan_dft_1d(1001, m_spec, m_imp, FFTW_BACKWARD, FFTW_MEASURE);
  }
  ~ReferenceRebuild() {
    fftw_destroy_plan(m_c2r);
    fftw_destroy_plan(m_r2c);
    fftw_destroy_plan(m_idft);
    fftw_free(m_cepIn);
    fftw_free(m_cepOut);
    fftw_free(m_foldIn);
    fftw_free(m_foldOut);
    fftw_free(m_spec);
    fftw_free(m_imp);
  }

  void Run(double cf, double x) {
    const int n = kTablePoints, mid = n / 2;
    // External response on the grid at the centre, relative to it, moved by x.
    m_shiftedGrid = m_grid;
    m_shiftedGrid += cf;
    m_external.GetCorrection(m_ext, m_shiftedGrid);
    m_ext *= -1.0;
    const double levelAtCF = m_ext[mid];
    m_ext -= levelAtCF;
    // A: the table shifted by its offset and x, less the middle.
    m_shiftedGrid = m_grid;
    m_shiftedGrid += kTableOffsetHz + x;
    m_spline.Interpolate(m_resp, m_grid, m_levels, m_shiftedGrid);
    m_resp -= m_resp[mid];
    // B: the minimum phase through 513 uniform points.
    const double step = (m_grid[n - 1] - m_grid[0]) / 512.0;
    m_uniform.Resize(513);
    for (int k = 0; k < 513; ++k) m_uniform[k] = m_grid[0] + k * step;
    m_spline.Interpolate(m_logMag, m_grid, m_resp, m_uniform);
    for (int k = 0; k < 513; ++k) {
      m_cepIn[k][0] = m_logMag[k] / 8.68588963806504;
      m_cepIn[k][1] = 0.0;
    }
    fftw_execute(m_c2r);
    m_foldIn[0] = m_cepOut[0] / 1024.0;
    for (int k = 1; k < 512; ++k) m_foldIn[k] = 2.0 * m_cepOut[k] / 1024.0;
    m_foldIn[512] = m_cepOut[512] / 1024.0;
    std::fill(m_foldIn + 513, m_foldIn + 1024, 0.0);
    fftw_execute(m_r2c);
    m_uniformPhase.Resize(513);
    for (int k = 0; k < 513; ++k) m_uniformPhase[k] = m_foldOut[k][1];
    m_spline.Interpolate(m_phase, m_uniform, m_uniformPhase, m_grid);
    // C: the external part at x.
    m_shiftedGrid = m_grid;
    m_shiftedGrid += x;
    m_hermite.Interpolate(m_shifted, m_grid, m_ext, m_shiftedGrid);
    m_shifted -= m_shifted[mid];
    m_resp += m_shifted;
    // H: the negated response on the window, as real and imaginary parts.
    int i0 = 0, i1 = 0;
    Edges(m_grid, -(kBandwidthHz / 2 + 3e6), kBandwidthHz / 2 + 3e6, i0, i1);
    const int m = i1 - i0 + 1;
    m_corrF.Resize(m);
    m_corrI.Resize(m);
    m_corrQ.Resize(m);
    double df = 1e9;
    for (int i = 0; i < m; ++i) {
      m_corrF[i] = m_grid[i0 + i];
      const double mag = std::pow(10.0, -m_resp[i0 + i] / 20.0);
      m_corrI[i] = mag * std::cos(-m_phase[i0 + i]);
      m_corrQ[i] = mag * std::sin(-m_phase[i0 + i]);
      if (i > 0) df = std::min(df, m_corrF[i] - m_corrF[i - 1]);
    }
    // J: the N-point design grid, the band, the splines and L.
    int N = static_cast<int>(std::floor(kSampleRateHz / df)) + 1;
    if (N % 2 == 0) ++N;
    N = std::clamp(N, 101, 1001);
    const int h = (N - 1) / 2;
    m_design.Resize(N);
    for (int k = 0; k < N; ++k) m_design[k] = (k - h) * kSampleRateHz / N;
    int b0 = 0, b1 = 0;
    Edges(m_design, -kBandwidthHz / 2, kBandwidthHz / 2, b0, b1);
    m_band.Resize(b1 - b0 + 1);
    for (int k = b0; k <= b1; ++k) m_band[k - b0] = m_design[k];
    m_spline.Interpolate(m_bandI, m_corrF, m_corrI, m_band);
    m_spline.Interpolate(m_bandQ, m_corrF, m_corrQ, m_band);
    Extend(m_bandI, b0, b1, N, 0);
    Extend(m_bandQ, b0, b1, N, 1);
    fftw_execute(m_idft);
    // The level at the IF offset and the scaling of the centred taps.
    for (int i = 0; i < n; ++i) m_mags[i] = std::pow(10.0, (m_resp[i] - m_shifted[i]) / 20.0);
    m_ratioAt[0] = -x;
    m_ratioAt[1] = 0.0;
    m_spline.Interpolate(m_ratio, m_grid, m_mags, m_ratioAt);
    double sumRe = 0.0, sumIm = 0.0;
    for (int k = 0; k < N; ++k) {
      sumRe += m_imp[k][0];
      sumIm += m_imp[k][1];
    }
    const double scale = m_ratio[0] / m_ratio[1] / std::hypot(sumRe, sumIm);
    m_taps.Resize(N);
    for (int k = 0; k < N; ++k) {
      const int j = (k - h + N) % N;
      m_taps[k] = Cplx64{m_imp[j][0] * scale, m_imp[j][1] * scale};
    }
  }

  const VecCplx64& Taps() const { return m_taps; }

 private:
  // L on one part (0 real, 1 imaginary) into the transform's input, 0 Hz at index 0.
  void Extend(const VecReal64& band, int b0, int b1, int N, int part) {
    const int nb = b1 - b0 + 1, fit = std::min(10, nb), h = (N - 1) / 2;
    const auto put = [&](int k, double v) { m_spec[(k + N - h) % N][part] = v; };
    for (int i = 0; i < nb; ++i) put(b0 + i, band[i]);
    const auto side = [&](int from, int to, int firstBand, double end, bool endFirst) {
      const double edge = m_design[endFirst ? b0 : b1];
      const double span = end - edge;
      m_fitX.Resize(fit + 1);
      m_fitY.Resize(fit + 1);
      for (int j = 0; j < fit; ++j) {
        m_fitX[j + (endFirst ? 1 : 0)] = (m_design[b0 + firstBand + j] - edge) / span;
        m_fitY[j + (endFirst ? 1 : 0)] = band[firstBand + j];
      }
      m_fitX[endFirst ? 0 : fit] = 1.0;
      m_fitY[endFirst ? 0 : fit] = 0.0;
      LeastSqrFit::Polyfit(m_poly, m_fitX, m_fitY, 2);
      for (int k = from; k < to; ++k) {
        double v = 0.0;
        LeastSqrFit::Polyval(v, (m_design[k] - edge) / span, m_poly);
        put(k, v);
      }
    };
    if (b0 > 0) side(0, b0, 0, m_design[0], true);
    if (b1 < N - 1) side(b1 + 1, N, nb - fit, m_design[N - 1], false);
  }

  VecReal64 m_grid, m_levels;
  VYX_API::test::FunctionExternalCorrection m_external{SlopedExternalDb};
  Spline m_spline;
  CubicHermiteInterpolation m_hermite;
  VecReal64 m_shiftedGrid, m_ext, m_resp, m_uniform, m_logMag, m_uniformPhase, m_phase, m_shifted;
  VecReal64 m_corrF, m_corrI, m_corrQ, m_design, m_band, m_bandI, m_bandQ, m_fitX, m_fitY, m_poly;
  VecReal64 m_mags{kTablePoints}, m_ratio;
  VecReal64 m_ratioAt{2};
  VecCplx64 m_taps;
  fftw_complex *m_cepIn, *m_foldOut, *m_spec, *m_imp;
  double *m_cepOut, *m_foldIn;
  fftw_plan m_c2r, m_r2c, m_idft;
};

void RefRebuild(benchmark::State& state) {
  ReferenceRebuild ref;
  ref.Run(kCentreHz[0], kIFOffsetHz[0]);
  // The reference must design the same filter as the object.
  auto cc = MakeCorrection(SlopedCorrection());
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  cc->GetChannel(holder);
  const auto* filter = dynamic_cast<VYX_API::ChannelCorrectionFilter*>(holder.get());
  double worst = filter != nullptr && filter->GetTaps().GetSize() == ref.Taps().GetSize() ? 0.0 : 1.0;
  for (int k = 0; worst < 1.0 && k < ref.Taps().GetSize(); ++k) {
    worst = std::max(worst, std::hypot(filter->GetTaps()[k].re - ref.Taps()[k].re,
                                       filter->GetTaps()[k].im - ref.Taps()[k].im));
  }
  if (worst > 1e-6) state.SkipWithError("the reference designs another filter");
  int tuning = 0;
  for (auto _ : state) {
    tuning ^= 1;
    ref.Run(kCentreHz[tuning], kIFOffsetHz[tuning]);
    benchmark::DoNotOptimize(ref.Taps().GetPtr(0));
  }
}

// ---- ApplyToIQ ------------------------------------------------------------------------------

void OursApplyToIQ(benchmark::State& state) {
  auto cc = MakeCorrection(nullptr);
  const VecCplx32 in = RandomCplx(kBlock, 2);
  VecCplx32 out;
  if (cc->ApplyToIQ(out, in) != 0 || out.GetSize() != kBlock - cc->GetFilterLength()) {
    state.SkipWithError("ApplyToIQ failed");
  }
  for (auto _ : state) {
    cc->ApplyToIQ(out, in);
    benchmark::DoNotOptimize(out.DataPtr());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations()) * kBlock);
}

void RefApplyToIQ(benchmark::State& state) {
  auto cc = MakeCorrection(nullptr);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  cc->GetChannel(holder);
  const auto* filter = dynamic_cast<VYX_API::ChannelCorrectionFilter*>(holder.get());
  if (filter == nullptr || filter->GetTaps().GetSize() != 1001) {
    state.SkipWithError("not the 1,001-tap design");
    return;
  }
  BenchSupport::TimeFftwOverlapSave(state, filter->GetTaps(), RandomCplx(kBlock, 2), kFftSize);
  state.SetItemsProcessed(static_cast<long>(state.iterations()) * kBlock);
}

}  // namespace

BENCHMARK(OursRebuild)->Name("ours:OrlinChannelCorrection_RebuildAfterRetune")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefRebuild)->Name("ref_sigcore_fftw:OrlinChannelCorrection_RebuildAfterRetune")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursApplyToIQ)->Name("ours:OrlinChannelCorrection_ApplyToIQ_1001taps")->Unit(benchmark::kMillisecond);
BENCHMARK(RefApplyToIQ)->Name("ref_fftw_ols:OrlinChannelCorrection_ApplyToIQ_1001taps")->Unit(benchmark::kMillisecond);
