// Unit conversion: the scalar forms with their sentinels and exact constants,
// the float forms against a double oracle, and the vector forms with the
// added floor instead of the sentinel.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/UnitConversion.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using U = UnitConversion;
using VecTest::Make;

namespace {

// At 0 dBm the current forms reduce to this offset, so it serves as the expected value of
// dBm2dBuA(0), as the exponent in dBm2uA(0) and, negated, as the last step of uA2dBm.
constexpr double kKuA = 73.0102999566398;

TEST(UnitConversionScalar, SentinelsAndExactValues) {
    // Both numbers are filled in when the table is built, so every conversion has already run
    // before the first check; the name only labels a failure.
    struct Case {
        const char* name;
        double got, expected;
    };
    // A negative input to a logarithm behaves as if the logarithm were -999: a factor of 10 gives
    // -9990, a factor of 20 gives -19980. Offsets applied afterwards still count, so
    // PeakVolt2dBm(-1) is -19980 + 10 = -19970. Watt2dBm(-1) stays at -9990 without its 30. Zero
    // is not a sentinel case: -400.0000234 is 10 * log10(9.99994610111476e-41), again without the
    // 30.
    const Case cases[] = {
        {"Watt2dBm(0)", U::Watt2dBm(0.0), -400.0000234080515},
        {"Watt2dBm(-1)", U::Watt2dBm(-1.0), -9990.0},
        {"Watt2dBm(1)", U::Watt2dBm(1.0), 30.0},
        {"dBm2Watt(30)", U::dBm2Watt(30.0), 1.0},
        {"dBm2Volt(0)", U::dBm2Volt(0.0), 0.22360679774998},
        {"Volt2dBm(sqrt 0.05)", U::Volt2dBm(0.22360679774998), 0.0},
        {"PeakVolt2dBm(1)", U::PeakVolt2dBm(1.0), 10.0},
        {"PeakVolt2dBm(-1)", U::PeakVolt2dBm(-1.0), -19970.0},
        {"dBm2PeakVolt(10)", U::dBm2PeakVolt(10.0), 1.0},
        {"VoltageRatio2dB(-0.5)", U::VoltageRatio2dB(-0.5), -19980.0},
        {"PowerRatio2dB(-2)", U::PowerRatio2dB(-2.0), -9990.0},
        {"uA2dBm(-1)", U::uA2dBm(-1.0), -19980.0 - kKuA},
        {"Watt2dBV(-1)", U::Watt2dBV(-1.0), -9990.0 - 13.01029995663981},
        {"dBm2dBuV(0)", U::dBm2dBuV(0.0), 106.9897000433602},
        {"dBm2dBuVm(0)", U::dBm2dBuVm(0.0), 106.9897000433602},
        {"Volt2Watt(10)", U::Volt2Watt(10.0), 2.0},
        {"Watt2Volt(2)", U::Watt2Volt(2.0), 10.0},
        {"Volts2Amps(1)", U::Volts2Amps(1.0), 0.02},
        {"Amps2Volts(0.02)", U::Amps2Volts(0.02), 1.0},
        {"dBpT2dBuVm(0)", U::dBpT2dBuVm(0.0), 49.5},
        {"dBuVm2dBpT(0)", U::dBuVm2dBpT(0.0), -49.5},
        {"dBm2dBuAm(0)", U::dBm2dBuAm(0.0), 106.9897000433602 - 51.5266223748352},
        {"dBuAm2dBm(0)", U::dBuAm2dBm(0.0), 51.5266223748352 - 106.9897000433602},
        {"dBm2uA(0)", U::dBm2uA(0.0), std::pow(10.0, kKuA / 20.0)},
        {"dBm2dBmV(0)", U::dBm2dBmV(0.0), 46.9897000433602},
        {"dBW2dBm(0)", U::dBW2dBm(0.0), 30.0},
        {"dBm2dBW(0)", U::dBm2dBW(0.0), -30.0},
    };
    // The tolerance is relative above magnitude 1 and absolute below it: about 2e-8 for -19980,
    // but 1e-12 for 0.02 and for results of zero.
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.name;
}

// Exact comparison is essential here. The two literals are 1e-14 apart, several steps of a double
// near 13, yet the 1e-12 tolerance of the table test would accept either one. An input of 0 dB
// exposes the bare constant.
TEST(UnitConversionScalar, TheTwoLiteralsOfTenLogTwentyDifferInTheLastDigit) {
    EXPECT_EQ(U::dBm2dBmA(0.0), 13.0102999566398);
    EXPECT_EQ(U::dBV2dBm(0.0), 13.01029995663981);
    EXPECT_NE(U::dBm2dBmA(0.0), U::dBV2dBm(0.0));
    EXPECT_EQ(U::dBmA2dBm(0.0), -13.0102999566398);
    EXPECT_EQ(U::dBm2dBV(0.0), -13.01029995663981);
    // The 15-digit factor leaves the result about 5e-14 below pi, so comparing with a
    // full-precision pi would fail.
    EXPECT_EQ(U::Deg2Rad(180.0), 3.1415926535897403);
    EXPECT_EQ(U::Deg2Rad(180.0), 180.0 * 0.017453292519943);
    EXPECT_EQ(U::Rad2Deg(1.0), 57.29577951308232);
    EXPECT_EQ(U::dBm2dBuA(0.0), kKuA);
}

TEST(UnitConversionScalar, FloatFormsFollowTheDoubleOracle) {
    EXPECT_NEAR(U::Watt2dBm(0.001f), 0.0f, 1e-6f);
    EXPECT_EQ(U::Watt2dBm(-1.0f), -9990.0f);
    EXPECT_EQ(U::PeakVolt2dBm(-1.0f), -19970.0f);
    // Floats near 400 are about 3.05e-5 apart, so the expected value rounds to -400.0000305 and a
    // plain -400.0f would not match.
    EXPECT_EQ(U::Watt2dBm(0.0f), static_cast<float>(-400.0000234080515));
    // The double form holds the other literal, but floats near 13 are about 1e-6 apart and both
    // literals round to the same one.
    EXPECT_EQ(U::dBm2dBmA(0.0f), static_cast<float>(13.01029995663981));
    EXPECT_EQ(U::Deg2Rad(180.0f), static_cast<float>(180.0 * static_cast<double>(0.017453292f)));
    EXPECT_EQ(U::Rad2Deg(1.0f), 57.29578f);
    const float xs[] = {-30.0f, -1.5f, 0.0f, 7.25f, 40.0f};
    for (float x : xs) {
        // Widening is exact, and the argument type selects the overload: x calls the float form, d
        // the double form.
        const double d = x;
        EXPECT_FLOAT_EQ(U::dBm2Watt(x), static_cast<float>(U::dBm2Watt(d))) << x;
        EXPECT_FLOAT_EQ(U::dBm2Volt(x), static_cast<float>(U::dBm2Volt(d))) << x;
        EXPECT_FLOAT_EQ(U::dBm2dBuV(x), static_cast<float>(U::dBm2dBuV(d))) << x;
        // (x + K20) / 10 is formed in single precision: a few units in the last place.
        EXPECT_NEAR(U::dBV2Watt(x), U::dBV2Watt(d), 1e-6 * U::dBV2Watt(d)) << x;
        EXPECT_FLOAT_EQ(U::dBm2uA(x), static_cast<float>(U::dBm2uA(d))) << x;
    }
    // The logarithmic forms get positive inputs of their own, since xs contains zero and negative
    // values that would reach the floor or the sentinel.
    EXPECT_FLOAT_EQ(U::Volt2dBm(0.5f), static_cast<float>(U::Volt2dBm(0.5)));
    EXPECT_FLOAT_EQ(U::Watt2dBV(0.25f), static_cast<float>(U::Watt2dBV(0.25)));
}

// The vector forms add a tiny constant before the logarithm and do not test the sign. A negative
// element therefore becomes NaN rather than -9990, and zero gives 10 * -40 + 30 = -370, where the
// scalar form gives about -400.
TEST(UnitConversionVector, FloorInsteadOfSentinel) {
    const VecReal32 in = Make<VecReal32>({-1.0f, 0.0f, 1.0f});
    VecReal32 out;
    U::Watt2dBm(out, in);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_NEAR(out[1], -370.0f, 1e-3f);
    EXPECT_NEAR(out[2], 30.0f, 1e-5f);

    const VecReal64 din = Make<VecReal64>({-1.0, 0.0, 10.0});
    VecReal64 dout;
    U::VoltageRatio2dB(dout, din);
    EXPECT_TRUE(std::isnan(dout[0]));
    // This is 1e-40f widened to double, not 1e-40 itself. The result is about -800.0000468, and
    // using 1e-40 would miss it by 4.7e-5, far outside the tolerance.
    EXPECT_NEAR(dout[1], 20.0 * std::log10(9.99994610111476e-41), 1e-9);
    EXPECT_NEAR(dout[2], 20.0, 1e-12);
}

TEST(UnitConversionVector, MatchesTheScalarForms) {
    // All inputs are positive and far above the floor, so the scalar and vector forms must agree
    // despite treating zero and negatives differently.
    const VecReal64 in = Make<VecReal64>({0.5, 2.0, 30.0});
    struct Pair {
        const char* name;
        // The conversions are overloaded, and these pointer types choose which overload each table
        // entry takes.
        void (*vec)(VecReal64&, const VecReal64&);
        double (*scalar)(double);
    };
    const Pair pairs[] = {
        {"dBm2Watt", &U::dBm2Watt, &U::dBm2Watt},       {"dBm2Volt", &U::dBm2Volt, &U::dBm2Volt},
        {"dBm2PeakVolt", &U::dBm2PeakVolt, &U::dBm2PeakVolt}, {"dBm2uA", &U::dBm2uA, &U::dBm2uA},
        {"dBV2Watt", &U::dBV2Watt, &U::dBV2Watt},       {"Volt2Watt", &U::Volt2Watt, &U::Volt2Watt},
        {"Watt2Volt", &U::Watt2Volt, &U::Watt2Volt},    {"Watt2dBV", &U::Watt2dBV, &U::Watt2dBV},
        {"uA2dBm", &U::uA2dBm, &U::uA2dBm},             {"dBuAm2dBm", &U::dBuAm2dBm, &U::dBuAm2dBm},
        {"dBm2dBuAm", &U::dBm2dBuAm, &U::dBm2dBuAm},    {"dBm2dBmA", &U::dBm2dBmA, &U::dBm2dBmA},
        {"PeakVolt2dBm", &U::PeakVolt2dBm, &U::PeakVolt2dBm}, {"Volts2Amps", &U::Volts2Amps, &U::Volts2Amps},
        {"Deg2Rad", &U::Deg2Rad, &U::Deg2Rad},           {"dBpT2dBuVm", &U::dBpT2dBuVm, &U::dBpT2dBuVm},
    };
    for (const Pair& p : pairs) {
        VecReal64 out;
        p.vec(out, in);
        ASSERT_EQ(out.GetSize(), 3) << p.name;
        // The tolerance grows with the result: dBm2uA(30) is about 141421, which allows 1.4e-4.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], p.scalar(in[i]), 1e-9 * std::max(1.0, std::fabs(out[i]))) << p.name << i;
    }
}

// The float logarithmic conversions run +eps, log10 and the factor in one
// pass: the result is that of the step list run primitive by primitive, bit
// for bit, in place and out of place, irregular elements included.
TEST(UnitConversionVector, FloatLogarithmicFormsGiveTheBitsOfTheirSteps) {
    struct Form {
        const char* name;
        void (*vec)(VecReal32&, const VecReal32&);
        float pre;     // multiplier before +eps (1: none)
        float factor;  // after the logarithm
        float add;     // added at the end (0: none)
    };
    // Watt2dBV multiplies by 50 before the logarithm instead of adding about 16.99 after it; the
    // two orders round differently, which a bit comparison would notice.
    const Form forms[] = {
        {"Volt2dBV", &U::Volt2dBV, 1.0f, 20.0f, 0.0f},
        {"VoltageRatio2dB", &U::VoltageRatio2dB, 1.0f, 20.0f, 0.0f},
        {"PowerRatio2dB", &U::PowerRatio2dB, 1.0f, 10.0f, 0.0f},
        {"Watt2dBm", &U::Watt2dBm, 1.0f, 10.0f, 30.0f},
        {"Volt2dBm", &U::Volt2dBm, 1.0f, 20.0f, static_cast<float>(13.01029995663981)},
        {"PeakVolt2dBm", &U::PeakVolt2dBm, 1.0f, 20.0f, 10.0f},
        {"uA2dBm", &U::uA2dBm, 1.0f, 20.0f, -static_cast<float>(kKuA)},
        {"Watt2dBV", &U::Watt2dBV, 50.0f, 10.0f, 0.0f},
    };
    // Multipliers from 1 to 4.7 repeat every 11 elements and exponents from -40 to 19 every 60, so
    // 1300 elements cover all 660 combinations.
    VecReal32 in(1300);
    for (int i = 0; i < in.GetSize(); ++i) in[i] = std::ldexp(1.0f + 0.37f * static_cast<float>(i % 11), i % 60 - 40);
    const float irregular[] = {0.0f, -1.0f, 1e-42f, 1e-39f, INFINITY, NAN};
    // The stride puts the irregular values at 7, 218, 429, 640, 851 and 1062, each at a different
    // position within a group of eight.
    for (int i = 0; i < 6; ++i) in[7 + 211 * i] = irregular[i];
    for (const Form& f : forms) {
        std::vector<float> steps(in.DataPtr(), in.DataPtr() + in.GetSize());
        const int n = in.GetSize();
        if (f.pre != 1.0f) TargetLib::MulC_32f_I(f.pre, steps.data(), n);
        // The floor comes after the multiplier, so a zero element enters the logarithm as 1e-40
        // even for Watt2dBV, not as 50 times that.
        TargetLib::AddC_32f_I(1e-40f, steps.data(), n);
        TargetLib::Log10_32f(steps.data(), steps.data(), n);
        TargetLib::MulC_32f_I(f.factor, steps.data(), n);
        // A negative offset is subtracted as a positive constant, as for uA2dBm; an offset of zero
        // runs neither step.
        if (f.add < 0.0f) TargetLib::SubC_32f_I(-f.add, steps.data(), n);
        if (f.add > 0.0f) TargetLib::AddC_32f_I(f.add, steps.data(), n);
        VecReal32 out;
        f.vec(out, in);
        // The in-place call overwrites its argument, so it works on a copy and leaves the input
        // intact for the next form.
        VecReal32 same(in);
        f.vec(same, same);
        ASSERT_EQ(out.GetSize(), n) << f.name;
        for (int i = 0; i < n; ++i) {
            const auto want = std::bit_cast<std::uint32_t>(steps[static_cast<std::size_t>(i)]);
            // NaN elements need only be NaN on both sides, as their bit patterns may differ;
            // everything else must match exactly, including the sign of zero.
            const bool nan = std::isnan(steps[static_cast<std::size_t>(i)]);
            EXPECT_TRUE(std::bit_cast<std::uint32_t>(out[i]) == want || (nan && std::isnan(out[i]))) << f.name << " " << i;
            EXPECT_TRUE(std::bit_cast<std::uint32_t>(same[i]) == want || (nan && std::isnan(same[i]))) << f.name << " " << i;
        }
    }
}

// Source and destination may be the same vector: 0 dBm becomes 0.001 W and 30 dBm becomes 1 W.
// Deg2Rad also has a one-argument form that overwrites its vector.
TEST(UnitConversionVector, SameVectorConvertsInPlace) {
    VecReal64 v = Make<VecReal64>({0.0, 30.0});
    U::dBm2Watt(v, v);
    EXPECT_NEAR(v[0], 0.001, 1e-15);
    EXPECT_NEAR(v[1], 1.0, 1e-12);
    VecReal32 deg = Make<VecReal32>({180.0f});
    U::Deg2Rad(deg);
    EXPECT_EQ(deg[0], 180.0f * 0.017453292f);
}

}  // namespace
}  // namespace DSPL
