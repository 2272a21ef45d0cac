#pragma once
// Nearest-neighbour member of the interpolation family: a query takes the
// ordinate of the nearest table point; queries outside the table take the
// end values (no extrapolation).  A query exactly on an interior midpoint
// takes the right neighbour, one exactly on the last midpoint the left one.
// The single-point forms are those of Interpolation.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Interpolation.h"

namespace DSPL {

class SIGCORE_EXPORT NearestInterpolation : public Interpolation {
public:
    NearestInterpolation();
    NearestInterpolation(const NearestInterpolation& other);
    NearestInterpolation& operator=(const NearestInterpolation& other);
    ~NearestInterpolation() override;

    using Interpolation::Interpolate;
    // out resized to xi.size; returns 0.  With one table point every query
    // gets its y; with none, and for a NaN query, the value is NaN.
    int Interpolate(VecReal64& out, const VecReal64& x, const VecReal64& y, const VecReal64& xi) override;
    int Interpolate(VecReal32& out, const VecReal32& x, const VecReal32& y, const VecReal32& xi) override;

private:
    VecReal64 m_borders64;  // n - 1 midpoints of the current table
    VecReal32 m_borders32;
};

}  // namespace DSPL
