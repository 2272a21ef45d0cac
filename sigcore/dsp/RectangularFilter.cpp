#include "sigcore/dsp/RectangularFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RectangularFilter::RectangularFilter() { type = FirRectangular; }

RectangularFilter::~RectangularFilter() = default;

int RectangularFilter::GetRecommendedTapSize(float fs, float fc, float) { return OddTapCount(10.0f * fs / fc); }

void RectangularFilter::SetParameters(float fs, float fc, float, int nofTaps) { SetParameters(fs, fc, nofTaps); }

void RectangularFilter::SetParameters(float fs, float fc, int nofTaps) {
    samplingRate = fs;
    cutoff = fc;
    DesignFromPulse(
        fs, nofTaps, [fc](VecReal32& out, const VecReal32& t) { WaveformGenerator::SincPulse(out, fc * 0.5f, t); },
        [](float ts) { return ts; });
}

}  // namespace DSPL
