// One-port error correction: error terms from raw standards made with known
// terms, the correction's round trip, the segment table and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "meascore/VnaOnePortCorrection.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/Interpolation.h"
#include "sigcore/math/InterpolationFactory.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

// Flips the process-wide interpolation switch for the tests of the
// monotone path.
struct VnaOnePortCorrectionTestAccess {
    // The switch is a static member, so it acts on all correction objects at once. It counts while
    // SetMeasurementFrequencies interpolates; terms already computed keep their values when it
    // changes.
    static void UsePchip(bool on) { VnaOnePortCorrection::VNA_USE_PCHIP = on; }
    // Sets the switch for one scope and clears it again, also on failure.
    struct PchipScope {
        PchipScope() { UsePchip(true); }
        // Clears to false instead of restoring an earlier value, so scopes must not be nested: the
        // end of an inner one would switch the outer one off too.
        ~PchipScope() { UsePchip(false); }
        // A copy would clear the switch in its own destructor while the original scope is still
        // open.
        PchipScope(const PchipScope&) = delete;
        PchipScope& operator=(const PchipScope&) = delete;
    };
};

namespace {

using cd = std::complex<double>;
using TermFn = std::function<cd(double)>;

using TestSupport::At;
Cplx64 C(cd z) { return {z.real(), z.imag()}; }

// Keeps the values in the order given and checks nothing, so the refusal tests can pass unsorted,
// repeated and NaN frequencies through it.
VecReal64 Freqs(std::initializer_list<double> hz) {
    VecReal64 f(static_cast<int>(hz.size()));
    int i = 0;
    for (double v : hz) f[i++] = v;
    return f;
}

// Each row is one band as {lower, upper}. The third column is filled with -1 so that a correction
// reading more than the two bounds would give wrong terms.
MatReal64 Segments(std::initializer_list<std::pair<double, double>> rows) {
    MatReal64 m(static_cast<int>(rows.size()), 3);
    int r = 0;
    for (const auto& [lo, hi] : rows) {
        m[r][0] = lo;
        m[r][1] = hi;
        m[r][2] = -1.0;  // further columns take no part
        ++r;
    }
    return m;
}

// The one-port model: what a standard of reflection g reads as.
cd Measured(cd ed, cd es, cd er, cd g) { return ed + er * g / (1.0 - es * g); }

// Error terms that vary linearly with frequency (in GHz), so that every
// interpolator reproduces them between calibration points.
struct Terms {
    // Each function takes the frequency as it stands in the test's lists, in Hz, and gives one
    // complex term.
    TermFn ed, es, er;
};
// With a slope of 0.01 at 2 GHz the varying part is 0.01 * 2 = 0.02, so Ed = 0.04 - 0.004i, Es =
// 0.09 + 0.07i and Er = 0.92 - 0.198i. Tests with frequencies around 1 Hz use slopes near 1e8 to
// get variations of similar size. The lambdas hold slope by value and may outlive this call.
Terms LinearTerms(double slope) {
    return {[=](double f) { return cd(0.02 + slope * f * 1e-9, -0.01 + 0.3 * slope * f * 1e-9); },
            [=](double f) { return cd(0.1 - 0.5 * slope * f * 1e-9, 0.05 + slope * f * 1e-9); },
            [=](double f) { return cd(0.9 + slope * f * 1e-9, -0.2 + 0.1 * slope * f * 1e-9); }};
}

// Raw responses of actual open go, short gs and an ideal load under terms t.
struct Raw {
    VecCplx64 open, shrt, load;
};
// go and gs need at least one entry per frequency of f; they are indexed without a check.
Raw RawStandards(const Terms& t, const VecReal64& f, const std::vector<cd>& go, const std::vector<cd>& gs) {
    const int n = f.GetSize();
    Raw r{VecCplx64(n), VecCplx64(n), VecCplx64(n)};
    for (int i = 0; i < n; ++i) {
        const double hz = f[i];
        r.open[i] = C(Measured(t.ed(hz), t.es(hz), t.er(hz), go[static_cast<std::size_t>(i)]));
        r.shrt[i] = C(Measured(t.ed(hz), t.es(hz), t.er(hz), gs[static_cast<std::size_t>(i)]));
        // With g = 0 the model collapses to Ed, so the load reading is the directivity term
        // itself, whatever Es and Er are.
        r.load[i] = C(Measured(t.ed(hz), t.es(hz), t.er(hz), 0.0));
    }
    return r;
}
// Ideal standards reflect +1 (open) and -1 (short) at all frequencies, which is what the Init
// forms without actual reflections assume.
Raw RawIdeal(const Terms& t, const VecReal64& f) {
    return RawStandards(t, f, std::vector<cd>(static_cast<std::size_t>(f.GetSize()), 1.0),
                        std::vector<cd>(static_cast<std::size_t>(f.GetSize()), -1.0));
}

// Rows 0..2 of real and imaginary parts, as the matrix forms take them.
void ToRows(const Raw& r, MatReal64& re, MatReal64& im) {
    // The open response sets the column count; the other two must be as long.
    const int n = r.open.GetSize();
    re.Resize(3, n);
    im.Resize(3, n);
    // The row order open, short, load is the contract of the matrix forms of Init. Swapping two
    // rows would still give finite terms, but wrong ones.
    const VecCplx64* rows[3] = {&r.open, &r.shrt, &r.load};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n; ++i) {
            re[k][i] = (*rows[k])[i].re;
            im[k][i] = (*rows[k])[i].im;
        }
}

