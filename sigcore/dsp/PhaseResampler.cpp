#include "sigcore/dsp/PhaseResampler.h"

#include <cmath>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

void PhaseResampler::SetFilterLength(int length) {
    // The centre tap is written at (length - 1) / 2: a filter needs one tap.
    if (length < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    filterLength = length;
}

void PhaseResampler::ComputeCoef(VecReal32& coef, int& shift, float phase) const {
    const int l = filterLength;
    const int c = (l - 1) / 2;
    coef.Resize(l);
    coef.SetZero();
    coef[c] = 1.0f;
    // The evaluation point t = k - phase, moved a sample at a time until it
    // lies within half a sample of the centre.
    int k = phase >= 0.0f ? 1 : 0;
    float t = static_cast<float>(k) - phase;
    while (std::fabs(static_cast<float>(c) - t) > 0.5f) {
        ++k;
        t = static_cast<float>(static_cast<double>(t) + 1.0);
        if (k > 2 * c) return;  // out of reach: the unit impulse stays
    }
    shift = k;
    // Lagrange basis polynomial of node i on the nodes 0 .. L-1, at t.
    for (int i = 0; i < l; ++i) {
        float w = 1.0f;
        for (int j = 0; j < l; ++j)
            if (j != i) w *= (t - static_cast<float>(j)) / static_cast<float>(i - j);
        coef[i] = w;
    }
}

void PhaseResampler::Apply(VecReal32& out, int& shift, const VecReal32& in, float phase) {
    ComputeCoef(coefficients, shift, phase);
    filter.SetTaps(coefficients);
    filter.Apply(out, in, false);
    shift += GetPreCharge();
}

void PhaseResampler::Apply(VecCplx32& out, int& shift, const VecCplx32& in, float phase) {
    ComputeCoef(coefficients, shift, phase);
    filter.SetTaps(coefficients);
    filter.Apply(out, in, false);
    shift += GetPreCharge();
}

}  // namespace DSPL
