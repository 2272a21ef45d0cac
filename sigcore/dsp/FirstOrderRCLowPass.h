#pragma once
// One-pole RC low-pass for real signals, sample by sample or in blocks: the
// FM de-emphasis of the audio demodulation.  From a time constant tau (s)
// and a sample rate fs (Hz): gain g = 1 / (tau * fs), feedback -e^-g, and
// y = g * x + e^-g * y_prev.  Its DC gain g / (1 - e^-g) tends to 1 when
// tau is long against the sample period and is not normalised.  A fresh
// filter (gain 1, feedback 0) passes its input through.  A plain value:
// copies carry the state.  One thread at a time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT FirstOrderRCLowPass {
public:
    FirstOrderRCLowPass() = default;
    FirstOrderRCLowPass(const FirstOrderRCLowPass&) = default;
    FirstOrderRCLowPass& operator=(const FirstOrderRCLowPass&) = default;
    virtual ~FirstOrderRCLowPass() = default;

    // timeConstantS: tau in seconds; sampleRateHz: fs.  The same pair as
    // the last call changes nothing; the state is kept either way.
    void ComputeFilterCoefficients(float timeConstantS, float sampleRateHz);

    // One sample in, one out.
    float Apply(float x);
    // out is resized to the size of in; out may be in.
    void Apply(VecReal32& out, const VecReal32& in);

    // The previous output becomes 0.
    void Flush() { state = 0.0f; }

    float GetTimeConstant() const { return timeConstant; }
    float GetSampleRate() const { return sampleRate; }
    float GetGain() const { return gain; }
    // -e^-g, stored with its sign.
    float GetFeedback() const { return feedback; }

private:
    float timeConstant = 0.0f;
    float sampleRate = 0.0f;
    float state = 0.0f;  // the previous output
    float gain = 1.0f;
    float feedback = 0.0f;
};

}  // namespace DSPL
