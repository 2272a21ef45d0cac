// DecimationFilter against a double-precision cascade of settled half-band
// stages: output counts and charge time, block independence, overlapping
// blocks against one long block, and the stop-band rejection of each stage
// measured on tones.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <complex>
#include <vector>

#include "sigcore/dsp/DecimationFilter.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// Hamming-windowed half-band low-pass (cutoff a quarter of the rate).
VecReal32 HalfBand(int taps) {
    std::vector<double> h(static_cast<std::size_t>(taps));
    TargetLib::FIRGenLowpassWinHamming_64f(0.25, h.data(), taps);
    VecReal32 v(taps);
    for (int i = 0; i < taps; ++i) v[i] = static_cast<float>(h[static_cast<std::size_t>(i)]);
    return v;
}

VecReal32 RandomTaps(int taps, unsigned seed) {
    const std::vector<cd> r = TestSupport::RandomSignal(taps, true, seed);
    VecReal32 v(taps);
    for (int i = 0; i < taps; ++i) v[i] = static_cast<float>(r[static_cast<std::size_t>(i)].real() / taps);
    return v;
}

using TestSupport::ToCplx;
using TestSupport::ToReal;

// The cascade in double precision: each stage keeps the settled filtered
// samples T - 1, T + 1, ...; fewer than two settled samples end it empty.
std::vector<cd> Reference(int stages, const VecReal32& taps, std::vector<cd> x) {
    const int t = taps.GetSize();
    for (int s = 0; s < stages; ++s) {
        const int len = static_cast<int>(x.size());
        if (len - t + 1 < 2) return {};
        std::vector<cd> y;
        for (int n = t - 1; n < len; n += 2) {
            cd acc = 0;
            for (int k = 0; k < t; ++k) acc += static_cast<double>(taps[k]) * x[static_cast<std::size_t>(n - k)];
            y.push_back(acc);
        }
        x = y;
    }
    return x;
}

template <typename Vec>
void ExpectNear(const Vec& got, const std::vector<cd>& want, double tol) {
    ASSERT_EQ(got.GetSize(), static_cast<int>(want.size()));
    for (int i = 0; i < got.GetSize(); ++i) {
        cd g;
        if constexpr (std::is_same_v<Vec, VecCplx32>) {
            g = cd(got[i].re, got[i].im);
        } else {
            g = cd(got[i], 0.0);
        }
        ASSERT_LT(std::abs(g - want[static_cast<std::size_t>(i)]), tol) << "sample " << i;
    }
}

bool Same(Cplx32 a, Cplx32 b) { return a.re == b.re && a.im == b.im; }

void ExpectSame(const VecCplx32& a, const VecCplx32& b) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int i = 0; i < a.GetSize(); ++i) ASSERT_TRUE(Same(a[i], b[i])) << "sample " << i;
}

struct CountCase {
    int stages, taps, inputLen, outputLen;
};

// Output counts: ceil((L - T + 1) / 2) per stage, empty below two settled
// samples.
const CountCase kCounts[] = {
    {3, 11, 870, 100},  // GetRequiredInputLength(100)
    {3, 11, 869, 100},  {3, 11, 871, 101}, {3, 11, 75, 1}, {3, 11, 74, 0},
    {1, 11, 11, 0},     // one settled sample is not passed on
    {1, 11, 12, 1},     {1, 11, 13, 2},    {1, 11, 0, 0},  {1, 11, 5, 0},
    {2, 10, 100, 19},   // even taps: 91 settled -> 46 -> 37 settled -> 19
    {0, 11, 7, 7},      {1, 1, 7, 4},      {4, 3, 100, 5},
};

}  // namespace

TEST(DecimationFilter, OutputCountsMatchTheDoubleCascade) {
    for (const CountCase& c : kCounts) {
        SCOPED_TRACE(testing::Message() << "S=" << c.stages << " T=" << c.taps << " L=" << c.inputLen);
        const VecReal32 taps = RandomTaps(c.taps, 3);
        const std::vector<cd> x = TestSupport::RandomSignal(c.inputLen, false, 4);
        const std::vector<cd> want = Reference(c.stages, taps, x);
        EXPECT_EQ(static_cast<int>(want.size()), c.outputLen);
        DecimationFilter f(c.stages, taps);
        VecCplx32 out;
        f.Apply(out, ToCplx(x));
        ExpectNear(out, want, 1e-5);
        VecReal32 outRe;
        f.Apply(outRe, ToReal(x));
        EXPECT_EQ(outRe.GetSize(), c.outputLen);
    }
}

