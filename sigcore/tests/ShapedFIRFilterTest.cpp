// The shaped FIR filter family: the factory's tag table, the tap count
// recommendations, the pulse-shaping taps (Nyquist zeros, centre taps, DC
// gain, delay), the Hamming designs, block filtering against a convolution
// in double precision, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "sigcore/dsp/BandPassFilter.h"
#include "sigcore/dsp/FIRFilterFactory.h"
#include "sigcore/dsp/GaussRectFilter.h"
#include "sigcore/dsp/GaussianFilter.h"
#include "sigcore/dsp/HighPassFilter.h"
#include "sigcore/dsp/LowPassFilter.h"
#include "sigcore/dsp/RaisedCosineFilter.h"
#include "sigcore/dsp/RectangularFilter.h"
#include "sigcore/dsp/RootRaisedCosineFilter.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/DspTestSupport.h"
#include "sigcore/tests/FilterTestSupport.h"

namespace DSPL {

namespace {

using TestSupport::RealTaps;
using TestSupport::Sum;

// Compares the first half with the mirrored second half, so the middle tap of an odd count is not
// checked and an empty list passes. ASSERT_NEAR leaves this helper at the first mismatch, but the
// calling test carries on.
void ExpectSymmetric(const std::vector<double>& t, double tol) {
    const std::size_t n = t.size();
    for (std::size_t i = 0; i < n / 2; ++i) ASSERT_NEAR(t[i], t[n - 1 - i], tol) << i;
}

// Full convolution of h and x in double precision.
std::vector<std::complex<double>> Convolution(const std::vector<std::complex<double>>& h,
                                              const std::vector<std::complex<double>>& x) {
    // Both inputs need at least one element, because the sizes are unsigned and the length is
    // their sum less one: 5 taps and 100 samples give 104. The elements start at zero, which the
    // accumulation below relies on.
    std::vector<std::complex<double>> y(h.size() + x.size() - 1);
    for (std::size_t i = 0; i < h.size(); ++i)
        for (std::size_t j = 0; j < x.size(); ++j) y[i + j] += h[i] * x[j];
    return y;
}

// Gives real taps a zero imaginary part, so that the one Convolution serves both real and complex
// signals.
std::vector<std::complex<double>> AsComplex(const std::vector<double>& v) {
    return std::vector<std::complex<double>>(v.begin(), v.end());
}

}  // namespace

TEST(FIRFilterFactory, MakesTheClassOfEveryTagAndNothingForOtherValues) {
    struct Case {
        FIRFilterTypeTag tag;
        bool integral;
    };
    // Runs parallel to values below: made[i] must carry the number values[i], so a new tag has to
    // be entered in both at the same position.
    const Case made[] = {
        {FirRootRaisedCosine, false}, {FirRaisedCosine, false},      {FirGaussian, false},
        {FirGaussRect, true},         {FirRectangular, false},       {FirIS95TXMeasurement, false},
        {FirIS95TXEQMeasurement, false}, {FirIS95Reference, false},  {FirC4FMReverseShaping, false},
        {FirHDQPSKP25Measurement, false}, {FirLowPass, false},       {FirHighPass, false},
        {FirBandPass, false},         {FirIntegralGaussian, true},   {FirIntegralRect, true},
        {FirUserDefined, false},      {FirIntegralUserDefined, true},
    };
    // The numbers are written out to pin them: reordering the enumeration would fail here even if
    // the factory still worked. The gaps, such as 5 and 7 to 11, are tested for a null result at
    // the end.
    const int values[] = {1, 2, 3, 4, 6, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24};
    for (std::size_t i = 0; i < std::size(made); ++i) {
        EXPECT_EQ(static_cast<int>(made[i].tag), values[i]);
        // MakeFilter hands back a raw pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<FIRBaseFilter> f(FIRFilterFactory::MakeFilter(made[i].tag));
        // Has to be an ASSERT, since the lines after it dereference the pointer.
        ASSERT_NE(f, nullptr) << values[i];
        EXPECT_EQ(f->GetType(), made[i].tag);
        EXPECT_EQ(f->IsIntegralFilter(), made[i].integral) << values[i];
        EXPECT_FALSE(f->IsComplexFilter()) << values[i];
        // A filter fresh from the factory has had no SetParameters call, so it holds no taps and
        // reports zero delay.
        EXPECT_EQ(f->GetNofTaps(), 0);
        EXPECT_EQ(f->GetDelay(), 0.0f);
    }
    // GetType reports a tag but does not prove which class was built; the cast does. The temporary
    // unique_ptr lives until the end of the full expression, long enough for the comparison with
    // null.
    EXPECT_NE(dynamic_cast<RaisedCosineFilter*>(std::unique_ptr<FIRBaseFilter>(FIRFilterFactory::MakeFilter(FirRaisedCosine)).get()),
              nullptr);
    // The unused numbers between the tags, then values on either side of the range. A null result
    // is the factory's answer to an unknown tag, not an exception.
    for (int v : {0, 5, 7, 8, 9, 10, 11, 22, 25, -1, 100})
        EXPECT_EQ(FIRFilterFactory::MakeFilter(static_cast<FIRFilterTypeTag>(v)), nullptr) << v;
}

TEST(ShapedFIRFilter, RecommendedTapCounts) {
    struct Case {
        FIRFilterTypeTag tag;
        // The meaning of second and shape depends on the tag: symbol rate and roll-off for the
        // raised cosines, symbol rate and bandwidth-time product for the Gaussians, cutoff and an
        // unused value for FirRectangular.
        float fs, second, shape;
        int want;
    };
    // An even result is raised by one, which puts a tap on the centre: 10 * 8 / 0.5 = 160 becomes
    // 161, while 33 stays. NaN must end up at the same lower limit as a zero roll-off. The three
    // classic designs recommend 0, so their callers have to choose a count themselves.
    const Case cases[] = {
        {FirRaisedCosine, 8, 1, 0.35f, 101},        // 4.375 * 8 / 0.35 = 100
        {FirRaisedCosine, 8, 1, 0.0f, 35001},       // alpha below 0.001 counts as 0.001
        {FirRaisedCosine, 8, 1, NAN, 35001},
        {FirRootRaisedCosine, 8, 1, 0.35f, 201},    // 200
        {FirGaussian, 8, 1, 0.5f, 161},             // 160
        {FirGaussRect, 8, 1, 0.5f, 161},
        {FirRectangular, 1000, 100, 0.0f, 101},     // 10 fs / cutoff = 100
        {FirRectangular, 1000, 300, 0.0f, 33},      // 33.3 truncates to 33, already odd
        {FirIntegralRect, 8, 1, 0.0f, 81},
        {FirIntegralGaussian, 8, 1, 0.5f, 161},
        {FirRaisedCosine, 1e30f, 1, 0.35f, 2147483647},  // saturates instead of overflowing
        {FirLowPass, 1000, 100, 0.0f, 0},
        {FirHighPass, 1000, 100, 0.0f, 0},
        {FirBandPass, 1000, 100, 200, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FIRBaseFilter> f(FIRFilterFactory::MakeFilter(c.tag));
        EXPECT_EQ(f->GetRecommendedTapSize(c.fs, c.second, c.shape), c.want) << c.tag << " " << c.fs << " " << c.shape;
    }
}

TEST(ShapedFIRFilter, RaisedCosineHasNyquistZerosUnitGainAndCentredDelay) {
    RaisedCosineFilter f;
    // 8 samples per symbol and 101 taps put the centre at index 50 and reach 6.25 symbols to
    // either side.
    f.SetParameters(8.0f, 1.0f, 0.35f, 101);
    const std::vector<double> t = RealTaps(f);
    ASSERT_EQ(t.size(), 101u);
    EXPECT_EQ(f.GetNofTaps(), 101);
    EXPECT_EQ(f.GetDelay(), 50.0f);
    EXPECT_FLOAT_EQ(t[50], 0.125f);  // Ts / T
    // The pulse is zero at whole symbols away from its centre, here steps of 8 samples; 48 is the
    // last such step inside the 50 taps on a side.
    for (int k = 8; k <= 48; k += 8) {
        EXPECT_NEAR(t[50 + k], 0.0, 1e-8) << k;
        EXPECT_NEAR(t[50 - k], 0.0, 1e-8) << k;
    }
    ExpectSymmetric(t, 1e-7);
    // The tolerance is wider than for the single taps because cutting the pulse off after 6.25
    // symbols leaves a little of its area out.
    EXPECT_NEAR(Sum(t), 1.0, 2e-3);
    EXPECT_EQ(f.GetSamplingRate(), 8.0f);
    EXPECT_EQ(f.GetSymbolRate(), 1.0f);
    EXPECT_EQ(f.GetRoleoff(), 0.35f);
    // Starts with three elements to show that asking a real filter for complex taps empties the
    // vector rather than leaving old contents in it.
    VecCplx32 complexTaps(3);
    f.GetTaps(complexTaps);
    EXPECT_EQ(complexTaps.GetSize(), 0);

    // A tap count of 0 gives no taps.
    f.SetParameters(8.0f, 1.0f, 0.35f, 0);
    EXPECT_EQ(RealTaps(f).size(), 0u);
    EXPECT_EQ(f.GetNofTaps(), 0);
}

TEST(ShapedFIRFilter, RootRaisedCosineConvolvedWithItselfIsNyquist) {
    // fs = 8 Hz, Rs = 2 symbols/s: 4 samples per symbol; T = 0.5 s.
    RootRaisedCosineFilter f;
    // 129 taps at 4 samples per symbol reach 16 symbols to either side of index 64, long enough
    // for the truncated pulse to keep nearly all its energy.
    f.SetParameters(8.0f, 2.0f, 0.5f, 129);
    const std::vector<double> t = RealTaps(f);
    const double ts = 0.125, T = 0.5;
    // Ts / sqrt(T) times the pulse, which carries its own 1 / sqrt(T).
    EXPECT_NEAR(t[64], ts / T * (1.0 - 0.5 + 2.0 / std::numbers::pi), 1e-6);
    ExpectSymmetric(t, 1e-7);
    EXPECT_EQ(f.GetDelay(), 64.0f);
    // Matched filtering: rrc * rrc is a raised cosine whose peak is the
    // pulse energy times Ts / T (the pulse has unit energy), with zeros at
    // the other whole symbols.
    const auto rc = Convolution(AsComplex(t), AsComplex(t));
    // Convolving 129 taps with themselves gives 257 samples, whose centre is index 128, twice the
    // filter's delay of 64.
    const double peak = rc[128].real();
    EXPECT_NEAR(peak, ts / T, 2e-3);
    // Dividing by the peak makes the tolerance relative to it. One side is enough, since the
    // convolution of symmetric taps is itself symmetric.
    for (int k = 4; k <= 40; k += 4) EXPECT_NEAR(rc[128 + k].real() / peak, 0.0, 2e-3) << k;
}

TEST(ShapedFIRFilter, RectangularAndGaussianCentreTapsAndUnitGain) {
    RectangularFilter rect;
    rect.SetParameters(1000.0f, 100.0f, 101);
    std::vector<double> t = RealTaps(rect);
    EXPECT_NEAR(t[50], 0.1, 1e-7);  // 2B Ts = 100 / 1000
    ExpectSymmetric(t, 1e-7);
    EXPECT_EQ(rect.GetDelay(), 50.0f);
    // Zeros at multiples of 1 / cutoff = 10 samples.
    for (int k = 10; k <= 50; k += 10) EXPECT_NEAR(t[50 + k], 0.0, 1e-7) << k;
    RectangularFilter viaVirtual;
    // Goes through the four-argument SetParameters of the base class. The 123 stands where other
    // shapes take a third parameter; the taps must equal those of the direct call exactly, so it
    // has no effect here.
    static_cast<FIRBaseFilter&>(viaVirtual).SetParameters(1000.0f, 100.0f, 123.0f, 101);
    EXPECT_EQ(RealTaps(viaVirtual), t);

    GaussianFilter gauss;
    gauss.SetParameters(8.0f, 1.0f, 0.5f, 161);
    t = RealTaps(gauss);
    // The peak of a unit-area Gaussian with BT = 0.5 and a symbol period of 1, times the sample
    // spacing of 0.125: 0.5 * 3.0108 * 0.125 = 0.1882. The next line repeats the check against a
    // plain number, so a slip in this formula would show.
    EXPECT_NEAR(t[80], 0.5 * std::sqrt(2.0 * std::numbers::pi / std::log(2.0)) * 0.125, 1e-6);  // about 0.188
    EXPECT_NEAR(t[80], 0.188, 1e-3);
    EXPECT_NEAR(Sum(t), 1.0, 1e-5);
    ExpectSymmetric(t, 1e-7);

    // Gaussian-filtered rectangle, sigma = sqrt(ln 2) / (2 pi BT) symbols.
    GaussRectFilter gmsk;
    gmsk.SetParameters(8.0f, 1.0f, 0.3f, 41);
    t = RealTaps(gmsk);
    // For BT = 0.3 this is 0.8326 / 1.885, about 0.442 symbols.
    const double sigma = std::sqrt(std::log(2.0)) / (2.0 * std::numbers::pi * 0.3);
    for (int i = 0; i < 41; ++i) {
        // Time in symbols from the centre tap, index 20; the 41 taps run from -2.5 to 2.5.
        const double ti = (i - 20) * 0.125;
        // A one-symbol rectangle smoothed by the Gaussian is the difference of two error functions
        // at its edges. The factor 0.5 gives it unit area and 0.125 is the sample spacing. At the
        // centre this is erf(0.80) * 0.125, about 0.093.
        const double want = (std::erf((ti + 0.5) / (std::sqrt(2.0) * sigma)) - std::erf((ti - 0.5) / (std::sqrt(2.0) * sigma))) * 0.5 * 0.125;
        ASSERT_NEAR(t[i], want, 1e-6) << i;
    }
    EXPECT_NEAR(Sum(t), 1.0, 1e-4);
    EXPECT_TRUE(gmsk.IsIntegralFilter());
}

TEST(ShapedFIRFilter, ClassicDesignsAreTheHammingPrimitivesAtNormalisedCutoffs) {
    struct Case {
        FIRFilterTypeTag tag;
        float low, high;
        int n;
    };
    // The high-pass appears with 31 and with 30 taps to cover both parities. The low-pass and
    // high-pass rows leave the upper cutoff at 0.
    const Case cases[] = {{FirLowPass, 100.0f, 0.0f, 31}, {FirHighPass, 300.0f, 0.0f, 31},
                          {FirHighPass, 300.0f, 0.0f, 30}, {FirBandPass, 100.0f, 250.0f, 41}};
    for (const Case& c : cases) {
        std::unique_ptr<FIRBaseFilter> f(FIRFilterFactory::MakeFilter(c.tag));
        // Uses the base class's four-argument form, so one loop can drive three classes.
        f->SetParameters(1000.0f, c.low, c.high, c.n);
        std::vector<double> want(static_cast<std::size_t>(c.n));
        // The primitives take the cutoff as a fraction of the sampling rate, 100 / 1000 = 0.1. The
        // quotient is formed in float, which matters because the comparison below is exact.
        if (c.tag == FirLowPass) TargetLib::FIRGenLowpassWinHamming_64f(100.0f / 1000.0f, want.data(), c.n);
        if (c.tag == FirHighPass) TargetLib::FIRGenHighpassWinHamming_64f(300.0f / 1000.0f, want.data(), c.n);
        if (c.tag == FirBandPass) TargetLib::FIRGenBandpassWinHamming_64f(100.0f / 1000.0f, 250.0f / 1000.0f, want.data(), c.n);
        const std::vector<double> got = RealTaps(*f);
        ASSERT_EQ(got.size(), want.size());
        // The design is computed in double and its taps are rounded to float, so the reference is
        // narrowed the same way before testing for equality.
        for (int i = 0; i < c.n; ++i) ASSERT_EQ(got[i], static_cast<double>(static_cast<float>(want[i]))) << c.tag << " " << i;
        // Half of one less than the tap count, so an even count gives a half-sample delay: 30 taps
        // give 14.5.
        EXPECT_EQ(f->GetDelay(), (c.n - 1) * 0.5f);
    }
    LowPassFilter low;
    low.SetParameters(1000.0f, 100.0f, 31);
    EXPECT_NEAR(Sum(RealTaps(low)), 1.0, 1e-6);
    EXPECT_EQ(low.GetCutoffFrequency(), 100.0f);
    // The primitive refuses fewer than 5 taps: n zero taps.
    low.SetParameters(1000.0f, 100.0f, 4);
    EXPECT_EQ(RealTaps(low), std::vector<double>(4, 0.0));
    BandPassFilter band;
    band.SetParameters(1000.0f, 100.0f, 250.0f, 41);
    EXPECT_EQ(band.GetLowCutoffFrequency(), 100.0f);
    EXPECT_EQ(band.GetHighCutoffFrequency(), 250.0f);
    HighPassFilter high;
    high.SetParameters(1000.0f, 300.0f, 0.0f, 31);
    EXPECT_EQ(high.GetSamplingRate(), 1000.0f);
}

TEST(ShapedFIRFilter, ApplyKeepsTheFirstOrTheCentredConvolutionSamples) {
    const auto signal = TestSupport::RandomSignal(100, false, 7);
    const VecCplx32 x = TestSupport::ToCplx(signal);
    const VecReal32 xr = TestSupport::ToReal(signal);
    std::vector<std::complex<double>> xs(signal.size()), xrs(signal.size());
    for (int i = 0; i < 100; ++i) {
        // Both references are built from the float samples the filter receives, not from the
        // double signal, which keeps input rounding out of the comparison.
        xs[i] = {x[i].re, x[i].im};
        xrs[i] = x[i].re;
    }
    // An odd (5) and an even (4) tap count: the centred window starts
    // floor(L/2) samples into the convolution.
    LowPassFilter odd;
    odd.SetParameters(1000.0f, 150.0f, 5);
    RootRaisedCosineFilter even;
    even.SetParameters(4.0f, 1.0f, 0.5f, 4);
    // The casts give both pointers one type, which the braced list needs.
    for (FIRBaseFilter* f : {static_cast<FIRBaseFilter*>(&odd), static_cast<FIRBaseFilter*>(&even)}) {
        const std::vector<double> h = RealTaps(*f);
        const auto y = Convolution(AsComplex(h), xs);
        const auto yr = Convolution(AsComplex(h), xrs);
        for (bool centre : {true, false}) {
            // Both 5 / 2 and 4 / 2 give 2. The highest index read is then 99 + 2 = 101, inside the
            // 103 samples of the shorter convolution.
            const int offset = centre ? static_cast<int>(h.size()) / 2 : 0;
            VecCplx32 out;
            f->Apply(out, x, centre);
            // The output is as long as the input, not as the full convolution; the tail is
            // dropped.
            ASSERT_EQ(out.GetSize(), 100);
            for (int k = 0; k < 100; ++k) {
                ASSERT_NEAR(out[k].re, y[k + offset].real(), 1e-5) << h.size() << " " << k;
                ASSERT_NEAR(out[k].im, y[k + offset].imag(), 1e-5) << h.size() << " " << k;
            }
            VecReal32 outr;
            f->Apply(outr, xr, centre);
            ASSERT_EQ(outr.GetSize(), 100);
            for (int k = 0; k < 100; ++k) ASSERT_NEAR(outr[k], yr[k + offset].real(), 1e-5) << k;
            // Real input to complex output filters with the real taps.
            VecCplx32 outrc;
            f->Apply(outrc, xr, centre);
            ASSERT_EQ(outrc.GetSize(), 100);
            for (int k = 0; k < 100; ++k) {
                // Exact equality, unlike the checks against the double reference: the mixed form
                // must give the same floats as the real one.
                ASSERT_EQ(outrc[k].re, outr[k]) << k;
                ASSERT_EQ(outrc[k].im, 0.0f) << k;
            }
            // In place gives the same.
            VecReal32 inPlace = xr;
            // Input and output are the same object, so Apply must not overwrite samples it still
            // needs.
            f->Apply(inPlace, inPlace, centre);
            ASSERT_EQ(inPlace, outr);
            VecCplx32 inPlaceC = x;
            f->Apply(inPlaceC, inPlaceC, centre);
            ASSERT_EQ(inPlaceC, out);
        }
    }
}

TEST(ShapedFIRFilter, EmptyBlocksAndFiltersWithoutTaps) {
    RaisedCosineFilter f;
    // Sized differently from the input on purpose, so the check for 6 shows that Apply resizes the
    // output.
    VecReal32 out(5);
    VecReal32 in(6);
    for (int i = 0; i < 6; ++i) in[i] = static_cast<float>(i + 1);
    // No taps yet: the block comes out as zeros of its own length.
    f.Apply(out, in, true);
    ASSERT_EQ(out.GetSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0.0f);
    f.SetParameters(8.0f, 1.0f, 0.35f, 33);
    // Now the filter has taps and the block is empty: the output must shrink from 6 elements to
    // none.
    f.Apply(out, VecReal32(), true);
    EXPECT_EQ(out.GetSize(), 0);
    VecCplx32 outc(3);
    f.Apply(outc, VecCplx32(), false);
    EXPECT_EQ(outc.GetSize(), 0);
}

TEST(ShapedFIRFilter, CopiesCarryTheTapsAndFilterIndependently) {
    RaisedCosineFilter original;
    original.SetParameters(8.0f, 1.0f, 0.35f, 41);
    RaisedCosineFilter copy(original);
    EXPECT_EQ(RealTaps(copy), RealTaps(original));
    EXPECT_EQ(copy.GetDelay(), 20.0f);
    EXPECT_EQ(copy.GetType(), FirRaisedCosine);
    EXPECT_EQ(copy.GetRoleoff(), 0.35f);

    VecReal32 in(64), a, b;
    // Unit impulses 8 samples apart, one per symbol at the original's rates.
    for (int i = 0; i < 64; ++i) in[i] = (i % 8 == 0) ? 1.0f : 0.0f;
    original.Apply(a, in, true);
    // Happens between the two Apply calls: if the copy shared its taps with the source, b would
    // come from the new 17 taps and differ from a.
    original.SetParameters(8.0f, 2.0f, 0.9f, 17);  // the source moves on
    copy.Apply(b, in, true);
    EXPECT_EQ(a, b);
    EXPECT_NE(RealTaps(copy), RealTaps(original));

    RaisedCosineFilter assigned;
    // Assigned after the change, so it must take over the new 17 taps and symbol rate 2, not the
    // first design.
    assigned = original;
    EXPECT_EQ(RealTaps(assigned), RealTaps(original));
    EXPECT_EQ(assigned.GetNofTaps(), 17);
    EXPECT_EQ(assigned.GetSymbolRate(), 2.0f);
}

}  // namespace DSPL
