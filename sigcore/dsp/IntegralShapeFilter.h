#pragma once
// Common part of the integral shape filters (IntegralRectFilter,
// IntegralGaussianFilter): filters whose phase pulse, the running integral
// of a frequency pulse one symbol wide, rises from 0 to 1.  Their taps are
// that integral sampled on the centred time axis times Ts; their real Apply
// does not convolve with the taps but evaluates the pulse exactly at every
// output time: out[k] = sum_i in[i] P((k - i) Ts + timeShift), so each
// nonzero input sample contributes a step that is half-way at its own time
// (earlier by the time shift, which need not be a whole number of samples)
// and afterwards holds the sample's value.  Zero samples cost nothing, which
// suits symbol impulse trains.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IntegralShapeFilter : public FIRBaseFilter {
public:
    IntegralShapeFilter(const IntegralShapeFilter&) = default;
    IntegralShapeFilter& operator=(const IntegralShapeFilter&) = default;
    ~IntegralShapeFilter() override;

    using FIRBaseFilter::Apply;
    // Direct superposition of the phase pulse; the centre flag is ignored.
    void Apply(VecReal32& out, const VecReal32& in, bool centre) override;
    bool IsIntegralFilter() const override { return true; }

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }

protected:
    explicit IntegralShapeFilter(FIRFilterTypeTag tag);
    // The phase pulse at the times u (seconds) into out, for the symbol
    // period T; design is set when it serves the tap design, clear when it
    // serves Apply.
    virtual void PhasePulse(VecReal32& out, const VecReal32& u, float T, bool design) const = 0;
    // Stores the rates and designs N taps from the phase pulse.
    void Design(float fs, float rs, int nofTaps);

    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
};

}  // namespace DSPL
