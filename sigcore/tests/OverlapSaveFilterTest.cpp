// The overlap-save fast convolution against the exact convolution and the
// direct kernel on the same stream: every data and tap form, tap counts around the transform's powers
// of two and up to several transform lengths, random cuts of the stream into
// blocks (empty ones, single samples, blocks shorter than the taps), in place
// and not; the streaming filter switching between its two forms block by
// block; copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "sigcore/dsp/OverlapSaveFilter.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

enum class Form { CplxTaps, RealTapsCplxData, RealTapsRealData };

const char* FormName(Form f) {
    return f == Form::CplxTaps ? "complex taps" : (f == Form::RealTapsCplxData ? "real taps, complex data" : "real data");
}

// Block sizes covering total: empty blocks, single samples, blocks shorter
// than the taps, around a hop and longer than several.
std::vector<int> RandomCuts(int total, int taps, int hop, unsigned seed) {
    std::mt19937 gen(seed);
    const int choices[] = {0, 1, 2, 7, taps - 1, taps, taps + 1, hop - 1, hop, hop + 1, 2 * hop + 5, 3000, 9000};
    std::vector<int> sizes;
    for (int left = total; left > 0;) {
        const int s = std::min(std::max(choices[gen() % (sizeof(choices) / sizeof(choices[0]))], 0), left);
        sizes.push_back(s);
        left -= s;
    }
    return sizes;
}

double Rms(const std::vector<cd>& y) {
    double s = 0;
    for (const cd& v : y) s += std::norm(v);
    return std::sqrt(s / static_cast<double>(std::max<std::size_t>(y.size(), 1)));
}

// The stream through the direct kernel in one block.
std::vector<cd> Direct(Form form, const std::vector<cd>& h, const std::vector<cd>& x) {
    SFIRFilter direct;
    if (form == Form::CplxTaps) {
        direct.SetTaps(TestSupport::ToCplx(h));
    } else {
        direct.SetTaps(TestSupport::ToReal(h));
    }
    if (form == Form::RealTapsRealData) {
        VecReal32 out;
        direct.Apply(out, TestSupport::ToReal(x), false);
        std::vector<cd> y;
        for (int i = 0; i < out.GetSize(); ++i) y.emplace_back(out[i], 0.0);
        return y;
    }
    VecCplx32 out;
    direct.Apply(out, TestSupport::ToCplx(x), false);
    return TestSupport::FromCplx(out);
}

// The convolution in double precision of the single-precision taps and
// samples (zero history): the exact result both forms round.
std::vector<cd> Exact(const std::vector<cd>& h, const std::vector<cd>& x) {
    const auto rounded = [](const std::vector<cd>& v) {
        std::vector<cd> r;
        for (const cd& e : v) r.emplace_back(static_cast<float>(e.real()), static_cast<float>(e.imag()));
        return r;
    };
    const std::vector<cd> hr = rounded(h), xr = rounded(x);
    std::vector<cd> y(xr.size());
    for (std::size_t n = 0; n < xr.size(); ++n) {
        cd s = 0;
        const std::size_t kEnd = std::min(hr.size(), n + 1);
        for (std::size_t k = 0; k < kEnd; ++k) s += hr[k] * xr[n - k];
        y[n] = s;
    }
    return y;
}

// The stream through the fast form, cut into blocks; history in the layout
// of the form.
std::vector<cd> Fast(OverlapSaveFilter& fast, Form form, const std::vector<cd>& x, const std::vector<int>& cuts,
                     bool inPlace) {
    const int hist = fast.GetTapCount() - 1;
    VecCplx32 history(std::max(hist, 1));
    VecReal32 re(std::max(hist, 1)), im(std::max(hist, 1));
    history.SetZero();
    re.SetZero();
    im.SetZero();
    std::vector<cd> y;
    std::size_t pos = 0;
    for (const int s : cuts) {
        const std::vector<cd> part(x.begin() + static_cast<std::ptrdiff_t>(pos),
                                   x.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<std::size_t>(s)));
        if (form == Form::RealTapsRealData) {
            VecReal32 in = TestSupport::ToReal(part), out(s);
            float* dst = inPlace ? in.DataPtr() : out.DataPtr();
            fast.Filter(in.DataPtr(), dst, s, re.DataPtr());
            for (int i = 0; i < s; ++i) y.emplace_back(dst[i], 0.0);
        } else {
            VecCplx32 in = TestSupport::ToCplx(part), out(s);
            Cplx32* dst = inPlace ? in.DataPtr() : out.DataPtr();
            if (form == Form::CplxTaps) {
                fast.Filter(in.DataPtr(), dst, s, history.DataPtr());
            } else {
                fast.Filter(in.DataPtr(), dst, s, re.DataPtr(), im.DataPtr());
            }
            for (int i = 0; i < s; ++i) y.emplace_back(dst[i].re, dst[i].im);
        }
        pos += static_cast<std::size_t>(s);
    }
    return y;
}

