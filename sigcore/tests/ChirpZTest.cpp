// ChirpZ against the DFT where the grids coincide and against a DTFT oracle
// in extended precision elsewhere; the set-up rules (reuse, rebuild, sharing
// between objects and threads), copies and refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/tests/DspTestSupport.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using DSPL::TestSupport::FromCplx;
using DSPL::TestSupport::RandomSignal;
using DSPL::TestSupport::ToCplx;
using VecTest::ErrorCode;

namespace {

using cd = std::complex<double>;
using cld = std::complex<long double>;
constexpr long double TWO_PI = 6.283185307179586476925286766559L;

// out[k] = sum in[n] exp(-j 2 pi n (f0 + k df) / fs), the phase reduced to
// whole turns in extended precision.
std::vector<cd> Dtft(const std::vector<cd>& in, double fs, int m, double f0, double df) {
    const long double b = static_cast<long double>(f0) / fs;
    const long double a = static_cast<long double>(df) / fs;
    std::vector<cd> out(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        cld sum = 0;
        for (std::size_t n = 0; n < in.size(); ++n) {
            const long double turns = static_cast<long double>(n) * (b + a * k);
            const long double angle = -TWO_PI * (turns - std::rint(turns));
            sum += cld(in[n].real(), in[n].imag()) * cld(std::cos(angle), std::sin(angle));
        }
        out[static_cast<std::size_t>(k)] = cd(static_cast<double>(sum.real()), static_cast<double>(sum.imag()));
    }
    return out;
}

// The input as the transform sees it in single precision.
std::vector<cd> RoundedToFloat(const std::vector<cd>& x) {
    return FromCplx(ToCplx<VecCplx32>(x));
}

double MaxError(const std::vector<cd>& a, const std::vector<cd>& b) {
    double e = 0;
    for (std::size_t i = 0; i < a.size(); ++i) e = std::max(e, std::abs(a[i] - b[i]));
    return e;
}

double L2Norm(const std::vector<cd>& x) {
    double s = 0;
    for (const cd& v : x) s += std::norm(v);
    return std::sqrt(s);
}

// Runs one transform in the chosen precision; the result as doubles.
std::vector<cd> RunChirpZ(const std::vector<cd>& in, double fs, int m, double f0, double df, bool is64) {
    const int n = static_cast<int>(in.size());
    ChirpZ czt(n, fs, m, f0, df, is64);
    if (is64) {
        VecCplx64 out;
        czt.Apply(out, ToCplx<VecCplx64>(in));
        return FromCplx(out);
    }
    VecCplx32 out;
    czt.Apply(out, ToCplx<VecCplx32>(in));
    return FromCplx(out);
}

// Allowed error of a bin: a few rounding steps per butterfly stage of the
// length-L transforms, relative to the L2 norm of the input.
double ChirpZTolerance(bool is64, int l, const std::vector<cd>& in) {
    const double eps = is64 ? 1.1e-16 : 6e-8;
    return 8.0 * eps * (std::log2(static_cast<double>(l)) + 1.0) * (L2Norm(in) + 1e-30);
}

struct ChirpZCase {
    const char* name;
    int n;
    int m;
    double fs;
    double f0;
    double df;
    int fftLength;
};

// Grids that fall between the DFT bins, zooms, negative and zero steps,
// bins on both sides of zero, and the smallest transforms.
const ChirpZCase kDtftCases[] = {
    {"one_bin_of_100", 100, 1, 1e6, 123456.789, 1000.0, 128},
    {"single_sample", 1, 1, 10.0, 3.0, 1.0, 1},
    {"single_sample_many_bins", 1, 5, 10.0, -2.0, 1.0, 8},
    {"zoom_64_to_1000", 64, 1000, 112e6, 10e6, 1e3, 2048},
    {"both_sides_of_zero", 200, 41, 40e6, -2e6, 1e5, 256},
    {"negative_step", 150, 77, 1.0, 0.3, -0.001, 256},
    {"zero_step", 33, 7, 8.0, 1.25, 0.0, 64},
    {"more_inputs_than_bins", 1000, 24, 56e6, 7e6, 13579.0, 1024},
    {"whole_band_off_grid", 257, 300, 1.0, -0.5, 1.0 / 300, 1024},
};

std::string ChirpZCaseName(const testing::TestParamInfo<ChirpZCase>& info) {
    return info.param.name;
}

class ChirpZDtft : public testing::TestWithParam<ChirpZCase> {};

TEST_P(ChirpZDtft, DoublePrecisionMatchesTheOracle) {
    const ChirpZCase& c = GetParam();
    const std::vector<cd> in = RandomSignal(c.n, false, 11u + static_cast<unsigned>(c.n));
    ChirpZ czt(c.n, c.fs, c.m, c.f0, c.df, true);
    EXPECT_EQ(czt.GetFFTLength(), c.fftLength);
    const std::vector<cd> got = RunChirpZ(in, c.fs, c.m, c.f0, c.df, true);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.m));
    EXPECT_LE(MaxError(got, Dtft(in, c.fs, c.m, c.f0, c.df)), ChirpZTolerance(true, c.fftLength, in));
}

