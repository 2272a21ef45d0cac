// SFIRFilter and SFIRFilterDec against one double-precision convolution of
// the whole stream, over random splits of the stream into blocks.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/dsp/SFIRFilterDec.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLibFIR.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

std::vector<cd> Random(int n, bool real, unsigned seed) { return TestSupport::RandomSignal(n, real, seed); }

// y[n] = sum_k h[k] x[n - k], zero history.
std::vector<cd> Convolve(const std::vector<cd>& h, const std::vector<cd>& x) {
    // The result has the length of the input: the tail that would follow the last sample is not
    // produced, which matches a filter that gives one output per input.
    std::vector<cd> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        cd s = 0;
        // The test k <= n stands for the zero history and also keeps the unsigned index n - k from
        // wrapping.
        for (std::size_t k = 0; k < h.size() && k <= n; ++k) s += h[k] * x[n - k];
        y[n] = s;
    }
    return y;
}

// The bound grows with the number of terms and with the sum of the tap magnitudes. One tap of
// magnitude 1 gives 4 * 1.2e-7 * 2 = 9.6e-7. The 1e-30 keeps it above zero when every tap is zero.
double FirTolerance(const std::vector<cd>& h) {
    double s = 0;
    for (const cd& v : h) s += std::abs(v);
    return 4.0 * 1.2e-7 * (static_cast<double>(h.size()) + 1.0) * (s + 1e-30);
}

