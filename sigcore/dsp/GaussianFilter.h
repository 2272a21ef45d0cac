#pragma once
// Gaussian pulse-shaping filter of bandwidth-time product BT: taps Ts * p(t),
// p the unit-area Gaussian pulse of 3-dB bandwidth BT/T (Hz), so the taps sum
// to about 1 when N covers the pulse.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT GaussianFilter : public FIRBaseFilter {
public:
    GaussianFilter();
    GaussianFilter(const GaussianFilter&) = default;
    GaussianFilter& operator=(const GaussianFilter&) = default;
    ~GaussianFilter() override;

    // odd(10 fs / (Rs max(BT, 0.001))).
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float bt) override;
    // Designs N taps; rates in Hz and symbols/s.
    void SetParameters(float samplingRate, float symbolRate, float bt, int nofTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }
    float GetRoleoff() const { return rolloff; }

private:
    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
    float rolloff = 0.0f;       // bandwidth-time product BT
};

}  // namespace DSPL
