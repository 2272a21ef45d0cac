#pragma once
// Least-squares fitting: polynomials of a given order through sample points
// (Polyfit) and their evaluation (Polyval), and straight-line fits (slope and
// offset, optionally with residuals) with the general linear least-squares
// solution for matrices.  The device libraries and the measurement library
// use the double forms.  Static and re-entrant.
//
// A polynomial is a vector p of order + 1 coefficients, highest power first:
// p(x) = p[0] x^order + p[1] x^(order-1) + ... + p[order].  Vector results
// are resized by the vector resize rule.
#include "sigcore/SigCoreExport.h"

namespace DSPL {

class VecReal32;
class VecReal64;
class MatReal64;

class SIGCORE_EXPORT LeastSqrFit {
public:
    // The least-squares polynomial of `order` through (x[j], y[j]), by the
    // normal equations solved with an explicit inverse (no scaling or
    // centring of x).  y must hold as many points as x (else 10002); an order
    // below 0 raises 10002; a normal matrix the inversion refuses raises
    // 12004.  p is written only when the fit succeeds.
    static void Polyfit(VecReal64& p, const VecReal64& x, const VecReal64& y, int order);
    // x = 0, 1, ..., y size - 1.
    static void Polyfit(VecReal64& p, const VecReal64& y, int order);
    // Fitted in double precision, p rounded to float.
    static void Polyfit(VecReal32& p, const VecReal32& x, const VecReal32& y, int order);
    static void Polyfit(VecReal32& p, const VecReal32& y, int order);

    // p at x by Horner's rule, in the precision of the form; an empty p is
    // the zero polynomial.  The vector forms resize out to x size (out may
    // be x itself).
    static void Polyval(VecReal64& out, const VecReal64& x, const VecReal64& p);
    static void Polyval(double& out, double x, const VecReal64& p);
    static void Polyval(VecReal32& out, const VecReal32& x, const VecReal32& p);
    static void Polyval(float& out, float x, const VecReal32& p);

    // The straight line y ~ slope x + offset through the points (x[i], y[i])
    // that both vectors hold, from sums in double precision (the float form
    // forms each product in single precision).  Fewer than two distinct x
    // values (a zero determinant) give slope 1e10 and offset 0; these forms
    // never raise.
    static void LinearLeastSquareFit(float& slope, float& offset, const VecReal32& x, const VecReal32& y);
    static void LinearLeastSquareFit(double& slope, double& offset, const VecReal64& x, const VecReal64& y);
    // x = 0, 1, ..., y size - 1.
    static void LinearLeastSquareFit(float& slope, float& offset, const VecReal32& y);
    static void LinearLeastSquareFit(double& slope, double& offset, const VecReal64& y);
    // The line, then residual[j] = (y[j] - offset) - slope x[j] for every
    // point of the fit.
    static void LinearLeastSquareFit(double& slope, double& offset, VecReal64& residual, const VecReal64& x,
                                     const VecReal64& y);
    // c = (x^T x)^-1 x^T y, (columns of x) x (columns of y); the observations
    // y come before the design matrix x.  12004 when x^T x cannot be
    // inverted, 10002 when y has fewer rows than x; c is written only on
    // success.
    static void LinearLeastSquareFit(MatReal64& c, const MatReal64& y, const MatReal64& x);
};

}  // namespace DSPL
