#pragma once
// Root-raised-cosine pulse-shaping filter: taps Ts/sqrt(T) * p(t), p the
// root-raised-cosine pulse of roll-off alpha and symbol period T = 1/Rs (not
// normalised further).  Recommendation: odd(8.75 fs / (Rs alpha)).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/PulseShapingFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RootRaisedCosineFilter : public PulseShapingFilter {
public:
    RootRaisedCosineFilter();
    RootRaisedCosineFilter(const RootRaisedCosineFilter&) = default;
    RootRaisedCosineFilter& operator=(const RootRaisedCosineFilter&) = default;
    ~RootRaisedCosineFilter() override;

protected:
    void Pulse(VecReal32& out, const VecReal32& t, float T) const override;
    float TapScale(float ts, float T) const override;
};

}  // namespace DSPL
