#pragma once
// Shape-preserving member of the interpolation family: a piecewise cubic
// Hermite interpolant whose knot derivatives are chosen so that it never
// overshoots the data.  Monotone data give a monotone curve, a flat stretch
// stays flat and local extrema stay at the knots.  The derivatives follow
// the monotone method of Fritsch, Carlson and Butland with Brodlie's
// weighting of the neighbouring slopes (three-point shape-preserving formula
// at the ends); each interval is then one cubic Hermite polynomial.
//
// Tables must have strictly increasing abscissae; query points may come in
// any order and may lie outside the table (the first or last interval's
// cubic extends there).  The float form forms the knot differences in single
// precision and everything else in double.  Not safe for concurrent use of
// one object (the derivative table and the base's work vectors are written
// by every call).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Interpolation.h"

namespace DSPL {

class SIGCORE_EXPORT CubicHermiteInterpolation : public Interpolation {
public:
    CubicHermiteInterpolation();
    CubicHermiteInterpolation(const CubicHermiteInterpolation& other);
    CubicHermiteInterpolation& operator=(const CubicHermiteInterpolation& other);
    ~CubicHermiteInterpolation() override;

    // The single-point forms of Interpolation call the vector forms below.
    using Interpolation::Interpolate;
    // out resized to xi.size, one value per query; returns 0.  Raises
    // DSPLException 10002 when the abscissae are not strictly increasing or
    // y holds fewer elements than x (both before out is touched), and 12005
    // for a table of fewer than two knots (after out is resized).
    int Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) override;
    int Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) override;

private:
    // The derivative table, grown to n when it holds fewer; never shrinks.
    double* GetWorkingBuffer(int n);
    template <class Vec>
    int VectorForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi);

    VecReal64 m_derivatives;
};

}  // namespace DSPL
