#pragma once
// Raised-cosine pulse-shaping filter: taps Ts/T * p(t) on the centred time
// axis, p the raised-cosine pulse of roll-off alpha and symbol period T = 1/Rs,
// so the centre tap is Ts/T, taps at whole symbols from it are zero and the
// taps sum to about 1 when N covers the pulse.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RaisedCosineFilter : public FIRBaseFilter {
public:
    RaisedCosineFilter();
    RaisedCosineFilter(const RaisedCosineFilter&) = default;
    RaisedCosineFilter& operator=(const RaisedCosineFilter&) = default;
    ~RaisedCosineFilter() override;

    // odd(4.375 fs / (Rs max(alpha, 0.001))).
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float alpha) override;
    // Designs N taps; rates in Hz and symbols/s.
    void SetParameters(float samplingRate, float symbolRate, float alpha, int nofTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }
    float GetRoleoff() const { return rolloff; }

private:
    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
    float rolloff = 0.0f;       // roll-off factor
};

}  // namespace DSPL
