#pragma once
// Fractional delay of a real or complex signal with a Lagrange interpolation
// filter of L taps (default 15).
//
// For a phase p the filter evaluates the Lagrange polynomial through L
// consecutive input samples at a point t = k - p, where k is the integer
// that puts t within half a sample of the filter centre c = (L - 1) / 2.
// Output sample n is sum_i coef[i] * in[n - i] (input before the first
// sample counts as zero), which is the input at position n - k + p, and the
// output has as many samples as the input.  Apply returns k + c in its shift
// argument.  A phase so large that no k up to 2c reaches the centre leaves
// the filter a unit impulse at c (output n = input n - c) and the shift
// argument increased by c only.
//
// The filter runs on the streaming FIR kernel, started afresh on every call.
// Refused: a filter length below 1 (DSPLException 10002).  Copies are deep.
// One thread at a time per object.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT PhaseResampler {
public:
    PhaseResampler() = default;
    PhaseResampler(const PhaseResampler&) = default;
    PhaseResampler& operator=(const PhaseResampler&) = default;
    ~PhaseResampler() = default;

    // Number of filter taps L, at least 1.
    void SetFilterLength(int length);
    // The filter centre c = (L - 1) / 2: the delay of a zero phase.
    int GetPreCharge() const { return (filterLength - 1) / 2; }

    // out: delayed signal [size: in.size]; shift: set to k + c as described
    // above (increased by c when the phase is out of reach); phase in samples.
    void Apply(VecReal32& out, int& shift, const VecReal32& in, float phase);
    void Apply(VecCplx32& out, int& shift, const VecCplx32& in, float phase);

private:
    // The L Lagrange weights for phase into coef and k into shift.
    void ComputeCoef(VecReal32& coef, int& shift, float phase) const;

    int filterLength = 15;
    VecReal32 coefficients;
    SFIRFilter filter;
};

}  // namespace DSPL
