#include "sigcore/dsp/HighPassFilter.h"

namespace DSPL {

HighPassFilter::HighPassFilter() { type = FirHighPass; }

HighPassFilter::~HighPassFilter() = default;

int HighPassFilter::GetRecommendedTapSize(float , float , float) { return 0; }

void HighPassFilter::SetParameters(float fs, float fc, float, int nofTaps) { SetParameters(fs, fc, nofTaps); }

void HighPassFilter::SetParameters(float fs, float fc, int nofTaps) {
    samplingRate = fs;
    cutoff = fc;
    DesignHamming(HammingHighPass, fc / fs, 0.0f, nofTaps);
}

}  // namespace DSPL
