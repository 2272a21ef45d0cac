// SequentialResampler: the chunk plan, chunked output against one streaming
// call over the whole source, the parameters passed to the owned resampler,
// the fractional start, copies, refused plans, and tones through the chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/dsp/SequentialResampler.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

using TestSupport::ToCplx;

// The source samples from..from+count-1, zeros outside the source.
template <typename Vec>
Vec Slice(const Vec& src, int64_t from, int count) {
    Vec v(count);  // zeros
    for (int i = 0; i < count; ++i) {
        const int64_t j = from + i;
        if (j >= 0 && j < src.GetSize()) v[i] = src[static_cast<int>(j)];
    }
    return v;
}

// Runs every planned chunk in order, each with the margins the resampler
// asks for, and joins the outputs.
template <typename Vec>
Vec RunChunks(SequentialResampler& seq, const Vec& src) {
    Vec joined, out;
    std::vector<typename std::remove_reference_t<decltype(src[0])>> all;
    for (int c = 0; c < seq.GetNumOfChunks(); ++c) {
        const int n = c == seq.GetNumOfChunks() - 1 ? seq.GetLastChunkSize() : seq.GetChunkSize();
        const int64_t from = seq.GetNextIndexInSrc() - seq.GetNumOfPreSamples();
        seq.Apply(out, Slice(src, from, n + seq.GetNumOfPreSamples() + seq.GetNumOfPostSamples()));
        for (int k = 0; k < out.GetSize(); ++k) all.push_back(out[k]);
    }
    joined.Resize(static_cast<int>(all.size()));
    for (int k = 0; k < joined.GetSize(); ++k) joined[k] = all[static_cast<std::size_t>(k)];
    return joined;
}

// One streaming call over the whole source, with the same zero margins.
template <typename Vec>
Vec WholeCall(ArbRateResampler& r, const Vec& src) {
    const int h = r.GetHistory();
    Vec out;
    r.Apply(out, Slice(src, -h, src.GetSize() + 2 * h), h, src.GetSize());
    return out;
}