VecReal32 RealParts32(const std::vector<cd>& x, std::size_t from = 0, std::size_t count = std::size_t(-1)) {
    // The default count is the largest size_t and is cut to what remains, as is any count past the
    // end. The start must not exceed x.size(), or the subtraction wraps.
    count = std::min(count, x.size() - from);
    VecReal32 v(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) v[static_cast<int>(i)] = static_cast<float>(x[from + i].real());
    return v;
}
VecCplx32 Cplx32v(const std::vector<cd>& x, std::size_t from = 0, std::size_t count = std::size_t(-1)) {
    // Same clamping as in RealParts32: from = 1234 and count = 5000 on a stream of 5000 samples
    // gives 3766 elements.
    count = std::min(count, x.size() - from);
    VecCplx32 v(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        v[static_cast<int>(i)] = {static_cast<float>(x[from + i].real()), static_cast<float>(x[from + i].imag())};
    return v;
}
using TestSupport::At;

// Random block sizes covering the whole stream: empty blocks, single
// samples, blocks shorter than the taps and blocks longer than a kernel chunk.
std::vector<int> RandomSplit(int total, unsigned seed, int multiple = 1) {
    std::mt19937 gen(seed);
    std::vector<int> sizes;
    const int choices[] = {0, 1, 2, 3, 5, 17, 64, 100, 333, 1000, 2047, 2049, 5000};
    int left = total;
    while (left > 0) {
        // Scaling by multiple gives a decimator whole groups: with factor 4 a choice of 17 becomes
        // 68. If total is itself a multiple, the shortened last block is one too.
        int s = choices[gen() % (sizeof(choices) / sizeof(choices[0]))] * multiple;
        // Cutting the last block to what is left makes the sizes add up to total exactly. Blocks
        // of size 0 are kept in the list and leave the remainder unchanged.
        s = std::min(s, left);
        sizes.push_back(s);
        left -= s;
    }
    return sizes;
}

// The numeric order of these values indexes the name table in SingleRateName, so both must change
// together.
enum class Mode { RealData, CplxDataRealTaps, CplxDataCplxTaps };

struct SRCase {
    int taps;
    Mode mode;
};

class SFIRFilterSplits : public testing::TestWithParam<SRCase> {};

TEST_P(SFIRFilterSplits, AnySplitOfTheStreamEqualsOneConvolution) {
    const int t = GetParam().taps;
    const Mode mode = GetParam().mode;
    const int total = 12000;
    // Taps and data use different seed ranges, and the seed depends on the tap count, so each case
    // is repeatable and has its own signals.
    const std::vector<cd> h = Random(t, mode != Mode::CplxDataCplxTaps, 100u + static_cast<unsigned>(t));
    const std::vector<cd> x = Random(total, mode == Mode::RealData, 200u + static_cast<unsigned>(t));
    const std::vector<cd> ref = Convolve(h, x);
    const double tol = FirTolerance(h);

    std::vector<cd> whole;  // one call on the whole stream, for the bit-exact comparison
    // Seed 1 must come first: it runs the stream as a single block and fills the reference that
    // the random splits of seeds 2 and 3 are compared with.
    for (unsigned seed : {1u, 2u, 3u}) {
        // Each split starts with a new filter, hence with an empty history, as the oracle assumes.
        SFIRFilter filter;
        if (mode == Mode::CplxDataCplxTaps) {
            filter.SetTaps(Cplx32v(h));
        } else {
            filter.SetTaps(RealParts32(h));
        }
        std::vector<cd> got;
        std::vector<int> sizes = seed == 1u ? std::vector<int>{total} : RandomSplit(total, seed);
        std::size_t pos = 0;
        for (int s : sizes) {
            // The choice depends on the stream position: 0 and 17 use the separate output, 7 works
            // in place. Mixing the forms within one stream shows that both keep the same history.
            const bool inPlace = (pos / 7) % 2 == 1;  // alternate between the two forms
            if (mode == Mode::RealData) {
                VecReal32 in = RealParts32(x, pos, static_cast<std::size_t>(s)), out;
                if (inPlace) {
                    filter.Apply(in, false);
                } else {
                    filter.Apply(out, in, false);
                }
                // The result is in the input vector after an in-place call and in out otherwise.
                const VecReal32& r = inPlace ? in : out;
                ASSERT_EQ(r.GetSize(), s);
                for (int i = 0; i < s; ++i) got.push_back(At(r, i));
            } else {
                VecCplx32 in = Cplx32v(x, pos, static_cast<std::size_t>(s)), out;
                if (inPlace) {
                    filter.Apply(in, false);
                } else {
                    filter.Apply(out, in, false);
                }
                const VecCplx32& r = inPlace ? in : out;
                ASSERT_EQ(r.GetSize(), s);
                for (int i = 0; i < s; ++i) got.push_back(At(r, i));
            }
            pos += static_cast<std::size_t>(s);
        }
        ASSERT_EQ(got.size(), ref.size());
        if (seed == 1u) whole = got;
        for (std::size_t n = 0; n < ref.size(); ++n) {
            // The oracle check allows rounding, while the comparison with the single block allows
            // none: how the stream is split must not change a single bit.
            ASSERT_LE(std::abs(got[n] - ref[n]), tol) << "split " << seed << " sample " << n;
            ASSERT_EQ(got[n], whole[n]) << "split " << seed << " sample " << n;
        }
    }
}

std::vector<SRCase> SingleRateCases() {
    std::vector<SRCase> cases;
    // The counts run from one tap, which needs no history, to 2500, which is longer than most
    // blocks of a split, so the history then spans several blocks.
    for (int t : {1, 2, 7, 31, 65, 100, 561, 2500})
        for (Mode m : {Mode::RealData, Mode::CplxDataRealTaps, Mode::CplxDataCplxTaps}) cases.push_back({t, m});
    return cases;
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique; an example is RealData_31.
std::string SingleRateName(const testing::TestParamInfo<SRCase>& i) {
    static const char* const modes[] = {"RealData", "CplxDataRealTaps", "CplxDataCplxTaps"};
    return std::string(modes[static_cast<int>(i.param.mode)]) + "_" + std::to_string(i.param.taps);
}

INSTANTIATE_TEST_SUITE_P(Taps, SFIRFilterSplits, testing::ValuesIn(SingleRateCases()), SingleRateName);

// The fast form over random splits (blocks below the tap count take the
// direct form, longer ones overlap-save): within single-precision rounding
// of the direct form and of the oracle, with the taps replaced mid-stream.
TEST(SFIRFilter, FastConvolutionAgreesWithTheDirectFormOverAnySplit) {
    for (const int taps : {128, 561, 1001}) {
        SCOPED_TRACE(taps);
        // Both signals are complex, so this test covers the fast form with complex taps only.
        const std::vector<cd> h = Random(taps, false, 31), x = Random(30000, false, 32);
        const std::vector<cd> ref = Convolve(h, x);
        SFIRFilter direct(Cplx32v(h));
        VecCplx32 whole;
        // The direct form runs once over the whole stream, and every split of the fast form is
        // compared with this one result.
        direct.Apply(whole, Cplx32v(x), false);
        for (unsigned seed : {1u, 2u, 3u}) {
            SFIRFilter fast;
            // The fast form is switched on before the taps are set and before data arrives.
            fast.EnableFastConvolution();
            fast.SetTaps(Cplx32v(h));
            std::size_t pos = 0;
            for (const int s : RandomSplit(30000, seed)) {
                // Each block that starts strictly between 15000 and 20000 first gets the same taps
                // again. Because ReplaceTaps keeps the stream going, the references computed
                // without any replacement still apply.
                if (pos > 15000 && pos < 20000) fast.ReplaceTaps(Cplx32v(h));
                VecCplx32 in = Cplx32v(x, pos, static_cast<std::size_t>(s)), out;
                // One of the three splits runs entirely in place; its input is then copied so that
                // the checks below serve both forms.
                if (seed == 2u) {
                    fast.Apply(in, false);
                    out = in;
                } else {
                    fast.Apply(out, in, false);
                }
                ASSERT_EQ(out.GetSize(), s);
                for (int i = 0; i < s; ++i) {
                    const std::size_t n = pos + static_cast<std::size_t>(i);
                    // A tolerance is used here instead of equality, because overlap-save rounds
                    // differently from a direct sum.
                    ASSERT_LE(std::abs(At(out, i) - ref[n]), FirTolerance(h)) << "split " << seed << " sample " << n;
                    ASSERT_LE(std::abs(At(out, i) - At(whole, static_cast<int>(n))), FirTolerance(h)) << n;
                }
                pos += static_cast<std::size_t>(s);
            }
        }
    }
}

TEST(SFIRFilter, FlushAndNewTapsRestartTheStream) {
    const std::vector<cd> h = Random(9, true, 7);
    const std::vector<cd> x = Random(50, true, 8);
    const std::vector<cd> ref = Convolve(h, x);
    SFIRFilter filter(RealParts32(h));
    VecReal32 a, b, c;
    filter.Apply(a, RealParts32(x), false);
    // Flush clears the history but keeps the taps, so the same input must give the same bits as on
    // the new filter.
    filter.Flush();
    filter.Apply(b, RealParts32(x), false);
    // Setting taps also restarts the stream, even when the values are unchanged; ReplaceTaps is
    // the call that continues it.
    filter.SetTaps(RealParts32(h));
    filter.Apply(c, RealParts32(x), false);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NEAR(a[i], ref[static_cast<std::size_t>(i)].real(), FirTolerance(h)) << i;
        EXPECT_EQ(a[i], b[i]) << i;
        EXPECT_EQ(a[i], c[i]) << i;
    }
}

// After ReplaceTaps the next block is filtered with the new taps over the
// inputs the old delay line held (the last T - 1; older ones count as zero),
// whether the old taps were real (complex history in two part lines) or not.
TEST(SFIRFilter, ReplacedTapsContinueTheStream) {
    struct Case {
        int oldTaps, newTaps;
        bool oldReal;
    };
    // The pairs cover more taps, fewer taps, no old history at all (one tap) and real taps giving
    // way to complex ones, with equal and with larger counts.
    for (const Case c : {Case{5, 9, false}, Case{9, 5, false}, Case{1, 4, false}, Case{7, 7, true}, Case{6, 11, true}}) {
        SCOPED_TRACE(testing::Message() << c.oldTaps << " -> " << c.newTaps << (c.oldReal ? " (real)" : ""));
        const std::vector<cd> h1 = Random(c.oldTaps, c.oldReal, 21), h2 = Random(c.newTaps, false, 22);
        const std::vector<cd> x = Random(60, false, 23);
        SFIRFilter filter;
        if (c.oldReal) {
            filter.SetTaps(RealParts32(h1));
        } else {
            filter.SetTaps(Cplx32v(h1));
        }
        VecCplx32 first, second;
        filter.Apply(first, Cplx32v(x, 0, 40), false);
        filter.ReplaceTaps(Cplx32v(h2));
        EXPECT_EQ(filter.GetTapCount(), c.newTaps);
        filter.Apply(second, Cplx32v(x, 40), false);
        std::vector<cd> seen = x;
        // With 5 old taps the delay line held inputs 36 to 39, so 0 to 35 are zeroed. Nine new
        // taps reach back to input 32 at output 40 and find zeros at 32 to 35. With one old tap,
        // all first 40 inputs are zeroed.
        for (int i = 0; i < 40 - (c.oldTaps - 1); ++i) seen[static_cast<std::size_t>(i)] = 0;
        const std::vector<cd> ref = Convolve(h2, seen);
        ASSERT_EQ(second.GetSize(), 20);
        // The second block starts at stream index 40, hence the offset into the reference.
        for (int i = 0; i < 20; ++i)
            EXPECT_LT(std::abs(At(second, i) - ref[40 + static_cast<std::size_t>(i)]), FirTolerance(h2)) << i;
    }
}

TEST(SFIRFilter, TrimDropsTheChargeTimeOfThisBlockOnly) {
    const std::vector<cd> h = Random(8, true, 9);
    const std::vector<cd> x = Random(40, false, 10);
    const std::vector<cd> ref = Convolve(h, x);
    SFIRFilter filter(RealParts32(h));
    VecCplx32 out;
    // Trimming removes the first T - 1 = 7 outputs, those computed while the delay line was still
    // filling, and leaves 13 of 20.
    filter.Apply(out, Cplx32v(x, 0, 20), true);
    ASSERT_EQ(out.GetSize(), 20 - 7);
    EXPECT_LE(std::abs(At(out, 0) - ref[7]), FirTolerance(h));  // first kept output: input index T - 1
    // Without the flag the second block is complete, and its first value matches ref[20] only if
    // the trimmed block left its last inputs in the history.
    filter.Apply(out, Cplx32v(x, 20, 20), false);
    ASSERT_EQ(out.GetSize(), 20);
    EXPECT_LE(std::abs(At(out, 0) - ref[20]), FirTolerance(h));

    // A block shorter than T - 1 keeps nothing (and still feeds the history).
    SFIRFilter shortBlock(RealParts32(h));
    // Five samples are fewer than the 7 to be trimmed, so the size must become 0 and not negative.
    VecReal32 r = RealParts32(x, 0, 5);
    shortBlock.Apply(r, true);
    EXPECT_EQ(r.GetSize(), 0);
    VecReal32 next;
    shortBlock.Apply(next, RealParts32(x, 5, 10), false);
    SFIRFilter realOnly(RealParts32(h));
    VecReal32 ro;
    realOnly.Apply(ro, RealParts32(x, 0, 15), false);
    // Both filters have seen the same inputs 0 to 5 at this point, so the value must be identical
    // although the first five arrived in a block without output.
    EXPECT_EQ(next[0], ro[5]);
}

TEST(SFIRFilter, OneTapScalesEachSample) {
    VecReal32 tap(1);
    tap[0] = -2.5f;
    SFIRFilter filter(tap);
    VecCplx32 data = Cplx32v(Random(10, false, 11));
    // The filter overwrites data in place, so the inputs are copied for the comparison.
    const VecCplx32 before(data);
    filter.Apply(data, true);  // nothing to trim with one tap
    ASSERT_EQ(data.GetSize(), 10);
    for (int i = 0; i < 10; ++i) {
        // One product with a single rounding leaves no room for a different order of sums, so
        // exact equality can be required.
        EXPECT_EQ(data[i].re, -2.5f * before[i].re);
        EXPECT_EQ(data[i].im, -2.5f * before[i].im);
    }
}

// Exactly-zero taps are left out of the kernel's sums: a finite result keeps
// its bits (adding a zero product never changes an accumulator), and a
// non-finite sample reaches only the outputs with a non-zero tap on it.
TEST(SFIRFilter, ZeroTapsAreSkipped) {
    const std::vector<cd> x = Random(40, false, 17);
    // Taps 1 and 3 are not assigned and count as zero; the expected values below depend on that.
    VecReal32 sparse(5);
    sparse[0] = 0.5f;
    sparse[2] = -0.25f;
    sparse[4] = 2.0f;
    // The same sums in the kernel's order (last tap first), in float.
    SFIRFilter filter(sparse);
    VecCplx32 y;
    filter.Apply(y, Cplx32v(x), false);
    for (int n = 0; n < 40; ++n) {
        float re = 0.0f, im = 0.0f;
        // Float addition depends on the order of the terms, so this loop must run from tap 4 down
        // to tap 0 for the bits to agree.
        for (int k = 4; k >= 0; --k) {
            if (n - k < 0) continue;
            re += sparse[k] * static_cast<float>(x[static_cast<std::size_t>(n - k)].real());
            im += sparse[k] * static_cast<float>(x[static_cast<std::size_t>(n - k)].imag());
        }
        ASSERT_EQ(y[n].re, re) << n;
        ASSERT_EQ(y[n].im, im) << n;
    }

    VecReal32 data(8);
    // The infinity at input 0 meets tap k at output k. Multiplying it by the zero taps 1 and 3
    // would give NaN, so outputs 1 and 3 stay finite only when those taps are skipped.
    data[0] = INFINITY;
    for (int i = 1; i < 8; ++i) data[i] = static_cast<float>(i);
    SFIRFilter real(sparse);
    VecReal32 out;
    real.Apply(out, data, false);
    EXPECT_EQ(out[1], 0.5f * 1.0f);  // the infinity meets only the zero tap 1
    EXPECT_TRUE(std::isinf(out[2]));
    EXPECT_EQ(out[3], 0.5f * 3.0f - 0.25f * 1.0f);
    // Factor 2 with phase 1 keeps filtered samples 1, 3, 5 and 7, so the first two outputs are the
    // finite values checked above.
    SFIRFilterDec dec(sparse, 2, 1);
    dec.Apply(out, data);
    EXPECT_EQ(out[0], 0.5f * 1.0f);
    EXPECT_EQ(out[1], 0.5f * 3.0f - 0.25f * 1.0f);
}

TEST(SFIRFilter, ComplexDataWithRealTapsSharesTheRealHistoryWithRealData) {
    const std::vector<cd> h = Random(6, true, 12);
    const std::vector<cd> first = Random(10, true, 13);
    const std::vector<cd> second = Random(10, false, 14);
    SFIRFilter mixed(RealParts32(h));
    VecReal32 r;
    VecCplx32 c;
    // A real block moves only the real history forward; the complex block that follows continues
    // from it.
    mixed.Apply(r, RealParts32(first), false);
    mixed.Apply(c, Cplx32v(second), false);

    // The real parts continue the real stream, the imaginary parts start fresh.
    std::vector<cd> reStream = first, imStream(10, 0);
    for (const cd& v : second) {
        reStream.push_back(v.real());
        imStream.push_back(v.imag());
    }
    const std::vector<cd> reRef = Convolve(h, reStream), imRef = Convolve(h, imStream);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(c[i].re, reRef[static_cast<std::size_t>(10 + i)].real(), FirTolerance(h)) << i;
        EXPECT_NEAR(c[i].im, imRef[static_cast<std::size_t>(10 + i)].real(), FirTolerance(h)) << i;
    }
}

