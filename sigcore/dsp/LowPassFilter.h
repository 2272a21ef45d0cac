#pragma once
// Hamming-windowed sinc low-pass of a cutoff in Hz (unit gain at 0 Hz).
// Tap counts below 5 or a cutoff outside (0, fs/2) give zero taps.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CutoffFilter.h"

namespace DSPL {

class SIGCORE_EXPORT LowPassFilter : public CutoffFilter {
public:
    LowPassFilter();
    LowPassFilter(const LowPassFilter&) = default;
    LowPassFilter& operator=(const LowPassFilter&) = default;
    ~LowPassFilter() override;

protected:
    void Design(int nofTaps) override;
};

}  // namespace DSPL
