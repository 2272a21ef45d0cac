// The Orlin IF normalisation correction: reference and measurement, the
// drift relative to its middle point, the reversed drift for the other LO1
// side, and the measurements it refuses.
#include <gtest/gtest.h>

#include "devices/orlin/IFNormCorrection.h"
#include "devices/orlin/tests/ChannelCorrectionProbe.h"

namespace {

using namespace orlin_cc_test;
using VYXOrlin_API::IFNormCorrection;

// The middle of the nine points, so index 4 of the frequency ramp falls exactly on the centre:
// 2.16e9 - 4e6 + 4 * 1e6.
constexpr double kNormCentreHz = 2.16e9;
// Not zero, so an offset handed back can be told from the 0.0 the output variables start with.
constexpr double kNormOffsetHz = 12.5e3;

// Nine reference points, 1 MHz apart around the centre.
VecReal64 NormFreqs(int n = 9) { return Ramp(n, kNormCentreHz - 4e6, 1e6); }
// Levels run from -1.0 to 1.0 and cross 0.0 at index 4, the point the drift is taken relative to.
VecReal64 NormReference(int n = 9) { return Ramp(n, -1.0, 0.25); }

// refSide: the reference's LO1 side.
IFNormCorrection WithReference(bool refSide) {
  // The check below is an EXPECT because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns an object.
  IFNormCorrection c;
  EXPECT_EQ(c.SetReference(NormFreqs(), NormReference(), kNormCentreHz, kNormOffsetHz, refSide), 0);
  return c;
}

class OrlinIFNorm : public LogFixture {};

TEST_F(OrlinIFNorm, NormalizeBeforeAReferenceOnlyStoresTheMeasurement) {
  IFNormCorrection c;
  // Status 0 although there is nothing to compare with; a missing reference is not an error.
  EXPECT_EQ(c.Normalize(NormFreqs(), Ramp(9, 3.0, 1.0), kNormCentreHz, 0.0, true), 0);
  EXPECT_FALSE(c.HasDelta());
  EXPECT_TRUE(c.GetMeasurement() == Ramp(9, 3.0, 1.0));
  // All four outputs start at 7.0, so any write by the refused query would show.
  VecReal64 freqs = Ramp(2, 7.0, 0.0), delta = Ramp(2, 7.0, 0.0);
  double centre = 7.0, offset = 7.0;
  EXPECT_FALSE(c.GetNormalization(freqs, delta, centre, offset, true));
  EXPECT_TRUE(freqs == Ramp(2, 7.0, 0.0));  // nothing written
  EXPECT_TRUE(delta == Ramp(2, 7.0, 0.0));
  EXPECT_EQ(centre, 7.0);
  EXPECT_EQ(offset, 7.0);
}

TEST_F(OrlinIFNorm, ReferencePlusAConstantGivesZeroDrift) {
  for (const double constant : {0.0, 1.75, -3.5}) {
    SCOPED_TRACE(constant);
    IFNormCorrection c = WithReference(true);
    VecReal64 measured = NormReference();
    measured += constant;
    ASSERT_EQ(c.Normalize(NormFreqs(), measured, kNormCentreHz, kNormOffsetHz, true), 0);
    ASSERT_TRUE(c.HasDelta());
    VecReal64 freqs, delta;
    double centre = 0.0, offset = 0.0;
    ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, true));
    // Exact comparison holds because every level is a multiple of 0.25 and so has no rounding in
    // binary. With 1.75 the difference is 1.75 at each point, less 1.75 at the middle, which
    // leaves 0.
    EXPECT_TRUE(delta == Ramp(9, 0.0, 0.0));
    EXPECT_TRUE(freqs == Ramp(9, -4e6, 1e6));  // relative to the reference's centre
    EXPECT_EQ(centre, kNormCentreHz);
    EXPECT_EQ(offset, kNormOffsetHz);
  }
}

TEST_F(OrlinIFNorm, TheOtherLOSideGetsTheDriftReversed) {
  // Measured = reference + a drift whose middle (index 4) is 0.6 dB.
  const double drift[9] = {0.1, -0.2, 0.3, 0.0, 0.6, 0.4, -0.5, 0.9, 1.2};
  // reversed is true exactly when the two sides differ; the cases run through all four
  // combinations.
  struct Case {
    bool refSide, querySide, reversed;
  };
  for (const Case& k : {Case{true, true, false}, Case{true, false, true}, Case{false, false, false},
                        Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << k.refSide << " " << k.querySide);
    IFNormCorrection c = WithReference(k.refSide);
    VecReal64 measured = NormReference();
    for (int i = 0; i < 9; ++i) measured[i] += drift[i];
    ASSERT_EQ(c.Normalize(NormFreqs(), measured, kNormCentreHz, 0.0, !k.refSide), 0);  // the side given is not used
    VecReal64 freqs, delta;
    double centre = 0.0, offset = 0.0;
    ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, k.querySide));
    ASSERT_EQ(delta.GetSize(), 9);
    for (int i = 0; i < 9; ++i) {
      // Forward, point 0 wants 0.1 - 0.6 = -0.5; reversed it takes point 8, 1.2 - 0.6 = 0.6. Index
      // 4 mirrors onto itself, so the middle is 0 either way.
      const double want = drift[k.reversed ? 8 - i : i] - drift[4];
      EXPECT_NEAR(delta[i], want, 1e-12) << i;
    }
  }
}