// Real and imaginary parts are held to tol separately. A tol of 0 demands equality, which the
// tests of uncorrected points use.
void ExpectNear(cd got, cd want, double tol, const char* what, int i) {
    EXPECT_NEAR(got.real(), want.real(), tol) << what << " " << i;
    EXPECT_NEAR(got.imag(), want.imag(), tol) << what << " " << i;
}

// f lists the frequencies at which the terms are expected: the calibration list for the Cal
// getters, the sweep for the Meas getters.
void ExpectTerms(const VecCplx64& ed, const VecCplx64& es, const VecCplx64& er, const Terms& t, const VecReal64& f,
                 double tol) {
    // The sizes come first because the loop indexes all three vectors by f. A failed assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(ed.GetSize(), f.GetSize());
    ASSERT_EQ(es.GetSize(), f.GetSize());
    ASSERT_EQ(er.GetSize(), f.GetSize());
    for (int i = 0; i < f.GetSize(); ++i) {
        ExpectNear(At(ed, i), t.ed(f[i]), tol, "Ed", i);
        ExpectNear(At(es, i), t.es(f[i]), tol, "Es", i);
        ExpectNear(At(er, i), t.er(f[i]), tol, "Er", i);
    }
}

template <typename Call>
void ExpectCode(int code, Call&& call) {
    // Only DSPLException is caught. Another exception type leaves the helper and gtest reports it
    // as a failure of the test.
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), code);
    }
}

}  // namespace

// With a = open - load and b = short - load the model gives Es = (a + b) / (a - b) and Er = -2ab /
// (a - b). Here a = 1 and b = -1, so Es = 0 and Er = 2 / 2 = 1, and a correction with these terms
// must change nothing.
TEST(VnaOnePortCorrection, IdealRawStandardsGiveTheIdentity) {
    const VecReal64 f = Freqs({1e9, 2e9, 3e9, 4e9});
    VecCplx64 open(4), shrt(4), load(4);
    open.Set(Cplx64{1.0, 0.0}, 4);
    shrt.Set(Cplx64{-1.0, 0.0}, 4);
    VnaOnePortCorrection corr(f, open, shrt, load, MatReal64());
    ASSERT_TRUE(corr.IsCalValid());
    const Terms identity{[](double) { return cd(0.0); }, [](double) { return cd(0.0); },
                         [](double) { return cd(1.0); }};
    // The tolerance is 0: the inputs are small whole numbers, so the terms have to come out
    // without any rounding.
    ExpectTerms(corr.GetCalEd(), corr.GetCalEs(), corr.GetCalEr(), identity, f, 0.0);

    VecCplx64 m(4), out;
    for (int i = 0; i < 4; ++i) m[i] = {0.1 * i, -0.3 + 0.05 * i};
    // The last argument picks the terms: false takes those at the calibration points, true those
    // interpolated to the sweep. No sweep has been set yet, so only false can work here.
    corr.ApplyCorrection(out, m, false);
    EXPECT_TRUE(out == m);
    const VecReal64 sweep = Freqs({1.5e9, 2.5e9, 3.5e9});
    corr.SetMeasurementFrequencies(sweep);
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), identity, sweep, 1e-15);
    VecCplx64 m3 = m;
    // The sweep has three points and data longer than the terms are refused, so the four readings
    // are cut to three first.
    m3.Truncate(0, 3);
    corr.ApplyCorrection(out, m3, true);
    ASSERT_EQ(out.GetSize(), 3);
    for (int i = 0; i < 3; ++i) ExpectNear(At(out, i), At(m3, i), 1e-15, "corrected", i);
}

