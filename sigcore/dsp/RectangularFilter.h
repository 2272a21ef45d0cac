#pragma once
// Ideal low-pass passing |f| < cutoff/2 (a rectangular spectrum of width
// cutoff, Hz), sampled sinc taps without a window, unit DC gain when N covers
// the pulse.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RectangularFilter : public FIRBaseFilter {
public:
    RectangularFilter();
    RectangularFilter(const RectangularFilter&) = default;
    RectangularFilter& operator=(const RectangularFilter&) = default;
    ~RectangularFilter() override;

    // odd(10 fs / cutoff).
    int GetRecommendedTapSize(float samplingRate, float cutoff, float ignored) override;
    // Taps = Ts * 2B sinc(2 pi B t), B = cutoff/2, on the centred time axis.
    void SetParameters(float samplingRate, float cutoff, float ignored, int nofTaps) override;
    void SetParameters(float samplingRate, float cutoff, int nofTaps);

    float GetSamplingRate() const { return samplingRate; }
    float GetCutoffFrequency() const { return cutoff; }

private:
    float samplingRate = 0.0f;  // Hz
    float cutoff = 0.0f;        // Hz
};

}  // namespace DSPL
