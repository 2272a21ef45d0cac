// The channel correction's data and computations: the loaders, the minimum
// phase, the mode-0 and mode-1 response assembly, the RF flatness and
// external response, the prepared inverse response, the band search and
// extension, both filter designs and the Lumo trace; the change tracking and
// the queries of the interface (filter object, corrected IQ samples, Lumo
// trace, equalisation table).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "api/consumers/ExternalCorrectionBase.h"
#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/bexel/calibration/ReferenceTables.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/Spline.h"

namespace {

using DSPL::VecReal32;
using DSPL::VecReal64;
using VYXBexel_API::ChannelCorrection;
using VYXBexel_API::HDRNormCorrection;
using VYXBexel_API::IFNormCorrection;

// External gains from a function of frequency (dB).
class FunctionExternalCorrection final : public VYX_API::ExternalCorrectionBase {
 public:
  explicit FunctionExternalCorrection(std::function<double(double)> gainDb) : m_gainDb(std::move(gainDb)) {}
  VYX_API::ReturnStatus SetTables(const VYX_API::ExternalCorrectionTable*, const VYX_API::ExternalCorrectionTable*,
                                  const VYX_API::ExternalCorrectionTable*) override {
    return 0;
  }
  VYX_API::ReturnStatus GetCorrectionAt(double* out, double frequencyHz) override {
    *out = m_gainDb(frequencyHz);
    return 0;
  }
  VYX_API::ReturnStatus GetCorrection(VecReal64& out, const VecReal64& frequenciesHz) override {
    out.Resize(frequenciesHz.GetSize());
    for (int i = 0; i < frequenciesHz.GetSize(); ++i) out[i] = m_gainDb(frequenciesHz[i]);
    return 0;
  }

 private:
  std::function<double(double)> m_gainDb;
};

VecReal64 Ramp(int n, double start, double step) {
  VecReal64 v(n);
  for (int i = 0; i < n; ++i) v[i] = start + i * step;
  return v;
}

VecReal64 Map(const VecReal64& x, const std::function<double(double)>& f) {
  VecReal64 v(x.GetSize());
  for (int i = 0; i < x.GetSize(); ++i) v[i] = f(x[i]);
  return v;
}

VecReal32 Floats(std::vector<float> values) {
  VecReal32 v(static_cast<int>(values.size()));
  for (int i = 0; i < v.GetSize(); ++i) v[i] = values[static_cast<std::size_t>(i)];
  return v;
}

// Response of the centred taps at frequency f: sum of taps[n] e^(-j 2 pi f (n - half) / fs).
std::complex<double> TapResponse(const DSPL::VecCplx64& taps, double f, double sampleRate) {
  const int half = taps.GetSize() / 2;
  std::complex<double> sum = 0.0;
  for (int n = 0; n < taps.GetSize(); ++n) {
    sum += std::complex<double>(taps[n].re, taps[n].im) *
           std::polar(1.0, -2.0 * std::numbers::pi * f * (n - half) / sampleRate);
  }
  return sum;
}

std::complex<double> TapSum(const DSPL::VecCplx64& taps) {
  const DSPL::Cplx64 s = taps.Sum();
  return {s.re, s.im};
}

double Db(std::complex<double> v) { return 20.0 * std::log10(std::abs(v)); }

constexpr double kIFCentreHz = 28e6;
constexpr double kSampleRateHz = 56e6;
constexpr double kBandwidthHz = 40e6;
// IF table: +-30 MHz around the centre in 100 kHz steps (601 points, 0 Hz in the middle).
const VecReal64 kOffsets = Ramp(601, -30e6, 1e5);

// Every log category on, no option set (the calibration tables' fixture).
class ChannelCorrectionTest : public VYX_API::test::CalibTableFixture {
 protected:
  static int LogCount(const std::string& text) {
    const std::string log = Log();
    int n = 0;
    for (auto p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
    return n;
  }

  // An RF-path object with the IF table amplitudes `ampl(offset)`, tuned to 1 GHz.
  static void LoadRF(ChannelCorrection& c, const std::function<double(double)>& ampl, std::uint8_t orientation = 0) {
    c.SetIFChannelResponse(ChannelCorrection::kModeRF, Map(kOffsets, [](double g) { return g + kIFCentreHz; }),
                           Map(kOffsets, ampl), kIFCentreHz, 0.0);
    c.SetCenterFreq(1e9);
    c.SetIFOffsetFreq(0.0);
    c.SetPathIndex(orientation);
    c.SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
  }
  void LoadRF(const std::function<double(double)>& ampl, std::uint8_t orientation = 0) { LoadRF(cc, ampl, orientation); }
  // RF flatness records over 1 GHz ... 1.019 GHz and +-20 MHz, bilinear:
  // gain * (rf - 1 GHz) / 1 MHz * ifOffset / 1 MHz with gain 0.01 (preamp
  // off) and -0.02 (on).
  static void LoadBilinearFlatness(ChannelCorrection& target) {
    const VecReal64 rf = Ramp(20, 1e9, 1e6);
    const VecReal64 ifOffsets = Ramp(41, -20e6, 1e6);
    for (int record = 0; record < 2; ++record) {
      const double gain = record == 0 ? 0.01 : -0.02;
      DSPL::MatReal64 m(rf.GetSize(), ifOffsets.GetSize());
      for (int r = 0; r < rf.GetSize(); ++r) {
        for (int c = 0; c < ifOffsets.GetSize(); ++c) m[r][c] = gain * (rf[r] - 1e9) / 1e6 * ifOffsets[c] / 1e6;
      }
      target.SetRFResponseRecord(static_cast<std::uint8_t>(record), ifOffsets, rf, m);
    }
  }
  void LoadBilinearFlatness() { LoadBilinearFlatness(cc); }
  // An RF-path object as the kept-design tests use it: the shaped IF table
  // (ShapedResponse, below), the bilinear flatness records (each 1 MHz of
  // tuning and each preamp setting has its own flatness), a rippled external
  // response, 250 kHz IF offset, correction on.
  static void LoadKeptDesignObject(ChannelCorrection& c, const std::function<double(double)>& shaped) {
    LoadBilinearFlatness(c);
    c.SetIFChannelResponse(ChannelCorrection::kModeRF, Map(kOffsets, [](double g) { return g + kIFCentreHz; }),
                           Map(kOffsets, shaped), kIFCentreHz, 0.0);
    c.SetIFOffsetFreq(250e3);
    c.SetPathIndex(0);
    c.SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
    c.SetFlatnessCorrectionEnable(true);
    c.SetCorrectionEnable(true);
    const auto rippled = [](double f) { return 0.3 * std::sin(f / 3e6); };
    c.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>(rippled));
    c.SetMeasurementParams(-10e6, 1e5, 201, 0, 0);
  }
  void DesignRF() {
    ASSERT_EQ(cc.BuildRFResponse(), 0);
    ASSERT_EQ(cc.PrepareRFResponse(), 0);
    ASSERT_EQ(cc.DesignRFFilter(), 0);
  }

