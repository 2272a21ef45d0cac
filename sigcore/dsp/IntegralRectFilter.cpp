/*
 * Supplies the linear-ramp phase pulse to IntegralShapeFilter, whose Design and Apply call back
 * into PhasePulse.
 */
#include "sigcore/dsp/IntegralRectFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

IntegralRectFilter::IntegralRectFilter() : IntegralShapeFilter(FirIntegralRect) {}

IntegralRectFilter::~IntegralRectFilter() = default;

int IntegralRectFilter::GetRecommendedTapSize(float fs, float rs, float ) { return OddTapCount(10.0f * fs / rs); }

void IntegralRectFilter::SetParameters(float fs, float rs, float , int nofTaps) {
    Design(fs, rs, nofTaps);
}

// The design flag is unused because the same ramp serves both the taps and Apply.
void IntegralRectFilter::PhasePulse(VecReal32& out, const VecReal32& u, float T, bool) const {
    WaveformGenerator::IntegralConvRect(out, T, u);
}

}  // namespace DSPL