TEST(DecimationFilter, NumericallyEqualsTheDoubleCascade) {
    const int shapes[][3] = {{1, 11, 400}, {1, 11, 401}, {2, 23, 1001}, {3, 11, 870}, {3, 12, 777}, {2, 47, 4096}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << "S=" << s[0] << " T=" << s[1] << " L=" << s[2]);
        const VecReal32 taps = RandomTaps(s[1], 5);
        const std::vector<cd> x = TestSupport::RandomSignal(s[2], false, 6);
        DecimationFilter f(s[0], taps);
        VecCplx32 out;
        f.Apply(out, ToCplx(x));
        ExpectNear(out, Reference(s[0], taps, x), 1e-5);
        VecReal32 outRe;
        const std::vector<cd> xr = TestSupport::RandomSignal(s[2], true, 7);
        f.Apply(outRe, ToReal(xr));
        ExpectNear(outRe, Reference(s[0], taps, xr), 1e-5);
    }
}

// The rounding residue of a half-band's zero taps (every second tap from the
// centre) is dropped so that the stages skip those taps: the result is the
// one of exact zeros.  Taps there that matter are kept.
TEST(DecimationFilter, HalfBandZeroTapsAreExactZerosOthersAreKept) {
    const std::vector<cd> x = TestSupport::RandomSignal(2000, false, 8);
    for (const int t : {11, 23, 47}) {
        SCOPED_TRACE(testing::Message() << "T=" << t);
        const VecReal32 designed = HalfBand(t);
        VecReal32 exact(designed);
        const int c = (t - 1) / 2;
        int residues = 0;
        for (int k = c % 2; k < t; k += 2) {
            if (k == c) continue;
            residues += designed[k] != 0.0f;
            exact[k] = 0.0f;
        }
        EXPECT_GT(residues, 0);  // the design leaves residue, not zeros
        DecimationFilter fromDesign(2, designed), fromExact(2, exact);
        VecCplx32 a, b;
        fromDesign.Apply(a, ToCplx(x));
        fromExact.Apply(b, ToCplx(x));
        ExpectSame(a, b);

        // Small but significant taps at those places stay.
        VecReal32 notHalfBand(designed);
        for (int k = c % 2; k < t; k += 2)
            if (k != c) notHalfBand[k] = 1e-4f;
        DecimationFilter f(2, notHalfBand);
        f.Apply(a, ToCplx(x));
        ExpectNear(a, Reference(2, notHalfBand, x), 1e-6);
        ExpectNear(b, Reference(2, exact, x), 1e-6);
    }
}

