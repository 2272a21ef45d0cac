/*
 * Supplies the raised-cosine pulse and its scale, which the shared design calls back from
 * SetParameters.
 */
#include "sigcore/dsp/RaisedCosineFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

RaisedCosineFilter::RaisedCosineFilter() : PulseShapingFilter(FirRaisedCosine, 4.375f) {}

RaisedCosineFilter::~RaisedCosineFilter() = default;

void RaisedCosineFilter::Pulse(VecReal32& out, const VecReal32& t, float T) const {
    WaveformGenerator::RaisedCosinePulse(out, rolloff, T, t);
}

// At four samples per symbol the factor is 0.25.
float RaisedCosineFilter::TapScale(float ts, float T) const { return ts / T; }

}  // namespace DSPL
