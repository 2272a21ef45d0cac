// The interpolated zoom transform against the weighted block's transform
// evaluated directly in double precision at every grid point (the block
// taken about its centre sample n / 2), complex and real blocks, grids that
// wrap and shifted grids; its refusals; and the interpolation kernel of the
// primitive layer on every code path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sigcore/dsp/InterpolatedGridDFT.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/infra/TargetLibFFT.h"
#include "sigcore/infra/TargetLibFIR.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {
using TestSupport::RandomSignal;

namespace {

using cd = std::complex<double>;

VecReal32 KaiserWeights(int n) {
    VecReal32 w;
    KaiserWindow(n, KaiserWindowStandard).GetCoefficients(w);
    return w;
}

VecReal32 HannWeights(int n) {
    VecReal32 w(n);
    for (int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n));
    return w;
}

// sum w[i] x[i] exp(-j 2 pi f (i - n/2) / fs)
cd WindowedDftAt(const std::vector<cd>& x, const VecReal32& w, double f, double fs) {
    const int n = w.GetSize();
    cd sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(w[i]) * x[static_cast<std::size_t>(i)] *
               std::polar(1.0, -2.0 * std::numbers::pi * f * (i - n / 2) / fs);
    return sum;
}

double WeightSum(const VecReal32& w) {
    double s = 0.0;
    for (int i = 0; i < w.GetSize(); ++i) s += w[i];
    return s;
}

struct GridCase {
    const char* name;
    int n;
    double fs, f0, df;
    int m;
};

// The worst error at the checked points, relative to the weights' sum.
double WorstGridError(const VecCplx32& got, const std::vector<cd>& x, const VecReal32& w, const GridCase& c,
                      double shift, int every) {
    double worst = 0.0;
    for (int k = 0; k < c.m; k += every) {
        const cd want = WindowedDftAt(x, w, c.f0 + shift + k * c.df, c.fs);
        worst = std::max(worst, std::abs(cd(got[k].re, got[k].im) - want));
    }
    return worst / WeightSum(w);
}

// A random real block of n samples rounded to float: windowed gets it times
// w, the result is the rounded samples themselves (the oracle's input).
std::vector<cd> WindowedRealSignal(int n, const VecReal32& w, unsigned seed, VecReal32& windowed) {
    const std::vector<cd> x = RandomSignal(n, true, seed);
    windowed.Resize(n);
    std::vector<cd> rounded(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float v = static_cast<float>(x[static_cast<std::size_t>(i)].real());
        windowed[i] = v * w[i];
        rounded[static_cast<std::size_t>(i)] = v;
    }
    return rounded;
}

}  // namespace

TEST(InterpolatedGridDFT, ComplexBlocksOnTheirGrid) {
    const GridCase cases[] = {
        // The stepped spectrum's 2 GHz step: 416 samples, 306 points of 138.9 kHz about 0.
        {"stepped", 416, 56e6, -20e6 - 17 * 2.5e6 / 36, 2.5e6 / 18, 306},
        // A grid past +fs/2, wrapping into the negative bins.
        {"wrapping", 600, 56e6, 18e6, 50e3, 400},
        // More points than samples, a wide grid.
        {"dense", 100, 10e6, -4.9e6, 9.8e6 / 999, 1000},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const VecReal32& w : {KaiserWeights(c.n), HannWeights(c.n)}) {
            InterpolatedGridDFT dft;
            ASSERT_TRUE(dft.SetParameters(w, c.fs, c.m, c.f0, c.df, false, 0.0, InterpolatedGridDFT::MAX_LENGTH));
            EXPECT_LE(dft.GetLength(), 4 * c.n);
            const std::vector<cd> x = RandomSignal(c.n, false, 7u + static_cast<unsigned>(c.n));
            const VecCplx32 in = TestSupport::ToCplx<VecCplx32>(x);
            const std::vector<cd> rounded = TestSupport::FromCplx(in);
            VecCplx32 out;
            dft.Apply(out, in.GetPtr(0));
            ASSERT_EQ(out.GetSize(), c.m);
            EXPECT_LT(WorstGridError(out, rounded, w, c, 0.0, 1),
                      4e-7);
            // A copy computes the same values.
            InterpolatedGridDFT copy(dft);
            VecCplx32 again;
            copy.Apply(again, in.GetPtr(0));
            for (int k = 0; k < c.m; ++k) {
                ASSERT_EQ(again[k].re, out[k].re) << k;
                ASSERT_EQ(again[k].im, out[k].im) << k;
            }
        }
    }
}

