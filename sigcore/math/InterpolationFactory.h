#pragma once
// Makes an interpolator by its type code.  The object belongs to the caller,
// who deletes it through the virtual destructor.
#include "sigcore/SigCoreExport.h"
#include "sigcore/math/Interpolation.h"
#include "sigcore/math/InterpolationType.h"

namespace DSPL {

class SIGCORE_EXPORT InterpolationFactory {
public:
    InterpolationFactory() = default;
    InterpolationFactory(const InterpolationFactory&) = default;
    InterpolationFactory& operator=(const InterpolationFactory&) = default;
    virtual ~InterpolationFactory();

    // Stores type, then returns a new Interpolation (InterpLinear), Spline
    // (InterpSpline, natural ends), NearestInterpolation (InterpNearest) or
    // CubicHermiteInterpolation (InterpCubicHermite).  Any other value gives
    // null; the stored type is then that value.
    Interpolation* MakeInterpolation(InterpolationType type);
    // The type of the last request (InterpLinear after construction).
    InterpolationType GetType() const { return m_type; }

private:
    InterpolationType m_type = InterpLinear;
};

}  // namespace DSPL
