// The commensurate-grid zoom spectrum against the chirp-z sum written out
// in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "meascore/GridDFT.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// The length is fs / df when that is a whole number Q with m <= Q <= maxLength, otherwise 0. 56e6
// / 125e3 gives 448 = 2^6 * 7, while 56e6 / (2.5e6 / 18) gives 403.2. 704e3 / 1e3 = 704 = 64 * 11
// is whole, yet refused for its factor of 11.
TEST(GridDFTTest, CommensurateLength) {
    struct {
        const char* what;
        double fs;
        int m;
        double df;
        int maxLength;
        int q;
    } cases[] = {
        {"56 MS/s, 125 kHz", 56e6, 330, 125e3, 1024, 448},
        {"as many points as bins", 56e6, 448, 125e3, 1024, 448},
        {"more points than bins", 56e6, 449, 125e3, 1024, 0},
        {"longer than allowed", 56e6, 330, 125e3, 447, 0},
        {"not a whole number", 56e6, 306, 2.5e6 / 18, 1024, 0},
        {"almost a whole number", 56e6, 330, 56e6 / (448 + 1e-8), 1024, 0},
        {"a factor of 11", 704e3, 100, 1e3, 1024, 0},
        {"zero step", 56e6, 330, 0.0, 1024, 0},
        {"negative step", 56e6, 330, -125e3, 1024, 0},
        {"no points", 56e6, 0, 125e3, 1024, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GridDFT::CommensurateLength(c.fs, c.m, c.df, c.maxLength), c.q) << c.what;
}

TEST(GridDFTTest, EqualsTheZoomSpectrum) {
    // Shorter and longer blocks than Q (448 bins at 125 kHz) and a grid
    // starting half a bin off.
    struct {
        int n;
        int m;
        // -20.5625e6 / 125e3 is -164.5, the half-bin start; the other starts are whole multiples
        // of DF.
        double f0;
    } cases[] = {{416, 330, -20.5625e6}, {1000, 300, -1e6}, {448, 448, 3e6}, {2000, 17, 0.0}};
    constexpr double FS = 56e6, DF = 125e3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const auto x = TestSupport::RandomSignal(c.n, false, static_cast<unsigned>(c.n));
        const VecCplx32 in = TestSupport::ToCplx(x);
        VecReal32 w(c.n);
        for (int i = 0; i < c.n; ++i) w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / c.n));
        GridDFT dft;
        // The limit of 1 << 20 lies far above 448, so the length cap plays no part here.
        ASSERT_TRUE(dft.SetParameters(w, FS, c.m, c.f0, DF, 1 << 20));
        EXPECT_EQ(dft.GetLength(), 448);
        VecCplx32 out;
        dft.Apply(out, in.GetPtr(0));
        // The output holds all 448 bins even when c.m is 17; only the first c.m are compared.
        ASSERT_EQ(out.GetSize(), 448);
        // The reference sum uses the samples after rounding to float, so input rounding is not
        // counted as transform error.
        const auto xs = TestSupport::FromCplx(in);
        double worst = 0.0, scale = 0.0;
        for (int k = 0; k < c.m; ++k) {
            cd want = 0.0;
            for (int i = 0; i < c.n; ++i)
                want += static_cast<double>(w[i]) * xs[static_cast<std::size_t>(i)] *
                        std::polar(1.0, -2.0 * std::numbers::pi * i * (c.f0 + k * DF) / FS);
            worst = std::max(worst, std::abs(cd(out[k].re, out[k].im) - want));
            scale = std::max(scale, std::abs(want));
        }
        // The bound follows the largest expected bin, since a per-bin relative error would blow up
        // near zeros. For n = 416 it is about 4.1e-5 of scale.
        EXPECT_LT(worst, 2e-6 * scale * std::sqrt(c.n));
    }
}

TEST(GridDFTTest, RefusesGridsItCannotServe) {
    GridDFT dft;
    VecReal32 w(416);
    w.Set(1.0f, 416);
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 306, -20e6, 2.5e6 / 18, 1024));
    EXPECT_FALSE(dft.IsConfigured());
    // The same grid is accepted below, so the empty window alone causes this refusal.
    EXPECT_FALSE(dft.SetParameters(VecReal32(), 56e6, 330, -20e6, 125e3, 1024));
    EXPECT_TRUE(dft.SetParameters(w, 56e6, 330, -20e6, 125e3, 1024));
    EXPECT_TRUE(dft.IsConfigured());
}

}  // namespace
}  // namespace DSPL
