// Software zero span: the plans and required input lengths, the trace
// against a double-precision oracle of the decimation cascade and the RBW
// filter, a constant of 1 V in volts and dBm, settling removal, and the
// refused plans.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "meascore/RBWFilter.h"
#include "meascore/SWZeroSpan.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {
using DSPL::TestSupport::ExpectInvalidParameter;
using DSPL::TestSupport::RandomSignal;
using DSPL::TestSupport::ToCplx;

namespace {

using Signal = std::vector<std::complex<double>>;

// y[n] = sum_k h[k] x[n - k] for the settled n >= T - 1; every second one
// from the first (one stage of the decimation cascade).
Signal DecimationStage(const Signal& x, const float* h, int taps) {
    Signal y;
    for (int n = taps - 1; n < static_cast<int>(x.size()); n += 2) {
        std::complex<double> acc = 0.0;
        for (int k = 0; k < taps; ++k) acc += static_cast<double>(h[k]) * x[static_cast<std::size_t>(n - k)];
        y.push_back(acc);
    }
    return y;
}

// The RBW filter from a cleared state, settling samples dropped, magnitudes.
std::vector<double> OracleTrace(const Signal& in, int stages, const VecReal32& rbw) {
    Signal x = in;
    for (int s = 0; s < stages; ++s)
        x = DecimationStage(x, SWZeroSpan::m_decimationFilterCoef, SWZeroSpan::kDecimationTaps);
    std::vector<double> out;
    for (int n = 39; n < static_cast<int>(x.size()); ++n) {
        std::complex<double> acc = 0.0;
        for (int i = 0; i < 40; ++i) acc += static_cast<double>(rbw[i]) * x[static_cast<std::size_t>(n - i)];
        out.push_back(std::abs(acc));
    }
    return out;
}

using TestSupport::FromCplx;

struct ZeroSpanPlanCase {
    double inputRate;
    double bandwidth;
    std::int64_t upstream;
    std::int64_t preCharge;
    double outputRate;
    int required100;  // input samples for 100 settled outputs
};

class SWZeroSpanPlan : public ::testing::TestWithParam<ZeroSpanPlanCase> {};

TEST(SWZeroSpan, DecimationTableIsSymmetricWithUnitSum) {
    double sum = 0.0;
    for (int i = 0; i < SWZeroSpan::kDecimationTaps; ++i) {
        EXPECT_EQ(SWZeroSpan::m_decimationFilterCoef[i], SWZeroSpan::m_decimationFilterCoef[64 - i]) << i;
        sum += SWZeroSpan::m_decimationFilterCoef[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(SWZeroSpan::m_decimationFilterCoef[32], 0.484962523f);
}

TEST_P(SWZeroSpanPlan, GivesPreChargeRateAndInputLength) {
    const ZeroSpanPlanCase c = GetParam();
    SWZeroSpan zs(40.0, 56.0);
    std::int64_t preCharge = 0;
    double rate = 0.0;
    EXPECT_EQ(zs.Init(preCharge, rate, c.bandwidth, c.upstream, c.inputRate), 0);
    EXPECT_EQ(preCharge, c.preCharge);
    EXPECT_DOUBLE_EQ(rate, c.outputRate);
    EXPECT_EQ(zs.GetRequiredInputLength(100), c.required100);
    // That input gives exactly 100 settled samples.
    VecReal32 out;
    VecCplx32 in(c.required100);
    zs.ApplyRBW(out, in, PowerUnitInLinear);
    EXPECT_EQ(out.GetSize(), 100);
    // The second form adds the span at the output rate.
    double span = 0.0;
    zs.Init(preCharge, span, rate, c.bandwidth, c.upstream, c.inputRate);
    EXPECT_DOUBLE_EQ(span, 40.0 * c.outputRate / 56.0);
}

INSTANTIATE_TEST_SUITE_P(
    Bandwidths, SWZeroSpanPlan,
    ::testing::Values(
        // 3 > 56 * 0.05: no decimation.
        ZeroSpanPlanCase{56, 3, 1, 39, 56, 139},
        // Dt = 4: two stages.
        ZeroSpanPlanCase{56, 1, 1, 2 * (2 * 39 + 64) + 64, 14, 748},
        // Half of it done upstream: one stage left.
        ZeroSpanPlanCase{56, 1, 2, 2 * 39 + 64, 14, 2 * 139 + 64},
        // All of it upstream, or more than all of it: none left.
        ZeroSpanPlanCase{56, 1, 4, 39, 14, 139}, ZeroSpanPlanCase{56, 1, 8, 39, 14, 139}));

TEST(SWZeroSpan, RefusesPlansThatCannotBeMade) {
    SWZeroSpan zs;
    std::int64_t preCharge = 0;
    double rate = 0.0;
    // An upstream factor of 0 would divide by zero.
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, 1.0, 0, 56.0); });
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, 1.0, -2, 56.0); });
    // A bandwidth at or below 0 would double the factor for ever.
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, 0.0, 1, 56.0); });
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, -1.0, 1, 56.0); });
    // More than 30 halvings do not fit a block length.
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, 1e-12, 1, 56.0); });
    // A refused plan leaves the previous one.
    zs.Init(preCharge, rate, 1.0, 1, 56.0);
    ExpectInvalidParameter([&] { zs.Init(preCharge, rate, 1e-12, 1, 56.0); });
    EXPECT_EQ(zs.GetRequiredInputLength(100), 748);
}

