// The block FIR filter against a double-precision full convolution: the kept
// window (from the start or centred on the filter's delay, odd and even tap
// counts, taps longer than the block), every data and tap form, the quarter
// turn of the tap j, empty blocks and taps, in-place calls, and the output
// window that a centred call leaves and the next resize moves back; long taps
// on long blocks through the fast form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "sigcore/dsp/FIRFilter.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;
using TestSupport::FullConvolution;
using TestSupport::RandomSignal;

// The samples as the filter sees them (rounded to float), in double.
std::vector<cd> Rounded(const std::vector<cd>& x, bool real) {
    std::vector<cd> out;
    for (const cd& v : x)
        out.emplace_back(static_cast<float>(v.real()), real ? 0.0f : static_cast<float>(v.imag()));
    return out;
}

using TestSupport::At;

VecReal64 Real64(const std::vector<cd>& x) {
    VecReal64 v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) v[i] = x[static_cast<std::size_t>(i)].real();
    return v;
}

VecCplx64 Cplx64v(const std::vector<cd>& x) {
    VecCplx64 v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) v[i] = {x[static_cast<std::size_t>(i)].real(), x[static_cast<std::size_t>(i)].imag()};
    return v;
}

// out[k] against y[k + offset] for k < N, within tol.
template <typename V>
void ExpectWindow(const V& out, const std::vector<cd>& y, int offset, int n, double tol, const char* what) {
    ASSERT_EQ(out.GetSize(), n) << what;
    for (int k = 0; k < n; ++k)
        ASSERT_LT(std::abs(At(out, k) - y[static_cast<std::size_t>(k + offset)]), tol) << what << " sample " << k;
}

}  // namespace

TEST(FIRFilter, KeepsTheStartOrTheCentredWindowOfTheFullConvolution) {
    const struct {
        int taps, samples;
        bool centre;
        int offset;  // first convolution sample kept
    } cases[] = {
        {5, 100, true, 2}, {5, 100, false, 0}, {4, 100, true, 2},  {4, 100, false, 0},
        {1, 30, true, 0},  {1, 30, false, 0},  {9, 4, true, 4},    {9, 4, false, 0},
        {64, 300, true, 32}, {33, 300, true, 16},
    };
    FIRFilter filter;
    for (const auto& c : cases) {
        const std::vector<cd> h = Rounded(RandomSignal(c.taps, false, 1), false);
        const std::vector<cd> x = Rounded(RandomSignal(c.samples, false, 2), false);
        const std::vector<cd> hr = Rounded(h, true), xr = Rounded(x, true);
        const double tol = 1e-6 * (c.taps + 1);
        SCOPED_TRACE(testing::Message() << c.taps << " taps, " << c.samples << " samples, centre " << c.centre);

        VecReal32 realOut;
        filter.Apply(realOut, TestSupport::ToReal(hr), TestSupport::ToReal(xr), c.centre);
        ExpectWindow(realOut, FullConvolution(hr, xr), c.offset, c.samples, tol, "real taps, real data");

        VecCplx32 out;
        filter.Apply(out, TestSupport::ToReal(hr), TestSupport::ToCplx(x), c.centre);
        ExpectWindow(out, FullConvolution(hr, x), c.offset, c.samples, tol, "real taps, complex data");
        filter.Apply(out, TestSupport::ToCplx(h), TestSupport::ToCplx(x), c.centre);
        ExpectWindow(out, FullConvolution(h, x), c.offset, c.samples, tol, "complex taps, complex data");
        filter.Apply(out, TestSupport::ToCplx(h), TestSupport::ToReal(xr), c.centre);
        ExpectWindow(out, FullConvolution(h, xr), c.offset, c.samples, tol, "complex taps, real data");

        const std::vector<cd> hd = RandomSignal(c.taps, true, 3), xd = RandomSignal(c.samples, false, 4);
        VecCplx64 out64;
        filter.Apply(out64, Real64(hd), Cplx64v(xd), c.centre);
        ExpectWindow(out64, FullConvolution(hd, xd), c.offset, c.samples, 1e-13 * (c.taps + 1), "double");
    }
}

