#include "sigcore/dsp/RootRaisedCosineFilter.h"

#include <cmath>

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RootRaisedCosineFilter::RootRaisedCosineFilter() { type = FirRootRaisedCosine; }

RootRaisedCosineFilter::~RootRaisedCosineFilter() = default;

int RootRaisedCosineFilter::GetRecommendedTapSize(float fs, float rs, float alpha) {
    return OddTapCount(8.75f * fs / (rs * RecommendationShape(alpha)));
}

void RootRaisedCosineFilter::SetParameters(float fs, float rs, float alpha, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    rolloff = alpha;
    const float T = 1.0f / rs;
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::RootRaisedCosinePulse(out, alpha, T, t); },
        [T](float ts) { return ts / std::sqrt(T); });
}

}  // namespace DSPL
