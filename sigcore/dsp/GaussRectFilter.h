#pragma once
// Gaussian-filtered rectangle (the frequency pulse of GMSK): taps Ts * p(t),
// p a rectangle one symbol wide convolved with a unit-area Gaussian of
// standard deviation sqrt(ln 2) T / (2 pi BT).  It reports itself as an
// integral filter while filtering through its taps like the others.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT GaussRectFilter : public FIRBaseFilter {
public:
    GaussRectFilter();
    GaussRectFilter(const GaussRectFilter&) = default;
    GaussRectFilter& operator=(const GaussRectFilter&) = default;
    ~GaussRectFilter() override;

    // odd(10 fs / (Rs max(BT, 0.001))).
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float bt) override;
    // Designs N taps; rates in Hz and symbols/s.
    void SetParameters(float samplingRate, float symbolRate, float bt, int nofTaps) override;

    bool IsIntegralFilter() const override { return true; }

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }
    float GetRoleoff() const { return rolloff; }

private:
    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
    float rolloff = 0.0f;       // bandwidth-time product BT
};

}  // namespace DSPL
