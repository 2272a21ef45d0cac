/*
 * Evaluates a table of points by straight lines. A vector form first calls PrepareQueries, which
 * answers tables of fewer than two points and returns 0, so LinearForm runs only when there is a
 * segment to use. LinearForm computes the segment slopes once per call, then finds the segment of
 * each query. The single-point forms wrap their query in a one-element member vector and call the
 * virtual vector form, so an override of that form changes them too.
 */
#include "sigcore/math/Interpolation.h"

namespace DSPL {

namespace {

// n >= 2 table points; out already sized to xi.
template <class T, class Vec>
void LinearForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi, Vec& slopes, int n) {
    const int m = xi.GetSize();
    T* o = out.GetPtr();
    const T* q = xi.GetPtr();
    slopes.Resize(n - 1);
    T* s = slopes.GetPtr();
    const T* px = x.GetPtr();
    const T* py = y.GetPtr();
    // For x = 0, 2, 4 and y = 0, 4, 6 the slopes are 2 and 1; a query at 3 takes j = 1 and gives
    // (3 - 2) * 1 + 4 = 5.
    for (int k = 0; k < n - 1; ++k) s[k] = (py[k + 1] - py[k]) / (px[k + 1] - px[k]);
    for (int i = 0; i < m; ++i) {
        const T a = q[i];
        if (a <= px[0]) {
            o[i] = (a - px[0]) * s[0] + py[0];
        } else if (a >= px[n - 1]) {
            // Measured from the last point, so with a finite slope a query at px[n - 1] returns
            // py[n - 1] without rounding.
            o[i] = (a - px[n - 1]) * s[n - 2] + py[n - 1];
        } else {
            // The largest j with x[j] <= a; the search stops at the first
            // segment, so a NaN query (or a table out of order) never reads
            // before the table.
            int j = n - 2;
            while (j > 0 && !(px[j] <= a)) --j;
            o[i] = (a - px[j]) * s[j] + py[j];
        }
    }
}

template <class Vec>
bool StrictlyAscending(const Vec& x) {
    const int n = x.GetSize();
    for (int i = 0; i + 1 < n; ++i)
        if (x[i] >= x[i + 1]) return false;
    return true;
}

}  // namespace

Interpolation::Interpolation() = default;
Interpolation::Interpolation(const Interpolation& other) = default;
Interpolation& Interpolation::operator=(const Interpolation& other) = default;
Interpolation::~Interpolation() = default;

int Interpolation::Interpolate(double& out, const VecReal64& x, const VecReal64& y, const double& xi) {
    m_pointIn64.Resize(1);
    m_pointIn64[0] = xi;
    // An override must leave at least one element in m_pointOut64, since the next line reads it.
    const int status = Interpolate(m_pointOut64, x, y, m_pointIn64);
    out = m_pointOut64[0];
    return status;
}

int Interpolation::Interpolate(float& out, const VecReal32& x, const VecReal32& y, float xi) {
    m_pointIn32.Resize(1);
    m_pointIn32[0] = xi;
    const int status = Interpolate(m_pointOut32, x, y, m_pointIn32);
    out = m_pointOut32[0];
    return status;
}

int Interpolation::Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) {
    if (const int n = PrepareQueries<double>(out, x, y, xi)) LinearForm<double>(out, x, y, xi, m_slopes64, n);
    return 0;
}

int Interpolation::Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) {
    if (const int n = PrepareQueries<float>(out, x, y, xi)) LinearForm<float>(out, x, y, xi, m_slopes32, n);
    return 0;
}

bool Interpolation::CheckAscendingOrder(const VecReal32& x) { return StrictlyAscending(x); }

bool Interpolation::CheckAscendingOrder(const VecReal64& x) { return StrictlyAscending(x); }

}  // namespace DSPL
