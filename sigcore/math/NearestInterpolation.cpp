#include "sigcore/math/NearestInterpolation.h"

#include <algorithm>
#include <limits>

namespace DSPL {

namespace {

template <class T, class Vec>
void NearestForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi, Vec& borders) {
    const int n = std::min(x.GetSize(), y.GetSize());  // a short y is never read beyond its end
    const int m = xi.GetSize();
    out.Resize(m);
    T* o = out.GetPtr();
    const T* q = xi.GetPtr();
    constexpr T nan = std::numeric_limits<T>::quiet_NaN();
    if (n < 2) {
        std::fill(o, o + m, n == 1 ? y[0] : nan);
        return;
    }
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
    NearestForm<double>(out, x, y, xi, m_borders64);
    return 0;
}

int NearestInterpolation::Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) {
    NearestForm<float>(out, x, y, xi, m_borders32);
    return 0;
}

}  // namespace DSPL
