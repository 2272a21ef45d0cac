#pragma once
// Integral rectangle filter: the phase pulse of a one-symbol rectangular
// frequency pulse (continuous-phase modulation with a linear phase ramp over
// each symbol), 0 up to half a symbol before the sample, then a ramp, 1 from
// half a symbol after it.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/IntegralShapeFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IntegralRectFilter : public IntegralShapeFilter {
public:
    IntegralRectFilter();
    IntegralRectFilter(const IntegralRectFilter&) = default;
    IntegralRectFilter& operator=(const IntegralRectFilter&) = default;
    ~IntegralRectFilter() override;

    // odd(10 fs / Rs).
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float ignored) override;
    // Designs N taps at the sampling rate (Hz) for the symbol rate (symbols/s).
    void SetParameters(float samplingRate, float symbolRate, float ignored, int nofTaps) override;

protected:
    void PhasePulse(VecReal32& out, const VecReal32& u, float T, bool design) const override;
};

}  // namespace DSPL
