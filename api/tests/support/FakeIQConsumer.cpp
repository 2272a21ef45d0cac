/*
 * Synthesises repeatable ADC captures for tests. Codes builds a voltage record from the chosen
 * signal, adds optional noise and quantises it to 16 bits; Capture scales those codes to floats,
 * and GetADCSamples delivers them through the writeSamples hook. PowerDbm goes the other way, from
 * samples in volts to power into 50 ohm, and serves GetADCPower through the readSamples hook. The
 * signal depends only on the members and the sample index, so equal settings give equal captures.
 */
#include "api/tests/support/FakeIQConsumer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace VYX_API::test {

namespace {

// Peak amplitude in volts of a sinusoid of the given power into 50 ohm.
double AmplitudeFromDbm(double dBm) { return std::sqrt(2.0 * 50.0 * std::pow(10.0, (dBm - 30.0) / 10.0)); }

// PRBS-9 (x^9 + x^5 + 1) bit sequence: the phase of each comb line is 0 or pi.
std::vector<int> Prbs9(int n) {
  std::vector<int> bits(static_cast<std::size_t>(n));
  // The register must not start at zero, since the feedback would then stay zero. From all ones
  // the first five bits are 0 and the sixth is 1, and the sequence repeats after 511 bits.
  unsigned state = 0x1FFu;
  for (int i = 0; i < n; ++i) {
    const unsigned bit = ((state >> 8) ^ (state >> 4)) & 1u;
    state = ((state << 1) | bit) & 0x1FFu;
    bits[static_cast<std::size_t>(i)] = static_cast<int>(bit);
  }
  return bits;
}

}  // namespace

void FakeIQConsumer::AddComb(std::vector<double>& volts, const std::vector<std::complex<double>>& lines) const {
  const std::size_t n = volts.size();
  const double twoPi = 2.0 * std::numbers::pi;
  const double samplesPerPeriod = kSampleRateHz / combSpacingHz;
  const double period = std::round(samplesPerPeriod);
  // The shortcut needs a whole number of samples per period and a period shorter than the capture.
  // A ratio of 400 with 10000 samples builds a 400-entry table and repeats it; a ratio of 400.5
  // falls through to the direct sum over lines and samples.
  if (std::fabs(samplesPerPeriod - period) < 1e-6 && period >= 1.0 && period < static_cast<double>(n)) {
    // Line k lies at the first line's frequency plus k / P cycles a sample: one period of
    // the lines about the first, sum of a_k e^(j 2 pi k m / P), carried on the first.
    const std::size_t p = static_cast<std::size_t>(period);
    std::vector<std::complex<double>> turns(p), baseband(p);
    for (std::size_t m = 0; m < p; ++m) turns[m] = std::polar(1.0, twoPi * static_cast<double>(m) / period);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Steps through the table of turns modulo p without multiplying. As step is below p, one
      // subtraction is enough: for p = 8 and k = 3 the index runs 0, 3, 6, 1, 4.
      const std::size_t step = k % p;
      std::size_t at = 0;
      for (std::size_t m = 0; m < p; ++m) {
        baseband[m] += lines[k] * turns[at];
        at += step;
        if (at >= p) at -= p;
      }
    }
    const std::complex<double> step = std::polar(1.0, twoPi * combFirstLineHz / kSampleRateHz);
    std::complex<double> carrier(1.0, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      // The carrier's phase taken afresh every 1024 samples so rounding does not accumulate.
      if (i % 1024 == 0) carrier = std::polar(1.0, twoPi * combFirstLineHz * static_cast<double>(i) / kSampleRateHz);
      volts[i] += (carrier * baseband[i % p]).real();
      carrier *= step;
    }
    return;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double f = combFirstLineHz + static_cast<double>(k) * combSpacingHz;
    const double a = std::abs(lines[k]);
    const double phase = std::arg(lines[k]);
    for (std::size_t i = 0; i < n; ++i) {
      // The real part of the same complex line as in the shortcut, so both paths describe the same
      // comb.
      volts[i] += a * std::cos(twoPi * f * static_cast<double>(i) / kSampleRateHz + phase);
    }
  }
}