  ChannelCorrection cc;
};

TEST_F(ChannelCorrectionTest, InitialValues) {
  EXPECT_FALSE(cc.HasResponse());
  EXPECT_FALSE(cc.UsesEqualizationData());
  EXPECT_TRUE(cc.FilterNeedsDesign());
  EXPECT_TRUE(cc.LumoTraceNeedsUpdate());
  EXPECT_EQ(cc.GetMode(), ChannelCorrection::kModeRF);
  EXPECT_EQ(cc.GetIFOffsetFreq(), 1e10);
  EXPECT_EQ(cc.GetOrientation(), 1);
  EXPECT_FALSE(cc.GetPhaseCorrectionEnable());
  EXPECT_FALSE(cc.GetCorrectionEnable());
  EXPECT_FALSE(cc.GetFlatnessCorrectionEnable());
  EXPECT_FALSE(cc.GetLevelCorrectionEnable());
  EXPECT_FALSE(cc.GetHDRMode());
  EXPECT_FALSE(cc.GetHDREnable());
  EXPECT_EQ(cc.GetExternalGain().gainDb, 0.0);
  EXPECT_EQ(cc.GetExternalGain().correctionFactor, 1.0);
  EXPECT_EQ(cc.GetExternalResponse().dbAtCF, 0.0);
  EXPECT_EQ(cc.GetExternalResponse().correctionFactorAtCF, 1.0);
  EXPECT_EQ(cc.GetMeasurementParams().start, -1.0);
  EXPECT_EQ(cc.GetMeasurementParams().spacing, -1.0);
  EXPECT_EQ(cc.GetMeasurementParams().count, -1);
  EXPECT_EQ(cc.GetIFLevelCorrectionAtOffsetFreq(), 1.0);
  EXPECT_EQ(cc.GetLFLevelAtCF(), 0.0);
}

TEST_F(ChannelCorrectionTest, SettingsAreStored) {
  cc.SetMeasurementParams(1e9, 1e5, 801, 0, 0);
  EXPECT_DOUBLE_EQ(cc.GetMeasurementParams().crCtrFreqHz(), 1.04e9);
  cc.SetMeasurementParams(2e9, 2e5, 11, 0, 0);
  EXPECT_EQ(cc.GetMeasurementParams().prevStart, 1e9);
  EXPECT_EQ(cc.GetMeasurementParams().prevSpacing, 1e5);
  EXPECT_EQ(cc.GetMeasurementParams().prevCount, 801);
  EXPECT_DOUBLE_EQ(cc.GetMeasurementParams().crCtrFreqHz(), 2e9 + 5 * 2e5);

  cc.SetExternalGainDb(6.0);
  EXPECT_EQ(cc.GetExternalGain().gainDb, 6.0);
  EXPECT_NEAR(cc.GetExternalGain().correctionFactor, std::pow(10.0, -6.0 / 20.0), 1e-15);

  cc.SetEqualizationData(0, Floats({28e6f}), Floats({1.0f}), Floats({0.0f}));
  ASSERT_TRUE(cc.UsesEqualizationData());
  cc.SetHDREnable(false);
  EXPECT_FALSE(cc.UsesEqualizationData());
  EXPECT_TRUE(cc.HasResponse());
}

TEST_F(ChannelCorrectionTest, IFTableLoading) {
  LoadRF([](double) { return 0.0; });
  EXPECT_TRUE(cc.HasResponse());
  EXPECT_EQ(cc.GetIFCenterFreq(), kIFCentreHz);
  ASSERT_EQ(cc.GetGrid().GetSize(), 601);
  EXPECT_DOUBLE_EQ(cc.GetGrid()[300], 0.0);
  EXPECT_DOUBLE_EQ(cc.GetGrid()[0], -30e6);
  EXPECT_EQ(cc.GetFlatness().GetSize(), 601);
  EXPECT_EQ(cc.GetExternalResponse().onGrid.GetSize(), 601);
  EXPECT_EQ(cc.GetExternalResponse().atOffset.GetSize(), 601);

  // Empty frequencies (or amplitudes): no response.
  cc.SetIFChannelResponse(0, VecReal64(), Ramp(3, 0, 1), kIFCentreHz, 0.0);
  EXPECT_FALSE(cc.HasResponse());
  LoadRF([](double) { return 0.0; });
  cc.SetIFChannelResponse(0, Ramp(3, 0, 1), VecReal64(), kIFCentreHz, 0.0);
  EXPECT_FALSE(cc.HasResponse());

  // Frequencies and amplitudes of different lengths: no response, logged.
  cc.SetIFChannelResponse(0, Ramp(4, 0, 1), Ramp(3, 0, 1), kIFCentreHz, 0.0);
  EXPECT_FALSE(cc.HasResponse());
  EXPECT_EQ(LogCount("different number of amplitudes"), 1);

  // An equalisation table is switched off by the next table load.
  cc.SetEqualizationData(0, Floats({28e6f}), Floats({1.0f}), Floats({0.0f}));
  LoadRF([](double) { return 0.0; });
  EXPECT_FALSE(cc.UsesEqualizationData());
}

TEST_F(ChannelCorrectionTest, FlatInGivesFlatOut) {
  LoadRF([](double) { return 1.5; });
  DesignRF();
  const auto& taps = cc.GetTaps();
  ASSERT_EQ(taps.GetSize(), 561);
  const VecReal64 grid = Ramp(561, -280 * kSampleRateHz / 561, kSampleRateHz / 561);
  int lower = 0, upper = 0;
  ChannelCorrection::FilterBand(grid, kBandwidthHz, false, lower, upper);
  for (int k = lower; k <= upper; ++k) EXPECT_NEAR(Db(TapResponse(taps, grid[k], kSampleRateHz)), 0.0, 0.01) << k;
  EXPECT_NEAR(std::abs(TapSum(taps)), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(cc.GetIFLevelCorrectionAtOffsetFreq(), 1.0);
}

TEST_F(ChannelCorrectionTest, KnownResponseComesBackInverted) {
  // 2 dB tilt across the 40 MHz band and a 3 dB dip at +5 MHz.
  const auto response = [](double g) {
    return 2.0 * g / kBandwidthHz - 3.0 * std::exp(-0.5 * std::pow((g - 5e6) / 1e6, 2.0));
  };
  // Orientation 1 mirrors the response about the channel centre.
  for (const std::uint8_t orientation : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    LoadRF(response, orientation);
    DesignRF();
    const auto& taps = cc.GetTaps();
    const int ntaps = taps.GetSize();
    const double df = kSampleRateHz / ntaps;
    const VecReal64 grid = Ramp(ntaps, -(ntaps / 2) * df, df);
    int lower = 0, upper = 0;
    ChannelCorrection::FilterBand(grid, kBandwidthHz, false, lower, upper);
    const double sign = orientation == 1 ? -1.0 : 1.0;
    double deepest = 0.0;
    for (int k = lower; k <= upper; ++k) {
      const double want = -(response(sign * grid[k]) - response(0.0));
      EXPECT_NEAR(Db(TapResponse(taps, grid[k], kSampleRateHz)), want, 0.1) << k;
      deepest = std::max(deepest, want);
    }
    EXPECT_GT(deepest, 2.5);  // the dip lies on the grid's band points
    EXPECT_NEAR(std::abs(TapSum(taps)), 1.0, 1e-9);
  }
}

TEST_F(ChannelCorrectionTest, TapsSumToTheLevelAtTheIFOffset) {
  // A tilt: the level at -offset relative to 0 Hz scales the taps.
  LoadRF([](double g) { return 2.0 * g / kBandwidthHz; });
  cc.SetIFOffsetFreq(2e6);
  DesignRF();
  // Expected from the assembled response itself (it is shifted by the offset).
  const auto& r = cc.GetResponse();
  DSPL::Spline spline;
  double atOffset = 0.0, atCentre = 0.0;
  VecReal64 linear = Map(r.ampl, [](double a) { return std::pow(10.0, a / 20.0); });
  ASSERT_EQ(spline.Interpolate(atOffset, r.grid, linear, -2e6), 0);
  ASSERT_EQ(spline.Interpolate(atCentre, r.grid, linear, 0.0), 0);
  // (the level's spline takes in the knots around the two points only)
  EXPECT_NEAR(cc.GetIFLevelCorrectionAtOffsetFreq(), atOffset / atCentre, 1e-15);
  EXPECT_GT(std::fabs(Db(atOffset / atCentre)), 0.05);
  EXPECT_NEAR(std::abs(TapSum(cc.GetTaps())), cc.GetIFLevelCorrectionAtOffsetFreq(), 1e-12);
}

// An IF normalisation whose drift and excess phase are given as functions of the offset.
void Normalise(IFNormCorrection& norm, const std::function<double(double)>& amplDiff,
               const std::function<double(double)>& excess) {
  const VecReal64 t = Ramp(121, -30e6, 5e5);
  VecReal64 zeros(121);
  zeros.SetZero();
  norm.SetPrbsNormData(t, Map(t, amplDiff), zeros, Map(t, excess));
}

TEST_F(ChannelCorrectionTest, OrientationMirrorsAmplitudeAndNegatesMirroredPhase) {
  IFNormCorrection norm;
  // An asymmetric drift and excess phase give an asymmetric response with a phase.
  Normalise(norm, [](double g) { return 0.5 * g / 30e6 + 0.2 * std::sin(g / 7e6); },
            [](double g) { return 0.1 * std::cos(g / 5e6) + 0.05 * g / 30e6; });
  VecReal64 ampl[2], phase[2];
  for (const std::uint8_t orientation : {0, 1}) {
    LoadRF([](double g) { return 1.5 * g / 30e6; }, orientation);
    cc.SetIFNormCorrection(&norm);
    cc.SetPhaseCorrectionEnable(true);
    ASSERT_EQ(cc.BuildRFResponse(), 0);
    ampl[orientation] = cc.GetResponse().ampl;
    phase[orientation] = cc.GetResponse().phase;
  }
  const int n = ampl[0].GetSize();
  ASSERT_EQ(n, 601);
  double largestPhase = 0.0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(ampl[1][i], ampl[0][n - 1 - i], 1e-12) << i;
    EXPECT_NEAR(phase[1][i], -phase[0][n - 1 - i], 1e-12) << i;
    largestPhase = std::max(largestPhase, std::fabs(phase[0][i]));
  }
  EXPECT_GT(largestPhase, 0.01);
  EXPECT_GT(std::fabs(ampl[0][0] - ampl[0][n - 1]), 0.1);
}

TEST_F(ChannelCorrectionTest, HighBandEdgesSwitchTheExcessPhaseSource) {
  IFNormCorrection norm;
  // High-band phase table: the reference phase plus a trend-free parabola over the index.
  DSPL::VecCplx64 reference;
  VYXBexel_API::LoadChannelReference(reference);
  const int m = reference.GetSize();
  const double centre = (m - 1) / 2.0;
  double meanSquare = 0.0;
  for (int i = 0; i < m; ++i) meanSquare += (i - centre) * (i - centre) / m;
  VecReal64 hbPhase(m);
  for (int i = 0; i < m; ++i) hbPhase[i] = reference[i].im + 0.4 * ((i - centre) * (i - centre) - meanSquare) / meanSquare;
  const VecReal64 hbX = Ramp(m, -30e6, 60e6 / (m - 1));

  struct Case {
    double centreHz;
    bool highBand;
  };
  for (const Case c : {Case{4.0005e9, true}, Case{4.0005e9 - 1.0, false}, Case{7.5005e9, false},
                       Case{7.5005e9 - 1.0, true}}) {
    SCOPED_TRACE(c.centreHz);
    // Phase: a constant excess phase outside the high band, the table's inside.
    Normalise(norm, [](double) { return 0.0; }, [](double) { return 0.3; });
    ChannelCorrection local;
    local.SetIFChannelResponse(0, Map(kOffsets, [](double g) { return g + kIFCentreHz; }), Map(kOffsets, [](double) {
                                 return 0.0;
                               }),
                               kIFCentreHz, 0.0);
    local.SetHighBandPhase(hbX, hbX, 0.0, 0.0, hbPhase);
    local.SetIFNormCorrection(&norm);
    local.SetPhaseCorrectionEnable(true);
    local.SetPathIndex(0);
    local.SetIFOffsetFreq(0.0);
    local.SetCenterFreq(c.centreHz);
    ASSERT_EQ(local.BuildRFResponse(), 0);
    double offConstant = 0.0;
    for (int i = 0; i < 601; ++i) offConstant = std::max(offConstant, std::fabs(local.GetResponse().phase[i] - 0.3));
    if (c.highBand) {
      EXPECT_GT(offConstant, 0.1);
      // Centre of the parabola: about -0.4.
      EXPECT_NEAR(local.GetResponse().phase[300], -0.4, 0.02);
    } else {
      EXPECT_LT(offConstant, 1e-9);
    }

    // Amplitude: a linear drift is kept outside the high band and loses its
    // slow trend inside it.
    Normalise(norm, [](double g) { return g / 30e6; }, [](double) { return 0.0; });
    ASSERT_EQ(local.BuildRFResponse(), 0);
    const auto& a = local.GetResponse().ampl;
    if (c.highBand) {
      for (int i = 0; i < 601; ++i) EXPECT_NEAR(a[i], 0.0, 1e-9) << i;
    } else {
      EXPECT_NEAR(a[600] - a[0], -2.0, 1e-6);  // the drift is subtracted
    }
  }
}

TEST_F(ChannelCorrectionTest, HighBandPhaseLosesTheReferenceAndItsTrend) {
  DSPL::VecCplx64 reference;
  VYXBexel_API::LoadChannelReference(reference);
  const int m = reference.GetSize();
  VecReal64 phase(m);
  for (int i = 0; i < m; ++i) phase[i] = reference[i].im + 0.7 + 0.001 * i + 0.05 * std::sin(i * 0.3);
  const VecReal64 x = Ramp(m, 0, 1);
  cc.SetHighBandPhase(x, x, 1.0, 2.0, phase);
  const auto& hb = cc.GetHighBandPhase();
  EXPECT_TRUE(hb.present);
  EXPECT_EQ(hb.a, 1.0);
  EXPECT_EQ(hb.b, 2.0);
  ASSERT_EQ(hb.phase.GetSize(), m);
  double sum = 0.0;
  for (int i = 0; i < m; ++i) {
    sum += hb.phase[i];
    EXPECT_NEAR(hb.phase[i], 0.05 * std::sin(i * 0.3), 0.01) << i;
  }
  EXPECT_NEAR(sum / m, 0.0, 1e-12);

  // A table shorter than the reference is used as far as it goes.
  VecReal64 shorter(10);
  for (int i = 0; i < 10; ++i) shorter[i] = reference[i].im;
  cc.SetHighBandPhase(Ramp(10, 0, 1), Ramp(10, 0, 1), 0.0, 0.0, shorter);
  EXPECT_EQ(cc.GetHighBandPhase().phase.GetSize(), 10);
}

TEST(ChannelCorrectionTapCount, FollowsTheResolution) {
  struct Case {
    double sampleRate;
    double spacing;
    int rf;
    int lf;
  };
  for (const Case c : {Case{56e6, 1e5, 561, 561}, Case{56e6, 1e6, 101, 101}, Case{56e6, 1e3, 1001, 1001},
                       // Mode 1 resolves no finer than 5 kHz: 2 MHz / 5 kHz = 400, made odd.
                       Case{2e6, 1e3, 1001, 401}, Case{2e6, 0.0, 1001, 401}}) {
    SCOPED_TRACE(c.spacing);
    const VecReal64 freqs = Ramp(50, -1e6, c.spacing);
    EXPECT_EQ(ChannelCorrection::RFTapCount(c.sampleRate, freqs), c.rf);
    EXPECT_EQ(ChannelCorrection::LFTapCount(c.sampleRate, freqs), c.lf);
  }
  // A single prepared point: resolution 1 GHz, the minimum.
  EXPECT_EQ(ChannelCorrection::RFTapCount(56e6, Ramp(1, 0, 0)), 101);
}

TEST(ChannelCorrectionBand, EdgeSearchAndHDRWidening) {
  const VecReal64 f = Ramp(11, -5, 1);  // -5 ... 5
  int lower = 0, upper = 0;
  ChannelCorrection::FindBandEdges(f, -2.5, 2.5, lower, upper);
  EXPECT_EQ(lower, 2);  // first above -2.5 is -2 (index 3)
  EXPECT_EQ(upper, 8);  // last below 2.5 is 2 (index 7)
  ChannelCorrection::FindBandEdges(f, 10.0, 20.0, lower, upper);
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(upper, 11);
  ChannelCorrection::FindBandEdges(f, -20.0, -10.0, lower, upper);
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(upper, -1);

  const VecReal64 grid = Ramp(101, -50, 1);
  struct Case {
    double bandwidth;
    bool hdr;
    int lower;
    int upper;
  };
  for (const Case c : {Case{40.0, false, 30, 70}, Case{40.0, true, 25, 75},
                       // Widened, but never to the grid's end points.
                       Case{94.0, true, 1, 99}, Case{500.0, true, 1, 99}, Case{500.0, false, 0, 100}}) {
    SCOPED_TRACE(c.bandwidth);
    ChannelCorrection::FilterBand(grid, c.bandwidth, c.hdr, lower, upper);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
  }
}

TEST_F(ChannelCorrectionTest, HDRDesignWindowsAroundTheIFOffset) {
  LoadRF([](double) { return 0.0; });
  cc.SetHDRMode(true);
  cc.SetIFOffsetFreq(5e6);
  cc.SetSampleRateAndBandwidth(kSampleRateHz, 1e6);
  ASSERT_EQ(cc.BuildRFResponse(), 0);
  ASSERT_EQ(cc.PrepareRFResponse(), 0);
  // 5 MHz +- 0.6 MHz with the grid points on the edges, moved to 0 Hz.
  const auto& p = cc.GetPreparedResponse();
  ASSERT_EQ(p.freqs.GetSize(), 13);
  EXPECT_NEAR(p.freqs[0], -0.6e6, 1e-3);
  EXPECT_NEAR(p.freqs[12], 0.6e6, 1e-3);
  ASSERT_EQ(cc.DesignRFFilter(), 0);
  EXPECT_EQ(cc.GetTaps().GetSize(), 561);
  // A flat response windowed by Blackman-Harris: the sum carries the level.
  EXPECT_NEAR(std::abs(TapSum(cc.GetTaps())), cc.GetIFLevelCorrectionAtOffsetFreq(), 1e-12);
  // The window tapers the ends.
  const auto magnitude = [&](int i) { return std::hypot(cc.GetTaps()[i].re, cc.GetTaps()[i].im); };
  EXPECT_LT(magnitude(0), 1e-3 * magnitude(280));
  EXPECT_LT(magnitude(560), 1e-3 * magnitude(280));
}

TEST_F(ChannelCorrectionTest, PreparedResponseIsTheInverseOnTheWindow) {
  LoadRF([](double g) { return 0.5 * std::sin(g / 4e6); });
  ASSERT_EQ(cc.BuildRFResponse(), 0);
  ASSERT_EQ(cc.PrepareRFResponse(), 0);
  const auto& p = cc.GetPreparedResponse();
  // +-(20 + 3) MHz, with the grid point on each edge.
  ASSERT_EQ(p.freqs.GetSize(), 461);
  EXPECT_NEAR(p.freqs[0], -23e6, 1e-3);
  EXPECT_NEAR(p.freqs[460], 23e6, 1e-3);
  const auto& r = cc.GetResponse();
  for (int i = 0; i < p.freqs.GetSize(); ++i) {
    EXPECT_DOUBLE_EQ(p.ampl[i], -r.ampl[70 + i]);
    const std::complex<double> c = std::polar(std::pow(10.0, p.ampl[i] / 20.0), p.phase[i]);
    EXPECT_NEAR(p.re[i], c.real(), 1e-12);
    EXPECT_NEAR(p.im[i], c.imag(), 1e-12);
  }
}

TEST(ChannelCorrectionMinimumPhase, SingleRealPoleMatchesItsAnalyticPhase) {
  // H(w) = 1 / (1 - a e^-jw) over w in [0, pi], laid out on a grid of 301 points.
  ChannelCorrection cc;
  for (const double a : {0.5, -0.3, 0.8}) {
    SCOPED_TRACE(a);
    const VecReal64 grid = Ramp(301, -15e6, 1e5);
    const auto omega = [&](double g) { return std::numbers::pi * (g - grid[0]) / (grid[300] - grid[0]); };
    const VecReal64 ampl = Map(grid, [&](double g) {
      return -20.0 * std::log10(std::abs(1.0 - a * std::polar(1.0, -omega(g))));
    });
    VecReal64 phase;
    ASSERT_EQ(cc.MinimumPhaseFromAmplitude(grid, ampl, phase), 0);
    ASSERT_EQ(phase.GetSize(), 301);
    for (int i = 0; i < 301; ++i) {
      const double w = omega(grid[i]);
      EXPECT_NEAR(phase[i], -std::atan2(a * std::sin(w), 1.0 - a * std::cos(w)), 1e-3) << i;
    }
  }
  // A grid of fewer than 2 points has no phase.
  VecReal64 phase;
  EXPECT_NE(cc.MinimumPhaseFromAmplitude(Ramp(1, 0, 1), Ramp(1, 0, 1), phase), 0);
}

TEST_F(ChannelCorrectionTest, FlatnessFromTheNearestRowsAtTheWholeMegahertz) {
  // Bilinear records: ampl = gain * (rf - 1 GHz) / 1 MHz * ifOffset / 1 MHz.
  LoadBilinearFlatness();
  const VecReal64 rf = Ramp(20, 1e9, 1e6);
  const VecReal64 ifOffsets = Ramp(41, -20e6, 1e6);
  LoadRF([](double) { return 0.0; });
  cc.SetCenterFreq(1.0034567e9);  // counts as 1.003 GHz
  for (const int preamp : {0, 1}) {
    cc.SetPreampSetting(preamp);
    ASSERT_EQ(cc.UpdateFlatness(), 0);
    const double gain = preamp == 0 ? 0.01 : -0.02;
    const auto& f = cc.GetFlatness();
    ASSERT_EQ(f.GetSize(), 601);
    for (int i = 0; i < 601; i += 25) EXPECT_NEAR(f[i], gain * 3.0 * cc.GetGrid()[i] / 1e6, 1e-9) << i;
  }
  // A matrix smaller than its axes is refused.
  cc.SetRFResponseRecord(0, ifOffsets, rf, DSPL::MatReal64(3, 3));
  cc.SetPreampSetting(0);
  EXPECT_NE(cc.UpdateFlatness(), 0);
}

TEST_F(ChannelCorrectionTest, ExternalResponseRelativeToTheCentre) {
  // 2 dB + 1 dB per 10 MHz above 1 GHz.
  const auto table =
      std::make_shared<FunctionExternalCorrection>([](double f) { return 2.0 + (f - 1e9) / 10e6; });
  for (const std::uint8_t orientation : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    LoadRF([](double) { return 0.0; }, orientation);
    cc.SetCorrectionTable(table);
    ASSERT_EQ(cc.UpdateExternalResponse(), 0);
    const auto& e = cc.GetExternalResponse();
    EXPECT_DOUBLE_EQ(e.dbAtCF, -2.0);
    EXPECT_NEAR(e.correctionFactorAtCF, std::pow(10.0, 2.0 / 20.0), 1e-12);
    for (int i = 0; i < 601; i += 50) EXPECT_NEAR(e.onGrid[i], -cc.GetGrid()[i] / 10e6, 1e-12) << i;

    // Assembled at an IF offset: the external response there, relative to
    // its middle, and its middle in the factor; set, not compounded, on each
    // assembly.
    cc.SetIFOffsetFreq(2e6);
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(cc.BuildRFResponse(), 0);
      EXPECT_NEAR(cc.GetExternalResponse().correctionFactorAtCF, std::pow(10.0, (2.0 + 0.2) / 20.0), 1e-12)
          << pass;
    }
    // Orientation 1 mirrors it with the rest of the response.
    const double sign = orientation == 1 ? -1.0 : 1.0;
    const auto& r = cc.GetResponse();
    for (int i = 0; i < 601; i += 50) EXPECT_NEAR(r.ampl[i], -sign * cc.GetGrid()[i] / 10e6, 1e-9) << i;
    // The filter's level leaves the external response out (in either
    // orientation): the IF table is flat.
    ASSERT_EQ(cc.PrepareRFResponse(), 0);
    ASSERT_EQ(cc.DesignRFFilter(), 0);
    EXPECT_NEAR(cc.GetIFLevelCorrectionAtOffsetFreq(), 1.0, 1e-9);
  }
}

