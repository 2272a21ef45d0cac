#pragma once
// The clamping of the reference-level gain plan, inline: the plan clamps
// several times per call, and the C library's fmin and fmax are calls that
// cost more than the arithmetic around them.  It gives the library's result
// to the bit.  (The plan rounds with the synthesizer drivers' inline
// lomath::RoundHalfAway.)

namespace VYXBexel_API {

// The C library's fmin(hi, fmax(x, lo)), operands in that order: of two
// that compare equal the second, so a value equal to a bound comes back as
// it is (a -0 under a bound of +0 stays -0, as the compiled plan has always
// given it); of a number and a quiet NaN the number.  A signalling NaN
// (which no arithmetic, the rounding included, gives) is where the two
// differ.
inline double GainPlanClamp(double x, double lo, double hi) {
  const double low = (x > lo || lo != lo) ? x : lo;
  return (hi < low || low != low) ? hi : low;
}

}  // namespace VYXBexel_API