TEST_F(OrlinIFNorm, AMeasurementOfAnotherLengthIsRefusedAndTheDriftKept) {
  IFNormCorrection c = WithReference(true);
  VecReal64 first = NormReference();
  // Only the first point moves and the middle stays, so the drift to be kept is 0.5 at index 0 and
  // 0 elsewhere.
  first[0] += 0.5;
  ASSERT_EQ(c.Normalize(NormFreqs(), first, kNormCentreHz, 0.0, true), 0);
  struct Case {
    int freqs, levels;
  };
  // Too short, too long, and the two mixed pairs where just one vector has the reference's nine
  // points.
  for (const Case& k : {Case{8, 8}, Case{10, 10}, Case{9, 8}, Case{8, 9}}) {
    SCOPED_TRACE(testing::Message() << k.freqs << " " << k.levels);
    // Emptied for each case, so that the error line found below comes from this call.
    VYX_API::GLOGGER().resetLog();
    EXPECT_EQ(c.Normalize(NormFreqs(k.freqs), Ramp(k.levels, 5.0, 0.0), kNormCentreHz, 0.0, true),
              VYX_API::errorParameter);
    EXPECT_TRUE(Logged("ERROR: IFNormCorrection::Normalize"));
    // A refused measurement does not replace the stored one.
    EXPECT_TRUE(c.GetMeasurement() == first);
    VecReal64 freqs, delta;
    double centre = 0.0, offset = 0.0;
    ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, true));
    EXPECT_NEAR(delta[0], 0.5, 1e-12);
    EXPECT_NEAR(delta[1], 0.0, 1e-12);
  }
}

TEST_F(OrlinIFNorm, ALaterReferenceKeepsTheDriftUntilTheNextMeasurement) {
  IFNormCorrection c = WithReference(true);
  VecReal64 measured = NormReference();
  measured[8] += 2.0;
  ASSERT_EQ(c.Normalize(NormFreqs(), measured, kNormCentreHz, 0.0, true), 0);

  // An empty reference: no reference, the drift stays, a measurement is only stored.
  EXPECT_EQ(c.SetReference(VecReal64(), VecReal64(), 0.0, 0.0, true), 0);
  EXPECT_FALSE(c.HasReference());
  EXPECT_TRUE(c.HasDelta());
  // Four points pass here, since without a reference there is no length to match.
  EXPECT_EQ(c.Normalize(NormFreqs(4), Ramp(4, 0.0, 1.0), kNormCentreHz, 0.0, true), 0);
  VecReal64 freqs, delta;
  double centre = 0.0, offset = 0.0;
  // The query depends on a drift being held, not on a reference being present.
  ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, true));
  EXPECT_NEAR(delta[8], 2.0, 1e-12);

  // A new reference: the old drift until Normalize measures against it.
  ASSERT_EQ(c.SetReference(NormFreqs(), Ramp(9, 0.0, 0.0), kNormCentreHz, 0.0, true), 0);
  ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, true));
  EXPECT_NEAR(delta[8], 2.0, 1e-12);
  // Flat 1.0 against flat 0.0 differs by the same 1.0 everywhere, so the new drift is zero and the
  // old 2.0 at index 8 is gone.
  ASSERT_EQ(c.Normalize(NormFreqs(), Ramp(9, 1.0, 0.0), kNormCentreHz, 0.0, true), 0);
  ASSERT_TRUE(c.GetNormalization(freqs, delta, centre, offset, true));
  EXPECT_TRUE(delta == Ramp(9, 0.0, 0.0));

  // A reference whose levels and frequencies differ in length is not taken.
  EXPECT_EQ(c.SetReference(NormFreqs(), NormReference(8), kNormCentreHz, 0.0, true), VYX_API::errorParameter);
  EXPECT_TRUE(c.HasReference());
  // Nine points are still accepted: the earlier reference stays in force after the refused one.
  EXPECT_EQ(c.Normalize(NormFreqs(), Ramp(9, 1.0, 0.0), kNormCentreHz, 0.0, true), 0);
}

}  // namespace
