// Minimum-phase response from a magnitude response, against the closed form
// of a one-zero system and against the cepstrum steps written out naively.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "meascore/MinimumPhase.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// ln|1 - a e^(-jw)| on n bins w = 2 pi k / n, and the phase of 1 - a e^(-jw).
void OneZero(int n, double a, std::vector<double>& logMag, std::vector<double>& phase) {
    logMag.resize(static_cast<std::size_t>(n));
    phase.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const cd h = 1.0 - a * std::polar(1.0, -2.0 * std::numbers::pi * k / n);
        logMag[static_cast<std::size_t>(k)] = std::log(std::abs(h));
        phase[static_cast<std::size_t>(k)] = std::arg(h);
    }
}

// The method step by step with naive transforms: real cepstrum, fold
// (w[0] = c[0], doubled up to n/2 - 1, w[n/2] = c[n/2], zeros above),
// forward transform, imaginary parts.
std::vector<double> NaiveMinimumPhase(const std::vector<double>& logMag) {
    const int n = static_cast<int>(logMag.size());
    std::vector<double> c(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n), 0.0),
        out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cd s = 0.0;
        for (int k = 0; k < n; ++k)
            s += logMag[static_cast<std::size_t>(k)] * std::polar(1.0, 2.0 * std::numbers::pi * ((i * k) % n) / n);
        c[static_cast<std::size_t>(i)] = s.real() / n;
    }
    w[0] = c[0];
    for (int k = 1; k < n / 2; ++k) w[static_cast<std::size_t>(k)] = 2.0 * c[static_cast<std::size_t>(k)];
    w[static_cast<std::size_t>(n / 2)] = c[static_cast<std::size_t>(n / 2)];
    for (int k = 0; k < n; ++k) {
        cd s = 0.0;
        for (int i = 0; i < n; ++i)
            s += w[static_cast<std::size_t>(i)] * std::polar(1.0, -2.0 * std::numbers::pi * ((i * k) % n) / n);
        out[static_cast<std::size_t>(k)] = s.imag();
    }
    return out;
}

VecCplx64 AsCplx64(const std::vector<double>& v) {
    VecCplx64 x(static_cast<int>(v.size()));
    for (int i = 0; i < x.GetSize(); ++i) x[i] = {v[static_cast<std::size_t>(i)], 0.0};
    return x;
}

}  // namespace

TEST(MinimumPhase, OneZeroLogMagnitudeGivesItsPhase) {
    std::vector<double> logMag, want;
    for (double a : {0.5, -0.8}) {
        SCOPED_TRACE(a);
        OneZero(1024, a, logMag, want);
        MinimumPhase mp;
        VecReal64 phase;
        mp.Apply(phase, AsCplx64(logMag));
        ASSERT_EQ(phase.GetSize(), 1024);
        // The cepstrum aliases by a^N: nothing visible in double precision.
        for (int k = 0; k < 1024; ++k) EXPECT_NEAR(phase[k], want[static_cast<std::size_t>(k)], 1e-12) << k;
        // Single precision, from the same log magnitude.
        VecCplx32 log32(1024);
        for (int k = 0; k < 1024; ++k) log32[k] = {static_cast<float>(logMag[static_cast<std::size_t>(k)]), 0.0f};
        VecReal32 phase32;
        mp.Apply(phase32, log32);
        ASSERT_EQ(phase32.GetSize(), 1024);
        for (int k = 0; k < 1024; ++k) EXPECT_NEAR(phase32[k], want[static_cast<std::size_t>(k)], 2e-5) << k;
    }
}

