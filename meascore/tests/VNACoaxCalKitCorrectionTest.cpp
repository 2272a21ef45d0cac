// Calibration-kit model against the line and terminator formulas written
// out in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "meascore/VNACoaxCalKitCorrection.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;
using Kit = VNACoaxCalKitCorrection::VNACoaxCalKitInfo;

// Five points from 1 MHz to 6 GHz, in ascending order and all valid. The refusal test overwrites
// the second one and relies on the first staying good.
VecReal64 Frequencies() {
    const double hz[] = {1e6, 37.5e6, 500e6, 2.4e9, 6e9};
    VecReal64 f;
    f.Import(hz, 5);
    return f;
}

using TestSupport::At;

// A kit whose every field is non-zero, in the caller's units.
Kit SampleKit() {
    // The values bind by position, short standard first and then open, so reordering the fields of
    // the kit would change what each number means.
    return Kit{30.0, 49.5, 2.1e9, 2.5, 150.0, -80.0, 12.0, 25.0, 50.5, 1.8e9, 48.0, 300.0, -40.0, 6.0};
}

// The terminator reflections against 50 ohms from the kit's scaled values.
cd OpenTerminator(const Kit& s, double f) {
    // With the sample kit at 6 GHz the terms are 48 + 1.8 - 1.44 + 1.296 = 49.656 fF, about -534
    // ohms of reactance. The coefficients must already be scaled to farads, and neither f nor c
    // may be zero because the next line divides by both.
    const double c = s.openC0 + s.openC1 * f + s.openC2 * f * f + s.openC3 * f * f * f;
    const cd zt(0.0, -1.0 / (2.0 * std::numbers::pi * f * c));
    return (zt - 50.0) / (zt + 50.0);
}
cd ShortTerminator(const Kit& s, double f) {
    // At 6 GHz the sample kit gives 2.5 + 0.9 - 2.88 + 2.592 = 3.112 pH, or about 0.117 ohms, so
    // the reflection stays close to -1.
    const double l = s.shortL0 + s.shortL1 * f + s.shortL2 * f * f + s.shortL3 * f * f * f;
    const cd zt(0.0, 2.0 * std::numbers::pi * f * l);
    return (zt - 50.0) / (zt + 50.0);
}

// The offset line as an impedance transformer: Zin = Zc (ZT + Zc tanh gl) /
// (Zc + ZT tanh gl), gl = al + j(2 pi f tau + al), al = R tau sqrt(f) / (2 Z0).
cd LineOracle(double f, double tau, double z0, double loss, cd gammaT) {
    const double lossTerm = loss / (4.0 * std::numbers::pi * std::sqrt(f));
    const cd zc(z0 + lossTerm, -lossTerm);
    const double al = loss * tau * std::sqrt(f) / (2.0 * z0);
    const cd gl(al, 2.0 * std::numbers::pi * f * tau + al);
    // Turns the reflection back into an impedance. A reflection of exactly +1 would divide by
    // zero, so this oracle cannot serve an ideal open.
    const cd zt = 50.0 * (1.0 + gammaT) / (1.0 - gammaT);
    const cd t = std::tanh(gl);
    const cd zin = zc * (zt + zc * t) / (zc + zt * t);
    return (zin - 50.0) / (zin + 50.0);
}

// The tolerance is absolute and applies to the real and imaginary parts separately. A NaN in
// either part fails the check.
void ExpectNear(cd got, cd want, double tol) {
    EXPECT_NEAR(got.real(), want.real(), tol);
    EXPECT_NEAR(got.imag(), want.imag(), tol);
}

}  // namespace

TEST(VNACoaxCalKitCorrection, InitScalesEveryFieldToSIUnits) {
    const VNACoaxCalKitCorrection kit(SampleKit());
    // The scaled kit has the same type as the input, so a field named for picoseconds holds
    // seconds here.
    const Kit& s = kit.GetScaledKit();
    const double got[14] = {s.shortOffsetDelayPs, s.shortOffsetZ0Ohm, s.shortOffsetLoss, s.shortL0, s.shortL1,
                            s.shortL2, s.shortL3, s.openOffsetDelayPs, s.openOffsetZ0Ohm, s.openOffsetLoss,
                            s.openC0, s.openC1, s.openC2, s.openC3};
    const Kit in = SampleKit();
    const double raw[14] = {in.shortOffsetDelayPs, in.shortOffsetZ0Ohm, in.shortOffsetLoss, in.shortL0, in.shortL1,
                            in.shortL2, in.shortL3, in.openOffsetDelayPs, in.openOffsetZ0Ohm, in.openOffsetLoss,
                            in.openC0, in.openC1, in.openC2, in.openC3};
    // The three arrays must list the fields in the same order, since they are matched by index.
    // Impedance and loss pass through with factor 1; openC1, for example, becomes 300 * 1e-27 =
    // 3e-25.
    const double scale[14] = {1e-12, 1, 1, 1e-12, 1e-24, 1e-33, 1e-42, 1e-12, 1, 1, 1e-15, 1e-27, 1e-36, 1e-45};
    for (int i = 0; i < 14; ++i) EXPECT_DOUBLE_EQ(got[i], raw[i] * scale[i]) << "field " << i + 1;
    // Checks 30 ps as a literal, independently of the scale table above.
    EXPECT_DOUBLE_EQ(s.shortOffsetDelayPs, 3e-11);
    EXPECT_TRUE(kit.IsKitSet());
}

