// The stages of the IQ stream down-converter, one 65,536-sample ADC block
// per iteration, against liquid-dsp chains doing the same work:
//  - the first stage (mix to baseband and the first half-band decimation by
//    2, int16 in, I and Q out) on both paths at decimations 2, 4, 8, 64 and
//    8,192, against int16-to-complex conversion, nco_crcf_mix_block_down and
//    firdecim_crcf with the same half-band table;
//  - the later half-band stages of one rail (what one cascade thread does)
//    against a cascade of firdecim_rrrf with the same tables;
//  - the final stage (second mixer and complex equaliser) at decimation 2
//    with 1, 31, 127, 511, 561 and 1,001 equaliser taps (the last two the
//    channel corrections' lengths), against nco_crcf_mix_block_down and
//    firfilt_cccf, and at 561 and 1,001 taps against a VOLK chain on the same
//    taps: the product with a phasor table (volk_32fc_x2_multiply_32fc) and
//    a FIR of one volk_32fc_x2_dot_prod_32fc per output.
// Counters: ns_per_in, nanoseconds per ADC input sample of the block, and
// load_pct, the stage's share of one core at the real-time rate (one block
// every 65,536 / 112 MS/s = 585 us).  Both are inverted rates, which the
// console prints with an "s" suffix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>  // before liquid.h: its complex type is then std::complex<float>
#include <cstdint>
#include <utility>
#include <vector>

#include <liquid/liquid.h>
#include <volk/volk.h>

#include "api/consumers/HalfBandTable.h"
#include "api/consumers/IQStreamDownConverter.h"
#include "api/tests/DownConverterTestBench.h"
#include "bench/VolkReference.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

using VYX_API::HalfBandTable;
using VYX_API::IQStreamDownConverter;

