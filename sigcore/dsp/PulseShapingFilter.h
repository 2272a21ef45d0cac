#pragma once
// Common part of the pulse-shaping filters (raised cosine, root raised
// cosine, Gaussian, Gaussian rectangle): SetParameters(fs, Rs, shape, N)
// stores the sampling rate (Hz), the symbol rate (symbols/s) and the shape
// (roll-off or BT), evaluates the class's pulse on the centred time axis of N
// taps (t[i] = (N - 1) Ts (-1/2) + Ts i, Ts = 1/fs) and scales it into taps;
// the tap count recommendation is odd(P fs / (Rs max(shape, 0.001))) for the
// class's P symbol periods.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT PulseShapingFilter : public FIRBaseFilter {
public:
    PulseShapingFilter(const PulseShapingFilter&) = default;
    PulseShapingFilter& operator=(const PulseShapingFilter&) = default;
    ~PulseShapingFilter() override;

    int GetRecommendedTapSize(float samplingRate, float symbolRate, float shape) override;
    void SetParameters(float samplingRate, float symbolRate, float shape, int nofTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetSymbolRate() const { return symbolRate; }
    // The roll-off factor, or the bandwidth-time product BT of the Gaussians.
    float GetRoleoff() const { return rolloff; }

protected:
    PulseShapingFilter(FIRFilterTypeTag tag, float recommendedPeriods);
    // The pulse at the times t (s) for the symbol period T (s) and rolloff.
    virtual void Pulse(VecReal32& out, const VecReal32& t, float T) const = 0;
    // The factor that turns the pulse into taps, for the sampling period ts.
    virtual float TapScale(float ts, float T) const = 0;

    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
    float rolloff = 0.0f;       // roll-off factor or BT

private:
    float periods;  // symbol periods of the tap count recommendation
};

}  // namespace DSPL