TEST_F(ChannelCorrectionTest, AbsoluteExternalTermsAddTheCentreValueAndTheGain) {
  LoadRF([](double) { return 0.0; });
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double) { return 2.0; }));
  cc.SetExternalGainDb(5.0);
  ASSERT_EQ(cc.UpdateExternalResponse(), 0);
  VecReal64 grid, ampl, phase;
  ASSERT_EQ(cc.BuildRFResponse(grid, ampl, phase, 0.0, cc.GetGrid(), cc.GetTableAmpl(), 0.0, true), 0);
  ASSERT_EQ(ampl.GetSize(), 601);
  for (int i = 0; i < 601; i += 50) EXPECT_NEAR(ampl[i], -2.0 + 5.0, 1e-12);
}

TEST_F(ChannelCorrectionTest, LFResponseOnAThreePointTable) {
  cc.SetIFChannelResponse(ChannelCorrection::kModeLF, Ramp(3, 1e5, 1e5), Ramp(3, 1.0, 0.5), 0.0, 0.0);
  ASSERT_TRUE(cc.HasResponse());
  cc.SetCenterFreq(150400.0);
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double) { return 3.0; }));
  ASSERT_EQ(cc.BuildLFResponse(false), 0);
  const auto& r = cc.GetResponse();
  // Only the near-DC model: -300 kHz ... 300 kHz in 1 kHz steps.
  ASSERT_EQ(r.grid.GetSize(), 601);
  EXPECT_DOUBLE_EQ(r.grid[0], -3e5);
  EXPECT_DOUBLE_EQ(r.grid[600], 3e5);
  struct Point {
    int index;
    double ampl;
  };
  // The knots: g[2], g[1], g[0], g[0] - 0.5 at 0 Hz, mirrored.
  for (const Point p : {Point{0, 2.0}, Point{100, 1.5}, Point{200, 1.0}, Point{300, 0.5}, Point{400, 1.0},
                        Point{500, 1.5}, Point{600, 2.0}}) {
    EXPECT_NEAR(r.ampl[p.index], p.ampl, 1e-12) << p.index;
  }
  for (int i = 0; i < 601; ++i) ASSERT_TRUE(std::isfinite(r.phase[i])) << i;
  // Relative external terms: a flat external gain changes only the factor.
  EXPECT_DOUBLE_EQ(cc.GetIFOffsetFreq(), 400.0);
  EXPECT_DOUBLE_EQ(cc.GetExternalResponse().dbAtCF, -3.0);
  EXPECT_NEAR(cc.GetExternalResponse().correctionFactorAtCF, std::pow(10.0, 3.0 / 20.0), 1e-12);

  // Absolute: the LF level at the centre, the external response and the gain.
  cc.SetExternalGainDb(1.0);
  ASSERT_EQ(cc.BuildLFResponse(true), 0);
  EXPECT_NEAR(cc.GetResponse().ampl[300], 0.5 - 3.0 + 1.0, 1e-12);
}

