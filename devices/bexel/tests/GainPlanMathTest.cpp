// The gain plan's inline rounding and clamping against the C library's
// round, fmin and fmax, to the bit: halves and their neighbours, signed
// zeros, the 2^52 edge, infinities, NaNs, and for the rounding a sweep of
// random bit patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <math.h>
#include <random>
#include <vector>

#include "api/hardware/LoMath.h"
#include "devices/bexel/hw/GainPlanMath.h"

namespace {

using VYXBexel_API::GainPlanClamp;
using VYX_API::lomath::RoundHalfAway;

std::uint64_t Bits(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Values with something to get wrong, each with its negative; the
// signalling NaN only where asked for.
std::vector<double> Edges(bool signalling) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,
                           0.5,
                           1.5,
                           2.5,
                           0x1.fffffffffffffp-2,  // the double just under one half
                           0x1.0000000000001p-1,  // the one just over
                           0.3,
                           0.7,
                           17.0,
                           31.5,
                           -11.2 + 4.0 - 10.0,  // a plan's own arithmetic
                           0x1p52,
                           0x1p52 - 0.5,
                           0x1p52 - 1.0,
                           0x1p51 + 0.5,
                           0x1p53 + 2.0,
                           0x1p63,
                           1e300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           inf,
                           std::numeric_limits<double>::quiet_NaN()};
  std::vector<double> edges;
  for (const double x : values) {
    edges.push_back(x);
    edges.push_back(-x);
  }
  if (signalling) edges.push_back(std::numeric_limits<double>::signaling_NaN());
  return edges;
}

TEST(GainPlanMath, RoundGivesTheLibraryRoundToTheBit) {
  std::vector<double> inputs = Edges(true);
  // Every quarter from -64 to 64 and the doubles on either side of it.
  for (int q = -256; q <= 256; ++q) {
    const double x = q / 4.0;
    inputs.insert(inputs.end(), {x, std::nextafter(x, -1e9), std::nextafter(x, 1e9)});
  }
  std::mt19937_64 random(51);
  for (int i = 0; i < 200000; ++i) inputs.push_back(FromBits(random()));
  for (const double x : inputs) EXPECT_EQ(Bits(RoundHalfAway(x)), Bits(std::round(x))) << std::hexfloat << x;
}

// The library's own functions, called through pointers: the compiler takes
// fmin and fmax for symmetric and may swap the operands of a direct call,
// which changes the sign of a zero result.
double (*volatile g_fmin)(double, double) = &::fmin;
double (*volatile g_fmax)(double, double) = &::fmax;
// C leaves open which zero fmin and fmax give of +0 and -0: the 64-bit C
// library gives the second operand, the 32-bit one the first.  The plan gives
// the second in every build, so that both builds plan alike.
double ReferenceMin(double a, double b) { return (a == 0.0 && b == 0.0) ? b : g_fmin(a, b); }
double ReferenceMax(double a, double b) { return (a == 0.0 && b == 0.0) ? b : g_fmax(a, b); }

// The plan clamps rounded values and its own bounds, never a signalling NaN.
TEST(GainPlanMath, ClampGivesTheLibraryFminOfFmaxToTheBit) {
  const std::vector<double> values = Edges(false);
  for (const double x : values) {
    for (const double lo : values) {
      for (const double hi : values) {
        ASSERT_EQ(Bits(GainPlanClamp(x, lo, hi)), Bits(ReferenceMin(hi, ReferenceMax(x, lo))))
            << std::hexfloat << x << " " << lo << " " << hi;
      }
    }
  }
  EXPECT_TRUE(std::signbit(GainPlanClamp(-0.0, -31.0, 0.0))) << "a -0 under a bound of +0 stays -0";
}

}  // namespace
