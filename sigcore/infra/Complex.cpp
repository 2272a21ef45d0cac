/*
 * Provides stateless arithmetic on single and double precision complex values, with overloads
 * chosen by argument type. Each function works directly on the real and imaginary parts and
 * returns a new value. Input is not checked, so special cases follow floating-point rules.
 */
#include "sigcore/infra/Complex.h"

#include <cmath>

namespace DSPL {

Cplx32 Complex::Cplx(const float& re, const float& im) { return {re, im}; }
Cplx64 Complex::Cplx(const double& re, const double& im) { return {re, im}; }

// A single argument is an angle in radians, not a real part: the result lies on the unit circle,
// and 0 gives 1 + 0i.
Cplx32 Complex::Cplx(const float& angle) {
    const double a = angle;
    return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}
Cplx64 Complex::Cplx(const double& angle) { return {std::cos(angle), std::sin(angle)}; }

Cplx64 Complex::ToCplx64(Cplx32 z) { return {z.re, z.im}; }
Cplx32 Complex::ToCplx32(Cplx64 z) { return {static_cast<float>(z.re), static_cast<float>(z.im)}; }

Cplx32 Complex::Conj(const Cplx32& z) { return {z.re, -z.im}; }
Cplx64 Complex::Conj(const Cplx64& z) { return {z.re, -z.im}; }

// Computes a times the conjugate of b: 1 + 2i and 3 + 4i give 11 + 2i.
Cplx32 Complex::MulConj(const Cplx32& a, const Cplx32& b) {
    return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
}
Cplx64 Complex::MulConj(const Cplx64& a, const Cplx64& b) {
    return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
}

float Complex::Mag(const Cplx32& z) { return std::sqrt(z.re * z.re + z.im * z.im); }
double Complex::Mag(const Cplx64& z) { return std::sqrt(z.re * z.re + z.im * z.im); }
float Complex::MagSqr(const Cplx32& z) { return z.re * z.re + z.im * z.im; }
double Complex::MagSqr(const Cplx64& z) { return z.re * z.re + z.im * z.im; }

// The result lies between -pi and pi; -1 + 0i gives pi.
float Complex::Phase(const Cplx32& z) {
    return static_cast<float>(std::atan2(static_cast<double>(z.im), static_cast<double>(z.re)));
}
double Complex::Phase(const Cplx64& z) { return std::atan2(z.im, z.re); }

// Conjugate over squared magnitude: 3 + 4i gives 0.12 - 0.16i. Zero divides 0 by 0, giving NaN
// parts.
Cplx32 Complex::Recip(const Cplx32& z) {
    const float m = z.re * z.re + z.im * z.im;
    return {z.re / m, -z.im / m};
}
Cplx64 Complex::Recip(const Cplx64& z) {
    const double m = z.re * z.re + z.im * z.im;
    return {z.re / m, -z.im / m};
}

}  // namespace DSPL
