/*
 * Derives gain and feedback from the time constant and rate, then runs the recursion; the block
 * form calls the single-sample form, so both share one state.
 */
#include "sigcore/dsp/FirstOrderRCLowPass.h"

#include <cmath>

namespace DSPL {

void FirstOrderRCLowPass::ComputeFilterCoefficients(float timeConstantS, float sampleRateHz) {
    if (timeConstantS == timeConstant && sampleRateHz == sampleRate) return;
    timeConstant = timeConstantS;
    sampleRate = sampleRateHz;
    // For 50 microseconds at 48000 Hz, gain is 1 / 2.4 = 0.417 and feedback about -0.659.
    gain = 1.0f / (timeConstantS * sampleRateHz);
    feedback = static_cast<float>(-std::exp(-static_cast<double>(gain)));
}

float FirstOrderRCLowPass::Apply(float x) {
    state = gain * x - feedback * state;
    return state;
}

void FirstOrderRCLowPass::Apply(VecReal32& out, const VecReal32& in) {
    const int n = in.GetSize();
    if (&out != &in) out.Resize(n);
    const float* x = in.DataPtr();
    float* y = out.DataPtr();
    for (int i = 0; i < n; ++i) y[i] = Apply(x[i]);
}

}  // namespace DSPL
