// The CW amplitude estimator: the power-of-two spectrum it takes, when it
// rebuilds its Spectrum object, which bins it searches, and the amplitude of
// synthetic tones across the searched range, real and complex, against the
// flat-top window's scalloping loss.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using DSPL::CWSignalAmplitudeEstimator;
using DSPL::VecCplx32;
using DSPL::VecReal32;

// a cos(2 pi bin i / n + phase) for i < size, computed in double.
VecReal32 RealTone(int size, int n, double bin, double a, double phase = 0.3) {
  VecReal32 v(size);
  for (int i = 0; i < size; ++i) v[i] = static_cast<float>(a * std::cos(2.0 * std::numbers::pi * bin * i / n + phase));
  return v;
}

// a exp(j (2 pi bin i / n + phase)).
VecCplx32 ComplexTone(int size, int n, double bin, double a, double phase = -1.1) {
  VecCplx32 v(size);
  for (int i = 0; i < size; ++i) {
    const double t = 2.0 * std::numbers::pi * bin * i / n + phase;
    v[i] = {static_cast<float>(a * std::cos(t)), static_cast<float>(a * std::sin(t))};
  }
  return v;
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

// The flat-top window reads a tone anywhere between two bins within a few
// hundredths of a dB; a missing factor, another window or a wrong bin range
// is off by far more.
constexpr double kScallopingDb = 0.03;

TEST(CWSignalAmplitudeEstimator, TakesTheLargestPowerOfTwoAndRebuildsOnlyOnASizeChange) {
  CWSignalAmplitudeEstimator est;
  EXPECT_EQ(est.GetSpectrumEngine(), nullptr);
  float a = -1.0f;
  est.Estimate(a, RealTone(8192, 8192, 1000.0, 1.0), 0.0f, 1.0f);
  const DSPL::Spectrum* first = est.GetSpectrumEngine();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSize(), 8192);
  EXPECT_EQ(est.GetSpectrum().GetSize(), 8192);

  est.Estimate(a, RealTone(8000, 4096, 500.0, 1.0), 0.0f, 1.0f);
  const DSPL::Spectrum* second = est.GetSpectrumEngine();
  EXPECT_NE(second, first) << "8,000 samples need a 4,096-point spectrum";
  EXPECT_EQ(second->GetSize(), 4096);
  EXPECT_EQ(est.GetSpectrum().GetSize(), 4096);
  EXPECT_NEAR(Db(a), 0.0, kScallopingDb) << "the first 4,096 of the 8,000 samples";

  for (const int size : {8000, 4096, 5000}) {
    est.Estimate(a, RealTone(size, 4096, 500.0, 1.0), 0.0f, 1.0f);
    EXPECT_EQ(est.GetSpectrumEngine(), second) << size << " samples keep the 4,096-point object";
  }
  est.EstimateComplex(a, ComplexTone(4100, 4096, 700.0, 1.0), 0.0f, 1.0f);
  EXPECT_EQ(est.GetSpectrumEngine(), second) << "the complex form shares the object of its size";
  EXPECT_NEAR(Db(a), 0.0, kScallopingDb);
}

// 0.48 and 0.04 of the 4,096 bins of an 8,192-sample real block: bins 1,966
// (floor 1,966.08) to 2,128, 163 bins (floor 163.84).  A tone just outside
// either end shows whether the edge bin is searched and its neighbour is not.
TEST(CWSignalAmplitudeEstimator, SearchesBins1966To2128ForFractions048And004) {
  constexpr int n = 8192, half = n / 2, first = 1966, last = 2128;
  CWSignalAmplitudeEstimator est;
  struct Case {
    double toneBin;
    int edge;     // the searched bin nearest the tone
    int outside;  // its neighbour beyond the range
  };
  for (const Case c : {Case{first - 3.0, first, first - 1}, Case{last + 3.0, last, last + 1}}) {
    SCOPED_TRACE(c.toneBin);
    float a = 0.0f;
    est.Estimate(a, RealTone(n, n, c.toneBin, 1.0), 0.48f, 0.04f);
    const VecReal32& s = est.GetSpectrum();
    ASSERT_EQ(s.GetSize(), n);
    const float inside = s.Max(half + first, last - first + 1);
    EXPECT_EQ(a, 2.0f * inside);
    EXPECT_EQ(inside, s[half + c.edge]) << "the leakage falls off away from the tone";
    EXPECT_GT(s[half + c.outside], 2.0f * s[half + c.edge]) << "the neighbour outside is not searched";
  }
}

// 20 tones across the searched range, on and between bins, against their
// amplitude: real blocks of 8,192 samples searched over 0.1 .. 0.9 of the
// half band, complex blocks over 0.1 .. 0.9 of the whole band.
TEST(CWSignalAmplitudeEstimator, RecoversToneAmplitudesWithinTheScallopingLoss) {
  constexpr int n = 8192;
  constexpr double amplitude = 0.37;
  CWSignalAmplitudeEstimator est;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> phase(-std::numbers::pi, std::numbers::pi);
  for (int k = 0; k < 20; ++k) {
    const double offset = 0.05 * k;  // 0 .. 0.95 of a bin off the grid
    const double realBin = 450.0 + 160.0 * k + offset;
    const double complexBin = 900.0 + 320.0 * k + offset;
    SCOPED_TRACE(k);
    float a = 0.0f;
    est.Estimate(a, RealTone(n, n, realBin, amplitude, phase(gen)), 0.1f, 0.8f);
    EXPECT_NEAR(Db(a / amplitude), 0.0, kScallopingDb) << "real tone at bin " << realBin;
    est.EstimateComplex(a, ComplexTone(n, n, complexBin - n / 2, amplitude, phase(gen)), 0.1f, 0.8f);
    EXPECT_NEAR(Db(a / amplitude), 0.0, kScallopingDb) << "complex tone at element " << complexBin;
  }
}

TEST(CWSignalAmplitudeEstimator, OutOfRangeFractionsAndEmptyBlocksStayInside) {
  CWSignalAmplitudeEstimator est;
  float a = -1.0f;
  est.Estimate(a, VecReal32(), 0.0f, 1.0f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(est.GetSpectrumEngine(), nullptr);
  a = -1.0f;
  est.EstimateComplex(a, VecCplx32(), 0.0f, 1.0f);
  EXPECT_EQ(a, 0.0f);

  // Fractions beyond the band are clipped to it; an empty range reads 0.
  const VecReal32 tone = RealTone(1024, 1024, 400.25, 2.0);
  est.Estimate(a, tone, -0.5f, 3.0f);
  EXPECT_NEAR(Db(a / 2.0), 0.0, kScallopingDb);
  est.Estimate(a, tone, 0.9f, 5.0f);
  EXPECT_EQ(a, 2.0f * est.GetSpectrum().Max(512 + 460, 512 - 460));
  est.Estimate(a, tone, 1.5f, 0.5f);
  EXPECT_EQ(a, 0.0f);
  est.Estimate(a, tone, std::nanf(""), std::nanf(""));
  EXPECT_EQ(a, 0.0f);
}

}  // namespace
