#include "sigcore/math/CubicHermiteInterpolation.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

// Sign test of the method: 0 when a or b is zero, 1 for equal signs, -1 otherwise.
double pchst(double a, double b) {
    if (a == 0.0 || b == 0.0) return 0.0;
    return (a > 0.0) == (b > 0.0) ? 1.0 : -1.0;
}

// Knot differences in the table's own precision (single for float tables).
template <class T>
double Diff(const T* v, int k) {
    return static_cast<double>(static_cast<T>(v[k + 1] - v[k]));
}

// The derivatives d[0 .. n-1] at the knots (n >= 2).
template <class T>
void spline_pchip_set(int n, const T* x, const T* y, double* d) {
    const double h0 = Diff(x, 0);
    const double del0 = Diff(y, 0) / h0;
    if (n == 2) {
        d[0] = d[1] = del0;  // the straight line
        return;
    }
    // Shape-preserving three-point formula at an end knot: slopes del (the
    // end interval, width h) and delNext (its neighbour).
    const auto endDerivative = [](double h, double hs, double del, double delNext) {
        double dEnd = ((hs + h) / hs) * del - (h / hs) * delNext;
        if (pchst(dEnd, del) <= 0.0)
            dEnd = 0.0;
        else if (pchst(del, delNext) < 0.0 && std::fabs(dEnd) > std::fabs(3.0 * del))
            dEnd = 3.0 * del;
        return dEnd;
    };
    const double h1 = Diff(x, 1);
    d[0] = endDerivative(h0, h0 + h1, del0, Diff(y, 1) / h1);

    // Interior knots: Brodlie's weighted harmonic mean of the neighbouring
    // slopes where the data are strictly monotone around the knot, else 0.
    double hPrev = h0, delPrev = del0;
    for (int k = 1; k <= n - 2; ++k) {
        const double h = Diff(x, k);
        const double del = Diff(y, k) / h;
        d[k] = 0.0;
        if (pchst(delPrev, del) > 0.0) {
            const double hs = hPrev + h;
            const double w1 = (hs + hPrev) / (3.0 * hs);
            const double w2 = (hs + h) / (3.0 * hs);
            const double dmax = std::max(std::fabs(delPrev), std::fabs(del));
            const double dmin = std::min(std::fabs(delPrev), std::fabs(del));
            d[k] = dmin / (w1 * (delPrev / dmax) + w2 * (del / dmax));
        }
        hPrev = h;
        delPrev = del;
    }

    // Last knot: the mirror of the first.
    const double hLast = Diff(x, n - 2);
    const double hBefore = Diff(x, n - 3);
    const double delLast = Diff(y, n - 2) / hLast;
    const double delBefore = Diff(y, n - 3) / hBefore;
    d[n - 1] = endDerivative(hLast, hBefore + hLast, delLast, delBefore);
}

// One interval's cubic: knots (x1, f1, d1) and (x2, f2, d2) in the form
// f1 + t (d1 + t (c2 + t c3)), t = xe - x1.
struct Chfev {
    double x1, f1, d1, c2, c3;
    Chfev(double x1Arg, double x2, double f1Arg, double f2, double d1Arg, double d2)
        : x1(x1Arg), f1(f1Arg), d1(d1Arg) {
        const double h = x2 - x1;
        const double delta = (f2 - f1) / h;
        const double e1 = (d1 - delta) / h;
        const double e2 = (d2 - delta) / h;
        c2 = -(2.0 * e1 + e2);
        c3 = (e1 + e2) / h;
    }
    double operator()(double xe) const {
        const double t = xe - x1;
        return f1 + t * (d1 + t * (c2 + t * c3));
    }
};

// Evaluation at ne points in any order.  A point takes the interval whose
// left knot is the last interior knot at or below it: the first interval
// below x[1] (extrapolation below x[0] included), the last one from x[n-2]
// on (extrapolation above x[n-1] included).  Runs of points in one interval
// reuse its coefficients.
template <class T>
void spline_pchip_val(int n, const T* x, const T* y, const double* d, int ne, const T* xe, T* out) {
    int current = -1;
    Chfev cubic(0.0, 1.0, 0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < ne; ++j) {
        const T a = xe[j];
        const int k = static_cast<int>(std::upper_bound(x + 1, x + n - 1, a) - (x + 1));
        if (k != current) {
            cubic = Chfev(static_cast<double>(x[k]), static_cast<double>(x[k + 1]), static_cast<double>(y[k]),
                          static_cast<double>(y[k + 1]), d[k], d[k + 1]);
            current = k;
        }
        out[j] = static_cast<T>(cubic(static_cast<double>(a)));
    }
}

}  // namespace

CubicHermiteInterpolation::CubicHermiteInterpolation() = default;
CubicHermiteInterpolation::CubicHermiteInterpolation(const CubicHermiteInterpolation& other) = default;
CubicHermiteInterpolation& CubicHermiteInterpolation::operator=(const CubicHermiteInterpolation& other) = default;
CubicHermiteInterpolation::~CubicHermiteInterpolation() = default;

double* CubicHermiteInterpolation::GetWorkingBuffer(int n) {
    if (m_derivatives.GetSize() < n) m_derivatives.Resize(n);
    return m_derivatives.GetPtr();
}

template <class Vec>
int CubicHermiteInterpolation::VectorForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi) {
    const int n = x.GetSize();
    for (int i = 0; i + 1 < n; ++i)
        if (x[i] >= x[i + 1]) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // The ordinates are read at every knot.
    if (y.GetSize() < n) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    out.Resize(xi.GetSize());
    if (n < 2) DSPL_THROW(DSPL_ERR_CUBIC_HERMITE);
    double* d = GetWorkingBuffer(n);
    spline_pchip_set(n, x.GetPtr(), y.GetPtr(), d);
    spline_pchip_val(n, x.GetPtr(), y.GetPtr(), d, xi.GetSize(), xi.GetPtr(), out.GetPtr());
    return 0;
}

int CubicHermiteInterpolation::Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y,
                                           const VecReal64& xi) {
    return VectorForm(out, x, y, xi);
}

int CubicHermiteInterpolation::Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y,
                                           const VecReal32& xi) {
    return VectorForm(out, x, y, xi);
}

}  // namespace DSPL
