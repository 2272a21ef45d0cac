// Cable-loss compensation of a distance-to-fault response against a plain
// double-precision implementation of its block formula written here (a
// direct DFT per block in place of the FFT).
#include "api/swept/DTFLossCompensator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace VYX_API::test {
namespace {

using LossCplx = std::complex<double>;

// The compensation of magnitudes (the values of |y| as given) written out
// plainly: blocks of B = min(L, 128) distance bins, each block's spectrum by
// a direct DFT, its significance statistics and the three-term correction.
// A block shorter than 10 bins has no third term.
std::vector<double> PlainLossCompensation(const std::vector<LossCplx>& y, std::vector<double> mag, double f0,
                                          double df, double vp, double cl) {
  const int L = static_cast<int>(mag.size());
  const int B = std::min(L, 128);
  if (L < 2 || (B & (B - 1)) != 0) return mag;
  double largest = 0.0;
  for (double v : mag) largest = std::max(largest, std::fabs(v));
  const double floor = largest * 1e-50;
  const double span = (L - 1) * df;
  const double rt = vp * 299792458.0 / span;
  const double k = cl / 2000.0;
  std::vector<double> sq(static_cast<std::size_t>(B));
  for (int i = 0; i < B; ++i) sq[i] = std::sqrt((f0 + i * span / (B - 1)) / 1e9);
  for (int s = 0; s < L; s += B) {
    const int b = std::min(B, L - s);
    const double dc = (s + (b - 1) * 0.5) * rt;
    double mu1 = 0, mu2 = 0, mu3 = 0;
    for (int i = 0; i < B; ++i) {
      LossCplx w = 0.0;
      for (int n = 0; n < b; ++n) {
        const double turns = static_cast<double>((static_cast<long>(n) * i) % B) / B;
        w += y[s + n] * std::polar(1.0, -2.0 * std::numbers::pi * turns);
      }
      const double e = std::abs(w) * std::pow(10.0, k * dc * sq[i]) > std::pow(10.0, -2.5) ? 1.0 : 0.0;
      const double u = std::pow(10.0, k * sq[i] * e) - 1.0;
      mu1 += u;
      mu2 += u * u;
      mu3 += u * u * u;
    }
    mu1 /= B;
    mu2 /= B;
    mu3 /= B;
    for (int c = s; c < s + b; ++c) {
      double v = mag[c];
      if (std::fabs(v) > floor && c < L - 1) {
        const double t = c * rt;
        const double damping = B >= 10 ? std::pow(1.0 - 10.0 / B, t - 3.0) : 0.0;
        v *= 1.0 + t * mu1 + t * (t - 1.0) * mu2 / 2.0 + damping * (t - 2.0) * t * (t - 1.0) * mu3 / 6.0;
      }
      if (std::fabs(v) >= 1.0) v = v > 0 ? 1.0 : -1.0;
      mag[c] = v;
    }
  }
  return mag;
}

// A response of L bins: a few reflections over a low noise floor, at the
// given scale.
std::vector<LossCplx> LossTestResponse(int L, double scale, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, 1e-4);
  std::vector<LossCplx> y(static_cast<std::size_t>(L));
  for (int c = 0; c < L; ++c) y[c] = {noise(gen), noise(gen)};
  const int places[] = {0, L / 7, L / 3, std::min(L / 2 + 1, L - 1), L - 2};
  for (int p : places) y[p] += std::polar(scale * (0.3 + 0.1 * (p % 5)), 0.7 * p);
  return y;
}

struct LossRunResult {
  std::vector<double> ours, plain, input;
};

LossRunResult LossRunBoth(int L, double cl, double scale, unsigned seed) {
  const double f0 = 1e9, df = 1e6, vp = 0.7;
  const std::vector<LossCplx> y = LossTestResponse(L, scale, seed);
  DSPL::VecCplx64 yv(L);
  DSPL::VecReal64 mag(L);
  LossRunResult run;
  for (int c = 0; c < L; ++c) {
    yv[c] = {y[c].real(), y[c].imag()};
    mag[c] = std::abs(y[c]);
    run.input.push_back(mag[c]);
  }
  DTFLossCompensator compensator;
  compensator.Apply(mag, yv, f0, df, vp, cl);
  run.ours.assign(mag.GetPtr(0), mag.GetPtr(0) + L);
  run.plain = PlainLossCompensation(y, run.input, f0, df, vp, cl);
  return run;
}

