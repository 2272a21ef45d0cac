#pragma once
// The IQ sample value types of the shared managed assembly: one complex
// sample as in-phase and quadrature parts, in single (IQ) or double
// precision (IQDouble).  Laid out as the native complex types (real part
// first, no padding), so arrays of them are block-copied into and out of the
// native complex vectors.
#include "sigcore/infra/Cplx.h"

namespace Quvenne::RF::VYX::Shared {

struct IQ {
    float I;
    float Q;
};

struct IQDouble {
    double I;
    double Q;
};

static_assert(sizeof(IQ) == sizeof(DSPL::Cplx32), "IQ matches the native single-precision complex sample");
static_assert(sizeof(IQDouble) == sizeof(DSPL::Cplx64), "IQDouble matches the native double-precision complex sample");

}  // namespace Quvenne::RF::VYX::Shared
