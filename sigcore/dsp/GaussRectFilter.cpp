#include "sigcore/dsp/GaussRectFilter.h"

#include "sigcore/dsp/WaveformGenerator.h"

namespace DSPL {

GaussRectFilter::GaussRectFilter() : PulseShapingFilter(FirGaussRect, 10.0f) {}

GaussRectFilter::~GaussRectFilter() = default;

void GaussRectFilter::Pulse(VecReal32& out, const VecReal32& t, float T) const {
    // sqrt(ln 2) / (2 pi BT), the Gaussian's standard deviation in symbols.
    const float b = 0.8325546f / (3.1415927f * 2.0f * rolloff);
    WaveformGenerator::ConvGauss(out, T, b, t);
}

float GaussRectFilter::TapScale(float ts, float) const { return ts; }

}  // namespace DSPL
