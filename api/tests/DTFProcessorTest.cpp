// The distance-to-fault transform: the window map, the distance scale, the
// transform against a direct double-precision DFT written here (with the
// peak refinement written out beside it), the cable-loss compensation as the
// processor applies it, and the one-point and unmapped-window cases.
#include "api/swept/DTFProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API::test {
namespace {

using DtfCplx = std::complex<double>;

constexpr double kDtfTestLightSpeed = 299792458.0;

DSPL::VecReal64 DtfFreqs(int n, double f0, double df) {
  DSPL::VecReal64 f;
  f.Ramp(n, f0, df);
  return f;
}

DSPL::VecCplx64 DtfVec(const std::vector<DtfCplx>& v) {
  DSPL::VecCplx64 out(static_cast<int>(v.size()));
  for (int i = 0; i < out.GetSize(); ++i) out[i] = {v[i].real(), v[i].imag()};
  return out;
}

std::vector<double> DtfStd(const DSPL::VecReal64& v) { return std::vector<double>(v.GetPtr(0), v.GetPtr(0) + v.GetSize()); }

// The coefficients of a window shape (the factory's floats, widened).
std::vector<double> DtfWindowOf(DSPL::WindowType type, int n) {
  std::unique_ptr<DSPL::Window> w(DSPL::WindowFactory::MakeWindow(type));
  w->SetParameters(n);
  DSPL::VecReal32 c;
  w->GetCoefficients(c);
  return std::vector<double>(c.GetPtr(0), c.GetPtr(0) + c.GetSize());
}

// |sum_k x[k] exp(+j 2 pi k q / bins)| for q < bins, x = rc w: the inverse
// DFT of the windowed points on a grid of `bins` (N or 5N), scaled by
// (1/N) x N.
std::vector<double> DtfDirectInverseMagnitudes(const std::vector<DtfCplx>& rc, const std::vector<double>& w, int bins) {
  const long n = static_cast<long>(rc.size());
  std::vector<double> out(static_cast<std::size_t>(bins));
  for (int q = 0; q < bins; ++q) {
    DtfCplx sum = 0.0;
    for (long k = 0; k < n; ++k) {
      const double turns = static_cast<double>((k * q) % bins) / bins;
      sum += rc[k] * w[k] * std::polar(1.0, 2.0 * std::numbers::pi * turns);
    }
    out[q] = std::abs(sum);
  }
  return out;
}

// The peak refinement written out: bins within -13 dB of a peak of at least
// -30 dB are raised by the largest fine-to-bin ratio below the window's
// limit, then clipped to 1.
std::vector<double> DtfDirectRefined(std::vector<double> mag, const std::vector<double>& raw,
                                  const std::vector<double>& fine, int winType) {
  const double limitsDb[] = {3.92, 1.42, 1.78, 0.83};
  const double limit = std::pow(10.0, (winType >= 0 && winType < 4 ? limitsDb[winType] : 0.0) / 20.0);
  const double peak = *std::max_element(mag.begin(), mag.end());
  if (peak < std::pow(10.0, -30.0 / 20.0)) return mag;
  const int n = static_cast<int>(mag.size());
  for (int m = 0; m < n; ++m) {
    if (mag[m] < std::pow(10.0, -13.0 / 20.0) * peak) continue;
    double c = 1.0;
    for (int k = std::max(5 * m - 2, 0); k <= 5 * m + 2; ++k) {
      const double r = fine[k] / raw[m];
      if (r > c && r < limit) c = r;
    }
    mag[m] = std::min(1.0, c * mag[m]);
  }
  return mag;
}

// Reflections at fractional distance bins (tones over the points) and a
// little noise.
std::vector<DtfCplx> DtfReflections(int n, const std::vector<std::pair<double, double>>& binAndAmplitude,
                                    double noise, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist(0.0, noise);
  std::vector<DtfCplx> rc(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    DtfCplx v(dist(gen), dist(gen));
    for (auto [bin, amplitude] : binAndAmplitude)
      v += std::polar(amplitude, -2.0 * std::numbers::pi * bin * k / n + 0.3 * bin);
    rc[k] = v;
  }
  return rc;
}

const DSPL::WindowType kDtfTestWindowMap[4] = {DSPL::Rectangle, DSPL::Hann, DSPL::Hamming, DSPL::BlackmanHarris};

DSPL::WindowType DtfTestShape(int winType) {
  return winType >= 0 && winType < 4 ? kDtfTestWindowMap[winType] : DSPL::Rectangle;
}

TEST(DTFProcessor, MakeWindowMapsTheSelectorsToTheirShapes) {
  const struct {
    int winType;
    DSPL::WindowType shape;
  } cases[] = {{0, DSPL::Rectangle},
               {1, DSPL::Hann},
               {2, DSPL::Hamming},
               {3, DSPL::BlackmanHarris},
               {7, DSPL::Rectangle},   // outside the map: weighted as the rectangle
               {-1, DSPL::Rectangle}};
  for (const auto& c : cases) {
    DTFProcessor dtf;
    dtf.Setup(1.0, 0.0, c.winType, DtfFreqs(33, 1e9, 1e6));
    EXPECT_EQ(dtf.GetWindowLength(), 33.0) << c.winType;
    EXPECT_EQ(DtfStd(dtf.GetWindow()), DtfWindowOf(c.shape, 33)) << c.winType;
    dtf.MakeWindow(8);
    EXPECT_EQ(DtfStd(dtf.GetWindow()), DtfWindowOf(c.shape, 8)) << c.winType;
    EXPECT_EQ(dtf.GetWindowLength(), 8.0) << c.winType;
  }
}

TEST(DTFProcessor, ScallopingLimitsPerWindow) {
  const struct {
    int winType;
    double db;
  } cases[] = {{0, 3.92}, {1, 1.42}, {2, 1.78}, {3, 0.83}, {4, 0.0}, {7, 0.0}, {-1, 0.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DTFProcessor::ScallopingLimit(c.winType), std::pow(10.0, c.db / 20.0)) << c.winType;
}

TEST(DTFProcessor, SetupGivesTheDistanceScale) {
  DTFProcessor dtf;
  dtf.Setup(0.66, 12.5, 2, DtfFreqs(201, 1e9, 5e6));
  EXPECT_DOUBLE_EQ(dtf.GetVp(), 0.66);
  EXPECT_DOUBLE_EQ(dtf.GetCableLoss(), 12.5);
  EXPECT_EQ(dtf.GetWinType(), 2);
  EXPECT_EQ(dtf.GetMinDistance(), 0.0);
  const double maxDistance = 0.66 * kDtfTestLightSpeed * 0.5 / 5e6;  // 19.79 m
  EXPECT_NEAR(dtf.GetMaxDistance(), maxDistance, 1e-12 * maxDistance);
  EXPECT_NEAR(dtf.GetDistanceStep(), maxDistance / 200, 1e-12 * maxDistance);
  // The distances of a transform over the same list.
  DSPL::VecReal64 distances, magnitudes;
  ASSERT_EQ(dtf.Compute(DtfFreqs(201, 1e9, 5e6), DtfVec(std::vector<DtfCplx>(201, 0.01)), distances, magnitudes),
            noError);
  ASSERT_EQ(distances.GetSize(), 201);
  EXPECT_EQ(distances[0], 0.0);
  EXPECT_NEAR(distances[1], maxDistance / 200, 1e-12 * maxDistance);
  EXPECT_NEAR(distances[200], maxDistance, 1e-9 * maxDistance);
}

TEST(DTFProcessor, TransformMatchesADirectDft) {
  // Weak reflections (below the -30 dB refinement floor) and no cable loss:
  // the magnitudes are the transform's own.
  for (int n : {2, 3, 64, 100, 257, 1000}) {
    for (int winType : {0, 1, 2, 3, 7}) {
      const std::vector<DtfCplx> rc = DtfReflections(n, {{n / 5.0 + 0.37, 0.012}, {n / 2.0, 0.006}}, 1e-3, n);
      DTFProcessor dtf;
      dtf.Setup(0.8, 0.0, winType, DtfFreqs(n, 2e8, 1e6));
      DSPL::VecReal64 distances, magnitudes;
      ASSERT_EQ(dtf.Compute(DtfFreqs(n, 2e8, 1e6), DtfVec(rc), distances, magnitudes), noError);
      const std::vector<double> direct = DtfDirectInverseMagnitudes(rc, DtfWindowOf(DtfTestShape(winType), n), n);
      ASSERT_EQ(magnitudes.GetSize(), n);
      for (int m = 0; m < n; ++m)
        ASSERT_NEAR(magnitudes[m], direct[m], 1e-9 * direct[m])
            << n << " points, window " << winType << ", bin " << m;
    }
  }
}

TEST(DTFProcessor, PeakRefinementMatchesTheFineDirectDft) {
  // Strong reflections between the bins; 100 points get no compensation, so
  // the refinement alone changes the transform.
  const int n = 100;
  const std::vector<DtfCplx> rc =
      DtfReflections(n, {{12.5, 0.45}, {14.3, 0.25}, {31.4, 0.3}, {47.0, 0.2}, {70.25, 0.35}}, 2e-3, 3);
  for (int winType : {0, 1, 2, 3, 7}) {
    DTFProcessor dtf;
    dtf.Setup(0.66, 30.0, winType, DtfFreqs(n, 1e9, 1e7));
    DSPL::VecReal64 distances, magnitudes;
    ASSERT_EQ(dtf.Compute(DtfFreqs(n, 1e9, 1e7), DtfVec(rc), distances, magnitudes), noError);
    const std::vector<double> w = DtfWindowOf(DtfTestShape(winType), n);
    const std::vector<double> raw = DtfDirectInverseMagnitudes(rc, w, n);
    const std::vector<double> expected = DtfDirectRefined(raw, raw, DtfDirectInverseMagnitudes(rc, w, 5 * n), winType);
    bool refined = false;
    for (int m = 0; m < n; ++m) {
      EXPECT_NEAR(magnitudes[m], expected[m], 1e-9 * expected[m]) << "window " << winType << ", bin " << m;
      refined = refined || expected[m] > raw[m] * (1 + 1e-6);
    }
    // Only the selectors of the map have a refinement gain.
    EXPECT_EQ(refined, winType != 7) << "window " << winType;
  }
}

TEST(DTFProcessor, AnIdealShortGivesOneAtTheReferencePlane) {
  // The rectangle's coefficients are single-precision 1/N: they sum to
  // exactly 1 for 64 points, to 1 + 6e-8 for 255 (clipped to 1) and to
  // 1 - 2e-8 for 201.
  for (int n : {64, 255, 201}) {
    for (double loss : {0.0, 20.0}) {
      DTFProcessor dtf;
      dtf.Setup(0.66, loss, 0, DtfFreqs(n, 1e9, 5e6));
      DSPL::VecReal64 distances, magnitudes;
      ASSERT_EQ(dtf.Compute(DtfFreqs(n, 1e9, 5e6), DtfVec(std::vector<DtfCplx>(n, -1.0)), distances, magnitudes),
                noError);
      EXPECT_LE(magnitudes[0], 1.0) << n << " points, loss " << loss;
      EXPECT_NEAR(magnitudes[0], 1.0, 3e-8) << n << " points, loss " << loss;
      if (n != 201) {
        EXPECT_EQ(magnitudes[0], 1.0) << n << " points, loss " << loss;
      }
      for (int m = 1; m < n; ++m) EXPECT_LT(magnitudes[m], 1e-9) << n << " points, loss " << loss << ", bin " << m;
    }
  }
}

TEST(DTFProcessor, CableLossIsCompensatedOnlyOnPowerOfTwoBlocks) {
  const struct {
    int n;
    bool compensated;
  } cases[] = {{100, false}, {64, true}, {256, true}};
  for (const auto& c : cases) {
    // A reflection on a bin (no refinement gain) a quarter along.
    const std::vector<DtfCplx> rc = DtfReflections(c.n, {{c.n / 4.0, 0.2}}, 0.0, 1);
    DSPL::VecReal64 lossless, lossy, distances;
    DTFProcessor a, b;
    a.Setup(0.7, 0.0, 0, DtfFreqs(c.n, 1e9, 2e6));
    b.Setup(0.7, 15.0, 0, DtfFreqs(c.n, 1e9, 2e6));
    ASSERT_EQ(a.Compute(DtfFreqs(c.n, 1e9, 2e6), DtfVec(rc), distances, lossless), noError);
    ASSERT_EQ(b.Compute(DtfFreqs(c.n, 1e9, 2e6), DtfVec(rc), distances, lossy), noError);
    const int bin = c.n / 4;
    EXPECT_NEAR(lossless[bin], 0.2, 1e-7) << c.n << " points";  // single-precision window
    if (c.compensated) {
      EXPECT_GT(lossy[bin], lossless[bin] * 1.01) << c.n << " points: the far reflection is raised";
    } else {
      EXPECT_EQ(DtfStd(lossy), DtfStd(lossless)) << c.n << " points";
    }
  }
}

TEST(DTFProcessor, OnePointGivesDistanceZeroAndItsOwnMagnitude) {
  for (int winType : {0, 3, 7}) {
    DTFProcessor dtf;
    dtf.Setup(0.66, 20.0, winType, DtfFreqs(1, 1e9, 0.0));
    EXPECT_EQ(dtf.GetMaxDistance(), 0.0);
    EXPECT_EQ(dtf.GetDistanceStep(), 0.0);
    DSPL::VecReal64 distances, magnitudes;
    for (const auto& [rc, magnitude] : {std::pair{DtfCplx(0.3, -0.4), 0.5}, std::pair{DtfCplx(-1.2, 1.6), 2.0}}) {
      ASSERT_EQ(dtf.Compute(DtfFreqs(1, 1e9, 0.0), DtfVec({rc}), distances, magnitudes), noError);
      ASSERT_EQ(distances.GetSize(), 1);
      ASSERT_EQ(magnitudes.GetSize(), 1);
      EXPECT_EQ(distances[0], 0.0) << winType;
      EXPECT_DOUBLE_EQ(magnitudes[0], magnitude) << winType << ": no compensation, refinement or clip";
    }
  }
}

TEST(DTFProcessor, ComputeRefusesListsOfDifferentLengthsAndFollowsANewLength) {
  DTFProcessor dtf;
  dtf.Setup(1.0, 0.0, 1, DtfFreqs(64, 1e9, 1e6));
  DSPL::VecReal64 distances, magnitudes;
  EXPECT_EQ(dtf.Compute(DtfFreqs(64, 1e9, 1e6), DtfVec(std::vector<DtfCplx>(63, 0.01)), distances, magnitudes),
            errorParameter);
  EXPECT_EQ(dtf.Compute(DtfFreqs(0, 1e9, 1e6), DSPL::VecCplx64(), distances, magnitudes), noError);
  EXPECT_EQ(distances.GetSize(), 0);
  EXPECT_EQ(magnitudes.GetSize(), 0);
  // A list of another length than the set-up's gets a window of its own.
  const std::vector<DtfCplx> rc = DtfReflections(90, {{20.3, 0.01}}, 1e-3, 4);
  ASSERT_EQ(dtf.Compute(DtfFreqs(90, 1e9, 1e6), DtfVec(rc), distances, magnitudes), noError);
  EXPECT_EQ(dtf.GetWindowLength(), 90.0);
  const std::vector<double> direct = DtfDirectInverseMagnitudes(rc, DtfWindowOf(DSPL::Hann, 90), 90);
  for (int m = 0; m < 90; ++m) EXPECT_NEAR(magnitudes[m], direct[m], 1e-9 * direct[m]) << m;
}

}  // namespace
}  // namespace VYX_API::test