TEST(VnaOnePortCorrection, TermsFromRawStandardsAndTheRoundTrip) {
    // Raw data made with known terms: the derived terms are those terms, and
    // correcting a device's raw reading gives back its reflection.  Ideal
    // standards through both the vector and the matrix form, actual ones
    // through the third form.
    const VecReal64 f = Freqs({0.5e9, 1.25e9, 2e9, 6e9});
    const Terms t = LinearTerms(0.01);
    // The reflections drift away from +1 and -1 with frequency, the open from 0.99 - 0.02i down to
    // 0.7 - 0.5i. Treating them as ideal would miss the expected terms by far more than the
    // tolerance.
    const std::vector<cd> go = {cd(0.99, -0.02), cd(0.97, -0.08), cd(0.93, -0.15), cd(0.7, -0.5)};
    const std::vector<cd> gs = {cd(-0.995, 0.01), cd(-0.98, 0.06), cd(-0.96, 0.12), cd(-0.8, 0.45)};

    const Raw ideal = RawIdeal(t, f);
    const Raw actual = RawStandards(t, f, go, gs);
    MatReal64 idealRe, idealIm, actualRe, actualIm;
    ToRows(ideal, idealRe, idealIm);
    ToRows(actual, actualRe, actualIm);
    VecCplx64 vgo(4), vgs(4);
    for (int i = 0; i < 4; ++i) {
        vgo[i] = C(go[static_cast<std::size_t>(i)]);
        vgs[i] = C(gs[static_cast<std::size_t>(i)]);
    }

    VnaOnePortCorrection fromVectors(f, ideal.open, ideal.shrt, ideal.load, MatReal64());
    VnaOnePortCorrection fromRows(f, idealRe, idealIm, MatReal64());
    VnaOnePortCorrection withKit;
    withKit.Init(f, actualRe, actualIm, MatReal64(), vgo, vgs);

    const cd dut[4] = {cd(0.2, 0.1), cd(-0.5, 0.3), cd(0.0, -0.9), cd(0.33, 0.0)};
    // All three objects must arrive at the same terms t, although the third was fed different raw
    // data, because the actual reflections given to Init account for the difference.
    for (const VnaOnePortCorrection* c : {&fromVectors, &fromRows, &withKit}) {
        ExpectTerms(c->GetCalEd(), c->GetCalEs(), c->GetCalEr(), t, f, 1e-13);
        VecCplx64 raw(4), out;
        // The device is read through the same model that made the standards, so correcting it has
        // to undo Measured exactly, up to rounding.
        for (int i = 0; i < 4; ++i) raw[i] = C(Measured(t.ed(f[i]), t.es(f[i]), t.er(f[i]), dut[i]));
        c->ApplyCorrection(out, raw, false);
        ASSERT_EQ(out.GetSize(), 4);
        for (int i = 0; i < 4; ++i) ExpectNear(At(out, i), dut[i], 1e-13, "device", i);
    }
}

TEST(VnaOnePortCorrection, ActualStandardsOfPlusAndMinusOneEqualTheIdealForm) {
    const VecReal64 f = Freqs({1e9, 2e9, 3e9});
    // Raw data with no model behind it.
    MatReal64 re(3, 3), im(3, 3);
    // First index: real or imaginary parts; second: open, short, load; third: frequency. At the
    // first frequency a = 0.75 + 0.09i and b = -0.95 - 0.06i, so Es is about -0.115 + 0.028i. The
    // terms are therefore not trivial, and both forms have real work to agree on.
    const double values[2][3][3] = {{{0.8, 0.7, 0.65}, {-0.9, -0.85, -0.7}, {0.05, 0.02, -0.03}},
                                    {{0.1, 0.2, 0.3}, {-0.05, 0.1, 0.2}, {0.01, -0.02, 0.04}}};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) {
            re[r][i] = values[0][r][i];
            im[r][i] = values[1][r][i];
        }
    VecCplx64 plus(3), minus(3);
    plus.Set(Cplx64{1.0, 0.0}, 3);
    minus.Set(Cplx64{-1.0, 0.0}, 3);
    VnaOnePortCorrection ideal(f, re, im, MatReal64());
    VnaOnePortCorrection kit;
    kit.Init(f, re, im, MatReal64(), plus, minus);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(At(kit.GetCalEd(), i), At(ideal.GetCalEd(), i), 1e-15, "Ed", i);
        ExpectNear(At(kit.GetCalEs(), i), At(ideal.GetCalEs(), i), 1e-15, "Es", i);
        ExpectNear(At(kit.GetCalEr(), i), At(ideal.GetCalEr(), i), 1e-15, "Er", i);
    }
}

TEST(VnaOnePortCorrection, SegmentsInterpolateWithinTheirOwnBandsAndBoundsBelongBelow) {
    // Two bands with different terms: (0, 5 GHz] and (5, 20 GHz].  A sweep
    // point at exactly 5 GHz is the first band's upper bound and lies outside
    // the second band.
    const double G = 1e9;
    const VecReal64 cal = Freqs({1 * G, 3 * G, 5 * G, 10 * G, 11 * G, 12 * G});
    const Terms low = LinearTerms(0.01);
    // The slopes have opposite signs so that a point served by the wrong band stands out: at 5 GHz
    // the real part of Ed is 0.07 under low and -0.08 under high.
    const Terms high = LinearTerms(-0.02);
    const Raw lowRaw = RawIdeal(low, cal);
    const Raw highRaw = RawIdeal(high, cal);
    Raw raw{VecCplx64(6), VecCplx64(6), VecCplx64(6)};
    // Calibration points 0 to 2 (1, 3 and 5 GHz) carry the low terms, points 3 to 5 the high ones.
    // Interpolating across the step between 5 and 10 GHz would spoil the terms near it.
    for (int i = 0; i < 6; ++i) {
        const Raw& src = i < 3 ? lowRaw : highRaw;
        raw.open[i] = src.open[i];
        raw.shrt[i] = src.shrt[i];
        raw.load[i] = src.load[i];
    }
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load, Segments({{0.0, 5 * G}, {5 * G, 20 * G}}));
    const VecReal64 sweep = Freqs({1.5 * G, 2.5 * G, 5 * G, 10.5 * G, 11.5 * G, 12 * G});
    corr.SetMeasurementFrequencies(sweep);
    ASSERT_EQ(corr.GetMeasEd().GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
        // The sweep also has three points per band, the third being the shared bound of 5 GHz,
        // which must follow low.
        const Terms& t = i < 3 ? low : high;
        ExpectNear(At(corr.GetMeasEd(), i), t.ed(sweep[i]), 1e-12, "Ed", i);
        ExpectNear(At(corr.GetMeasEs(), i), t.es(sweep[i]), 1e-12, "Es", i);
        ExpectNear(At(corr.GetMeasEr(), i), t.er(sweep[i]), 1e-12, "Er", i);
    }
}

