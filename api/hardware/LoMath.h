#pragma once
// Arithmetic the synthesizer drivers share: conversions that stay defined
// for any double and the frequency-grid helpers of the tuning code.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace VYX_API::lomath {

// The fractional-N modulus of the 24-bit first fraction (2^24).
inline constexpr double kTwoTo24 = 16777216.0;

// Whole part of a non-negative double as an unsigned 64-bit integer; 0 for
// negative or undefined values and the largest value beyond the range, so
// that no conversion is undefined.
inline std::uint64_t TruncU64(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

// Greatest common divisor of two positive doubles by repeated remainders,
// ending once a remainder's magnitude is at most tolerance (0 for none).
inline double GcdOfDoubles(double a, double b, double tolerance = 0.0) {
  if (!std::isfinite(a) || !std::isfinite(b) || a <= 0.0 || b <= 0.0) return 0.0;
  if (a < b) std::swap(a, b);
  while (std::fabs(b) > tolerance) {
    const double r = std::fmod(a, b);
    a = b;
    b = r;
  }
  return a;
}

// min(|floor(c/p) p - c|, |(floor(c/p) + 1) p - c|), the multiples truncated
// to whole hertz.
inline double DistanceToNearestMultiple(double c, double p) {
  if (!(p > 0.0) || !std::isfinite(p) || !std::isfinite(c)) return 0.0;
  const double k = std::floor(c / p);
  const double below = static_cast<double>(TruncU64(k * p));
  const double above = static_cast<double>(TruncU64((k + 1.0) * p));
  return std::min(std::fabs(below - c), std::fabs(above - c));
}

// std::round, to the bit, inline: halves away from zero, the sign of a zero
// kept.  Below 2^52 the magnitude plus the double just under one half,
// truncated, is the magnitude rounded (a half still reaches the next
// integer, anything less does not); from 2^52 on every double is whole
// already, and an infinity or a NaN comes back as the library gives it back
// (x + 0 quiets a signalling NaN as the library's x + x does).  The tuning
// and the gain plan round on every step, and the library's round is a call
// that costs more than the arithmetic around it.
inline double RoundHalfAway(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude < 0x1p52)) return x + 0.0;
  const auto rounded = static_cast<std::int64_t>(magnitude + 0x1.fffffffffffffp-2);
  return std::copysign(static_cast<double>(rounded), x);
}

}  // namespace VYX_API::lomath