TEST_P(ChirpZDtft, SinglePrecisionMatchesTheOracle) {
    const ChirpZCase& c = GetParam();
    const std::vector<cd> in = RoundedToFloat(RandomSignal(c.n, false, 11u + static_cast<unsigned>(c.n)));
    const std::vector<cd> got = RunChirpZ(in, c.fs, c.m, c.f0, c.df, false);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.m));
    EXPECT_LE(MaxError(got, Dtft(in, c.fs, c.m, c.f0, c.df)), ChirpZTolerance(false, c.fftLength, in));
}

INSTANTIATE_TEST_SUITE_P(Grids, ChirpZDtft, testing::ValuesIn(kDtftCases), ChirpZCaseName);

// f0 = 0 and df = fs/N: the bins are those of the N-point DFT, for a power of
// two, a prime and a length that is neither.  fs = N keeps df = 1 exact, so
// the grids coincide to the last bit.
TEST(ChirpZ, EqualsTheDftWhereTheGridsCoincide) {
    for (int n : {8, 1021, 4096, 1000}) {
        const std::vector<cd> in = RandomSignal(n, false, static_cast<unsigned>(n));
        const double fs = n;
        for (bool is64 : {true, false}) {
            SCOPED_TRACE(testing::Message() << "N " << n << (is64 ? " double" : " single"));
            const std::vector<cd> x = is64 ? in : RoundedToFloat(in);
            std::vector<cd> dft;
            if (is64) {
                VecCplx64 out;
                FT().Forward(out, ToCplx<VecCplx64>(x));
                dft = FromCplx(out);
            } else {
                VecCplx32 out;
                FT().Forward(out, ToCplx<VecCplx32>(x));
                dft = FromCplx(out);
            }
            ChirpZ czt(n, fs, n, 0.0, fs / n, is64);
            const std::vector<cd> got = RunChirpZ(x, fs, n, 0.0, fs / n, is64);
            EXPECT_LE(MaxError(got, dft), 2.0 * ChirpZTolerance(is64, czt.GetFFTLength(), x));
        }
    }
    EXPECT_EQ(ChirpZ(8, 8.0, 8, 0.0, 1.0, false).GetFFTLength(), 16);
}

// The single-sample transform is in[0] itself: every chirp is 1 at n = k = 0.
TEST(ChirpZ, OneSampleOneBinIsTheSample) {
    ChirpZ czt(1, 1.0, 1, 0.25, 0.0, false);
    EXPECT_EQ(czt.GetFFTLength(), 1);
    VecCplx32 in(1), out;
    in[0] = {0.75f, -2.5f};
    czt.Apply(out, in);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_FLOAT_EQ(out[0].re, 0.75f);
    EXPECT_FLOAT_EQ(out[0].im, -2.5f);
}

