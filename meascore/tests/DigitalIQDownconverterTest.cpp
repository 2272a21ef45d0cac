// Digital IQ downconverter: the plans and their refusals, the output against
// a double-precision oracle of the mixer and the windowed-sinc decimator,
// identical outputs for any split of the stream, and the abort request.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

#include "meascore/DigitalIQDownconverter.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {
using DSPL::TestSupport::ExpectInvalidParameter;
using DSPL::TestSupport::RandomSignal;
using DSPL::TestSupport::ToReal;

namespace {

struct Plan {
    double rate = 0.0;
    int required = 0;
    double preCharge = 0.0;
};

Plan MakePlan(DigitalIQDownconverter& dc, double fc, double fs, double span, int outputs, bool inquiry = false) {
    Plan p;
    dc.SetParameters(p.rate, p.required, p.preCharge, fc, fs, span, outputs, inquiry);
    return p;
}

// The filter in double precision: a Kaiser-windowed (beta 6) sinc of
// 20 D + 1 taps with zeros every D samples from the centre, summing to 2.
std::vector<double> OracleTaps(int d) {
    const int n = 20 * d + 1;
    std::vector<double> h(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i - (n - 1) / 2;
        const double x = t * std::numbers::pi / d;
        const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
        const double r = 2.0 * i / (n - 1) - 1.0;
        const double kaiser = std::cyl_bessel_i(0.0, 6.0 * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, 6.0);
        h[static_cast<std::size_t>(i)] = sinc * kaiser;
        sum += sinc * kaiser;
    }
    for (double& v : h) v *= 2.0 / sum;
    return h;
}

// Output k filters inputs kD .. kD + L - 1, each mixed with
// e^(-j 2 pi fc (m + 10 D) / fs).
std::vector<std::complex<double>> DownconverterOracle(const VecReal32& x, int d, double fc, double fs) {
    const std::vector<double> h = OracleTaps(d);
    const int n = static_cast<int>(h.size());
    std::vector<std::complex<double>> y;
    for (int k = 0; k * d + n <= x.GetSize(); ++k) {
        std::complex<double> acc = 0.0;
        for (int t = 0; t < n; ++t) {
            const int m = k * d + t;
            acc += h[static_cast<std::size_t>(t)] * static_cast<double>(x[m]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * fc * (m + 10.0 * d) / fs);
        }
        y.push_back(acc);
    }
    return y;
}

VecReal32 Slice(const VecReal32& x, int from, int count) {
    VecReal32 v;
    v.Import(x.DataPtr(from), count);
    return v;
}

void Append(std::vector<Cplx32>& all, const VecCplx32& part) {
    for (int i = 0; i < part.GetSize(); ++i) all.push_back(part[i]);
}

void ExpectIdentical(const std::vector<Cplx32>& a, const std::vector<Cplx32>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].re, b[i].re) << i;
        ASSERT_EQ(a[i].im, b[i].im) << i;
    }
}

struct DownconverterPlanCase {
    double fs;
    double span;
    int outputs;
    double rate;
    int required;
    double preCharge;
};

class DigitalIQDownconverterPlan : public ::testing::TestWithParam<DownconverterPlanCase> {};

TEST_P(DigitalIQDownconverterPlan, AnswersRateInputLengthAndPreCharge) {
    const DownconverterPlanCase c = GetParam();
    for (bool inquiry : {true, false}) {
        // Building the longest filters takes seconds: those are asked only.
        if (!inquiry && c.rate < c.fs / 65536) continue;
        DigitalIQDownconverter dc;
        const Plan p = MakePlan(dc, 1e6, c.fs, c.span, c.outputs, inquiry);
        EXPECT_DOUBLE_EQ(p.rate, c.rate);
        EXPECT_EQ(p.required, c.required);
        EXPECT_DOUBLE_EQ(p.preCharge, c.preCharge);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, DigitalIQDownconverterPlan,
    ::testing::Values(
        // k = 8, D = 8, L = 161.
        DownconverterPlanCase{100e6, 10e6, 1000, 12.5e6, 8160, 80.0},
        // k = 7, D = 4, L = 81.
        DownconverterPlanCase{100e6, 11e6, 1000, 25e6, 4080, 40.0},
        // The widest span: k = 1, D = 1, L = 21.
        DownconverterPlanCase{100e6, 80e6, 100, 100e6, 120, 10.0},
        // No output wanted: the filter's own span.
        DownconverterPlanCase{100e6, 10e6, 0, 12.5e6, 160, 80.0},
        // The narrowest span: D = 2^22.
        DownconverterPlanCase{100e6, 100e6 / 6710886.0 * 0.8, 1, 100e6 / 4194304.0, 21 * 4194304, 10.0 * 4194304}));

TEST(DigitalIQDownconverter, MinRequiredSpan) {
    EXPECT_NEAR(DigitalIQDownconverter::GetMinRequiredSpan(100e6), 11.92, 0.005);
}

TEST(DigitalIQDownconverter, RefusesPlansItCannotBuild) {
    DigitalIQDownconverter dc;
    Plan p;
    // Above 0.8 fs the decimation factor would be 0.
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, 81e6, 100); });
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, 81e6, 100, true); });
    for (double span : {0.0, -1e6, std::nan("")}) ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, span, 100); });
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 0.0, 1e6, 100); });
    // Narrower than the narrowest span: a filter beyond 2^27 - 1 taps.
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, 5.0, 100); });
    // Output lengths: negative, and one whose input length leaves 32 bits.
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, 10e6, -1); });
    ExpectInvalidParameter([&] { p = MakePlan(dc, 0.0, 100e6, 10e6, INT_MAX / 8); });
    VecCplx32 out;
    EXPECT_EQ(dc.Apply(out, VecReal32(1000)), 10002);
}

