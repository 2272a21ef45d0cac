/*
 * Copies the points lo..hi of a table into the object's work vectors as doubles and runs the
 * library's Hermite interpolation over them, so both overloads of At share one template for double
 * and float ordinates. The result is held in a local until it has passed the checks.
 */
#include "devices/orlin/calibration/HermiteWindow.h"

#include <cmath>
#include <new>

#include "devices/orlin/calibration/CalibArrays.h"

namespace VYXOrlin_API {

template <class Y>
bool HermiteWindow::Interpolate(const double* x, const Y* y, std::int32_t lo, std::int32_t hi, double at,
                                double* out) {
  // Both ends count: lo = 3 and hi = 6 give 4 points.
  const std::int32_t n = hi - lo + 1;
  if (n < 1) return false;
  double value = 0.0;
  const bool imported = CalibArrays::Imported([&] {
    m_x.Resize(n > 1 ? n : 2);
    m_y.Resize(n > 1 ? n : 2);
    if (n == 1) {
      m_x[0] = x[lo];
      // A second abscissa just above the first, with the same ordinate, makes a flat line that
      // answers y[lo] for every `at`.
      m_x[1] = x[lo] + kOnePointWidth;
      m_y[0] = m_y[1] = static_cast<double>(y[lo]);
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        m_x[i] = x[lo + i];
        m_y[i] = static_cast<double>(y[lo + i]);
      }
    }
    m_hermite.Interpolate(value, m_x, m_y, at);
  });
  if (!imported) return false;
  if (!std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool HermiteWindow::At(const double* x, const double* y, std::int32_t lo, std::int32_t hi, double at, double* out) {
  return Interpolate(x, y, lo, hi, at, out);
}

bool HermiteWindow::At(const double* x, const float* y, std::int32_t lo, std::int32_t hi, double at, double* out) {
  return Interpolate(x, y, lo, hi, at, out);
}

}  // namespace VYXOrlin_API