TEST(ChirpZ, SingleAndDoublePrecisionAgree) {
    const std::vector<cd> in = RoundedToFloat(RandomSignal(500, false, 5));
    const std::vector<cd> a = RunChirpZ(in, 1e6, 333, -1e5, 700.0, false);
    const std::vector<cd> b = RunChirpZ(in, 1e6, 333, -1e5, 700.0, true);
    EXPECT_LE(MaxError(a, b), ChirpZTolerance(false, 1024, in));
}

// Only the first N samples count; longer inputs are accepted.
TEST(ChirpZ, ReadsTheFirstNSamples) {
    const std::vector<cd> in = RandomSignal(40, false, 6);
    std::vector<cd> longer = in;
    longer.resize(60, cd(5.0, 5.0));
    ChirpZ czt(40, 1.0, 9, 0.1, 0.01, true);
    VecCplx64 a, b;
    czt.Apply(a, ToCplx<VecCplx64>(in));
    czt.Apply(b, ToCplx<VecCplx64>(longer));
    EXPECT_EQ(FromCplx(a), FromCplx(b));
}

TEST(ChirpZ, OutputMayBeTheInput) {
    const std::vector<cd> in = RandomSignal(50, false, 7);
    ChirpZ czt(50, 10.0, 80, -5.0, 0.125, false);
    VecCplx32 separate;
    const VecCplx32 source = ToCplx<VecCplx32>(in);
    czt.Apply(separate, source);
    VecCplx32 v = source;
    czt.Apply(v, v);
    EXPECT_EQ(FromCplx(v), FromCplx(separate));
}

// Blocks of one size allocate nothing after the first: out keeps its buffer.
TEST(ChirpZ, ReusedOutputKeepsItsBuffer) {
    ChirpZ czt(64, 1.0, 100, 0.0, 0.002, false);
    const VecCplx32 in = ToCplx<VecCplx32>(RandomSignal(64, false, 8));
    VecCplx32 out;
    czt.Apply(out, in);
    const Cplx32* buffer = out.GetPtr(0);
    czt.Apply(out, in);
    EXPECT_EQ(out.GetPtr(0), buffer);
}

TEST(ChirpZSetParameters, SameValuesKeepTheSetUpOtherValuesReplaceIt) {
    ChirpZ czt(100, 1e3, 50, 10.0, 1.0, false);
    const ChirpZSetup* first = czt.GetSetup();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(czt.SetParameters(100, 1e3, 50, 10.0, 1.0, false));
    EXPECT_EQ(czt.GetSetup(), first);

    const std::vector<cd> in = RandomSignal(100, false, 9);
    EXPECT_TRUE(czt.SetParameters(100, 1e3, 50, 10.0, 1.5, false));
    EXPECT_NE(czt.GetSetup(), first);
    EXPECT_EQ(czt.GetDf(), 1.5);
    VecCplx32 out;
    czt.Apply(out, ToCplx<VecCplx32>(in));
    EXPECT_LE(MaxError(FromCplx(out), Dtft(RoundedToFloat(in), 1e3, 50, 10.0, 1.5)),
              ChirpZTolerance(false, 256, in));
}

TEST(ChirpZSetParameters, PrecisionChangeRebuildsForTheOtherPrecision) {
    ChirpZ czt(30, 1.0, 20, 0.0, 0.01, false);
    ASSERT_EQ(czt.GetSetup()->Single().filter.GetSize(), 64);
    EXPECT_EQ(czt.GetSetup()->Double().filter.GetSize(), 0);
    EXPECT_TRUE(czt.SetParameters(30, 1.0, 20, 0.0, 0.01, true));
    EXPECT_TRUE(czt.IsDoublePrecision());
    const ChirpZSetup* s = czt.GetSetup();
    EXPECT_EQ(s->Double().pre.GetSize(), 30);
    EXPECT_EQ(s->Double().filter.GetSize(), 64);
    EXPECT_EQ(s->Double().post.GetSize(), 20);
    EXPECT_EQ(s->Single().pre.GetSize(), 0);
    EXPECT_EQ(s->Single().filter.GetSize(), 0);
    EXPECT_EQ(s->Single().post.GetSize(), 0);

    VecCplx32 in32(30), out32;
    VecCplx64 in64(30), out64;
    EXPECT_EQ(ErrorCode([&] { czt.Apply(out32, in32); }), DSPL_ERR_INVALID_PARAMETER);
    czt.Apply(out64, in64);
    EXPECT_EQ(out64.GetSize(), 20);
}