TEST(SWZeroSpan, TraceMatchesTheDoublePrecisionChain) {
    for (double bw : {3.0, 1.0, 0.3}) {
        SCOPED_TRACE(bw);
        SWZeroSpan zs(40.0, 56.0);
        std::int64_t preCharge = 0;
        double rate = 0.0;
        zs.Init(preCharge, rate, bw, 1, 56.0);
        const int stages = static_cast<int>(std::lround(std::log2(56.0 / rate)));
        RBWFilter design(40.0f, 56.0f);
        VecReal32 rbw;
        design.Apply(rbw, static_cast<float>(rate), static_cast<float>(bw), 40);
        VecCplx32 in = ToCplx(RandomSignal(zs.GetRequiredInputLength(300), false, 7));
        const std::vector<double> want = OracleTrace(FromCplx(in), stages, rbw);
        VecReal32 volts, dbm;
        zs.ApplyRBW(volts, in, PowerUnitInLinear);
        ASSERT_EQ(volts.GetSize(), 300);
        ASSERT_EQ(static_cast<int>(want.size()), 300);
        for (int i = 0; i < 300; ++i) ASSERT_NEAR(volts[i], want[static_cast<std::size_t>(i)], 2e-6) << i;
        // Every block starts from cleared filters: the same block again
        // gives the same trace.
        zs.ApplyRBW(dbm, in, PowerUnitIndBm);
        ASSERT_EQ(dbm.GetSize(), 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR(dbm[i], 20.0 * std::log10(want[static_cast<std::size_t>(i)]) + 10.0, 1e-3) << i;
    }
}

TEST(SWZeroSpan, OneVoltConstantGivesOneVoltAndTenDbm) {
    for (double bw : {3.0, 1.0}) {
        SCOPED_TRACE(bw);
        SWZeroSpan zs(40.0, 56.0);
        std::int64_t preCharge = 0;
        double rate = 0.0;
        zs.Init(preCharge, rate, bw, 1, 56.0);
        VecCplx32 in;
        in.Set(Cplx32{0.6f, -0.8f}, zs.GetRequiredInputLength(200));
        VecReal32 volts, dbm;
        zs.ApplyRBW(volts, in, PowerUnitInLinear);
        zs.ApplyRBW(dbm, in, PowerUnitIndB);
        ASSERT_EQ(volts.GetSize(), 200);
        for (int i = 0; i < 200; ++i) {
            EXPECT_NEAR(volts[i], 1.0f, 2e-6f) << i;
            EXPECT_NEAR(dbm[i], 10.0f, 2e-5f) << i;
        }
    }
}

TEST(SWZeroSpan, SettlingRemoval) {
    SWZeroSpan zs(40.0, 56.0);
    std::int64_t preCharge = 0;
    double rate = 0.0;
    zs.Init(preCharge, rate, 3.0, 1, 56.0);
    VecCplx32 in = ToCplx(RandomSignal(100, false, 2));
    VecReal32 on, off;
    zs.ApplyRBW(on, in, PowerUnitInLinear);
    zs.DisableSettlingRemoval();
    zs.ApplyRBW(off, in, PowerUnitInLinear);
    ASSERT_EQ(on.GetSize(), 61);
    ASSERT_EQ(off.GetSize(), 100);
    for (int i = 0; i < 61; ++i) EXPECT_EQ(on[i], off[i + 39]) << i;
    // Too short to settle: an empty trace.
    zs.EnableSettlingRemoval();
    VecCplx32 shortBlock = ToCplx(RandomSignal(39, false, 3));
    zs.ApplyRBW(on, shortBlock, PowerUnitInLinear);
    EXPECT_EQ(on.GetSize(), 0);
}

TEST(SWZeroSpan, ApplyGivesTheMagnitudeUnfiltered) {
    SWZeroSpan zs;
    VecCplx32 in(3);
    in[0] = {3.0f, 4.0f};
    in[1] = {0.0f, -0.1f};
    in[2] = {1.0f, 0.0f};
    VecReal32 v, d;
    zs.Apply(v, in, PowerUnitInLinear);
    zs.Apply(d, in, PowerUnitIndBm);
    ASSERT_EQ(v.GetSize(), 3);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[1], 0.1f);
    EXPECT_NEAR(d[0], 20.0 * std::log10(5.0) + 10.0, 1e-4);
    EXPECT_NEAR(d[1], -10.0, 1e-4);
    EXPECT_NEAR(d[2], 10.0, 1e-5);
}