TEST_F(ChannelCorrectionTest, LFTableOfFewerThanThreePointsGivesNoResponse) {
  cc.SetIFChannelResponse(ChannelCorrection::kModeLF, Ramp(2, 1e5, 1e5), Ramp(2, 1.0, 0.5), 0.0, 0.0);
  EXPECT_FALSE(cc.HasResponse());
  EXPECT_EQ(LogCount("LF table of 2 points (3 needed)"), 1);
  EXPECT_NE(cc.BuildLFResponse(false), 0);
}

TEST_F(ChannelCorrectionTest, LFDesignReproducesThePreparedResponseOnItsGrid) {
  // A tilted LF table: a one-bin slip of the spectrum would show.
  const VecReal64 f = Ramp(40, 1e5, 1e5);
  cc.SetIFChannelResponse(ChannelCorrection::kModeLF, f, Map(f, [](double x) { return x / 1e6; }), 0.0, 0.0);
  cc.SetCenterFreq(1.5e6);
  cc.SetSampleRateAndBandwidth(2e6, 1e6);
  ASSERT_EQ(cc.BuildLFResponse(false), 0);
  ASSERT_EQ(cc.PrepareLFResponse(), 0);
  const auto& p = cc.GetPreparedResponse();
  // The centre lies on a grid point: no offset, the prepared grid is relative to it.
  EXPECT_DOUBLE_EQ(cc.GetIFOffsetFreq(), 0.0);
  EXPECT_NEAR(cc.GetLFLevelAtCF(), -1.5, 1e-9);
  ASSERT_EQ(cc.DesignLFFilter(), 0);
  const auto& taps = cc.GetTaps();
  ASSERT_EQ(taps.GetSize(), 401);
  const double df = 2e6 / 401;
  // Level and phase between the knots by the shape-preserving interpolant.
  DSPL::CubicHermiteInterpolation hermite;
  int checked = 0;
  for (int k = 0; k < 401; ++k) {
    const double freq = (k - 200) * df;
    if (std::fabs(freq) >= 0.5e6) continue;
    double ampl = 0.0, phase = 0.0;
    ASSERT_EQ(hermite.Interpolate(ampl, p.freqs, p.ampl, freq), 0);
    ASSERT_EQ(hermite.Interpolate(phase, p.freqs, p.phase, freq), 0);
    const std::complex<double> want = std::polar(std::pow(10.0, ampl / 20.0), phase);
    const std::complex<double> got = TapResponse(taps, freq, 2e6);
    EXPECT_NEAR(got.real(), want.real(), 1e-9) << k;
    EXPECT_NEAR(got.imag(), want.imag(), 1e-9) << k;
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

// LF tables on the frequencies of the nominal calibration set, whose steps
// widen from 9 kHz to 18 MHz: flat at 18.1 dB (the nominal set's) and a
// high-pass roll-off below 1 MHz.
VecReal64 SparseLFFreqs() {
  const double f[] = {9e3, 100e3, 1e6, 10e6, 22e6, 40e6};
  VecReal64 v;
  v.Import(f, 6);
  return v;
}
struct LFTable {
  const char* name;
  std::vector<double> gains;
  double toleranceDb;  // of the equaliser against the table's inverse
};
const LFTable kFlatLFTable{"flat", {18.1, 18.1, 18.1, 18.1, 18.1, 18.1}, 0.05};
const LFTable kRollOffLFTable{"roll-off", {10.0, 14.0, 18.0, 18.5, 18.5, 18.5}, 0.5};

void LoadLFTable(ChannelCorrection& c, const LFTable& t) {
  VecReal64 g;
  g.Import(t.gains.data(), static_cast<int>(t.gains.size()));
  c.SetIFChannelResponse(ChannelCorrection::kModeLF, SparseLFFreqs(), g, 0.0, 0.0);
}

TEST_F(ChannelCorrectionTest, LFNearDCModelStaysBetweenItsKnots) {
  // The model's knots: -f[2], -f[1], -f[0], 0 Hz (0.5 dB below g[0]), f[0], f[1], f[2].
  for (const LFTable& t : {kFlatLFTable, kRollOffLFTable}) {
    SCOPED_TRACE(t.name);
    LoadLFTable(cc, t);
    cc.SetCenterFreq(10e6);
    ASSERT_EQ(cc.BuildLFResponse(false), 0);
    const auto& r = cc.GetResponse();
    const std::vector<double>& g = t.gains;
    const double knotX[] = {-1e6, -100e3, -9e3, 0.0, 9e3, 100e3, 1e6};
    const double knotY[] = {g[2], g[1], g[0], g[0] - 0.5, g[0], g[1], g[2]};
    int inModel = 0;
    for (int i = 0; i < r.grid.GetSize(); ++i) {
      const double x = r.grid[i];
      if (std::fabs(x) > 1e6) continue;
      ++inModel;
      int k = 0;
      while (k < 5 && x > knotX[k + 1]) ++k;
      EXPECT_GE(r.ampl[i], std::min(knotY[k], knotY[k + 1]) - 1e-9) << x;
      EXPECT_LE(r.ampl[i], std::max(knotY[k], knotY[k + 1]) + 1e-9) << x;
    }
    EXPECT_EQ(inModel, 2001) << "1 kHz steps over +-1 MHz";
  }
  // Flat but for the dip, and so nearly without phase.
  LoadLFTable(cc, kFlatLFTable);
  ASSERT_EQ(cc.BuildLFResponse(false), 0);
  const auto& r = cc.GetResponse();
  for (int i = 0; i < r.grid.GetSize(); ++i) {
    if (std::fabs(r.grid[i]) >= 9e3) {
      EXPECT_NEAR(r.ampl[i], 18.1, 1e-9) << r.grid[i];
    }
    EXPECT_LT(std::fabs(r.phase[i]), 0.05) << r.grid[i];
  }
}

TEST_F(ChannelCorrectionTest, LFPreparedResponseKeepsTheKnotsAndAddsTheCentre) {
  // 8 MHz lies 2 MHz below the knot at 10 MHz; the window (+-8 MHz) runs from
  // the knot at 0 Hz (the model's dip) to the one at 22 MHz.
  LoadLFTable(cc, kFlatLFTable);
  cc.SetCenterFreq(8e6);
  cc.SetSampleRateAndBandwidth(14e6, 10e6);
  ASSERT_EQ(cc.BuildLFResponse(false), 0);
  ASSERT_EQ(cc.PrepareLFResponse(), 0);
  EXPECT_DOUBLE_EQ(cc.GetIFOffsetFreq(), -2e6);
  EXPECT_NEAR(cc.GetLFLevelAtCF(), -18.1, 1e-9);
  const auto& r = cc.GetResponse();
  const auto& p = cc.GetPreparedResponse();
  // The response's knots from 0 Hz to 1 MHz (1 kHz steps), the centre, 10 and 22 MHz.
  ASSERT_EQ(p.freqs.GetSize(), 1001 + 3);
  const int zero = 3 + 1000;  // the grid: -40, -22, -10 MHz, then the model from -1 MHz
  ASSERT_DOUBLE_EQ(r.grid[zero], 0.0);
  for (int k = 0; k <= 1000; ++k) {
    EXPECT_DOUBLE_EQ(p.freqs[k], r.grid[zero + k] - 8e6) << k;
    // The inverse relative to the centre: the model's dip turned up, 0 beyond 9 kHz.
    EXPECT_NEAR(p.ampl[k], -(r.ampl[zero + k] - 18.1), 1e-9) << k;
    if (k >= 9) {
      EXPECT_NEAR(p.ampl[k], 0.0, 1e-9) << k;
    }
  }
  EXPECT_NEAR(p.ampl[0], 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(p.freqs[1001], 0.0) << "the centre";
  EXPECT_DOUBLE_EQ(p.freqs[1002], 2e6);
  EXPECT_DOUBLE_EQ(p.freqs[1003], 14e6);
  for (int k = 1001; k <= 1003; ++k) EXPECT_NEAR(p.ampl[k], 0.0, 1e-9) << k;
}

TEST_F(ChannelCorrectionTest, LFEqualiserInvertsTheTableAcrossTheBand) {
  // Centres on a knot (10 MHz) and off the knots (8, 16.5 and 21 MHz), each
  // bandwidth at 1.4 times its rate; the equaliser's response at offset x
  // against the inverse of the table (by the shape-preserving interpolant,
  // at |centre + x|: the band's part below 0 Hz is the mirror) relative to
  // the centre.  Within the model's dip (below 20 kHz) the table says nothing.
  const VecReal64 f = SparseLFFreqs();
  DSPL::CubicHermiteInterpolation hermite;
  for (const LFTable& t : {kFlatLFTable, kRollOffLFTable}) {
    VecReal64 g;
    g.Import(t.gains.data(), static_cast<int>(t.gains.size()));
    for (double cf : {10e6, 8e6, 16.5e6, 21e6}) {
      for (double bw : {10e6, 20e6, 40e6}) {
        SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(cf / 1e6) + " MHz over " +
                     std::to_string(bw / 1e6) + " MHz");
        ChannelCorrection c;
        LoadLFTable(c, t);
        c.SetCenterFreq(cf);
        c.SetSampleRateAndBandwidth(1.4 * bw, bw);
        ASSERT_EQ(c.BuildLFResponse(false), 0);
        ASSERT_EQ(c.PrepareLFResponse(), 0);
        ASSERT_EQ(c.DesignLFFilter(), 0);
        double atCentre = 0.0;
        ASSERT_EQ(hermite.Interpolate(atCentre, f, g, cf), 0);
        for (int k = -49; k <= 49; ++k) {
          const double x = k * bw / 100.0;
          const double input = std::fabs(cf + x);
          if (input < 20e3) continue;
          double gain = 0.0;
          ASSERT_EQ(hermite.Interpolate(gain, f, g, input), 0);
          ASSERT_NEAR(Db(TapResponse(c.GetTaps(), x, 1.4 * bw)), -(gain - atCentre), t.toleranceDb) << x;
        }
      }
    }
  }
}

TEST(ChannelCorrectionExtendBand, FallsToZeroAtTheGridEnds) {
  ChannelCorrection cc;
  const VecReal64 grid = Ramp(101, -50, 1);
  const auto parabola = [](double x) { return 2500.0 - x * x; };  // zero at both ends
  struct Case {
    int lo;
    int hi;
  };
  // 41, 5 and 3 band points: the quadratic through the points there are.
  for (const Case c : {Case{30, 70}, Case{48, 52}, Case{10, 12}}) {
    SCOPED_TRACE(c.lo);
    const VecReal64 band = Ramp(c.hi - c.lo + 1, grid[c.lo], 1);
    VecReal64 out;
    ASSERT_EQ(cc.ExtendBand(out, band, Map(band, parabola), grid, c.lo, c.hi), 0);
    ASSERT_EQ(out.GetSize(), 101);
    for (int i = 0; i < 101; ++i) EXPECT_NEAR(out[i], parabola(grid[i]), 1e-6) << i;
  }
  // Fewer than 3 band points: straight lines to zero at the grid ends.
  for (const Case c : {Case{40, 41}, Case{60, 60}}) {
    SCOPED_TRACE(c.lo);
    const VecReal64 band = Ramp(c.hi - c.lo + 1, grid[c.lo], 1);
    const VecReal64 values = Map(band, [](double x) { return 10.0 + x; });
    VecReal64 out;
    ASSERT_EQ(cc.ExtendBand(out, band, values, grid, c.lo, c.hi), 0);
    for (int i = 0; i < c.lo; ++i) {
      EXPECT_NEAR(out[i], values[0] * (grid[i] - grid[0]) / (band[0] - grid[0]), 1e-9) << i;
    }
    for (int i = c.lo; i <= c.hi; ++i) EXPECT_EQ(out[i], values[i - c.lo]);
    const double last = values[values.GetSize() - 1];
    for (int i = c.hi + 1; i < 101; ++i) {
      EXPECT_NEAR(out[i], last * (grid[100] - grid[i]) / (grid[100] - band[band.GetSize() - 1]), 1e-9) << i;
    }
  }
  // A band outside the grid is refused.
  VecReal64 out;
  EXPECT_NE(cc.ExtendBand(out, Ramp(3, 0, 1), Ramp(3, 0, 1), grid, 99, 101), 0);
}

TEST_F(ChannelCorrectionTest, EqualizationDataAreStoredNegatedAndReshifted) {
  cc.SetEqualizationData(ChannelCorrection::kModeRF, Floats({27e6f, 28e6f, 29e6f, 30e6f, 31e6f}),
                         Floats({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}), Floats({90.0f, 0.0f, -90.0f, 45.0f, 0.0f, 7.0f}));
  EXPECT_TRUE(cc.UsesEqualizationData());
  EXPECT_TRUE(cc.FilterNeedsDesign());
  EXPECT_TRUE(cc.LumoTraceNeedsUpdate());
  const auto& s = cc.GetEqualizationTable();
  ASSERT_EQ(s.grid.GetSize(), 5);
  EXPECT_EQ(s.grid[0], -1e6);
  EXPECT_EQ(s.grid[4], 3e6);
  EXPECT_EQ(s.ampl[1], -2.0);
  EXPECT_NEAR(s.phase[0], -std::numbers::pi / 2.0, 1e-7);

  cc.SetIFOffsetFreq(0.0);
  cc.ReshiftStoredResponse();
  EXPECT_EQ(cc.GetResponse().ampl[4], -5.0);

  // A shift along a straight amplitude line, centred on the middle element.
  cc.SetIFOffsetFreq(0.5e6);
  cc.ReshiftStoredResponse();
  const auto& r = cc.GetResponse();
  ASSERT_EQ(r.ampl.GetSize(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.ampl[i], -(i - 2.0), 1e-9) << i;
  EXPECT_EQ(r.grid[0], -1e6);

  // Mode 1 keeps the frequencies; columns of different lengths keep the entries all hold.
  cc.SetEqualizationData(ChannelCorrection::kModeLF, Floats({1e6f, 2e6f}), Floats({1.0f}), Floats({0.0f, 0.0f}));
  EXPECT_EQ(cc.GetEqualizationTable().grid.GetSize(), 1);
  EXPECT_EQ(cc.GetEqualizationTable().grid[0], 1e6);
}

TEST_F(ChannelCorrectionTest, LumoTraceCorrection) {
  LoadRF([](double) { return 0.0; });
  ASSERT_EQ(cc.BuildRFResponse(), 0);
  cc.SetMeasurementParams(-10e6, 1e5, 201, 0, 0);
  ASSERT_EQ(cc.BuildLumoTraceCorrection(), 0);
  ASSERT_EQ(cc.LumoTraceCorrection().GetSize(), 201);
  for (int i = 0; i < 201; ++i) EXPECT_NEAR(cc.LumoTraceCorrection()[i], 1.0, 1e-12) << i;

  // The external factors enter squared: response at CF 3 dB, gain 6 dB.
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double) { return 3.0; }));
  ASSERT_EQ(cc.UpdateExternalResponse(), 0);
  cc.SetExternalGainDb(6.0);
  ASSERT_EQ(cc.BuildLumoTraceCorrection(), 0);
  for (int i = 0; i < 201; i += 20) EXPECT_NEAR(cc.LumoTraceCorrection()[i], std::pow(10.0, (3.0 - 6.0) / 10.0), 1e-12);
  EXPECT_EQ(LogCount("LUMO: ExtGain  3.00  ExtResonseGain  -6.00 ,  LUMO Ctr Freq: 0.00 MHz , m_ctrFreqHz = 1000.00"),
            1);

  // A tilted response: the power ratio of the inverse relative to the trace centre.
  LoadRF([](double g) { return g / 10e6; });
  cc.SetExternalGainDb(0.0);
  cc.SetCorrectionTable(nullptr);
  ASSERT_EQ(cc.UpdateExternalResponse(), 0);
  ASSERT_EQ(cc.BuildRFResponse(), 0);
  ASSERT_EQ(cc.BuildLumoTraceCorrection(), 0);
  EXPECT_NEAR(cc.LumoTraceCorrection()[0], std::pow(10.0, 1.0 / 10.0), 1e-9);
  EXPECT_NEAR(cc.LumoTraceCorrection()[200], std::pow(10.0, -1.0 / 10.0), 1e-9);
}

