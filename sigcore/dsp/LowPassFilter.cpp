#include "sigcore/dsp/LowPassFilter.h"

namespace DSPL {

LowPassFilter::LowPassFilter() { type = FirLowPass; }

LowPassFilter::~LowPassFilter() = default;

int LowPassFilter::GetRecommendedTapSize(float , float , float) { return 0; }

void LowPassFilter::SetParameters(float fs, float fc, float, int nofTaps) { SetParameters(fs, fc, nofTaps); }

void LowPassFilter::SetParameters(float fs, float fc, int nofTaps) {
    samplingRate = fs;
    cutoff = fc;
    DesignHamming(HammingLowPass, fc / fs, 0.0f, nofTaps);
}

}  // namespace DSPL