TEST(VnaOnePortCorrection, EveryMeasurementPointKeepsItsOwnIndex) {
    // Bands: (0, 2] with one calibration point at another frequency, (2, 4]
    // without calibration points, (4, 8] with three; sweep points below,
    // between and above the bands as well.  The terms line up with the sweep:
    // the single point's terms hold over its band, uncovered points are left
    // as measured, and the last band's terms sit at its own indices.
    const VecReal64 cal = Freqs({1.0, 5.0, 6.0, 7.0});
    const Terms t = LinearTerms(2e7);
    const Raw raw = RawIdeal(t, cal);
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load,
                              Segments({{0.0, 2.0}, {2.0, 4.0}, {4.0, 8.0}}));
    // 0.0 is uncovered because lower bounds are exclusive, 3.0 and 4.0 fall into the band without
    // calibration points, and 9.0 lies above the table.
    const VecReal64 sweep = Freqs({0.0, 1.5, 2.0, 3.0, 4.0, 5.5, 6.5, 9.0});
    corr.SetMeasurementFrequencies(sweep);
    ASSERT_EQ(corr.GetMeasEd().GetSize(), 8);
    ASSERT_EQ(corr.GetMeasEs().GetSize(), 8);
    ASSERT_EQ(corr.GetMeasEr().GetSize(), 8);
    enum Kind { Uncorrected, HeldAt1, Band3 };
    const Kind kinds[8] = {Uncorrected, HeldAt1, HeldAt1, Uncorrected, Uncorrected, Band3, Band3, Uncorrected};
    const cd dut(0.25, -0.4);
    for (int i = 0; i < 8; ++i) {
        // Held points are judged at the calibration frequency 1.0. For the sweep point 1.5 the
        // real part of Ed must be 0.02 + 0.02 = 0.04, where its own frequency would give 0.05.
        const double fHz = kinds[i] == HeldAt1 ? 1.0 : sweep[i];
        Cplx64 raw1 = C(Measured(t.ed(fHz), t.es(fHz), t.er(fHz), dut));
        Cplx64 out{};
        // The single-point form looks up the interpolated terms by sweep index, so terms shifted
        // by a skipped point would correct the wrong reading.
        corr.ApplyCorrection(out, i, raw1);
        // Uncovered points carry the identity terms 0, 0 and 1, so the reading must come back bit
        // for bit.
        if (kinds[i] == Uncorrected) {
            ExpectNear(At(corr.GetMeasEd(), i), 0.0, 0.0, "Ed", i);
            ExpectNear(At(corr.GetMeasEs(), i), 0.0, 0.0, "Es", i);
            ExpectNear(At(corr.GetMeasEr(), i), 1.0, 0.0, "Er", i);
            EXPECT_EQ(out.re, raw1.re);
            EXPECT_EQ(out.im, raw1.im);
        } else {
            ExpectNear(At(corr.GetMeasEd(), i), t.ed(fHz), 1e-12, "Ed", i);
            ExpectNear(cd(out.re, out.im), dut, 1e-12, "device", i);
        }
    }
}

// The smallest bands: one calibration point for one sweep point, then two calibration points,
// between which the linear terms are met at 5.5.
TEST(VnaOnePortCorrection, ASegmentsSingleCalibrationPointServesItsSingleSweepPoint) {
    const VecReal64 cal = Freqs({2.0, 5.0, 6.0});
    const Terms t = LinearTerms(1e7);
    const Raw raw = RawIdeal(t, cal);
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load, Segments({{0.0, 3.0}, {3.0, 8.0}}));
    corr.SetMeasurementFrequencies(Freqs({2.0, 5.5}));
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), t, Freqs({2.0, 5.5}), 1e-12);
    // One calibration point and no table: its terms everywhere.
    VnaOnePortCorrection one(Freqs({2.0}), raw.open, raw.shrt, raw.load, MatReal64());
    one.SetMeasurementFrequencies(Freqs({1.0, 2.0, 9.0}));
    ASSERT_EQ(one.GetMeasEd().GetSize(), 3);
    // Expected at 1.0 and 9.0 as well as at 2.0: a lone point is held to both sides, with no band
    // to limit it.
    for (int i = 0; i < 3; ++i) ExpectNear(At(one.GetMeasEr(), i), t.er(2.0), 1e-15, "Er", i);
}