TEST_F(ChannelCorrectionTest, FailingStepsReturnTheirStatus) {
  // No table: nothing to assemble, prepare or design.
  EXPECT_NE(cc.BuildRFResponse(), 0);
  EXPECT_NE(cc.PrepareRFResponse(), 0);
  EXPECT_NE(cc.DesignRFFilter(), 0);
  EXPECT_NE(cc.PrepareLFResponse(), 0);
  EXPECT_NE(cc.DesignLFFilter(), 0);
  cc.SetMeasurementParams(0.0, 1.0, 3, 0, 0);
  EXPECT_NE(cc.BuildLumoTraceCorrection(), 0);
  EXPECT_EQ(cc.LumoTraceCorrection().GetSize(), 0);
  // An IF normalisation whose abscissae do not ascend stops the assembly.
  LoadRF([](double) { return 0.0; });
  IFNormCorrection norm;
  VecReal64 t = Ramp(5, 0, -1);
  norm.SetPrbsNormData(t, t, t, t);
  cc.SetIFNormCorrection(&norm);
  cc.SetPhaseCorrectionEnable(true);
  EXPECT_EQ(cc.BuildRFResponse(), DSPL::DSPL_ERR_INVALID_PARAMETER);
  EXPECT_EQ(cc.GetResponse().grid.GetSize(), 0);
}

// ---- change tracking and queries ------------------------------------------------------------

using DSPL::VecCplx32;
using FilterPtr = std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>;

// The channel correction hands out ChannelCorrectionFilter objects only.
const VYX_API::ChannelCorrectionFilter& AsFilter(const FilterPtr& f) {
  return *static_cast<const VYX_API::ChannelCorrectionFilter*>(f.get());
}

VecCplx32 RandomBlock(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) v[i] = {u(gen), u(gen)};
  return v;
}

double VoltageFactor(double db) { return std::pow(10.0, -db / 20.0); }

// A tilt of 2 dB across the band and a 3 dB dip at +5 MHz.
double ShapedResponse(double g) {
  return 2.0 * g / kBandwidthHz - 3.0 * std::exp(-0.5 * std::pow((g - 5e6) / 1e6, 2.0));
}

// An LF-path object: 1 dB per MHz from 100 kHz in 100 kHz steps, tuned to
// 1.5 MHz, 2 MS/s and 1 MHz bandwidth.
void LoadLF(ChannelCorrection& c) {
  const VecReal64 f = Ramp(40, 1e5, 1e5);
  c.SetIFChannelResponse(ChannelCorrection::kModeLF, f, Map(f, [](double x) { return x / 1e6; }), 0.0, 0.0);
  c.SetCenterFreq(1.5e6);
  c.SetSampleRateAndBandwidth(2e6, 1e6);
}

