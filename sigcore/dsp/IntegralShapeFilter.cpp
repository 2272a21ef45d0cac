/*
 * Builds taps from a subclass's phase pulse, and filters real input by summing shifted copies of
 * that pulse. Design stores the rates that Apply later reads.
 */
#include "sigcore/dsp/IntegralShapeFilter.h"

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

IntegralShapeFilter::IntegralShapeFilter(FIRFilterTypeTag tag) { type = tag; }

IntegralShapeFilter::~IntegralShapeFilter() = default;

void IntegralShapeFilter::Design(float fs, float rs, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    const float T = 1.0f / rs;
    DesignFromPulse(
        fs, nofTaps, [&](VecReal32& out, const VecReal32& t) { PhasePulse(out, t, T, true); },
        [](float ts) { return ts; });
}

void IntegralShapeFilter::Apply(VecReal32& out, const VecReal32& in, bool) {
    const int n = in.GetSize();
    // Needs the rates from Design: at their initial 0 both periods would be infinite.
    const float ts = 1.0f / samplingRate;
    const float T = 1.0f / symbolRate;
    VecReal32 tau(n), u(n), pulse;
    TargetLib::VectorSlope_32f(tau.DataPtr(), n, 0.0f, ts);
    // The input is read before out is written: out may be in.
    VecReal32 sum(n);
    // Each nonzero sample costs a full pulse of n points, so dense input takes time proportional
    // to n squared.
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        if (x == 0.0f) continue;
        // Times relative to sample i: with no shift and i = 2, u runs -2 ts, -ts, 0, ts and so on.
        for (int k = 0; k < n; ++k) u[k] = (tau[k] - tau[i]) + timeShift;
        PhasePulse(pulse, u, T, false);
        TargetLib::MulC_32f_I(x, pulse.DataPtr(), n);
        TargetLib::Add_32f_I(pulse.DataPtr(), sum.DataPtr(), n);
    }
    out.Resize(n);
    TargetLib::Copy_32f(sum.DataPtr(), out.DataPtr(), n);
}

}  // namespace DSPL