std::vector<std::int16_t> FakeIQConsumer::Codes(std::int32_t count) const {
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0u;
  // Starts at zero, so a signal that matches no branch leaves silence, or noise alone.
  std::vector<double> volts(n, 0.0);
  if (signal == Signal::Reflection) {
    // Gives the peak, not the RMS value: 0 dBm is sqrt(100 * 0.001), about 0.316 V.
    const double a = AmplitudeFromDbm(cwLevelDbm);
    const double w = 2.0 * std::numbers::pi * cwFrequencyHz / kSampleRateHz;
    for (std::size_t i = 0; i < n; ++i) {
      const std::complex<double> tone = std::polar(a, std::fmod(w * static_cast<double>(i), 2.0 * std::numbers::pi));
      const bool reflected = static_cast<std::int64_t>(i) >= reflectionStart;
      // The gain is applied before the real part is taken, so a complex gain turns the phase as
      // well as scaling the level.
      volts[i] = (reflected ? tone * reflectionGain : tone).real();
    }
  } else if (signal == Signal::CW) {
    const double a = AmplitudeFromDbm(cwLevelDbm);
    const std::complex<double> step = std::polar(1.0, 2.0 * std::numbers::pi * cwFrequencyHz / kSampleRateHz);
    std::complex<double> phasor(1.0, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      // Recompute the phase directly every 1024 samples so rounding does not accumulate.
      if (i % 1024 == 0) phasor = std::polar(1.0, 2.0 * std::numbers::pi * cwFrequencyHz * static_cast<double>(i) / kSampleRateHz);
      volts[i] = a * phasor.real();
      phasor *= step;
    }
  } else if (signal == Signal::PRBSComb) {
    const std::vector<int> bits = Prbs9(combLines);
    std::vector<std::complex<double>> lines(static_cast<std::size_t>(std::max(combLines, 0)));
    for (int k = 0; k < combLines; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      // Each line falls back on its own: with two entries in combLevelsDbm and four lines, the
      // last two use combLineLevelDbm. Phases do the same, falling back to the PRBS bit.
      const double level = i < combLevelsDbm.size() ? combLevelsDbm[i] : combLineLevelDbm;
      const double phase = i < combPhasesRad.size() ? combPhasesRad[i] : (bits[i] ? std::numbers::pi : 0.0);
      lines[i] = std::polar(AmplitudeFromDbm(level), phase);
    }
    AddComb(volts, lines);
  }
  if (noiseVolts > 0.0) {
    // A fixed linear congruential sequence: the same capture every call.
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < 12; ++j) {  // Irwin-Hall: approximately normal, unit variance
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits over 2^53 give a value from 0 up to but not including 1. Twelve of them
        // have a mean of 6 and a variance of 1, so subtracting 6 centres the noise and keeps it
        // within six times noiseVolts.
        sum += static_cast<double>(s >> 11) / 9007199254740992.0;
      }
      volts[i] += noiseVolts * (sum - 6.0);
    }
  }
  std::vector<std::int16_t> codes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = std::round(volts[i] / kFullScaleVolts * 32767.0);
    // Clipped before the cast, because converting an out-of-range double to int16_t is undefined.
    // Twice full scale would be 65534 and becomes 32767.
    codes[i] = static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, c)));
  }
  return codes;
}

// A scale of kFullScaleVolts / 32767 gives back volts, which PowerDbm expects.
std::vector<float> FakeIQConsumer::Capture(std::int32_t count, float scale) const {
  const std::vector<std::int16_t> codes = Codes(count);
  std::vector<float> out(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) out[i] = static_cast<float>(codes[i]) * scale;
  return out;
}

double FakeIQConsumer::PowerDbm(const std::vector<float>& samples) {
  if (samples.empty()) return -1000.0;
  double mean = 0.0;
  for (float v : samples) mean += v;
  mean /= static_cast<double>(samples.size());
  double ms = 0.0;
  // Taking out the mean keeps a DC offset from counting as power. A 0.316 V peak sine has a mean
  // square of 0.05, which over 50 ohm is 1 mW, or 0 dBm.
  for (float v : samples) ms += (v - mean) * (v - mean);
  ms /= static_cast<double>(samples.size());
  // A constant record has no AC power and log10 of zero is minus infinity, so it gets the same
  // floor value as an empty one.
  if (ms <= 0.0) return -1000.0;
  return 10.0 * std::log10(ms / 50.0) + 30.0;
}

ReturnStatus FakeIQConsumer::GetAcqInfo(ConsumerAcqInfo* out) {
  if (out == nullptr) return errorParameter;
  // Returns before the output is touched, so a scripted failure leaves the caller's record as it
  // was.
  if (acqInfoStatus != noError) return acqInfoStatus;
  *out = ConsumerAcqInfo{};
  out->recordFlags = statusWord;
  out->timestamp = timestamp;
  return noError;
}

ReturnStatus FakeIQConsumer::GetADCPower(double* dBm, const DSPL::VecReal32& samples) {
  if (dBm == nullptr) return errorParameter;
  if (!readSamples) return errorNotSupported;
  *dBm = PowerDbm(readSamples(samples));
  return noError;
}

ReturnStatus FakeIQConsumer::GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                                           std::uint64_t* timestampOut) {
  if (!captureValid) return errorDataNotReady;
  if (count < 0) return errorParameter;
  if (!writeSamples) return errorNotSupported;
  // Counted only after the checks pass, so refused requests do not show in captures. A count of
  // zero passes and delivers an empty record.
  ++captures;
  writeSamples(out, Capture(count, scale));
  if (timestampOut) *timestampOut = timestamp;
  return noError;
}

}  // namespace VYX_API::test
