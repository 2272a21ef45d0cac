#pragma once
// Raised-cosine pulse-shaping filter: taps Ts/T * p(t), p the raised-cosine
// pulse of roll-off alpha and symbol period T = 1/Rs, so the centre tap is
// Ts/T, the taps at whole symbols from it are zero and the taps sum to about
// 1 when N covers the pulse.  Recommendation: odd(4.375 fs / (Rs alpha)).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/PulseShapingFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RaisedCosineFilter : public PulseShapingFilter {
public:
    RaisedCosineFilter();
    RaisedCosineFilter(const RaisedCosineFilter&) = default;
    RaisedCosineFilter& operator=(const RaisedCosineFilter&) = default;
    ~RaisedCosineFilter() override;

protected:
    void Pulse(VecReal32& out, const VecReal32& t, float T) const override;
    float TapScale(float ts, float T) const override;
};

}  // namespace DSPL
