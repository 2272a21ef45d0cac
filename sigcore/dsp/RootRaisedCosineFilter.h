#pragma once
// Root-raised-cosine pulse-shaping filter: taps Ts/sqrt(T) * p(t) on the
// centred time axis, p the root-raised-cosine pulse of roll-off alpha and
// symbol period T = 1/Rs (not normalised further).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RootRaisedCosineFilter : public FIRBaseFilter {
public:
    RootRaisedCosineFilter();
    RootRaisedCosineFilter(const RootRaisedCosineFilter&) = default;
    RootRaisedCosineFilter& operator=(const RootRaisedCosineFilter&) = default;
    ~RootRaisedCosineFilter() override;

    // odd(8.75 fs / (Rs max(alpha, 0.001))).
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
