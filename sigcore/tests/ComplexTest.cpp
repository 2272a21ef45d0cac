/*
 * Checks the Complex functions on Cplx32 and Cplx64 by exact equality, using inputs whose results
 * are exactly representable or come from the same standard library call.
 */
#include "sigcore/infra/Complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using DSPL::Complex;
using DSPL::Cplx32;
using DSPL::Cplx64;

TEST(Complex, ConjFlipsTheSignOfTheImaginaryPart) {
    const Cplx32 c = Complex::Conj(Cplx32{1.0f, 0.0f});
    EXPECT_EQ(c.re, 1.0f);
    EXPECT_EQ(c.im, 0.0f);
    // The equality above also holds for +0, so only the sign bit shows that a zero imaginary part
    // was negated.
    EXPECT_TRUE(std::signbit(c.im));
    const Cplx64 d = Complex::Conj(Cplx64{2.0, -3.0});
    EXPECT_EQ(d.im, 3.0);
}

TEST(Complex, MulConjMagPhaseAndRecip) {
    // The second operand is conjugated: (1+2j)(3-4j) = 11+2j, while conjugating the first would
    // give 11-2j.
    const Cplx32 m = Complex::MulConj(Cplx32{1, 2}, Cplx32{3, 4});
    EXPECT_EQ(m.re, 11.0f);
    EXPECT_EQ(m.im, 2.0f);
    const Cplx64 m64 = Complex::MulConj(Cplx64{1, 2}, Cplx64{3, 4});
    EXPECT_EQ(m64.re, 11.0);
    EXPECT_EQ(m64.im, 2.0);
    EXPECT_EQ(Complex::Mag(Cplx32{3, 4}), 5.0f);
    EXPECT_EQ(Complex::MagSqr(Cplx64{3, 4}), 25.0);
    EXPECT_EQ(Complex::Phase(Cplx32{0, -1}), static_cast<float>(-std::numbers::pi / 2));
    EXPECT_EQ(Complex::Phase(Cplx64{0, -1}), -std::numbers::pi / 2);
    const Cplx64 r = Complex::Recip(Cplx64{0, 2});
    EXPECT_EQ(r.re, 0.0);
    EXPECT_EQ(r.im, -0.5);
    // Zero has no reciprocal, yet no exception is expected; infinity and NaN both pass.
    const Cplx32 z = Complex::Recip(Cplx32{0, 0});
    EXPECT_FALSE(std::isfinite(z.re));
}

TEST(Complex, BuildersAndWidening) {
    // With one argument Cplx takes an angle and returns its cosine and sine; with two it takes the
    // parts themselves.
    const Cplx32 unit = Complex::Cplx(0.0f);
    EXPECT_EQ(unit.re, 1.0f);
    EXPECT_EQ(unit.im, 0.0f);
    const Cplx32 p = Complex::Cplx(1.0f);  // computed in double, rounded once
    EXPECT_EQ(p.re, static_cast<float>(std::cos(1.0)));
    EXPECT_EQ(p.im, static_cast<float>(std::sin(1.0)));
    const Cplx64 p64 = Complex::Cplx(0.5);
    EXPECT_EQ(p64.re, std::cos(0.5));
    const Cplx32 pair = Complex::Cplx(1.5f, -2.5f);
    EXPECT_EQ(pair.re, 1.5f);
    EXPECT_EQ(pair.im, -2.5f);
    const Cplx32 narrowed = Complex::ToCplx32(Cplx64{0.1, -0.1});
    EXPECT_EQ(narrowed.re, 0.1f);
    EXPECT_EQ(narrowed.im, -0.1f);
    const Cplx64 widened = Complex::ToCplx64(Cplx32{0.1f, 2.0f});
    // Widening keeps the float's rounding error, so the result is not the double 0.1.
    EXPECT_EQ(widened.re, static_cast<double>(0.1f));
}
