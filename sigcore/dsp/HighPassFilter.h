#pragma once
// Hamming-windowed high-pass of a cutoff in Hz (unit gain at half the
// sampling rate).  Tap counts below 5 or a cutoff outside (0, fs/2) give zero taps.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT HighPassFilter : public FIRBaseFilter {
public:
    HighPassFilter();
    HighPassFilter(const HighPassFilter&) = default;
    HighPassFilter& operator=(const HighPassFilter&) = default;
    ~HighPassFilter() override;

    // No recommendation: 0.
    int GetRecommendedTapSize(float samplingRate, float cutoff, float ignored) override;
    // Designs N taps for the cutoff (Hz) at the sampling rate (Hz).
    void SetParameters(float samplingRate, float cutoff, float ignored, int nofTaps) override;
    void SetParameters(float samplingRate, float cutoff, int nofTaps);

    float GetSamplingRate() const { return samplingRate; }
    float GetCutoffFrequency() const { return cutoff; }

private:
    float samplingRate = 0.0f;  // Hz
    float cutoff = 0.0f;        // Hz
};

}  // namespace DSPL
