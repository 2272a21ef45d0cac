// Spectral windows and the window factory: shapes and sums against closed
// forms computed in double precision, the equivalent noise bandwidths, the
// bandwidth constants of every constructor path, the Kaiser modes, the
// Taylor checks, and windowing of complex and real blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <typeinfo>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "sigcore/dsp/BlackmanHarrisWindow.h"
#include "sigcore/dsp/CISPR3dBWindow.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/dsp/FlatTopWindow.h"
#include "sigcore/dsp/GaussWindow.h"
#include "sigcore/dsp/HammingWindow.h"
#include "sigcore/dsp/HannWindow.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/dsp/TaylorWindow.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/tests/FilterTestSupport.h"
#include "sigcore/tests/VecTestSupport.h"
#include "sigcore/tests/WindowShapes.h"

namespace DSPL {
using DSPL::TestSupport::GaussShape;
using DSPL::TestSupport::KaiserShape;
using DSPL::TestSupport::Normalised;

namespace {

// The float store is widened to double without rounding, so two results from here compare equal
// only where the stored floats are equal. The exact EXPECT_EQ checks between windows rely on this.
std::vector<double> Coefficients(const Window& w) {
    VecReal32 c;
    w.GetCoefficients(c);
    std::vector<double> out(static_cast<std::size_t>(c.GetSize()));
    for (int i = 0; i < c.GetSize(); ++i) out[static_cast<std::size_t>(i)] = c[i];
    return out;
}

using TestSupport::Sum;

// Every coefficient within tol (relative to the largest) of the oracle.
void ExpectShape(const Window& w, const std::vector<double>& oracle, double tol, const std::string& what) {
    const std::vector<double> c = Coefficients(w);
    // ASSERT_EQ leaves only this helper, not the calling test, and it keeps the loop below from
    // indexing past the shorter of the two vectors.
    ASSERT_EQ(c.size(), oracle.size()) << what;
    // Normalised coefficients shrink as the window grows, so a fixed tolerance would become
    // meaningless for long windows. A Hann window of 1024 points peaks at 1/512, about 0.00195, so
    // a tol of 2e-6 allows an error of about 3.9e-9. The peak is taken over magnitudes because a
    // shape may have negative coefficients.
    double peak = 0.0;
    for (double x : oracle) peak = std::max(peak, std::fabs(x));
    for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], oracle[i], tol * peak) << what << " index " << i;
}

// The periodic cosine sum with signed coefficients a, normalised.
std::vector<double> CosineSum(int n, const std::vector<double>& a) {
    // The vector must start at zero because the terms are accumulated into it.
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Dividing the phase by n, not n - 1, gives the periodic form. The signs are carried in a:
        // {0.5, -0.5} with n = 8 gives 0.5 - 0.5 cos(0) = 0 at i = 0 and 0.5 - 0.5 cos(pi) = 1 at
        // i = 4.
        for (std::size_t t = 0; t < a.size(); ++t)
            w[static_cast<std::size_t>(i)] += a[t] * std::cos(static_cast<double>(t) * 2.0 * std::numbers::pi * i / n);
    }
    // The raw sum must not be zero. Hann coefficients with n = 1 would give 0/0 here, which is why
    // the one-point windows are tested without this oracle.
    return Normalised(w);
}

// The Taylor window by its textbook definition, in double precision.
std::vector<double> TaylorShape(int n, double levelDb, int nbar) {
    // levelDb is negative for sidelobes below the main lobe: -30 gives r = 10^1.5, about 31.6, and
    // a of about 1.32. A positive level makes r less than 1, where acosh has no real value.
    const double r = std::pow(10.0, -levelDb / 20.0);
    const double a = std::acosh(r) / std::numbers::pi;
    // sigma2 stretches the zeros of the ideal pattern so that they meet the regular zeros at nbar.
    // For -30 dB and nbar 4 it is 16 / (1.74 + 12.25), about 1.14.
    const double sigma2 = nbar * nbar / (a * a + (nbar - 0.5) * (nbar - 0.5));
    std::vector<double> w(static_cast<std::size_t>(n), 1.0);
    // Starts from the constant 1.0 already in w and adds one cosine per m, so nbar 1 skips the
    // loop and leaves a flat window.
    for (int m = 1; m < nbar; ++m) {
        double num = 1.0, den = 1.0;
        for (int j = 1; j < nbar; ++j) {
            num *= 1.0 - m * m / (sigma2 * (a * a + (j - 0.5) * (j - 0.5)));
            // The factor for j == m would be 1 - 1 = 0 and make the quotient infinite, so it is
            // left out. The cast prevents integer division, which would turn 1/4 into 0.
            if (j != m) den *= 1.0 - static_cast<double>(m * m) / (j * j);
        }
        // The sign alternates with m, positive for odd m. The factor 0.5 here cancels the 2.0
        // where the cosine is added.
        const double fm = (m % 2 == 1 ? 0.5 : -0.5) * num / den;
        for (int i = 0; i < n; ++i) {
            // Positions are measured from the centre (n - 1) / 2, so the result is symmetric end
            // to end, unlike the periodic cosine sums. For n = 64, x runs from -31.5/64 to
            // 31.5/64.
            const double x = (i - 0.5 * (n - 1)) / n;
            w[static_cast<std::size_t>(i)] += 2.0 * fm * std::cos(2.0 * std::numbers::pi * m * x);
        }
    }
    return Normalised(w);
}