TEST(VnaOnePortCorrection, ZeroDivisorsRaise12001) {
    const VecReal64 f = Freqs({1.0, 2.0, 3.0});
    const Raw raw = RawIdeal(LinearTerms(1e8), f);
    // Raw open equal to raw short at one frequency: no terms there.
    VecCplx64 shrt = raw.shrt;
    // Es and Er both divide by the difference of the open and short readings, which is now zero at
    // the middle frequency only; one such point refuses the whole calibration.
    shrt[1] = raw.open[1];
    VnaOnePortCorrection corr;
    ExpectCode(DSPL_ERR_DIVIDE_BY_ZERO, [&] { corr.Init(f, raw.open, shrt, raw.load, MatReal64()); });
    // The incomplete terms do not pass for a calibration.
    EXPECT_FALSE(corr.IsCalValid());
    // Without a valid calibration the call stores the sweep and makes no terms.
    corr.SetMeasurementFrequencies(f);
    EXPECT_EQ(corr.GetMeasEd().GetSize(), 0);

    // A zero actual reflection.
    MatReal64 re, im;
    ToRows(raw, re, im);
    VecCplx64 go(3), gs(3);
    go.Set(Cplx64{1.0, 0.0}, 3);
    gs.Set(Cplx64{-1.0, 0.0}, 3);
    go[2] = {0.0, 0.0};
    ExpectCode(DSPL_ERR_DIVIDE_BY_ZERO, [&] { corr.Init(f, re, im, MatReal64(), go, gs); });
    EXPECT_FALSE(corr.IsCalValid());

    // Es D + Er = 0: raw short equal to raw load gives Es = 1 and Er = 0,
    // and a reading equal to the load has D = 0.
    VecCplx64 open(3), load(3);
    // The parts are sums of a few powers of two, so the differences are exact and Es = 1 and Er =
    // 0 hold without rounding.
    open.Set(Cplx64{0.5, 0.25}, 3);
    load.Set(Cplx64{0.125, -0.5}, 3);
    corr.Init(f, open, load, load, MatReal64());
    ASSERT_TRUE(corr.IsCalValid());
    VecCplx64 m(3), out(1);
    // The first reading can be corrected and the second cannot, so the error arises partway
    // through the data.
    m[0] = {0.3, 0.3};
    m[1] = load[0];
    m[2] = {0.0, 0.1};
    // A marker value and a length of 1 instead of 3: either a partial result or an early resize of
    // the output would show after the refusal.
    out[0] = {9.0, 9.0};
    ExpectCode(DSPL_ERR_DIVIDE_BY_ZERO, [&] { corr.ApplyCorrection(out, m, false); });
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].re, 9.0);
    // Gives the single-point form its terms. They are constant over frequency, so they stay Es = 1
    // and Er = 0 at index 1 and the same reading fails again.
    corr.SetMeasurementFrequencies(f);
    Cplx64 one{7.0, 7.0};
    ExpectCode(DSPL_ERR_DIVIDE_BY_ZERO, [&] { corr.ApplyCorrection(one, 1, load[0]); });
    EXPECT_EQ(one.re, 7.0);
}

TEST(VnaOnePortCorrection, ShortInputsAndBadTablesAreRefused) {
    const VecReal64 f = Freqs({1.0, 2.0, 3.0});
    const Raw raw = RawIdeal(LinearTerms(1e8), f);
    MatReal64 re, im;
    ToRows(raw, re, im);
    VecCplx64 two = raw.open;
    two.Truncate(0, 2);
    // One matrix lacks the load row, the other the column of the third frequency.
    MatReal64 twoRows(2, 3), twoCols(3, 2);
    VecCplx64 go(3), gs(2);
    go.Set(Cplx64{1.0, 0.0}, 3);
    gs.Set(Cplx64{-1.0, 0.0}, 2);
    // A table needs a lower and an upper bound per row, so a single column cannot describe a band.
    MatReal64 oneColumn(1, 1);
    oneColumn[0][0] = 5.0;

    VnaOnePortCorrection corr(f, raw.open, raw.shrt, raw.load, MatReal64());
    // Kept as a copy; a reference would follow the object and the comparison after the refusals
    // could not fail.
    const VecCplx64 calEd = corr.GetCalEd();
    // The entries go from short vectors and matrices over a short list of actual shorts and a
    // narrow table to frequencies that fall, repeat or are NaN. NaN needs its own case because
    // comparisons with it are false, so a test for next <= previous would let it through.
    const std::function<void()> calls[] = {
        [&] { corr.Init(f, two, raw.shrt, raw.load, MatReal64()); },
        [&] { corr.Init(f, raw.open, raw.shrt, two, MatReal64()); },
        [&] { corr.Init(f, twoRows, im, MatReal64()); },
        [&] { corr.Init(f, re, twoCols, MatReal64()); },
        [&] { corr.Init(f, re, im, MatReal64(), go, gs); },
        [&] { corr.Init(f, raw.open, raw.shrt, raw.load, oneColumn); },
        [&] { corr.Init(Freqs({1.0, 3.0, 2.0}), raw.open, raw.shrt, raw.load, MatReal64()); },
        [&] { corr.Init(Freqs({1.0, 1.0, 2.0}), re, im, MatReal64()); },
        [&] { corr.Init(Freqs({1.0, std::nan(""), 3.0}), raw.open, raw.shrt, raw.load, MatReal64()); },
    };
    for (const auto& call : calls) TestSupport::ExpectInvalidParameter(call);
    // Every refusal left the calibration as it was.
    ASSERT_TRUE(corr.IsCalValid());
    EXPECT_TRUE(corr.GetCalEd() == calEd);

    // Data longer than the terms: before any sweep, and beyond the sweep.
    VecCplx64 m(3), out;
    // No sweep has been set, so there are no interpolated terms and even the first reading is
    // beyond them.
    TestSupport::ExpectInvalidParameter([&] { corr.ApplyCorrection(out, m, true); });
    corr.SetMeasurementFrequencies(Freqs({1.5, 2.5}));
    TestSupport::ExpectInvalidParameter([&] { corr.ApplyCorrection(out, m, true); });
    VecCplx64 four(4);
    // The calibration side has its own limit: four readings against three terms.
    TestSupport::ExpectInvalidParameter([&] { corr.ApplyCorrection(out, four, false); });
}