TEST(SFIRFilter, CopyMadeMidStreamContinuesIdenticallyAndIndependently) {
    for (bool complexTaps : {false, true}) {
        const std::vector<cd> h = Random(33, !complexTaps, 15);
        const std::vector<cd> x = Random(3000, false, 16);
        SFIRFilter original;
        if (complexTaps) {
            original.SetTaps(Cplx32v(h));
        } else {
            original.SetTaps(RealParts32(h));
        }
        VecCplx32 out;
        original.Apply(out, Cplx32v(x, 0, 1000), false);
        // The copies are made after 1000 samples, when the delay line holds data; copying only the
        // taps would give different values at the start of the next block.
        SFIRFilter copy(original);
        SFIRFilter assigned;
        assigned = original;
        VecCplx32 a, b, c;
        // The original runs on and is flushed before either copy is used. A history buffer shared
        // between the objects would therefore show up in b and c.
        original.Apply(a, Cplx32v(x, 1000, 2000), false);
        original.Flush();  // must not reach the copies
        copy.Apply(b, Cplx32v(x, 1000, 2000), false);
        assigned.Apply(c, Cplx32v(x, 1000, 2000), false);
        ASSERT_EQ(b.GetSize(), 2000);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(At(a, i), At(b, i)) << i;
            ASSERT_EQ(At(a, i), At(c, i)) << i;
        }
    }
}

