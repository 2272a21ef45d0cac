#include "sigcore/dsp/GaussianFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

GaussianFilter::GaussianFilter() { type = FirGaussian; }

GaussianFilter::~GaussianFilter() = default;

int GaussianFilter::GetRecommendedTapSize(float fs, float rs, float bt) {
    return OddTapCount(10.0f * fs / (rs * RecommendationShape(bt)));
}

void GaussianFilter::SetParameters(float fs, float rs, float bt, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    rolloff = bt;
    const float T = 1.0f / rs;
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::GaussianPulse(out, bt / T, t); },
        [](float ts) { return ts; });
}

}  // namespace DSPL