TEST_F(ChannelCorrectionTest, QueryEdgeCases) {
  struct Case {
    const char* name;
    std::function<void(ChannelCorrection&)> setup;
    int filterDelay;   // GetFilterDelay (the filter length is twice that)
    int channelDelay;  // delay of the disabled filter from GetChannel; ApplyToIQ's advance
    std::function<double(const ChannelCorrection&)> gain;  // of the filter and of ApplyToIQ
    bool applyCopies;  // ApplyToIQ hands back the block unchanged
    bool lumoOnes;
  };
  const auto one = [](const ChannelCorrection&) { return 1.0; };
  const auto ifLevel = [](const ChannelCorrection& c) { return c.GetIFLevelCorrectionAtOffsetFreq(); };
  // An RF object whose IF level at the offset is not 1, with 6 dB of external gain.
  const auto tiltedRF = [](ChannelCorrection& c) {
    LoadRF(c, [](double g) { return 2.0 * g / kBandwidthHz; });
    c.SetIFOffsetFreq(2e6);
    c.SetExternalGainDb(6.0);
    c.SetCorrectionEnable(true);
  };
  const Case cases[] = {
      {"no table",
       [](ChannelCorrection& c) {
         c.SetCorrectionEnable(true);
         c.SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
       },
       1001, 0, one, true, true},
      {"mode 0 at exactly 40 kHz",
       [&](ChannelCorrection& c) {
         tiltedRF(c);
         c.SetSampleRateAndBandwidth(kSampleRateHz / 1024, 40000.0);
       },
       0, 0, [&](const ChannelCorrection& c) { return VoltageFactor(6.0) * ifLevel(c); }, false, false},
      {"mode 0, correction disabled",
       [&](ChannelCorrection& c) {
         tiltedRF(c);
         c.SetCorrectionEnable(false);
       },
       1001, 1001, ifLevel, false, true},
      {"mode 0, OPT_BYPASS_CHANNEL_CORR",
       [&](ChannelCorrection& c) {
         tiltedRF(c);
         VYX_API::GLOGGER().setCurrentOptionMask(VYX_API::OPT_BYPASS_CHANNEL_CORR);
       },
       1001, 1001, ifLevel, false, true},
      {"mode 1 at exactly 10 kHz",
       [](ChannelCorrection& c) {
         LoadLF(c);
         c.SetSampleRateAndBandwidth(2e6, 10000.0);
         c.SetExternalGainDb(6.0);
         c.SetCorrectionEnable(true);
       },
       0, 0, [](const ChannelCorrection&) { return VoltageFactor(6.0); }, false, false},
      {"mode 1, OPT_BYPASS_CHANNEL_CORR",
       [](ChannelCorrection& c) {
         LoadLF(c);
         c.SetExternalGainDb(6.0);
         c.SetCorrectionEnable(true);
         VYX_API::GLOGGER().setCurrentOptionMask(VYX_API::OPT_BYPASS_CHANNEL_CORR);
       },
       1001, 1001, one, false, true},
  };
  const VecCplx32 in = RandomBlock(3000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VYX_API::GLOGGER().setCurrentOptionMask(0);
    ChannelCorrection cc;
    c.setup(cc);
    EXPECT_EQ(cc.GetFilterDelay(), c.filterDelay);
    EXPECT_EQ(cc.GetFilterLength(), 2 * c.filterDelay);

    FilterPtr filter;
    ASSERT_EQ(cc.GetChannel(filter), 0);
    ASSERT_TRUE(filter);
    EXPECT_FALSE(filter->IsEnabled());
    EXPECT_EQ(filter->GetDelay(), c.channelDelay);
    const double gain = c.gain(cc);
    EXPECT_NEAR(AsFilter(filter).GetGain(), gain, 1e-6 * gain);
    EXPECT_EQ(AsFilter(filter).GetTaps().GetSize(), 0);
    if (gain != 1.0) {
      EXPECT_GT(std::fabs(gain - 1.0), 1e-3);  // the case shows its factor
    }

    VecCplx32 out;
    ASSERT_EQ(cc.ApplyToIQ(out, in), 0);
    const int start = c.applyCopies ? 0 : c.channelDelay;
    ASSERT_EQ(out.GetSize(), in.GetSize() - start);
    for (int i = 0; i < out.GetSize(); i += 97) {
      EXPECT_NEAR(out[i].re, in[i + start].re * gain, 1e-6) << i;
      EXPECT_NEAR(out[i].im, in[i + start].im * gain, 1e-6) << i;
    }

    cc.SetMeasurementParams(-5e6, 1e5, 101, 0, 0);
    VecReal64 trace;
    ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
    ASSERT_EQ(trace.GetSize(), 101);
    if (c.lumoOnes) {
      for (int i = 0; i < 101; ++i) EXPECT_EQ(trace[i], 1.0) << i;
    }
  }
  VYX_API::GLOGGER().setCurrentOptionMask(0);

  // Just above the threshold the filter is enabled and the delay reported.
  LoadRF([](double) { return 0.0; });
  cc.SetCorrectionEnable(true);
  cc.SetSampleRateAndBandwidth(kSampleRateHz / 1024, std::nextafter(40000.0, 1e9));
  EXPECT_EQ(cc.GetFilterDelay(), 1001);
  FilterPtr filter;
  ASSERT_EQ(cc.GetChannel(filter), 0);
  EXPECT_TRUE(filter->IsEnabled());

  cc.SetMeasurementParams(1e9, 1e5, 801, 0, 0);
  EXPECT_EQ(cc.GetMeasurementParams().crCtrFreqHz(), 1.04e9);
}

TEST_F(ChannelCorrectionTest, EnabledFilterCarriesTheTapsAndTheExternalFactors) {
  LoadRF(ShapedResponse);
  cc.SetCorrectionEnable(true);
  cc.SetExternalGainDb(4.0);
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double) { return 1.5; }));
  FilterPtr filter = std::make_unique<VYX_API::ChannelCorrectionFilter>(false, 7, 2.0f);
  ASSERT_EQ(cc.GetChannel(filter), 0);
  ASSERT_TRUE(filter->IsEnabled());
  const auto& taps = cc.GetTaps();
  ASSERT_EQ(taps.GetSize(), 561);
  EXPECT_EQ(filter->GetDelay(), 280);
  EXPECT_NEAR(AsFilter(filter).GetGain(), VoltageFactor(4.0) * VoltageFactor(-1.5), 1e-6);
  const auto& handed = AsFilter(filter).GetTaps();
  ASSERT_EQ(handed.GetSize(), 561);
  for (int k = 0; k < 561; ++k) {
    EXPECT_EQ(handed[k].re, static_cast<float>(taps[k].re)) << k;
    EXPECT_EQ(handed[k].im, static_cast<float>(taps[k].im)) << k;
  }
  EXPECT_EQ(LogCount("GetChannel(): Level Correction: m_extGain.correctionFactor -4.00  "
                     "m_extResponse.correctionFactorAtCF 1.50  cf: 1000.00 MHz"),
            1);
  EXPECT_EQ(LogCount("GetChannel(): Level Correction: add m_ifLevelCorrectionAtOffsetFreq 0.00  cf: 1000.00 MHz"), 1);
  EXPECT_EQ(LogCount("CC: Channel response was updated"), 1);
}

