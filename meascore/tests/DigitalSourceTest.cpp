// Digital source: the plan table and planning queries, the output against a
// double-precision oracle of the shift and the half-band cascade, seamless
// joining of blocks, the length checks and the abort request.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <algorithm>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "meascore/DigitalSource.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {
using DSPL::TestSupport::ExpectInvalidParameter;
using DSPL::TestSupport::RandomSignal;
using DSPL::TestSupport::ToCplx;
using DSPL::TestSupport::ToReal;

namespace {

using TestSupport::kAdcRateHz;
using Signal = std::vector<std::complex<double>>;

// One half-band stage in double precision: output j is centred on input
// h + 2j, y = c0 x[i] + sum_k c_k (x[i - (2k-1)] + x[i + (2k-1)]).
template <int N>
Signal HalfBandStage(const Signal& x, const float (&c)[N]) {
    const int taps = 4 * (N - 1) - 1;
    const int h = (taps - 1) / 2;
    Signal y;
    for (int i = h; i + h < static_cast<int>(x.size()); i += 2) {
        std::complex<double> acc = static_cast<double>(c[0]) * x[static_cast<std::size_t>(i)];
        for (int k = 1; k < N; ++k)
            acc += static_cast<double>(c[k]) *
                   (x[static_cast<std::size_t>(i - (2 * k - 1))] + x[static_cast<std::size_t>(i + (2 * k - 1))]);
        y.push_back(acc);
    }
    return y;
}

// The whole chain in double precision: shift by `cycles` per sample from
// phase `phase`, scale, `stages` 27-tap stages and optionally the 51-tap one.
Signal SourceChainOracle(const Signal& in, double cycles, double phase, double scale, int stages, bool last) {
    Signal x(in.size());
    for (std::size_t n = 0; n < in.size(); ++n)
        x[n] = scale * in[n] * std::polar(1.0, 2.0 * std::numbers::pi * cycles * static_cast<double>(n) + phase);
    for (int s = 0; s < stages; ++s) x = HalfBandStage(x, DigitalSource::halfBandFilterCoefs);
    if (last) x = HalfBandStage(x, DigitalSource::halfBandLastFilterCoefs);
    return x;
}

// The input as the object sees it (single precision), in double.
using TestSupport::FromCplx;

void ExpectNear(const VecCplx32& got, const Signal& want, double tol) {
    ASSERT_EQ(got.GetSize(), static_cast<int>(want.size()));
    for (int i = 0; i < got.GetSize(); ++i) {
        ASSERT_NEAR(got[i].re, want[static_cast<std::size_t>(i)].real(), tol) << "sample " << i;
        ASSERT_NEAR(got[i].im, want[static_cast<std::size_t>(i)].imag(), tol) << "sample " << i;
    }
}

void ExpectSame(const VecCplx32& got, const VecCplx32& want, float tol) {
    ASSERT_EQ(got.GetSize(), want.GetSize());
    for (int i = 0; i < got.GetSize(); ++i) {
        ASSERT_NEAR(got[i].re, want[i].re, tol) << "sample " << i;
        ASSERT_NEAR(got[i].im, want[i].im, tol) << "sample " << i;
    }
}

DigitalSource Planned(double span, double sourceCentre = 1e6, double requestedCentre = 3e6) {
    DigitalSource src;
    src.SetSource(sourceCentre, 40e6, kAdcRateHz);
    src.SetParameters(requestedCentre, span);
    return src;
}

struct SourcePlanCase {
    double span;
    double rate;
    int delay;
    int preCharge;
    std::int64_t required100;  // input samples for 100 outputs
};

class DigitalSourcePlan : public ::testing::TestWithParam<SourcePlanCase> {};

TEST_P(DigitalSourcePlan, GivesRateDelayPreChargeAndLengths) {
    const SourcePlanCase c = GetParam();
    DigitalSource src;
    src.SetSource(0.0, 40e6, kAdcRateHz);
    EXPECT_EQ(src.SetParameters(0.0, c.span), c.delay);
    EXPECT_DOUBLE_EQ(src.GetSampFreq(), c.rate);
    EXPECT_EQ(src.GetPreChargeTime(), c.preCharge);
    EXPECT_EQ(src.GetRequiredOrigDataLen(100), c.required100);
    // The forward map of the inverse map's answer gives the outputs back,
    // and never asks for more input than it was given.
    double rate = 0.0;
    std::int64_t out = 0;
    src.GetOutputParameters(rate, out, c.required100);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_EQ(out, 100);
    for (std::int64_t in : {std::int64_t{1000}, std::int64_t{12345}, std::int64_t{100003}}) {
        src.GetOutputParameters(rate, out, in);
        EXPECT_LE(src.GetRequiredOrigDataLen(out), in);
        EXPECT_GT(src.GetRequiredOrigDataLen(out + 1), in);
    }
    src.GetOutputParameters(rate, out, c.delay - 1);
    EXPECT_LT(out, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, DigitalSourcePlan,
    ::testing::Values(
        // The source span itself: no decimation, only the shift.
        SourcePlanCase{40e6, kAdcRateHz, 0, 0, 100},
        // fs/2: no 27-tap stage, and 0.5 > 0.4 leaves out the final one.
        SourcePlanCase{kAdcRateHz / 2, kAdcRateHz, 0, 0, 100},
        // fs/3: the final stage alone.
        SourcePlanCase{kAdcRateHz / 3, kAdcRateHz / 2, 50, 25, 2 * 100 + 49},
        // fs/8: two 27-tap stages, ratio 0.5.
        SourcePlanCase{kAdcRateHz / 8, kAdcRateHz / 4, 78, 39, 475},
        // fs/12: two stages and the final one.
        SourcePlanCase{kAdcRateHz / 12, kAdcRateHz / 8, 278, 139, 2 * (2 * (2 * 100 + 49) + 25) + 25},
        // The IQ path's 40 MHz and 100 kHz spans at 112 MS/s.
        SourcePlanCase{39.9e6, kAdcRateHz / 2, 50, 25, 249},
        SourcePlanCase{100e3, kAdcRateHz / 512, 13286, 6643, 512 * 100 + 13286 - 511}));

TEST(DigitalSource, UnchangedSpanKeepsThePlanAndMovesOnlyTheShift) {
    DigitalSource src;
    src.SetSource(10e6, 40e6, kAdcRateHz);
    ASSERT_EQ(src.SetParameters(10e6, kAdcRateHz / 8), 78);
    // A tone at 12 MHz: planned around 12 MHz it comes out at 0 Hz.
    const int n = 4000;
    VecCplx32 in(n);
    for (int k = 0; k < n; ++k) {
        const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * 2e6 / kAdcRateHz * k);
        in[k] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    EXPECT_EQ(src.SetParameters(12e6, kAdcRateHz / 8), 78);
    EXPECT_DOUBLE_EQ(src.GetSampFreq(), kAdcRateHz / 4);
    VecCplx32 out;
    src.Apply(out, in, true, 0.0);
    ASSERT_GT(out.GetSize(), 10);
    for (int i = 1; i < out.GetSize(); ++i) {
        EXPECT_NEAR(out[i].re, out[0].re, 1e-4);
        EXPECT_NEAR(out[i].im, out[0].im, 1e-4);
    }
    EXPECT_NEAR(std::hypot(out[0].re, out[0].im), 1.0, 1e-4);
}

TEST(DigitalSource, NewSourceClearsThePlanAndTheSameSourceKeepsIt) {
    DigitalSource src;
    src.SetSource(0.0, 40e6, kAdcRateHz);
    ASSERT_EQ(src.SetParameters(0.0, kAdcRateHz / 12), 278);
    src.SetSource(0.0, 40e6, kAdcRateHz);
    VecCplx32 out;
    src.Apply(out, VecCplx32(300), true, 0.0);
    EXPECT_EQ(out.GetSize(), 3);
    src.SetSource(0.0, 40e6, 2 * kAdcRateHz);
    ExpectInvalidParameter([&] { src.Apply(out, VecCplx32(300), true, 0.0); });
    // The stored requested span was cleared too, so the same span plans anew.
    EXPECT_EQ(src.SetParameters(0.0, kAdcRateHz / 12), 2 * (2 * (2 * 50 + 26) + 26) + 26);
    EXPECT_DOUBLE_EQ(src.GetSampFreq(), 2 * kAdcRateHz / 16);
}

TEST(DigitalSource, MatchesTheDoublePrecisionChain) {
    struct Case {
        double span;
        int stages;
        bool last;
    };
    for (const Case c : {Case{40e6, 0, false}, Case{kAdcRateHz / 3, 0, true}, Case{kAdcRateHz / 8, 2, false},
                         Case{kAdcRateHz / 12, 2, true}, Case{kAdcRateHz / 100, 5, true}}) {
        SCOPED_TRACE(c.span);
        DigitalSource src = Planned(c.span, 1e6, 3.3e6);
        const VecCplx32 in = ToCplx(RandomSignal(5000, false, 3));
        VecCplx32 out;
        src.Apply(out, in, true, 0.4);
        ExpectNear(out, SourceChainOracle(FromCplx(in), (1e6 - 3.3e6) / kAdcRateHz, 0.4, 1.0, c.stages, c.last), 2e-6);

        // Real input: the shift is negated and the output doubled.
        const VecReal32 real = ToReal(RandomSignal(5000, true, 4));
        src.Apply(out, real, true, -1.1);
        ExpectNear(
            out, SourceChainOracle(FromCplx(VecCplx32(real)), -(1e6 - 3.3e6) / kAdcRateHz, -1.1, 2.0, c.stages, c.last),
            4e-6);
    }
}

TEST(DigitalSource, RealToneComesOutAtItsAmplitude) {
    // A 0.3 V tone at 29 MHz on an IF stream centred at 28 MHz, planned for
    // 1 MHz around the IF: a complex 0.3 V tone 1 MHz off the new 0 Hz.
    DigitalSource src;
    src.SetSource(28e6, 40e6, kAdcRateHz);
    src.SetParameters(0.0, 2e6);
    const int n = 200000;
    VecReal32 in(n);
    for (int k = 0; k < n; ++k)
        in[k] = static_cast<float>(0.3 * std::cos(2.0 * std::numbers::pi * 29e6 / kAdcRateHz * k));
    VecCplx32 out;
    src.Apply(out, in, true, 0.0);
    ASSERT_GT(out.GetSize(), 100);
    const double rate = src.GetSampFreq();
    for (int i = 10; i < out.GetSize(); ++i) EXPECT_NEAR(std::hypot(out[i].re, out[i].im), 0.3, 3e-4) << i;
    // Successive outputs turn by 2 pi * 1 MHz / rate.
    const std::complex<double> a(out[50].re, out[50].im);
    const std::complex<double> b(out[51].re, out[51].im);
    EXPECT_NEAR(std::arg(b / a), 2.0 * std::numbers::pi * 1e6 / rate, 1e-3);
}

TEST(DigitalSource, BlocksJoinWithoutASeam) {
    for (double span : {40e6, kAdcRateHz / 3, kAdcRateHz / 8, kAdcRateHz / 12, 100e3}) {
        SCOPED_TRACE(span);
        DigitalSource whole = Planned(span);
        DigitalSource split = Planned(span);
        const int n = span == 100e3 ? 120000 : 20000;
        const Signal sig = RandomSignal(n, false, 9);
        const VecCplx32 in = ToCplx(sig);
        VecCplx32 expected;
        whole.Apply(expected, in, true, 0.25);

        // Blocks of uneven lengths, each at least the filter delay.
        const int delay = split.SetParameters(3e6, span);
        std::vector<int> lengths;
        for (int at = 0, i = 0; at < n; ++i) {
            int len = delay + 1 + (i * 7919) % 3001;
            if (n - at - len < delay + 1) len = n - at;
            lengths.push_back(len);
            at += len;
        }
        VecCplx32 joined;
        VecCplx32 part;
        int at = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            VecCplx32 block;
            block.Import(in.DataPtr(at), lengths[i]);
            split.Apply(part, block, i == 0, 0.25);
            const int old = joined.GetSize();
            VecCplx32 grown(old + part.GetSize());
            for (int k = 0; k < old; ++k) grown[k] = joined[k];
            for (int k = 0; k < part.GetSize(); ++k) grown[old + k] = part[k];
            joined = grown;
            at += lengths[i];
        }
        ExpectSame(joined, expected, 2e-6f);
    }
}

TEST(DigitalSource, RealBlocksJoinWithoutASeam) {
    DigitalSource whole = Planned(kAdcRateHz / 12);
    DigitalSource split = Planned(kAdcRateHz / 12);
    const VecReal32 in = ToReal(RandomSignal(9000, true, 5));
    VecCplx32 expected;
    whole.Apply(expected, in, true, 0.0);
    VecReal32 a, b;
    a.Import(in.DataPtr(), 4321);
    b.Import(in.DataPtr(4321), 9000 - 4321);
    VecCplx32 first, second;
    split.Apply(first, a, true, 0.0);
    split.Apply(second, b, false, 0.0);
    ASSERT_EQ(first.GetSize() + second.GetSize(), expected.GetSize());
    for (int i = 0; i < expected.GetSize(); ++i) {
        const Cplx32 g = i < first.GetSize() ? first[i] : second[i - first.GetSize()];
        ASSERT_NEAR(g.re, expected[i].re, 4e-6f) << i;
        ASSERT_NEAR(g.im, expected[i].im, 4e-6f) << i;
    }
}

// The real form with the caller filling the block (twice the samples, as
// complex values with zero imaginary parts) and the output in the caller's
// array: the real Apply's values bit for bit, for plans with and without
// the last stage and without any stage, the array longer or shorter than
// the output, and a second block joining the first.
TEST(DigitalSource, RealBlockFilledByTheCallerGivesTheRealFormsValues) {
    const VecReal32 in = ToReal(RandomSignal(9000, true, 7));
    auto fillTwice = [](const VecReal32& samples, int from) {
        return [&samples, from](Cplx32* dst, int n) {
            for (int i = 0; i < n; ++i) dst[i] = Cplx32{2.0f * samples[from + i], 0.0f};
        };
    };
    for (double span : {kAdcRateHz / 12, kAdcRateHz / 8, 40e6}) {
        SCOPED_TRACE(span);
        for (int extra : {5, -7}) {
            DigitalSource reference = Planned(span);
            DigitalSource filled = Planned(span);
            VecReal32 a, b;
            a.Import(in.DataPtr(), 4321);
            b.Import(in.DataPtr(4321), 9000 - 4321);
            for (int block = 0; block < 2; ++block) {
                const VecReal32& part = block == 0 ? a : b;
                VecCplx32 want;
                reference.Apply(want, part, block == 0, 0.4);
                const int capacity = want.GetSize() + extra;
                std::vector<Cplx32> got(static_cast<std::size_t>(capacity) + 1, Cplx32{-9.0f, -9.0f});
                const int from = block == 0 ? 0 : 4321;
                const int n =
                    filled.ApplyReal(got.data(), capacity, part.GetSize(), fillTwice(in, from), block == 0, 0.4);
                ASSERT_EQ(n, std::min(want.GetSize(), capacity));
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(got[static_cast<std::size_t>(i)].re, want[i].re) << block << " " << i;
                    ASSERT_EQ(got[static_cast<std::size_t>(i)].im, want[i].im) << block << " " << i;
                }
                EXPECT_EQ(got[static_cast<std::size_t>(n)].re, -9.0f) << "nothing written beyond the outputs";
            }
        }
    }
    DigitalSource src = Planned(kAdcRateHz / 8);  // delay 78
    Cplx32 out[4];
    ExpectInvalidParameter([&] { src.ApplyReal(out, 4, 77, [](Cplx32*, int) {}, true, 0.0); });
    DigitalSource unplanned;
    ExpectInvalidParameter([&] { unplanned.ApplyReal(out, 4, 100, [](Cplx32*, int) {}, true, 0.0); });
}