TEST(SWZeroSpan, MaxRBWAndStaticPlanning) {
    EXPECT_DOUBLE_EQ(SWZeroSpan().GetMaxRBW(), 50.0 * 0.4000000059604645);
    EXPECT_DOUBLE_EQ(SWZeroSpan::GetMaxRBW(10.0), 4.0);
    EXPECT_DOUBLE_EQ(SWZeroSpan::GetMaxRBW(10.0, 20.0), 1.0);
    std::int64_t d = 0;
    double rate = 0.0, span = 0.0;
    EXPECT_EQ(SWZeroSpan::GetDecimationFactor(d, rate, 56.0, 1.0), 0);
    EXPECT_EQ(d, 4);
    EXPECT_DOUBLE_EQ(rate, 14.0);
    EXPECT_EQ(SWZeroSpan::GetDecimationFactor(d, span, rate, 56.0, 1.0, 40.0), 0);
    EXPECT_DOUBLE_EQ(span, 10.0);
}

TEST(SWZeroSpan, CopyHasFiltersOfItsOwn) {
    auto original = std::make_unique<SWZeroSpan>(40.0, 56.0);
    std::int64_t preCharge = 0;
    double rate = 0.0;
    original->Init(preCharge, rate, 1.0, 1, 56.0);
    VecCplx32 in = ToCplx(RandomSignal(original->GetRequiredInputLength(50), false, 4));
    VecReal32 want;
    original->ApplyRBW(want, in, PowerUnitInLinear);
    SWZeroSpan copy(*original);
    SWZeroSpan assigned;
    assigned = *original;
    original.reset();
    VecReal32 a, b;
    copy.ApplyRBW(a, in, PowerUnitInLinear);
    assigned.ApplyRBW(b, in, PowerUnitInLinear);
    EXPECT_TRUE(a == want);
    EXPECT_TRUE(b == want);
}

}  // namespace
}  // namespace DSPL