TEST(MinimumPhase, LinearAndLogFormsAgree) {
    std::vector<double> logMag, want;
    OneZero(256, 0.6, logMag, want);
    VecReal64 linear(256);
    VecReal32 linear32(256);
    for (int k = 0; k < 256; ++k) {
        linear[k] = std::exp(logMag[static_cast<std::size_t>(k)]);
        linear32[k] = static_cast<float>(linear[k]);
    }
    MinimumPhase mp;
    VecReal64 fromLog, fromLinear;
    mp.Apply(fromLog, AsCplx64(logMag));
    mp.Apply(fromLinear, linear);
    ASSERT_EQ(fromLinear.GetSize(), 256);
    for (int k = 0; k < 256; ++k) EXPECT_NEAR(fromLinear[k], fromLog[k], 1e-13);
    VecReal32 fromLinear32;
    mp.Apply(fromLinear32, linear32);
    ASSERT_EQ(fromLinear32.GetSize(), 256);
    for (int k = 0; k < 256; ++k) EXPECT_NEAR(fromLinear32[k], fromLog[k], 2e-5);
}

TEST(MinimumPhase, FoldFollowsTheCepstrumRulesForEveryLength) {
    // Small even and odd lengths against the naive steps: N = 2 doubles
    // nothing, odd N copies element N/2 without doubling it.
    MinimumPhase mp;
    for (int n : {1, 2, 3, 4, 7, 8, 15}) {
        SCOPED_TRACE(n);
        std::vector<double> logMag(static_cast<std::size_t>(n));
        // A symmetric (real-cepstrum) layout: bin k and bin n-k alike.
        for (int k = 0; k < n; ++k)
            logMag[static_cast<std::size_t>(k)] =
                0.3 * std::cos(2.0 * std::numbers::pi * k / n) + 0.1 * std::cos(4.0 * std::numbers::pi * k / n) - 0.05;
        const std::vector<double> want = NaiveMinimumPhase(logMag);
        VecReal64 phase;
        mp.Apply(phase, AsCplx64(logMag));
        ASSERT_EQ(phase.GetSize(), n);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(phase[k], want[static_cast<std::size_t>(k)], 1e-14) << k;
    }
}

TEST(MinimumPhase, UnitMagnitudeHasNoPhase) {
    MinimumPhase mp;
    VecCplx64 zeros(512);
    VecReal64 phase;
    mp.Apply(phase, zeros);
    ASSERT_EQ(phase.GetSize(), 512);
    for (int k = 0; k < 512; ++k) EXPECT_EQ(phase[k], 0.0);
    VecReal32 ones(64);
    ones.Set(1.0f, 64);
    VecReal32 phase32;
    mp.Apply(phase32, ones);
    ASSERT_EQ(phase32.GetSize(), 64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(phase32[k], 0.0f);
}

TEST(MinimumPhase, OnlyTheRealPartsOfTheLogMagnitudeEnter) {
    std::vector<double> logMag, want;
    OneZero(128, 0.4, logMag, want);
    VecCplx64 noisy = AsCplx64(logMag);
    for (int k = 0; k < 128; ++k) noisy[k].im = 0.01 * k;
    MinimumPhase mp;
    VecReal64 clean, phase;
    mp.Apply(clean, AsCplx64(logMag));
    mp.Apply(phase, noisy);
    EXPECT_TRUE(phase == clean);
}

TEST(MinimumPhase, EmptyInputGivesEmptyPhase) {
    MinimumPhase mp;
    VecReal64 phase(4);
    mp.Apply(phase, VecCplx64());
    EXPECT_EQ(phase.GetSize(), 0);
    VecReal32 phase32(4);
    mp.Apply(phase32, VecReal32());
    EXPECT_EQ(phase32.GetSize(), 0);
}

TEST(MinimumPhase, CopiesComputeAlike) {
    std::vector<double> logMag, want;
    OneZero(64, 0.3, logMag, want);
    MinimumPhase a;
    VecReal64 pa, pb;
    a.Apply(pa, AsCplx64(logMag));
    MinimumPhase b(a);
    b.Apply(pb, AsCplx64(logMag));
    ASSERT_EQ(pb.GetSize(), 64);
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(pb[k], pa[k], 1e-15);
}

}  // namespace DSPL
