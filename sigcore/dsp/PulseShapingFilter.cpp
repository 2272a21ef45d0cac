/*
 * Turns a sampling rate, a symbol rate and a shape into taps by handing the subclass's pulse and
 * scale factor to the inherited design routine as callbacks.
 */
#include "sigcore/dsp/PulseShapingFilter.h"

namespace DSPL {

PulseShapingFilter::PulseShapingFilter(FIRFilterTypeTag tag, float recommendedPeriods) : periods(recommendedPeriods) {
    type = tag;
}

PulseShapingFilter::~PulseShapingFilter() = default;

int PulseShapingFilter::GetRecommendedTapSize(float fs, float rs, float shape) {
    return OddTapCount(periods * fs / (rs * RecommendationShape(shape)));
}

void PulseShapingFilter::SetParameters(float fs, float rs, float shape, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    rolloff = shape;
    const float T = 1.0f / rs;
    // rolloff must be stored before this call, because Pulse gets no shape argument.
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { Pulse(out, t, T); },
        [&](float ts) { return TapScale(ts, T); });
}

}  // namespace DSPL