TEST(DigitalSource, InputLengthChecks) {
    DigitalSource src = Planned(kAdcRateHz / 8);  // delay 78
    VecCplx32 out;
    ExpectInvalidParameter([&] { src.Apply(out, VecCplx32(77), true, 0.0); });
    src.Apply(out, VecCplx32(78), true, 0.0);
    EXPECT_EQ(out.GetSize(), 0);
    // A following block counts the history kept from the first one.
    src.Apply(out, VecCplx32(1), false, 0.0);
    EXPECT_EQ(out.GetSize(), 1);
    // The real form counts its own block alone.
    ExpectInvalidParameter([&] { src.Apply(out, VecReal32(77), false, 0.0); });
    src.Apply(out, VecReal32(78), false, 0.0);

    DigitalSource unplanned;
    ExpectInvalidParameter([&] { unplanned.Apply(out, VecCplx32(100), true, 0.0); });
    ExpectInvalidParameter([&] { unplanned.SetParameters(0.0, 1e6); });
    unplanned.SetSource(0.0, 40e6, kAdcRateHz);
    ExpectInvalidParameter([&] { unplanned.Apply(out, VecReal32(100), true, 0.0); });
    for (double bad : {0.0, -1e6, std::nan(""), HUGE_VAL}) ExpectInvalidParameter([&] { unplanned.SetParameters(0.0, bad); });
    // So narrow that the cascade's span would not fit a 32-bit count.
    ExpectInvalidParameter([&] { unplanned.SetParameters(0.0, 1.0); });
    // A refused plan leaves the previous one.
    ASSERT_EQ(unplanned.SetParameters(0.0, kAdcRateHz / 8), 78);
    ExpectInvalidParameter([&] { unplanned.SetParameters(0.0, 1.0); });
    EXPECT_EQ(unplanned.GetPreChargeTime(), 39);
}