TEST(SFIRFilter, RefusesApplyWithoutTapsAndRealDataWithComplexTaps) {
    SFIRFilter none;
    VecReal32 r(4);
    // With no taps set, both the real and the complex overload must throw.
    VecCplx32 c(4);
    EXPECT_THROW(none.Apply(r, false), DSPLException);
    EXPECT_THROW(none.Apply(c, false), DSPLException);
    SFIRFilter complexTaps(Cplx32v(Random(3, false, 17)));
    // The exception is caught by hand because its error code is checked as well as its type.
    try {
        complexTaps.Apply(r, false);
        FAIL() << "real data accepted by complex taps";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_INVALID_PARAMETER);
    }
}

// Bytes that the C library's allocator holds (every vector buffer comes
// from it).
std::size_t HeapBytesInUse() {
    // glibc counts blocks taken from its arenas in uordblks and those mapped separately in hblkhd.
    // Large vectors can use the second kind, so both are added.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(SFIRFilter, NoAllocationAfterTheFirstBlock) {
    const std::vector<cd> x = Random(8178, false, 18);
    SFIRFilter realTaps(RealParts32(Random(65, true, 19)));
    SFIRFilter complexTaps(Cplx32v(Random(65, false, 20)));
    SFIRFilterDec dec(RealParts32(Random(65, true, 21)), 4, -1);
    VecCplx32 in = Cplx32v(x), out1, out2, out3;
    VecReal32 rin = RealParts32(x), rout;
    // The filters and output vectors live outside the lambda, so repeated calls can reuse the
    // storage acquired by the first one. The calls cover real and complex taps, trimming,
    // decimation and real data.
    auto run = [&] {
        realTaps.Apply(out1, in, false);
        complexTaps.Apply(out2, in, true);
        dec.Apply(out3, in);
        realTaps.Apply(rout, rin, false);
    };
    // The first run may allocate freely; the byte count and the buffer addresses are recorded only
    // after it.
    run();
    const std::size_t before = HeapBytesInUse();
    const void* buffers[] = {out1.GetPtr(0), out2.GetPtr(0), out3.GetPtr(0), rout.GetPtr(0)};
    for (int i = 0; i < 5; ++i) run();
    EXPECT_EQ(HeapBytesInUse(), before);
    const void* after[] = {out1.GetPtr(0), out2.GetPtr(0), out3.GetPtr(0), rout.GetPtr(0)};
    // Unchanged addresses show that no output vector was given a new buffer, which an equal total
    // of bytes alone would not show.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], buffers[i]) << i;
    // Trimming 65 taps removes 64 outputs. The decimator keeps 8178 / 4 = 2044 samples, as the
    // last two inputs do not fill a group.
    EXPECT_EQ(out2.GetSize(), 8178 - 64);
    EXPECT_EQ(out3.GetSize(), 8178 / 4);
}