TEST(DecimationFilter, RequiredInputLengthAndChargeTime) {
    struct Case {
        int stages, taps, n, required, charge;
    };
    const Case cases[] = {
        {3, 11, 100, 870, 70}, {2, 11, 100, 430, 30}, {1, 11, 100, 210, 10}, {0, 11, 100, 100, 0},
        {3, 12, 100, 870, 70}, {4, 1, 10, 160, 0},    {1, 47, 1, 48, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=" << c.stages << " T=" << c.taps);
        DecimationFilter f(c.stages, RandomTaps(c.taps, 1));
        EXPECT_EQ(f.GetRequiredInputLength(c.n), c.required);
        EXPECT_EQ(f.GetFilterChargeTime(), c.charge);
        // The required input gives exactly n outputs, after Flush as the
        // zoom span does.
        f.Flush();
        VecCplx32 out;
        f.Apply(out, ToCplx(TestSupport::RandomSignal(c.required, false, 2)));
        EXPECT_EQ(out.GetSize(), c.n);
    }
    // Lengths beyond an int saturate instead of wrapping.
    DecimationFilter deep(30, RandomTaps(11, 1));
    EXPECT_EQ(deep.GetRequiredInputLength(100), INT_MAX);
}

TEST(DecimationFilter, ZeroStagesCopiesTheBlock) {
    const VecCplx32 in = ToCplx(TestSupport::RandomSignal(33, false, 8));
    DecimationFilter f(0, VecReal32());
    VecCplx32 out;
    f.Apply(out, in);
    ExpectSame(out, in);
    VecCplx32 same = in;
    f.Apply(same, same);
    ExpectSame(same, in);
}

TEST(DecimationFilter, InPlaceEqualsSeparateOutput) {
    const VecReal32 taps = HalfBand(23);
    const VecCplx32 in = ToCplx(TestSupport::RandomSignal(1001, false, 9));
    DecimationFilter f(3, taps);
    VecCplx32 out;
    f.Apply(out, in);
    VecCplx32 data = in;
    f.Apply(data, data);
    ExpectSame(data, out);
}

// One cascade and one pair of output vectors for blocks of changing
// lengths, odd ones among them (a stage then completes its last group with a
// zero): every block gives the double cascade's samples, whatever window the
// previous call left in the output.
TEST(DecimationFilter, ReusedOutputsFollowBlocksOfChangingLength) {
    for (const int t : {11, 12}) {
        SCOPED_TRACE(t);
        const VecReal32 taps = RandomTaps(t, 13);
        DecimationFilter f(3, taps);
        VecCplx32 out;
        VecReal32 outRe;
        unsigned seed = 20;
        for (const int len : {870, 871, 100, 869, 75, 1001, 74, 870, 5000, 95}) {
            SCOPED_TRACE(len);
            const std::vector<cd> x = TestSupport::RandomSignal(len, false, ++seed);
            f.Apply(out, ToCplx(x));
            ExpectNear(out, Reference(3, taps, x), 1e-5);
            const std::vector<cd> xr = TestSupport::RandomSignal(len, true, ++seed);
            f.Apply(outRe, ToReal(xr));
            ExpectNear(outRe, Reference(3, taps, xr), 1e-5);
        }
    }
}

// Every kept sample is settled on its own block, so the stages' history
// never reaches the output: a block gives the same samples after Flush, after
// another block, or in a copy of a cascade that was used on other data.
TEST(DecimationFilter, OutputDependsOnTheBlockAlone) {
    const VecReal32 taps = HalfBand(23);
    const VecCplx32 block = ToCplx(TestSupport::RandomSignal(870, false, 10));
    const VecCplx32 other = ToCplx(TestSupport::RandomSignal(870, false, 11));
    DecimationFilter f(3, taps);
    VecCplx32 first, again, afterOther, fromCopy;
    f.Flush();
    f.Apply(first, block);
    f.Flush();
    f.Apply(again, block);
    ExpectSame(again, first);
    f.Apply(again, other);
    f.Apply(afterOther, block);
    ExpectSame(afterOther, first);
    DecimationFilter copy(f);
    f.Flush();
    copy.Apply(fromCopy, block);
    ExpectSame(fromCopy, first);
    DecimationFilter assigned(1, RandomTaps(5, 1));
    assigned = copy;
    assigned.Apply(fromCopy, block);
    ExpectSame(fromCopy, first);
}

// A long signal cut into blocks that start at multiples of 2^S and overlap
// by the charge time gives, concatenated, the output of one call on it.
TEST(DecimationFilter, OverlappingBlocksEqualOneBlock) {
    for (int stages = 1; stages <= 3; ++stages) {
        SCOPED_TRACE(stages);
        const VecReal32 taps = HalfBand(19);
        DecimationFilter f(stages, taps);
        const int step = 1 << stages;
        const std::vector<cd> x = TestSupport::RandomSignal(5000, false, 12);
        VecCplx32 whole;
        f.Apply(whole, ToCplx(x));
        std::vector<Cplx32> joined;
        const int charge = f.GetFilterChargeTime();
        const int outputsPerBlock[] = {1, 7, 64, 3, 200, 1000};
        int start = 0;
        for (int i = 0; start < 5000; ++i) {
            const int n = outputsPerBlock[i % 6];
            const int len = std::min(charge + n * step, 5000 - start);
            VecCplx32 part;
            f.Apply(part, ToCplx(std::vector<cd>(x.begin() + start, x.begin() + start + len)));
            for (int k = 0; k < part.GetSize(); ++k) joined.push_back(part[k]);
            if (start + len == 5000) break;
            start += n * step;
        }
        ASSERT_EQ(static_cast<int>(joined.size()), whole.GetSize());
        for (int k = 0; k < whole.GetSize(); ++k) ASSERT_TRUE(Same(joined[static_cast<std::size_t>(k)], whole[k])) << k;
    }
}

// Tones in the stop band of stage k (0.3 .. 0.45 of that stage's input
// rate) fall in the pass band of the stages before it: each stage is
// measured on its own.
TEST(DecimationFilter, EachHalfBandRejectsItsStopBand) {
    const int stages = 3;
    const VecReal32 taps = HalfBand(47);
    DecimationFilter f(stages, taps);
    const int n = f.GetRequiredInputLength(2048);
    auto gainDb = [&](double freq) {
        VecCplx32 tone(n);
        float phase = 0.0f;
        TargetLib::Tone_Direct_32fc(tone.DataPtr(), n, 1.0f, static_cast<float>(freq), &phase);
        VecCplx32 out;
        f.Apply(out, tone);
        double p = 0;
        for (int i = 0; i < out.GetSize(); ++i) p += std::norm(cd(out[i].re, out[i].im));
        return 10.0 * std::log10(p / out.GetSize());
    };
    for (int k = 0; k < stages; ++k) {
        const double rate = 1.0 / (1 << k);  // stage k's input rate, of the input rate
        for (double rel : {0.3, 0.35, 0.4, 0.45, 0.55, 0.7}) {
            SCOPED_TRACE(testing::Message() << "stage " << k << " tone " << rel);
            EXPECT_LT(gainDb(rel * rate), -50.0);
        }
    }
    // The pass band of the last stage comes through all three.
    for (double rel : {0.0, 0.05, 0.1}) {
        SCOPED_TRACE(rel);
        EXPECT_NEAR(gainDb(rel / (1 << (stages - 1))), 0.0, 0.1);
    }
}

TEST(DecimationFilter, RefusesBadConstruction) {
    TestSupport::ExpectInvalidParameter([] { DecimationFilter(-1, RandomTaps(11, 1)); });
    TestSupport::ExpectInvalidParameter([] { DecimationFilter(31, RandomTaps(11, 1)); });
    TestSupport::ExpectInvalidParameter([] { DecimationFilter(2, VecReal32()); });
}

}  // namespace DSPL
