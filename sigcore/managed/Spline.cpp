/*
 * Adds boundary-condition setters to the shared interpolator facade, forwarding each to the native
 * spline that the constructor hands to the base.
 */
#include "sigcore/managed/Spline.h"

#include <memory>

#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

Spline::Spline() : InterpolatorFacade(std::make_unique<DSPL::Spline>()) {}

Spline::~Spline() = default;

// The unchecked downcast holds because the constructor installs a DSPL::Spline; any replacement
// engine must be one too.
DSPL::Spline& Spline::NativeSpline(const char* call) const { return static_cast<DSPL::Spline&>(Native(call)); }

void Spline::SetBoundaryCondition1(double d1) {
    // Looked up outside Translated, so a disposed object's exception leaves untranslated.
    DSPL::Spline& engine = NativeSpline("SetBoundaryCondition1");
    DSPLExceptionCatcher::Translated([&] { engine.SetBoundaryCondition1(d1); });
}

void Spline::SetBoundaryCondition2(double dn) {
    DSPL::Spline& engine = NativeSpline("SetBoundaryCondition2");
    DSPLExceptionCatcher::Translated([&] { engine.SetBoundaryCondition2(dn); });
}

void Spline::SetNaturalSpline() {
    DSPL::Spline& engine = NativeSpline("SetNaturalSpline");
    DSPLExceptionCatcher::Translated([&] { engine.SetNaturalSpline(); });
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
