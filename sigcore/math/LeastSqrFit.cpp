/*
 * Fits polynomials and straight lines and evaluates polynomials. The polynomial fit builds a
 * matrix of powers of x, lets Projector turn it into the matrix that maps ordinates to
 * coefficients, multiplies by y and reverses the result. The float polynomial fits convert to
 * double and back around the double fit, and the forms without x supply a ramp of indices. The
 * vector line fits skip the matrices and take slope and offset from running sums in LineFit.
 */
#include "sigcore/math/LeastSqrFit.h"

#include <algorithm>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// The coefficients are consumed from the highest power down: p = 2, 3, 4 at x = 2 goes 2, then 2 *
// 2 + 3 = 7, then 7 * 2 + 4 = 18.
template <typename T, typename V>
T Horner(T x, const V& p) {
    const int m = p.GetSize();
    if (m == 0) return 0;
    T v = p[0];
    for (int k = 1; k < m; ++k) v = v * x + p[k];
    return v;
}

// out must not be p, whose coefficients are read again for each element. T appears in no parameter
// type, so callers have to name it.
template <typename T, typename V>
void HornerAll(V& out, const V& x, const V& p) {
    const T* src = x.GetPtr(0);  // before the resize: out may be x
    const int n = x.GetSize();
    out.Resize(n);
    for (int i = 0; i < n; ++i) out[i] = Horner(src[i], p);
}

// The line through the first n points; T is the element type (float
// products are formed in float).
template <typename T>
void LineFit(double& slope, double& offset, const T* x, const T* y, int n) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += static_cast<T>(x[i] * y[i]);
        sxx += static_cast<T>(x[i] * x[i]);
    }
    // For the points (0, 1), (1, 3), (2, 5) the sums are sx = 3, sy = 9, sxy = 13 and sxx = 5, so
    // d = 15 - 9 = 6, slope = (39 - 27) / 6 = 2 and offset = (45 - 39) / 6 = 1.
    const double d = n * sxx - sx * sx;
    if (d != 0) {  // a NaN determinant counts as nonzero
        slope = (n * sxy - sy * sx) / d;
        offset = (sy * sxx - sxy * sx) / d;
    } else {
        // With no points the sums stay 0, so d is 0 and this branch answers without a division.
        slope = 1e10;
        offset = 0;
    }
}

// (x^T x)^-1 x^T: the normal equations solved by an explicit inverse
// (12004 when x^T x cannot be inverted).
void Projector(MatReal64& projector, const MatReal64& x) {
    // For n rows and m columns in x the normal matrix is m by m and the projector m by n, so the
    // size of the inversion depends on the number of unknowns and not on the number of points.
    MatReal64 xt, normal, inverse;
    MathUtils::Trns(xt, x);
    MathUtils::Mul(normal, xt, x);
    MathUtils::Inv(inverse, normal);
    MathUtils::Mul(projector, inverse, xt);
}

// The points that both vectors hold.
template <typename V>
int Points(const V& x, const V& y) {
    return std::min(x.GetSize(), y.GetSize());
}

}  // namespace

void LeastSqrFit::Polyfit(VecReal64& p, const VecReal64& x, const VecReal64& y, int order) {
    if (order < 0 || y.GetSize() != x.GetSize()) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int n = x.GetSize();
    const int m = order + 1;
    MatReal64 v(n, m);
    // Row j holds the powers of x[j] in rising order: x[j] = 3 with order 2 gives 1, 3, 9.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) v[j][i] = MathUtils::Pow(x[j], static_cast<double>(i));
    MatReal64 projector;
    Projector(projector, v);
    MathUtils::Mul(p, projector, y);
    // The product follows the columns of v, lowest power first, while Polyval reads the highest
    // first. Data on y = 1 + 2x yields 1, 2 here and 2, 1 after the flip.
    TargetLib::Flip_64f_I(p.GetPtr(0), p.GetSize());
}

void LeastSqrFit::Polyfit(VecReal64& p, const VecReal64& y, int order) {
    VecReal64 x;
    x.Ramp(y.GetSize(), 0.0, 1.0);
    Polyfit(p, x, y, order);
}

void LeastSqrFit::Polyfit(VecReal32& p, const VecReal32& x, const VecReal32& y, int order) {
    VecReal64 x64, y64, p64;
    VecUtils::Convert(x64, x);
    VecUtils::Convert(y64, y);
    // The fit writes to the local p64, so p keeps its old contents when the fit throws.
    Polyfit(p64, x64, y64, order);
    VecUtils::Convert(p, p64);
}

void LeastSqrFit::Polyfit(VecReal32& p, const VecReal32& y, int order) {
    VecReal64 x64, y64, p64;
    x64.Ramp(y.GetSize(), 0.0, 1.0);
    VecUtils::Convert(y64, y);
    Polyfit(p64, x64, y64, order);
    VecUtils::Convert(p, p64);
}

void LeastSqrFit::Polyval(VecReal64& out, const VecReal64& x, const VecReal64& p) { HornerAll<double>(out, x, p); }
void LeastSqrFit::Polyval(double& out, double x, const VecReal64& p) { out = Horner(x, p); }
void LeastSqrFit::Polyval(VecReal32& out, const VecReal32& x, const VecReal32& p) { HornerAll<float>(out, x, p); }
void LeastSqrFit::Polyval(float& out, float x, const VecReal32& p) { out = Horner(x, p); }

void LeastSqrFit::LinearLeastSquareFit(float& slope, float& offset, const VecReal32& x, const VecReal32& y) {
    double s = 0, o = 0;
    // T is deduced as float from the pointers, which is what makes LineFit round each product to
    // float before adding it.
    LineFit(s, o, x.GetPtr(0), y.GetPtr(0), Points(x, y));
    slope = static_cast<float>(s);
    offset = static_cast<float>(o);
}

void LeastSqrFit::LinearLeastSquareFit(double& slope, double& offset, const VecReal64& x, const VecReal64& y) {
    LineFit(slope, offset, x.GetPtr(0), y.GetPtr(0), Points(x, y));
}

void LeastSqrFit::LinearLeastSquareFit(float& slope, float& offset, const VecReal32& y) {
    VecReal32 x(y.GetSize());
    TargetLib::VectorSlope_32f(x.GetPtr(0), x.GetSize(), 0.0f, 1.0f);
    LinearLeastSquareFit(slope, offset, x, y);
}

void LeastSqrFit::LinearLeastSquareFit(double& slope, double& offset, const VecReal64& y) {
    VecReal64 x(y.GetSize());
    TargetLib::VectorSlope_64f(x.GetPtr(0), x.GetSize(), 0.0, 1.0);
    LinearLeastSquareFit(slope, offset, x, y);
}

void LeastSqrFit::LinearLeastSquareFit(double& slope, double& offset, VecReal64& residual, const VecReal64& x,
                                       const VecReal64& y) {
    const int n = Points(x, y);
    // The fit has to finish before residual is resized and written, because residual may share
    // storage with the points.
    LineFit(slope, offset, x.GetPtr(0), y.GetPtr(0), n);
    const double* px = x.GetPtr(0);  // before the resize: residual may be x or y
    const double* py = y.GetPtr(0);
    residual.Resize(n);
    for (int j = 0; j < n; ++j) residual[j] = (py[j] - offset) - slope * px[j];
}

void LeastSqrFit::LinearLeastSquareFit(MatReal64& c, const MatReal64& y, const MatReal64& x) {
    MatReal64 projector;
    Projector(projector, x);
    // One projector serves all columns of y, so several sets of observations over the same x cost
    // a single inversion.
    MathUtils::Mul(c, projector, y);
}

}  // namespace DSPL
