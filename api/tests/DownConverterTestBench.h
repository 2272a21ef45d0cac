#pragma once
// Shared fixtures of the IQ stream down-converter tests: ADC tone blocks,
// the whole chain run block by block as the streaming engine runs it, a
// double-precision model of the half-band responses and a channel correction
// with a known impulse response.

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "api/consumers/HalfBandTable.h"
#include "api/consumers/IQStreamDownConverter.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "sigcore/infra/VecCplx32.h"

namespace vyx_test {

using Cd = std::complex<double>;
constexpr double kAdcRate = 112000000.0;
constexpr int kBlock = 65536;
constexpr double kPi = 3.14159265358979323846;

// Real ADC tone: round(amplitude * cos(2 pi freq n / rate + phase)) for n
// from `first` on.
inline std::vector<std::int16_t> AdcTone(double freqHz, double amplitude, std::int64_t first, int count,
                                         double phase = 0.3) {
  std::vector<std::int16_t> x(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double n = static_cast<double>(first + i);
    // The phase is reduced in integer cycles first, so that long streams keep
    // double precision.
    const double cycles = std::fmod(freqHz / kAdcRate * n, 1.0);
    x[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(amplitude * std::cos(2.0 * kPi * cycles + phase)));
  }
  return x;
}

// Deterministic pseudo-random ADC samples.
inline std::vector<std::int16_t> AdcNoise(int count, std::uint32_t seed) {
  std::vector<std::int16_t> x(static_cast<std::size_t>(count));
  std::uint32_t s = seed;
  for (auto& v : x) {
    s = s * 1664525u + 1013904223u;
    v = static_cast<std::int16_t>(static_cast<int>(s >> 16) - 32768);
  }
  return x;
}

// Configures a converter for the streaming engine's block size and a rate of
// 112 MS/s and initialises it; the result of Init.
inline bool Configure(VYX_API::IQStreamDownConverter& c, double ifHz, double bandwidthHz, double targetScale = -1.0,
                  double gain = 1.0) {
  c.SetParameters(ifHz, kAdcRate, bandwidthHz, gain, kBlock);
  double scale = 0.0;
  double delay = 0.0;
  return c.Init(targetScale, &scale, &delay);
}

// The bucket bandwidth of decimation d.
inline double Bucket(int d) { return 9765.625 * 8192.0 / d; }

// One block through every stage, as the engine runs them; appends the
// complex output to out.
inline bool RunBlock(VYX_API::IQStreamDownConverter& c, const std::int16_t* x, int count,
                     std::vector<Cd>& out) {
  DSPL::VecReal32 i1, q1, i2, q2;
  const bool first = c.IsQuarterRatePath() ? c.Stage1Quarter(x, count, i1, q1) : c.Stage1General(x, count, i1, q1);
  if (!first || !c.DecimateStages(0, i1, i2) || !c.DecimateStages(1, q1, q2)) return false;
  DSPL::VecCplx32 block(i2, q2);
  if (!c.Mix2AndEqualise(block)) return false;
  for (int k = 0; k < block.GetSize(); ++k) out.emplace_back(block[k].re, block[k].im);
  return true;
}

// A tone at ifHz + offsetHz through `blocks` blocks of the chain.
inline std::vector<Cd> RunTone(VYX_API::IQStreamDownConverter& c, double toneHz, double amplitude, int blocks) {
  std::vector<Cd> out;
  for (int b = 0; b < blocks; ++b) {
    const std::vector<std::int16_t> x = AdcTone(toneHz, amplitude, static_cast<std::int64_t>(b) * kBlock, kBlock);
    if (!RunBlock(c, x.data(), kBlock, out)) return {};
  }
  return out;
}

// Least-squares complex amplitude of a tone at freq (cycles per sample) in
// y[skip..], and the rms of what is left, relative to that amplitude.
inline std::pair<Cd, double> FitTone(const std::vector<Cd>& y, double freq, std::size_t skip) {
  Cd sum = 0.0;
  const std::size_t n = y.size() - skip;
  auto phasor = [&](std::size_t m) {
    const double cycles = std::fmod(freq * static_cast<double>(m), 1.0);
    return std::polar(1.0, 2.0 * kPi * cycles);
  };
  for (std::size_t m = skip; m < y.size(); ++m) sum += y[m] * std::conj(phasor(m));
  const Cd a = sum / static_cast<double>(n);
  double err = 0.0;
  for (std::size_t m = skip; m < y.size(); ++m) err += std::norm(y[m] - a * phasor(m));
  return {a, std::sqrt(err / static_cast<double>(n)) / std::abs(a)};
}

// |H(f)| of a half-band table (f in cycles per sample of its input).
inline double HalfBandGain(const VYX_API::HalfBandTable& t, double f) {
  const std::vector<double> h = t.Full();
  Cd sum = 0.0;
  for (std::size_t k = 0; k < h.size(); ++k) sum += h[k] * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(k));
  return std::abs(sum);
}

// |H| of the whole half-band chain of decimation d at offset f (Hz).
inline double ChainGain(int d, double offsetHz) {
  double g = HalfBandGain(VYX_API::HalfBandTable::FirstStage(d / 2), offsetHz / kAdcRate);
  int stages = 0;
  while ((2 << stages) < d) ++stages;
  double rate = kAdcRate / 2.0;
  for (int j = 0; j < stages; ++j) {
    g *= HalfBandGain(VYX_API::HalfBandTable::LaterStage(j, stages), offsetHz / rate);
    rate /= 2.0;
  }
  return g;
}

// A channel correction whose response to any input is the convolution with
// a fixed complex kernel centred on its index `centre` (or a fixed status).
class KernelCorrection : public VYX_API::ChannelCorrectionBase {
 public:
  KernelCorrection(std::vector<Cd> kernel, int centre) : m_kernel(std::move(kernel)), m_centre(centre) {}
  void SetStatus(VYX_API::ReturnStatus s) { m_status = s; }
  // A response that many samples shorter than the input.
  void SetShortening(int n) { m_shortening = n; }

  VYX_API::ReturnStatus ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) override {
    if (m_status != 0) return m_status;
    const int n = in.GetSize() - m_shortening;
    out.Resize(n);
    for (int i = 0; i < n; ++i) {
      Cd acc = 0.0;
      for (int k = 0; k < static_cast<int>(m_kernel.size()); ++k) {
        const int j = i - k + m_centre;
        if (j >= 0 && j < in.GetSize()) acc += m_kernel[static_cast<std::size_t>(k)] * Cd(in[j].re, in[j].im);
      }
      out[i] = DSPL::Cplx32{static_cast<float>(acc.real()), static_cast<float>(acc.imag())};
    }
    return 0;
  }
  void SetCorrectionTable(std::shared_ptr<VYX_API::ExternalCorrectionBase>) override {}
  void Invalidate() override {}
  void SetExternalGainDb(double) override {}
  VYX_API::ReturnStatus GetChannel(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>&) override {
    return VYX_API::errorNotSupported;
  }

 private:
  std::vector<Cd> m_kernel;
  int m_centre;
  VYX_API::ReturnStatus m_status = 0;
  int m_shortening = 0;
};

}  // namespace vyx_test
