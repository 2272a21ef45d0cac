#pragma once
// Hamming-windowed high-pass of a cutoff in Hz (unit gain at half the
// sampling rate).  Tap counts below 5 or a cutoff outside (0, fs/2) give
// zero taps.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CutoffFilter.h"

namespace DSPL {

class SIGCORE_EXPORT HighPassFilter : public CutoffFilter {
public:
    HighPassFilter();
    HighPassFilter(const HighPassFilter&) = default;
    HighPassFilter& operator=(const HighPassFilter&) = default;
    ~HighPassFilter() override;

protected:
    void Design(int nofTaps) override;
};

}  // namespace DSPL
