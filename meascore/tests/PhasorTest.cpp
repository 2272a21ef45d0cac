// CW phasor estimation and the time and phase referral of phasors.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

#include "meascore/CWPhasorEstimator.h"
#include "meascore/PhasorAdjust.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

// n samples of amp * cos(2 pi cycles k + phase).
VecReal32 CosineTone(int n, double cycles, double amp, double phase) {
    VecReal32 x(n);
    for (int k = 0; k < n; ++k) x[k] = static_cast<float>(amp * std::cos(2.0 * std::numbers::pi * cycles * k + phase));
    return x;
}

// The single-bin transform in double precision: sum x[k] e^(-j w k) / N.
std::complex<double> SingleBinOracle(const VecReal32& x, double cycles) {
    std::complex<double> sum = 0.0;
    for (int k = 0; k < x.GetSize(); ++k)
        sum += static_cast<double>(x[k]) * std::polar(1.0, -2.0 * std::numbers::pi * cycles * k);
    return sum / static_cast<double>(x.GetSize());
}

}  // namespace

TEST(CWPhasorEstimator, CosineAndSineBlocksGiveHalfAmplitudePhasors) {
    CWPhasorEstimator est(1000, 0.01, 1.0);
    const Cplx64 c = est.EstimatePhasor(CosineTone(1000, 0.01, 1.0, 0.0));
    EXPECT_NEAR(c.re, 0.5, 1e-7);
    EXPECT_NEAR(c.im, 0.0, 1e-7);
    // sin = cos shifted by a quarter period.
    const Cplx64 s = est.EstimatePhasor(CosineTone(1000, 0.01, 1.0, -std::numbers::pi / 2));
    EXPECT_NEAR(s.re, 0.0, 1e-7);
    EXPECT_NEAR(s.im, -0.5, 1e-7);
}

TEST(CWPhasorEstimator, MatchesTheDirectTransformForEveryBlockLength) {
    // Lengths below, at and around whole steps of the summation lanes and
    // long blocks with a partial last step; the tone is off-bin and the
    // phase arbitrary.
    const int n = 5000 + 37;
    const double cycles = 1.25e6 / 112e6;
    const VecReal32 x = CosineTone(n, cycles, 0.3, 0.7);
    CWPhasorEstimator est(n, 1.25e6, 112e6);
    for (int len : {1, 3, 15, 16, 17, 33, 999, 4096, n}) {
        SCOPED_TRACE(len);
        // A block shorter than the tables uses their first elements.
        VecReal32 head = x;
        head.Truncate(0, len);
        const Cplx64 got = est.EstimatePhasor(head);
        const std::complex<double> want = SingleBinOracle(head, cycles);
        EXPECT_NEAR(got.re, want.real(), 1e-12);
        EXPECT_NEAR(got.im, want.imag(), 1e-12);
    }
}

TEST(CWPhasorEstimator, RefilledTablesServeTheFollowingEstimates) {
    CWPhasorEstimator est(1000, 0.01, 1.0);
    const VecReal32 x = CosineTone(800, 0.05, 2.0, 0.3);
    const Cplx64 a = est.EstimatePhasor(x, 5.0, 100.0);
    EXPECT_NEAR(a.re, std::cos(0.3), 1e-6);
    EXPECT_NEAR(a.im, std::sin(0.3), 1e-6);
    // The stored parameters stay; the tables now hold the block's 800 points.
    EXPECT_EQ(est.GetNumPoints(), 1000);
    EXPECT_EQ(est.GetToneFrequency(), 0.01);
    EXPECT_EQ(est.GetSampleRate(), 1.0);
    EXPECT_EQ(est.GetTableSize(), 800);
    const Cplx64 b = est.EstimatePhasor(x);
    EXPECT_EQ(b.re, a.re);
    EXPECT_EQ(b.im, a.im);
}

TEST(CWPhasorEstimator, CopiesOwnTheirTables) {
    CWPhasorEstimator a(400, 0.02, 1.0);
    CWPhasorEstimator b(a);
    const VecReal32 x = CosineTone(400, 0.02, 1.0, 1.0);
    a.EstimatePhasor(CosineTone(100, 0.1, 1.0, 0.0), 0.1, 1.0);  // refills a's tables only
    const Cplx64 p = b.EstimatePhasor(x);
    EXPECT_NEAR(p.re, 0.5 * std::cos(1.0), 1e-7);
    EXPECT_NEAR(p.im, 0.5 * std::sin(1.0), 1e-7);
}

