#pragma once
// Hamming-windowed band-pass between two cutoffs in Hz (unit gain at the band
// centre).  Tap counts below 5 or cutoffs not ordered inside (0, fs/2) give
// zero taps.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT BandPassFilter : public FIRBaseFilter {
public:
    BandPassFilter();
    BandPassFilter(const BandPassFilter&) = default;
    BandPassFilter& operator=(const BandPassFilter&) = default;
    ~BandPassFilter() override;

    // No recommendation: 0.
    int GetRecommendedTapSize(float samplingRate, float lowCutoff, float highCutoff) override;
    // Designs N taps passing lowCutoff .. highCutoff (Hz) at the sampling rate (Hz).
    void SetParameters(float samplingRate, float lowCutoff, float highCutoff, int nofTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetLowCutoffFrequency() const { return lowCutoff; }
    float GetHighCutoffFrequency() const { return highCutoff; }

private:
    float samplingRate = 0.0f;  // Hz
    float lowCutoff = 0.0f;     // Hz
    float highCutoff = 0.0f;    // Hz
};

}  // namespace DSPL