// Objects of the same parameters share one set-up, one per precision.
TEST(ChirpZSetupCache, ObjectsOfTheSameParametersShareOneSetUp) {
    const double fs = 12345.678;  // unique to this test
    ChirpZ a(77, fs, 33, 1.0, 2.0, true);
    ChirpZ b(77, fs, 33, 1.0, 2.0, true);
    ChirpZ c(77, fs, 33, 1.0, 2.0, false);
    EXPECT_EQ(a.GetSetup(), b.GetSetup());
    EXPECT_NE(a.GetSetup(), c.GetSetup());

    // Dropped by every object, a set-up stays among the recent ones and is
    // found again.
    const ChirpZSetup* shared = a.GetSetup();
    a = ChirpZ();
    b = ChirpZ();
    ChirpZ again(77, fs, 33, 1.0, 2.0, true);
    EXPECT_EQ(again.GetSetup(), shared);
}

// The recent list is bounded: set-ups that no object holds are released once
// enough newer ones were made.
TEST(ChirpZSetupCache, UnusedSetUpsAreReleased) {
    const double fs = 2468.0;  // unique to this test
    for (int i = 0; i < 3 * ChirpZSetup::RECENT_COUNT; ++i) ChirpZ czt(16, fs, 16, i, 1.0, false);
    EXPECT_LE(ChirpZSetup::GetCachedCount(), ChirpZSetup::RECENT_COUNT);
    ChirpZ keep(16, fs, 16, 0.5, 1.0, false);
    for (int i = 0; i < 3 * ChirpZSetup::RECENT_COUNT; ++i) ChirpZ czt(16, fs, 16, 1000 + i, 1.0, false);
    // The recent ones and the one still held.
    EXPECT_LE(ChirpZSetup::GetCachedCount(), ChirpZSetup::RECENT_COUNT + 1);
    VecCplx32 in(16), out;
    keep.Apply(out, in);
    EXPECT_EQ(out.GetSize(), 16);
}

TEST(ChirpZCopy, CopiesGiveIdenticalResultsAndOutliveTheirSource) {
    const VecCplx64 in = ToCplx<VecCplx64>(RandomSignal(90, false, 10));
    auto original = std::make_unique<ChirpZ>(90, 2.0, 45, 0.2, 0.01, true);
    VecCplx64 expected;
    original->Apply(expected, in);
    ChirpZ copy(*original);
    ChirpZ assigned(10, 1.0, 10, 0.0, 0.1, false);
    assigned = *original;
    original.reset();
    VecCplx64 a, b;
    copy.Apply(a, in);
    assigned.Apply(b, in);
    EXPECT_EQ(FromCplx(a), FromCplx(expected));
    EXPECT_EQ(FromCplx(b), FromCplx(expected));
    EXPECT_EQ(assigned.GetN(), 90);
    EXPECT_EQ(assigned.GetFFTLength(), 256);

    ChirpZ unconfigured;
    ChirpZ copyOfNothing(unconfigured);
    EXPECT_EQ(copyOfNothing.GetFFTLength(), -1);
    copy = unconfigured;
    EXPECT_EQ(ErrorCode([&] { copy.Apply(a, in); }), DSPL_ERR_INVALID_PARAMETER);
}

