#pragma once
// The rounding and clamping of the reference-level gain plan, inline: the
// plan rounds and clamps several times per call, and the C library's round,
// fmin and fmax are calls that cost more than the arithmetic around them.
// Each gives the library's result to the bit.
#include <cmath>
#include <cstdint>

namespace VYXBexel_API {

// std::round: halves away from zero, the sign of a zero kept.  Below 2^52
// the magnitude plus the double just under one half, truncated, is the
// magnitude rounded (a half still reaches the next integer, anything less
// does not); from 2^52 on every double is whole already, and an infinity or
// a NaN comes back as the library gives it back (x + 0 quiets a signalling
// NaN as the library's x + x does).
inline double GainPlanRound(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude < 0x1p52)) return x + 0.0;
  const auto rounded = static_cast<std::int64_t>(magnitude + 0x1.fffffffffffffp-2);
  return std::copysign(static_cast<double>(rounded), x);
}

// The C library's fmin(hi, fmax(x, lo)), operands in that order: of two
// that compare equal the second, so a value equal to a bound comes back as
// it is (a -0 under a bound of +0 stays -0, as the compiled plan has always
// given it); of a number and a quiet NaN the number.  A signalling NaN
// (which no arithmetic, GainPlanRound included, gives) is where the two
// differ.
inline double GainPlanClamp(double x, double lo, double hi) {
  const double low = (x > lo || lo != lo) ? x : lo;
  return (hi < low || low != low) ? hi : low;
}

}  // namespace VYXBexel_API
