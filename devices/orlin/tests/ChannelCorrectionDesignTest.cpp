// The procedures of the Orlin channel correction, each against an oracle of
// its own: tap counts, the minimum phase against its closed form, the
// flatness from the band columns and below 35 MHz, the LF response's dense
// region, the extension beyond the band, the IF design against a
// double-precision frequency-sampling design written here (and its stored
// golden values), the LF design's response at its grid points, and the
// response taken from a playback table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "devices/orlin/tests/ChannelCorrectionProbe.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/Spline.h"

namespace {

using namespace orlin_cc_test;
using VYXOrlin_API::ChannelCorrection;
using Cplx = std::complex<double>;

class OrlinCCDesign : public LogFixture {
 protected:
  Probe cc;
};

// ---- tap counts ---------------------------------------------------------------------------

TEST_F(OrlinCCDesign, TapCountsOfBothPaths) {
  struct Case {
    double ratio;  // fs / df
    int ifTaps, lfTaps;
  };
  const Case cases[] = {
      {99.0, 101, 101},    // IF: floor + 1 = 100, made odd; LF: 99 raised to the minimum
      {40.0, 101, 101},    // both below the minimum
      {250.0, 251, 251},   // IF: 251; LF: 250 made odd
      {250.5, 251, 251},   // IF: floor 250 + 1; LF: ceil 251
      {500.2, 501, 501},   // IF: 500 + 1; LF: ceil 501
      {999.0, 1001, 999},  // IF: 1000 made odd; LF: 999
      {1000.5, 1001, 1001},
      {12345.0, 1001, 1001},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ratio);
    const double df = 1e5;
    const VecReal64 grid = Ramp(5, -2e5, df);
    EXPECT_EQ(Probe::TapCountIF(k.ratio * df, grid), k.ifTaps);
    EXPECT_EQ(Probe::TapCountLF(k.ratio * df, grid), k.lfTaps);
  }
  // A grid without spacing (one point, or two at one frequency).
  EXPECT_EQ(Probe::TapCountIF(56e6, Ramp(1, 0.0, 0.0)), 101);
  EXPECT_EQ(Probe::TapCountIF(56e6, Ramp(2, 0.0, 0.0)), 1001);
}

TEST_F(OrlinCCDesign, TheDesignsTakeTheirTapCountFromTheCorrectionGrid) {
  // The IF table's 50 kHz spacing at 4.95 MS/s: fs / df = 99.0.
  LoadIF(cc, 3e6);
  cc.SetSampleRateAndBandwidth(99.0 * kIFStepHz, 3e6);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  EXPECT_EQ(cc.m_taps.GetSize(), 101);

  // The LF table's 1 kHz dense region at 99 kHz: ceil = 99, raised to 101.
  Probe lf;
  LoadLF(lf, 50e3);
  lf.SetSampleRateAndBandwidth(99.0 * 1000.0, 50e3);
  ASSERT_EQ(lf.UpdateFilter(), 0);
  EXPECT_EQ(lf.m_taps.GetSize(), 101);
}

// ---- minimum phase --------------------------------------------------------------------------

TEST_F(OrlinCCDesign, MinimumPhaseOfAOneZeroResponseMatchesItsClosedForm) {
  // 20 log10 |1 - a e^(-jw)| on a grid that maps onto w = 0 .. pi; its
  // minimum phase is arg(1 - a e^(-jw)) = atan2(a sin w, 1 - a cos w).
  const VecReal64 F = Ramp(513, 1e6, 1e6 / 512.0 * 3.0);
  for (const double a : {0.5, -0.3, 0.9}) {
    SCOPED_TRACE(a);
    VecReal64 M(513), phase;
    for (int k = 0; k < 513; ++k) {
      const double w = std::numbers::pi * k / 512.0;
      M[k] = 20.0 * std::log10(std::abs(Cplx(1.0 - a * std::cos(w), a * std::sin(w))));
    }
    ASSERT_EQ(cc.EstimateMinimumPhase(F, M, phase), 0);
    ASSERT_EQ(phase.GetSize(), 513);
    for (int k = 0; k < 513; ++k) {
      const double w = std::numbers::pi * k / 512.0;
      EXPECT_NEAR(phase[k], std::atan2(a * std::sin(w), 1.0 - a * std::cos(w)), 1e-9) << k;
    }
  }
  VecReal64 phase;
  EXPECT_NE(cc.EstimateMinimumPhase(Ramp(1, 0.0, 1.0), Ramp(1, 0.0, 1.0), phase), 0);
}