TEST(InterpolatedGridDFT, RealWindowedBlocksWithShiftedGrids) {
    const GridCase cases[] = {
        // The Lumo worked example: 833 samples at 112 MS/s, 801 points over 8 .. 48 MHz.
        {"lumo", 833, 112e6, 8e6, 50e3, 801},
        {"short", 40, 1e6, 0.1e6, 1e3, 300},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VecReal32 w = KaiserWeights(c.n);
        InterpolatedGridDFT dft;
        const double maxShift = 0.5 * c.df;
        ASSERT_TRUE(dft.SetParameters(w, c.fs, c.m, c.f0, c.df, true, maxShift, InterpolatedGridDFT::MAX_LENGTH));
        VecReal32 windowed;
        const std::vector<cd> rounded = WindowedRealSignal(c.n, w, 3u, windowed);
        for (double shift : {0.0, maxShift, -maxShift, 0.3 * c.df}) {
            SCOPED_TRACE(shift);
            VecCplx32 out;
            dft.ApplyWindowed(out, windowed.GetPtr(0), shift);
            ASSERT_EQ(out.GetSize(), c.m);
            EXPECT_LT(WorstGridError(out, rounded, w, c, shift, 1), 4e-7);
        }
        VecCplx32 out;
        EXPECT_THROW(dft.ApplyWindowed(out, windowed.GetPtr(0), 1.01 * maxShift), DSPLException);
        EXPECT_THROW(dft.Apply(out, nullptr), DSPLException);
    }
}

// The form that windows the caller's block itself: the block comes back
// windowed, and the grid has the same bits as windowing first (blocks longer
// and shorter than its pieces, odd lengths).
TEST(InterpolatedGridDFT, WindowingInPlaceMatchesWindowingFirst) {
    for (int n : {833, 4097, 20001}) {
        SCOPED_TRACE(n);
        const VecReal32 w = KaiserWeights(n);
        const double fs = 112e6, df = 40e6 / 800;
        InterpolatedGridDFT dft;
        ASSERT_TRUE(dft.SetParameters(w, fs, 801, 8e6, df, true, df / 2, InterpolatedGridDFT::MAX_LENGTH));
        VecReal32 windowed;
        WindowedRealSignal(n, w, 9u, windowed);
        const std::vector<cd> x = RandomSignal(n, true, 9u);
        VecReal32 block(n);
        for (int i = 0; i < n; ++i) block[i] = static_cast<float>(x[static_cast<std::size_t>(i)].real());
        VecCplx32 first, fused;
        dft.ApplyWindowed(first, windowed.GetPtr(0), 0.25 * df);
        dft.ApplyWindowed(fused, block.GetPtr(0), w.GetPtr(0), 0.25 * df);
        ASSERT_EQ(fused.GetSize(), first.GetSize());
        for (int i = 0; i < n; ++i) ASSERT_EQ(block[i], windowed[i]) << i;
        for (int k = 0; k < first.GetSize(); ++k) {
            ASSERT_EQ(fused[k].re, first[k].re) << k;
            ASSERT_EQ(fused[k].im, first[k].im) << k;
        }
        EXPECT_THROW(dft.ApplyWindowed(fused, block.GetPtr(0), nullptr, 0.0), DSPLException);
    }
}

TEST(InterpolatedGridDFT, LongBlockAtTheLumoNarrowResolution) {
    // 249,671 samples (RBW 1 kHz at 112 MS/s) on 90,513 points: the same
    // transform length as the block's power of two.
    const GridCase c{"narrow", 249671, 112e6, 8e6, 40e6 / 90512, 90513};
    const VecReal32 w = KaiserWeights(c.n);
    InterpolatedGridDFT dft;
    ASSERT_TRUE(dft.SetParameters(w, c.fs, c.m, c.f0, c.df, true, c.df / 2, InterpolatedGridDFT::MAX_LENGTH));
    EXPECT_EQ(dft.GetLength(), 262144);
    VecReal32 windowed;
    const std::vector<cd> rounded = WindowedRealSignal(c.n, w, 5u, windowed);
    VecCplx32 out;
    const double shift = -0.2 * c.df;
    dft.ApplyWindowed(out, windowed.GetPtr(0), shift);
    ASSERT_EQ(out.GetSize(), c.m);
    EXPECT_LT(WorstGridError(out, rounded, w, c, shift, 1811),
              4e-7);
}

