/*
 * Supplies the pulse and tap scale that PulseShapingFilter asks for.
 */
#include "sigcore/dsp/GaussianFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

GaussianFilter::GaussianFilter() : PulseShapingFilter(FirGaussian, 10.0f) {}

GaussianFilter::~GaussianFilter() = default;

void GaussianFilter::Pulse(VecReal32& out, const VecReal32& t, float T) const {
    // rolloff holds BT here: 0.5 with T = 1 ms gives 500 Hz.
    WaveformGenerator::GaussianPulse(out, rolloff / T, t);
}

float GaussianFilter::TapScale(float ts, float) const { return ts; }

}  // namespace DSPL