// ---- flatness -------------------------------------------------------------------------------

// Flatness columns 2.30 .. 2.50 GHz every 10 MHz; row r: a parabola around
// 2.4 GHz plus a tilt of r x 0.1 dB per column.
VecReal64 FlatnessColumns() { return Ramp(21, 2.30e9, 10e6); }
double FlatnessAt(int row, double c) {
  const double u = (c - 2.4e9) / 1e7;
  return 0.05 * u * u + 0.1 * row * u;
}
DSPL::MatReal64 FlatnessTable(const VecReal64& columns) {
  DSPL::MatReal64 t(2, columns.GetSize());
  for (int r = 0; r < 2; ++r) {
    for (int j = 0; j < columns.GetSize(); ++j) t[r][j] = FlatnessAt(r, columns[j]);
  }
  return t;
}

void LoadIFWithFlatness(Probe& c, const VecReal64& columns) {
  c.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                       kIFTableOffsetHz, true, columns, FlatnessTable(columns));
}

TEST_F(OrlinCCDesign, FlatnessFromTheBandColumns) {
  LoadIFWithFlatness(cc, FlatnessColumns());
  const VecReal64 c = FlatnessColumns();
  const VecReal64 g = IFGrid();
  struct Case {
    const char* name;
    double f;
    int first, last;  // as given
    bool hermite;     // the columns cover the span
    int w0, w1;       // else the window of the line (w0 > w1: no flatness)
  };
  const Case cases[] = {
      {"covered", 2.4037e9, 0, 20, true, 0, 20},
      {"covered, range clamped to the table", 2.4037e9, -5, 100, true, 0, 20},
      {"low side open, nearer column below", 2.4037e9, 8, 20, false, 8, 12},
      {"low side open, nearer column above", 2.4062e9, 8, 20, false, 9, 13},
      {"high side open, nearer column below", 2.4037e9, 0, 13, false, 8, 12},
      {"high side open, nearer column above", 2.4062e9, 0, 13, false, 9, 13},
      {"both open: the high side's window", 2.4062e9, 9, 13, false, 9, 13},
      {"three columns", 2.4037e9, 9, 11, false, 9, 11},
      {"one column", 2.4037e9, 10, 10, false, 10, 10},
      {"no column", 2.4037e9, 12, 11, false, 1, 0},
  };
  for (int row = 0; row < 2; ++row) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << ", row " << row);
      cc.SetPreampSetting(row);
      cc.SetFlatnessColumns(k.first, k.last);
      VecReal64 out;
      ASSERT_EQ(cc.InterpolateFlatness(k.f, out), 0);
      ASSERT_EQ(out.GetSize(), g.GetSize());
      VecReal64 want(g.GetSize());
      const VecReal64 q = Map(g, [&](double x) { return x + k.f; });  // the grid placed around f
      if (k.hermite) {
        DSPL::CubicHermiteInterpolation hermite;
        VecReal64 y = Map(c, [&](double x) { return FlatnessAt(row, x); });
        ASSERT_EQ(hermite.Interpolate(want, c, y, q), 0);
      } else if (k.w0 <= k.w1) {
        // Least-squares line over the window's columns.
        const int n = k.w1 - k.w0 + 1;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int j = k.w0; j <= k.w1; ++j) {
          const double x = c[j] - k.f, y = FlatnessAt(row, c[j]);
          sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
        for (int i = 0; i < g.GetSize(); ++i) want[i] = slope * (q[i] - k.f);
      } else {
        want.SetZero();
      }
      want -= want[g.GetSize() / 2];
      EXPECT_NEAR(out[g.GetSize() / 2], 0.0, 1e-15);
      for (int i = 0; i < g.GetSize(); i += 50) EXPECT_NEAR(out[i], want[i], 1e-9) << i;
    }
  }
}

