#pragma once
// Gaussian-filtered rectangle (the frequency pulse of GMSK): taps Ts * p(t),
// p a rectangle one symbol wide convolved with a unit-area Gaussian of
// standard deviation sqrt(ln 2) T / (2 pi BT).  It reports itself as an
// integral filter while filtering through its taps like the others.
// Recommendation: odd(10 fs / (Rs BT)).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/PulseShapingFilter.h"

namespace DSPL {

class SIGCORE_EXPORT GaussRectFilter : public PulseShapingFilter {
public:
    GaussRectFilter();
    GaussRectFilter(const GaussRectFilter&) = default;
    GaussRectFilter& operator=(const GaussRectFilter&) = default;
    ~GaussRectFilter() override;

    bool IsIntegralFilter() const override { return true; }

protected:
    void Pulse(VecReal32& out, const VecReal32& t, float T) const override;
    float TapScale(float ts, float T) const override;
};

}  // namespace DSPL
