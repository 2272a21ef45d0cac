// Spectrum engine: amplitudes of tones, the Blackman-Harris golden values of
// an eight-point constant block, zero-frequency placement for even and odd
// lengths, agreement of the three input forms, a double-precision oracle for
// random blocks, the dB values against the dBV of the linear spectrum, copies,
// and the types without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "sigcore/dsp/HannWindow.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/dsp/Spectrum.h"
#include "sigcore/math/UnitConversion.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// The tone makes k0 turns in n samples. A negative k0 turns the other way, zero gives a constant,
// and a fraction such as 17.5 falls between two bins. The phase is computed in double and narrowed
// to float at the end.
VecCplx32 BinTone(int n, double k0, double amplitude) {
    VecCplx32 v(n);
    for (int i = 0; i < n; ++i) {
        const cd z = std::polar(amplitude, 2.0 * std::numbers::pi * k0 * i / n);
        v[i] = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
    }
    return v;
}

// The centred magnitude spectrum of x weighted by w, in double precision.
std::vector<double> SpectrumOracle(const std::vector<cd>& x, const std::vector<double>& w) {
    const int n = static_cast<int>(x.size());
    // Half the length rounded up: 4 for both n = 7 and n = 8.
    const int h = n / 2 + n % 2;
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        cd s = 0.0;
        // The product k * i is reduced modulo n before scaling, which leaves the phasor unchanged
        // and keeps the angle below one turn, where it is most accurate. The long long keeps the
        // product from overflowing.
        for (int i = 0; i < n; ++i)
            s +=
                x[static_cast<std::size_t>(i)] * w[static_cast<std::size_t>(i)] *
                std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((static_cast<long long>(k) * i) % n) / n);
        // Moves bin 0 to n - h, which is 4 for n = 8 and 3 for n = 7. Bins from h upwards, the
        // negative frequencies, go in front of it: for n = 8 bin 4 lands at index 0.
        const int at = k >= h ? k - h : k + n - h;
        // The sum is not divided by n, so the weights passed in must already carry the amplitude
        // scaling.
        out[static_cast<std::size_t>(at)] = std::abs(s);
    }
    return out;
}

// Reads the float coefficients a window really uses and widens them, so the oracle works with the
// same weights as the engine.
std::vector<double> CoefficientsOf(const Window& w) {
    VecReal32 c;
    w.GetCoefficients(c);
    std::vector<double> out;
    for (int i = 0; i < c.GetSize(); ++i) out.push_back(c[i]);
    return out;
}

}  // namespace

TEST(Spectrum, ComplexToneReadsItsAmplitudeOnItsBin) {
    for (int n : {16, 15}) {
        for (int k0 : {0, 3, -5}) {
            Spectrum s(n, Rectangle, 0.0f);
            s.SetUnit(PowerUnitInLinear);
            VecReal32 out;
            s.Apply(out, BinTone(n, k0, 1.0));
            ASSERT_EQ(out.GetSize(), n);
            // For k0 = -5 this gives 3 when n = 16 and 2 when n = 15.
            const int at = k0 + n / 2;  // zero frequency at n/2, (n-1)/2 for odd n
            // A whole number of turns under a rectangular window does not leak, so the other bins
            // read zero up to rounding.
            for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], i == at ? 1.0 : 0.0, 2e-6) << n << " " << k0 << " " << i;
            // Changing the unit needs no new object; it takes effect at the next Apply. An
            // amplitude of 1 is 0 dB.
            s.SetUnit(PowerUnitIndB);
            s.Apply(out, BinTone(n, k0, 1.0));
            EXPECT_NEAR(out[at], 0.0, 2e-5);
        }
    }
}

