#pragma once
// Common part of the single-cutoff filters (LowPassFilter, HighPassFilter,
// RectangularFilter): SetParameters(fs, cutoff, N), or the four-argument
// form whose third argument is ignored, stores the sampling rate and the
// cutoff (Hz) and designs N taps.  No tap count recommendation (0) unless a
// class gives one.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT CutoffFilter : public FIRBaseFilter {
public:
    CutoffFilter(const CutoffFilter&) = default;
    CutoffFilter& operator=(const CutoffFilter&) = default;
    ~CutoffFilter() override;

    int GetRecommendedTapSize(float samplingRate, float cutoff, float ignored) override;
    void SetParameters(float samplingRate, float cutoff, float ignored, int nofTaps) override;
    void SetParameters(float samplingRate, float cutoff, int nofTaps);

    float GetSamplingRate() const { return samplingRate; }
    float GetCutoffFrequency() const { return cutoff; }

protected:
    explicit CutoffFilter(FIRFilterTypeTag tag);
    // Designs the taps from the stored rate and cutoff.
    virtual void Design(int nofTaps) = 0;

    float samplingRate = 0.0f;  // Hz
    float cutoff = 0.0f;        // Hz
};

}  // namespace DSPL
