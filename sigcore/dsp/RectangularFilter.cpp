/*
 * Designs a low-pass filter by sampling a sinc pulse and weighting it with the sampling period.
 */
#include "sigcore/dsp/RectangularFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RectangularFilter::RectangularFilter() : CutoffFilter(FirRectangular) {}

RectangularFilter::~RectangularFilter() = default;

int RectangularFilter::GetRecommendedTapSize(float fs, float fc, float) { return OddTapCount(10.0f * fs / fc); }

void RectangularFilter::Design(int nofTaps) {
    // The pulse takes the one-sided band edge: a cutoff of 2000 Hz gives 1000.
    const float b = cutoff * 0.5f;
    DesignFromPulse(
        samplingRate, nofTaps, [b](VecReal32& out, const VecReal32& t) { WaveformGenerator::SincPulse(out, b, t); },
        [](float ts) { return ts; });
}

}  // namespace DSPL