TEST(Spectrum, BlackmanHarrisGoldenValuesOfAConstantBlock) {
    // No window is named, so this also pins the default one, whose coefficients appear below.
    Spectrum s(8);
    s.SetUnit(PowerUnitInLinear);
    VecCplx32 ones;
    ones.Set({1.0f, 0.0f}, 8);
    VecReal32 out;
    s.Apply(out, ones);
    // The cosine-sum coefficients over twice 0.35875: 0.68054, 0.19691, 0.016279.
    const double a1 = 0.48829 / 0.7175, a2 = 0.14128 / 0.7175, a3 = 0.01168 / 0.7175;
    // Zero frequency is at index 4 and the three cosine terms fall one, two and three bins to
    // either side. Index 0 is four bins away, beyond the last term, so it reads zero.
    const double expected[8] = {0, a3, a2, a1, 1, a1, a2, a3};
    ASSERT_EQ(out.GetSize(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
    // The same in dB of the magnitude.
    s.SetUnit(PowerUnitIndB);
    s.Apply(out, ones);
    EXPECT_NEAR(out[4], 0.0, 1e-5);
    // About -3.34 dB, and the next line about -35.77 dB. Index 0 is not checked in dB, because its
    // linear value is nothing but rounding.
    EXPECT_NEAR(out[3], 20.0 * std::log10(0.68055), 1e-3);
    EXPECT_NEAR(out[1], 20.0 * std::log10(0.016279), 1e-2);
    EXPECT_EQ(s.GetSize(), 8);
}

TEST(Spectrum, OddLengthsPutZeroFrequencyAtTheMiddleBin) {
    for (int n : {7, 9, 1023}) {
        Spectrum s(n, Hann, 0.0f);
        s.SetUnit(PowerUnitInLinear);
        VecCplx32 dc;
        dc.Set({0.5f, 0.0f}, n);
        VecReal32 out;
        s.Apply(out, dc);
        int peak = 0;
        // Finds the position without assuming it, so a shift by one bin is reported as the wrong
        // index and not just as a low value.
        for (int i = 1; i < n; ++i)
            if (out[i] > out[peak]) peak = i;
        // 3 for 7, 4 for 9 and 511 for 1023.
        EXPECT_EQ(peak, (n - 1) / 2) << n;
        EXPECT_NEAR(out[peak], 0.5, 1e-6) << n;
        // The real path places it the same way.
        VecReal32 real;
        real.Set(0.5f, n);
        VecReal32 outReal;
        s.Apply(outReal, real);
        EXPECT_NEAR(outReal[(n - 1) / 2], 0.5, 1e-6) << n;
    }
}

TEST(Spectrum, MatchesTheDoubleOracleInBothUnits) {
    for (int n : {64, 100, 1024}) {
        const std::vector<cd> x = TestSupport::RandomSignal(n, false, 7);
        VecCplx32 in(n);
        for (int i = 0; i < n; ++i) in[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
        // The weights come from HannWindow itself, so this tests the transform, scaling and bin
        // order rather than the shape of the window.
        const std::vector<double> oracle = SpectrumOracle(x, CoefficientsOf(HannWindow(n)));
        Spectrum s(n, Hann, 0.0f);
        VecReal32 db;
        // Applied before any SetUnit call, so it relies on decibels being the unit after
        // construction.
        s.Apply(db, in);
        s.SetUnit(PowerUnitInLinear);
        VecReal32 lin;
        s.Apply(lin, in);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(lin[i], oracle[static_cast<std::size_t>(i)], 1e-6) << n << " " << i;
            EXPECT_NEAR(db[i], 20.0 * std::log10(oracle[static_cast<std::size_t>(i)]), 1e-3) << n << " " << i;
        }
    }
}

// The dB spectrum is the dBV of the linear one (UnitConversion::Volt2dBV) to
// float accuracy; a block of zeros reads the guard's value, about -800 dB, in
// every bin, with the bits of Volt2dBV.
TEST(Spectrum, DecibelsAreTheDBVOfTheLinearSpectrum) {
    for (int n : {1024, 1023}) {
        const std::vector<cd> x = TestSupport::RandomSignal(n, false, 12);
        VecCplx32 in(n);
        for (int i = 0; i < n; ++i) in[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
        Spectrum s(n);
        VecReal32 db, lin, dbv;
        s.Apply(db, in);
        s.SetUnit(PowerUnitInLinear);
        s.Apply(lin, in);
        UnitConversion::Volt2dBV(dbv, lin);
        ASSERT_EQ(db.GetSize(), n);
        // The tolerance grows with the size of the value but never falls below 2e-6: a reading of
        // -60 dB may differ by 1.2e-4.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(db[i], dbv[i], 2e-6 * std::max(1.0f, std::fabs(dbv[i]))) << n << " " << i;

        VecCplx32 zeros;
        zeros.Set({0.0f, 0.0f}, n);
        s.SetUnit(PowerUnitIndB);
        s.Apply(db, zeros);
        VecReal32 zeroLin;
        zeroLin.Set(0.0f, n);
        UnitConversion::Volt2dBV(dbv, zeroLin);
        // Without a guard the logarithm of zero would be minus infinity; this value gives -800 dB
        // to within the tolerance. The next check then holds all n bins to the same floats as
        // Volt2dBV.
        EXPECT_NEAR(dbv[0], 20.0 * std::log10(9.99994610111476e-41), 1e-3);
        EXPECT_EQ(db, dbv) << n;
    }
}

TEST(Spectrum, RealSinusoidGivesTwoMirrorPeaksOfHalfItsAmplitude) {
    const int n = 256;
    const double a = 0.8;
    VecReal32 in(n);
    // A cosine is the sum of two opposite rotating phasors of half its amplitude. With 20 whole
    // turns they fall at 128 + 20 = 148 and 128 - 20 = 108 and read 0.4 each. The phase of 0.3
    // does not affect the magnitudes.
    for (int i = 0; i < n; ++i) in[i] = static_cast<float>(a * std::cos(2.0 * std::numbers::pi * 20 * i / n + 0.3));
    Spectrum s(n, FlatTop, 0.0f);
    s.SetUnit(PowerUnitInLinear);
    VecReal32 out;
    s.Apply(out, in);
    EXPECT_NEAR(out[n / 2 + 20], a / 2, 1e-5);
    EXPECT_NEAR(out[n / 2 - 20], a / 2, 1e-5);
    EXPECT_NEAR(out[n / 2], 0.0, 1e-5);
}

TEST(Spectrum, TwoArrayFormEqualsTheComplexForm) {
    const int n = 200;
    const std::vector<cd> x = TestSupport::RandomSignal(n, false, 5);
    std::vector<float> re(n), im(n);
    VecCplx32 in(n);
    for (int i = 0; i < n; ++i) {
        // Both forms are fed the same rounded floats, which is what allows the exact comparison at
        // the end.
        re[static_cast<std::size_t>(i)] = static_cast<float>(x[i].real());
        im[static_cast<std::size_t>(i)] = static_cast<float>(x[i].imag());
        in[i] = {re[static_cast<std::size_t>(i)], im[static_cast<std::size_t>(i)]};
    }
    Spectrum s(n, Gauss, 3.0f);
    VecReal32 a, b;
    s.Apply(a, in);
    s.Apply(b, re.data(), im.data());
    EXPECT_EQ(a, b);
}

TEST(Spectrum, WindowParameterReachesTheWindow) {
    const int n = 128;
    const std::vector<cd> x = TestSupport::RandomSignal(n, false, 9);
    VecCplx32 in(n);
    for (int i = 0; i < n; ++i) in[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
    Spectrum s(n, Kaiser, 10.0f);
    s.SetUnit(PowerUnitInLinear);
    VecReal32 out;
    s.Apply(out, in);
    // Built with the same parameter of 10 as the spectrum, so the bins agree if that value is
    // passed through to the window.
    const std::vector<double> oracle = SpectrumOracle(x, CoefficientsOf(KaiserWindow(n, 10.0f)));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], oracle[static_cast<std::size_t>(i)], 1e-6) << i;
}

TEST(Spectrum, TypesWithoutAWindowUseTheRectangularOne) {
    const int n = 32;
    // The cast produces a number for a type outside the named ones listed here; it must be handled
    // like them instead of failing.
    for (WindowType t : {Blackman, UserDefined, None, static_cast<WindowType>(40)}) {
        Spectrum s(n, t, 0.0f);
        s.SetUnit(PowerUnitInLinear);
        VecReal32 out;
        s.Apply(out, BinTone(n, 4, 2.0));
        // Zero frequency is at 16, so the tone on bin 4 reads its amplitude of 2 at index 20.
        EXPECT_NEAR(out[n / 2 + 4], 2.0, 1e-5) << t;
        // Copying has to cope with these types too, and must give exactly the same output.
        Spectrum copy(s);
        VecReal32 again;
        copy.Apply(again, BinTone(n, 4, 2.0));
        EXPECT_EQ(again, out);
    }
}

TEST(Spectrum, CopiesComputeTheSameAndOwnTheirParts) {
    const int n = 512;
    // Halfway between two bins, so the tone leaks widely and the comparison covers more than a
    // single peak.
    const VecCplx32 in = BinTone(n, 17.5, 1.0);
    auto original = std::make_unique<Spectrum>(n, Hann, 0.0f);
    original->SetUnit(PowerUnitInLinear);
    VecReal32 expected;
    original->Apply(expected, in);
    Spectrum copy(*original);
    // Starts with a length of 8, so the assignment has to replace the size along with the window
    // and unit.
    Spectrum assigned(8);
    assigned = *original;
    // The original is destroyed before either copy is used; a part still shared with it would no
    // longer be valid.
    original.reset();
    VecReal32 a, b;
    copy.Apply(a, in);
    assigned.Apply(b, in);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(assigned.GetSize(), n);
}

TEST(Spectrum, RepeatedCallsKeepTheOutputBuffer) {
    const int n = 1024;
    Spectrum s(n);
    VecReal32 out;
    const VecCplx32 in = BinTone(n, 3, 1.0);
    s.Apply(out, in);
    // Taken after the first call, which may allocate. The later calls have the same length and
    // must write into the same storage.
    const float* first = out.DataPtr();
    for (int k = 0; k < 3; ++k) s.Apply(out, in);
    EXPECT_EQ(out.DataPtr(), first);
}

}  // namespace DSPL