// Largest deviation from the reference relative to the reference's RMS.
double RelativeError(const std::vector<cd>& got, const std::vector<cd>& want) {
    double worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    return worst / Rms(want);
}

struct OverlapSaveCase {
    int taps;
    Form form;
};

class OverlapSave : public testing::TestWithParam<OverlapSaveCase> {};

TEST_P(OverlapSave, EqualsTheDirectFormOverRandomCutsOfTheStream) {
    const auto [t, form] = GetParam();
    const bool realTaps = form != Form::CplxTaps;
    const std::vector<cd> h = TestSupport::RandomSignal(t, realTaps, 10u + static_cast<unsigned>(t));
    OverlapSaveFilter fast;
    if (realTaps) {
        fast.SetTaps(TestSupport::ToReal(h));
    } else {
        fast.SetTaps(TestSupport::ToCplx(h));
    }
    ASSERT_EQ(fast.GetTapCount(), t);
    ASSERT_EQ(fast.HasComplexTaps(), !realTaps);
    const int hop = fast.GetTransformLength() - t + 1;
    ASSERT_GE(hop, 1);
    // Several hops and at least four transform lengths of stream.
    const int total = std::max(4 * fast.GetTransformLength(), 6 * hop) + 123;
    const std::vector<cd> x = TestSupport::RandomSignal(total, form == Form::RealTapsRealData, 20u + static_cast<unsigned>(t));
    const std::vector<cd> want = Exact(h, x);
    // The direct kernel's own rounding grows with the taps (1e-5 of the RMS
    // at about 4,000 taps); the two forms stay within their sum.
    const std::vector<cd> direct = Direct(form, h, x);
    const double directError = RelativeError(direct, want);

    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<int> cuts = seed == 1u ? std::vector<int>{total} : RandomCuts(total, t, hop, seed);
        const std::vector<cd> got = Fast(fast, form, x, cuts, seed == 3u);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_LE(RelativeError(got, want), 1e-5) << FormName(form) << ", cut " << seed;
        EXPECT_LE(RelativeError(got, direct), 1e-5 + directError) << FormName(form) << ", cut " << seed;
        // One cut always gives the same bits.
        EXPECT_EQ(Fast(fast, form, x, cuts, seed != 3u), got) << FormName(form) << ", cut " << seed;
    }
}

std::vector<OverlapSaveCase> Cases() {
    std::vector<OverlapSaveCase> cases;
    for (int t : {1, 2, 63, 64, 65, 561, 1001, 4097})
        for (Form f : {Form::CplxTaps, Form::RealTapsCplxData, Form::RealTapsRealData}) cases.push_back({t, f});
    return cases;
}

std::string OverlapSaveCaseName(const testing::TestParamInfo<OverlapSaveCase>& i) {
    static const char* const forms[] = {"CplxTaps", "RealTapsCplxData", "RealTapsRealData"};
    return std::string(forms[static_cast<int>(i.param.form)]) + "_" + std::to_string(i.param.taps);
}

INSTANTIATE_TEST_SUITE_P(Taps, OverlapSave, testing::ValuesIn(Cases()), OverlapSaveCaseName);

}  // namespace

TEST(OverlapSaveFilter, TransformLengthLeavesAHopOfAtLeastTheTaps) {
    for (int t : {1, 2, 16, 63, 64, 65, 127, 511, 561, 1001, 2049, 4097, 10000}) {
        const int l = OverlapSaveFilter::TransformLength(t);
        EXPECT_EQ(l & (l - 1), 0) << t;
        EXPECT_GE(l, 64) << t;
        EXPECT_GE(l - t + 1, t) << t;
    }
    EXPECT_EQ(OverlapSaveFilter::TransformLength(1001), 4096);
}