// Computes n * sum(w^2) / sum(w)^2, which does not depend on the scale of w. A flat window gives
// 1. The eight-point Hann shape, with peak 1, has sum 4 and sum of squares 3, giving 8 * 3 / 16 =
// 1.5. An empty or zero-sum input would divide zero by zero.
double Enbw(const std::vector<double>& w) {
    double s = 0.0, q = 0.0;
    for (double x : w) {
        s += x;
        q += x * x;
    }
    return static_cast<double>(w.size()) * q / (s * s);
}

// Exposes the protected sum of the store for every shape.
template <typename W>
struct Probe : W {
    using W::W;
    // The explicit this-> is required: W is a dependent base, so an unqualified name would not be
    // looked up in it.
    float NBScale() const { return this->GetNBScaleFactor(); }
};

using VecTest::ErrorCode;

}  // namespace

// ---- shapes against closed forms ---------------------------------------------------

struct CosineCase {
    const char* name;
    // Takes the length, so one table row can build a fresh window for each size under test.
    std::function<std::unique_ptr<Window>(int)> make;
    // Signed cosine coefficients starting with the constant term, in the order CosineSum expects.
    std::vector<double> a;
};

TEST(Window, CosineSumShapesMatchClosedFormsAndSumToOne) {
    const std::vector<CosineCase> cases = {
        {"BlackmanHarris", [](int n) { return std::make_unique<BlackmanHarrisWindow>(n); },
         {0.35875, -0.48829, 0.14128, -0.01168}},
        {"FlatTop", [](int n) { return std::make_unique<FlatTopWindow>(n); },
         {0.21557895, -0.41663158, 0.277263158, -0.083578947, 0.006947368}},
        {"Hann", [](int n) { return std::make_unique<HannWindow>(n); }, {0.5, -0.5}},
        {"Hamming", [](int n) { return std::make_unique<HammingWindow>(n); }, {0.54, -0.46}},
    };
    for (const CosineCase& c : cases) {
        // Covers the shortest length with a usable sum for all four shapes, odd and even lengths,
        // and a long window where rounding has more terms to build up in.
        for (int n : {2, 7, 8, 255, 1024}) {
            const auto w = c.make(n);
            const std::string what = std::string(c.name) + " n=" + std::to_string(n);
            EXPECT_EQ(w->GetSize(), n) << what;
            ExpectShape(*w, CosineSum(n, c.a), 2e-6, what);
            // This bound is looser than the shape check because the rounding errors of up to 1024
            // floats add up in the sum.
            EXPECT_NEAR(Sum(Coefficients(*w)), 1.0, 1e-5) << what;
            // Periodic form: symmetric about n/2.
            const std::vector<double> k = Coefficients(*w);
            // Index 0 has no partner, so the loop starts at 1. The comparison is exact:
            // coefficients i and n - i must be the same float, so computing the two halves by
            // routes that round differently would fail here even within the shape tolerance.
            for (int i = 1; i < n; ++i) EXPECT_EQ(k[static_cast<std::size_t>(i)], k[static_cast<std::size_t>(n - i)]) << what;
        }
    }
}

TEST(Window, HannOfEightPointsIsThePeriodicForm) {
    const HannWindow w(8);
    const std::vector<double> c = Coefficients(w);
    const double expected[8] = {0, 0.1464466, 0.5, 0.8535534, 1, 0.8535534, 0.5, 0.1464466};
    // The raw values add up to 4: 2 * (0.1464466 + 0.5 + 0.8535534) + 1. Dividing by 4 gives the
    // unit-sum coefficients, with a peak of 0.25.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[static_cast<std::size_t>(i)], expected[i] / 4.0, 1e-7) << i;
    EXPECT_EQ(c[0], 0.0);
    EXPECT_NEAR(Sum(c), 1.0, 1e-6);
}

