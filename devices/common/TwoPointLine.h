#pragma once
// The value at x of the straight line through two points, also beyond them,
// computed by the signal-processing library's linear interpolation over a
// two-point table (which extends its end segments).  The calibration tables
// of both device libraries interpolate between neighbouring calibration
// points with it.  The work tables live in the object, so one object serves
// every call without allocating; not safe for concurrent use of one object.
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Interpolation.h"

namespace VYX_API {

class TwoPointLine {
 public:
  TwoPointLine();

  // The line through (x0, y0) and (x1, y1) at x.
  float At(float x0, float x1, float y0, float y1, float x);
  double At(double x0, double x1, double y0, double y1, double x);

 private:
  DSPL::Interpolation m_interpolation;
  DSPL::VecReal32 m_x32, m_y32;
  DSPL::VecReal64 m_x64, m_y64;
};

}  // namespace VYX_API