TEST(DigitalIQDownconverter, MatchesTheDoublePrecisionMixerAndFilter) {
    const double fs = 100e6;
    const double fc = 21.4e6;
    for (double span : {10e6, 11e6, 1e6}) {
        SCOPED_TRACE(span);
        DigitalIQDownconverter dc;
        const Plan p = MakePlan(dc, fc, fs, span, 50);
        const int d = static_cast<int>(fs / p.rate);
        const VecReal32 x = ToReal(RandomSignal(p.required + 3 * d, true, 17));
        VecCplx32 out;
        ASSERT_EQ(dc.Apply(out, x), 0);
        const std::vector<std::complex<double>> want = DownconverterOracle(x, d, fc, fs);
        ASSERT_EQ(out.GetSize(), static_cast<int>(want.size()));
        ASSERT_EQ(out.GetSize(), 53);
        for (int k = 0; k < out.GetSize(); ++k) {
            ASSERT_NEAR(out[k].re, want[static_cast<std::size_t>(k)].real(), 2e-5) << k;
            ASSERT_NEAR(out[k].im, want[static_cast<std::size_t>(k)].imag(), 2e-5) << k;
        }
    }
}

TEST(DigitalIQDownconverter, RealToneComesOutAtItsAmplitude) {
    // 0.25 V at fc + 1 MHz: a complex 0.25 V tone at +1 MHz after the mixer.
    const double fs = 100e6;
    const double fc = 30e6;
    DigitalIQDownconverter dc;
    const Plan p = MakePlan(dc, fc, fs, 10e6, 400);
    VecReal32 x(p.required);
    for (int m = 0; m < x.GetSize(); ++m)
        x[m] = static_cast<float>(0.25 * std::cos(2.0 * std::numbers::pi * (fc + 1e6) / fs * m));
    VecCplx32 out;
    ASSERT_EQ(dc.Apply(out, x), 0);
    ASSERT_EQ(out.GetSize(), 400);
    for (int k = 0; k < out.GetSize(); ++k) EXPECT_NEAR(std::hypot(out[k].re, out[k].im), 0.25, 1e-3) << k;
    const std::complex<double> a(out[100].re, out[100].im);
    const std::complex<double> b(out[101].re, out[101].im);
    EXPECT_NEAR(std::arg(b / a), 2.0 * std::numbers::pi * 1e6 / p.rate, 1e-4);
}

TEST(DigitalIQDownconverter, AnySplitOfTheStreamGivesTheSameOutputs) {
    const double fs = 100e6;
    DigitalIQDownconverter whole;
    DigitalIQDownconverter split;
    const Plan p = MakePlan(whole, 12.3e6, fs, 10e6, 1000);
    MakePlan(split, 12.3e6, fs, 10e6, 1000);
    const int length = 161;
    const int total = 60000;  // the delay line fills and moves several times
    const VecReal32 x = ToReal(RandomSignal(total, true, 23));
    VecCplx32 out;
    ASSERT_EQ(whole.Apply(out, x), 0);
    std::vector<Cplx32> expected;
    Append(expected, out);
    ASSERT_EQ(static_cast<int>(expected.size()), 1 + (total - length) / 8);

    // A first block of L samples, then blocks of 1, 7 and 1,000 in turn.
    std::vector<Cplx32> got;
    ASSERT_EQ(split.Apply(out, Slice(x, 0, length)), 0);
    EXPECT_EQ(out.GetSize(), 1);
    Append(got, out);
    const int sizes[] = {1, 7, 1000};
    for (int at = length, i = 0; at < total; ++i) {
        const int len = std::min(sizes[i % 3], total - at);
        ASSERT_EQ(split.Apply(out, Slice(x, at, len)), 0);
        Append(got, out);
        at += len;
    }
    ExpectIdentical(got, expected);
    (void)p;
}

