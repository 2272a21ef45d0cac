#pragma once
// Gaussian pulse-shaping filter of bandwidth-time product BT: taps Ts * p(t),
// p the unit-area Gaussian pulse of 3-dB bandwidth BT/T (Hz), so the taps sum
// to about 1 when N covers the pulse.  Recommendation: odd(10 fs / (Rs BT)).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/PulseShapingFilter.h"

namespace DSPL {

class SIGCORE_EXPORT GaussianFilter : public PulseShapingFilter {
public:
    GaussianFilter();
    GaussianFilter(const GaussianFilter&) = default;
    GaussianFilter& operator=(const GaussianFilter&) = default;
    ~GaussianFilter() override;

protected:
    void Pulse(VecReal32& out, const VecReal32& t, float T) const override;
    float TapScale(float ts, float T) const override;
};

}  // namespace DSPL