TEST_F(OrlinCCDesign, FlatnessBelow35MHzIsExtrapolatedTowardsDC) {
  // Columns from 10 MHz in 10 MHz steps with a curved row.
  const VecReal64 columns = Ramp(20, 10e6, 10e6);
  const auto row1 = [](double c) { return 0.4 * std::sin(c / 2e7) + 0.01 * c / 1e6; };
  DSPL::MatReal64 table(2, 20);
  for (int j = 0; j < 20; ++j) {
    table[0][j] = 0.0;
    table[1][j] = row1(columns[j]);
  }
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                        kIFTableOffsetHz, true, columns, table);
  cc.SetPreampSetting(1);
  const VecReal64 g = IFGrid();
  struct Case {
    double f;
    int prepended;  // points before the first column
  };
  // 20 MHz: d[0] = -10 MHz above g[0] = -30 MHz: -20, -30 MHz reach it, one
  // more: -40 MHz.  Columns from 1 MHz at 32 MHz: d[0] = -31 MHz lies below g[0].
  for (const Case& k : {Case{20e6, 3}, Case{25e6, 3}, Case{30e6, 2}}) {
    SCOPED_TRACE(k.f);
    VecReal64 out;
    ASSERT_EQ(cc.InterpolateFlatnessLowFreq(k.f, out), 0);
    const double d0 = columns[0] - k.f, step = columns[1] - columns[0];
    const double slope = (row1(columns[1]) - row1(columns[0])) / step;
    std::vector<double> x, y;
    for (int i = k.prepended; i >= 1; --i) {
      x.push_back(d0 - i * step);
      y.push_back(row1(columns[0]) - i * step * slope);
    }
    for (int j = 0; j < 20; ++j) {
      x.push_back(columns[j] - k.f);
      y.push_back(row1(columns[j]));
    }
    ASSERT_LT(x.front(), g[0]);
    VecReal64 xs, ys, want;
    xs.Import(x.data(), static_cast<int>(x.size()));
    ys.Import(y.data(), static_cast<int>(y.size()));
    DSPL::Spline spline;
    ASSERT_EQ(spline.Interpolate(want, xs, ys, g), 0);
    want -= want[600];
    for (int i = 0; i < g.GetSize(); i += 25) EXPECT_NEAR(out[i], want[i], 1e-12) << i;
  }
  // 32 MHz with the columns from 1 MHz: nothing to prepend.
  Probe near;
  const VecReal64 fromOne = Ramp(20, 1e6, 10e6);
  DSPL::MatReal64 t1(1, 20);
  for (int j = 0; j < 20; ++j) t1[0][j] = row1(fromOne[j]);
  near.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz, 0.0, true,
                          fromOne, t1);
  VecReal64 out, want;
  ASSERT_EQ(near.InterpolateFlatnessLowFreq(32e6, out), 0);
  DSPL::Spline spline;
  ASSERT_EQ(spline.Interpolate(want, Map(fromOne, [](double c) { return c - 32e6; }), Map(fromOne, row1), g), 0);
  want -= want[600];
  for (int i = 0; i < g.GetSize(); i += 25) EXPECT_NEAR(out[i], want[i], 1e-12) << i;

  // The response build applies it below 35 MHz with the flatness correction
  // off, and not above.
  cc.SetIFOffsetFreq(0.0);
  cc.ReservedNoOp(1);
  cc.SetCenterFreq(20e6);
  bool changed = false;
  ASSERT_EQ(cc.UpdateChannelResponse(changed), 0);
  VecReal64 low;
  ASSERT_EQ(cc.InterpolateFlatnessLowFreq(20e6, low), 0);
  EXPECT_TRUE(cc.m_flatnessDb.IsEqual(low, 0.0));
  EXPECT_GT(std::fabs(cc.m_flatnessDb[0]), 0.1);
  cc.SetCenterFreq(2.4e9);
  ASSERT_EQ(cc.UpdateChannelResponse(changed), 0);
  EXPECT_TRUE(cc.m_flatnessDb == Ramp(1201, 0.0, 0.0));
}

// ---- LF response ------------------------------------------------------------------------------

