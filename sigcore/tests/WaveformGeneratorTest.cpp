// WaveformGenerator: the sinc and its series region, every pulse against
// its closed form in double precision, the running integrals against the
// pulses they integrate, the Kaiser windows and the fixed and chained seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "sigcore/dsp/WaveformGenerator.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {

namespace {

VecReal32 Axis(double first, double step, int n) {
    VecReal32 t(n);
    for (int i = 0; i < n; ++i) t[i] = static_cast<float>(first + step * i);
    return t;
}

using VecTest::R32;

// Every output against oracle(t) within tol.
void ExpectOracle(const VecReal32& out, const VecReal32& t, const std::function<double(double)>& oracle, double tol) {
    ASSERT_EQ(out.GetSize(), t.GetSize());
    for (int i = 0; i < t.GetSize(); ++i) ASSERT_NEAR(out[i], oracle(t[i]), tol) << "t = " << t[i];
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; }

double RaisedCosine(double t, double beta, double T) {
    const double u = t / T;
    const double x = 2.0 * beta * u;
    if (std::fabs(std::fabs(x) - 1.0) < 1e-9) return std::numbers::pi / 4.0 * Sinc(std::numbers::pi * u);
    return Sinc(std::numbers::pi * u) * std::cos(std::numbers::pi * beta * u) / (1.0 - x * x);
}

// The usual closed form, singular at u = 0 and u = +-1/(4 beta).
double RrcClosedForm(double t, double beta, double T) {
    const double u = t / T;
    return (std::sin(std::numbers::pi * u * (1.0 - beta)) +
            4.0 * beta * u * std::cos(std::numbers::pi * u * (1.0 + beta))) /
           (std::numbers::pi * u * (1.0 - 16.0 * beta * beta * u * u)) / std::sqrt(T);
}

double ConvGauss(double t, double W, double b) {
    const double s = std::sqrt(2.0) * b * W;
    return (std::erf((t + W / 2) / s) - std::erf((t - W / 2) / s)) / (2.0 * W);
}

}  // namespace

TEST(WaveformGenerator, SincIsOneAtZeroUsesTheSeriesInsideItsRadiusAndVanishesAtPi) {
    // The radius (120 eps)^(1/4) is about 0.1813 for eps = 9e-6: 0.18 lies
    // inside (series), 0.19 outside (sin x / x); the two differ by x^4/120.
    const VecReal32 x = R32({0.0f, 0.1f, -0.1f, 0.18f, 0.19f, 1.0f, 3.1415927f, -2.5f});
    VecReal32 out;
    WaveformGenerator::Sinc(out, x, 9e-6f);
    ASSERT_EQ(out.GetSize(), x.GetSize());
    auto series = [](float v) { return static_cast<float>(1.0 - static_cast<double>(v) * v / 6.0); };
    auto exact = [](float v) { return static_cast<float>(std::sin(static_cast<double>(v)) / v); };
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], series(0.1f));
    EXPECT_EQ(out[2], series(-0.1f));
    EXPECT_EQ(out[3], series(0.18f));
    EXPECT_NE(series(0.19f), exact(0.19f));
    EXPECT_EQ(out[4], exact(0.19f));
    EXPECT_EQ(out[5], exact(1.0f));
    EXPECT_NEAR(out[6], 0.0f, 1e-7);
    EXPECT_EQ(out[7], exact(-2.5f));

    VecReal64 xd(3), outd;
    xd[0] = 0.0;
    xd[1] = 0.05;
    xd[2] = 2.0;
    WaveformGenerator::Sinc(outd, xd, 9e-6);
    EXPECT_EQ(outd[0], 1.0);
    EXPECT_EQ(outd[1], 1.0 - 0.05 * 0.05 / 6.0);
    EXPECT_EQ(outd[2], std::sin(2.0) / 2.0);
}

TEST(WaveformGenerator, RaisedCosineIsOneAtZeroZeroAtSymbolsAndFiniteAtTheSingularPoints) {
    VecReal32 out;
    const VecReal32 special = R32({0.0f, 1.0f / 0.6f, -1.0f / 0.6f, 1.0f, 2.0f, -3.0f});
    WaveformGenerator::RaisedCosinePulse(out, 0.3f, 1.0f, special);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    // At t = 1/(2 beta): (pi/4) sin(pi/(2 beta)) / (pi/(2 beta)) = -0.1299.
    const double atSingular = std::numbers::pi / 4.0 * std::sin(std::numbers::pi / 0.6) / (std::numbers::pi / 0.6);
    EXPECT_NEAR(out[1], atSingular, 1e-6);
    EXPECT_NEAR(out[1], -0.1299, 1e-4);
    EXPECT_NEAR(out[2], atSingular, 1e-6);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(out[i], 0.0f, 1e-6) << special[i];

    // The whole pulse, for a symbol period other than 1.
    const VecReal32 t = Axis(-10.0, 0.0625, 321);
    WaveformGenerator::RaisedCosinePulse(out, 0.35f, 2.0f, t);
    ExpectOracle(out, t, [](double v) { return RaisedCosine(v, 0.35, 2.0); }, 2e-6);
}

