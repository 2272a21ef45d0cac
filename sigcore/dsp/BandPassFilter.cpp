/*
 * Turns the two cutoffs from Hz into fractions of the sampling rate for the inherited Hamming
 * design, keeping the Hz values for the getters.
 */
#include "sigcore/dsp/BandPassFilter.h"

namespace DSPL {

BandPassFilter::BandPassFilter() { type = FirBandPass; }

BandPassFilter::~BandPassFilter() = default;

int BandPassFilter::GetRecommendedTapSize(float, float, float) { return 0; }

void BandPassFilter::SetParameters(float fs, float low, float high, int nofTaps) {
    samplingRate = fs;
    lowCutoff = low;
    highCutoff = high;
    DesignHamming(HammingBandPass, low / fs, high / fs, nofTaps);
}

}  // namespace DSPL