// A single nonzero value divided by itself is exactly 1, hence the exact comparisons. The Kaiser
// oracle cannot serve here, since its 2i / (n - 1) is 0/0 for n = 1.
TEST(Window, OnePointWindowsHoldTheSingleCoefficientOne) {
    EXPECT_EQ(Coefficients(BlackmanHarrisWindow(1)), std::vector<double>{1.0});
    EXPECT_EQ(Coefficients(GaussWindow(1)), std::vector<double>{1.0});
    EXPECT_EQ(Coefficients(KaiserWindow(1)), std::vector<double>{1.0});
    // A one-point Hann window is a single zero, which no scale brings to a
    // unit sum: it stands as the rectangular window.
    EXPECT_EQ(Coefficients(HannWindow(1)), std::vector<double>{1.0});
}

TEST(Window, RectangularIsOneOverN) {
    // The second argument has no effect on a rectangular window: 7 here and 2 below both leave
    // plain 1/n.
    const Window w(5, 7.0f);
    // The quotient is formed in float and then widened, because 1.0f / 5.0f is not the same number
    // as the double 0.2.
    EXPECT_EQ(Coefficients(w), std::vector<double>(5, static_cast<double>(1.0f / 5.0f)));
    Window r;
    EXPECT_EQ(r.GetSize(), 0);
    r.SetParameters(3, 2.0f);
    EXPECT_EQ(Coefficients(r), std::vector<double>(3, static_cast<double>(1.0f / 3.0f)));
}

TEST(Window, GaussIsSymmetricWithAlphaThreePointFive) {
    const GaussWindow w(5);
    const std::vector<double> c = Coefficients(w);
    EXPECT_EQ(c[0], c[4]);
    EXPECT_EQ(c[1], c[3]);
    ExpectShape(w, GaussShape(5, 3.5), 1e-6, "gauss 5");
    ExpectShape(GaussWindow(1000), GaussShape(1000, 3.5), 2e-6, "gauss 1000");

    GaussWindow g;
    g.SetParameters(64, 2.0f);
    ExpectShape(g, GaussShape(64, 2.0), 1e-6, "gauss alpha 2");
    // The one-argument form returns to alpha 3.5.
    g.SetParameters(5);
    EXPECT_EQ(Coefficients(g), c);
}

TEST(Window, KaiserShapesMatchTheBesselForm) {
    ExpectShape(KaiserWindow(256), KaiserShape(256, 16.71), 2e-6, "standard");
    // The mode argument selects beta 14.6 in place of the standard 16.71, while a float in the
    // same position is taken as beta itself.
    ExpectShape(KaiserWindow(255, KaiserWindowCISPR), KaiserShape(255, 14.6), 2e-6, "cispr");
    ExpectShape(KaiserWindow(100, 10.0f), KaiserShape(100, 10.0), 2e-6, "beta 10");
    ExpectShape(CISPR6dBWindow(512), KaiserShape(512, 14.6), 2e-6, "cispr 6 dB");
    ExpectShape(CISPR3dBWindow(512), KaiserShape(512, 14.6), 2e-6, "cispr 3 dB");
}

TEST(Window, KaiserModesAndConstantsFollowTheSetUpPath) {
    // Slot 1 returns a window made in the CISPR mode to the standard mode.
    KaiserWindow k(KaiserWindowCISPR);
    // The constant is already set although this window has no length yet, so it depends on the
    // mode and not on the coefficients.
    EXPECT_FLOAT_EQ(k.GetEffectiveRBWScaling(), 2.0859f);
    k.SetParameters(128);
    EXPECT_FLOAT_EQ(k.GetEffectiveRBWScaling(), 2.2292f);
    EXPECT_EQ(Coefficients(k), Coefficients(KaiserWindow(128)));
    // Slot 2 sets beta alone.
    k.SetParameters(128, KaiserWindowCISPR);
    // Passing a beta leaves the constant from the previous CISPR set-up in place, so 2.0859 is
    // still reported for a window of beta 5.
    k.SetParameters(128, 5.0f);
    EXPECT_FLOAT_EQ(k.GetEffectiveRBWScaling(), 2.0859f);
    ExpectShape(k, KaiserShape(128, 5.0), 2e-6, "beta 5");

    // The CISPR windows keep beta 14.6 through slot 1.
    CISPR6dBWindow six;
    six.SetParameters(512);
    EXPECT_FLOAT_EQ(six.GetEffectiveRBWScaling(), 2.9405f);
    EXPECT_EQ(Coefficients(six), Coefficients(CISPR6dBWindow(512)));
    EXPECT_EQ(Coefficients(CISPR3dBWindow(300)), Coefficients(KaiserWindow(300, KaiserWindowCISPR)));
    CISPR3dBWindow three;
    three.SetParameters(300);
    EXPECT_EQ(Coefficients(three), Coefficients(KaiserWindow(300, KaiserWindowCISPR)));
    // The 3 dB window has the coefficients of the CISPR mode but the bandwidth constant of the
    // standard Kaiser window. Equal coefficients therefore do not imply equal constants.
    EXPECT_FLOAT_EQ(three.GetEffectiveRBWScaling(), 2.2292f);
}

