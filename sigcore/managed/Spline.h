#pragma once
// The cubic spline of the binding layer over a native DSPL::Spline: the
// array and single-point forms of InterpolatorFacade and the native
// boundary conditions.  Errors are translated as the facade says.
#include "sigcore/SigCoreExport.h"
#include "sigcore/managed/InterpolatorFacade.h"
#include "sigcore/math/Spline.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT Spline : public InterpolatorFacade {
public:
    Spline();
    ~Spline();

    // First derivative at the first (1) or last (2) knot of later set-ups;
    // above 1e30: that end natural.
    void SetBoundaryCondition1(double d1);
    void SetBoundaryCondition2(double dn);
    // Both ends natural.
    void SetNaturalSpline();

private:
    DSPL::Spline& NativeSpline(const char* call) const;
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