// Multiply-adds are never fused in the kernels, so every code path gives
// the same bits; each one is also held against the oracle.
TEST(StreamingFIR, EveryCodePathOfTheMachineGivesTheSameBitsAndTheOracleResult) {
    const std::vector<cd> x = Random(5000, false, 29);
    const std::vector<cd> hr = Random(37, true, 30), hc = Random(37, false, 31);
    const std::vector<cd> refR = Convolve(hr, x), refC = Convolve(hc, x);
    std::vector<cd> firstPath;
    for (int path : {TargetLibFIR::PathBaseline, TargetLibFIR::PathAvx2, TargetLibFIR::PathAvx512}) {
        // LimitCodePath returns the path actually in effect; when that differs from the request,
        // the path is skipped instead of testing another one twice.
        if (TargetLibFIR::LimitCodePath(path) != path) continue;  // not on this processor
        SFIRFilter realTaps(RealParts32(hr)), complexTaps(Cplx32v(hc)), realData(RealParts32(hr));
        SFIRFilterDec dec(RealParts32(hr), 3, 2);
        VecCplx32 a, a2, b, c;
        VecReal32 r;
        realTaps.Apply(a, Cplx32v(x, 0, 1234), false);
        // The requested count of 5000 is cut to the 3766 samples that remain after the first
        // block.
        realTaps.Apply(a2, Cplx32v(x, 1234, 5000), false);
        complexTaps.Apply(b, Cplx32v(x), false);
        dec.Apply(c, Cplx32v(x));
        realData.Apply(r, RealParts32(x), false);
        std::vector<cd> all;
        // Every path appends its results in the same order: for each sample the real-tap,
        // complex-tap and real-data outputs, then the decimated ones. The comparison by index
        // below depends on that.
        for (int n = 0; n < 5000; ++n) {
            const std::size_t i = static_cast<std::size_t>(n);
            all.push_back(n < 1234 ? At(a, n) : At(a2, n - 1234));
            ASSERT_LE(std::abs(all.back() - refR[i]), FirTolerance(hr)) << path << " " << n;
            all.push_back(At(b, n));
            ASSERT_LE(std::abs(all.back() - refC[i]), FirTolerance(hc)) << path << " " << n;
            all.push_back(At(r, n));
            ASSERT_NEAR(r[n], refR[i].real(), FirTolerance(hr)) << path << " " << n;
        }
        ASSERT_EQ(c.GetSize(), 5000 / 3);
        for (int m = 0; m < c.GetSize(); ++m) {
            all.push_back(At(c, m));
            // Factor 3 with phase 2 keeps the last sample of each group, so output m belongs to
            // filtered sample 3 m + 2.
            ASSERT_LE(std::abs(all.back() - refR[static_cast<std::size_t>(3 * m + 2)]), FirTolerance(hr)) << path;
        }
        // The first path that can run supplies the reference bits for the later ones.
        if (firstPath.empty()) {
            firstPath = all;
        } else {
            for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], firstPath[i]) << "path " << path << " " << i;
        }
    }
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