// The single-point form differs here from the vector form, which refuses data beyond its terms.
// With two sweep points the valid indices are 0 and 1, so 2 is the first one past the end.
TEST(VnaOnePortCorrection, SinglePointsOutsideTheTermsPassThrough) {
    const VecReal64 f = Freqs({1.0, 2.0, 3.0});
    const Raw raw = RawIdeal(LinearTerms(1e8), f);
    VnaOnePortCorrection corr(f, raw.open, raw.shrt, raw.load, MatReal64());
    corr.SetMeasurementFrequencies(Freqs({1.5, 2.5}));
    const Cplx64 m{0.4, -0.6};
    for (int index : {2, 3, 1000, -1}) {
        Cplx64 out{};
        corr.ApplyCorrection(out, index, m);
        EXPECT_EQ(out.re, m.re) << index;
        EXPECT_EQ(out.im, m.im) << index;
    }
}

TEST(VnaOnePortCorrection, EmptyCalibrationStoresTheSweepOnly) {
    // Braces are needed: with parentheses the empty VecReal64() and its neighbours would make this
    // line a function declaration.
    VnaOnePortCorrection corr{VecReal64(), VecCplx64(), VecCplx64(), VecCplx64(), MatReal64()};
    EXPECT_FALSE(corr.IsCalValid());
    VnaOnePortCorrection rows{VecReal64(), MatReal64(), MatReal64(), MatReal64()};
    EXPECT_FALSE(rows.IsCalValid());
    const VecReal64 sweep = Freqs({1.0, 2.0});
    corr.SetMeasurementFrequencies(sweep);
    EXPECT_TRUE(corr.GetMeasFreq() == sweep);
    EXPECT_EQ(corr.GetMeasEd().GetSize(), 0);
}

TEST(VnaOnePortCorrection, ANewCalibrationRenewsTheTermsOfAnUnchangedSweep) {
    const VecReal64 f = Freqs({1.0, 2.0, 3.0});
    const VecReal64 sweep = Freqs({1.5, 2.5});
    const Terms first = LinearTerms(1e8);
    // The second slope moves the terms well away: at 1.5 the real part of Ed goes from 0.17 to
    // -0.43, so stale terms cannot pass for new ones.
    const Terms second = LinearTerms(-3e8);
    const Raw a = RawIdeal(first, f);
    const Raw b = RawIdeal(second, f);
    VnaOnePortCorrection corr(f, a.open, a.shrt, a.load, MatReal64());
    corr.SetMeasurementFrequencies(sweep);
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), first, sweep, 1e-12);
    corr.Init(f, b.open, b.shrt, b.load, MatReal64());
    // Until the sweep is set again the old terms stay.
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), first, sweep, 1e-12);
    // The list is the same as before, which normally skips the interpolation. Init must therefore
    // have marked the sweep as due, or the first calibration's terms would stay.
    corr.SetMeasurementFrequencies(sweep);
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), second, sweep, 1e-12);
}