TEST(VNACoaxCalKitCorrection, ResetClearsTheFlagAndKeepsTheValues) {
    VNACoaxCalKitCorrection kit(SampleKit());
    VecReal64 f = Frequencies();
    VecCplx64 before, after;
    kit.ComputeOpenReflectionCoefficient(before, f);
    kit.Reset();
    EXPECT_FALSE(kit.IsKitSet());
    // Computing still works once the flag is cleared, so the flag alone does not decide whether a
    // kit is refused. The results must match exactly, not just within a tolerance.
    kit.ComputeOpenReflectionCoefficient(after, f);
    EXPECT_TRUE(before == after);
}

TEST(VNACoaxCalKitCorrection, ZeroDelayGivesTheTerminatorsOwnReflection) {
    Kit in = SampleKit();
    // With no delay, gl is zero and so is its tanh, which leaves Zin = ZT. The sample kit's
    // mismatched impedance and its loss therefore drop out although they stay non-zero.
    in.openOffsetDelayPs = 0.0;
    in.shortOffsetDelayPs = 0.0;
    const VNACoaxCalKitCorrection kit(in);
    const VecReal64 f = Frequencies();
    VecCplx64 open, shrt;
    kit.ComputeOpenReflectionCoefficient(open, f);
    kit.ComputeShortReflectionCoefficient(shrt, f);
    ASSERT_EQ(open.GetSize(), f.GetSize());
    ASSERT_EQ(shrt.GetSize(), f.GetSize());
    for (int i = 0; i < f.GetSize(); ++i) {
        ExpectNear(At(open, i), OpenTerminator(kit.GetScaledKit(), f[i]), 1e-12);
        ExpectNear(At(shrt, i), ShortTerminator(kit.GetScaledKit(), f[i]), 1e-12);
    }
}

TEST(VNACoaxCalKitCorrection, LosslessFiftyOhmLineRotatesTheTerminator) {
    Kit in = SampleKit();
    in.openOffsetLoss = in.shortOffsetLoss = 0.0;
    // Only a lossless line of exactly the 50 ohm reference leaves the magnitude alone and turns
    // the phase.
    in.openOffsetZ0Ohm = in.shortOffsetZ0Ohm = 50.0;
    const VNACoaxCalKitCorrection kit(in);
    const VecReal64 f = Frequencies();
    VecCplx64 open, shrt;
    kit.ComputeOpenReflectionCoefficient(open, f);
    kit.ComputeShortReflectionCoefficient(shrt, f);
    const Kit& s = kit.GetScaledKit();
    for (int i = 0; i < f.GetSize(); ++i) {
        // The wave crosses the line twice, hence 4 pi rather than 2 pi. For the open's 25 ps at 6
        // GHz that is -1.885 rad, or -108 degrees.
        const cd rotOpen = std::polar(1.0, -4.0 * std::numbers::pi * f[i] * s.openOffsetDelayPs);
        const cd rotShort = std::polar(1.0, -4.0 * std::numbers::pi * f[i] * s.shortOffsetDelayPs);
        ExpectNear(At(open, i), OpenTerminator(s, f[i]) * rotOpen, 1e-12);
        ExpectNear(At(shrt, i), ShortTerminator(s, f[i]) * rotShort, 1e-12);
    }
}

TEST(VNACoaxCalKitCorrection, IdealTerminatorsGiveMinusOneAndPlusOne) {
    // A short without inductance is 0 ohms (reflection -1); an open without
    // capacitance is an infinite impedance, whose reflection is +1 rather
    // than the inf/inf of the impedance quotient.
    Kit in{};
    // Both impedances have to be given, because a zero offset impedance is refused.
    in.shortOffsetZ0Ohm = in.openOffsetZ0Ohm = 50.0;
    // Only the open gets a delay. The short keeps none, so its reflection is (0 - 50) / (0 + 50)
    // and can be compared exactly below.
    in.openOffsetDelayPs = 40.0;
    const VNACoaxCalKitCorrection kit(in);
    const VecReal64 f = Frequencies();
    VecCplx64 open, shrt;
    kit.ComputeOpenReflectionCoefficient(open, f);
    kit.ComputeShortReflectionCoefficient(shrt, f);
    for (int i = 0; i < f.GetSize(); ++i) {
        EXPECT_EQ(shrt[i].re, -1.0);
        EXPECT_EQ(shrt[i].im, 0.0);
        ExpectNear(At(open, i), std::polar(1.0, -4.0 * std::numbers::pi * f[i] * 40e-12), 1e-12);
    }
}