TEST(CWPhasorEstimator, BlocksAndTonesWithoutAFiniteEstimateAreRefused) {
    CWPhasorEstimator est(100, 0.01, 1.0);
    const VecReal32 empty;
    const VecReal32 longer = CosineTone(101, 0.01, 1.0, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestSupport::ExpectInvalidParameter([&] { est.EstimatePhasor(empty); });
    TestSupport::ExpectInvalidParameter([&] { est.EstimatePhasor(longer); });
    TestSupport::ExpectInvalidParameter([&] { est.EstimatePhasor(empty, 0.01, 1.0); });
    TestSupport::ExpectInvalidParameter([&] { est.EstimatePhasor(longer, 0.01, 0.0); });
    TestSupport::ExpectInvalidParameter([&] { est.EstimatePhasor(longer, nan, 1.0); });
    TestSupport::ExpectInvalidParameter([] { CWPhasorEstimator(-1, 0.01, 1.0); });
    TestSupport::ExpectInvalidParameter([] { CWPhasorEstimator(10, 0.01, 0.0); });
    TestSupport::ExpectInvalidParameter([] { CWPhasorEstimator(10, 0.01, -1.0); });
    // The refused refills left the tables as they were.
    EXPECT_EQ(est.GetTableSize(), 100);
    const Cplx64 p = est.EstimatePhasor(CosineTone(100, 0.01, 1.0, 0.0));
    EXPECT_NEAR(p.re, 0.5, 1e-7);
    // A default estimator has no tables.
    CWPhasorEstimator none;
    TestSupport::ExpectInvalidParameter([&] { none.EstimatePhasor(longer); });
}

TEST(PhasorAdjust, DeltaTimeRemovesTheToneAdvance) {
    const PhasorAdjust adj(1000, Cplx64{3.0, 4.0}, 0.25);
    const Cplx64 p{0.6, -0.2};
    const Cplx64 same = adj.AdjustPhasorByCrossoverDeltaTime(1000, p);
    EXPECT_EQ(same.re, p.re);
    EXPECT_EQ(same.im, p.im);
    // One time unit at a quarter cycle per unit: rotated by -90 degrees.
    const Cplx64 r = adj.AdjustPhasorByCrossoverDeltaTime(1001, p);
    EXPECT_NEAR(r.re, -0.2, 1e-15);
    EXPECT_NEAR(r.im, -0.6, 1e-15);
    // Earlier times rotate the other way.
    const Cplx64 back = adj.AdjustPhasorByCrossoverDeltaTime(999, p);
    EXPECT_NEAR(back.re, 0.2, 1e-15);
    EXPECT_NEAR(back.im, 0.6, 1e-15);
}

TEST(PhasorAdjust, PhaseReferralDividesOutTheReferencePhase) {
    const Cplx64 ref{3.0, 4.0};
    const PhasorAdjust adj(0, ref, 1e-3);
    const Cplx64 u = adj.GetReferencePhasor();
    EXPECT_DOUBLE_EQ(u.re, 0.6);
    EXPECT_DOUBLE_EQ(u.im, 0.8);
    const Cplx64 self = adj.AdjustPhasorByCrossoverPhase(ref);
    EXPECT_NEAR(self.re, 5.0, 1e-14);
    EXPECT_NEAR(self.im, 0.0, 1e-14);
    // All: time first, then phase, against std::complex.
    const std::complex<double> p(0.3, -1.1);
    const std::int64_t t = 12345;
    const std::complex<double> want =
        p * std::polar(1.0, -2.0 * std::numbers::pi * 1e-3 * 12345.0) / std::complex<double>(0.6, 0.8);
    const Cplx64 all = adj.AdjustPhaseAll(t, Cplx64{p.real(), p.imag()});
    // An angle of about 78 radians: the last bits follow the reduction.
    EXPECT_NEAR(all.re, want.real(), 1e-12);
    EXPECT_NEAR(all.im, want.imag(), 1e-12);
}

TEST(PhasorAdjust, SinglePrecisionFormsComputeInDouble) {
    const PhasorAdjust adj64(-5, Cplx64{0.0, 2.0}, 0.1);
    const PhasorAdjust adj32(-5, Cplx32{0.0f, 2.0f}, 0.1);
    const Cplx32 p{0.7f, 0.1f};
    const Cplx64 wide{0.7f, 0.1f};
    const std::int64_t t = 1'000'003;
    const Cplx64 want[3] = {adj64.AdjustPhasorByCrossoverDeltaTime(t, wide), adj64.AdjustPhasorByCrossoverPhase(wide),
                            adj64.AdjustPhaseAll(t, wide)};
    const Cplx32 got[3] = {adj32.AdjustPhasorByCrossoverDeltaTime(t, p), adj32.AdjustPhasorByCrossoverPhase(p),
                           adj32.AdjustPhaseAll(t, p)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].re, static_cast<float>(want[i].re)) << i;
        EXPECT_EQ(got[i].im, static_cast<float>(want[i].im)) << i;
    }
}

TEST(PhasorAdjust, TimeDifferencesWrapLikeTheCounter) {
    // t - t0 crosses the end of the signed range: the difference is 2, not an overflow.
    const std::int64_t t0 = std::numeric_limits<std::int64_t>::max();
    const std::int64_t t = std::numeric_limits<std::int64_t>::min() + 1;  // t0 + 2, wrapped
    const PhasorAdjust adj(t0, Cplx64{1.0, 0.0}, 0.125);
    const Cplx64 r = adj.AdjustPhasorByCrossoverDeltaTime(t, Cplx64{1.0, 0.0});
    // Two units at an eighth of a cycle: -90 degrees.
    EXPECT_NEAR(r.re, 0.0, 1e-15);
    EXPECT_NEAR(r.im, -1.0, 1e-15);
}

TEST(PhasorAdjust, AZeroReferencePhasorIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestSupport::ExpectInvalidParameter([] { PhasorAdjust(0, Cplx64{0.0, 0.0}, 1.0); });
    TestSupport::ExpectInvalidParameter([] { PhasorAdjust(0, Cplx32{0.0f, 0.0f}, 1.0); });
    TestSupport::ExpectInvalidParameter([&] { PhasorAdjust(0, Cplx64{nan, 1.0}, 1.0); });
    TestSupport::ExpectInvalidParameter([&] { PhasorAdjust(0, Cplx64{1.0, 0.0}, nan); });
}

}  // namespace DSPL