TEST(DigitalSource, MaxSpanLimit) {
    DigitalSource src;
    src.SetSource(0.0, 40e6, kAdcRateHz);
    struct Case {
        double rate;
        double limit;
    };
    for (const Case c : {Case{kAdcRateHz, 40e6}, Case{2 * kAdcRateHz, 40e6}, Case{kAdcRateHz / 1.5, 40e6},
                         Case{kAdcRateHz / 2, 0.4 * kAdcRateHz}, Case{kAdcRateHz / 3, 0.2 * kAdcRateHz},
                         Case{kAdcRateHz / 2.5, 0.4 * kAdcRateHz}, Case{kAdcRateHz / 3.5, 0.4 * kAdcRateHz},
                         Case{kAdcRateHz / 1024, 0.8 * kAdcRateHz / 1024}}) {
        EXPECT_DOUBLE_EQ(src.GetMaxSpanLimit(c.rate), c.limit) << c.rate;
    }
    // A zero rate would make the power-of-two search endless.
    for (double bad : {0.0, -1.0, std::nan("")}) ExpectInvalidParameter([&] { src.GetMaxSpanLimit(bad); });
}

TEST(DigitalSource, AbortStopsARunningApply) {
    DigitalSource src = Planned(100e3);  // nine 27-tap stages
    EXPECT_FALSE(src.RequestAbort());    // idle: nothing to stop
    const VecCplx32 in = ToCplx(RandomSignal(1 << 20, false, 1));
    // Another thread asks to abort over and over; an Apply that it catches
    // running stops with "Abort".  A loaded machine may leave the thread
    // unscheduled for a whole call, so the call is repeated until stopped.
    std::atomic<bool> done{false};
    std::atomic<int> caught{0};
    std::thread aborter([&] {
        while (!done.load())
            if (src.RequestAbort()) ++caught;
    });
    VecCplx32 out;
    int aborted = 0;
    for (int attempt = 0; attempt < 200 && aborted == 0; ++attempt) {
        try {
            src.Apply(out, in, true, 0.0);
        } catch (const DSPLException& e) {
            EXPECT_EQ(e.GetErrorCode(), 1);
            EXPECT_STREQ(e.GetMessage(), "Abort");
            ++aborted;
        }
    }
    done = true;
    aborter.join();
    EXPECT_EQ(aborted, 1);
    EXPECT_GE(caught.load(), 1);
    EXPECT_FALSE(src.RequestAbort());
    // A new stream after the abort runs normally.
    DigitalSource fresh = Planned(100e3);
    VecCplx32 a, b;
    const VecCplx32 head = ToCplx(RandomSignal(30000, false, 2));
    src.Apply(a, head, true, 0.0);
    fresh.Apply(b, head, true, 0.0);
    EXPECT_TRUE(a == b);
}

TEST(DigitalSource, CopyContinuesTheStreamOnItsOwn) {
    DigitalSource src = Planned(kAdcRateHz / 12);
    const VecCplx32 in = ToCplx(RandomSignal(3000, false, 8));
    VecCplx32 out;
    src.Apply(out, in, true, 0.1);
    DigitalSource copy(src);
    DigitalSource assigned;
    assigned = src;
    VecCplx32 a, b, c;
    src.Apply(a, in, false, 0.0);
    copy.Apply(b, in, false, 0.0);
    assigned.Apply(c, in, false, 0.0);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
}

}  // namespace
}  // namespace DSPL