TEST_F(ChannelCorrectionTest, QueriesRecomputeOnlyWhatChanged) {
  // Flatness records that differ between the preamp settings at 1.003 GHz.
  LoadBilinearFlatness();
  LoadRF(ShapedResponse);
  cc.SetCenterFreq(1.003e9);
  cc.SetFlatnessCorrectionEnable(true);
  cc.SetCorrectionEnable(true);
  cc.SetMeasurementParams(-10e6, 1e5, 201, 0, 0);

  struct Counts {
    int assemblies, flatness, external, designs, lumo;
  };
  const auto expectCounts = [&](Counts want, int line) {
    const auto& got = cc.GetWorkCounts();
    EXPECT_EQ(got.responseAssemblies, want.assemblies) << "line " << line;
    EXPECT_EQ(got.flatnessUpdates, want.flatness) << "line " << line;
    EXPECT_EQ(got.externalResponseUpdates, want.external) << "line " << line;
    EXPECT_EQ(got.filterDesigns, want.designs) << "line " << line;
    EXPECT_EQ(got.lumoTraceBuilds, want.lumo) << "line " << line;
  };
  FilterPtr f;
  VecReal64 trace;
  VecCplx32 out;
  const VecCplx32 in = RandomBlock(4000, 5);

  // Two queries with unchanged settings: one assembly, one design.
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.ApplyToIQ(out, in), 0);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({1, 1, 1, 1, 0}, __LINE__);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  expectCounts({1, 1, 1, 1, 1}, __LINE__);

  // The bandwidth: a redesign without an assembly; the same values again: nothing.
  cc.SetSampleRateAndBandwidth(kSampleRateHz, 30e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({1, 1, 1, 2, 1}, __LINE__);
  cc.SetSampleRateAndBandwidth(kSampleRateHz, 30e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  expectCounts({1, 1, 1, 2, 1}, __LINE__);

  // The preamp setting: flatness and response, and the Lumo trace at its next query.
  const VecReal64 tracePreampOff = trace;
  cc.SetPreampSetting(1);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({2, 2, 1, 3, 1}, __LINE__);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  expectCounts({2, 2, 1, 3, 2}, __LINE__);
  EXPECT_GT(std::fabs(trace[0] - tracePreampOff[0]), 1e-3);

  // The IF offset: the response only.
  cc.SetIFOffsetFreq(1e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({3, 2, 1, 4, 2}, __LINE__);

  // The Lumo trace's own settings: the trace only, and only when they differ.
  // (the rebuild also takes in the IF offset changed above).
  cc.SetMeasurementParams(-5e6, 1e5, 101, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_EQ(trace.GetSize(), 101);
  cc.SetMeasurementParams(-5e6, 1e5, 101, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  expectCounts({3, 2, 1, 4, 3}, __LINE__);
  cc.SetMeasurementParams(-5e6, 1e5, 103, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  expectCounts({3, 2, 1, 4, 4}, __LINE__);

  // The IF normalisation notice counts only with normalised data attached.
  cc.InvalidateExternal();
  ASSERT_EQ(cc.GetChannel(f), 0);
  IFNormCorrection norm;
  cc.SetIFNormCorrection(&norm);
  cc.InvalidateExternal();
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({3, 2, 1, 4, 4}, __LINE__);
  Normalise(norm, [](double) { return 0.0; }, [](double) { return 0.0; });
  cc.InvalidateExternal();
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({4, 2, 1, 5, 4}, __LINE__);

  // Invalidate: the external response and the response.
  cc.Invalidate();
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({5, 2, 2, 6, 4}, __LINE__);

  // The orientation: the response.
  cc.SetPathIndex(1);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({6, 2, 2, 7, 4}, __LINE__);

  // A re-tune: flatness, external response, response and filter.
  cc.SetCenterFreq(1.005e9);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({7, 3, 3, 8, 4}, __LINE__);

  // The sample rate: a redesign of another length.
  cc.SetSampleRateAndBandwidth(50e6, 30e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  expectCounts({7, 3, 3, 9, 4}, __LINE__);
  EXPECT_EQ(cc.GetTaps().GetSize(), 501);
  // One transform set-up per tap count, however often each was designed.
  EXPECT_EQ(cc.GetDesignTransformCount(), 2);
}

// The results of the two objects, bit for bit: taps, prepared response, IF
// level, handed-out filter, Lumo trace.
void ExpectSameDesign(ChannelCorrection& a, ChannelCorrection& b, const char* what) {
  SCOPED_TRACE(what);
  FilterPtr fa, fb;
  ASSERT_EQ(a.GetChannel(fa), 0);
  ASSERT_EQ(b.GetChannel(fb), 0);
  ASSERT_EQ(a.GetTaps().GetSize(), b.GetTaps().GetSize());
  for (int k = 0; k < a.GetTaps().GetSize(); ++k) {
    ASSERT_EQ(a.GetTaps()[k].re, b.GetTaps()[k].re) << k;
    ASSERT_EQ(a.GetTaps()[k].im, b.GetTaps()[k].im) << k;
  }
  const auto& pa = a.GetPreparedResponse();
  const auto& pb = b.GetPreparedResponse();
  for (const auto& [x, y] : {std::pair{&pa.freqs, &pb.freqs}, std::pair{&pa.re, &pb.re}, std::pair{&pa.im, &pb.im}}) {
    ASSERT_EQ(x->GetSize(), y->GetSize());
    for (int k = 0; k < x->GetSize(); ++k) ASSERT_EQ((*x)[k], (*y)[k]) << k;
  }
  EXPECT_EQ(a.GetIFLevelCorrectionAtOffsetFreq(), b.GetIFLevelCorrectionAtOffsetFreq());
  EXPECT_EQ(AsFilter(fa).GetGain(), AsFilter(fb).GetGain());
  VecReal64 ta, tb;
  ASSERT_EQ(a.GetLumoTraceCorrection(ta), 0);
  ASSERT_EQ(b.GetLumoTraceCorrection(tb), 0);
  ASSERT_EQ(ta.GetSize(), tb.GetSize());
  for (int k = 0; k < ta.GetSize(); ++k) ASSERT_EQ(ta[k], tb[k]) << k;
}

// A re-tune back to a tuning designed before takes the design kept for it:
// the same bits as an object that designs that tuning for the first time.
// Four designs are kept, the least recently used one goes.
TEST_F(ChannelCorrectionTest, AReTuneBackTakesTheKeptDesign) {
  LoadKeptDesignObject(cc, ShapedResponse);
  const double tunings[] = {1.003e9, 1.005e9, 1.007e9, 1.009e9, 1.011e9};
  FilterPtr f;
  for (double cf : {tunings[0], tunings[1]}) {
    cc.SetCenterFreq(cf);
    ASSERT_EQ(cc.GetChannel(f), 0);
  }
  cc.SetCenterFreq(tunings[0]);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 3);
  EXPECT_EQ(cc.GetWorkCounts().designsReused, 1);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 3) << "the response follows every re-tune";
  ChannelCorrection fresh;
  LoadKeptDesignObject(fresh, ShapedResponse);
  fresh.SetCenterFreq(tunings[0]);
  ExpectSameDesign(cc, fresh, "back to the first tuning");

  // Three more tunings: the first (least recently used since its re-tune
  // back is the second) is designed again, the fifth is kept.
  for (double cf : {tunings[2], tunings[3], tunings[4], tunings[1]}) {
    cc.SetCenterFreq(cf);
    ASSERT_EQ(cc.GetChannel(f), 0);
  }
  EXPECT_EQ(cc.GetWorkCounts().designsReused, 1) << "the second tuning had left the four kept";
  cc.SetCenterFreq(tunings[4]);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().designsReused, 2);
  fresh.SetCenterFreq(tunings[4]);
  ExpectSameDesign(cc, fresh, "back to the fifth tuning");
}

// After a design is kept, a change of any input it depends on gives a new
// design on the way back: the results are those of an object that never
// designed before the change.
TEST_F(ChannelCorrectionTest, AChangedInputIsDesignedAnewOnTheWayBack) {
  struct Change {
    const char* what;
    std::function<void(ChannelCorrection&)> apply;
  };
  const Change changes[] = {
      {"IF offset", [](ChannelCorrection& c) { c.SetIFOffsetFreq(-400e3); }},
      {"bandwidth", [](ChannelCorrection& c) { c.SetSampleRateAndBandwidth(kSampleRateHz, 30e6); }},
      {"orientation", [](ChannelCorrection& c) { c.SetPathIndex(1); }},
      {"preamp", [](ChannelCorrection& c) { c.SetPreampSetting(1); }},
      {"external response",
       [](ChannelCorrection& c) {
         const auto other = [](double f) { return 0.2 * std::cos(f / 2e6); };
         c.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>(other));
         c.Invalidate();
       }},
      {"IF table",
       [](ChannelCorrection& c) {
         c.SetIFChannelResponse(ChannelCorrection::kModeRF, Map(kOffsets, [](double g) { return g + kIFCentreHz; }),
                                Map(kOffsets, [](double g) { return ShapedResponse(g) + 0.5 * std::sin(g / 4e6); }),
                                kIFCentreHz, 0.0);
         c.Invalidate();
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ChannelCorrection kept;
    LoadKeptDesignObject(kept, ShapedResponse);
    FilterPtr f;
    for (double cf : {1.003e9, 1.005e9}) {
      kept.SetCenterFreq(cf);
      ASSERT_EQ(kept.GetChannel(f), 0);
    }
    change.apply(kept);
    kept.SetCenterFreq(1.003e9);
    ChannelCorrection fresh;
    LoadKeptDesignObject(fresh, ShapedResponse);
    change.apply(fresh);
    fresh.SetCenterFreq(1.003e9);
    ExpectSameDesign(kept, fresh, change.what);
    EXPECT_EQ(kept.GetWorkCounts().designsReused, 0);
  }
}

TEST_F(ChannelCorrectionTest, ModeOneTracksTheCentreFrequencyAndInvalidation) {
  LoadLF(cc);
  cc.SetCorrectionEnable(true);
  FilterPtr f;
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 1);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 1);
  // Neither the preamp setting nor the IF offset is an input of the LF response.
  cc.SetPreampSetting(1);
  cc.SetIFOffsetFreq(3e5);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 1);
  cc.SetSampleRateAndBandwidth(2e6, 0.8e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 1);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 2);
  cc.Invalidate();
  ASSERT_EQ(cc.GetChannel(f), 0);
  cc.SetCenterFreq(1.6e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 3);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 4);
  EXPECT_EQ(LogCount("CC: m_msmtParams.crCtrFreqHz()  prev: 1.50 MHz, new: 1.60 MHz"), 1);
}

TEST_F(ChannelCorrectionTest, ImpulseThroughApplyToIQGivesTheTaps) {
  // The IQ streaming consumer's probe of the filter's extent.
  LoadRF(ShapedResponse);
  cc.SetCorrectionEnable(true);
  cc.SetExternalGainDb(6.0);
  VecCplx32 impulse(10000);
  impulse.SetZero();
  impulse[5000] = {1.0f, 0.0f};
  VecCplx32 out;
  ASSERT_EQ(cc.ApplyToIQ(out, impulse), 0);
  ASSERT_EQ(out.GetSize(), 10000 - 2002);
  const auto& taps = cc.GetTaps();
  const int ntaps = taps.GetSize();
  ASSERT_EQ(ntaps, 561);
  // Output i is input i + 1001: the peak (tap 280) lands at 5000 - 1001.
  const int first = 5000 - cc.GetFilterDelay() - (ntaps - 1) / 2;
  const float factor = static_cast<float>(VoltageFactor(6.0));
  double peak = 0.0;
  for (int k = 0; k < ntaps; ++k) peak = std::max(peak, std::hypot(taps[k].re, taps[k].im));
  for (int i = 0; i < out.GetSize(); ++i) {
    const int k = i - first;
    const bool inside = k >= 0 && k < ntaps;
    const float re = inside ? static_cast<float>(taps[k].re) * factor : 0.0f;
    const float im = inside ? static_cast<float>(taps[k].im) * factor : 0.0f;
    ASSERT_NEAR(out[i].re, re, 1e-6 * peak) << i;
    ASSERT_NEAR(out[i].im, im, 1e-6 * peak) << i;
  }
}

TEST_F(ChannelCorrectionTest, ApplyToIQAgreesWithTheFilterObject) {
  for (const std::uint8_t orientation : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    LoadRF(ShapedResponse, orientation);
    cc.SetIFOffsetFreq(1e6);
    cc.SetExternalGainDb(3.0);
    cc.SetCorrectionEnable(true);
    const VecCplx32 in = RandomBlock(20000, 11 + orientation);
    VecCplx32 applied, filtered;
    ASSERT_EQ(cc.ApplyToIQ(applied, in), 0);
    FilterPtr f;
    ASSERT_EQ(cc.GetChannel(f), 0);
    ASSERT_TRUE(f->IsEnabled());
    std::unique_ptr<DSPL::SFIRFilter> state;
    ASSERT_EQ(f->Apply(filtered, in, state), 0);
    // ApplyToIQ's output starts at input GetFilterDelay(), the filter's at its own delay.
    const int offset = cc.GetFilterDelay() - f->GetDelay();
    ASSERT_EQ(applied.GetSize(), in.GetSize() - cc.GetFilterLength());
    ASSERT_EQ(filtered.GetSize(), in.GetSize() - f->GetTotalDelay());
    double power = 0.0;
    for (int i = 0; i < applied.GetSize(); ++i) power += std::norm(std::complex<double>(applied[i].re, applied[i].im));
    const double rms = std::sqrt(power / applied.GetSize());
    ASSERT_GT(rms, 0.1);
    for (int i = 0; i < applied.GetSize(); ++i) {
      ASSERT_NEAR(applied[i].re, filtered[i + offset].re, 1e-5 * rms) << i;
      ASSERT_NEAR(applied[i].im, filtered[i + offset].im, 1e-5 * rms) << i;
    }
    // In place gives the same samples.
    VecCplx32 inPlace(in);
    ASSERT_EQ(cc.ApplyToIQ(inPlace, inPlace), 0);
    ASSERT_EQ(inPlace.GetSize(), applied.GetSize());
    for (int i = 0; i < applied.GetSize(); i += 101) EXPECT_EQ(inPlace[i].re, applied[i].re) << i;
  }
}

TEST_F(ChannelCorrectionTest, ApplyToIQOnABlockShorterThanTheFilter) {
  LoadRF(ShapedResponse);
  cc.SetCorrectionEnable(true);
  VecCplx32 out(5);
  ASSERT_EQ(cc.ApplyToIQ(out, RandomBlock(1500, 2)), 0);
  EXPECT_EQ(out.GetSize(), 0);
  ASSERT_EQ(cc.ApplyToIQ(out, RandomBlock(2003, 2)), 0);
  EXPECT_EQ(out.GetSize(), 1);
}

