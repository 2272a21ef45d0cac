#pragma once
// Measurement filter of the P25 H-DQPSK modulation: a fixed 32-tap
// root-raised-cosine design for 7200 symbols/s and roll-off 0.8333 at the
// caller's sampling rate, made by an embedded RootRaisedCosineFilter.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"
#include "sigcore/dsp/RootRaisedCosineFilter.h"

namespace DSPL {

class SIGCORE_EXPORT HDQPSKP25MeasurementFilter : public FIRBaseFilter {
public:
    static constexpr float SYMBOL_RATE = 7200.0f;  // symbols/s
    static constexpr float ROLLOFF = 0.8333f;
    static constexpr int NOF_TAPS = 32;

    HDQPSKP25MeasurementFilter();
    HDQPSKP25MeasurementFilter(const HDQPSKP25MeasurementFilter&) = default;
    HDQPSKP25MeasurementFilter& operator=(const HDQPSKP25MeasurementFilter&) = default;
    ~HDQPSKP25MeasurementFilter() override;

    // The root raised cosine's recommendation for (fs, 7200, 0.8333).
    int GetRecommendedTapSize(float samplingRate, float ignored, float ignored2) override;
    // Designs the 32 taps at the sampling rate; the other arguments, the tap
    // count included, are ignored, and the delay is that of the 32 taps.
    void SetParameters(float samplingRate, float ignored, float ignored2, int ignoredTaps) override;

    float GetSamplingRate() const { return samplingRate; }
    float GetRoleoff() const { return rolloff; }

private:
    float samplingRate = 0.0f;  // Hz
    float symbolRate = SYMBOL_RATE;
    float rolloff = ROLLOFF;
    RootRaisedCosineFilter rrc;
};

}  // namespace DSPL
