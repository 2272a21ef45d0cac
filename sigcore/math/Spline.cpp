/*
 * Solves for the second derivatives of a cubic spline at its knots and evaluates the spline at
 * query points; one set of templates serves the float and the double entry points. SetUp writes
 * the second derivatives into a table held by a member or by the caller, and Evaluate combines
 * them with the knots after Bracket has found the interval. The bracket in m_klo and m_khi passes
 * from one evaluation to the next, and set-up clears it. Boundary values are read in set-up alone,
 * so changing them leaves finished tables as they are.
 */
#include "sigcore/math/Spline.h"

#include <algorithm>
#include <limits>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

// Resize that reports an allocation failure instead of raising it.
template <class Vec>
bool TryResize(Vec& v, int n) {
    try {
        v.Resize(n);
        return true;
    } catch (const DSPLException&) {
        return false;
    }
}

template <class T>
void FillNan(T* p, int n) {
    std::fill(p, p + n, std::numeric_limits<T>::quiet_NaN());
}

}  // namespace

Spline::Spline() = default;
Spline::Spline(const Spline& other) = default;
Spline& Spline::operator=(const Spline& other) = default;
Spline::~Spline() = default;

void Spline::SetBoundaryCondition1(double d1) { m_boundary1 = d1; }

void Spline::SetBoundaryCondition2(double dn) { m_boundary2 = dn; }

void Spline::SetNaturalSpline() {
    // Ten times 1e30 is 1e31, which passes the strict comparison in SetUp; the threshold itself
    // would be taken as a slope.
    m_boundary1 = 10.0 * m_naturalThreshold;
    m_boundary2 = 10.0 * m_naturalThreshold;
}

// The tridiagonal system of the second derivatives, solved by one forward
// sweep and a back substitution, in double whatever the table type.
template <class T>
bool Spline::SetUp(int n, const T* x, const T* y, T* y2) {
    m_klo = 0;
    m_khi = 0;
    // Without two knots there is no interval to divide by. The bracket is already cleared at this
    // point, and no scratch space is needed.
    if (n < 2) {
        std::fill(y2, y2 + std::max(n, 0), T(0));
        return true;
    }
    if (!TryResize(m_sweep, 2 * n)) return false;
    // One allocation holds both work arrays: u takes the first n values, d2 the second n.
    double* u = m_sweep.GetPtr();
    double* d2 = u + n;
    const auto X = [x](int i) { return static_cast<double>(x[i]); };
    const auto Y = [y](int i) { return static_cast<double>(y[i]); };
    if (m_boundary1 > m_naturalThreshold) {
        d2[0] = 0.0;
        u[0] = 0.0;
    } else {
        // The clamped end's equation 2 y2[0] + y2[1] = (6 / h) (slope - y') is divided by 2, which
        // gives the -0.5 and the 3 / h.
        const double h = X(1) - X(0);
        d2[0] = -0.5;
        u[0] = (3.0 / h) * ((Y(1) - Y(0)) / h - m_boundary1);
    }
    for (int i = 1; i < n - 1; ++i) {
        // For knots (0, 0), (1, 1), (2, 0) with natural ends, sig is 0.5, p is 2, d2[1] is -0.25,
        // d is -1 - 1 = -2 and u[1] is (-6 - 0) / 2 = -3.
        const double sig = (X(i) - X(i - 1)) / (X(i + 1) - X(i - 1));
        const double p = sig * d2[i - 1] + 2.0;
        d2[i] = (sig - 1.0) / p;
        const double d = (Y(i + 1) - Y(i)) / (X(i + 1) - X(i)) - (Y(i) - Y(i - 1)) / (X(i) - X(i - 1));
        u[i] = (6.0 * d / (X(i + 1) - X(i - 1)) - sig * u[i - 1]) / p;
    }
    double qn = 0.0, un = 0.0;
    if (!(m_boundary2 > m_naturalThreshold)) {
        const double h = X(n - 1) - X(n - 2);
        qn = 0.5;
        un = (3.0 / h) * (m_boundary2 - (Y(n - 1) - Y(n - 2)) / h);
    }
    d2[n - 1] = (un - qn * u[n - 2]) / (qn * d2[n - 2] + 1.0);
    // Until this loop d2 holds elimination factors. It must run downwards, since each value needs
    // the finished one to its right; in the example d2[1] becomes -0.25 * 0 - 3 = -3, so y2 is 0,
    // -3, 0.
    for (int k = n - 2; k >= 0; --k) d2[k] = d2[k] * d2[k + 1] + u[k];
    for (int k = 0; k < n; ++k) y2[k] = static_cast<T>(d2[k]);
    return true;
}

