#pragma once
// The polymorphic interpolator that every interpolation class derives from.
// By itself it interpolates linearly between the table points and extends
// the first and last segments beyond the table.  Every form takes the table
// on each call (abscissae x, ascending and unchecked, and ordinates y), so
// one object serves several tables; the work vectors are scratch space that
// keeps its capacity, so repeated calls with tables and query sets of one
// size allocate nothing.  Used by the device libraries (calibration tables)
// and the measurement library.  Not safe for concurrent use of one object.
#include <algorithm>
#include <limits>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT Interpolation {
public:
    Interpolation();
    Interpolation(const Interpolation& other);
    Interpolation& operator=(const Interpolation& other);
    virtual ~Interpolation();

    // Single-point forms: the value at xi, computed by this object's vector
    // form of the same precision.  out: the value; returns that form's status.
    virtual int Interpolate(double& out, const VecReal64& x, const VecReal64& y, const double& xi);
    virtual int Interpolate(float& out, const VecReal32& x, const VecReal32& y, float xi);
    // Vector forms: out is resized to xi.size and receives one value per
    // query point; returns 0.  Queries at or below x[0] (at or above the last
    // abscissa) follow the first (last) segment.  With one table point every
    // query gets its y; with none every query gets NaN.
    virtual int Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi);
    virtual int Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi);

    // True when every element is strictly less than the next one (a vector of
    // 0 or 1 element is ascending); a pair holding a NaN is not out of order.
    static bool CheckAscendingOrder(const VecReal32& x);
    static bool CheckAscendingOrder(const VecReal64& x);

protected:
    // The set-up every vector form shares: out is resized to the queries; a
    // table of fewer than two points (the shorter of x and y counts, so a
    // short y is never read beyond its end) answers every query at once with
    // its one y, or NaN without any.  Returns the table size, or 0 when the
    // queries are answered already.
    template <class T, class Vec>
    static int PrepareQueries(Vec& out, const Vec& x, const Vec& y, const Vec& xi) {
        const int n = std::min(x.GetSize(), y.GetSize());
        const int m = xi.GetSize();
        out.Resize(m);
        if (n >= 2) return n;
        T* o = out.GetPtr();
        std::fill(o, o + m, n == 1 ? y[0] : std::numeric_limits<T>::quiet_NaN());
        return 0;
    }

private:
    VecReal64 m_pointIn64;   // the one abscissa of the double single-point form
    VecReal64 m_pointOut64;  // its one result
    VecReal32 m_pointIn32;   // the same for the float form
    VecReal32 m_pointOut32;
    VecReal64 m_slopes64;    // n - 1 segment slopes of the double linear form
    VecReal32 m_slopes32;    // n - 1 segment slopes of the float linear form
};

}  // namespace DSPL