// ---- decimation ----------------------------------------------------------------

struct DecCase {
    int taps;
    int factor;
    int phase;
    bool complexData;
};

class SFIRFilterDecSplits : public testing::TestWithParam<DecCase> {};

TEST_P(SFIRFilterDecSplits, KeepsTheFilteredSamplesAtThePhaseOverAnySplit) {
    const DecCase p = GetParam();
    // For factor 4 a phase of -1 becomes 3, and the filter must report this resolved value, not
    // the one passed in.
    const int keptPhase = p.phase < 0 ? p.factor - 1 : p.phase;
    // The stream is cut to whole groups: 8995 samples for factor 7 and 8992 for factor 16. No
    // split then leaves a partial group whose samples would be dropped.
    const int total = 9000 - 9000 % p.factor;
    const std::vector<cd> h = Random(p.taps, true, 300u + static_cast<unsigned>(p.taps));
    const std::vector<cd> x = Random(total, !p.complexData, 400u + static_cast<unsigned>(p.factor));
    const std::vector<cd> full = Convolve(h, x);
    std::vector<cd> whole;
    for (unsigned seed : {1u, 5u, 6u}) {
        SFIRFilterDec dec(RealParts32(h), p.factor, p.phase);
        EXPECT_EQ(dec.GetDecimationPhase(), keptPhase);
        std::vector<cd> got;
        std::size_t pos = 0;
        // Block sizes are multiples of the factor, so each block begins at the start of a group
        // and the phase keeps its meaning across blocks.
        for (int s : seed == 1u ? std::vector<int>{total} : RandomSplit(total, seed, p.factor)) {
            if (p.complexData) {
                VecCplx32 out;
                dec.Apply(out, Cplx32v(x, pos, static_cast<std::size_t>(s)));
                ASSERT_EQ(out.GetSize(), s / p.factor);
                for (int i = 0; i < out.GetSize(); ++i) got.push_back(At(out, i));
            } else {
                VecReal32 data = RealParts32(x, pos, static_cast<std::size_t>(s));
                // Real data uses one vector as output and input, so decimation in place is covered
                // here; complex data uses a separate output.
                dec.Apply(data, data);
                ASSERT_EQ(data.GetSize(), s / p.factor);
                for (int i = 0; i < data.GetSize(); ++i) got.push_back(At(data, i));
            }
            pos += static_cast<std::size_t>(s);
        }
        ASSERT_EQ(got.size(), static_cast<std::size_t>(total / p.factor));
        if (seed == 1u) whole = got;
        for (std::size_t m = 0; m < got.size(); ++m) {
            // With factor 3 and phase 1, outputs 0, 1 and 2 correspond to filtered samples 1, 4
            // and 7.
            const cd ref = full[m * static_cast<std::size_t>(p.factor) + static_cast<std::size_t>(keptPhase)];
            ASSERT_LE(std::abs(got[m] - ref), FirTolerance(h)) << "split " << seed << " output " << m;
            ASSERT_EQ(got[m], whole[m]) << "split " << seed << " output " << m;
        }
    }
}