TEST(WaveformGenerator, RootRaisedCosineMatchesItsClosedForm) {
    VecReal32 out;
    WaveformGenerator::RootRaisedCosinePulse(out, 0.35f, 1.0f, R32({0.0f}));
    EXPECT_NEAR(out[0], 1.0 - 0.35 + 1.4 / std::numbers::pi, 1e-6);

    // T = 4: the 1/sqrt(T) scale; points off the singularities (u = 0 and
    // u = +-1/(4 beta) = +-0.714 symbols).
    const VecReal32 t = Axis(-30.03, 0.1, 601);
    WaveformGenerator::RootRaisedCosinePulse(out, 0.35f, 4.0f, t);
    ExpectOracle(out, t, [](double v) { return RrcClosedForm(v, 0.35, 4.0); }, 3e-6);
}

TEST(WaveformGenerator, GaussianAndSincPulsesMatchTheirClosedForms) {
    VecReal32 out;
    const VecReal32 t = Axis(-2.0, 0.01, 401);
    WaveformGenerator::GaussianPulse(out, 2.0f, t);
    EXPECT_NEAR(out[200], 2.0 * std::sqrt(2.0 * std::numbers::pi / std::log(2.0)), 1e-5);  // 3.0108 B
    ExpectOracle(
        out, t,
        [](double v) {
            return 2.0 * std::sqrt(2.0 * std::numbers::pi / std::log(2.0)) *
                   std::exp(-2.0 * std::numbers::pi * std::numbers::pi * 4.0 * v * v / std::log(2.0));
        },
        2e-6);
    // Far out the exponential underflows to 0.
    WaveformGenerator::GaussianPulse(out, 2.0f, R32({1000.0f}));
    EXPECT_EQ(out[0], 0.0f);

    WaveformGenerator::SincPulse(out, 50.0f, Axis(-0.05, 0.0005, 201));
    EXPECT_NEAR(out[100], 100.0f, 1e-4);
    // Inside the series radius the sinc is within eps = 9e-6 (relative) of sin x / x.
    ExpectOracle(
        out, Axis(-0.05, 0.0005, 201), [](double v) { return 100.0 * Sinc(2.0 * std::numbers::pi * 50.0 * v); }, 1e-3);
}

TEST(WaveformGenerator, ConvGaussIsTheGaussianFilteredRectangle) {
    // W = 1, b = 0.1: zero beyond 20 sigma = 2, height 1/W inside, half-way
    // at the edges, unit area.
    const VecReal32 t = Axis(-3.0, 0.01, 601);
    VecReal32 out;
    WaveformGenerator::ConvGauss(out, 1.0f, 0.1f, t);
    ExpectOracle(out, t, [](double v) { return std::fabs(v) >= 2.0 ? 0.0 : ConvGauss(v, 1.0, 0.1); }, 1e-6);
    for (int i = 0; i < t.GetSize(); ++i)
        if (std::fabs(t[i]) >= 2.0f) {
            ASSERT_EQ(out[i], 0.0f) << t[i];
        }
    EXPECT_NEAR(out[300], 1.0f, 1e-6);
    EXPECT_NEAR(out[250], 0.5f, 1e-5);
    EXPECT_NEAR(out[350], 0.5f, 1e-5);
    double area = 0.0;
    for (int i = 0; i < out.GetSize(); ++i) area += out[i] * 0.01;
    EXPECT_NEAR(area, 1.0, 1e-5);
}

TEST(WaveformGenerator, IntegralConvGaussIsTheRunningIntegralOfConvGauss) {
    const double dt = 0.001;
    const VecReal32 t = Axis(-1.5, dt, 3001);
    VecReal32 step, pulse;
    WaveformGenerator::IntegralConvGauss(step, 1.0f, 0.1f, t);
    WaveformGenerator::ConvGauss(pulse, 1.0f, 0.1f, t);
    for (int i = 0; i < t.GetSize(); ++i) {
        if (t[i] <= -1.0f) {
            ASSERT_EQ(step[i], 0.0f) << t[i];
        } else if (t[i] >= 1.0f) {
            ASSERT_EQ(step[i], 1.0f) << t[i];
        }
    }
    EXPECT_NEAR(step[1500], 0.5f, 1e-6);
    // Its slope is the pulse (central differences).
    for (int i = 1; i + 1 < t.GetSize(); i += 7)
        ASSERT_NEAR((step[i + 1] - step[i - 1]) / (t[i + 1] - t[i - 1]), pulse[i], 2e-3) << t[i];
    // A wider Gaussian (b = 0.4) keeps the identity.
    WaveformGenerator::IntegralConvGauss(step, 2.0f, 0.4f, t);
    WaveformGenerator::ConvGauss(pulse, 2.0f, 0.4f, t);
    for (int i = 1; i + 1 < t.GetSize(); i += 7)
        ASSERT_NEAR((step[i + 1] - step[i - 1]) / (t[i + 1] - t[i - 1]), pulse[i], 2e-3) << t[i];
}