TEST(SequentialResampler, ChunkPlan) {
    struct {
        int64_t total;
        int chunk;
        int chunks, last;
    } const cases[] = {
        {1000, 400, 3, 200}, {800, 400, 2, 400}, {399, 400, 1, 399}, {1, 1, 1, 1},
        {0, 400, 0, 400},    {5'000'000'000LL, 1'000'000'000, 5, 1'000'000'000},
        {5'000'000'001LL, 1'000'000'000, 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        SequentialResampler seq(1.0, c.total, c.chunk);
        EXPECT_EQ(seq.GetChunkSize(), c.chunk);
        EXPECT_EQ(seq.GetNumOfChunks(), c.chunks);
        EXPECT_EQ(seq.GetLastChunkSize(), c.last);
        EXPECT_EQ(seq.GetNextIndexInSrc(), 0);
    }
    // Replanning starts a new pass.
    SequentialResampler seq(1.0, 1000, 400);
    VecReal32 out;
    seq.Apply(out, VecReal32(412));
    EXPECT_EQ(seq.GetNextIndexInSrc(), 400);
    seq.ComputeSeqParams(300);
    EXPECT_EQ(seq.GetNumOfChunks(), 4);
    EXPECT_EQ(seq.GetLastChunkSize(), 100);
    EXPECT_EQ(seq.GetNextIndexInSrc(), 0);
}

TEST(SequentialResampler, MarginsAreTheHistory) {
    struct {
        double ratio;
        float window;
        int margin;
    } const cases[] = {{1.0, 10.0f, 6}, {2.0, 10.0f, 6}, {0.5, 10.0f, 11}, {0.25, 16.0f, 33}, {1.5, 16.0f, 9}};
    for (const auto& c : cases) {
        SequentialResampler seq(c.ratio, 1000, 100, c.window, 200);
        EXPECT_EQ(seq.GetNumOfPreSamples(), c.margin) << c.ratio;
        EXPECT_EQ(seq.GetNumOfPostSamples(), c.margin) << c.ratio;
    }
}

// The chunks' outputs together are those of one call over the whole source,
// and the next index ends at the source's end: below ratio 1, where the next
// index may lie up to a step beyond a chunk's end, the chunks neither repeat
// a source stretch nor run past the source's end.  (The lengths keep the last
// output position clear of the source's end, where the one call's running
// sum of steps and the chunks' restarted ones may round to different sides.)
TEST(SequentialResampler, ChunkedOutputEqualsOneCall) {
    struct {
        double ratio;
        int total, chunk;
        bool internal;
    } const cases[] = {
        {1.0, 5000, 400, false}, {0.37, 9001, 1000, false}, {1.61, 4003, 333, false},
        {0.5, 6000, 1024, true}, {2.0, 3000, 3000, false},  {0.8, 7001, 999, false},
        // Chunks shorter than an output step: many hold no output position.
        {0.1, 3001, 5, false},   {0.3, 2001, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const VecCplx32 src = ToCplx(TestSupport::RandomSignal(c.total, false, 17));
        SequentialResampler seq(c.ratio, c.total, c.chunk);
        ArbRateResampler whole(c.ratio, 10.0f, 200, 0.95f, 6.865f);
        if (c.internal) {
            seq.EnableInternalResampler();
            whole.UseAlternateResampler(true);
        }
        const VecCplx32 joined = RunChunks(seq, src);
        const VecCplx32 once = WholeCall(whole, src);
        ASSERT_EQ(joined.GetSize(), once.GetSize());
        EXPECT_NEAR(joined.GetSize(), c.total * c.ratio, 1.0);
        for (int k = 0; k < once.GetSize(); ++k)
            ASSERT_LT(std::abs(cd(joined[k].re, joined[k].im) - cd(once[k].re, once[k].im)), 2e-6) << k;
        // The next chunk would begin where the outputs stopped: at the end.
        EXPECT_NEAR(static_cast<double>(seq.GetNextIndexInSrc()), c.total, 1.0 / c.ratio + 1.0);
    }
}

TEST(SequentialResampler, RealChunksEqualOneCall) {
    const VecReal32 src = TestSupport::ToReal(TestSupport::RandomSignal(4000, true, 5));
    SequentialResampler seq(0.6, 4000, 700, 16.0f, 64);
    ArbRateResampler whole(0.6, 16.0f, 64, 0.95f, 6.865f);
    const VecReal32 joined = RunChunks(seq, src);
    const VecReal32 once = WholeCall(whole, src);
    ASSERT_EQ(joined.GetSize(), once.GetSize());
    for (int k = 0; k < once.GetSize(); ++k) ASSERT_NEAR(joined[k], once[k], 2e-6) << k;
}

// The filter parameters reach the owned resampler, the seventh argument as
// the Kaiser parameter: the outputs are those of a resampler built with
// them, and differ from those of the default Kaiser parameter.
TEST(SequentialResampler, FilterParametersReachTheResampler) {
    const VecCplx32 src = ToCplx(TestSupport::RandomSignal(3000, false, 9));
    SequentialResampler seq(0.7, 3000, 500, 12.0f, 100, 0.95f, 9.5f);
    ArbRateResampler same(0.7, 12.0f, 100, 0.95f, 9.5f);
    const VecCplx32 joined = RunChunks(seq, src);
    const VecCplx32 once = WholeCall(same, src);
    ASSERT_EQ(joined.GetSize(), once.GetSize());
    SequentialResampler defaults(0.7, 3000, 500, 12.0f, 100);
    const VecCplx32 other = RunChunks(defaults, src);
    double maxDiff = 0, maxOther = 0;
    for (int k = 0; k < once.GetSize(); ++k) {
        maxDiff = std::max(maxDiff, std::abs(cd(joined[k].re, joined[k].im) - cd(once[k].re, once[k].im)));
        maxOther = std::max(maxOther, std::abs(cd(joined[k].re, joined[k].im) - cd(other[k].re, other[k].im)));
    }
    EXPECT_LT(maxDiff, 2e-6);
    EXPECT_GT(maxOther, 1e-2);
}

// Tones through the chunks: pass-band tones come out at the output positions
// with their amplitude, tones beyond the output Nyquist frequency are
// rejected.  The default window spans only 10 input samples (10 / ratio
// below ratio 1): within 0.02 dB up to 0.4 of the lower Nyquist frequency,
// 0.15 dB up to 0.6; beyond 1.6 of the output Nyquist frequency below -65 dB.
TEST(SequentialResampler, TonesThroughTheChunks) {
    struct {
        double ratio;
        double freq;  // cycles per input sample
        double maxGainDb;  // > 0: pass band, |gain| within it; < 0: stop band, power below it
    } const cases[] = {
        {1.0, 0.05, 0.02}, {1.0, -0.2, 0.02}, {1.0, 0.3, 0.15}, {0.5, 0.05, 0.02}, {0.5, 0.15, 0.15},
        {1.7, 0.1, 0.02},  {1.7, -0.3, 0.15}, {0.5, 0.4, -65},  {0.25, 0.2, -65},  {0.25, -0.3, -65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        SCOPED_TRACE(c.freq);
        const int total = 12000;
        std::vector<cd> tone(total);
        for (int i = 0; i < total; ++i)
            tone[static_cast<std::size_t>(i)] = std::polar(1.0, 2.0 * std::numbers::pi * c.freq * i);
        SequentialResampler seq(c.ratio, total, 1500);
        const VecCplx32 out = RunChunks(seq, ToCplx(tone));
        // Skip the outputs that see the zero margins of the first and last chunk.
        const int margin = static_cast<int>(std::ceil(seq.GetNumOfPreSamples() * c.ratio)) + 1;
        cd acc = 0;
        double power = 0;
        int count = 0;
        for (int k = margin; k < out.GetSize() - margin; ++k, ++count) {
            const cd y(out[k].re, out[k].im);
            acc += y * std::conj(std::polar(1.0, 2.0 * std::numbers::pi * c.freq * k / c.ratio));
            power += std::norm(y);
        }
        const cd gain = acc / static_cast<double>(count);
        const double gainDb = 20.0 * std::log10(std::abs(gain));
        if (c.maxGainDb > 0) {
            EXPECT_LT(std::fabs(gainDb), c.maxGainDb);
            EXPECT_NEAR(std::arg(gain), 0.0, 1e-3);  // at the expected positions
        } else {
            EXPECT_LT(10.0 * std::log10(power / count), c.maxGainDb);  // whatever it aliases to
        }
    }
}

// The fractional time shifts the next chunk's outputs by that fraction.
TEST(SequentialResampler, FractionalStartShiftsTheOutputs) {
    const int total = 4000;
    const double f = 0.03;
    std::vector<cd> tone(total);
    for (int i = 0; i < total; ++i) tone[static_cast<std::size_t>(i)] = std::polar(1.0, 2.0 * std::numbers::pi * f * i);
    const VecCplx32 src = ToCplx(tone);
    SequentialResampler seq(1.0, total, 1000);
    VecCplx32 out;
    const int pre = seq.GetNumOfPreSamples();
    seq.Apply(out, Slice(src, -pre, 1000 + 2 * pre));
    seq.SetFractTime(0.25);
    const int64_t next = seq.GetNextIndexInSrc();
    ASSERT_EQ(next, 1000);
    seq.Apply(out, Slice(src, next - pre, 1000 + 2 * pre));
    ASSERT_EQ(out.GetSize(), 1000);
    for (int k = 0; k < 1000; k += 50) {
        const cd want = std::polar(1.0, 2.0 * std::numbers::pi * f * (1000 + k + 0.25));
        EXPECT_LT(std::abs(cd(out[k].re, out[k].im) - want), 1e-3) << k;
    }
    EXPECT_EQ(seq.GetNextIndexInSrc(), 2000);
}

// A copy continues the pass on its own resampler, also after the source of
// the copy is gone; its engine choice goes with it.
TEST(SequentialResampler, CopiesContinueThePassIndependently) {
    const VecCplx32 src = ToCplx(TestSupport::RandomSignal(3000, false, 3));
    auto original = std::make_unique<SequentialResampler>(0.45, 3000, 600);
    original->EnableInternalResampler();
    VecCplx32 out;
    const int pre = original->GetNumOfPreSamples();
    original->Apply(out, Slice(src, -pre, 600 + 2 * pre));
    SequentialResampler copy(*original);
    SequentialResampler assigned(2.0, 10, 5);
    assigned = *original;
    VecCplx32 a, b, c;
    for (SequentialResampler* s : {original.get(), &copy}) {
        const int64_t from = s->GetNextIndexInSrc() - pre;
        s->Apply(s == &copy ? b : a, Slice(src, from, 600 + 2 * pre));
    }
    original.reset();
    assigned.Apply(c, Slice(src, assigned.GetNextIndexInSrc() - pre, 600 + 2 * pre));
    ASSERT_EQ(a.GetSize(), b.GetSize());
    ASSERT_EQ(a.GetSize(), c.GetSize());
    for (int k = 0; k < a.GetSize(); ++k) {
        EXPECT_EQ(a[k].re, b[k].re);
        EXPECT_EQ(a[k].im, c[k].im);
    }
    EXPECT_EQ(copy.GetNextIndexInSrc(), assigned.GetNextIndexInSrc());

    // The alternate engine went with the copy: the same chunk on a fresh
    // polyphase resampler gives other values.
    SequentialResampler polyphase(0.45, 3000, 600);
    polyphase.Apply(out, Slice(src, -pre, 600 + 2 * pre));
    VecCplx32 d;
    polyphase.Apply(d, Slice(src, polyphase.GetNextIndexInSrc() - pre, 600 + 2 * pre));
    double diff = 0;
    for (int k = 0; k < std::min(b.GetSize(), d.GetSize()); ++k) diff = std::max(diff, std::fabs(static_cast<double>(b[k].re) - d[k].re));
    EXPECT_GT(diff, 1e-3);
}

TEST(SequentialResampler, RefusedPlansAndInputs) {
    using TestSupport::ExpectInvalidParameter;
    ExpectInvalidParameter([] { SequentialResampler(1.0, 1000, 0); });
    ExpectInvalidParameter([] { SequentialResampler(1.0, 1000, -5); });
    ExpectInvalidParameter([] { SequentialResampler(1.0, -1, 100); });
    // More chunks than an int counts.
    ExpectInvalidParameter([] { SequentialResampler(1.0, std::numeric_limits<int64_t>::max(), 1); });
    ExpectInvalidParameter([] { SequentialResampler(0.0, 1000, 100); });
    ExpectInvalidParameter([] { SequentialResampler(1.0, 1000, 100, 10.0f, 200, 1.5f, 6.865f); });
    SequentialResampler seq(1.0, 1000, 400);
    ExpectInvalidParameter([&] { seq.ComputeSeqParams(0); });
    EXPECT_EQ(seq.GetChunkSize(), 400);
    // A chunk input without its post-samples.
    VecReal32 out;
    ExpectInvalidParameter([&] { seq.Apply(out, VecReal32(400 + seq.GetNumOfPreSamples())); });
}

}  // namespace
}  // namespace DSPL
