#pragma once
// Integral Gaussian filter: the phase pulse of GMSK, the running integral of
// a one-symbol rectangle convolved with a Gaussian of bandwidth-time product
// BT (standard deviation sqrt(ln 2) T / (2 pi BT)).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/IntegralShapeFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IntegralGaussianFilter : public IntegralShapeFilter {
public:
    IntegralGaussianFilter();
    IntegralGaussianFilter(const IntegralGaussianFilter&) = default;
    IntegralGaussianFilter& operator=(const IntegralGaussianFilter&) = default;
    ~IntegralGaussianFilter() override;

    // odd(10 fs / (Rs max(BT, 0.001))).
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float bt) override;
    // Designs N taps at the sampling rate (Hz) for the symbol rate (symbols/s) and BT.
    void SetParameters(float samplingRate, float symbolRate, float bt, int nofTaps) override;

    float GetRoleoff() const { return rolloff; }

protected:
    void PhasePulse(VecReal32& out, const VecReal32& u, float T, bool design) const override;

private:
    float rolloff = 0.0f;  // bandwidth-time product BT
};

}  // namespace DSPL
