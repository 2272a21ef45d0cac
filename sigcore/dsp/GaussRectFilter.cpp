#include "sigcore/dsp/GaussRectFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

GaussRectFilter::GaussRectFilter() { type = FirGaussRect; }

GaussRectFilter::~GaussRectFilter() = default;

int GaussRectFilter::GetRecommendedTapSize(float fs, float rs, float bt) {
    return OddTapCount(10.0f * fs / (rs * RecommendationShape(bt)));
}

void GaussRectFilter::SetParameters(float fs, float rs, float bt, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    rolloff = bt;
    const float T = 1.0f / rs;
    // sqrt(ln 2) / (2 pi BT), the Gaussian's standard deviation in symbols.
    const float b = 0.8325546f / (3.1415927f * 2.0f * bt);
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::ConvGauss(out, T, b, t); },
        [](float ts) { return ts; });
}

}  // namespace DSPL
