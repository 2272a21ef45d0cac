/*
 * Passes the cutoff to DesignHamming as a fraction of the sampling rate, so 1 kHz at 10 kHz
 * becomes 0.1.
 */
#include "sigcore/dsp/LowPassFilter.h"

namespace DSPL {

LowPassFilter::LowPassFilter() : CutoffFilter(FirLowPass) {}

LowPassFilter::~LowPassFilter() = default;

void LowPassFilter::Design(int nofTaps) {
    DesignHamming(HammingLowPass, cutoff / samplingRate, 0.0f, nofTaps);
}

}  // namespace DSPL