TEST_F(OrlinCCDesign, LFResponseHasItsDenseRegionAroundDC) {
  LoadLF(cc);
  bool changed = false;
  ASSERT_EQ(cc.UpdateChannelResponse(changed), 0);
  const VecReal64 f = LFTableFreqs();
  const int outer = f.GetSize() - 3;
  ASSERT_EQ(cc.m_respFreqs.GetSize(), 2 * outer + 31);
  for (int k = 0; k < 31; ++k) EXPECT_EQ(cc.m_respFreqs[outer + k], -15000.0 + 1000.0 * k) << k;
  for (int i = 0; i < outer; ++i) {
    EXPECT_EQ(cc.m_respFreqs[i], -f[f.GetSize() - 1 - i]);
    EXPECT_EQ(cc.m_respFreqs[outer + 31 + i], f[3 + i]);
    EXPECT_NEAR(cc.m_respMagsDb[i], LFCal(f[f.GetSize() - 1 - i]), 1e-12);
    EXPECT_NEAR(cc.m_respMagsDb[outer + 31 + i], LFCal(f[3 + i]), 1e-12);
  }
  // 0 Hz sits 0.5 dB below the lowest calibrated level; the model passes
  // through the first three points and their mirror images.
  EXPECT_NEAR(cc.m_respMagsDb[outer + 15], LFCal(1e3) - 0.5, 1e-12);
  for (const int k : {-10, -5, -1, 1, 5, 10}) {
    EXPECT_NEAR(cc.m_respMagsDb[outer + 15 + k], LFCal(std::abs(k) * 1e3), 1e-12) << k;
  }
  // The tuning's IF offset becomes the centre's distance from its grid point.
  EXPECT_EQ(cc.m_msmtParams.ifOffsetFreq, 0.0);

  // A fourth calibration point inside the dense region gives no grid.
  Probe bad;
  VecReal64 g = LFTableFreqs();
  g[3] = 12e3;
  bad.SetChannelResponse(ChannelCorrection::kPathLF, g, Map(g, LFCal), 0.0, 0.0, true);
  bad.SetCenterFreq(kLFCentreHz);
  VecReal64 grid, levels, phase;
  EXPECT_NE(bad.BuildLFChannelResponse(false, grid, levels, phase), 0);
}

// ---- extension beyond the band --------------------------------------------------------------