TEST(InterpolatedGridDFT, Refusals) {
    const VecReal32 w = KaiserWeights(416);
    InterpolatedGridDFT dft;
    // Real blocks: the grid must stay clear of 0 and fs/2.
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 100, -1e6, 10e3, true, 0.0, InterpolatedGridDFT::MAX_LENGTH));
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 100, 27e6, 10e3, true, 0.0, InterpolatedGridDFT::MAX_LENGTH));
    // No transform within the length allowed.
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 100, 1e6, 10e3, false, 0.0, 256));
    // A flat window on a transform as long as the block leaves errors above the bound.
    VecReal32 flat(1000);
    flat.Set(1.0f, 0);
    EXPECT_FALSE(dft.SetParameters(flat, 56e6, 100, 1e6, 10e3, false, 0.0, 1024));
    EXPECT_TRUE(dft.SetParameters(flat, 56e6, 100, 1e6, 10e3, false, 0.0, 2048));
    EXPECT_EQ(dft.GetLength(), 2048);
    // Invalid values.
    EXPECT_FALSE(dft.SetParameters(VecReal32(), 56e6, 100, 1e6, 10e3, false, 0.0, 2048));
    EXPECT_FALSE(dft.SetParameters(w, 0.0, 100, 1e6, 10e3, false, 0.0, 2048));
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 0, 1e6, 10e3, false, 0.0, 2048));
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 100, 1e6, -1.0, false, 0.0, 2048));
    EXPECT_FALSE(dft.SetParameters(w, 56e6, 100, NAN, 10e3, false, 0.0, 2048));
    EXPECT_FALSE(dft.IsConfigured());
    VecCplx32 out;
    const VecCplx32 in(416);
    EXPECT_THROW(dft.Apply(out, in.GetPtr(0)), DSPLException);
}

TEST(InterpolatedGridDFT, InterpolationKernelOnEveryCodePath) {
    // Random bins and table, positions over many rows and fractions; every
    // path gives the same bits, near the double-precision sum.
    constexpr int BINS = 300;
    const std::vector<cd> bins = RandomSignal(BINS, false, 11u);
    const VecCplx32 src = TestSupport::ToCplx<VecCplx32>(bins);
    constexpr int PHASES = 1 << TargetLibFFT::INTERP_PHASE_BITS;
    const double scale = static_cast<double>(std::int64_t{1} << TargetLibFFT::INTERP_POSITION_BITS);
    for (int taps : {8, 16}) {
        SCOPED_TRACE(taps);
        const std::vector<cd> t = RandomSignal(PHASES * 2 * taps, true, 13u);
        std::vector<float> table(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) table[i] = static_cast<float>(t[i].real());
        const std::int64_t pos = std::llround((taps + 0.123456) * scale);
        // Whole groups and a tail on every path; the longer grid also spans
        // several runs of outputs whose fractions are formed together.
        for (const auto& [n, stepBins] : {std::pair{77, 3.0371}, std::pair{301, 0.8173}}) {
            SCOPED_TRACE(n);
            const std::int64_t step = std::llround(stepBins * scale);
            VecCplx32 first;
            for (int path : {TargetLibFIR::PathAvx512, TargetLibFIR::PathAvx2, TargetLibFIR::PathBaseline}) {
                if (TargetLibFIR::LimitCodePath(path) != path) continue;
                VecCplx32 out(n);
                TargetLibFFT::InterpolateBins_32fc(src.GetPtr(0), pos, step, n, table.data(), taps, out.GetPtr(0));
                for (int k = 0; k < n; ++k) {
                    const std::int64_t p = pos + k * step;
                    const std::int64_t whole = p >> TargetLibFFT::INTERP_POSITION_BITS;
                    const double rows = static_cast<double>(p - (whole << TargetLibFFT::INTERP_POSITION_BITS)) / scale * PHASES;
                    const int row = static_cast<int>(rows);
                    const double u = rows - row;
                    cd want = 0.0;
                    for (int j = 0; j < taps; ++j) {
                        const float* r = table.data() + static_cast<std::size_t>(row) * 2 * taps;
                        const int c = TargetLibFFT::InterpColumn(taps, j);
                        want += (r[c] + u * r[taps + c]) * cd(src[static_cast<int>(whole) - taps / 2 + 1 + j].re,
                                                              src[static_cast<int>(whole) - taps / 2 + 1 + j].im);
                    }
                    ASSERT_LT(std::abs(cd(out[k].re, out[k].im) - want), 1e-5 * taps) << "path " << path << " k " << k;
                }
                if (first.GetSize() == 0) first = out;
                for (int k = 0; k < n; ++k) {
                    ASSERT_EQ(out[k].re, first[k].re) << "path " << path << " k " << k;
                    ASSERT_EQ(out[k].im, first[k].im) << "path " << path << " k " << k;
                }
            }
        }
        // Other tap counts write nothing.
        VecCplx32 untouched(4);
        untouched.SetZero();
        TargetLibFFT::InterpolateBins_32fc(src.GetPtr(0), pos, std::llround(3.0371 * scale), 4, table.data(), 12,
                                           untouched.GetPtr(0));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(untouched[k].re, 0.0f);
    }
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

}  // namespace DSPL
