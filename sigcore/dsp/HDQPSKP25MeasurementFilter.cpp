/*
 * Passes its own symbol rate and roll-off to the embedded filter and copies the resulting taps.
 */
#include "sigcore/dsp/HDQPSKP25MeasurementFilter.h"

namespace DSPL {

HDQPSKP25MeasurementFilter::HDQPSKP25MeasurementFilter() { type = FirHDQPSKP25Measurement; }

HDQPSKP25MeasurementFilter::~HDQPSKP25MeasurementFilter() = default;

int HDQPSKP25MeasurementFilter::GetRecommendedTapSize(float fs, float, float) {
    return rrc.GetRecommendedTapSize(fs, symbolRate, rolloff);
}

void HDQPSKP25MeasurementFilter::SetParameters(float fs, float, float, int) {
    samplingRate = fs;
    // The count stays fixed, so the time span shrinks as fs grows: at 57600 Hz, 32 taps cover 4
    // symbols.
    rrc.SetParameters(fs, symbolRate, rolloff, NOF_TAPS);
    rrc.GetTaps(taps);
    SetDesignedLength(NOF_TAPS);
}

}  // namespace DSPL
