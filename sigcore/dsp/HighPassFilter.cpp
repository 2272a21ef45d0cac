#include "sigcore/dsp/HighPassFilter.h"

namespace DSPL {

HighPassFilter::HighPassFilter() : CutoffFilter(FirHighPass) {}

HighPassFilter::~HighPassFilter() = default;

void HighPassFilter::Design(int nofTaps) {
    // The cutoff goes in as a fraction of the sampling rate: 1000 Hz at 8000 Hz gives 0.125.
    DesignHamming(HammingHighPass, cutoff / samplingRate, 0.0f, nofTaps);
}

}  // namespace DSPL