TEST(FIRFilter, AUnitImpulsePassesTheSignalAndTapJTurnsItAQuarter) {
    const VecCplx32 x = TestSupport::ToCplx(RandomSignal(50, false, 5));
    FIRFilter filter;
    for (const bool centre : {false, true}) {
        VecCplx32 same;
        VecReal32 one(1);
        one[0] = 1.0f;
        filter.Apply(same, one, x, centre);
        EXPECT_EQ(same, x);

        VecCplx32 j(1), turned;
        j[0] = {0.0f, 1.0f};
        filter.Apply(turned, j, x, centre);
        ASSERT_EQ(turned.GetSize(), x.GetSize());
        for (int i = 0; i < x.GetSize(); ++i) {
            EXPECT_EQ(turned[i].re, -x[i].im);
            EXPECT_EQ(turned[i].im, x[i].re);
        }
    }
}

TEST(FIRFilter, EmptyBlocksGiveEmptyOutputsAndNoTapsGiveZeros) {
    FIRFilter filter;
    VecReal32 taps(3);
    taps[1] = 1.0f;
    for (const bool centre : {false, true}) {
        VecReal32 out(7);
        filter.Apply(out, taps, VecReal32(), centre);
        EXPECT_EQ(out.GetSize(), 0);
        VecCplx32 outC(7);
        filter.Apply(outC, VecCplx32(2), VecCplx32(), centre);
        EXPECT_EQ(outC.GetSize(), 0);
        VecCplx64 out64(7);
        filter.Apply(out64, VecReal64(2), VecCplx64(), centre);
        EXPECT_EQ(out64.GetSize(), 0);

        // No taps: the zero filter, still one output per input.
        const VecCplx32 x = TestSupport::ToCplx(RandomSignal(6, false, 6));
        VecCplx32 zeros(3);
        zeros.Set({5.0f, 5.0f}, 3);
        filter.Apply(zeros, VecReal32(), x, centre);
        EXPECT_EQ(zeros, VecCplx32(6));
        VecReal32 realZeros;
        filter.Apply(realZeros, VecReal32(), TestSupport::ToReal(RandomSignal(4, true, 7)), centre);
        EXPECT_EQ(realZeros, VecReal32(4));
    }
}

TEST(FIRFilter, FiltersInPlace) {
    const std::vector<cd> h = RandomSignal(7, false, 8), x = RandomSignal(40, false, 9);
    FIRFilter filter;
    for (const bool centre : {false, true}) {
        VecCplx32 expected, data = TestSupport::ToCplx(x);
        filter.Apply(expected, TestSupport::ToCplx(h), data, centre);
        filter.Apply(data, TestSupport::ToCplx(h), data, centre);
        EXPECT_EQ(data, expected);

        VecReal32 expectedR, dataR = TestSupport::ToReal(x);
        filter.Apply(expectedR, TestSupport::ToReal(h), dataR, centre);
        filter.Apply(dataR, TestSupport::ToReal(h), dataR, centre);
        EXPECT_EQ(dataR, expectedR);
        VecReal32 tapsOut = TestSupport::ToReal(h);
        filter.Apply(tapsOut, tapsOut, TestSupport::ToReal(x), centre);
        EXPECT_EQ(tapsOut, expectedR);
    }
}