TEST(VNACoaxCalKitCorrection, LossyMismatchedLineMatchesTheImpedanceTransformation) {
    const VNACoaxCalKitCorrection kit(SampleKit());
    const Kit& s = kit.GetScaledKit();
    const VecReal64 f = Frequencies();
    VecCplx64 open, shrt;
    kit.ComputeOpenReflectionCoefficient(open, f);
    kit.ComputeShortReflectionCoefficient(shrt, f);
    for (int i = 0; i < f.GetSize(); ++i) {
        // The tolerance is wider than in the other tests because the oracle goes through 1 -
        // gammaT. For the open at 1 MHz that difference is only about 3e-5, which costs over four
        // digits.
        ExpectNear(At(open, i),
                   LineOracle(f[i], s.openOffsetDelayPs, s.openOffsetZ0Ohm, s.openOffsetLoss, OpenTerminator(s, f[i])),
                   1e-10);
        ExpectNear(At(shrt, i), LineOracle(f[i], s.shortOffsetDelayPs, s.shortOffsetZ0Ohm, s.shortOffsetLoss,
                                           ShortTerminator(s, f[i])),
                   1e-10);
        // A passive standard reflects no more than it receives.
        EXPECT_LE(std::abs(At(open, i)), 1.0 + 1e-12);
    }
}

TEST(VNACoaxCalKitCorrection, InputsThatGiveNoFiniteResultAreRefused) {
    const VecReal64 good = Frequencies();
    struct Case {
        const char* what;
        // The value 1 marks "keep the good frequency", so 1 Hz itself cannot be used as a case.
        double freqHz;       // replaces the second frequency when not 1
        double openZ0Ohm;
    };
    const Case cases[] = {
        {"zero frequency", 0.0, 50.0},
        {"negative frequency", -1e6, 50.0},
        {"NaN frequency", std::nan(""), 50.0},
        {"zero offset impedance", 1.0, 0.0},
        {"negative offset impedance", 1.0, -50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kit in = SampleKit();
        in.openOffsetZ0Ohm = c.openZ0Ohm;
        // Construction accepts a bad impedance; the refusal comes only when a reflection is
        // computed, so this stays outside the checked call.
        const VNACoaxCalKitCorrection kit(in);
        VecReal64 f = good;
        // NaN compares unequal to 1 and is therefore stored like the other bad values. The first
        // frequency remains valid, so the bad one is met only at the second point.
        if (c.freqHz != 1.0) f[1] = c.freqHz;
        // The size differs from the five frequencies and the first element holds a marker, so a
        // resize or a partial write before the refusal would show.
        VecCplx64 result(3);
        result[0] = {7.0, 8.0};
        TestSupport::ExpectInvalidParameter([&] { kit.ComputeOpenReflectionCoefficient(result, f); });
        ASSERT_EQ(result.GetSize(), 3);
        EXPECT_EQ(result[0].re, 7.0);
    }
}

TEST(VNACoaxCalKitCorrection, AKitNeverSetIsRefused) {
    const VNACoaxCalKitCorrection kit;
    VecCplx64 result;
    EXPECT_FALSE(kit.IsKitSet());
    // The frequencies are valid, so the refusal is due to the kit alone.
    TestSupport::ExpectInvalidParameter([&] { kit.ComputeShortReflectionCoefficient(result, Frequencies()); });
}

TEST(VNACoaxCalKitCorrection, CopiesCarryTheKit) {
    const VNACoaxCalKitCorrection a(SampleKit());
    VNACoaxCalKitCorrection b;
    b = a;
    VNACoaxCalKitCorrection c;
    // Assigns from a temporary that is gone by the end of the statement, so c must hold the kit
    // values itself.
    c = VNACoaxCalKitCorrection(SampleKit());
    VecCplx64 ra, rb, rc;
    a.ComputeShortReflectionCoefficient(ra, Frequencies());
    b.ComputeShortReflectionCoefficient(rb, Frequencies());
    c.ComputeShortReflectionCoefficient(rc, Frequencies());
    EXPECT_TRUE(ra == rb);
    EXPECT_TRUE(ra == rc);
    EXPECT_TRUE(b.IsKitSet());
}

}  // namespace DSPL