// The constant belongs to the path that built the window, not to its class alone. CISPR6dBWindow
// reports 2.9405 when built empty and 2.0859 when built with a length, and KaiserWindow drops to
// the rectangular 0.89 when built with a beta. Rerouting one constructor through another can
// change these values without touching any coefficient.
TEST(Window, BandwidthConstantsPerConstructorPath) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Window>()> make;
        float constant;
    };
    const std::vector<Case> cases = {
        {"Window()", [] { return std::make_unique<Window>(); }, 0.89f},
        {"Window(n, x)", [] { return std::make_unique<Window>(16, 3.0f); }, 0.89f},
        {"BlackmanHarris()", [] { return std::make_unique<BlackmanHarrisWindow>(); }, 1.9f},
        {"BlackmanHarris(n)", [] { return std::make_unique<BlackmanHarrisWindow>(16); }, 1.9f},
        {"FlatTop(n)", [] { return std::make_unique<FlatTopWindow>(16); }, 3.72f},
        {"Hann(n)", [] { return std::make_unique<HannWindow>(16); }, 1.44f},
        {"Hamming(n)", [] { return std::make_unique<HammingWindow>(16); }, 1.3f},
        {"Gauss()", [] { return std::make_unique<GaussWindow>(); }, 1.86f},
        {"Gauss(n)", [] { return std::make_unique<GaussWindow>(16); }, 1.86f},
        {"Kaiser()", [] { return std::make_unique<KaiserWindow>(); }, 2.2292f},
        {"Kaiser(cispr)", [] { return std::make_unique<KaiserWindow>(KaiserWindowCISPR); }, 2.0859f},
        {"Kaiser(n)", [] { return std::make_unique<KaiserWindow>(16); }, 2.2292f},
        {"Kaiser(n, cispr)", [] { return std::make_unique<KaiserWindow>(16, KaiserWindowCISPR); }, 2.0859f},
        {"Kaiser(n, beta)", [] { return std::make_unique<KaiserWindow>(16, 10.0f); }, 0.89f},
        {"CISPR6dB()", [] { return std::make_unique<CISPR6dBWindow>(); }, 2.9405f},
        {"CISPR6dB(n)", [] { return std::make_unique<CISPR6dBWindow>(16); }, 2.0859f},
        {"CISPR3dB()", [] { return std::make_unique<CISPR3dBWindow>(); }, 2.2292f},
        {"CISPR3dB(n)", [] { return std::make_unique<CISPR3dBWindow>(16); }, 2.2292f},
        {"Taylor(n)", [] { return std::make_unique<TaylorWindow>(16); }, 0.0f},
        {"Taylor(n, level)", [] { return std::make_unique<TaylorWindow>(16, -30.0f); }, 0.89f},
        {"Taylor(n, level, nbar)", [] { return std::make_unique<TaylorWindow>(16, -30.0f, 4); }, 0.89f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make()->GetEffectiveRBWScaling(), c.constant) << c.what;
}

TEST(Window, CISPR6dBConstantFollowsTheBandOfTheFrequency) {
    // The upper edge of each band is inclusive: 9000 Hz still gives 2.9605 and 9000.5 gives
    // 2.9405; 150000 Hz gives 2.9405 and 150001 gives 2.8405; 3e7 Hz gives 2.8405 and anything
    // just above it 2.9605. A negative frequency falls into the lowest band.
    const struct {
        double hz;
        float constant;
    } cases[] = {{9000.0, 2.9605f},   {9000.5, 2.9405f}, {150000.0, 2.9405f}, {150001.0, 2.8405f},
                 {1e6, 2.8405f},      {3e7, 2.8405f},    {3.0000001e7, 2.9605f}, {1e8, 2.9605f},
                 {-1.0, 2.9605f}};
    // One window without a length serves all rows, which also shows that each call replaces the
    // constant left by the one before.
    CISPR6dBWindow w;
    for (const auto& c : cases) {
        w.Set6dBBWParam(c.hz);
        EXPECT_EQ(w.GetEffectiveRBWScaling(), c.constant) << c.hz;
    }
    // The other shapes ignore it.
    KaiserWindow k(32);
    k.Set6dBBWParam(1e6);
    EXPECT_EQ(k.GetEffectiveRBWScaling(), 2.2292f);
}

