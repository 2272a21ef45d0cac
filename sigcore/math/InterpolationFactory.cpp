/*
 * Turns a type code into a heap object of the matching class through one switch; a further kind of
 * interpolator needs an enumerator in InterpolationType and a case here, or its code falls to the
 * null default.
 */
#include "sigcore/math/InterpolationFactory.h"

#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/NearestInterpolation.h"
#include "sigcore/math/Spline.h"

namespace DSPL {

InterpolationFactory::~InterpolationFactory() = default;

Interpolation* InterpolationFactory::MakeInterpolation(InterpolationType type) {
    m_type = type;
    switch (type) {
        case InterpLinear:
            return new Interpolation();
        case InterpSpline:
            return new Spline();
        case InterpNearest:
            return new NearestInterpolation();
        case InterpCubicHermite:
            return new CubicHermiteInterpolation();
        default:
            return nullptr;
    }
}

}  // namespace DSPL
