#pragma once
// Type codes of the interpolators that InterpolationFactory makes.  The
// underlying type is fixed, so that any int a caller passes is a value of it.

namespace DSPL {

enum InterpolationType : int {
    InterpLinear = 0,        // Interpolation: piecewise linear, end segments extended
    InterpSpline = 1,        // Spline: cubic spline, natural or clamped ends
    InterpNearest = 2,       // NearestInterpolation: value of the nearest table point
    InterpCubicHermite = 3,  // CubicHermiteInterpolation: monotone cubic Hermite
};

}  // namespace DSPL