TEST(WaveformGenerator, IntegralConvRectIsARampAcrossTheRectangle) {
    VecReal32 out;
    WaveformGenerator::IntegralConvRect(out, 2.0f, Axis(-2.0, 0.5, 9));
    const float want[] = {0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(out.GetSize(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], want[i]) << i;
    // Entirely before the rectangle, and entirely after it.
    WaveformGenerator::IntegralConvRect(out, 2.0f, Axis(-5.0, 0.5, 4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0.0f);
    WaveformGenerator::IntegralConvRect(out, 2.0f, Axis(1.0, 0.5, 4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 1.0f);
    WaveformGenerator::IntegralConvRect(out, 2.0f, VecReal32());
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(WaveformGenerator, KaiserWindowsAreThePrimitiveWindows) {
    VecReal32 w32, ref32(33);
    WaveformGenerator::KaiserWindow(w32, 33, 6.0f);
    TargetLib::GenKaiserWin_32f(ref32.DataPtr(), 33, 6.0f);
    EXPECT_EQ(w32, ref32);
    // I0(beta sqrt(1 - x^2)) / I0(beta): the ends are 1 / I0(6) = 1/67.234.
    EXPECT_NEAR(w32[0], 1.0 / 67.23440697647797, 1e-6);
    EXPECT_NEAR(w32[16], 1.0f, 1e-6);

    VecReal64 w64, ref64(33);
    WaveformGenerator::KaiserWindow(w64, 33, 6.0f);
    TargetLib::GenKaiserWin_64f(ref64.DataPtr(), 33, 6.0f);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(w64[i], ref64[i]) << i;
    WaveformGenerator::KaiserWindow(w32, 8, 0.0f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w32[i], 1.0f);
}

TEST(WaveformGenerator, FixedSeedRepeatsAndAChainedSeedContinues) {
    VecReal32 a, b;
    WaveformGenerator::RandUniform(a, 1000, -2.0f, 3.0f);
    WaveformGenerator::RandUniform(b, 1000, -2.0f, 3.0f);
    EXPECT_EQ(a, b);
    for (int i = 0; i < a.GetSize(); ++i) ASSERT_TRUE(a[i] >= -2.0f && a[i] <= 3.0f) << a[i];

    // The fixed-seed call is the chained call from 0x12345678; the chain
    // advances the seed by 6003 and the next block differs.
    unsigned int seed = 0x12345678u;
    VecReal32 first, second;
    WaveformGenerator::RandUniform(first, 1000, -2.0f, 3.0f, seed);
    EXPECT_EQ(first, a);
    EXPECT_EQ(seed, 0x12345678u + 6003u);
    WaveformGenerator::RandUniform(second, 1000, -2.0f, 3.0f, seed);
    EXPECT_NE(second, first);
    EXPECT_EQ(seed, 0x12345678u + 2u * 6003u);
    unsigned int restart = 0x12345678u + 6003u;
    WaveformGenerator::RandUniform(b, 1000, -2.0f, 3.0f, restart);
    EXPECT_EQ(b, second);

    VecReal32 g1, g2;
    WaveformGenerator::RandGauss(g1, 20000, 1.5f, 0.5f);
    WaveformGenerator::RandGauss(g2, 20000, 1.5f, 0.5f);
    EXPECT_EQ(g1, g2);
    double mean = 0.0, sq = 0.0;
    for (int i = 0; i < g1.GetSize(); ++i) {
        mean += g1[i];
        sq += static_cast<double>(g1[i]) * g1[i];
    }
    mean /= g1.GetSize();
    EXPECT_NEAR(mean, 1.5, 0.02);
    EXPECT_NEAR(std::sqrt(sq / g1.GetSize() - mean * mean), 0.5, 0.02);
    seed = 0x12345678u;
    WaveformGenerator::RandGauss(g2, 20000, 1.5f, 0.5f, seed);
    EXPECT_EQ(g2, g1);
    WaveformGenerator::RandGauss(g2, 20000, 1.5f, 0.5f, seed);
    EXPECT_NE(g2, g1);
}

}  // namespace DSPL
