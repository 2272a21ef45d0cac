#include "sigcore/dsp/RaisedCosineFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RaisedCosineFilter::RaisedCosineFilter() { type = FirRaisedCosine; }

RaisedCosineFilter::~RaisedCosineFilter() = default;

int RaisedCosineFilter::GetRecommendedTapSize(float fs, float rs, float alpha) {
    return OddTapCount(4.375f * fs / (rs * RecommendationShape(alpha)));
}

void RaisedCosineFilter::SetParameters(float fs, float rs, float alpha, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    rolloff = alpha;
    const float T = 1.0f / rs;
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::RaisedCosinePulse(out, alpha, T, t); },
        [T](float ts) { return ts / T; });
}

}  // namespace DSPL
