#pragma once
// The interpolation of the Orlin gain tables among a window of their
// calibration points: the signal-processing library's monotone cubic
// Hermite interpolation over the points lo..hi of a table (a window of two
// points is the straight line through them, extended beyond them), a window
// of one point answering that point's value everywhere.  The RF path and the
// LF path gain tables use it for every look-up.  The work vectors live in
// the object, so look-ups with windows of up to four points allocate nothing
// after the first; not safe for concurrent use of one object.
#include <cstdint>

#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"

namespace VYXOrlin_API {

class HermiteWindow {
 public:
  // The width (Hz) of the flat segment that a window of one point becomes.
  static constexpr double kOnePointWidth = 0.01;

  // out := the interpolation at `at` of the points (x[i], y[i]), i = lo..hi
  // (lo <= hi, both inside the arrays).  False, out unchanged, when the
  // abscissae are not ascending (a stored table's) or the value is not
  // finite.
  bool At(const double* x, const double* y, std::int32_t lo, std::int32_t hi, double at, double* out);
  bool At(const double* x, const float* y, std::int32_t lo, std::int32_t hi, double at, double* out);

 private:
  template <class Y>
  bool Interpolate(const double* x, const Y* y, std::int32_t lo, std::int32_t hi, double at, double* out);

  DSPL::CubicHermiteInterpolation m_hermite;
  DSPL::VecReal64 m_x, m_y;
};

}  // namespace VYXOrlin_API
