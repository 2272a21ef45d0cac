#include "sigcore/math/InterpolationFactory.h"

#include "sigcore/math/NearestInterpolation.h"

namespace DSPL {

InterpolationFactory::~InterpolationFactory() = default;

Interpolation* InterpolationFactory::MakeInterpolation(InterpolationType type) {
    m_type = type;
    switch (type) {
        case InterpLinear:
            return new Interpolation();
        case InterpNearest:
            return new NearestInterpolation();
        default:
            return nullptr;
    }
}

}  // namespace DSPL