TEST(ChirpZ, DefaultObjectIsUnconfiguredAndRefusesToRun) {
    ChirpZ czt;
    EXPECT_EQ(czt.GetN(), -1);
    EXPECT_EQ(czt.GetM(), -1);
    EXPECT_EQ(czt.GetFFTLength(), -1);
    EXPECT_EQ(czt.GetFs(), -1.0);
    EXPECT_EQ(czt.GetF0(), -1.0);
    EXPECT_EQ(czt.GetDf(), -1.0);
    EXPECT_EQ(czt.GetSetup(), nullptr);
    VecCplx32 in(4), out;
    EXPECT_EQ(ErrorCode([&] { czt.Apply(out, in); }), DSPL_ERR_INVALID_PARAMETER);
}

// Arguments that describe no transform leave the object unconfigured instead
// of building set-ups from them.
TEST(ChirpZSetParameters, RefusedArgumentsLeaveTheObjectUnconfigured) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        int n;
        double fs;
        int m;
        double f0;
        double df;
    };
    const Bad cases[] = {
        {0, 1.0, 8, 0.0, 0.1},  {8, 1.0, 0, 0.0, 0.1},  {-3, 1.0, 8, 0.0, 0.1}, {8, 0.0, 8, 0.0, 0.1},
        {8, nan, 8, 0.0, 0.1},  {8, 1.0, 8, nan, 0.1},  {8, 1.0, 8, 0.0, inf},  {1 << 29, 1.0, (1 << 29) + 2, 0.0, 0.1},
    };
    for (const Bad& c : cases) {
        ChirpZ czt(16, 1.0, 16, 0.0, 0.1, false);
        EXPECT_FALSE(czt.SetParameters(c.n, c.fs, c.m, c.f0, c.df, false)) << c.n << " " << c.fs << " " << c.m;
        EXPECT_EQ(czt.GetSetup(), nullptr);
        EXPECT_EQ(czt.GetFFTLength(), -1);
        VecCplx32 in(16), out;
        EXPECT_EQ(ErrorCode([&] { czt.Apply(out, in); }), DSPL_ERR_INVALID_PARAMETER);
    }
}

TEST(ChirpZ, ShortInputIsRefused) {
    ChirpZ czt(32, 1.0, 8, 0.0, 0.01, true);
    VecCplx64 in(31), out;
    EXPECT_EQ(ErrorCode([&] { czt.Apply(out, in); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(out.GetSize(), 0);
}

// Objects made at once on several threads for one new parameter set get one
// set-up between them and compute the same bins.
TEST(ChirpZSetupCache, ThreadsShareSetUpsSafely) {
    const std::vector<cd> in = RandomSignal(300, false, 12);
    const VecCplx32 block = ToCplx<VecCplx32>(in);
    VecCplx32 expected;
    ChirpZ(300, 3.0, 200, 0.1, 0.004, false).Apply(expected, block);

    constexpr int kThreads = 6;
    std::vector<std::vector<cd>> results(kThreads);
    std::vector<const ChirpZSetup*> setups(kThreads);
    std::vector<ChirpZ> objects(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Half of the threads run a parameter set of their own in between.
            for (int round = 0; round < 20; ++round) {
                ChirpZ& czt = objects[static_cast<std::size_t>(t)];
                if (t % 2 == 1 && round % 2 == 1) czt.SetParameters(300, 3.0, 200, 0.2 + t, 0.004, false);
                czt.SetParameters(300, 3.0, 200, 0.1, 0.004, false);
                VecCplx32 out;
                czt.Apply(out, block);
                results[static_cast<std::size_t>(t)] = FromCplx(out);
                setups[static_cast<std::size_t>(t)] = czt.GetSetup();
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[static_cast<std::size_t>(t)], FromCplx(expected)) << t;
        EXPECT_EQ(setups[static_cast<std::size_t>(t)], setups[0]) << t;
    }
}

}  // namespace
}  // namespace DSPL
