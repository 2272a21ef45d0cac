/*
 * Sets up a decimating FIR kernel once, then runs it over successive blocks. SetParams checks its
 * arguments, builds the kernel state and sizes the delay lines; it writes tapCount last, and both
 * Apply overloads test that count before touching the kernel. Real blocks go through ApplyReal,
 * complex ones straight to a kernel call that takes both delay lines. Flush clears the delay lines
 * but keeps the kernel.
 */
#include "sigcore/dsp/SFIRFilterDec.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLibFIR.h"

namespace DSPL {

SFIRFilterDec::SFIRFilterDec() = default;

SFIRFilterDec::SFIRFilterDec(const VecReal32& newTaps, int factor, int phase) {
    SetParams(newTaps, factor, phase);
}

SFIRFilterDec::~SFIRFilterDec() {
    ReleaseResources();
}

void SFIRFilterDec::ReleaseResources() {
    tapCount = 0;
    taps.Del();
    delayLineRe.Del();
    delayLineIm.Del();
    kernelSpec.Del();
    kernelWork.Del();
}

void SFIRFilterDec::SetParams(const VecReal32& newTaps, int factor, int phase) {
    // A negative phase becomes the last sample of the group: factor 4 with phase -1 gives 3.
    if (phase < 0) phase = factor - 1;
    // A factor below 1 would divide by zero and a phase outside the group
    // would read past the block: refused before anything changes.
    if (factor < 1 || phase >= factor) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    ReleaseResources();
    const int t = newTaps.GetSize();
    int specBytes = 0, workBytes = 0;
    TargetLibFIR::FIRDecGetSize(t, factor, phase, &specBytes, &workBytes);
    kernelSpec.Resize(specBytes);
    kernelWork.Resize(workBytes);
    TargetLibFIR::FIRDecInit_32f(newTaps.DataPtr(), t, factor, phase, kernelSpec.DataPtr());
    decimationFactor = factor;
    decimationPhase = phase;
    taps = newTaps;
    if (t > 0) {
        delayLineRe.Resize(t);
        delayLineIm.Resize(t);
    }
    // A spec size of 0 leaves the count at 0, so Apply refuses to run.
    tapCount = specBytes > 0 ? t : 0;
}

void SFIRFilterDec::Flush() {
    delayLineRe.SetZero();
    delayLineIm.SetZero();
}

void SFIRFilterDec::ApplyReal(VecReal32& out, const VecReal32& in, VecReal32& delayLine) {
    // Rounds down: 10 inputs at factor 4 give m = 2. The callers' tapCount check also protects
    // this division, as decimationFactor is 0 until SetParams succeeds.
    const int m = in.GetSize() / decimationFactor;
    const float* src = in.DataPtr();
    // In place, the samples are still to be read, so the size changes only after the kernel has
    // run.
    if (&out != &in && out.GetSize() != m) out.Resize(m);
    TargetLibFIR::FIRDec_32f(src, out.DataPtr(), m, kernelSpec.DataPtr(), delayLine.DataPtr(), kernelWork.DataPtr());
    if (&out == &in) {
        // Truncate(0, 0) would keep the whole window.
        if (m == 0) {
            out.Resize(0);
        } else {
            out.Truncate(0, m);
        }
    }
}

void SFIRFilterDec::Apply(VecReal32& out, const VecReal32& in) {
    if (tapCount == 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    ApplyReal(out, in, delayLineRe);
}

void SFIRFilterDec::Apply(VecCplx32& out, const VecCplx32& in) {
    if (tapCount == 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int m = in.GetSize() / decimationFactor;
    // Fetched before the Resize because out may be in; m never exceeds the input size, so in place
    // the vector does not grow.
    const Cplx32* src = in.DataPtr();
    out.Resize(m);
    TargetLibFIR::FIRDec_32fc32f(src, out.DataPtr(), m, kernelSpec.DataPtr(), delayLineRe.DataPtr(),
                                 delayLineIm.DataPtr(), kernelWork.DataPtr());
}

}  // namespace DSPL