TEST(VnaOnePortCorrection, ResetAndCopies) {
    const VecReal64 f = Freqs({1.0, 2.0, 3.0});
    const Terms t = LinearTerms(1e8);
    const Raw raw = RawIdeal(t, f);
    VnaOnePortCorrection corr(f, raw.open, raw.shrt, raw.load, Segments({{0.0, 10.0}}));
    corr.SetMeasurementFrequencies(Freqs({1.5, 2.5}));
    // Both copies are taken before Reset, so storage shared with the original would show up as
    // lost terms.
    VnaOnePortCorrection copy(corr);
    VnaOnePortCorrection assigned;
    assigned = corr;
    corr.Reset();
    EXPECT_FALSE(corr.IsCalValid());
    for (const VecCplx64* v : {&corr.GetCalEd(), &corr.GetCalEs(), &corr.GetCalEr(), &corr.GetMeasEd(),
                               &corr.GetMeasEs(), &corr.GetMeasEr()})
        EXPECT_EQ(v->GetSize(), 0);
    EXPECT_EQ(corr.GetMeasFreq().GetSize(), 0);
    // The copies kept everything.
    for (const VnaOnePortCorrection* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->IsCalValid());
        ExpectTerms(c->GetMeasEd(), c->GetMeasEs(), c->GetMeasEr(), t, Freqs({1.5, 2.5}), 1e-12);
    }
    // A reset object corrects nothing until calibrated again.
    Cplx64 out{};
    corr.ApplyCorrection(out, 0, Cplx64{0.1, 0.2});
    EXPECT_EQ(out.re, 0.1);
    // The reset object is calibrated again without a table, where it had one before, so the old
    // band must not matter.
    corr.Init(f, raw.open, raw.shrt, raw.load, MatReal64());
    corr.SetMeasurementFrequencies(Freqs({1.5, 2.5}));
    ExpectTerms(corr.GetMeasEd(), corr.GetMeasEs(), corr.GetMeasEr(), t, Freqs({1.5, 2.5}), 1e-12);
}

namespace {

// Natural cubic spline through (x, y) at xi, x[0] <= xi <= x[n-1]: second
// derivatives from the tridiagonal system with zero end curvature.
double NaturalSpline(const std::vector<double>& x, const std::vector<double>& y, double xi) {
    // Needs at least two points, since n - 2 is unsigned. With exactly two both loops are skipped
    // and the result is the straight line.
    const std::size_t n = x.size();
    // m holds the second derivatives, c and d the coefficients of the elimination. The zeros at
    // both ends of m are the natural end condition.
    std::vector<double> m(n, 0.0), c(n, 0.0), d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        const double diag = 2.0 * (h0 + h1) - h0 * c[i - 1];
        c[i] = h1 / diag;
        d[i] = (6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0) - h0 * d[i - 1]) / diag;
    }
    // Back substitution from the last inner point. For y = 0, 1, 0 at x = 0, 1, 2: diag = 4, d[1]
    // = 6 * (-2) / 4 = -3, so m[1] = -3.
    for (std::size_t i = n - 2; i >= 1; --i) m[i] = d[i] - c[i] * m[i + 1];
    std::size_t k = 0;
    while (k + 2 < n && xi > x[k + 1]) ++k;
    // a and b are the weights of the two neighbours and add up to 1; at a data point one is 1, the
    // other 0, and the cubic part vanishes. In the example above, xi = 0.5 gives 0.5 + 0.375 * 3 /
    // 6 = 0.6875.
    const double h = x[k + 1] - x[k], a = (x[k + 1] - xi) / h, b = (xi - x[k]) / h;
    return a * y[k] + b * y[k + 1] + ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6.0;
}

// Terms that curve with frequency, so that the interpolators differ.
Terms CurvedTerms() {
    return {[](double f) { return cd(0.02 + 0.01 * f * f, -0.01 + 0.002 * f * f * f); },
            [](double f) { return cd(0.1 - 0.004 * f * f, 0.05 + 0.01 * std::sqrt(f)); },
            [](double f) { return cd(0.9 + 0.003 * f * f, -0.2 + 0.05 * std::sin(f)); }};
}

// The cal terms of corr interpolated band by band with the given
// interpolator (its own ordinates: the cal terms themselves).
void InterpolateLikeTheCorrection(const VnaOnePortCorrection& corr, const VecReal64& cal,
                                  const std::vector<std::pair<int, int>>& calBands,
                                  const std::vector<std::pair<int, int>>& sweepBands, const VecReal64& sweep,
                                  InterpolationType type, VecCplx64 (&want)[3]) {
    InterpolationFactory factory;
    std::unique_ptr<Interpolation> interp(factory.MakeInterpolation(type));
    ASSERT_NE(interp, nullptr);
    const VecCplx64* terms[3] = {&corr.GetCalEd(), &corr.GetCalEs(), &corr.GetCalEr()};
    for (int t = 0; t < 3; ++t) {
        want[t] = VecCplx64(sweep.GetSize());
        for (std::size_t b = 0; b < calBands.size(); ++b) {
            // The pairs are start and count, not first and last index: {5, 4} means calibration
            // points 5 to 8.
            const auto [c0, cn] = calBands[b];
            const auto [s0, sn] = sweepBands[b];
            VecReal64 x(cn), re(cn), im(cn), xi(sn), outRe, outIm;
            for (int i = 0; i < cn; ++i) {
                x[i] = cal[c0 + i];
                re[i] = (*terms[t])[c0 + i].re;
                im[i] = (*terms[t])[c0 + i].im;
            }
            for (int i = 0; i < sn; ++i) xi[i] = sweep[s0 + i];
            // Real and imaginary parts are interpolated as two separate real curves, as the
            // correction must do to match. A return of 0 means success.
            ASSERT_EQ(interp->Interpolate(outRe, x, re, xi), 0);
            ASSERT_EQ(interp->Interpolate(outIm, x, im, xi), 0);
            for (int i = 0; i < sn; ++i) want[t][s0 + i] = {outRe[i], outIm[i]};
        }
    }
}

}  // namespace

