#pragma once
// The strongest bin of a block of complex samples by a direct transform (no
// window: a tone on a bin centre keeps its amplitude), for end-to-end checks
// of a tone's place and level in an IQ block.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "api/exports/VYX_API.h"

namespace VYX_API::test {

struct StrongestBin {
  int bin = 0;             // 0 .. n - 1
  double amplitude = 0.0;  // peak, in the samples' unit
  // The bin's offset from the centre (Hz) at the given sample rate.
  double OffsetHz(int n, double rate) const { return (bin < n / 2 ? bin : bin - n) * rate / n; }
  // The amplitude as a level: peak volts in 50 ohms to dBm.
  double Dbm() const { return 20.0 * std::log10(amplitude) + 10.0; }
};

// The amplitude |X[k]| / N of every bin.
inline std::vector<double> BinAmplitudes(const std::vector<::Cplx32>& block) {
  const int n = static_cast<int>(block.size());
  std::vector<std::complex<double>> twiddle(n);
  for (int i = 0; i < n; ++i) twiddle[i] = std::polar(1.0, -2.0 * std::numbers::pi * i / n);
  std::vector<double> out(n);
  for (int k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    long long at = 0;
    for (int i = 0; i < n; ++i) {
      sum += std::complex<double>(block[i].i, block[i].q) * twiddle[at];
      at += k;
      if (at >= n) at -= n;
    }
    out[k] = std::abs(sum) / n;
  }
  return out;
}

// The amplitude |X[k]| / N of bin k alone (0 .. n - 1).
inline double BinAmplitude(const std::vector<::Cplx32>& block, int k) {
  const long long n = static_cast<long long>(block.size());
  std::complex<double> sum = 0.0;
  for (long long i = 0; i < n; ++i) {
    const double turn = static_cast<double>(i * k % n) / static_cast<double>(n);
    sum += std::complex<double>(block[i].i, block[i].q) * std::polar(1.0, -2.0 * std::numbers::pi * turn);
  }
  return std::abs(sum) / static_cast<double>(n);
}

inline StrongestBin FindStrongestBin(const std::vector<::Cplx32>& block) {
  const std::vector<double> bins = BinAmplitudes(block);
  StrongestBin best;
  for (int k = 0; k < static_cast<int>(bins.size()); ++k)
    if (bins[k] > best.amplitude) best = {k, bins[k]};
  return best;
}

}  // namespace VYX_API::test