// Bisection for the interval of x, starting from the bracket of the previous
// evaluation widened by two knots.  A stored bracket that does not fit this
// table (an evaluation of a longer table before) starts a full search, so the
// search never leaves the table.
template <class T>
void Spline::Bracket(int n, const T* xa, T x) {
    int klo = m_klo;
    int khi = m_khi;
    if ((klo == 0 && khi == 0) || klo < 0 || khi > n - 1 || klo >= khi) {
        klo = 0;
        khi = n - 1;
    } else if (khi < n - 2) {
        // Only one side is widened: with n = 10 the bracket (3, 4) becomes (3, 6), while (7, 8)
        // becomes (5, 9).
        khi += 2;
    } else {
        klo = klo <= 2 ? 0 : klo - 2;
        khi = n - 1;
    }
    // A query outside the widened bracket restarts over the whole table. One outside the table
    // also lands here, and the bisection then ends in the first or last interval.
    if ((x < xa[klo] && x < xa[khi]) || (x > xa[klo] && x > xa[khi])) {
        klo = 0;
        khi = n - 1;
    }
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        // A query equal to an inner knot goes to the interval on its right; a NaN fails the test
        // each time and ends in the last one.
        if (x < xa[k])
            khi = k;
        else
            klo = k;
    }
    m_klo = klo;
    m_khi = khi;
}

template <class T>
T Spline::Evaluate(int n, const T* xa, const T* ya, const T* y2, T x) {
    if (n < 2) return n == 1 ? ya[0] : std::numeric_limits<T>::quiet_NaN();
    Bracket(n, xa, x);
    const int klo = m_klo;
    const int khi = m_khi;
    const double h = static_cast<double>(xa[khi]) - static_cast<double>(xa[klo]);
    // Two equal abscissae would make the divisions below 0 / 0 or infinite, so the right ordinate
    // is returned.
    if (h == 0.0) return ya[khi];
    // a and b are the linear weights of the two knots and add up to 1. In the example x = 0.5
    // gives 0.5 + (-0.375 * -3) / 6 = 0.6875.
    const double a = (static_cast<double>(xa[khi]) - static_cast<double>(x)) / h;
    const double b = (static_cast<double>(x) - static_cast<double>(xa[klo])) / h;
    const double cubic = (a * a * a - a) * static_cast<double>(y2[klo]) + (b * b * b - b) * static_cast<double>(y2[khi]);
    return static_cast<T>(a * static_cast<double>(ya[klo]) + b * static_cast<double>(ya[khi]) + cubic * (h * h) / 6.0);
}

bool Spline::SplineInit(int n, const float* x, const float* y, float* y2) { return SetUp(n, x, y, y2); }

bool Spline::SplineInit(int n, const double* x, const double* y, double* y2) { return SetUp(n, x, y, y2); }

float Spline::Splint(int n, const float* xa, const float* ya, const float* y2, float x) {
    return Evaluate(n, xa, ya, y2, x);
}

double Spline::Splint(int n, const double* xa, const double* ya, const double* y2, double x) {
    return Evaluate(n, xa, ya, y2, x);
}

template <class T, class Vec>
int Spline::VectorForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi, Vec& y2, int allocFailure) {
    const int m = xi.GetSize();
    out.Resize(m);
    if (x.GetSize() != y.GetSize()) return DSPL_ERR_SIZE_MISMATCH;
    const int n = x.GetSize();
    if (!TryResize(y2, n)) return allocFailure;
    // Set-up clears the bracket, so the first query below searches the whole table and later ones
    // start from their predecessor.
    if (!SplineInit(n, x.GetPtr(), y.GetPtr(), y2.GetPtr())) return DSPL_ERR_MEMORY_ALLOCATION;
    T* o = out.GetPtr();
    const T* q = xi.GetPtr();
    for (int i = 0; i < m; ++i) o[i] = Splint(n, x.GetPtr(), y.GetPtr(), y2.GetPtr(), q[i]);
    return 0;
}

int Spline::Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) {
    return VectorForm<double>(out, x, y, xi, m_y2x64, DSPL_ERR_MEMORY_ALLOCATION);
}

int Spline::Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) {
    return VectorForm<float>(out, x, y, xi, m_y2x32, DSPL_ERR_SIZE_MISMATCH);
}

bool Spline::MakeSplineTable(VecReal32& table, const VecReal32& y, const VecReal32& x) {
    const int n = x.GetSize();
    if (y.GetSize() < n) return false;
    if (!TryResize(m_y2x32, n) || !SplineInit(n, x.GetPtr(), y.GetPtr(), m_y2x32.GetPtr())) return false;
    // The caller's table is written only after set-up has succeeded, so it is unchanged whenever
    // the result is false.
    table.Import(m_y2x32.GetPtr(), n);
    return true;
}

bool Spline::Interpolate(VecReal32& out, const VecReal32& xi, const VecReal32& y, const VecReal32& x,
                         const VecReal32& table) {
    const int m = xi.GetSize();
    const int n = x.GetSize();
    out.Resize(m);
    float* o = out.GetPtr();
    if (y.GetSize() < n || table.GetSize() < n) {
        FillNan(o, m);
        return false;
    }
    const float* q = xi.GetPtr();
    // No set-up runs here, so the first query may start from the bracket of another table; Bracket
    // checks it against n first. With an empty x each value is NaN, yet the result is true.
    for (int i = 0; i < m; ++i) o[i] = Splint(n, x.GetPtr(), y.GetPtr(), table.GetPtr(), q[i]);
    return true;
}

float Spline::Interpolate(float xi, const VecReal32& y, const VecReal32& x, const VecReal32& table) {
    const int n = x.GetSize();
    if (y.GetSize() < n || table.GetSize() < n) return std::numeric_limits<float>::quiet_NaN();
    return Splint(n, x.GetPtr(), y.GetPtr(), table.GetPtr(), xi);
}

}  // namespace DSPL