// ---- equivalent noise bandwidth -----------------------------------------------------

TEST(Window, ENBWAgainstTheDoubleOracle) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<Window>()> make;
        double approx;  // the textbook value for long windows
    } cases[] = {
        {"rect", [] { return std::make_unique<Window>(1024, 0.0f); }, 1.0},
        {"hann", [] { return std::make_unique<HannWindow>(1024); }, 1.5},
        {"hamming", [] { return std::make_unique<HammingWindow>(1024); }, 1.3628},
        {"blackman-harris", [] { return std::make_unique<BlackmanHarrisWindow>(1024); }, 2.0044},
        {"flat-top", [] { return std::make_unique<FlatTopWindow>(1024); }, 3.7702},
        {"gauss", [] { return std::make_unique<GaussWindow>(1024); }, 3.5 / std::sqrt(std::numbers::pi)},
        {"kaiser", [] { return std::make_unique<KaiserWindow>(1024); }, 2.3540},
    };
    for (const auto& c : cases) {
        const auto w = c.make();
        // The oracle uses the window's own coefficients, so it checks only the arithmetic of
        // GetENBW. The textbook value below checks independently that the shape is right, with a
        // wider tolerance because it holds for long windows.
        const double oracle = Enbw(Coefficients(*w));
        EXPECT_NEAR(w->GetENBW(), oracle, 1e-5 * oracle) << c.what;
        EXPECT_NEAR(w->GetENBW(), c.approx, 2e-3 * c.approx) << c.what;
        // The power adjustment is the noise bandwidth in decibels: 1.5 for Hann gives about 1.76
        // dB.
        EXPECT_NEAR(w->GetPowerAdjustIndB(), 10.0 * std::log10(oracle), 1e-5) << c.what;
    }
    EXPECT_FLOAT_EQ(Window(37, 0.0f).GetENBW(), 1.0f);
}