TEST(DTFLossCompensator, MatchesThePlainBlockFormula) {
  const struct {
    int L;
    double cl;
    double scale;
  } cases[] = {
      {64, 20.0, 0.1}, {128, 5.0, 0.2}, {200, 20.0, 0.1}, {256, 40.0, 0.05}, {1000, 10.0, 0.1},
      {1000, -6.0, 0.3},  // a negative loss lowers the bins
      {16, 30.0, 0.2},
  };
  unsigned seed = 11;
  for (const auto& c : cases) {
    const LossRunResult run = LossRunBoth(c.L, c.cl, c.scale, ++seed);
    bool changed = false;
    for (int i = 0; i < c.L; ++i) {
      EXPECT_NEAR(run.ours[i], run.plain[i], 1e-12 * std::max(1.0, std::fabs(run.plain[i])))
          << "L " << c.L << ", loss " << c.cl << ", bin " << i;
      changed = changed || std::fabs(run.ours[i] - run.input[i]) > 1e-6 * run.input[i];
    }
    EXPECT_TRUE(changed) << "L " << c.L << ": the fixture must see a compensation";
  }
}

TEST(DTFLossCompensator, OnlyPowerOfTwoBlocksAreCompensated) {
  const struct {
    int L;
    bool compensated;
  } cases[] = {{100, false}, {60, false}, {127, false}, {64, true}, {256, true}, {129, true}};
  for (const auto& c : cases) {
    const LossRunResult run = LossRunBoth(c.L, 20.0, 0.1, 5);
    EXPECT_EQ(run.ours != run.input, c.compensated) << c.L << " points";
  }
}

TEST(DTFLossCompensator, NoCableLossLeavesMagnitudesBelowOneUnchanged) {
  for (int L : {2, 4, 8, 64, 256, 1000}) {
    const LossRunResult run = LossRunBoth(L, 0.0, 0.2, 7);
    EXPECT_EQ(run.ours, run.input) << L << " points";
  }
}

TEST(DTFLossCompensator, ShortBlocksKeepTwoTermsAndStayFinite) {
  // With 4 or 8 bins the damping base 1 - 10/B is negative: the third term
  // is dropped instead of becoming a power that is not a number.
  for (int L : {4, 8}) {
    const LossRunResult run = LossRunBoth(L, 30.0, 0.2, 9);
    for (int i = 0; i < L; ++i) {
      ASSERT_TRUE(std::isfinite(run.ours[i])) << L << " points, bin " << i;
      EXPECT_NEAR(run.ours[i], run.plain[i], 1e-12) << L << " points, bin " << i;
    }
    EXPECT_GT(run.ours[L - 2], run.input[L - 2]) << L << " points: the bins are still raised";
  }
}

TEST(DTFLossCompensator, MagnitudesReachingOneAreClippedAndTheLastBinIsNotRaised) {
  const int L = 128;
  std::vector<LossCplx> y(L, LossCplx(1e-3, 0.0));
  y[100] = 0.9;
  y[L - 1] = 0.9;
  DSPL::VecCplx64 yv(L);
  DSPL::VecReal64 mag(L);
  for (int c = 0; c < L; ++c) {
    yv[c] = {y[c].real(), y[c].imag()};
    mag[c] = std::abs(y[c]);
  }
  mag[5] = 1.5;  // above 1 already: clipped even without loss
  mag[6] = -1.2;
  DTFLossCompensator compensator;
  compensator.Apply(mag, yv, 1e9, 1e6, 0.7, 40.0);
  EXPECT_EQ(mag[100], 1.0) << "raised beyond 1 and clipped";
  EXPECT_EQ(mag[5], 1.0);
  EXPECT_EQ(mag[6], -1.0) << "clipped by its sign";
  EXPECT_EQ(mag[L - 1], 0.9) << "the last bin";
}

}  // namespace
}  // namespace VYX_API::test