namespace {

using vyx_test::Bucket;
using vyx_test::kAdcRate;
using vyx_test::kBlock;
using vyx_test::kPi;
constexpr double kBudgetSeconds = kBlock / kAdcRate;
constexpr double kQuarterIf = 28e6 + 12345.678;  // the residual rotation in use
constexpr double kGeneralIf = 20e6;              // a second mixer at decimation 2

void Report(benchmark::State& state) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ns_per_in"] =
      benchmark::Counter(iterations * kBlock * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["load_pct"] = benchmark::Counter(iterations * kBudgetSeconds / 100.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<std::int16_t> AdcBlock() {
  std::vector<std::int16_t> x(kBlock);
  std::uint32_t s = 7;
  for (int i = 0; i < kBlock; ++i) {
    s = s * 1664525u + 1013904223u;
    const double tone = 8000.0 * std::cos(2.0 * kPi * 0.3 * i);
    x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(tone + static_cast<int>(s >> 20) - 2048);
  }
  return x;
}

std::vector<float> FullTaps(const HalfBandTable& t, double scale) {
  std::vector<float> h;
  for (double v : t.Full()) h.push_back(static_cast<float>(v * scale));
  return h;
}

// An equaliser of `taps` complex taps, all well above the trim threshold.
vyx_test::KernelCorrection EqualiserOf(int taps) {
  std::vector<std::complex<double>> kernel;
  for (int k = 0; k < taps; ++k) {
    const double w = 0.6 - 0.4 * std::cos(2.0 * kPi * (k + 1) / (taps + 1));
    kernel.emplace_back(w, 0.1 * w);
  }
  return vyx_test::KernelCorrection(std::move(kernel), taps / 2);
}

bool Prepare(IQStreamDownConverter& c, double ifHz, int d) {
  c.SetParameters(ifHz, kAdcRate, Bucket(d), 1.0, kBlock);
  return c.GetDecimation() == d && c.Init(-1.0, nullptr, nullptr);
}

// ---- first stage ---------------------------------------------------------------

template <bool Quarter>
void OursStage1(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  IQStreamDownConverter c;
  if (!Prepare(c, Quarter ? kQuarterIf : kGeneralIf, d)) {
    state.SkipWithError("set-up refused");
    return;
  }
  const std::vector<std::int16_t> x = AdcBlock();
  DSPL::VecReal32 i, q;
  for (auto _ : state) {
    if constexpr (Quarter) {
      c.Stage1Quarter(x.data(), kBlock, i, q);
    } else {
      c.Stage1General(x.data(), kBlock, i, q);
    }
    benchmark::DoNotOptimize(i.DataPtr());
    benchmark::DoNotOptimize(q.DataPtr());
  }
  Report(state);
}

// int16 to complex, NCO mix down by the IF, half-band decimation by 2 with
// the same table.
template <bool Quarter>
void RefLiquidStage1(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const double ifHz = Quarter ? kQuarterIf : kGeneralIf;
  const std::vector<float> h = FullTaps(HalfBandTable::FirstStage(d / 2), 2.0 / 32767.0);
  firdecim_crcf decim = firdecim_crcf_create(2, const_cast<float*>(h.data()), static_cast<unsigned>(h.size()));
  nco_crcf nco = nco_crcf_create(LIQUID_NCO);
  nco_crcf_set_frequency(nco, static_cast<float>(2.0 * kPi * ifHz / kAdcRate));
  const std::vector<std::int16_t> x = AdcBlock();
  std::vector<liquid_float_complex> z(kBlock), mixed(kBlock), out(kBlock / 2);
  for (auto _ : state) {
    for (int n = 0; n < kBlock; ++n) z[static_cast<std::size_t>(n)] = static_cast<float>(x[static_cast<std::size_t>(n)]);
    nco_crcf_mix_block_down(nco, z.data(), mixed.data(), kBlock);
    firdecim_crcf_execute_block(decim, mixed.data(), kBlock / 2, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  nco_crcf_destroy(nco);
  firdecim_crcf_destroy(decim);
  Report(state);
}

// ---- later stages, one rail --------------------------------------------------------

void OursCascade(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  IQStreamDownConverter c;
  if (!Prepare(c, kGeneralIf, d)) {
    state.SkipWithError("set-up refused");
    return;
  }
  const std::vector<std::int16_t> x = AdcBlock();
  DSPL::VecReal32 i, q, out;
  c.Stage1General(x.data(), kBlock, i, q);
  for (auto _ : state) {
    c.DecimateStages(0, i, out);
    benchmark::DoNotOptimize(out.DataPtr());
  }
  Report(state);
}

void RefLiquidCascade(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  int stages = 0;
  while ((2 << stages) < d) ++stages;
  std::vector<std::vector<float>> taps;
  std::vector<firdecim_rrrf> q;
  for (int j = 0; j < stages; ++j) {
    taps.push_back(FullTaps(HalfBandTable::LaterStage(j, stages), 1.0));
    q.push_back(firdecim_rrrf_create(2, taps.back().data(), static_cast<unsigned>(taps.back().size())));
  }
  std::vector<float> in(kBlock / 2), a(kBlock / 2), b(kBlock / 2);
  for (int n = 0; n < kBlock / 2; ++n) in[static_cast<std::size_t>(n)] = std::sin(0.01f * n);
  for (auto _ : state) {
    const float* src = in.data();
    float* dst = a.data();
    unsigned len = kBlock / 2;
    if (stages == 0) std::copy(in.begin(), in.end(), a.begin());
    for (int j = 0; j < stages; ++j) {
      firdecim_rrrf_execute_block(q[static_cast<std::size_t>(j)], const_cast<float*>(src), len / 2, dst);
      len /= 2;
      src = dst;
      dst = (dst == a.data()) ? b.data() : a.data();
    }
    benchmark::DoNotOptimize(src);
  }
  for (firdecim_rrrf f : q) firdecim_rrrf_destroy(f);
  Report(state);
}

// ---- final stage at decimation 2 -----------------------------------------------------

void OursFinal(benchmark::State& state) {
  const int taps = static_cast<int>(state.range(0));
  vyx_test::KernelCorrection correction = EqualiserOf(taps);
  IQStreamDownConverter c;
  c.SetChannelCorrection(&correction);
  if (!Prepare(c, kGeneralIf, 2) || c.GetEqualiserTaps().GetSize() != taps || c.GetSecondMixerTableLength() == 0) {
    state.SkipWithError("set-up refused");
    return;
  }
  DSPL::VecCplx32 block(kBlock / 2);
  for (int n = 0; n < kBlock / 2; ++n) block[n] = DSPL::Cplx32{std::sin(0.01f * n), std::cos(0.013f * n)};
  for (auto _ : state) {
    c.Mix2AndEqualise(block);
    benchmark::DoNotOptimize(block.DataPtr());
  }
  Report(state);
}

void RefLiquidFinal(benchmark::State& state) {
  const int taps = static_cast<int>(state.range(0));
  std::vector<liquid_float_complex> h(static_cast<std::size_t>(taps));
  for (int k = 0; k < taps; ++k) h[static_cast<std::size_t>(k)] = liquid_float_complex(1.0f / (k + 1), 0.1f);
  firfilt_cccf f = firfilt_cccf_create(h.data(), static_cast<unsigned>(taps));
  nco_crcf nco = nco_crcf_create(LIQUID_NCO);
  nco_crcf_set_frequency(nco, static_cast<float>(2.0 * kPi * 196.0 / 56e6));
  std::vector<liquid_float_complex> block(kBlock / 2), mixed(kBlock / 2);
  for (int n = 0; n < kBlock / 2; ++n)
    block[static_cast<std::size_t>(n)] = liquid_float_complex(std::sin(0.01f * n), std::cos(0.013f * n));
  for (auto _ : state) {
    nco_crcf_mix_block_down(nco, block.data(), mixed.data(), kBlock / 2);
    firfilt_cccf_execute_block(f, mixed.data(), kBlock / 2, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  nco_crcf_destroy(nco);
  firfilt_cccf_destroy(f);
  Report(state);
}

// The second mixer as a phasor table (of the converter's frequency) times the
// block, then the dot-product FIR on the converter's own equaliser taps.
void RefVolkFinal(benchmark::State& state) {
  const int taps = static_cast<int>(state.range(0));
  vyx_test::KernelCorrection correction = EqualiserOf(taps);
  IQStreamDownConverter c;
  c.SetChannelCorrection(&correction);
  if (!Prepare(c, kGeneralIf, 2) || c.GetEqualiserTaps().GetSize() != taps) {
    state.SkipWithError("set-up refused");
    return;
  }
  const DSPL::VecCplx32 h = c.GetEqualiserTaps();
  constexpr int n = kBlock / 2;
  std::vector<lv_32fc_t> phasors(n), block(n), mixed(n), reversed(static_cast<std::size_t>(taps));
  const double w = 2.0 * kPi * c.GetSecondMixerFrequency() / 56e6;
  for (int i = 0; i < n; ++i) {
    phasors[static_cast<std::size_t>(i)] = lv_32fc_t(static_cast<float>(std::cos(w * i)), static_cast<float>(-std::sin(w * i)));
    block[static_cast<std::size_t>(i)] = lv_32fc_t(std::sin(0.01f * i), std::cos(0.013f * i));
  }
  for (int k = 0; k < taps; ++k) reversed[static_cast<std::size_t>(k)] = {h[taps - 1 - k].re, h[taps - 1 - k].im};
  const std::size_t hist = static_cast<std::size_t>(taps - 1);
  std::vector<lv_32fc_t> line(hist + n);
  for (auto _ : state) {
    volk_32fc_x2_multiply_32fc(line.data() + hist, block.data(), phasors.data(), n);
    for (int i = 0; i < n; ++i)
      volk_32fc_x2_dot_prod_32fc(&mixed[static_cast<std::size_t>(i)], line.data() + i, reversed.data(),
                                 static_cast<unsigned>(taps));
    std::copy(line.end() - static_cast<std::ptrdiff_t>(hist), line.end(), line.begin());
    benchmark::DoNotOptimize(mixed.data());
  }
  Report(state);
}

void Decimations(benchmark::internal::Benchmark* b) {
  for (int d : {2, 4, 8, 64, 8192}) b->Arg(d);
}

void EqualiserTaps(benchmark::internal::Benchmark* b) {
  for (int t : {1, 31, 127, 511, 561, 1001}) b->Arg(t);
}

}  // namespace

BENCHMARK(OursStage1<true>)->Name("ours:Stage1Quarter")->Apply(Decimations);
BENCHMARK(RefLiquidStage1<true>)->Name("ref_liquid:Stage1Quarter")->Apply(Decimations);
BENCHMARK(OursStage1<false>)->Name("ours:Stage1General")->Apply(Decimations);
BENCHMARK(RefLiquidStage1<false>)->Name("ref_liquid:Stage1General")->Apply(Decimations);
BENCHMARK(OursCascade)->Name("ours:DecimateStagesOneRail")->Apply(Decimations);
BENCHMARK(RefLiquidCascade)->Name("ref_liquid:DecimateStagesOneRail")->Apply(Decimations);
BENCHMARK(OursFinal)->Name("ours:Mix2AndEqualiseD2")->Apply(EqualiserTaps);
BENCHMARK(RefLiquidFinal)->Name("ref_liquid:Mix2AndEqualiseD2")->Apply(EqualiserTaps);
BENCHMARK(RefVolkFinal)->Name("ref_volk:Mix2AndEqualiseD2")->Arg(561)->Arg(1001);
