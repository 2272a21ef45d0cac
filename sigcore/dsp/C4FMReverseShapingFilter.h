#pragma once
// Reverse of the C4FM shaping filter of the P25 (APCO Project 25) standard.
// The shaping filter's response carries a factor x / sin(x), x = pi f / Rs;
// this filter has the sinc response sin(x) / x up to the symbol rate and
// zero above it, designed by inverse FFT of that response.  The taps are symmetric about the centre tap
// and sum to about 1 when N covers the response.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT C4FMReverseShapingFilter : public FIRBaseFilter {
public:
    C4FMReverseShapingFilter();
    C4FMReverseShapingFilter(const C4FMReverseShapingFilter&) = default;
    C4FMReverseShapingFilter& operator=(const C4FMReverseShapingFilter&) = default;
    ~C4FMReverseShapingFilter() override;

    // One less than the smallest power of two (at least 2) not below
    // trunc(20 fs / Rs): fs / Rs = 10 gives 255.
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float ignored) override;
    // Designs N taps from the response sampled on the smallest power-of-two
    // FFT grid not shorter than N; taps 0 and N - 1 stay zero.
    void SetParameters(float samplingRate, float symbolRate, float ignored, int nofTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }
    float GetRoleoff() const { return 0.0f; }

private:
    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
};

}  // namespace DSPL