TEST(OverlapSaveFilter, WithoutTapsNothingIsWritten) {
    OverlapSaveFilter fast;
    EXPECT_FALSE(fast.HasTaps());
    EXPECT_FALSE(fast.Pays(100000, true));
    VecCplx32 x(4), h(1);
    x.Set({1.0f, 2.0f}, 4);
    VecCplx32 out(4);
    out.SetZero();
    fast.Filter(x.DataPtr(), out.DataPtr(), 4, h.DataPtr());
    EXPECT_EQ(out, VecCplx32(4));
    fast.SetTaps(VecCplx32());
    EXPECT_FALSE(fast.HasTaps());
    // Real data needs real taps.
    VecCplx32 taps(3);
    taps.Set({1.0f, 0.0f}, 3);
    fast.SetTaps(taps);
    VecReal32 r(4), ro(4), rh(2);
    r.Set(1.0f, 4);
    ro.SetZero();
    fast.Filter(r.DataPtr(), ro.DataPtr(), 4, rh.DataPtr());
    EXPECT_EQ(ro, VecReal32(4));
}

// A copy made mid-stream continues it like its source, independently (the
// shared set-up is never written).
TEST(OverlapSaveFilter, CopiesContinueTheStreamIndependently) {
    const std::vector<cd> h = TestSupport::RandomSignal(300, false, 5), x = TestSupport::RandomSignal(9000, false, 6);
    OverlapSaveFilter a;
    a.SetTaps(TestSupport::ToCplx(h));
    VecCplx32 history(299), in = TestSupport::ToCplx(x), outA(9000), outB(9000);
    history.SetZero();
    a.Filter(in.DataPtr(), outA.DataPtr(), 4000, history.DataPtr());
    OverlapSaveFilter b(a);
    VecCplx32 historyB = history;
    a.Filter(in.DataPtr(4000), outA.DataPtr(4000), 5000, history.DataPtr());
    b.Filter(in.DataPtr(4000), outB.DataPtr(4000), 5000, historyB.DataPtr());
    for (int i = 4000; i < 9000; ++i) {
        ASSERT_EQ(outA[i].re, outB[i].re) << i;
        ASSERT_EQ(outA[i].im, outB[i].im) << i;
    }
    OverlapSaveFilter c;
    c = b;
    EXPECT_EQ(c.GetTransformLength(), a.GetTransformLength());
}

// The streaming filter with the fast form: blocks long enough for it take
// it, short ones the direct kernel, on the same delay lines; tap counts on
// both sides of the switch-over and a real-tap filter fed real and complex
// data.  The stream stays within rounding of the exact convolution.
TEST(OverlapSaveFilter, TheStreamingFilterMayChangeFormFromBlockToBlock) {
    for (int t : {SFIRFilter::kFastTaps - 1, SFIRFilter::kFastTaps, 40, 300}) {
        for (Form form : {Form::CplxTaps, Form::RealTapsCplxData, Form::RealTapsRealData}) {
            SCOPED_TRACE(testing::Message() << t << " taps, " << FormName(form));
            const bool realTaps = form != Form::CplxTaps;
            const std::vector<cd> h = TestSupport::RandomSignal(t, realTaps, 40u + static_cast<unsigned>(t));
            const std::vector<cd> x = TestSupport::RandomSignal(60000, form == Form::RealTapsRealData, 41);
            const std::vector<cd> want = Exact(h, x);
            SFIRFilter f;
            f.EnableFastConvolution();
            if (realTaps) {
                f.SetTaps(TestSupport::ToReal(h));
            } else {
                f.SetTaps(TestSupport::ToCplx(h));
            }
            std::vector<cd> got;
            std::size_t pos = 0;
            for (const int s : RandomCuts(60000, t, 4000, 7)) {
                const std::vector<cd> part(x.begin() + static_cast<std::ptrdiff_t>(pos),
                                           x.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<std::size_t>(s)));
                if (form == Form::RealTapsRealData) {
                    VecReal32 v = TestSupport::ToReal(part);
                    f.Apply(v, false);
                    for (int i = 0; i < s; ++i) got.emplace_back(v[i], 0.0);
                } else {
                    VecCplx32 v = TestSupport::ToCplx(part);
                    f.Apply(v, false);
                    for (int i = 0; i < s; ++i) got.emplace_back(v[i].re, v[i].im);
                }
                pos += static_cast<std::size_t>(s);
            }
            ASSERT_EQ(got.size(), want.size());
            EXPECT_LE(RelativeError(got, want), 1e-5);
        }
    }
}

}  // namespace DSPL