// A minus sign is not allowed in a test name, so a negative phase is written as 99, as in
// T65_D4_P99_Cplx.
std::string DecName(const testing::TestParamInfo<DecCase>& i) {
    return "T" + std::to_string(i.param.taps) + "_D" + std::to_string(i.param.factor) + "_P" +
           std::to_string(i.param.phase < 0 ? 99 : i.param.phase) + (i.param.complexData ? "_Cplx" : "_Real");
}

// The list includes factor 1, which keeps every sample, and 3 taps with factor 7, where some
// inputs contribute to no output.
INSTANTIATE_TEST_SUITE_P(Factors, SFIRFilterDecSplits,
                         testing::Values(DecCase{1, 1, 0, false}, DecCase{5, 2, 0, true}, DecCase{65, 2, 1, true},
                                         DecCase{65, 4, 3, false}, DecCase{65, 4, -1, true},
                                         DecCase{31, 4, 0, true}, DecCase{3, 7, 2, false},
                                         DecCase{100, 3, 1, true}, DecCase{600, 16, 5, true}),
                         DecName);

TEST(SFIRFilterDec, DropsTheSamplesBeyondTheLastWholeGroup) {
    const std::vector<cd> h = Random(7, true, 22);
    const std::vector<cd> x = Random(20, true, 23);
    // Phase 3 is the last sample of a group of 4, so a block of 10 gives the filtered samples 3
    // and 7.
    SFIRFilterDec dec(RealParts32(h), 4, 3);
    VecReal32 out;
    dec.Apply(out, RealParts32(x, 0, 10));  // samples 8 and 9 are dropped
    ASSERT_EQ(out.GetSize(), 2);
    VecReal32 out2;
    // The second block must start a new group with sample 10, because the two leftover samples are
    // neither output later nor kept in the history.
    dec.Apply(out2, RealParts32(x, 10, 8));

    // The stream as the filter saw it: samples 0 .. 7, then 10 .. 17.
    std::vector<cd> seen(x.begin(), x.begin() + 8);
    seen.insert(seen.end(), x.begin() + 10, x.begin() + 18);
    const std::vector<cd> ref = Convolve(h, seen);
    EXPECT_NEAR(out[0], ref[3].real(), FirTolerance(h));
    EXPECT_NEAR(out[1], ref[7].real(), FirTolerance(h));
    ASSERT_EQ(out2.GetSize(), 2);
    // Reference index 11 is input sample 13. Its seven taps cover inputs 5 to 7 and 10 to 13, so
    // this value checks the history across the gap.
    EXPECT_NEAR(out2[0], ref[11].real(), FirTolerance(h));
    EXPECT_NEAR(out2[1], ref[15].real(), FirTolerance(h));
}