TEST_F(ChannelCorrectionTest, FailedComputationGives3008AndTheNextQueryRetries) {
  LoadRF([](double) { return 0.0; });
  cc.SetCorrectionEnable(true);
  cc.SetMeasurementParams(-10e6, 1e5, 201, 0, 0);
  // IF normalisation abscissae that do not ascend: the interpolation fails.
  IFNormCorrection norm;
  const VecReal64 bad = Ramp(5, 0, -1);
  norm.SetPrbsNormData(bad, bad, bad, bad);
  cc.SetIFNormCorrection(&norm);
  cc.SetPhaseCorrectionEnable(true);
  FilterPtr f;
  VecCplx32 out;
  VecReal64 trace;
  const VecCplx32 in = RandomBlock(4000, 9);
  EXPECT_EQ(cc.GetChannel(f), 3008);
  EXPECT_FALSE(f);
  EXPECT_EQ(cc.ApplyToIQ(out, in), 3008);
  EXPECT_EQ(cc.GetLumoTraceCorrection(trace), 3008);
  EXPECT_TRUE(cc.FilterNeedsDesign());
  EXPECT_TRUE(cc.LumoTraceNeedsUpdate());
  // The equalisation table of a failed computation: the grid, zeros.
  VecReal32 freq, ampl, phase;
  ASSERT_EQ(cc.GetEqualizationData(freq, ampl, phase), 0);
  ASSERT_EQ(freq.GetSize(), 601);
  ASSERT_EQ(ampl.GetSize(), 601);
  ASSERT_EQ(phase.GetSize(), 601);
  EXPECT_EQ(freq[0], static_cast<float>(-30e6 + 28e6));
  for (int i = 0; i < 601; ++i) ASSERT_TRUE(ampl[i] == 0.0f && phase[i] == 0.0f) << i;

  // The input fixed, the next query succeeds.
  Normalise(norm, [](double) { return 0.0; }, [](double) { return 0.0; });
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->IsEnabled());
  EXPECT_FALSE(cc.FilterNeedsDesign());
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_FALSE(cc.LumoTraceNeedsUpdate());
  ASSERT_EQ(cc.ApplyToIQ(out, in), 0);

  // Broken again after a success: the previous taps stay, the notice waits
  // for the next query.
  const DSPL::VecCplx64 taps = cc.GetTaps();
  norm.SetPrbsNormData(bad, bad, bad, bad);
  cc.InvalidateExternal();
  EXPECT_EQ(cc.GetChannel(f), 3008);
  EXPECT_EQ(cc.GetChannel(f), 3008);
  ASSERT_EQ(cc.GetTaps().GetSize(), taps.GetSize());
  for (int k = 0; k < taps.GetSize(); ++k) ASSERT_EQ(cc.GetTaps()[k].re, taps[k].re) << k;
  Normalise(norm, [](double g) { return 0.5 * g / 30e6; }, [](double) { return 0.0; });
  ASSERT_EQ(cc.GetChannel(f), 0);
  double moved = 0.0;
  for (int k = 0; k < taps.GetSize(); ++k) moved = std::max(moved, std::fabs(cc.GetTaps()[k].re - taps[k].re));
  EXPECT_GT(moved, 1e-6);
}

TEST_F(ChannelCorrectionTest, EqualizationDataOfTheRFPath) {
  LoadRF([](double g) { return 0.5 * g / 10e6; });
  IFNormCorrection norm;
  Normalise(norm, [](double) { return 0.0; }, [](double) { return 0.3; });
  cc.SetIFNormCorrection(&norm);
  cc.SetPhaseCorrectionEnable(true);
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double f) { return 2.0 + (f - 1e9) / 10e6; }));
  cc.SetExternalGainDb(5.0);
  cc.SetIFOffsetFreq(2e6);  // not used: the table lies at offset 0
  VecReal32 freq, ampl, phase;
  ASSERT_EQ(cc.GetEqualizationData(freq, ampl, phase), 0);
  ASSERT_EQ(freq.GetSize(), 601);
  ASSERT_EQ(ampl.GetSize(), 601);
  ASSERT_EQ(phase.GetSize(), 601);
  const auto& grid = cc.GetGrid();
  for (int i = 10; i < 591; i += 10) {
    const double g = grid[i];
    EXPECT_EQ(freq[i], static_cast<float>(g + 28e6)) << i;
    // Table relative to the centre, the external response (-2 dB at the
    // centre, -1 dB per 10 MHz) and the external gain, all negated.
    EXPECT_NEAR(ampl[i], -(0.5 * g / 10e6 - 2.0 - g / 10e6 + 5.0), 1e-4) << i;
    EXPECT_NEAR(phase[i], -0.3 * 180.0 / std::numbers::pi, 1e-3) << i;
  }
  // Computed beside the object's response: no query has assembled one yet.
  EXPECT_EQ(cc.GetResponse().grid.GetSize(), 0);

  // Re-tuned with no query in between: the external terms of the new centre.
  FilterPtr f;
  cc.SetCorrectionEnable(true);
  ASSERT_EQ(cc.GetChannel(f), 0);
  cc.SetCenterFreq(1.1e9);
  ASSERT_EQ(cc.GetEqualizationData(freq, ampl, phase), 0);
  EXPECT_NEAR(ampl[300], -(-12.0 + 5.0), 1e-4);
  // ... and the next query still rebuilds for the new centre.
  const int assemblies = cc.GetWorkCounts().responseAssemblies;
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, assemblies + 1);
}

TEST_F(ChannelCorrectionTest, EqualizationDataOfTheLFPathLeaveTheFilterResponse) {
  LoadLF(cc);
  cc.SetCorrectionTable(std::make_shared<FunctionExternalCorrection>([](double) { return 3.0; }));
  cc.SetExternalGainDb(1.0);
  cc.SetCorrectionEnable(true);
  FilterPtr f;
  ASSERT_EQ(cc.GetChannel(f), 0);
  const ChannelCorrection::Response before = cc.GetResponse();
  const double lfLevel = cc.GetLFLevelAtCF();
  const DSPL::VecCplx64 taps = cc.GetTaps();

  VecReal32 freq, ampl, phase;
  ASSERT_EQ(cc.GetEqualizationData(freq, ampl, phase), 0);
  const int n = before.grid.GetSize();
  ASSERT_EQ(freq.GetSize(), n);
  for (int i = 0; i < n; i += 25) {
    EXPECT_EQ(freq[i], static_cast<float>(before.grid[i])) << i;
    // The relative response had the external response taken out; the
    // absolute one adds the LF level, the external response and the gain.
    EXPECT_NEAR(ampl[i], -(before.ampl[i] + lfLevel - 3.0 + 1.0), 1e-4) << i;
    EXPECT_NEAR(phase[i], -before.phase[i] * 180.0 / std::numbers::pi, 1e-3) << i;
  }
  // The filter's response is untouched: a redesign for another bandwidth
  // starts from it and finds the same LF level.
  for (int i = 0; i < n; ++i) ASSERT_EQ(cc.GetResponse().ampl[i], before.ampl[i]) << i;
  cc.SetSampleRateAndBandwidth(2e6, 0.9e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_NEAR(cc.GetLFLevelAtCF(), lfLevel, 1e-12);
  cc.SetSampleRateAndBandwidth(2e6, 1e6);
  ASSERT_EQ(cc.GetChannel(f), 0);
  for (int k = 0; k < taps.GetSize(); ++k) ASSERT_NEAR(cc.GetTaps()[k].re, taps[k].re, 1e-12) << k;
}

TEST_F(ChannelCorrectionTest, HDRModeTakesTheHDRDataAndFollowsItsNotice) {
  LoadRF([](double) { return 0.0; });
  cc.SetHDRMode(true);
  cc.SetHDREnable(true);
  cc.SetCorrectionEnable(true);
  cc.SetSampleRateAndBandwidth(kSampleRateHz, 1e6);
  FilterPtr f;
  // No HDR data: no correction (the grid with zero amplitude and phase).
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_TRUE(f->IsEnabled());
  ASSERT_EQ(cc.GetResponse().grid.GetSize(), 601);
  for (int i = 0; i < 601; ++i) ASSERT_EQ(cc.GetResponse().ampl[i], 0.0) << i;
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 1);

  // The notice counts only with HDR data attached.
  HDRNormCorrection hdr;
  cc.SetHDRNormCorrection(&hdr);
  cc.hdrNormChanged();
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 1);
  const VecReal64 hf = Ramp(121, -30e6, 5e5);
  VecReal64 zeros(121);
  zeros.SetZero();
  hdr.SetHdrNormData(hf, Map(hf, [](double g) { return g / 30e6; }), zeros);
  cc.hdrNormChanged();
  ASSERT_EQ(cc.GetChannel(f), 0);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 2);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 2);
  ASSERT_EQ(cc.GetResponse().grid.GetSize(), 121);
  EXPECT_EQ(cc.GetResponse().ampl[120], 1.0);

  VecReal32 freq, ampl, phase;
  ASSERT_EQ(cc.GetEqualizationData(freq, ampl, phase), 0);
  ASSERT_EQ(freq.GetSize(), 121);
  EXPECT_EQ(freq[0], static_cast<float>(-30e6 + 28e6));
  EXPECT_EQ(ampl[120], -1.0f);

  // Leaving HDR mode rebuilds from the table; without the HDR enable, HDR
  // mode has nothing to correct.
  cc.SetHDRMode(false);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 3);
  EXPECT_EQ(cc.GetResponse().grid.GetSize(), 601);
  cc.SetHDRMode(true);
  cc.SetHDREnable(false);
  ASSERT_EQ(cc.GetChannel(f), 0);
  EXPECT_FALSE(f->IsEnabled());
  EXPECT_EQ(f->GetDelay(), 0);
}

TEST_F(ChannelCorrectionTest, EqualizationDataDriveTheQueries) {
  // A recording's table: the response comes from it, re-shifted when the filter needs a design.
  std::vector<float> f, a, p;
  for (int i = 0; i < 601; ++i) {
    const double g = -30e6 + i * 1e5;
    f.push_back(static_cast<float>(g + 28e6));
    a.push_back(static_cast<float>(-2.0 * g / kBandwidthHz));  // stored negated: the response is the tilt
    p.push_back(0.0f);
  }
  cc.SetEqualizationData(ChannelCorrection::kModeRF, Floats(f), Floats(a), Floats(p));
  cc.SetIFOffsetFreq(0.0);
  cc.SetSampleRateAndBandwidth(kSampleRateHz, kBandwidthHz);
  cc.SetCorrectionEnable(true);
  cc.SetMeasurementParams(-10e6, 1e5, 201, 0, 0);
  FilterPtr filter;
  ASSERT_EQ(cc.GetChannel(filter), 0);
  EXPECT_TRUE(filter->IsEnabled());
  EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, 0);  // no table assembly
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 1);
  ASSERT_EQ(cc.GetChannel(filter), 0);
  EXPECT_EQ(cc.GetWorkCounts().filterDesigns, 1);
  VecReal64 trace;
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  ASSERT_EQ(trace.GetSize(), 201);
  EXPECT_NEAR(trace[0], std::pow(10.0, 0.5 / 10.0), 1e-6);  // -(-0.5 dB) at -10 MHz, as power
}

}  // namespace
