#pragma once
// The monotone cubic Hermite interpolator of the binding layer over a native
// DSPL::CubicHermiteInterpolation: the forms of InterpolatorFacade, a form
// that drops the end points of the result, and a segment form for a
// uniformly sampled stretch of a longer signal.  Errors are translated as
// the facade says (a refused table, native 10002 or 12005, leaves as a
// DSPLExceptionCatcher with that code).
#include "sigcore/SigCoreExport.h"
#include "sigcore/managed/InterpolatorFacade.h"
#include "sigcore/math/CubicHermiteInterpolation.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT CubicHermiteInterpolation : public InterpolatorFacade {
public:
    CubicHermiteInterpolation();
    ~CubicHermiteInterpolation();

    using InterpolatorFacade::Interpolate;
    // As the four-array form; with dropEnds yOut receives the native results
    // 1 .. m - 2 only, m being the smaller of y's Count and the number of
    // results (the first and the last dropped, none when m < 3).
    int Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y, const Shared::FloatArray* xOut,
                    Shared::FloatArray* yOut, bool dropEnds);
    int Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y, const Shared::DoubleArray* xOut,
                    Shared::DoubleArray* yOut, bool dropEnds);

    // Segment form: the n input samples from index start, taken at
    // x = k * step + origin (k the input index), interpolated at x + shift;
    // yOut[start + j] = result[j + 1] for j = j0 .. n - 3, where j0 is 0
    // for the first segment (start 0) and overlap / 2 otherwise, so that
    // overlapping segments each write their inner part.  yOut is not
    // resized: its Count must reach start + n - 2 (when anything is
    // written), the input's start + n.  Returns the native result code.
    // A negative start, count or overlap, or arrays too short, raise
    // ArgumentOutOfRangeException (translated like every error here).
    int Interpolate(int start, int count, double step, double origin, double shift, int overlap,
                    const Shared::FloatArray* input, Shared::FloatArray* yOut);

private:
    // The end-dropping form for either precision.
    template <class A>
    int InterpolateInner(const A* x, const A* y, const A* xOut, A* yOut);
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