TEST(DigitalIQDownconverter, SamePlanKeepsTheStreamAndInquiriesDisturbNothing) {
    const double fs = 100e6;
    const VecReal32 x = ToReal(RandomSignal(5000, true, 31));
    DigitalIQDownconverter ref;
    MakePlan(ref, 5e6, fs, 10e6, 100);
    VecCplx32 out;
    ASSERT_EQ(ref.Apply(out, x), 0);
    std::vector<Cplx32> expected;
    Append(expected, out);

    DigitalIQDownconverter dc;
    MakePlan(dc, 5e6, fs, 10e6, 100);
    std::vector<Cplx32> got;
    ASSERT_EQ(dc.Apply(out, Slice(x, 0, 2000)), 0);
    Append(got, out);
    // The same four values: the stored answers, the stream goes on.
    const Plan again = MakePlan(dc, 5e6, fs, 10e6, 100);
    EXPECT_EQ(again.required, 8 * 100 + 160);
    // An inquiry for another plan answers without touching the filter.
    const Plan other = MakePlan(dc, 1e6, fs, 11e6, 10, true);
    EXPECT_EQ(other.required, 4 * 10 + 80);
    ASSERT_EQ(dc.Apply(out, Slice(x, 2000, 3000)), 0);
    Append(got, out);
    ExpectIdentical(got, expected);

    // New values build a new filter and start a new stream.
    MakePlan(dc, 5e6, fs, 11e6, 100);
    EXPECT_EQ(dc.Apply(out, VecReal32(80)), 10002);
    ASSERT_EQ(dc.Apply(out, VecReal32(81)), 0);
    EXPECT_EQ(out.GetSize(), 1);
}

TEST(DigitalIQDownconverter, RefusedReplanDoesNotLeaveAStalePlan) {
    // A re-plan that fails leaves the object unplanned; the old values must
    // then build the filter again instead of answering from the old plan
    // while Apply refuses every block.
    DigitalIQDownconverter dc;
    MakePlan(dc, 5e6, 100e6, 10e6, 100);
    ExpectInvalidParameter([&] { MakePlan(dc, 5e6, 100e6, 90e6, 100); });
    VecCplx32 out;
    EXPECT_EQ(dc.Apply(out, VecReal32(1000)), 10002);
    MakePlan(dc, 5e6, 100e6, 10e6, 100);
    EXPECT_EQ(dc.Apply(out, VecReal32(1000)), 0);
    EXPECT_EQ(out.GetSize(), 1 + (1000 - 161) / 8);
}

TEST(DigitalIQDownconverter, ShortFirstBlockAfterFlushProducesNothing) {
    DigitalIQDownconverter dc;
    MakePlan(dc, 5e6, 100e6, 10e6, 100);
    const VecReal32 x = ToReal(RandomSignal(400, true, 3));
    VecCplx32 out;
    EXPECT_EQ(dc.Apply(out, Slice(x, 0, 160)), 10002);
    // Nothing was taken: the stream still starts at the first sample.
    ASSERT_EQ(dc.Apply(out, x), 0);
    DigitalIQDownconverter fresh;
    MakePlan(fresh, 5e6, 100e6, 10e6, 100);
    VecCplx32 want;
    ASSERT_EQ(fresh.Apply(want, x), 0);
    EXPECT_TRUE(out == want);
    // Flush starts a new stream: the same block gives the same outputs.
    dc.Flush();
    EXPECT_EQ(dc.Apply(out, Slice(x, 0, 160)), 10002);
    ASSERT_EQ(dc.Apply(out, x), 0);
    EXPECT_TRUE(out == want);
}

TEST(DigitalIQDownconverter, AbortStopsARunningApply) {
    DigitalIQDownconverter dc;
    MakePlan(dc, 5e6, 100e6, 1e6, 100);
    const VecReal32 x = ToReal(RandomSignal(1 << 20, true, 5));
    VecCplx32 out;
    // A request made before Apply starts is lost.
    dc.RequestAbort();
    ASSERT_EQ(dc.Apply(out, x), 0);
    std::atomic<bool> done{false};
    std::thread aborter([&] {
        while (!done.load()) dc.RequestAbort();
    });
    int code = 0;
    for (int attempt = 0; attempt < 200 && code == 0; ++attempt) {
        dc.Flush();
        code = dc.Apply(out, x);
    }
    done = true;
    aborter.join();
    EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace DSPL
