// The IF and HDR normalisation holders, the phase-trend removal they use and
// the built-in reference tables they load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/bexel/calibration/ReferenceTables.h"
#include "devices/bexel/calibration/RemovePhaseTrend.h"

namespace {

using DSPL::VecReal32;
using DSPL::VecReal64;
using VYXBexel_API::HDRNormCorrection;
using VYXBexel_API::IFNormCorrection;

double Wrap(double p) { return std::remainder(p, 2.0 * std::numbers::pi); }

VecReal64 Filled(int n, double v) {
  VecReal64 out(n);
  for (int i = 0; i < n; ++i) out.DataPtr()[i] = v;
  return out;
}

VecReal32 Filled32(int n, float v) {
  VecReal32 out(n);
  for (int i = 0; i < n; ++i) out.DataPtr()[i] = v;
  return out;
}

// The reference phase plus a straight line over the index, wrapped into the
// range a measurement reports, in single precision.
VecReal32 ReferencePlusLine(const IFNormCorrection& c, double intercept, double step) {
  const auto& ref = c.GetReference();
  VecReal32 out(ref.GetSize());
  // The sum and the wrap are done in double and only the result is narrowed. A wrapped phase is at
  // most pi in size, so the float rounding stays near 1e-7 rad, whereas narrowing before the wrap
  // would round reference phases of up to about 31 rad more coarsely.
  for (int i = 0; i < ref.GetSize(); ++i) out.DataPtr()[i] = static_cast<float>(Wrap(ref[i].im + intercept + step * i));
  return out;
}

TEST(IFNormCorrection, NormalizeBeforeAFactoryMeasurementChangesNothing) {
  IFNormCorrection c;
  EXPECT_FALSE(c.HasMeasurement());
  // A missing factory measurement is no error: Normalize answers 0 and simply stores nothing.
  EXPECT_EQ(c.Normalize(Filled(3, 1.0), Filled32(3, 1.0f), Filled32(3, 1.0f)), 0);
  EXPECT_FALSE(c.HasNormData());
  // The outputs start with a size and value of their own, so a getter that resized or cleared them
  // before answering false would show.
  VecReal64 f = Filled(2, 7.0), a = Filled(2, 7.0), p = Filled(2, 7.0), e = Filled(2, 7.0);
  EXPECT_FALSE(c.GetPrbsNormData(f, a, p, e));
  EXPECT_EQ(f.GetSize(), 2);
  EXPECT_EQ(e[1], 7.0);
}

TEST(IFNormCorrection, ExcessPhaseOfAStraightLineOffTheReferenceIsZero) {
  // Steps below pi per element, wrapped: the trend removal has to unwrap.
  for (const double step : {0.0, 0.37, -2.9, 3.1}) {
    // Leaving the reference aside, step 3.1 goes from 1.25 to 4.35, which wraps to -1.933. The
    // apparent jump of -3.183 is larger than pi in size, so the unwrapping adds 2 pi and gets 3.1
    // back.
    SCOPED_TRACE(step);
    IFNormCorrection c;
    const int n = VYXBexel_API::kChannelReferenceSize;
    const VecReal32 factory = ReferencePlusLine(c, 1.25, step);
    EXPECT_EQ(c.SetPrbsMeasurement(Filled(n, 0.0), Filled32(n, -3.0f), factory, 21.4e6, 0.0), 0);
    // The same phase serves as factory and new measurement, so the phase difference is exactly
    // zero while the excess phase still has the whole line to remove.
    EXPECT_EQ(c.Normalize(VecReal64(), Filled32(n, -3.5f), factory), 0);
    VecReal64 f, a, p, e;
    ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
    ASSERT_EQ(e.GetSize(), n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(e[i], 0.0, 2e-6) << i;
    // The difference is factory minus new: -3.0 - (-3.5) = +0.5. Both values are exact in single
    // precision, so no tolerance is needed.
    EXPECT_EQ(a[0], 0.5);
    EXPECT_EQ(p[n - 1], 0.0);
  }
}

TEST(IFNormCorrection, DifferencesAreFormedInDoublePrecision) {
  IFNormCorrection c;
  VecReal64 freqs = Filled(3, 0.0);
  freqs.DataPtr()[1] = 3.4e3;
  ASSERT_EQ(c.SetPrbsMeasurement(freqs, Filled32(3, 1.0f), Filled32(3, 0.5f), 0.0, 0.0), 0);
  // 1 - 1e-8 rounds to 1 in single precision.
  ASSERT_EQ(c.Normalize(Filled(3, 9.9), Filled32(3, 1e-8f), Filled32(3, 0.1f)), 0);
  VecReal64 f, a, p, e;
  ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
  EXPECT_EQ(f[1], 3.4e3);  // the factory lines stay
  // The expected value widens the float literal, as the input was a float: 1e-8f and 0.1f differ
  // from the doubles 1e-8 and 0.1, and an exact comparison with those would fail.
  EXPECT_EQ(a[2], 1.0 - static_cast<double>(1e-8f));
  EXPECT_NE(a[2], 1.0);
  EXPECT_EQ(p[0], 0.5 - static_cast<double>(0.1f));
}

TEST(IFNormCorrection, MeasurementsOfDifferentLengthsMeetOnTheLinesBothHave) {
  IFNormCorrection c;
  ASSERT_EQ(c.SetPrbsMeasurement(Filled(5, 0.0), Filled32(5, 2.0f), Filled32(5, 0.0f), 0.0, 0.0), 0);
  ASSERT_EQ(c.Normalize(VecReal64(), Filled32(3, 1.0f), Filled32(4, 0.0f)), 0);
  VecReal64 f, a, p, e;
  ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
  // Each difference takes the shorter of its two inputs: min(5, 3) = 3 levels and min(5, 4) = 4
  // phases. The excess phase follows the factory table instead, so it keeps 5.
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(p.GetSize(), 4);
  EXPECT_EQ(e.GetSize(), 5);
  // A factory table longer than the reference: the excess phase covers the reference.
  ASSERT_EQ(c.SetPrbsMeasurement(Filled(1000, 0.0), Filled32(1000, 0.0f), Filled32(1000, 0.0f), 0.0, 0.0), 0);
  ASSERT_EQ(c.Normalize(VecReal64(), Filled32(1000, 0.0f), Filled32(1000, 0.0f)), 0);
  ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
  EXPECT_EQ(e.GetSize(), VYXBexel_API::kChannelReferenceSize);
}

TEST(IFNormCorrection, EmptyFrequenciesClearTheMeasurementButKeepTheNormalisation) {
  IFNormCorrection c;
  ASSERT_EQ(c.SetPrbsMeasurement(Filled(4, 1.0), Filled32(4, 2.0f), Filled32(4, 0.0f), 0.0, 0.0), 0);
  ASSERT_EQ(c.Normalize(VecReal64(), Filled32(4, 1.5f), Filled32(4, 0.0f)), 0);
  EXPECT_EQ(c.SetPrbsMeasurement(VecReal64(), VecReal32(), VecReal32(), 0.0, 0.0), 0);
  EXPECT_FALSE(c.HasMeasurement());
  EXPECT_TRUE(c.HasNormData());
  // Without a measurement a new one changes nothing.
  ASSERT_EQ(c.Normalize(VecReal64(), Filled32(4, -9.0f), Filled32(4, 0.0f)), 0);
  VecReal64 f, a, p, e;
  ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
  // This is still 2.0 - 1.5 from the first normalisation; had the cleared factory levels been used
  // again, it would be 2.0 - (-9.0) = 11.
  EXPECT_EQ(a[3], 0.5);
}

TEST(IFNormCorrection, NormalisationReadBackFromTheCache) {
  IFNormCorrection c;
  EXPECT_TRUE(c.SetPrbsNormData(Filled(2, 1.0), Filled(2, 2.0), Filled(2, 3.0), Filled(2, 4.0)));
  EXPECT_TRUE(c.HasNormData());
  // Setting the normalisation directly does not count as a factory measurement; the two states are
  // held apart.
  EXPECT_FALSE(c.HasMeasurement());
  VecReal64 f, a, p, e;
  ASSERT_TRUE(c.GetPrbsNormData(f, a, p, e));
  EXPECT_EQ(f[0] + a[0] + p[0] + e[1], 10.0);
}

TEST(RemovePhaseTrend, UnwrapsOnlyWhenAsked) {
  VecReal64 wrapped(50);
  for (int i = 0; i < 50; ++i) wrapped.DataPtr()[i] = Wrap(0.3 + 1.9 * i);
  // RemovePhaseTrend works in place, so each mode gets its own copy of the wrapped line.
  VecReal64 unwrapped(wrapped), kept(wrapped);
  VYXBexel_API::RemovePhaseTrend(unwrapped, true);
  VYXBexel_API::RemovePhaseTrend(kept, false);
  double worstUnwrapped = 0.0, worstKept = 0.0;
  for (int i = 0; i < 50; ++i) {
    worstUnwrapped = std::max(worstUnwrapped, std::fabs(unwrapped[i]));
    worstKept = std::max(worstKept, std::fabs(kept[i]));
  }
  // The step of 1.9 is below pi, so unwrapping recovers 0.3 + 1.9 i and the removed line leaves
  // rounding only. Without unwrapping the 2 pi jumps stay in the data and no single line can
  // absorb them.
  EXPECT_LT(worstUnwrapped, 1e-12);
  EXPECT_GT(worstKept, 1.0);
}

TEST(HDRNormCorrection, FreshObjectLeavesTheOutputsAlone) {
  HDRNormCorrection c;
  EXPECT_FALSE(c.IsValid());
  VecReal64 f = Filled(2, 5.0), a = Filled(3, 5.0), p = Filled(4, 5.0);
  EXPECT_FALSE(c.GetHdrNormData(f, a, p));
  EXPECT_EQ(f.GetSize() + a.GetSize() + p.GetSize(), 9);
  EXPECT_EQ(p[3], 5.0);

  // The setter answers a status, 0 for success, unlike SetPrbsNormData, which answers true.
  EXPECT_EQ(c.SetHdrNormData(Filled(6, 1.0), Filled(6, 2.0), Filled(6, 3.0)), 0);
  EXPECT_TRUE(c.IsValid());
  ASSERT_TRUE(c.GetHdrNormData(f, a, p));
  EXPECT_EQ(f.GetSize(), 6);
  EXPECT_EQ(a[5], 2.0);
  EXPECT_EQ(p[0], 3.0);
}

TEST(ReferenceTables, ChannelReference) {
  const IFNormCorrection c;
  const auto& ref = c.GetReference();
  ASSERT_EQ(ref.GetSize(), 915);
  EXPECT_EQ(ref[0].re, -5.529187580866784);
  EXPECT_EQ(ref[0].im, 4.421360473030785);
  EXPECT_EQ(ref[914].re, -11.450469615818015);
  EXPECT_EQ(ref[914].im, 9.56366109007097);
  for (int i = 0; i < 915; ++i) {
    // The given bounds are rounded to two decimals (the last real part,
    // -11.4505, lies just outside -11.45).
    EXPECT_GE(ref[i].re, -11.455);
    EXPECT_LE(ref[i].re, 1.715);
    EXPECT_GE(ref[i].im, -20.335);
    EXPECT_LE(ref[i].im, 31.315);
  }
}

TEST(ReferenceTables, HdrReference) {
  const HDRNormCorrection c;
  VecReal64 f, levels, phases;
  c.GetReference(f, levels, phases);
  ASSERT_EQ(f.GetSize(), 879);
  ASSERT_EQ(levels.GetSize(), 879);
  ASSERT_EQ(phases.GetSize(), 879);
  EXPECT_EQ(levels[0], -50.38076424314043);
  EXPECT_EQ(levels[878], -51.092879884838574);
  EXPECT_EQ(phases[0], 1.1212068900663767);
  EXPECT_EQ(phases[878], 0.4012732267488285);
  for (int i = 0; i < 879; ++i) {
    EXPECT_GE(levels[i], -51.092879884838574);
    EXPECT_LE(levels[i], -50.38076424314043);
    EXPECT_GT(phases[i], -std::numbers::pi);
    EXPECT_LE(phases[i], std::numbers::pi);
    EXPECT_EQ(f[i], static_cast<double>(6288 + i) * 56000000.0 / 16383.0) << i;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f", f[0], f[878]);
  EXPECT_EQ(std::string(text), "21493499.36 24494659.10");
}

}  // namespace