TEST(FIRFilter, ACentredCallNarrowsTheWindowAndTheNextResizeMovesItBack) {
    const std::vector<cd> h = Rounded(RandomSignal(5, true, 10), true), x = Rounded(RandomSignal(20, true, 11), true);
    const std::vector<cd> y = FullConvolution(h, x);
    FIRFilter filter;
    VecReal32 out;
    filter.Apply(out, TestSupport::ToReal(h), TestSupport::ToReal(x), true);
    const float* window = out.DataPtr();
    out.Resize(out.GetSize());
    // The window is back at the buffer start, two samples earlier, and shows
    // the convolution's first samples, kept in the buffer.
    EXPECT_EQ(window - out.DataPtr(), 2);
    EXPECT_NEAR(out[0], y[0].real(), 1e-6);
    EXPECT_NEAR(out[2], y[2].real(), 1e-6);

    // Uncentred calls on blocks of one length reuse the output's buffer.
    filter.Apply(out, TestSupport::ToReal(h), TestSupport::ToReal(x), false);
    const float* first = out.DataPtr();
    filter.Apply(out, TestSupport::ToReal(h), TestSupport::ToReal(x), false);
    EXPECT_EQ(out.DataPtr(), first);
}

TEST(FIRFilter, CopiesFilterAlike) {
    const std::vector<cd> h = RandomSignal(6, true, 12), x = RandomSignal(30, false, 13);
    FIRFilter source;
    VecCplx32 a, b, c;
    source.Apply(a, TestSupport::ToReal(h), TestSupport::ToCplx(x), true);
    FIRFilter copy(source);
    FIRFilter assigned;
    assigned = source;
    copy.Apply(b, TestSupport::ToReal(h), TestSupport::ToCplx(x), true);
    assigned.Apply(c, TestSupport::ToReal(h), TestSupport::ToCplx(x), true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

// Long taps on long blocks take the overlap-save form: the same kept windows
// within single-precision rounding of the signal's RMS, for every single-
// precision form, with the taps changing from call to call and the output
// being the taps' or the signal's vector.
TEST(FIRFilter, LongTapsOnLongBlocksKeepTheSameWindows) {
    FIRFilter filter;
    for (const int taps : {101, 1001}) {
        for (const bool centre : {false, true}) {
            const int samples = 7000;
            SCOPED_TRACE(testing::Message() << taps << " taps, centre " << centre);
            const std::vector<cd> h = Rounded(RandomSignal(taps, false, 20u + static_cast<unsigned>(taps)), false);
            const std::vector<cd> x = Rounded(RandomSignal(samples, false, 21), false);
            const std::vector<cd> hr = Rounded(h, true), xr = Rounded(x, true);
            const int offset = centre ? taps / 2 : 0;
            const auto check = [&](const auto& out, const std::vector<cd>& y, const char* what) {
                double power = 0;
                for (int k = 0; k < samples; ++k) power += std::norm(y[static_cast<std::size_t>(k + offset)]);
                ExpectWindow(out, y, offset, samples, 1e-5 * std::sqrt(power / samples), what);
            };
            VecReal32 realOut;
            filter.Apply(realOut, TestSupport::ToReal(hr), TestSupport::ToReal(xr), centre);
            check(realOut, FullConvolution(hr, xr), "real taps, real data");
            VecReal32 tapsOut = TestSupport::ToReal(hr);
            filter.Apply(tapsOut, tapsOut, TestSupport::ToReal(xr), centre);
            check(tapsOut, FullConvolution(hr, xr), "real taps, real data, out is the taps");

            VecCplx32 out;
            filter.Apply(out, TestSupport::ToReal(hr), TestSupport::ToCplx(x), centre);
            check(out, FullConvolution(hr, x), "real taps, complex data");
            filter.Apply(out, TestSupport::ToCplx(h), TestSupport::ToCplx(x), centre);
            check(out, FullConvolution(h, x), "complex taps, complex data");
            VecCplx32 data = TestSupport::ToCplx(x);
            filter.Apply(data, TestSupport::ToCplx(h), data, centre);
            check(data, FullConvolution(h, x), "complex taps, complex data, in place");
            filter.Apply(out, TestSupport::ToCplx(h), TestSupport::ToReal(xr), centre);
            check(out, FullConvolution(h, xr), "complex taps, real data");
        }
    }
}

}  // namespace DSPL
