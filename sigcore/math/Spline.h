#pragma once
// Cubic-spline member of the interpolation family: a twice continuously
// differentiable piecewise cubic through every table point, with natural ends
// (zero second derivative) or clamped ends (a given first derivative).
//
// The vector forms solve the tridiagonal system for the second derivatives at
// the knots on every call (the table x, y may change from call to call) and
// evaluate each query with the cubic of its knot interval; queries outside
// the table follow the cubic of the first or last interval.  The interval is
// found by bisection starting from the interval of the previous query, so
// ascending query sequences find theirs in a step or two.
//
// Callers that evaluate one table many times keep its second derivatives
// themselves: MakeSplineTable builds them, the table forms of Interpolate
// evaluate them.  Used by the device libraries and the VNA correction code.
// Not safe for concurrent use of one object (scratch vectors and the bracket
// of the last evaluation are written by every call).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Interpolation.h"

namespace DSPL {

class SIGCORE_EXPORT Spline : public Interpolation {
public:
    Spline();
    Spline(const Spline& other);
    Spline& operator=(const Spline& other);
    ~Spline() override;

    // First derivative y' at the first (SetBoundaryCondition1) or the last
    // knot (SetBoundaryCondition2) for every later set-up; a value above 1e30
    // makes that end natural.
    void SetBoundaryCondition1(double d1);
    void SetBoundaryCondition2(double dn);
    // Both ends natural (the state after construction).
    void SetNaturalSpline();

    // The single-point forms of Interpolation call the vector forms below.
    using Interpolation::Interpolate;
    // out resized to xi.size, one value per query.  Returns 0; 10003 when x
    // and y differ in length (out then keeps its new size, contents not
    // written); 11001 (double) or 10003 (float) when the scratch table cannot
    // be allocated.  x strictly ascending, unchecked.  With one table point
    // every query gets its y, with none NaN.
    int Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) override;
    int Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) override;

    // Second derivatives of the table (x, y) with the current boundary
    // conditions into table (resized to x.size).  Note the order: ordinates
    // before abscissae.  False when y is shorter than x (table untouched) or
    // the scratch space cannot be allocated.
    bool MakeSplineTable(VecReal32& table, const VecReal32& y, const VecReal32& x);
    // Evaluates a table of MakeSplineTable at every xi; out resized to
    // xi.size.  True; false, with every value NaN, when y or table is shorter
    // than x.
    bool Interpolate(VecReal32& out, const VecReal32& xi, const VecReal32& y, const VecReal32& x,
                     const VecReal32& table);
    // The same at one point; NaN when y or table is shorter than x.
    float Interpolate(float xi, const VecReal32& y, const VecReal32& x, const VecReal32& table);

protected:
    // Set-up: the n second derivatives y2 of the knots (x, y) with the
    // current boundary conditions (intermediate quotients in double; fewer
    // than two knots give zeros).  Resets the bracket.  False only when the
    // scratch space cannot be allocated.
    bool SplineInit(int n, const float* x, const float* y, float* y2);
    bool SplineInit(int n, const double* x, const double* y, double* y2);
    // Evaluation at x of the spline with knots xa, ya and second derivatives
    // y2 (n >= 2; one knot gives ya[0], none NaN).
    float Splint(int n, const float* xa, const float* ya, const float* y2, float x);
    double Splint(int n, const double* xa, const double* ya, const double* y2, double x);

private:
    template <class T>
    bool SetUp(int n, const T* x, const T* y, T* y2);
    template <class T>
    T Evaluate(int n, const T* xa, const T* ya, const T* y2, T x);
    template <class T>
    void Bracket(int n, const T* xa, T x);
    template <class T, class Vec>
    int VectorForm(Vec& out, const Vec& x, const Vec& y, const Vec& xi, Vec& y2, int allocFailure);

    double m_naturalThreshold = 1e30;
    double m_boundary1 = 1e31;  // y' at the first knot; above the threshold: natural
    double m_boundary2 = 1e31;  // y' at the last knot
    int m_klo = 0;              // knot interval of the last evaluation; (0, 0): none
    int m_khi = 0;
    VecReal64 m_sweep;  // set-up scratch: 2 n values (elimination terms, then y2 in double)
    VecReal64 m_y2x64;  // second derivatives of the double vector form
    VecReal32 m_y2x32;  // second derivatives of the float vector form
};

}  // namespace DSPL
