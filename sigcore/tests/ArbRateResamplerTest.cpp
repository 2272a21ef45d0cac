// ArbRateResampler: history and table sizes, the engine choice, streaming in
// pieces against one call, and the filter's pass and stop bands measured on
// complex tones against the ideal tone at the output rate (double precision).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

VecCplx32 Tone(int n, double freq) {
    VecCplx32 v(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * freq * i;
        v[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    return v;
}

using TestSupport::RandomCplx;
using TestSupport::RandomReal;

// Complex gain of the output against the ideal tone at the positions
// h + k / ratio, and the rms of what the gain does not explain, relative to
// the input amplitude 1.
struct ToneFit {
    cd gain;
    double residualRms;
};

ToneFit FitTone(const VecCplx32& out, double freq, double firstPos, double ratio) {
    const int m = out.GetSize();
    cd acc = 0;
    std::vector<cd> ideal(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        ideal[static_cast<std::size_t>(k)] = std::polar(1.0, 2.0 * std::numbers::pi * freq * (firstPos + k / ratio));
        acc += cd(out[k].re, out[k].im) * std::conj(ideal[static_cast<std::size_t>(k)]);
    }
    const cd gain = acc / static_cast<double>(m);
    double err = 0;
    for (int k = 0; k < m; ++k) err += std::norm(cd(out[k].re, out[k].im) - gain * ideal[static_cast<std::size_t>(k)]);
    return {gain, std::sqrt(err / m)};
}

double Db(double amplitude) { return 20.0 * std::log10(amplitude); }

TEST(ArbRateResampler, HistoryAndTableSizes) {
    struct Case {
        double ratio;
        float window;
        int density;
        int history;
        int taps;
    };
    const Case cases[] = {
        {1.0, 90.0f, 16, 46, 1441}, {2.0, 90.0f, 16, 46, 1441},  {0.5, 90.0f, 16, 91, 1441},
        {0.1, 90.0f, 16, 451, 1441}, {0.2, 16.0f, 50, 41, 801},  {3.5, 16.0f, 50, 9, 801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        ArbRateResampler r(c.ratio, c.window, c.density);
        EXPECT_EQ(r.GetHistory(), c.history);
        EXPECT_EQ(r.GetRatio(), c.ratio);
        VecReal32 taps;
        double step = 0;
        r.GetCoefficients(taps, step);
        ASSERT_EQ(taps.GetSize(), c.taps);
        EXPECT_EQ(step, c.density);
        const int centre = c.taps / 2;
        for (int i = 1; i <= centre; ++i) ASSERT_EQ(taps[centre - i], taps[centre + i]);
        // Low-pass shape: the centre is the peak, zero crossings of the sinc
        // near multiples of 1 / roll-off input samples.
        for (int i = 0; i < c.taps; ++i) ASSERT_LE(taps[i], taps[centre]);
        const int firstZero = static_cast<int>(std::lround(c.density / 0.9));
        EXPECT_LT(std::fabs(taps[centre + firstZero]), 0.02f * taps[centre]);
    }
    // The one-argument constructor takes the defaults.
    ArbRateResampler d(0.5);
    EXPECT_EQ(d.GetHistory(), 91);
    VecReal32 taps;
    double step = 0;
    d.GetCoefficients(taps, step);
    EXPECT_EQ(taps.GetSize(), 1441);
    EXPECT_EQ(step, 16.0);
}

// The history is known from ratio and window alone, as the built resampler has it.
TEST(ArbRateResampler, HistoryForEqualsTheBuiltHistory) {
    const std::pair<double, float> cases[] = {{1.0, 90.0f}, {2.0, 90.0f}, {0.5, 90.0f},
                                              {0.2, 16.0f}, {3.5, 16.0f}, {1e-5, 16.0f}};
    for (const auto& [ratio, window] : cases) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(ArbRateResampler::HistoryFor(ratio, window), ArbRateResampler(ratio, window, 50).GetHistory());
    }
    EXPECT_EQ(ArbRateResampler::HistoryFor(1e-5, 16.0f), 800000);  // 1 + trunc(799,999.99...)
}

// At a small ratio the phase bank holds millions of taps: a resampler that
// runs the alternate engine never builds it, one that runs the polyphase
// engine builds it once.
TEST(ArbRateResampler, ThePhaseBankIsBuiltOnlyForThePolyphaseEngine) {
    const VecCplx32 in = Tone(4000, 0.01);
    VecCplx32 out;
    const std::uint64_t before = ArbRateResampler::PhaseBankBuilds();
    ArbRateResampler alternate(0.05, 16.0f, 50);
    alternate.UseAlternateResampler(true);
    alternate.Apply(out, in);
    EXPECT_GT(out.GetSize(), 0);
    ArbRateResampler copy(alternate);
    copy.Apply(out, in);
    EXPECT_EQ(ArbRateResampler::PhaseBankBuilds(), before) << "no bank for the alternate engine";

    ArbRateResampler polyphase(0.05, 16.0f, 50);
    polyphase.Apply(out, in);
    polyphase.Apply(out, in);
    EXPECT_EQ(ArbRateResampler::PhaseBankBuilds(), before + 1) << "one bank, at the first polyphase Apply";
    alternate.UseAlternateResampler(false);
    VecCplx32 fromSwitched;
    alternate.Apply(fromSwitched, in);
    EXPECT_EQ(ArbRateResampler::PhaseBankBuilds(), before + 2);
    ASSERT_EQ(fromSwitched.GetSize(), out.GetSize());
    for (int k = 0; k < out.GetSize(); ++k) ASSERT_EQ(fromSwitched[k].re, out[k].re) << k;
}

TEST(ArbRateResampler, AlternateEngineOnlyBelowRatioOne) {
    ArbRateResampler up(1.5);
    up.UseAlternateResampler(true);
    EXPECT_FALSE(up.IsAlternateResamplerInUse());
    ArbRateResampler unit(1.0);
    unit.UseAlternateResampler(true);
    EXPECT_FALSE(unit.IsAlternateResamplerInUse());
    ArbRateResampler down(0.25);
    EXPECT_FALSE(down.IsAlternateResamplerInUse());
    down.UseAlternateResampler(true);
    EXPECT_TRUE(down.IsAlternateResamplerInUse());
    down.UseAlternateResampler(false);
    EXPECT_FALSE(down.IsAlternateResamplerInUse());

    // The engines differ in what they pass: a tone at 0.3 cycles per input
    // sample lies above the output Nyquist frequency of ratio 0.25.  The
    // polyphase engine removes it, the alternate engine (cut-off at 0.9
    // times the input Nyquist frequency) lets it through.
    const VecCplx32 in = Tone(8000, 0.3);
    VecCplx32 out;
    const int h = down.Apply(out, in);
    EXPECT_LT(Db(FitTone(out, 0.3, h, 0.25).residualRms), -55.0);
    down.UseAlternateResampler(true);
    down.Apply(out, in);
    EXPECT_NEAR(std::abs(FitTone(out, 0.3, h, 0.25).gain), 1.0, 1e-3);
}

// Block outputs: count and position, for both engines.
TEST(ArbRateResampler, BlockFormSizeAndPosition) {
    for (const bool alternate : {false, true}) {
        SCOPED_TRACE(alternate);
        ArbRateResampler one(1.0);
        const int n = 1000;
        VecReal32 in(n), out;
        for (int i = 0; i < n; ++i) in[i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 0.05 * i));
        EXPECT_EQ(one.Apply(out, in), 46);
        ASSERT_EQ(out.GetSize(), n - 94);
        // At ratio 1 a pass-band signal comes out as it went in, output k at
        // input position 46 + k.
        for (int k = 0; k < out.GetSize(); ++k) ASSERT_NEAR(out[k], in[46 + k], 2e-3f);

        ArbRateResampler down(0.3, 16.0f, 50, 0.375f, 6.1422f);
        down.UseAlternateResampler(alternate);
        const int h = down.GetHistory();
        VecCplx32 cin = Tone(3000, 0.02), cout;
        EXPECT_EQ(down.Apply(cout, cin), h);
        EXPECT_EQ(cout.GetSize(), static_cast<int>(std::ceil((3000 - 2 * h - 2) * 0.3)));
        const ToneFit fit = FitTone(cout, 0.02, h, 0.3);
        EXPECT_NEAR(std::abs(fit.gain), 1.0, 2e-3);
        EXPECT_NEAR(std::arg(fit.gain), 0.0, 2e-3);
    }
}

// Tones in the pass band keep their amplitude and position; tones in the
// stop band leave (after any aliasing) almost nothing.
struct BandCase {
    double ratio;
    double passFreq;  // cycles per input sample
    double stopFreq;
};

class ArbRateResamplerBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ArbRateResamplerBands, PassBandRippleAndStopBandRejection) {
    const BandCase c = GetParam();
    ArbRateResampler r(c.ratio);
    const int n = std::max(6000, static_cast<int>(3000 / c.ratio));
    VecCplx32 out;
    for (const double f : {c.passFreq, 0.5 * c.passFreq, -c.passFreq, 0.0}) {
        SCOPED_TRACE(f);
        const int h = r.Apply(out, Tone(n, f));
        const ToneFit fit = FitTone(out, f, h, c.ratio);
        EXPECT_LT(std::fabs(Db(std::abs(fit.gain))), 0.02);  // ripple, dB
        EXPECT_NEAR(std::arg(fit.gain), 0.0, 2e-3);
        EXPECT_LT(Db(fit.residualRms), -60.0);
    }
    for (const double f : {c.stopFreq, -c.stopFreq}) {
        SCOPED_TRACE(f);
        r.Apply(out, Tone(n, f));
        double power = 0;
        for (int k = 0; k < out.GetSize(); ++k) power += std::norm(cd(out[k].re, out[k].im));
        EXPECT_LT(10.0 * std::log10(power / out.GetSize()), -60.0);
    }
}

