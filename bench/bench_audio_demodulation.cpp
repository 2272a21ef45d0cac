// The audio demodulation chain.
//
// ours:Block<mode>: one 448,000-sample IF block (4 ms at 112 MHz) through
// the whole chain on one core (conversion, coarse mixer, decimate by 14 on I
// and Q, fine mixer, the decimating stages, channel filter, detector, audio
// filter, DC blocker and resampler); the counter RTF is the processing time
// over the block's 4 ms (goal: at most 0.25).
//
// ours:Decimate14_IQ against ref_volk:Decimate14_IQ: the decimate-by-14
// stage on I and Q (41 taps, 448,000 samples each, delay line carried) and
// the same 41-tap outputs computed by VOLK's real dot product
// (volk_32f_x2_dot_prod_32f) over a buffer holding the history and the block;
// both sides are checked to agree before timing.
#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/consumers/AudioDemodulator.h"
#include "api/consumers/AudioFilterTables.h"
#include "bench/BenchSupport.h"
#include "sigcore/dsp/SFIRFilterDec.h"
#include "sigcore/infra/TargetLib.h"

using namespace DSPL;
using VYX_API::AudioDemodulator;

namespace {

constexpr int kBlock = AudioDemodulator::kBlockLength;
constexpr int kFactor = AudioDemodulator::kDecimation;
constexpr double kBlockSeconds = 0.004;

std::vector<std::int16_t> IfBlock() {
  std::vector<std::int16_t> x(kBlock);
  for (int n = 0; n < kBlock; ++n) {
    const double t = n / 112e6;
    x[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(
        std::lround(8000.0 * std::cos(2.0 * M_PI * 10.7e6 * t + 2.5 * std::sin(2.0 * M_PI * 1000.0 * t))));
  }
  return x;
}

void OursBlock(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> samples = IfBlock();
  AudioDemodulator d;
  d.Prepare(10.7e6 + 1234.5, 112e6);
  d.SetMode(mode);
  VecReal32 input(kBlock), i, q, di, dq, output;
  VecCplx32 baseband;
  auto once = [&] {
    TargetLib::Convert_16s32f(samples.data(), input.DataPtr(), kBlock);
    d.MixCoarse(input, i, q);
    d.Decimate(i, q, di, dq);
    baseband.Resize(di.GetSize());
    TargetLib::RealToCplx_32f(di.DataPtr(), dq.DataPtr(), baseband.DataPtr(), di.GetSize());
    d.MixFine(baseband);
    d.ProcessBlock(baseband, output);
  };
  once();
  for (auto _ : state) {
    once();
    benchmark::DoNotOptimize(output.DataPtr());
  }
  state.counters["RTF"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds,
                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct IQ {
  VecReal32 i = BenchSupport::RandomReal(kBlock, 1);
  VecReal32 q = BenchSupport::RandomReal(kBlock, 2);
};

void OursDecimate14(benchmark::State& state) {
  const IQ in;
  const VecReal32 taps = VYX_API::AudioFilterTables::D14.ToVector();
  SFIRFilterDec fi(taps, kFactor, 0), fq(taps, kFactor, 0);
  VecReal32 oi, oq;
  for (auto _ : state) {
    fi.Apply(oi, in.i);
    fq.Apply(oq, in.q);
    benchmark::DoNotOptimize(oi.DataPtr());
    benchmark::DoNotOptimize(oq.DataPtr());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations()) * 2 * kBlock);
}

// The reference: out[m] = sum_k h[k] x[m*14 - k] as a dot product of the
// reversed taps with the 41 samples ending at m*14, over history + block.
struct VolkDecimator {
  std::vector<float> reversed;
  std::vector<float> buffer;  // 40 history samples, then the block
  explicit VolkDecimator(const VecReal32& taps) : reversed(static_cast<std::size_t>(taps.GetSize())) {
    const int t = taps.GetSize();
    for (int k = 0; k < t; ++k) reversed[static_cast<std::size_t>(k)] = taps[t - 1 - k];
    buffer.assign(static_cast<std::size_t>(t - 1 + kBlock), 0.0f);
  }
  void Apply(const float* in, float* out) {
    const std::size_t hist = reversed.size() - 1;
    std::memcpy(buffer.data() + hist, in, sizeof(float) * kBlock);
    for (int m = 0; m < kBlock / kFactor; ++m) {
      volk_32f_x2_dot_prod_32f(&out[m], buffer.data() + static_cast<std::size_t>(m) * kFactor, reversed.data(),
                               static_cast<unsigned>(reversed.size()));
    }
    std::memmove(buffer.data(), buffer.data() + kBlock, sizeof(float) * hist);
  }
};

void RefVolkDecimate14(benchmark::State& state) {
  const IQ in;
  const VecReal32 taps = VYX_API::AudioFilterTables::D14.ToVector();
  // Both sides give the same outputs (two blocks, so the history counts).
  {
    SFIRFilterDec fi(taps, kFactor, 0);
    VolkDecimator v(taps);
    VecReal32 ours;
    std::vector<float> ref(kBlock / kFactor);
    for (int b = 0; b < 2; ++b) {
      fi.Apply(ours, in.i);
      v.Apply(in.i.DataPtr(), ref.data());
      for (int m = 0; m < kBlock / kFactor; ++m) {
        if (std::fabs(ours[m] - ref[static_cast<std::size_t>(m)]) > 1e-5f) {
          state.SkipWithError("the VOLK decimator disagrees with ours");
          return;
        }
      }
    }
  }
  VolkDecimator vi(taps), vq(taps);
  std::vector<float> oi(kBlock / kFactor), oq(kBlock / kFactor);
  for (auto _ : state) {
    vi.Apply(in.i.DataPtr(), oi.data());
    vq.Apply(in.q.DataPtr(), oq.data());
    benchmark::DoNotOptimize(oi.data());
    benchmark::DoNotOptimize(oq.data());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations()) * 2 * kBlock);
}

}  // namespace

BENCHMARK(OursBlock)->Name("ours:Block")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursDecimate14)->Name("ours:Decimate14_IQ")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefVolkDecimate14)->Name("ref_volk:Decimate14_IQ")->Unit(benchmark::kMicrosecond);
