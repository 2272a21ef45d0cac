#include "sigcore/math/NearestInterpolation.h"

#include <limits>

namespace DSPL {

namespace {

// n >= 2 table points; out already sized to xi.
template <class T, class Vec>
void NearestForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi, Vec& borders, int n) {
    const int m = xi.GetSize();
    T* o = out.GetPtr();
    const T* q = xi.GetPtr();
    constexpr T nan = std::numeric_limits<T>::quiet_NaN();
    borders.Resize(n - 1);
    T* b = borders.GetPtr();
    const T* px = x.GetPtr();
    const T* py = y.GetPtr();
    for (int k = 0; k < n - 1; ++k) b[k] = (px[k] + px[k + 1]) * T(0.5);
    const T lastBorder = b[n - 2];
    for (int i = 0; i < m; ++i) {
        const T a = q[i];
        if (a < b[0]) {
            o[i] = py[0];
        } else if (a > lastBorder) {
            o[i] = py[n - 1];
        } else if (a == lastBorder) {
            o[i] = py[n - 2];
        } else if (a != a) {
            o[i] = nan;  // no point is nearest to a NaN
        } else {
            // The largest k with border[k] <= a takes the point right of it;
            // k = 0 qualifies here, so the search stays inside the table.
            int k = n - 2;
            while (k > 0 && !(b[k] <= a)) --k;
            o[i] = py[k + 1];
        }
    }
}

}  // namespace

NearestInterpolation::NearestInterpolation() = default;
NearestInterpolation::NearestInterpolation(const NearestInterpolation& other) = default;
NearestInterpolation& NearestInterpolation::operator=(const NearestInterpolation& other) = default;
NearestInterpolation::~NearestInterpolation() = default;

int NearestInterpolation::Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) {
    if (const int n = PrepareQueries<double>(out, x, y, xi)) NearestForm<double>(out, x, y, xi, m_borders64, n);
    return 0;
}

int NearestInterpolation::Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) {
    if (const int n = PrepareQueries<float>(out, x, y, xi)) NearestForm<float>(out, x, y, xi, m_borders32, n);
    return 0;
}

}  // namespace DSPL
