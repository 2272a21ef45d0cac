#pragma once
// Test signals of the audio tests: one 4 ms block (448,000 samples at
// 112 MHz) of an FM or AM test tone on a carrier, and the measurements of
// the demodulated audio (tone frequency, peak-to-peak swing, share of the
// power in the tone, the cleanest stretch of a long recording, the tone's
// phase block by block).  With a carrier and a tone of whole kilohertz the
// signal repeats every millisecond, so one block serves as every block.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VYX_API::test {

inline constexpr double kAudioAdcRate = 112e6;
inline constexpr double kAudioRate = 32000.0;
inline constexpr int kAudioBlock = 448000;
// The tone the audio tests modulate, and the stretch of the audio from the
// emulated instrument whose tone they measure (128 ms, 128 tone cycles).
inline constexpr double kAudioToneHz = 1000.0;
inline constexpr std::size_t kAudioMeasured = 4096;

// FM: deviationHz of peak deviation at toneHz; AM: depth (0..1) at toneHz.
inline std::vector<std::int16_t> FmBlock(double carrierHz, double toneHz, double deviationHz, double amplitude) {
  std::vector<std::int16_t> x(kAudioBlock);
  const double beta = deviationHz / toneHz;
  for (int n = 0; n < kAudioBlock; ++n) {
    const double t = n / kAudioAdcRate;
    const double phase = 2.0 * M_PI * std::fmod(carrierHz * t, 1.0) + beta * std::sin(2.0 * M_PI * toneHz * t);
    x[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(std::lround(amplitude * std::cos(phase)));
  }
  return x;
}

inline std::vector<std::int16_t> AmBlock(double carrierHz, double toneHz, double depth, double amplitude) {
  std::vector<std::int16_t> x(kAudioBlock);
  for (int n = 0; n < kAudioBlock; ++n) {
    const double t = n / kAudioAdcRate;
    const double envelope = 1.0 + depth * std::cos(2.0 * M_PI * toneHz * t);
    x[static_cast<std::size_t>(n)] =
        static_cast<std::int16_t>(std::lround(amplitude * envelope * std::cos(2.0 * M_PI * std::fmod(carrierHz * t, 1.0))));
  }
  return x;
}

// Frequency from the mean spacing of upward zero crossings (interpolated).
inline double ToneFrequency(const std::vector<std::int16_t>& a, double rate) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (std::size_t n = 1; n < a.size(); ++n) {
    if (a[n - 1] < 0 && a[n] >= 0) {
      const double at = static_cast<double>(n - 1) + a[n - 1] / static_cast<double>(a[n - 1] - a[n]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

inline int PeakToPeak(const std::vector<std::int16_t>& a) {
  const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
  return static_cast<int>(*hi) - static_cast<int>(*lo);
}

// Share of the signal's power (mean removed) at toneHz: 1 for a pure tone.
inline double ToneShare(const std::vector<std::int16_t>& a, double toneHz, double rate) {
  double mean = 0.0;
  for (std::int16_t v : a) mean += v;
  mean /= static_cast<double>(a.size());
  double re = 0.0, im = 0.0, power = 0.0;
  for (std::size_t n = 0; n < a.size(); ++n) {
    const double v = a[n] - mean;
    re += v * std::cos(2.0 * M_PI * toneHz * static_cast<double>(n) / rate);
    im += v * std::sin(2.0 * M_PI * toneHz * static_cast<double>(n) / rate);
    power += v * v;
  }
  const double n = static_cast<double>(a.size());
  return power > 0.0 ? 2.0 * (re * re + im * im) / n / power : 0.0;
}

// The phase (degrees, -180 to 180) of toneHz in each whole block of `length`
// samples from sample `from` on, counted from the block's first sample.  A
// tone of whole cycles per block has the same phase in every block while it
// runs on without a gap; a gap of g samples turns it by 360 g toneHz / rate.
inline std::vector<double> BlockPhases(const std::vector<std::int16_t>& a, double toneHz, double rate,
                                       std::size_t length, std::size_t from = 0) {
  std::vector<double> phases;
  for (std::size_t at = from; at + length <= a.size(); at += length) {
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
      const double w = 2.0 * M_PI * toneHz * static_cast<double>(n) / rate;
      re += a[at + n] * std::cos(w);
      im -= a[at + n] * std::sin(w);
    }
    phases.push_back(std::atan2(im, re) * 180.0 / M_PI);
  }
  return phases;
}

// The difference b - a of two phases in degrees, brought into -180 to 180.
inline double PhaseStep(double a, double b) { return std::remainder(b - a, 360.0); }

// The tone in the stretch of `length` samples, in the second half of the
// audio (the level has settled there), whose share of the power at toneHz is
// highest: a loaded machine may lose blocks elsewhere.
struct CleanestTone {
  double share = 0.0;
  double frequency = 0.0;
};
inline CleanestTone FindCleanestTone(const std::vector<std::int16_t>& audio, double toneHz, std::size_t length,
                                     double rate) {
  CleanestTone best;
  for (std::size_t at = audio.size() / 2; at + length <= audio.size(); at += length / 4) {
    const std::vector<std::int16_t> part(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                         audio.begin() + static_cast<std::ptrdiff_t>(at + length));
    const double share = ToneShare(part, toneHz, rate);
    if (share > best.share) best = {share, ToneFrequency(part, rate)};
  }
  return best;
}

}  // namespace VYX_API::test