// Without coefficients the squared sum in the denominator is zero. The test requires an error code
// in that case, both after a release and for a window that was never given a length.
TEST(Window, ENBWOfAWindowWithoutCoefficientsIsADivisionByZero) {
    HannWindow w(64);
    w.ReleaseCoefficients();
    EXPECT_EQ(w.GetSize(), 0);
    EXPECT_EQ(ErrorCode([&] { w.GetENBW(); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(ErrorCode([&] { w.GetPowerAdjustIndB(); }), DSPL_ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(ErrorCode([] { HannWindow().GetENBW(); }), DSPL_ERR_DIVIDE_BY_ZERO);
    // The constant survives the release; new coefficients can be computed.
    EXPECT_EQ(w.GetEffectiveRBWScaling(), 1.44f);
    w.SetParameters(64);
    EXPECT_EQ(w.GetSize(), 64);
}

// Reads the sum through the window's own protected method, where the shape tests add up a copy of
// the coefficients.
TEST(Window, StoreSumsToOneForEveryShape) {
    EXPECT_NEAR(Probe<Window>(100, 0.0f).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<BlackmanHarrisWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<FlatTopWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<HannWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<HammingWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<GaussWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<KaiserWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<CISPR6dBWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<CISPR3dBWindow>(100).NBScale(), 1.0f, 1e-6);
    EXPECT_NEAR(Probe<TaylorWindow>(100).NBScale(), 1.0f, 1e-6);
}

// ---- Taylor ----------------------------------------------------------------------------

TEST(Window, TaylorMatchesItsDefinitionAndIsSymmetric) {
    const TaylorWindow t(64);
    const std::vector<double> c = Coefficients(t);
    ASSERT_EQ(c.size(), 64u);
    // Pairs i with 63 - i, since this window is symmetric about its centre and not about n/2. A
    // small tolerance is allowed here, unlike the exact mirror check of the cosine windows.
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(63 - i)], 1e-8) << i;
    EXPECT_NEAR(Sum(c), 1.0, 1e-6);
    ExpectShape(t, TaylorShape(64, -30.0, 4), 1e-5, "taylor 64");
    ExpectShape(TaylorWindow(501, -45.0f, 8), TaylorShape(501, -45.0, 8), 1e-5, "taylor -45 dB");
    // The first window took its defaults, so this exact match pins them: level -30 dB, and the
    // same nbar whether or not the level is given.
    EXPECT_EQ(Coefficients(TaylorWindow(64, -30.0f)), c);
    // nbar 1 has no cosine terms: the rectangular window.
    ExpectShape(TaylorWindow(16, 0.0f, 1), std::vector<double>(16, 1.0 / 16), 1e-7, "nbar 1");
}

TEST(Window, TaylorSidelobesSitAtTheRequestedLevel) {
    // Peak sidelobe of the zero-padded spectrum, relative to the main lobe.
    const int n = 128;
    // Evaluates the spectrum on 128 * 32 = 4096 points, so each sidelobe is sampled finely enough
    // to catch its peak. Only half of the points are kept, as the spectrum of real coefficients
    // mirrors itself in magnitude.
    const int pad = 32;
    const std::vector<double> c = Coefficients(TaylorWindow(n, -35.0f, 6));
    std::vector<double> mag(static_cast<std::size_t>(n * pad / 2));
    for (std::size_t k = 0; k < mag.size(); ++k) {
        std::complex<double> s = 0.0;
        for (int i = 0; i < n; ++i)
            s += c[static_cast<std::size_t>(i)] * std::polar(1.0, -2.0 * std::numbers::pi * k * i / (n * pad));
        mag[k] = std::abs(s);
    }
    // The walk stops at the first local minimum, the edge of the main lobe. Searching for the peak
    // from bin 1 instead would find the main lobe itself.
    std::size_t k = 1;
    while (k + 1 < mag.size() && mag[k + 1] < mag[k]) ++k;  // walk down the main lobe
    double peak = 0.0;
    for (; k < mag.size(); ++k) peak = std::max(peak, mag[k]);
    // mag[0] is the sum of the coefficients, the top of the main lobe. A peak ratio of about
    // 0.0178 corresponds to -35 dB; the 0.5 dB margin allows for the Taylor design only
    // approximating the requested level.
    EXPECT_NEAR(20.0 * std::log10(peak / mag[0]), -35.0, 0.5);
}

TEST(Window, TaylorRefusesLevelsAndNbarsThatGiveNoShape) {
    // The usual textbook bound is nbar >= 2a^2 + 0.5. At -30 dB a is about 1.32 and the bound
    // about 3.98, so 3 is refused and 4 is accepted.
    EXPECT_EQ(ErrorCode([] { TaylorWindow(64, -30.0f, 3); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([] { TaylorWindow(64, -30.0f, 4); }), 0);
    // A level of +6 dB gives a ratio of about 0.5, for which acosh has no real value, so a larger
    // nbar cannot help.
    EXPECT_EQ(ErrorCode([] { TaylorWindow(64, 6.0f, 8); }), DSPL_ERR_INVALID_PARAMETER);
    // A refused set-up keeps the new length with coefficients of 1.0.
    TaylorWindow t(32);
    EXPECT_EQ(ErrorCode([&] { t.SetParameters(48, -30.0f, 2); }), DSPL_ERR_INVALID_PARAMETER);
    // After the refusal the coefficients add up to 48, not 1, so code that catches the error must
    // set the window up again before relying on the unit sum.
    EXPECT_EQ(Coefficients(t), std::vector<double>(48, 1.0));
}

// ---- windowing blocks --------------------------------------------------------------------

TEST(Window, ApplyWeightsBothPartsOfComplexSamples) {
    const HannWindow w(8);
    const std::vector<double> c = Coefficients(w);
    VecCplx32 in(8);
    // The two parts differ in size and sign, so swapping them or weighting only one would show.
    for (int i = 0; i < 8; ++i) in[i] = {1.0f + i, -2.0f * i};
    VecCplx32 out;
    w.Apply(out, in);
    ASSERT_EQ(out.GetSize(), 8);
    for (int i = 0; i < 8; ++i) {
        // Exact equality works because the cast recovers the stored float, leaving one float
        // product on each side.
        EXPECT_EQ(out[i].re, static_cast<float>(c[static_cast<std::size_t>(i)]) * in[i].re) << i;
        EXPECT_EQ(out[i].im, static_cast<float>(c[static_cast<std::size_t>(i)]) * in[i].im) << i;
    }
    VecCplx32 same(in);
    w.Apply(same);
    EXPECT_EQ(same, out);
    VecCplx32 self(in);
    // Source and destination are the same object, so Apply must not clear or overwrite samples it
    // has yet to read.
    w.Apply(self, self);
    EXPECT_EQ(self, out);
}

TEST(Window, ApplyWeightsRealSamplesInBothPrecisions) {
    const GaussWindow w(6);
    const std::vector<double> c = Coefficients(w);
    VecReal32 in(6);
    VecReal64 in64(6);
    for (int i = 0; i < 6; ++i) {
        in[i] = 0.5f + i;
        in64[i] = 0.5 + i;
    }
    VecReal32 out;
    VecReal64 out64;
    w.Apply(out, in);
    w.Apply(out64, in64);
    ASSERT_EQ(out.GetSize(), 6);
    ASSERT_EQ(out64.GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i], static_cast<float>(c[static_cast<std::size_t>(i)]) * in[i]);
        // The product is formed in double from the widened float coefficient. Rounding it through
        // float would break this exact comparison.
        EXPECT_EQ(out64[i], c[static_cast<std::size_t>(i)] * in64[i]);
    }
}

TEST(Window, BlocksOfAnotherLengthWeightOnlyTheOverlap) {
    // A longer block keeps its tail; a shorter one is weighted without
    // reaching past its end (the sanitizer builds check the latter).
    const Window w(4, 0.0f);
    VecCplx32 longer;
    longer.Set({2.0f, 2.0f}, 6);
    w.Apply(longer);
    // Each weight is 1/4, so index 3, the last one covered, becomes 2 * 0.25 = 0.5, and index 4 is
    // the first left alone.
    EXPECT_EQ(longer[3].re, 0.5f);
    EXPECT_EQ(longer[4].re, 2.0f);
    EXPECT_EQ(longer[5].im, 2.0f);
    VecCplx32 shorter;
    shorter.Set({2.0f, 2.0f}, 2);
    VecCplx32 out;
    w.Apply(out, shorter);
    // The output takes the length of the input block, 2, not that of the window, 4.
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[1].im, 0.5f);
    VecReal32 realLonger;
    realLonger.Set(4.0f, 5);
    VecReal32 realOut;
    w.Apply(realOut, realLonger);
    EXPECT_EQ(realOut[3], 1.0f);
    // With a separate output the unweighted tail has to be copied across, not left unset.
    EXPECT_EQ(realOut[4], 4.0f);
}

TEST(Window, NonPositiveLengthsLeaveNoCoefficients) {
    HannWindow h(16);
    // Setting length 0 also discards the 16 coefficients held before.
    h.SetParameters(0);
    EXPECT_EQ(h.GetSize(), 0);
    Window r(8, 0.0f);
    r.SetParameters(-3);
    EXPECT_EQ(r.GetSize(), 0);
    EXPECT_EQ(KaiserWindow(0).GetSize(), 0);
    EXPECT_EQ(GaussWindow(-1).GetSize(), 0);
    EXPECT_EQ(TaylorWindow(0).GetSize(), 0);
    VecCplx32 block;
    block.Set({3.0f, 1.0f}, 4);
    // With no coefficients the overlap is empty, so the block passes through unchanged instead of
    // being zeroed or refused.
    h.Apply(block);
    EXPECT_EQ(block[0].re, 3.0f);
}

// ---- copies and the factory -------------------------------------------------------------

TEST(Window, CopiesAndClonesAreDeepAndKeepTheClass) {
    CISPR6dBWindow w(64);
    w.Set6dBBWParam(1e6);
    const CISPR6dBWindow copy(w);
    std::unique_ptr<Window> clone(w.Clone());
    ASSERT_NE(dynamic_cast<CISPR6dBWindow*>(clone.get()), nullptr);
    // Changes both the length and the constant of the source after copying, so a copy sharing
    // either with it would fail the checks below.
    w.SetParameters(32);
    w.Set6dBBWParam(1e8);
    EXPECT_EQ(copy.GetSize(), 64);
    EXPECT_EQ(clone->GetSize(), 64);
    EXPECT_EQ(copy.GetEffectiveRBWScaling(), 2.8405f);
    EXPECT_EQ(clone->GetEffectiveRBWScaling(), 2.8405f);
    EXPECT_EQ(Coefficients(*clone), Coefficients(CISPR6dBWindow(64)));

    TaylorWindow t(40, -40.0f, 7);
    // The target starts with another length, so the assignment has to replace its coefficients and
    // size together.
    TaylorWindow u(8);
    u = t;
    t.SetParameters(8);
    EXPECT_EQ(Coefficients(u), Coefficients(TaylorWindow(40, -40.0f, 7)));
    std::unique_ptr<Window> tc(u.Clone());
    EXPECT_NE(dynamic_cast<TaylorWindow*>(tc.get()), nullptr);
    EXPECT_EQ(Coefficients(*tc), Coefficients(u));
}

TEST(WindowFactory, MakesEachTypeOrNull) {
    const struct {
        int type;
        float constant;  // < 0: null
        std::function<bool(Window*)> isClass;
    } cases[] = {
        {Rectangle, 0.89f, [](Window* w) { return typeid(*w) == typeid(Window); }},
        {BlackmanHarris, 1.9f, [](Window* w) { return dynamic_cast<BlackmanHarrisWindow*>(w) != nullptr; }},
        {FlatTop, 3.72f, [](Window* w) { return dynamic_cast<FlatTopWindow*>(w) != nullptr; }},
        {Hann, 1.44f, [](Window* w) { return dynamic_cast<HannWindow*>(w) != nullptr; }},
        {Gauss, 1.86f, [](Window* w) { return dynamic_cast<GaussWindow*>(w) != nullptr; }},
        {CISPR, 2.9405f, [](Window* w) { return dynamic_cast<CISPR6dBWindow*>(w) != nullptr; }},
        {Mil6dB, 2.9405f, [](Window* w) { return dynamic_cast<CISPR6dBWindow*>(w) != nullptr; }},
        {Kaiser, 2.2292f, [](Window* w) { return typeid(*w) == typeid(KaiserWindow); }},
        {Hamming, 1.3f, [](Window* w) { return dynamic_cast<HammingWindow*>(w) != nullptr; }},
        {CISPR3dB, 2.2292f, [](Window* w) { return dynamic_cast<CISPR3dBWindow*>(w) != nullptr; }},
        {Blackman, -1, nullptr},   {Barlett, -1, nullptr},     {Triangular, -1, nullptr},
        {Tukey, -1, nullptr},      {Chebyshev, -1, nullptr},   {UserDefined, -1, nullptr},
        {None, -1, nullptr},       {17, -1, nullptr},          {-1, -1, nullptr},
    };
    for (const auto& c : cases) {
        // The cast lets the table pass values such as 17 and -1, which must give null like the
        // types that have no window.
        Window* w = WindowFactory::MakeWindow(static_cast<WindowType>(c.type));
        if (c.constant < 0) {
            EXPECT_EQ(w, nullptr) << c.type;
            EXPECT_EQ(WindowFactory::MakeWindow(static_cast<WindowType>(c.type), 16, 1.0f), nullptr) << c.type;
            // Must skip the rest: the null rows have no isClass function, and calling an empty
            // std::function throws.
            continue;
        }
        ASSERT_NE(w, nullptr) << c.type;
        EXPECT_TRUE(c.isClass(w)) << c.type;
        // Windows made from the type alone carry their constant but no coefficients, so
        // SetParameters has to follow before they can weight anything.
        EXPECT_EQ(w->GetSize(), 0) << c.type;
        EXPECT_EQ(w->GetEffectiveRBWScaling(), c.constant) << c.type;
        WindowFactory::ReleaseWindow(w);
    }
    WindowFactory::ReleaseWindow(nullptr);
}

TEST(WindowFactory, SizedWindowsTakeTheParameter) {
    std::unique_ptr<Window> k(WindowFactory::MakeWindow(Kaiser, 256, 10.0f));
    // The factory's Kaiser window keeps the standard constant even with a given beta, whereas
    // constructing KaiserWindow(n, beta) directly reports 0.89.
    EXPECT_EQ(k->GetEffectiveRBWScaling(), 2.2292f);
    ExpectShape(*k, KaiserShape(256, 10.0), 2e-6, "kaiser beta 10");
    std::unique_ptr<Window> g(WindowFactory::MakeWindow(Gauss, 33, 2.5f));
    ExpectShape(*g, GaussShape(33, 2.5), 1e-6, "gauss alpha 2.5");
    // Hann has no shape parameter, so the 9.0 must leave no trace in the coefficients.
    std::unique_ptr<Window> h(WindowFactory::MakeWindow(Hann, 16, 9.0f));
    EXPECT_EQ(Coefficients(*h), Coefficients(HannWindow(16)));
    std::unique_ptr<Window> c(WindowFactory::MakeWindow(CISPR, 64, 14.6f));
    EXPECT_EQ(Coefficients(*c), Coefficients(CISPR6dBWindow(64)));
    // This is the constant of the window built empty; the sized constructor of the same class
    // reports 2.0859.
    EXPECT_EQ(c->GetEffectiveRBWScaling(), 2.9405f);
}

}  // namespace DSPL
