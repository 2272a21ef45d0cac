#pragma once
// Ideal low-pass passing |f| < cutoff/2 (a rectangular spectrum of width
// cutoff, Hz): unwindowed sinc taps Ts * 2B sinc(2 pi B t), B = cutoff/2, on
// the centred time axis, unit DC gain when N covers the pulse.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CutoffFilter.h"

namespace DSPL {

class SIGCORE_EXPORT RectangularFilter : public CutoffFilter {
public:
    RectangularFilter();
    RectangularFilter(const RectangularFilter&) = default;
    RectangularFilter& operator=(const RectangularFilter&) = default;
    ~RectangularFilter() override;

    // odd(10 fs / cutoff).
    int GetRecommendedTapSize(float samplingRate, float cutoff, float ignored) override;

protected:
    void Design(int nofTaps) override;
};

}  // namespace DSPL