TEST(VnaOnePortCorrection, TermsFollowANaturalCubicSplineWithinEachBand) {
    const VecReal64 cal = Freqs({1.0, 1.7, 2.5, 3.0, 4.0, 6.0, 6.5, 7.5, 9.0});
    const Terms t = CurvedTerms();
    const Raw raw = RawIdeal(t, cal);
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load, Segments({{0.0, 4.0}, {4.0, 10.0}}));
    const VecReal64 sweep = Freqs({1.2, 2.0, 2.9, 3.5, 4.0, 6.2, 7.0, 8.8});
    corr.SetMeasurementFrequencies(sweep);
    const VecCplx64* terms[3] = {&corr.GetCalEd(), &corr.GetCalEs(), &corr.GetCalEr()};
    const VecCplx64* got[3] = {&corr.GetMeasEd(), &corr.GetMeasEs(), &corr.GetMeasEr()};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(got[k]->GetSize(), 8);
        for (int i = 0; i < 8; ++i) {
            // Band 1: cal points 0..4 (up to 4.0), band 2: 5..8.
            const int c0 = sweep[i] <= 4.0 ? 0 : 5;
            const int cn = sweep[i] <= 4.0 ? 5 : 4;
            std::vector<double> x, re, im;
            for (int j = c0; j < c0 + cn; ++j) {
                x.push_back(cal[j]);
                re.push_back((*terms[k])[j].re);
                im.push_back((*terms[k])[j].im);
            }
            EXPECT_NEAR((*got[k])[i].re, NaturalSpline(x, re, sweep[i]), 1e-12) << k << " " << i;
            EXPECT_NEAR((*got[k])[i].im, NaturalSpline(x, im, sweep[i]), 1e-12) << k << " " << i;
        }
    }
}

TEST(VnaOnePortCorrection, MonotoneSwitchSelectsTheHermiteInterpolation) {
    const VecReal64 cal = Freqs({1.0, 1.7, 2.5, 3.0, 4.0, 6.0, 6.5, 7.5, 9.0});
    const Raw raw = RawIdeal(CurvedTerms(), cal);
    const MatReal64 table = Segments({{0.0, 4.0}, {4.0, 10.0}});
    const VecReal64 sweep = Freqs({1.2, 2.0, 2.9, 3.5, 4.0, 6.2, 7.0, 8.8});
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load, table);
    {
        // The switch is on only while the terms are made. The comparisons below run with it
        // cleared, as the object keeps what it computed.
        const VnaOnePortCorrectionTestAccess::PchipScope pchip;
        corr.SetMeasurementFrequencies(sweep);
    }
    VecCplx64 hermite[3], spline[3];
    InterpolateLikeTheCorrection(corr, cal, {{0, 5}, {5, 4}}, {{0, 5}, {5, 3}}, sweep, InterpCubicHermite, hermite);
    InterpolateLikeTheCorrection(corr, cal, {{0, 5}, {5, 4}}, {{0, 5}, {5, 3}}, sweep, InterpSpline, spline);
    const VecCplx64* got[3] = {&corr.GetMeasEd(), &corr.GetMeasEs(), &corr.GetMeasEr()};
    double splineGap = 0.0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR((*got[k])[i].re, hermite[k][i].re, 1e-15) << k << " " << i;
            EXPECT_NEAR((*got[k])[i].im, hermite[k][i].im, 1e-15) << k << " " << i;
            splineGap = std::max(splineGap, std::abs((*got[k])[i].re - spline[k][i].re));
        }
    }
    // The data tell the two methods apart.
    EXPECT_GT(splineGap, 1e-6);
}

TEST(VnaOnePortCorrection, AnUnchangedSweepIsInterpolatedOnce) {
    // The second call with the same list computes nothing: the terms made
    // with the spline stay although the switch now selects the other method.
    const VecReal64 cal = Freqs({1.0, 1.7, 2.5, 3.0, 4.0});
    const Raw raw = RawIdeal(CurvedTerms(), cal);
    VnaOnePortCorrection corr(cal, raw.open, raw.shrt, raw.load, MatReal64());
    const VecReal64 sweep = Freqs({1.2, 2.0, 2.9, 3.5});
    corr.SetMeasurementFrequencies(sweep);
    // A copy, because the object's own vector is overwritten by the later sweep.
    const VecCplx64 first = corr.GetMeasEr();
    VecCplx64 second;
    {
        const VnaOnePortCorrectionTestAccess::PchipScope pchip;
        corr.SetMeasurementFrequencies(sweep);
        second = corr.GetMeasEr();
        // A changed list is interpolated again, now with the other method.
        corr.SetMeasurementFrequencies(Freqs({1.2, 2.0, 2.9, 3.6}));
    }
    EXPECT_TRUE(first == second);
    // Points 1 and 2 are 2.0 and 2.9 in both lists; only the last frequency changed. A difference
    // at them can only come from the other interpolation method.
    EXPECT_GT(std::abs(corr.GetMeasEr()[1].im - first[1].im) + std::abs(corr.GetMeasEr()[2].re - first[2].re), 1e-9);
}

}  // namespace DSPL
