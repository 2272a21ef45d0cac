/*
 * Supplies the root-raised-cosine pulse and its scale to the shared design.
 */
#include "sigcore/dsp/RootRaisedCosineFilter.h"

#include <cmath>

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RootRaisedCosineFilter::RootRaisedCosineFilter() : PulseShapingFilter(FirRootRaisedCosine, 8.75f) {}

RootRaisedCosineFilter::~RootRaisedCosineFilter() = default;

void RootRaisedCosineFilter::Pulse(VecReal32& out, const VecReal32& t, float T) const {
    WaveformGenerator::RootRaisedCosinePulse(out, rolloff, T, t);
}

// For T = 0.25 s and ts = 0.0625 s the factor is 0.0625 / 0.5 = 0.125.
float RootRaisedCosineFilter::TapScale(float ts, float T) const { return ts / std::sqrt(T); }

}  // namespace DSPL