// Cut-off (-6 dB) at 0.9 times the lower Nyquist frequency; pass band up to
// 0.8 of it, stop band from 1.15 of it.
INSTANTIATE_TEST_SUITE_P(Ratios, ArbRateResamplerBands,
                         ::testing::Values(BandCase{2.0, 0.36, 0.49}, BandCase{1.37, 0.36, 0.49},
                                           BandCase{0.5, 0.18, 0.26}, BandCase{0.1, 0.036, 0.052},
                                           BandCase{0.3127, 0.1126, 0.162}));

// A long signal fed in overlapping pieces, each call starting at the returned
// time less the samples dropped from the front, gives the outputs of one call.
TEST(ArbRateResampler, StreamingInPiecesEqualsOneCall) {
    struct Case {
        double ratio;
        bool alternate;
        double start;
    };
    const Case cases[] = {{0.5, false, 0.0}, {0.37, false, 0.25}, {2.0, false, 0.5},
                          {1.61, false, 0.0}, {0.37, true, 0.7}, {0.1, false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        ArbRateResampler r(c.ratio);
        r.UseAlternateResampler(c.alternate);
        const int h = r.GetHistory();
        const int n = 20000;
        const VecCplx32 in = RandomCplx(n, 7);
        VecCplx32 whole;
        const int total = n - 2 * h;
        const double wholeEnd = r.Apply(whole, in, h + c.start, total);
        EXPECT_GE(wholeEnd, h + total);
        EXPECT_LT(wholeEnd, h + total + 1.0 / c.ratio);

        const int sizes[] = {1, 7, 333, 1000, 2, 4096, 61};
        std::vector<cd> joined;
        double t = h + c.start;  // in positions of the whole input
        const int endPos = static_cast<int>(std::floor(t)) + total;
        int piece = 0;
        while (std::floor(t) < endPos) {
            const int first = static_cast<int>(std::floor(t));
            const int count = std::min(sizes[piece++ % 7], endPos - first);
            const int from = first - h;  // first sample the piece needs
            VecCplx32 part(count + 2 * h);
            for (int i = 0; i < part.GetSize(); ++i) part[i] = in[from + i];
            VecCplx32 out;
            const double next = r.Apply(out, part, t - from, count);
            for (int k = 0; k < out.GetSize(); ++k) joined.emplace_back(out[k].re, out[k].im);
            t = next + from;
        }
        ASSERT_EQ(static_cast<int>(joined.size()), whole.GetSize());
        for (int k = 0; k < whole.GetSize(); ++k)
            ASSERT_LT(std::abs(joined[static_cast<std::size_t>(k)] - cd(whole[k].re, whole[k].im)), 1e-5) << k;
    }
}

TEST(ArbRateResampler, BlockFormEqualsStreamingFromHistory) {
    ArbRateResampler r(0.77);
    const int h = r.GetHistory();
    const VecReal32 in = RandomReal(5000, 11);
    VecReal32 block, stream;
    r.Apply(block, in);
    r.Apply(stream, in, h, 5000 - 2 * h - 2);
    ASSERT_EQ(block.GetSize(), stream.GetSize());
    for (int k = 0; k < block.GetSize(); ++k) ASSERT_EQ(block[k], stream[k]);
}

// The polyphase engine filters both parts in one pass (same taps, its own
// summation order), the alternate engine one part after the other.
TEST(ArbRateResampler, ComplexFormsEqualRealFormOnParts) {
    for (const bool alternate : {false, true}) {
        ArbRateResampler r(0.43);
        r.UseAlternateResampler(alternate);
        const VecCplx32 in = RandomCplx(4000, 5);
        VecReal32 re(4000), im(4000), outRe, outIm;
        for (int i = 0; i < 4000; ++i) {
            re[i] = in[i].re;
            im[i] = in[i].im;
        }
        VecCplx32 out;
        EXPECT_EQ(r.Apply(out, in), r.Apply(outRe, re));
        r.Apply(outIm, im);
        ASSERT_EQ(out.GetSize(), outRe.GetSize());
        for (int k = 0; k < out.GetSize(); ++k) {
            ASSERT_NEAR(out[k].re, outRe[k], 1e-5f);
            ASSERT_NEAR(out[k].im, outIm[k], 1e-5f);
        }
        const int h = r.GetHistory();
        EXPECT_EQ(r.Apply(out, in, h + 0.5, 1000), r.Apply(outIm, im, h + 0.5, 1000));
        r.Apply(outRe, re, h + 0.5, 1000);
        ASSERT_EQ(out.GetSize(), outRe.GetSize());
        for (int k = 0; k < out.GetSize(); ++k) {
            ASSERT_NEAR(out[k].re, outRe[k], 1e-5f);
            ASSERT_NEAR(out[k].im, outIm[k], 1e-5f);
        }
    }
}

TEST(ArbRateResampler, CopyOutlivesSource) {
    auto source = std::make_unique<ArbRateResampler>(0.6);
    source->UseAlternateResampler(true);
    const VecReal32 in = RandomReal(3000, 9);
    VecReal32 expected, got;
    source->Apply(expected, in);
    ArbRateResampler copy(*source);
    ArbRateResampler assigned(3.0);
    assigned = *source;
    source.reset();
    for (ArbRateResampler* r : {&copy, &assigned}) {
        EXPECT_TRUE(r->IsAlternateResamplerInUse());
        EXPECT_EQ(r->GetHistory(), 76);
        r->Apply(got, in);
        ASSERT_EQ(got.GetSize(), expected.GetSize());
        for (int k = 0; k < got.GetSize(); ++k) ASSERT_EQ(got[k], expected[k]);
    }
}

TEST(ArbRateResampler, RefusedArguments) {
    using TestSupport::ExpectInvalidParameter;
    const double nan = std::nan("");
    ExpectInvalidParameter([] { ArbRateResampler r(0.0); });
    ExpectInvalidParameter([] { ArbRateResampler r(-1.0); });
    ExpectInvalidParameter([nan] { ArbRateResampler r(nan); });
    ExpectInvalidParameter([] { ArbRateResampler r(HUGE_VAL); });
    ExpectInvalidParameter([] { ArbRateResampler r(1.0, 90.0f, 0); });
    ExpectInvalidParameter([] { ArbRateResampler r(1.0, 0.1f, 16); });
    ExpectInvalidParameter([] { ArbRateResampler r(1.0, 90.0f, 16, 0.0f, 6.0f); });
    ExpectInvalidParameter([] { ArbRateResampler r(1.0, 90.0f, 16, 1.01f, 6.0f); });
    ExpectInvalidParameter([] { ArbRateResampler r(1.0, 90.0f, 16, 0.9f, 0.5f); });
    ExpectInvalidParameter([] { ArbRateResampler r(1e-9); });  // filter beyond any input
    // The limits themselves are accepted.
    ArbRateResampler edge(1.0, 2.0f / 16.0f, 16, 1.0f, 1.0f);
    EXPECT_EQ(edge.GetHistory(), 1);

    ArbRateResampler r(1.0);  // history 46: the block form needs 95 samples
    VecReal32 out;
    VecCplx32 cout;
    r.Apply(out, VecReal32(95));
    EXPECT_EQ(out.GetSize(), 1);
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32(94)); });
    ExpectInvalidParameter([&] { r.Apply(cout, VecCplx32(94)); });
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32()); });
    // Streaming margins: h before trunc(t0), h after trunc(t0) + count.
    r.Apply(out, VecReal32(200), 46.9, 108);
    EXPECT_EQ(out.GetSize(), 108);
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32(200), 45.9, 100); });
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32(200), 46.0, 109); });
    ExpectInvalidParameter([&] { r.Apply(cout, VecCplx32(200), 46.0, 109); });
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32(200), 46.0, 0); });
    ExpectInvalidParameter([&] { r.Apply(out, VecReal32(200), nan, 10); });
}

}  // namespace
}  // namespace DSPL
