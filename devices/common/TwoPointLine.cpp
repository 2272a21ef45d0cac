/*
 * Evaluates a two-point line in float or double by loading the points into member tables and
 * running the library interpolation over them. Both At overloads go through one template, each
 * with its own pair of tables.
 */
#include "devices/common/TwoPointLine.h"

namespace VYX_API {

namespace {

// Both entries of each table are overwritten on every call, so no earlier line leaks into the
// result. For (0, 10) and (10, 30), x = 15 extends the segment to 40.
template <class T, class Vec>
T LineThroughTwoPoints(DSPL::Interpolation& interpolation, Vec& xs, Vec& ys, T x0, T x1, T y0, T y1, T x) {
  xs[0] = x0;
  xs[1] = x1;
  ys[0] = y0;
  ys[1] = y1;
  T out = 0;
  interpolation.Interpolate(out, xs, ys, x);
  return out;
}

}  // namespace

// Two entries per table, because the helper writes indexes 0 and 1 without resizing.
TwoPointLine::TwoPointLine() : m_x32(2), m_y32(2), m_x64(2), m_y64(2) {}

float TwoPointLine::At(float x0, float x1, float y0, float y1, float x) {
  return LineThroughTwoPoints(m_interpolation, m_x32, m_y32, x0, x1, y0, y1, x);
}

double TwoPointLine::At(double x0, double x1, double y0, double y1, double x) {
  return LineThroughTwoPoints(m_interpolation, m_x64, m_y64, x0, x1, y0, y1, x);
}

}  // namespace VYX_API
