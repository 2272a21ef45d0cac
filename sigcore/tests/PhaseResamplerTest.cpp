// PhaseResampler: the Lagrange weights and the integer shift for a table of
// phases (seen as the impulse response, against weights computed in double),
// real and complex forms, and the fractional delay measured on tones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sigcore/dsp/PhaseResampler.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// Lagrange basis polynomial of node i on the nodes 0 .. l-1, at t.
double LagrangeWeight(int l, int i, double t) {
    double w = 1.0;
    for (int j = 0; j < l; ++j)
        if (j != i) w *= (t - j) / (i - j);
    return w;
}

TEST(PhaseResampler, PreChargeIsTheFilterCentre) {
    const int cases[][2] = {{15, 7}, {4, 1}, {1, 0}, {2, 0}, {16, 7}, {31, 15}};
    PhaseResampler r;
    EXPECT_EQ(r.GetPreCharge(), 7);  // default length 15
    for (const auto& c : cases) {
        r.SetFilterLength(c[0]);
        EXPECT_EQ(r.GetPreCharge(), c[1]) << c[0];
    }
}

struct CoefCase {
    int length;
    float phase;
    int shiftIn;
    int shiftOut;
    double t;  // evaluation point of the weights; < 0: unit impulse at the centre
};

// The impulse response of one Apply is the coefficient vector.
TEST(PhaseResampler, LagrangeWeightsAndShiftForPhases) {
    const CoefCase cases[] = {
        {15, 0.3f, -99, 14, 6.7},    // search stops at k = 7
        {15, 0.0f, -99, 14, 7.0},    // weights of a node: the unit impulse at 7
        {15, -0.3f, 0, 14, 7.3},
        {15, 1.2f, 0, 15, 6.8},      // k = 8
        {15, 0.5f, 0, 14, 6.5},      // half way: the first point within half a sample
        {15, -0.5f, 0, 13, 6.5},
        {15, 100.0f, 5, 12, -1},     // out of reach after 14 steps: caller's shift + 7
        {15, -100.0f, 3, 10, -1},
        {4, 0.25f, 0, 2, 0.75},
        {4, -0.7f, 0, 1, 0.7},       // k = 0 already within half a sample
        {8, 0.4f, 0, 6, 2.6},        // even length: centre 3
        {1, 0.0f, 9, 9, -1},         // one tap: always the impulse
    };
    for (const CoefCase& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.phase);
        PhaseResampler r;
        r.SetFilterLength(c.length);
        const int n = c.length + 5;
        VecReal32 impulse(n), out;
        impulse[0] = 1.0f;
        int shift = c.shiftIn;
        r.Apply(out, shift, impulse, c.phase);
        EXPECT_EQ(shift, c.shiftOut);
        ASSERT_EQ(out.GetSize(), n);
        const int centre = (c.length - 1) / 2;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            double want = 0.0;
            if (i < c.length) want = c.t < 0 ? (i == centre ? 1.0 : 0.0) : LagrangeWeight(c.length, i, c.t);
            EXPECT_NEAR(out[i], want, 2e-6 * std::max(1.0, std::fabs(want))) << "tap " << i;
            sum += out[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);  // the weights reproduce a constant
    }
}

TEST(PhaseResampler, ComplexFormFiltersBothPartsLikeTheRealForm) {
    const VecCplx32 cin = TestSupport::ToCplx(TestSupport::RandomSignal(300, false, 21));
    VecReal32 re(300), im(300);
    for (int i = 0; i < 300; ++i) {
        re[i] = cin[i].re;
        im[i] = cin[i].im;
    }
    PhaseResampler r;
    VecCplx32 cout;
    VecReal32 rout, iout;
    int cs = 0, rs = 0, is = 0;
    r.Apply(cout, cs, cin, -0.35f);
    r.Apply(rout, rs, re, -0.35f);
    r.Apply(iout, is, im, -0.35f);
    EXPECT_EQ(cs, 14);
    EXPECT_EQ(rs, 14);
    EXPECT_EQ(is, 14);
    ASSERT_EQ(cout.GetSize(), 300);
    ASSERT_EQ(rout.GetSize(), 300);
    for (int i = 0; i < 300; ++i) {
        EXPECT_NEAR(cout[i].re, rout[i], 1e-6) << i;
        EXPECT_NEAR(cout[i].im, iout[i], 1e-6) << i;
    }
}

// A tone comes out as the tone at input position n - k + phase, k being the
// shift less the centre; the 15-point Lagrange filter is accurate far into
// the band and degrades toward the Nyquist frequency.
TEST(PhaseResampler, DelaysTonesByTheFraction) {
    struct {
        double freq;  // cycles per sample
        float phase;
        double maxErrorDb;
    } const cases[] = {
        {0.02, 0.3f, -100}, {0.1, 0.3f, -88}, {0.1, -0.45f, -88}, {-0.2, 0.7f, -70}, {0.3, 0.5f, -33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        SCOPED_TRACE(c.phase);
        const int n = 2000;
        VecCplx32 in(n), out;
        for (int i = 0; i < n; ++i) {
            const cd v = std::polar(1.0, 2.0 * std::numbers::pi * c.freq * i);
            in[i] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
        }
        PhaseResampler r;
        int shift = 0;
        r.Apply(out, shift, in, c.phase);
        const int k = shift - r.GetPreCharge();
        double err = 0;
        int count = 0;
        for (int i = 14; i < n; ++i, ++count)
            err += std::norm(cd(out[i].re, out[i].im) -
                             std::polar(1.0, 2.0 * std::numbers::pi * c.freq * (i - k + c.phase)));
        EXPECT_LT(10.0 * std::log10(err / count), c.maxErrorDb);
    }
}

TEST(PhaseResampler, EmptyAndInPlaceInputs) {
    PhaseResampler r;
    VecReal32 empty, out(4);
    int shift = 0;
    r.Apply(out, shift, empty, 0.3f);
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(shift, 14);
    VecCplx32 cempty, cout(4);
    r.Apply(cout, shift, cempty, 0.3f);
    EXPECT_EQ(cout.GetSize(), 0);

    // In place: the same values as into a separate vector.
    VecReal32 data(40), separate;
    for (int i = 0; i < 40; ++i) data[i] = static_cast<float>(std::sin(0.3 * i));
    r.Apply(separate, shift, data, 0.25f);
    r.Apply(data, shift, data, 0.25f);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(data[i], separate[i]);
}

TEST(PhaseResampler, RefusesFiltersWithoutTaps) {
    PhaseResampler r;
    TestSupport::ExpectInvalidParameter([&] { r.SetFilterLength(0); });
    TestSupport::ExpectInvalidParameter([&] { r.SetFilterLength(-4); });
    EXPECT_EQ(r.GetPreCharge(), 7);  // unchanged
}

TEST(PhaseResampler, CopiesAreIndependent) {
    PhaseResampler a;
    a.SetFilterLength(5);
    PhaseResampler b(a);
    PhaseResampler c;
    c = a;
    a.SetFilterLength(9);
    EXPECT_EQ(b.GetPreCharge(), 2);
    EXPECT_EQ(c.GetPreCharge(), 2);
    VecReal32 impulse(8), out;
    impulse[0] = 1.0f;
    int shift = 0;
    b.Apply(out, shift, impulse, 0.0f);
    EXPECT_EQ(shift, 4);
    EXPECT_EQ(out[2], 1.0f);
}

}  // namespace
}  // namespace DSPL