// Least-squares quadratic through (x, y), in long double on centred and
// scaled abscissae; the value at t.
double QuadraticFitAt(const std::vector<double>& x, const std::vector<double>& y, double t) {
  long double mean = 0, scale = 0;
  for (double v : x) mean += v;
  mean /= x.size();
  for (double v : x) scale = std::max(scale, std::fabs(v - mean));
  long double s[5] = {0}, r[3] = {0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const long double u = (x[i] - mean) / scale;
    long double p = 1;
    for (int k = 0; k < 5; ++k) {
      s[k] += p;
      if (k < 3) r[k] += p * y[i];
      p *= u;
    }
  }
  // Normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] c = r, by Cramer's rule.
  const auto det = [](long double a, long double b, long double c, long double d, long double e, long double f,
                      long double g, long double h, long double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const long double D = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
  const long double c0 = det(r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / D;
  const long double c1 = det(s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / D;
  const long double c2 = det(s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / D;
  const long double u = (t - mean) / scale;
  return static_cast<double>(c0 + c1 * u + c2 * u * u);
}

// Z of the extension by its definition: the band, then each side from the
// fit through the edge points and zero at the grid's end.
std::vector<double> ExtensionOracle(const VecReal64& G, const VecReal64& B, const VecReal64& Y, int i0, int i1) {
  const int n = G.GetSize(), nb = i1 - i0 + 1, fit = std::min(10, nb);
  std::vector<double> z(n);
  for (int i = 0; i < nb; ++i) z[i0 + i] = Y[i];
  const auto side = [&](std::vector<double> x, std::vector<double> y, double edgeX, double edgeY, double endX,
                        int from, int to) {
    for (int k = from; k < to; ++k) {
      z[k] = fit < 3 ? edgeY * (G[k] - endX) / (edgeX - endX) : QuadraticFitAt(x, y, G[k]);
    }
  };
  std::vector<double> lx{G[0]}, ly{0.0}, hx, hy;
  for (int j = 0; j < fit; ++j) {
    lx.push_back(B[j]);
    ly.push_back(Y[j]);
    hx.push_back(B[nb - fit + j]);
    hy.push_back(Y[nb - fit + j]);
  }
  hx.push_back(G[n - 1]);
  hy.push_back(0.0);
  side(lx, ly, B[0], Y[0], G[0], 0, i0);
  side(hx, hy, B[nb - 1], Y[nb - 1], G[n - 1], i1 + 1, n);
  return z;
}

TEST_F(OrlinCCDesign, TheExtensionFitsTheBandEdgesAndZeroAtTheGridEnds) {
  const VecReal64 G = Ramp(101, -50 * 0.56e6, 0.56e6);
  const auto value = [](double f) { return 1.0 + 0.2 * std::cos(f / 4e6) + 0.05 * f / 1e7; };
  struct Case {
    int i0, i1;
  };
  // Ten edge points and more, fewer than ten, below three, one point.
  for (const Case& k : {Case{30, 70}, Case{47, 53}, Case{10, 95}, Case{50, 51}, Case{50, 50}, Case{0, 60}}) {
    SCOPED_TRACE(testing::Message() << k.i0 << ".." << k.i1);
    VecReal64 B(k.i1 - k.i0 + 1);
    for (int i = 0; i < B.GetSize(); ++i) B[i] = G[k.i0 + i];
    const VecReal64 Y = Map(B, value);
    VecReal64 Z;
    ASSERT_EQ(cc.ExtendOutsideBand(B, Y, G, k.i0, k.i1, Z), 0);
    const std::vector<double> want = ExtensionOracle(G, B, Y, k.i0, k.i1);
    ASSERT_EQ(Z.GetSize(), 101);
    for (int i = 0; i < 101; ++i) EXPECT_NEAR(Z[i], want[i], 1e-9) << i;
  }
  VecReal64 Z;
  EXPECT_NE(cc.ExtendOutsideBand(Ramp(3, 0, 1), Ramp(3, 0, 1), G, 99, 101, Z), 0);
}

// ---- the IF design ------------------------------------------------------------------------------

// The IF filter by its definition from the object's response: the negated
// response on the window, the splines onto the band of the design grid,
// the extension, the centred inverse DFT by direct sums and the level at
// the IF offset.
std::vector<Cplx> IFDesignOracle(Probe& p) {
  const double fs = p.m_msmtParams.sampleRate, bw = p.m_msmtParams.bandwidth, x = p.m_msmtParams.ifOffsetFreq;
  const VecReal64& rf = p.m_respFreqs;
  const int n = rf.GetSize();
  int i0 = 0, i1 = n - 1;
  while (i0 + 1 < n && !(rf[i0 + 1] > -(bw / 2 + 3e6))) ++i0;
  while (i1 - 1 >= 0 && !(rf[i1 - 1] < bw / 2 + 3e6)) --i1;
  VecReal64 cf(i1 - i0 + 1), ci(i1 - i0 + 1), cq(i1 - i0 + 1);
  double df = 1e9;
  for (int i = i0; i <= i1; ++i) {
    cf[i - i0] = rf[i];
    ci[i - i0] = V(-p.m_respMagsDb[i]) * std::cos(-p.m_respPhase[i]);
    cq[i - i0] = V(-p.m_respMagsDb[i]) * std::sin(-p.m_respPhase[i]);
    if (i > i0) df = std::min(df, rf[i] - rf[i - 1]);
  }
  int N = static_cast<int>(std::floor(fs / df)) + 1;
  if (N % 2 == 0) ++N;
  N = std::clamp(N, 101, 1001);
  const int h = (N - 1) / 2;
  VecReal64 G(N);
  for (int k = 0; k < N; ++k) G[k] = (k - h) * fs / N;
  int b0 = 0, b1 = N - 1;
  while (b0 + 1 < N && !(G[b0 + 1] > -bw / 2)) ++b0;
  while (b1 - 1 >= 0 && !(G[b1 - 1] < bw / 2)) --b1;
  VecReal64 B(b1 - b0 + 1), I, Q;
  for (int k = b0; k <= b1; ++k) B[k - b0] = G[k];
  DSPL::Spline spline;
  spline.Interpolate(I, cf, ci, B);
  spline.Interpolate(Q, cf, cq, B);
  const std::vector<double> zi = ExtensionOracle(G, B, I, b0, b1), zq = ExtensionOracle(G, B, Q, b0, b1);
  // Twiddles e^(j 2 pi p / N) in long double, taken by p = (k - h)(m - h) mod N.
  std::vector<std::complex<long double>> twiddle(N);
  for (int p = 0; p < N; ++p) {
    const long double arg = 2.0L * std::numbers::pi_v<long double> * p / N;
    twiddle[p] = std::complex<long double>(std::cos(arg), std::sin(arg));
  }
  std::vector<Cplx> taps(N);
  for (int m = 0; m < N; ++m) {
    std::complex<long double> sum = 0;
    for (int k = 0; k < N; ++k) {
      const long long p = (static_cast<long long>(k - h) * (m - h) % N + N) % N;
      sum += std::complex<long double>(zi[k], zq[k]) * twiddle[static_cast<std::size_t>(p)];
    }
    taps[m] = Cplx(static_cast<double>(sum.real() / N), static_cast<double>(sum.imag() / N));
  }
  VecReal64 mags(n), at(2), r;
  for (int i = 0; i < n; ++i) mags[i] = V(p.m_respMagsDb[i] - p.m_extResponse.shifted[i]);
  at[0] = -x;
  at[1] = 0.0;
  spline.Interpolate(r, rf, mags, at);
  Cplx total = 0.0;
  for (const Cplx& t : taps) total += t;
  const double scale = r[0] / r[1] / std::abs(total);
  for (Cplx& t : taps) t *= scale;
  return taps;
}

TEST_F(OrlinCCDesign, GoldenIFFilter) {
  LoadIF(cc);
  cc.SetSampleRateAndBandwidth(56e6, 40e6);
  cc.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
  ASSERT_EQ(cc.UpdateFilter(), 0);
  const std::vector<Cplx> want = IFDesignOracle(cc);
  ASSERT_EQ(cc.m_taps.GetSize(), static_cast<int>(want.size()));
  for (std::size_t m = 0; m < want.size(); ++m) {
    const Cplx got(cc.m_taps[static_cast<int>(m)].re, cc.m_taps[static_cast<int>(m)].im);
    EXPECT_LT(std::abs(got - want[m]), 1e-12) << m;
  }
  // Values of this table's filter, fixed once from the oracle above.
  struct Golden {
    int index;
    double re, im;
  };
  const Golden golden[] = {
      {0, 1.9486809929767952e-07, 8.3834355033959466e-07},
      {137, 3.5742282918105223e-06, -1.3996415383779256e-06},
      {499, 0.086277837100887197, 0.012720603402646972},
      {500, 0.87464773449432065, -0.10308671424626337},
      {501, 0.11863394814028291, -0.047251430074751896},
      {640, -2.9977557684585924e-05, 8.7002498959495176e-07},
      {1000, 4.2636344987374644e-07, -7.8769203386680216e-07},
  };
  for (const Golden& g : golden) {
    EXPECT_NEAR(cc.m_taps[g.index].re, g.re, 1e-10) << g.index;
    EXPECT_NEAR(cc.m_taps[g.index].im, g.im, 1e-10) << g.index;
  }
  EXPECT_NEAR(cc.m_ifLevelCorrectionAtOffsetFreq, V(IFCal(kIFTableOffsetHz) - IFCal(kIFTableOffsetHz + kIFOffsetHz)),
              1e-12);
}

TEST_F(OrlinCCDesign, WithoutAnIFOffsetTheLevelRatioIsOneAndTheTapsSumToOne) {
  LoadIF(cc);
  cc.SetIFOffsetFreq(0.0);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  EXPECT_EQ(cc.m_ifLevelCorrectionAtOffsetFreq, 1.0);
  const DSPL::Cplx64 sum = cc.m_taps.Sum();
  EXPECT_NEAR(std::hypot(sum.re, sum.im), 1.0, 1e-12);
}

TEST_F(OrlinCCDesign, BothDesignsMeetTheCorrectionAtTheirGridPoints) {
  struct Case {
    bool lf;
  };
  for (const Case& k : {Case{false}, Case{true}}) {
    SCOPED_TRACE(k.lf ? "LF" : "IF");
    Probe p;
    if (k.lf) {
      LoadLF(p);
    } else {
      LoadIF(p);
    }
    ASSERT_EQ(p.UpdateFilter(), 0);
    const int N = p.m_taps.GetSize();
    ASSERT_EQ(N, 1001);
    const double fs = p.m_msmtParams.sampleRate, bw = p.m_msmtParams.bandwidth;
    DSPL::Spline spline;
    const auto correctionAt = [&](double f) {
      VecReal64 at(1), re, im;
      at[0] = f;
      spline.Interpolate(re, p.m_corrFreqs, p.m_corrI, at);
      spline.Interpolate(im, p.m_corrFreqs, p.m_corrQ, at);
      return Cplx(re[0], im[0]);
    };
    // The IF taps carry the level at the IF offset in place of the
    // correction's level at 0 Hz.
    const double unscale = k.lf ? 1.0 : std::abs(correctionAt(0.0)) / p.m_ifLevelCorrectionAtOffsetFreq;
    int checked = 0;
    for (int m = -(N - 1) / 2; m <= (N - 1) / 2; m += 7) {
      const double f = m * fs / N;
      if (!(std::fabs(f) < bw / 2)) continue;
      EXPECT_LT(std::abs(TapResponse(p.m_taps, f, fs) * unscale - correctionAt(f)), 1e-9) << f;
      ++checked;
    }
    EXPECT_GT(checked, 40);
  }
}

// ---- playback ---------------------------------------------------------------------------------

TEST_F(OrlinCCDesign, PlaybackResponseWithAndWithoutAnIFOffset) {
  // A table in the stored form: IF frequencies (plus 28 MHz), correction
  // levels and phases in degrees.
  const VecReal64 g = Ramp(401, -20e6, 1e5);
  DSPL::VecReal32 freqs(401), mags(401), phases(401);
  for (int i = 0; i < 401; ++i) {
    freqs[i] = static_cast<float>(g[i] + 28e6);
    mags[i] = static_cast<float>(-(1.0 + 0.5 * std::sin(g[i] / 5e6)));
    phases[i] = static_cast<float>(-10.0 * std::sin(g[i] / 7e6));
  }
  cc.SetPlaybackChannelResponse(ChannelCorrection::kPathIF, freqs, mags, phases);
  cc.SetExternalGainDb(3.0);
  VecReal64 pbFreqs(401), pbMags(401), pbPhase(401);
  for (int i = 0; i < 401; ++i) {
    pbFreqs[i] = static_cast<double>(freqs[i]) - 28e6;
    pbMags[i] = -static_cast<double>(mags[i]) + static_cast<double>(mags[200]);
    pbPhase[i] = -static_cast<double>(phases[i]) * std::numbers::pi / 180.0;
  }

  cc.SetIFOffsetFreq(0.0);
  cc.AdjustChannelResponse();
  EXPECT_TRUE(cc.m_respFreqs == pbFreqs);
  EXPECT_TRUE(cc.m_respMagsDb.IsEqual(pbMags, 1e-12));
  EXPECT_TRUE(cc.m_respPhase.IsEqual(pbPhase, 1e-15));

  cc.SetIFOffsetFreq(150e3);
  cc.AdjustChannelResponse();
  DSPL::Spline spline;
  VecReal64 levels, phase;
  const VecReal64 t = Map(pbFreqs, [](double f) { return f + 150e3; });
  spline.Interpolate(levels, pbFreqs, pbMags, t);
  spline.Interpolate(phase, pbFreqs, pbPhase, t);
  levels -= levels[200];
  EXPECT_TRUE(cc.m_respFreqs == pbFreqs);
  EXPECT_TRUE(cc.m_respMagsDb.IsEqual(levels, 1e-12));
  EXPECT_TRUE(cc.m_respPhase.IsEqual(phase, 1e-12));
  EXPECT_TRUE(cc.m_extResponse.shifted == Ramp(401, 0.0, 0.0));
  EXPECT_TRUE(cc.m_extResponse.onGrid == Ramp(401, 0.0, 0.0));
  EXPECT_EQ(cc.m_extResponse.correctionFactorAtCF, 1.0);
  EXPECT_EQ(cc.m_extGain.correctionFactor, 1.0);
}

}  // namespace