TEST(SFIRFilterDec, BlockShorterThanTheFactorGivesNothing) {
    SFIRFilterDec dec(RealParts32(Random(5, true, 24)), 4, 0);
    // The output starts with nine elements to show that it is emptied and does not keep old
    // content.
    VecReal32 in(3), out(9);
    dec.Apply(out, in);
    EXPECT_EQ(out.GetSize(), 0);
    // The in-place call must shrink the input vector to nothing as well.
    dec.Apply(in, in);
    EXPECT_EQ(in.GetSize(), 0);
    VecCplx32 c(3), co(2);
    dec.Apply(co, c);
    EXPECT_EQ(co.GetSize(), 0);
}

TEST(SFIRFilterDec, CopyMadeMidStreamContinuesIdentically) {
    const std::vector<cd> x = Random(4000, false, 25);
    SFIRFilterDec original(RealParts32(Random(65, true, 26)), 2, 1);
    VecCplx32 out;
    original.Apply(out, Cplx32v(x, 0, 1000));
    SFIRFilterDec copy(original);
    VecCplx32 a, b;
    original.Apply(a, Cplx32v(x, 1000, 3000));
    // Taps, factor and phase of the original all change before the copy runs, so the copy must own
    // its parameters as well as its history.
    original.SetParams(RealParts32(Random(3, true, 27)), 3, 0);  // must not reach the copy
    copy.Apply(b, Cplx32v(x, 1000, 3000));
    // The copy still decimates by 2 and gives 1500 outputs from 3000 inputs.
    ASSERT_EQ(b.GetSize(), 1500);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(At(a, i), At(b, i)) << i;
}

TEST(SFIRFilterDec, RefusesBadFactorsAndPhasesAndApplyWithoutParameters) {
    const VecReal32 taps = RealParts32(Random(5, true, 28));
    const auto refused = [](auto&& call) { TestSupport::ExpectInvalidParameter(call); };
    refused([&] { SFIRFilterDec(taps, 0, 0); });
    // Valid phases for factor 4 are 0 to 3, so 4 is the first value out of range.
    refused([&] { SFIRFilterDec(taps, 4, 4); });
    SFIRFilterDec none;
    VecReal32 r(8);
    refused([&] { none.Apply(r, r); });
    // A refused SetParams leaves the previous configuration working.
    SFIRFilterDec dec(taps, 2, 0);
    // The bad factor must be rejected before any member is changed; the 4 outputs from 8 inputs
    // below show that factor 2 is still in force.
    refused([&] { dec.SetParams(taps, -3, 0); });
    VecReal32 out;
    dec.Apply(out, r);
    EXPECT_EQ(out.GetSize(), 4);
}

}  // namespace
}  // namespace DSPL
