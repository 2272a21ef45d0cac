#include "sigcore/dsp/IntegralGaussianFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

IntegralGaussianFilter::IntegralGaussianFilter() : IntegralShapeFilter(FirIntegralGaussian) {}

IntegralGaussianFilter::~IntegralGaussianFilter() = default;

int IntegralGaussianFilter::GetRecommendedTapSize(float fs, float rs, float bt) { return OddTapCount(10.0f * fs / (rs * RecommendationShape(bt))); }

void IntegralGaussianFilter::SetParameters(float fs, float rs, float bt, int nofTaps) {
    rolloff = bt;
    Design(fs, rs, nofTaps);
}

void IntegralGaussianFilter::PhasePulse(VecReal32& out, const VecReal32& u, float T, bool design) const {
    // sqrt(ln 2) / (2 pi BT), the Gaussian's standard deviation in symbols;
    // the tap design and the superposition each form it in their own way.
    const float b = design ? 0.8325546f / (3.1415927f * 2.0f * rolloff) : 0.83255464f / (6.2831855f * rolloff);
    WaveformGenerator::IntegralConvGauss(out, T, b, u);
}

}  // namespace DSPL
